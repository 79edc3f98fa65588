/*
 * Writes a file by way of a sibling file aside named "<target>.<six letters or
 * digits>.flotar-save", then renames it over the target, so readers see either the old file or the
 * whole new one. SaveFile is a QFile: open creates the file aside exclusively, locks it and gives
 * it an existing target's mode and owner; writes go to it; commit flushes, syncs and renames,
 * while close, a failed commit or destruction unlink it. copyFileWhole builds on it, and
 * removeSaveLeftovers deletes files aside and listed ".part" files that no running save holds
 * locked.
 */
#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace flotar {

namespace {

const QString kSaveTag = QStringLiteral(".flotar-save");

QString tempNameFor(const QString &target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    // sizeof counts the terminating zero, so bounded picks among the 62 characters only.
    for (int i = 0; i < 6; ++i)
        random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return target + QLatin1Char('.') + random + kSaveTag;
}

} // namespace

SaveFile::SaveFile(const QString &target) : m_target(target) {}

SaveFile::~SaveFile()
{
    discard();
}

bool SaveFile::open(OpenMode mode)
{
    // A SaveFile opens once, write-only, without append or read access.
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("%1: a save is opened once, for writing only").arg(m_target));
        return false;
    }
    m_cancelled = false;
    QFileInfo existing(m_target);
    if (existing.isDir()) {
        setErrorString(QStringLiteral("%1 is a folder").arg(m_target));
        return false;
    }
    // The file a link names is replaced, not the link.
    m_final = m_target;
    if (existing.isSymLink()) {
        // Follows up to 127 links, so the file aside is made beside the file a link names and the
        // rename replaces that file, leaving the link in place.
        int depth = 128;
        while (--depth && existing.isSymLink())
            existing.setFile(existing.symLinkTarget());
        if (depth > 0)
            m_final = existing.filePath();
    }
    if (existing.exists() && !existing.isWritable()) {
        setErrorString(QStringLiteral("Existing file %1 is not writable").arg(m_target));
        return false;
    }
    struct stat st;
    const bool had = ::stat(QFile::encodeName(m_final).constData(), &st) == 0;
    for (int attempt = 0;; ++attempt) {
        setFileName(tempNameFor(m_final));
        // Nobody else may read it until it has the target's mode.
        const bool opened = had ? QFile::open(mode | NewOnly, ReadOwner | WriteOwner) : QFile::open(mode | NewOnly);
        if (opened)
            break;
        // NewOnly fails when the random name is already taken; only that case is retried, 21 tries
        // in all, and any other failure ends the open with its error.
        if (attempt >= 20 || !QFileInfo::exists(fileName())) {
            const QString why = errorString();
            setFileName(QString());
            setErrorString(QStringLiteral("%1: %2").arg(m_target, why));
            return false;
        }
    }
    // Held until the rename: the start of another copy of the program takes
    // a locked temporary name for a save under way, not for a leftover.
    ::flock(handle(), LOCK_EX | LOCK_NB);
    // Runs only when the target existed; a new file keeps the mode QFile::open gave it.
    if (had)
        takeModeAndOwner(handle(), m_final, true);
    return true;
}

bool SaveFile::commit()
{
    if (!isOpen())
        return false;
    const QString temp = fileName();
    // Checked in order: a cancel, a write error, flush, fsync; the rename runs only when none
    // failed, so the data is on disk before the target name points at it.
    QString why;
    if (m_cancelled)
        why = QStringLiteral("Writing canceled by the application");
    else if (error() != NoError || !flush() || ::fsync(handle()) != 0)
        why = error() != NoError ? errorString() : qt_error_string(errno);
    // QFile::close is called directly because this class's own close deletes the file aside.
    QFile::close();
    if (why.isEmpty() && error() != NoError)
        why = errorString();
    if (why.isEmpty()
        && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_final).constData()) == 0) {
        setFileName(QString());
        return true;
    }
    // On any failure the file aside is unlinked and the name cleared, so the old target stays
    // untouched and the destructor has nothing left to do.
    if (why.isEmpty())
        why = qt_error_string(errno);
    ::unlink(QFile::encodeName(temp).constData());
    setFileName(QString());
    setErrorString(QStringLiteral("%1: %2").arg(m_target, why));
    return false;
}

void SaveFile::cancelWriting()
{
    m_cancelled = true;
}

// Closing without commit throws the written data away.
void SaveFile::close()
{
    discard();
}

void SaveFile::discard()
{
    if (!isOpen())
        return;
    const QString temp = fileName();
    QFile::close();
    ::unlink(QFile::encodeName(temp).constData());
    setFileName(QString());
}

bool takeModeAndOwner(int fd, const QString &path, bool owner)
{
    struct stat st;
    if (fd < 0 || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The owner first: a change of owner clears the set-id bits.
    if (owner && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), st.st_gid);
    // Only the permission, set-id and sticky bits are copied; the result reports the mode change
    // alone, not whether the owner change worked.
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

bool copyFileWhole(const QString &from, const QString &to, bool keepOwner, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(from, in.errorString()));
    SaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    for (;;) {
        // Reads 1 MiB at a time; an empty chunk ends the loop both at the end and on a read error,
        // which atEnd then tells apart.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return fail(QStringLiteral("%1: %2").arg(to, out.errorString()));
    }
    if (!in.atEnd())
        return fail(QStringLiteral("%1: %2").arg(from, in.errorString()));
    // The mode comes from the source and replaces the one open took from an existing target; each
    // early return lets out's destructor remove the file aside.
    if (!takeModeAndOwner(out.handle(), from, keepOwner))
        return fail(QStringLiteral("%1: the mode of %2 cannot be given").arg(to, from));
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

bool isSaveTempName(const QString &name)
{
    static const QRegularExpression own(QRegularExpression::anchoredPattern(
        QStringLiteral(".+\\.[A-Za-z0-9]{6}") + QRegularExpression::escape(kSaveTag)));
    // Matches exactly the names tempNameFor makes: any name, a dot, six letters or digits, then
    // the tag.
    return own.match(name).hasMatch();
}

QStringList removeSaveLeftovers(const QString &folder, const QStringList &partKinds)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Besides files aside, "report.pdf.part" counts as a leftover when "pdf" is among
        // partKinds.
        bool leftover = isSaveTempName(name);
        if (!leftover && name.endsWith(QLatin1String(".part")))
            leftover = partKinds.contains(QFileInfo(name.chopped(5)).suffix(), Qt::CaseInsensitive);
        if (!leftover)
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // O_NOFOLLOW skips links and O_NONBLOCK keeps a FIFO from blocking the open; only regular
        // files that can be locked at once are unlinked.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        // a save under way holds its lock until the rename
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlink(path.constData()) == 0)
            removed << name;
        ::close(fd);
    }
    return removed;
}

} // namespace flotar
