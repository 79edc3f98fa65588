#include "webupdate.h"

#include "debuglog.h"
#include "inifile.h"
#include "savefile.h"
#include "weblink.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace flotar {

namespace {

const QString kSection = QStringLiteral("Flotar");
const QString kNewSuffix = QStringLiteral(".flotar-new");
const QString kOldSuffix = QStringLiteral(".flotar-old");
const QString kJournal = QStringLiteral("install.lst");
const QString kLock = QStringLiteral("update.lock");
const QString kDownloads = QStringLiteral("new");   // in the update folder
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
    // the install's own second names beside each target, and a save's
    // temporary name (the next start removes it)
    if (n.endsWith(QLatin1String(".flotar-new")) || n.endsWith(QLatin1String(".flotar-old"))
        || isSaveTempName(parts.last()))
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
    // The first start has no update folder yet: a status that switches the
    // update off is logged too (only the folder itself is made, never the
    // program folder above it). Looked at once: it stays for the run.
    if (!std::exchange(m_logFolderChecked, true) && !QFileInfo(m_s.updateDir).isDir())
        QDir().mkdir(m_s.updateDir);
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

bool WebUpdate::ownFolder() const
{
    // An installed program keeps its data elsewhere (a writable folder of
    // the user's): the update goes only where the running program file is.
    const QFileInfo dir(m_s.programDir);
    const QString own = QFileInfo(m_s.programFile).absoluteDir().canonicalPath();
    return dir.isDir() && dir.isWritable() && !m_s.programFile.isEmpty() && !own.isEmpty()
           && own == dir.canonicalFilePath();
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
    if (!ownFolder()) {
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

// The update's own files in its folder: a listed file must not be put in
// their place (the journal, the lock, the downloads) nor be written by the
// update after its install (the log, the remembered last update).
bool WebUpdate::ownWorkingFile(const QString &name) const
{
    const QString folder = QDir(m_s.programDir).relativeFilePath(m_s.updateDir);
    if (folder.isEmpty() || folder.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(folder))
        return false;   // no name reaches a folder outside the program folder
    const QString dir = QDir::cleanPath(folder) + QLatin1Char('/');
    if (name.compare(QDir::cleanPath(folder), Qt::CaseInsensitive) == 0)
        return true;
    if (!name.startsWith(dir, Qt::CaseInsensitive))
        return false;
    const QString rest = name.mid(dir.size());
    for (const QString &own : {kJournal, kLock, QStringLiteral("flotar.inf"), QStringLiteral("upd.ini"),
                               QStringLiteral("WUPDATE.LOG"), kDownloads})
        if (rest.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return rest.startsWith(kDownloads + QLatin1Char('/'), Qt::CaseInsensitive);
}

bool WebUpdate::parseControl(const QString &path, UpdateControl &out, QString *error) const
{
    if (!parseUpdateControl(path, out, error))
        return false;
    for (int i = 0; i < out.files.size(); ++i) {
        if (ownWorkingFile(out.files[i].name)) {
            if (error)
                *error = QStringLiteral("file %1: the update's own file").arg(i + 1);
            out = UpdateControl();
            return false;
        }
    }
    return true;
}

bool WebUpdate::hardLink(const QString &from, const QString &to) const
{
    if (HardLink)
        return HardLink(from, to);
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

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
    SaveFile f(local);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        status(text(QStringLiteral("updwritectl"), QStringLiteral("Napaka pri zapisu kontrolne datoteke: ")) + f.errorString(), ErrInstall, StFailed);
        return false;
    }
    if (!parseControl(local, control, &error)) {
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

namespace {

// Into to, chunk by chunk, on the disk when it returns (the journal that
// follows says the file is whole): a copy cut short leaves only to behind, a
// name the recovery knows. The copy takes the mode, owner and group of
// modeOf where they can be given (an old file put back by an undo must
// still run as it did); none when modeOf is empty.
bool copyInto(const QString &from, const QString &to, const QString &modeOf)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (!modeOf.isEmpty() && !takeModeAndOwner(out.handle(), modeOf, true))
        return false;
    for (;;) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            return in.atEnd() && out.flush() && ::fsync(out.handle()) == 0;
        if (out.write(chunk) != chunk.size())
            return false;
    }
}

// The names in a folder on the disk (a rename or a new name is only there
// once its folder is). A file system that cannot sync a folder says EINVAL.
bool syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

bool move(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The journal: one line per file being put in place, "<had an old file 0/1>
// TAB <size> TAB <sha256> TAB <name>" (names hold no control characters).
bool writeJournal(const QString &path, const QVector<InstallEntry> &entries)
{
    QByteArray text;
    for (const InstallEntry &e : entries)
        text += (e.hadOld ? "1\t" : "0\t") + QByteArray::number(e.file.size) + '\t' + e.file.sha256 + '\t'
                + e.file.name.toUtf8() + '\n';
    SaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

// False for a journal that cannot be read whole (an install always lists
// at least one file).
bool readJournal(const QString &path, QVector<InstallEntry> &entries)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        InstallEntry e;
        bool ok = false;
        if (parts.size() != 4 || (parts[0] != "0" && parts[0] != "1"))
            return false;
        e.hadOld = parts[0] == "1";
        e.file.size = parts[1].toLongLong(&ok);
        e.file.sha256 = parts[2];
        if (!ok || e.file.sha256.size() != 64 || !cleanUpdateFileName(QString::fromUtf8(parts[3]), &e.file.name))
            return false;
        entries.push_back(e);
    }
    return f.error() == QFileDevice::NoError && !entries.isEmpty();
}

} // namespace

void WebUpdate::installStep(const QString &step)
{
    if (OnInstallStep)
        OnInstallStep(step);
}

QString WebUpdate::target(const QString &name) const
{
    return QDir(m_s.programDir).filePath(name);
}

bool WebUpdate::isWhole(const QString &path, const UpdateFile &f) const
{
    qint64 size = -1;
    return fileDigest(path, &size) == f.sha256 && size == f.size;
}

// Whether every file of the journal is in place or whole beside its target.
bool WebUpdate::canFinish(const QVector<InstallEntry> &entries) const
{
    for (const InstallEntry &e : entries) {
        const QString to = target(e.file.name);
        if (!isWhole(QFileInfo::exists(to + kNewSuffix) ? to + kNewSuffix : to, e.file))
            return false;
    }
    return true;
}

bool WebUpdate::finish(const QVector<InstallEntry> &entries, bool *programReplaced)
{
    for (const InstallEntry &e : entries) {
        const QString to = target(e.file.name);
        if (!QFileInfo::exists(to + kNewSuffix))
            continue;
        if (!move(to + kNewSuffix, to))
            return false;
        installStep(QStringLiteral("rename ") + e.file.name);
        if (programReplaced && replacesProgram(e.file))
            *programReplaced = true;
    }
    // the new names on the disk before the old files and the journal go
    syncFolders(entries);
    for (const InstallEntry &e : entries) {
        QFile::remove(target(e.file.name) + kOldSuffix);
        installStep(QStringLiteral("drop ") + e.file.name);
    }
    return true;
}

bool WebUpdate::syncFolders(const QVector<InstallEntry> &entries) const
{
    QStringList dirs;
    for (const InstallEntry &e : entries) {
        const QString dir = QFileInfo(target(e.file.name)).absolutePath();
        if (!dirs.contains(dir))
            dirs << dir;
    }
    bool ok = true;
    for (const QString &dir : std::as_const(dirs))
        ok = syncFolder(dir) && ok;
    return ok;
}

bool WebUpdate::undo(const QVector<InstallEntry> &entries, QString *stuck)
{
    bool back = true;
    for (const InstallEntry &e : entries) {
        const QString to = target(e.file.name);
        if (QFileInfo::exists(to + kOldSuffix)) {
            // A hard link of a target not yet replaced: the rename does
            // nothing and the second name goes. A rename that failed keeps
            // it: it may be the only copy of the old file.
            if (move(to + kOldSuffix, to)) {
                QFile::remove(to + kOldSuffix);
                continue;
            }
        } else if (e.hadOld || QFileInfo::exists(to + kNewSuffix) || !QFileInfo::exists(to) || QFile::remove(to)) {
            continue;   // the old file in place, or a new one that had none before removed
        }
        if (back && stuck)
            *stuck = e.file.name;
        back = false;
    }
    for (const InstallEntry &e : entries)
        QFile::remove(target(e.file.name) + kNewSuffix);
    syncFolders(entries);
    return back;
}

bool WebUpdate::install(const QVector<UpdateFile> &files, const QString &staging)
{
    status(text(QStringLiteral("updinstall"), QStringLiteral("Nameščanje posodobitve ...")), ErrNone, StInstalling);
    const QString journal = QDir(m_s.updateDir).filePath(kJournal);
    QVector<InstallEntry> entries;
    for (const UpdateFile &f : files)
        entries.push_back({f, QFileInfo::exists(target(f.name))});
    bool replacing = false;
    auto fail = [&](QString name) {
        if (replacing) {
            // what could not go back is for the next start to take up
            if (undo(entries, &name))
                QFile::remove(journal);
            else
                block(OldFileNotBack, target(name));
        } else {
            for (const InstallEntry &e : std::as_const(entries))
                for (const QString &aside : {target(e.file.name) + kNewSuffix, target(e.file.name) + kOldSuffix})
                    QFile::remove(aside);
            QFile::remove(journal);   // written, but not on the disk
        }
        status(text(QStringLiteral("updinsterr"), QStringLiteral("Napaka pri nameščanju datoteke ")) + name, ErrInstall, StFailed);
        return false;
    };

    // First every file beside its target, checked once more there, and each
    // old file under a second name (a hard link, a copy where links are not
    // to be had): nothing is replaced yet, so a failure or a kill here
    // leaves the program folder as it was, with only names to remove.
    for (const InstallEntry &e : std::as_const(entries)) {
        const UpdateFile &f = e.file;
        const QString to = target(f.name);
        // The old file's mode as it is (the copy takes it); a file new to the
        // folder rw-r--r--. The program file must run, but only for those
        // who may read it.
        struct stat old;
        if (e.hadOld && ::stat(QFile::encodeName(to).constData(), &old) != 0)
            return fail(f.name);
        mode_t mode = e.hadOld ? (old.st_mode & 07777) : 0644;
        if (replacesProgram(f))
            mode |= (mode & 0444) >> 2;
        QFile::remove(to + kNewSuffix);
        if (QFileInfo(to).isDir() || !QDir().mkpath(QFileInfo(to).absolutePath())
            || !copyInto(QDir(staging).filePath(f.name), to + kNewSuffix, e.hadOld ? to : QString())
            || ::chmod(QFile::encodeName(to + kNewSuffix).constData(), mode) != 0 || !isWhole(to + kNewSuffix, f))
            return fail(f.name);
        installStep(QStringLiteral("copy ") + f.name);
        if (e.hadOld) {
            QFile::remove(to + kOldSuffix);
            if (!hardLink(to, to + kOldSuffix) && !copyInto(to, to + kOldSuffix, to))
                return fail(f.name);
            installStep(QStringLiteral("keep ") + f.name);
        }
    }
    // From here on the journal tells the next start to finish the install
    // when it was cut short: every new file is whole beside its target, on
    // the disk, under its name.
    if (!syncFolders(entries) || !writeJournal(journal, entries) || !syncFolder(m_s.updateDir))
        return fail(kJournal);
    replacing = true;
    installStep(QStringLiteral("journal"));
    // Each file in place by one rename, so its name always holds a file, old
    // or new (a running program keeps its old file); a failure puts the old
    // ones back.
    for (const InstallEntry &e : std::as_const(entries)) {
        const QString to = target(e.file.name);
        if (!move(to + kNewSuffix, to))
            return fail(e.file.name);
        installStep(QStringLiteral("rename ") + e.file.name);
    }
    finish(entries, nullptr);
    QFile::remove(journal);
    return true;
}

WebUpdate::Recovery WebUpdate::recoverInstall(bool *programReplaced)
{
    *programReplaced = false;
    block(NotBlocked, QString());
    if (!ownFolder())
        return NothingLeft;   // nothing was ever installed here
    Recovery done = NothingLeft;
    const QString journal = QDir(m_s.updateDir).filePath(kJournal);
    QVector<InstallEntry> entries;
    if (QFileInfo::exists(journal) || QFileInfo(journal).isSymLink()) {
        if (!readJournal(journal, entries)) {
            // Which files it was putting in place is not known: the folder may
            // be half replaced, and only what the journal says may be undone
            // or finished. Nothing is touched; the user is told.
            block(JournalUnreadable, journal);
            status(text(QStringLiteral("updjournal"),
                        QStringLiteral("Dnevnika prekinjene namestitve %1 ni mogoče prebrati - datoteke programa "
                                       "ostanejo, kot so, posodobitev ni mogoča"))
                       .arg(QDir::toNativeSeparators(journal)),
                   ErrInstall, StFailed);
            return Incomplete;
        }
        if (canFinish(entries) && finish(entries, programReplaced)) {
            done = Finished;
        } else {
            QString stuck;
            if (!undo(entries, &stuck)) {
                // An old file is still under its second name: the journal
                // stays for the next start, and nothing else is touched.
                block(OldFileNotBack, target(stuck));
                status(text(QStringLiteral("updinsterr"), QStringLiteral("Napaka pri nameščanju datoteke ")) + stuck,
                       ErrInstall, StFailed);
                return Incomplete;
            }
            done = Undone;
        }
    }
    // Without a journal nothing was replaced yet (or an older version
    // installed without one): the second names of the files of the last
    // control file go, each target keeps what its name holds, and the
    // update that follows fetches what still differs.
    UpdateControl control;
    if (parseControl(QDir(m_s.updateDir).filePath(QStringLiteral("flotar.inf")), control, nullptr)) {
        for (const UpdateFile &f : std::as_const(control.files)) {
            const QString to = target(f.name);
            for (const QString &aside : {to + kNewSuffix, to + kOldSuffix}) {
                if (!QFileInfo::exists(aside))
                    continue;
                if (aside.endsWith(kOldSuffix) && !QFileInfo::exists(to))
                    move(aside, to);
                else
                    QFile::remove(aside);
                if (done == NothingLeft)
                    done = Undone;
            }
        }
    }
    // downloads of a run cut short: nothing of them was installed
    QDir(QDir(m_s.updateDir).filePath(kDownloads)).removeRecursively();
    QFile::remove(journal);
    if (done == Finished)
        status(text(QStringLiteral("updresumed"), QStringLiteral("Prekinjena namestitev posodobitve je dokončana")),
               ErrNone, StInstalled);
    else if (done == Undone)
        status(text(QStringLiteral("updundone"), QStringLiteral("Prekinjena namestitev posodobitve je razveljavljena")),
               ErrNone, StInstalling);
    return done;
}

bool WebUpdate::lock(QLockFile &lock)
{
    // A run that takes long (a big download) holds no stale lock: only one
    // whose program is gone does.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() == QLockFile::LockFailedError)
        status(text(QStringLiteral("updbusy"), QStringLiteral("Posodabljanje že poteka")), ErrNone, StDisabled);
    else
        status(text(QStringLiteral("updwrite"),
                    QStringLiteral("Mapa programa ni zapisljiva - program posodablja upravitelj paketov sistema")),
               ErrNotWritable, StDisabled);
    return false;
}

void WebUpdate::block(Block why, const QString &path)
{
    m_blocked = why;
    m_blockedPath = path;
}

WebUpdate::Result WebUpdate::run()
{
    m_restartAsked = m_restartAllowed = false;
    block(NotBlocked, QString());
    // One run at a time over the folder, its recovery too: another copy of
    // the program would take this one's install for one cut short and
    // undo it, or delete its downloads. A folder not there yet holds nothing
    // to recover; the lock is taken once it is made.
    QLockFile held(QDir(m_s.updateDir).filePath(kLock));
    const bool hadFolder = QFileInfo(m_s.updateDir).isDir();
    if (hadFolder && !lock(held))
        return Disabled;
    // What a run cut short left goes first, before the folder is compared.
    bool programReplaced = false;
    const Recovery recovered = recoverInstall(&programReplaced);
    if (recovered == Incomplete)
        return Failed;   // an update now would write over what the next start must put back
    if (recovered == Finished && programReplaced) {
        m_restartAsked = true;
        m_restartAllowed = OnAppRestart ? OnAppRestart() : false;
        return Installed;
    }
    if (!ready())
        return Disabled;
    if (!hadFolder && !lock(held))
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
    const QString staging = QDir(m_s.updateDir).filePath(kDownloads);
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
