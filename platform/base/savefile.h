#pragma once
// The program's one way to write a file whole or not at all: the bytes go
// into a temporary name beside the target ("<target>.XXXXXX.flotar-save"),
// onto the disk, and then that name is renamed over the target. A save cut
// short (a kill, a full disk) leaves the target as it was and, at worst, the
// temporary name, which the next start recognises and removes
// (removeSaveLeftovers). A replaced file keeps its mode, and its owner and
// group where this user may give them.
#include <QFile>
#include <QString>
#include <QStringList>

namespace flotar {

class SaveFile : public QFile
{
public:
    explicit SaveFile(const QString &target);
    ~SaveFile() override;

    // Write only. Follows a symbolic link to its file; refuses a target
    // that is a folder or an existing file that may not be written.
    bool open(OpenMode mode) override;
    // Onto the disk and in place of the target; false (and the target as it
    // was) after any failed write or cancelWriting().
    bool commit();
    void cancelWriting();
    // Without commit() nothing is written: the temporary name goes.
    void close() override;

    QString targetName() const { return m_target; }

private:
    void discard();

    QString m_target;
    QString m_final;
    bool m_cancelled = false;
};

// Gives the file open as fd the mode of the file at path and, when owner
// is set, its owner and group as far as this user may (root any, others
// a group they belong to). False when the mode could not be given.
bool takeModeAndOwner(int fd, const QString &path, bool owner);

// Copies from to to through a SaveFile: the copy has from's mode and, with
// keepOwner, its owner and group where possible.
bool copyFileWhole(const QString &from, const QString &to, bool keepOwner, QString *error = nullptr);

// Whether name is a SaveFile's temporary name.
bool isSaveTempName(const QString &name);

// Removes from folder (not below it) what saves cut short left there, and
// only what the program can know for its own: every SaveFile temporary name
// that no save under way holds, and "<target>.part" for a target whose suffix
// is one of partKinds (a writer that puts its file aside under that name). A
// name of another shape stays, however like ours it looks. Returns the names
// removed.
QStringList removeSaveLeftovers(const QString &folder, const QStringList &partKinds = {});

} // namespace flotar
