#pragma once
// The program's own web update: reads the control file <base>/flotar/flotar.inf
// (format in docs/update.md), decides whether this installation needs it,
// downloads the listed files into the update folder, checks each against its
// size and SHA-256 and only when every one matches installs them into the
// program folder. A file that does not match is never installed. Runs in the
// calling thread (a worker or the main thread), with its own network access
// and event loop; the callbacks run in that thread too.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QUrl>
#include <QVector>

#include <functional>

class QLockFile;

namespace flotar {

struct UpdateFile
{
    QString name;        // relative to the program folder, "/" separated
    qint64 size = -1;
    QByteArray sha256;   // lower-case hex
};

struct UpdateControl
{
    QString version;
    QDate date;
    QTime time;
    QVector<UpdateFile> files;
};

// One file of an install: what it must be and whether a file was in its
// place before.
struct InstallEntry
{
    UpdateFile file;
    bool hadOld = false;
};

// Parses the control file; false and the reason when it is not usable.
bool parseUpdateControl(const QString &path, UpdateControl &out, QString *error);
// Compares dotted version texts part by part as numbers ("3.10" > "3.9"); <0, 0, >0.
int compareVersions(const QString &a, const QString &b);
// A relative name without "..", drive, leading "/" or control characters, not
// ending in the install's own ".flotar-new"/".flotar-old" nor a save's
// temporary name (savefile.h); "\" becomes "/".
bool cleanUpdateFileName(const QString &name, QString *clean);
// Whether the update may be fetched from url: https (its certificate is
// checked), or plain http to a loopback address only (tests).
bool updateAddressAllowed(const QUrl &url);

class WebUpdate
{
public:
    struct Settings
    {
        QString baseUrl;         // update server address ("" = no update)
        QString programDir;      // where the files are installed: must hold programFile
        QString updateDir;       // "tmp" of the program folder: downloads, upd.ini, WUPDATE.LOG
        QString currentVersion;  // this program's version
        QString programFile;     // the running program file: replacing it needs a restart
        int transferTimeoutMs = 30000;
    };

    // Status codes (the second number of a status).
    enum Status {
        StConnecting = 1, StControlRead, StNoUpdate, StDownloading, StVerifying, StInstalling, StInstalled,
        StDisabled, StFailed
    };
    // Error codes (the first number of a status; 0 = none).
    enum Error {
        ErrNone = 0, ErrNetwork, ErrControlFile, ErrMismatch, ErrInstall, ErrNotConfigured, ErrNotWritable,
        ErrInsecureAddress
    };
    enum Result { NoUpdate, Installed, Disabled, Failed };
    // Incomplete: an old file could not be put back; the journal stays for
    // the next start.
    enum Recovery { NothingLeft, Finished, Undone, Incomplete };
    // Why no update can run until the user acts (or a later start succeeds):
    // a journal that cannot be read, or an old file left under its second name.
    enum Block { NotBlocked, JournalUnreadable, OldFileNotBack };

    explicit WebUpdate(Settings settings);

    std::function<void(const QString &status, int errorCode, int statusCode)> OnStatus;
    std::function<void(const QString &file, qint64 size, qint64 position)> OnFileProgress;
    // Asked after an update that replaced the program file; answers whether to restart.
    std::function<bool()> OnAppRestart;
    // Called after each change the install makes on disk, named ("copy a",
    // "keep a", "journal", "rename a", "drop a"): tests end the install
    // there, by throwing, as a kill would.
    std::function<void(const QString &step)> OnInstallStep;
    // The text of a refusal by its name (language table); builtin when unset.
    std::function<QString(const QString &name, const QString &builtin)> OnText;
    // Makes to a second name (a hard link) of from; unset: link(2). Tests
    // refuse it, as a file system without links or protected links do: the
    // old file is then kept as a copy.
    std::function<bool(const QString &from, const QString &to)> HardLink;

    // Reads the control file and answers in *newer whether an update would
    // install anything. Disabled or Failed when it cannot tell.
    Result check(bool *newer);
    // The whole run: recovery, check, download, verify, install, remember,
    // restart question; under the lock "update.lock" in the update folder,
    // nothing at all while another run holds it.
    Result run();
    // What an install cut short left: with its journal, finished when every
    // new file is whole (*programReplaced when that put the program file in
    // place), else undone; without one, the second names beside the targets
    // of the last control file go. Downloads go quietly. Nothing is left
    // over, but where an old file cannot be put back (Incomplete): then the
    // journal stays and the next start tries again. A journal that is there
    // but cannot be read is Incomplete too, and nothing at all is touched.
    Recovery recoverInstall(bool *programReplaced);

    // Clears the remembered date and time of the last update in upd.ini.
    bool clearLastUpdate(QString *error);

    // What the last run or recovery left blocked, and the path it concerns:
    // the journal, or the file whose old copy is still beside it.
    Block blocked() const { return m_blocked; }
    QString blockedPath() const { return m_blockedPath; }

    bool restartAsked() const { return m_restartAsked; }
    bool restartAllowed() const { return m_restartAllowed; }
    const Settings &settings() const { return m_s; }
    QString updIniPath() const;

private:
    bool ready();
    bool ownFolder() const;
    bool readControl(UpdateControl &control);
    // parseUpdateControl, and no name of the update's own files.
    bool parseControl(const QString &path, UpdateControl &out, QString *error) const;
    bool ownWorkingFile(const QString &name) const;
    bool hardLink(const QString &from, const QString &to) const;
    QVector<UpdateFile> filesToFetch(const UpdateControl &control, bool *wanted);
    bool download(const UpdateFile &f, const QString &target);
    bool install(const QVector<UpdateFile> &files, const QString &staging);
    void installStep(const QString &step);
    QString target(const QString &name) const;
    bool isWhole(const QString &path, const UpdateFile &f) const;
    bool canFinish(const QVector<InstallEntry> &entries) const;
    bool finish(const QVector<InstallEntry> &entries, bool *programReplaced);
    // Whether every old file went back (else *stuck names the first that
    // did not, still under its second name).
    bool undo(const QVector<InstallEntry> &entries, QString *stuck);
    bool syncFolders(const QVector<InstallEntry> &entries) const;
    bool lock(QLockFile &lock);
    void status(const QString &text, int err, int code);
    void block(Block why, const QString &path);
    QString text(const QString &name, const QString &builtin) const;
    bool replacesProgram(const UpdateFile &f) const;

    Settings m_s;
    bool m_restartAsked = false;
    bool m_restartAllowed = false;
    Block m_blocked = NotBlocked;
    QString m_blockedPath;
    bool m_logFolderChecked = false; // the status log's folder looked at
};

} // namespace flotar
