#include "appdir.h"

#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVector>

#include <algorithm>

#include <mutex>

namespace flotar {

namespace {

std::mutex g_mutex;
QString g_dir;

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString shippedResources(const QString &exeDir)
{
    for (const QString &rel : {QStringLiteral("/resources"), QStringLiteral("/../share/flotar/resources")}) {
        const QFileInfo fi(exeDir + rel);
        if (fi.isDir())
            return fi.canonicalFilePath();
    }
    return QString();
}

// The files that may hold a password or the access code: the user's copy
// is readable by the user only, from its first byte on.
bool isPrivateFile(const QString &relative)
{
    return relative == QLatin1String("flotar.conf") || relative == QLatin1String("Flotar.ini");
}

void copyOwnerOnly(const QString &from, const QString &to)
{
    QFile in(from);
    SaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return;
    }
    const QByteArray bytes = in.readAll();
    if (out.write(bytes) == bytes.size())
        out.commit();
}

} // namespace

void seedFromResources(const QString &from, const QString &to)
{
    if (from.isEmpty() || QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return;
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + src.relativeFilePath(file);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (isPrivateFile(src.relativeFilePath(file)))
            copyOwnerOnly(file, target);
        else if (copyFileWhole(file, target, false))   // the user's own copy: the owner is not the shipped file's
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
}

void removeOwnSaveLeftovers(const QString &dir)
{
    // The folders the program saves to. An earlier version's "<target>.XXXXXX"
    // stays: a name's shape is no proof that a file is not the user's.
    for (const QString &sub : {QString(), QStringLiteral("/layers"), QStringLiteral("/reports"),
                               QStringLiteral("/tmp")})
        removeSaveLeftovers(dir + sub);
    // the spreadsheet is written aside as "<name>.xlsx.part" in temp
    removeSaveLeftovers(dir + QStringLiteral("/temp"), {QStringLiteral("xlsx")});
}

namespace {

QString decide()
{
    const QString exeDir = executableDir();
    const QString resources = shippedResources(exeDir);
    QString dir;
    const QString home = qEnvironmentVariable("FLOTAR_HOME");
    if (!home.isEmpty()) {
        dir = QDir(home).absolutePath();
    } else {
        const QFileInfo exe(exeDir);
        const bool installed = QFileInfo(exeDir + QStringLiteral("/../share/flotar/resources")).isDir();
        if (!exeDir.isEmpty() && exe.isDir() && exe.isWritable() && !installed)
            dir = exe.absoluteFilePath();
        else
            dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/flotar");
    }
    dir = QDir::cleanPath(dir);
    QDir().mkpath(dir);
    removeOwnSaveLeftovers(dir);
    seedFromResources(resources, dir);
    return dir;
}

} // namespace

QString initAppDir()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_dir.isEmpty())
        g_dir = decide();
    return g_dir;
}

QString appDir()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_dir.isEmpty())
            return g_dir;
    }
    return initAppDir();
}

QString appPath(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return appDir() + QLatin1Char('/') + rel;
}

QString besideProgramFile(const QString &name)
{
    return executableDir() + QLatin1Char('/') + name;
}

namespace {

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    for (;;) {
        const QByteArray x = fa.read(1 << 16);
        if (x.isEmpty())
            return fa.atEnd() && fb.read(1).isEmpty();
        if (fb.read(x.size()) != x)
            return false;
    }
}

} // namespace

// the copy stands for the file: its mode and owner with it
std::function<bool(const QString &, const QString &)> KeepAsideCopy = [](const QString &from, const QString &to) {
    return copyFileWhole(from, to, true);
};

QString keepDamagedFileAside(const QString &path)
{
    // A file that stays damaged is found again at every start: one copy of
    // the same bytes is enough, whichever of the numbered names holds it.
    const QFileInfo info(path);
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("(?:\\.([0-9]+))?\\.bak")));
    QVector<QPair<qlonglong, QString>> copies;
    for (const QString &name : info.absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = copyName.match(name);
        if (m.hasMatch())
            copies.push_back({m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong() + 1, name});
    }
    std::sort(copies.begin(), copies.end());
    const QString prefix = path.left(path.size() - info.fileName().size());
    for (const auto &c : std::as_const(copies))
        if (sameBytes(path, prefix + c.second))
            return prefix + c.second;

    QString aside = path + QStringLiteral(".bak");
    // a link that leads nowhere is a name taken too: the copy is not written through it
    auto taken = [](const QString &name) { return QFileInfo::exists(name) || QFileInfo(name).isSymLink(); };
    for (int n = 1; taken(aside); ++n)
        aside = path + QStringLiteral(".%1.bak").arg(n);
    return KeepAsideCopy && KeepAsideCopy(path, aside) ? aside : QString();
}

void resetAppDirForTests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_dir.clear();
}

} // namespace flotar
