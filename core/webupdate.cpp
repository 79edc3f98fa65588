#include "webupdate.h"

#include "debuglog.h"
#include "inifile.h"
#include "weblink.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace flotar {

namespace {

const QString kSection = QStringLiteral("Flotar");
const QString kDateForm = QStringLiteral("dd/MM/yyyy");
const QString kTimeForm = QStringLiteral("hh:mm");

QByteArray fileDigest(const QString &path, qint64 *size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return QByteArray();
    *size = f.size();
    return h.result().toHex();
}

} // namespace

bool cleanUpdateFileName(const QString &name, QString *clean)
{
    QString n = name.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char(':')))
        return false;
    for (QChar c : n)
        if (c.unicode() < 32)
            return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return false;
    *clean = n;
    return true;
}

bool updateAddressAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host()));
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.')), pb = b.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool parseUpdateControl(const QString &path, UpdateControl &out, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const IniFile ini(path);
    out = UpdateControl();
    out.version = ini.readString(kSection, QStringLiteral("Version")).trimmed();
    if (out.version.isEmpty())
        return fail(QStringLiteral("no version"));
    out.date = QDate::fromString(ini.readString(kSection, QStringLiteral("Date")).trimmed(), kDateForm);
    out.time = QTime::fromString(ini.readString(kSection, QStringLiteral("Time")).trimmed(), kTimeForm);
    if (!out.date.isValid() || !out.time.isValid())
        return fail(QStringLiteral("no valid date or time"));
    const int count = ini.readInteger(kSection, QStringLiteral("Files"), -1);
    if (count < 0)
        return fail(QStringLiteral("no file count"));
    for (int i = 1; i <= count; ++i) {
        const QString sec = QStringLiteral("File%1").arg(i);
        UpdateFile f;
        if (!cleanUpdateFileName(ini.readString(sec, QStringLiteral("Name")), &f.name))
            return fail(QStringLiteral("file %1: bad name").arg(i));
        for (const UpdateFile &g : std::as_const(out.files))
            if (g.name == f.name)
                return fail(QStringLiteral("file %1: listed twice").arg(i));
        bool ok = false;
        f.size = ini.readString(sec, QStringLiteral("Size")).trimmed().toLongLong(&ok);
        if (!ok || f.size < 0)
            return fail(QStringLiteral("file %1: bad size").arg(i));
        f.sha256 = ini.readString(sec, QStringLiteral("SHA256")).trimmed().toLower().toLatin1();
        if (f.sha256.size() != 64 || QByteArray::fromHex(f.sha256).toHex() != f.sha256)
            return fail(QStringLiteral("file %1: bad SHA-256").arg(i));
        out.files.push_back(f);
    }
    return true;
}

WebUpdate::WebUpdate(Settings settings) : m_s(std::move(settings)) {}

QString WebUpdate::updIniPath() const
{
    return QDir(m_s.updateDir).filePath(QStringLiteral("upd.ini"));
}

void WebUpdate::status(const QString &text, int err, int code)
{
    WriteDebugLog(QStringLiteral("fupdate .. ") + text);
    QFile log(QDir(m_s.updateDir).filePath(QStringLiteral("WUPDATE.LOG")));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write((QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss ")) + text
                   + QStringLiteral(" (%1/%2)\r\n").arg(code).arg(err))
                      .toUtf8());
    }
    if (OnStatus)
        OnStatus(text, err, code);
}

QString WebUpdate::text(const QString &name, const QString &builtin) const
{
    return OnText ? OnText(name, builtin) : builtin;
}

bool WebUpdate::replacesProgram(const UpdateFile &f) const
{
    return f.name == QFileInfo(m_s.programFile).fileName();
}

bool WebUpdate::ready()
{
    if (m_s.baseUrl.trimmed().isEmpty()) {
        status(text(QStringLiteral("updnourl"),
                    QStringLiteral("Naslov strežnika za posodobitve ni nastavljen - posodabljanje je izključeno")),
               ErrNotConfigured, StDisabled);
        return false;
    }
    // The files are checked against a digest from the same server: only a
    // server whose certificate is checked may send them.
    if (!updateAddressAllowed(QUrl(m_s.baseUrl.trimmed(), QUrl::StrictMode))) {
        status(text(QStringLiteral("updhttps"),
                    QStringLiteral("Naslov strežnika za posodobitve ni varen (https://) - posodabljanje je izključeno")),
               ErrInsecureAddress, StDisabled);
        return false;
    }
    auto notWritable = [this] {
        status(text(QStringLiteral("updwrite"),
                    QStringLiteral("Mapa programa ni zapisljiva - program posodablja upravitelj paketov sistema")),
               ErrNotWritable, StDisabled);
        return false;
    };
    const QFileInfo dir(m_s.programDir);
    if (!dir.isDir() || !dir.isWritable())
        return notWritable();
    // An installed program keeps its data elsewhere (a writable folder of
    // the user's): the update goes only where the running program file is.
    const QString own = QFileInfo(m_s.programFile).absoluteDir().canonicalPath();
    if (m_s.programFile.isEmpty() || own.isEmpty() || own != dir.canonicalFilePath()) {
        status(text(QStringLiteral("updfolder"),
                    QStringLiteral("Program ni v mapi programa - program posodablja upravitelj paketov sistema")),
               ErrNotWritable, StDisabled);
        return false;
    }
    if (!QDir().mkpath(m_s.updateDir))
        return notWritable();
    return true;
}

namespace {

QUrl fileUrl(const QString &base, const QString &name)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    QStringList parts;
    for (const QString &p : name.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return QUrl(b + QStringLiteral("/flotar/") + parts.join(QLatin1Char('/')));
}

// One GET into sink (called with every chunk); false and the reason on failure.
bool fetch(const QUrl &url, int timeoutMs, const std::function<bool(const QByteArray &)> &sink,
           const std::function<void(qint64, qint64)> &progress, QString *error)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Flotar-Update"));
    // a redirect elsewhere would bypass the address check
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    QEventLoop loop;
    bool sinkOk = true;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (sinkOk && !sink(reply->readAll())) {
            sinkOk = false;
            reply->abort();
        }
    });
    if (progress)
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, progress);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!sinkOk) {
        *error = QStringLiteral("write failed");
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        *error = reply->errorString();
        return false;
    }
    if (reply->bytesAvailable() > 0 && !sink(reply->readAll())) {
        *error = QStringLiteral("write failed");
        return false;
    }
    return true;
}

} // namespace

bool WebUpdate::readControl(UpdateControl &control)
{
    status(text(QStringLiteral("updconnect"), QStringLiteral("Povezovanje s strežnikom posodobitev ...")), ErrNone, StConnecting);
    const QString local = QDir(m_s.updateDir).filePath(QStringLiteral("flotar.inf"));
    QByteArray data;
    QString error;
    if (!fetch(fileUrl(m_s.baseUrl, QStringLiteral("flotar.inf")), m_s.transferTimeoutMs,
               [&data](const QByteArray &chunk) {
                   data += chunk;
                   return data.size() < 1024 * 1024;
               },
               {}, &error)) {
        status(text(QStringLiteral("updreadctl"), QStringLiteral("Napaka pri branju kontrolne datoteke: ")) + error, ErrNetwork, StFailed);
        return false;
    }
    QSaveFile f(local);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        status(text(QStringLiteral("updwritectl"), QStringLiteral("Napaka pri zapisu kontrolne datoteke: ")) + f.errorString(), ErrInstall, StFailed);
        return false;
    }
    if (!parseUpdateControl(local, control, &error)) {
        status(text(QStringLiteral("updbadctl"), QStringLiteral("Kontrolna datoteka ni pravilna: ")) + error, ErrControlFile, StFailed);
        return false;
    }
    status(text(QStringLiteral("updctlread"), QStringLiteral("Kontrolna datoteka prebrana, verzija ")) + control.version, ErrNone, StControlRead);
    return true;
}

QVector<UpdateFile> WebUpdate::filesToFetch(const UpdateControl &control, bool *wanted)
{
    QVector<UpdateFile> out;
    const int cmp = compareVersions(control.version, m_s.currentVersion);
    if (cmp < 0) {
        *wanted = false;
        return out;
    }
    if (cmp == 0) {
        // The same version again: only a later build of it (or a cleared memory).
        const IniFile upd(updIniPath());
        const QDate lastDate = QDate::fromString(upd.readString(kSection, QStringLiteral("LastDate")).trimmed(), kDateForm);
        const QTime lastTime = QTime::fromString(upd.readString(kSection, QStringLiteral("LastTime")).trimmed(), kTimeForm);
        if (lastDate.isValid() && QDateTime(lastDate, lastTime.isValid() ? lastTime : QTime(0, 0))
                                      >= QDateTime(control.date, control.time)) {
            *wanted = false;
            return out;
        }
    }
    *wanted = true;
    for (const UpdateFile &f : control.files) {
        qint64 size = -1;
        const QByteArray digest = fileDigest(QDir(m_s.programDir).filePath(f.name), &size);
        if (size != f.size || digest != f.sha256)
            out.push_back(f);
    }
    return out;
}

WebUpdate::Result WebUpdate::check(bool *newer)
{
    *newer = false;
    if (!ready())
        return Disabled;
    UpdateControl control;
    if (!readControl(control))
        return Failed;
    bool wanted = false;
    *newer = !filesToFetch(control, &wanted).isEmpty();
    if (!*newer)
        status(text(QStringLiteral("updnone"), QStringLiteral("Nova verzija ni na voljo")), ErrNone, StNoUpdate);
    return NoUpdate;
}

bool WebUpdate::download(const UpdateFile &f, const QString &target)
{
    status(text(QStringLiteral("upddownload"), QStringLiteral("Prenos datoteke ")) + f.name, ErrNone, StDownloading);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        status(text(QStringLiteral("upddownerr"), QStringLiteral("Napaka pri prenosu datoteke %1: %2")).arg(f.name, out.errorString()), ErrInstall, StFailed);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    QString error;
    const bool ok = fetch(
        fileUrl(m_s.baseUrl, f.name), m_s.transferTimeoutMs,
        [&](const QByteArray &chunk) {
            received += chunk.size();
            if (received > f.size)   // more than announced: never what we expect
                return false;
            hash.addData(chunk);
            return out.write(chunk) == chunk.size();
        },
        [&](qint64 pos, qint64) {
            if (OnFileProgress)
                OnFileProgress(f.name, f.size, qMin(pos, f.size));
        },
        &error);
    out.close();
    if (ok && received == f.size && hash.result().toHex() == f.sha256)
        return true;
    QFile::remove(target);
    if (!ok && received <= f.size) {
        status(text(QStringLiteral("upddownerr"), QStringLiteral("Napaka pri prenosu datoteke %1: %2")).arg(f.name, error), ErrNetwork, StFailed);
        return false;
    }
    status(text(QStringLiteral("updmismatch"),
                QStringLiteral("Datoteka %1 se ne ujema z velikostjo ali kontrolno vsoto - posodobitev ni nameščena"))
               .arg(f.name),
           ErrMismatch, StFailed);
    return false;
}

bool WebUpdate::install(const QVector<UpdateFile> &files, const QString &staging)
{
    status(text(QStringLiteral("updinstall"), QStringLiteral("Nameščanje posodobitve ...")), ErrNone, StInstalling);
    const QString newSuffix = QStringLiteral(".flotar-new"), oldSuffix = QStringLiteral(".flotar-old");
    auto fail = [this](const QString &name) {
        status(text(QStringLiteral("updinsterr"), QStringLiteral("Napaka pri nameščanju datoteke ")) + name, ErrInstall, StFailed);
        return false;
    };
    QStringList targets;
    for (const UpdateFile &f : files)
        targets << QDir(m_s.programDir).filePath(f.name);
    auto removeAsides = [&] {
        for (const QString &to : std::as_const(targets))
            QFile::remove(to + newSuffix);
    };

    // First every file beside its target, checked once more there: a failure
    // here leaves the program folder as it was.
    for (int i = 0; i < files.size(); ++i) {
        const UpdateFile &f = files[i];
        const QString &to = targets[i];
        const QString aside = to + newSuffix;
        QFile::Permissions perms = QFileInfo::exists(to)
                                       ? QFile::permissions(to)
                                       : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (replacesProgram(f))
            perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::remove(aside);
        qint64 size = -1;
        if (QFileInfo(to).isDir() || !QDir().mkpath(QFileInfo(to).absolutePath())
            || !QFile::copy(QDir(staging).filePath(f.name), aside)
            || !QFile::setPermissions(aside, perms | QFile::WriteOwner) || fileDigest(aside, &size) != f.sha256
            || size != f.size) {
            removeAsides();
            return fail(f.name);
        }
    }
    // Then rename each over its target: one rename, so the target's name
    // always holds a file, old or new (a running program keeps its old
    // file). The old files stay reachable under a second name (a hard link)
    // until all are in place, so a failure puts them back.
    auto move = [](const QString &from, const QString &to) {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    auto keepOld = [](const QString &to, const QString &old) {
        QFile::remove(old);
        return ::link(QFile::encodeName(to).constData(), QFile::encodeName(old).constData()) == 0
               || QFile::copy(to, old);
    };
    QVector<bool> hadOld(files.size(), false);
    auto putBack = [&](int last) {
        for (int j = last; j >= 0; --j) {
            if (hadOld[j])
                move(targets[j] + oldSuffix, targets[j]);
            else
                QFile::remove(targets[j]);
        }
    };
    for (int i = 0; i < files.size(); ++i) {
        const QString &to = targets[i];
        hadOld[i] = QFileInfo::exists(to);
        if ((hadOld[i] && !keepOld(to, to + oldSuffix)) || !move(to + newSuffix, to)) {
            if (hadOld[i])
                QFile::remove(to + oldSuffix);
            putBack(i - 1);
            removeAsides();
            return fail(files[i].name);
        }
    }
    for (const QString &to : std::as_const(targets))
        QFile::remove(to + oldSuffix);
    return true;
}

WebUpdate::Result WebUpdate::run()
{
    m_restartAsked = m_restartAllowed = false;
    if (!ready())
        return Disabled;
    UpdateControl control;
    if (!readControl(control))
        return Failed;
    bool wanted = false;
    const QVector<UpdateFile> files = filesToFetch(control, &wanted);
    if (!wanted) {
        status(text(QStringLiteral("updnone"), QStringLiteral("Nova verzija ni na voljo")), ErrNone, StNoUpdate);
        return NoUpdate;
    }
    // Every file first, checked; only then anything is installed. The
    // downloads have a folder of their own, apart from the update's own
    // files (a listed "WUPDATE.LOG" must not be written to by the log).
    const QString staging = QDir(m_s.updateDir).filePath(QStringLiteral("new"));
    QDir(staging).removeRecursively();
    for (const UpdateFile &f : files) {
        if (!download(f, QDir(staging).filePath(f.name))) {
            QDir(staging).removeRecursively();
            return Failed;
        }
    }
    if (!files.isEmpty()) {
        status(text(QStringLiteral("updverified"), QStringLiteral("Datoteke so preverjene")), ErrNone, StVerifying);
        const bool installed = install(files, staging);
        QDir(staging).removeRecursively();
        if (!installed)
            return Failed;
    }
    IniFile upd(updIniPath());
    upd.writeString(kSection, QStringLiteral("LastDate"), control.date.toString(kDateForm));
    upd.writeString(kSection, QStringLiteral("LastTime"), control.time.toString(kTimeForm));
    upd.writeString(kSection, QStringLiteral("LastURL"), m_s.baseUrl);
    upd.save();
    if (files.isEmpty()) {
        status(text(QStringLiteral("updnone"), QStringLiteral("Nova verzija ni na voljo")), ErrNone, StNoUpdate);
        return NoUpdate;
    }
    status(text(QStringLiteral("updinstalled"), QStringLiteral("Posodobitev je nameščena, verzija ")) + control.version, ErrNone, StInstalled);
    for (const UpdateFile &f : files) {
        if (replacesProgram(f)) {
            m_restartAsked = true;
            m_restartAllowed = OnAppRestart ? OnAppRestart() : false;
            break;
        }
    }
    return Installed;
}

bool WebUpdate::clearLastUpdate(QString *error)
{
    if (!QDir().mkpath(m_s.updateDir)) {
        if (error)
            *error = QStringLiteral("cannot create ") + m_s.updateDir;
        return false;
    }
    IniFile upd(updIniPath());
    upd.writeString(kSection, QStringLiteral("LastDate"), QString());
    upd.writeString(kSection, QStringLiteral("LastTime"), QString());
    return upd.save(error);
}

} // namespace flotar
