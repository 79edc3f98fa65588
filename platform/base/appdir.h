#pragma once
// The program folder: every local file is named relative to it. Decided once:
//  1. FLOTAR_HOME, when set and not empty, wins (tests run in a temporary folder);
//  2. else the folder of the executable when it is writable and is not an
//     installed layout (no <exe>/../share/flotar/resources): a portable install;
//  3. else <XDG data home>/flotar (QStandardPaths::GenericDataLocation).
// The chosen folder is created and then seeded from the shipped resources, the
// first of <exe>/resources and <exe>/../share/flotar/resources that exists: every
// file missing in the folder is copied (made writable for the owner); files that
// are already there are never overwritten, so the user's changes stay.
#include <QString>

#include <functional>

namespace flotar {

// Decides the folder (call after QCoreApplication exists; works without one too),
// creates and seeds it, and returns it.
QString initAppDir();
// The folder decided by initAppDir(), ending without a separator; decides it on
// first use when initAppDir() was not called. Safe from any thread.
QString appDir();
// appDir() + "/" + relative; relative may use "\" as the original did.
QString appPath(const QString &relative);
// name in the folder of the running program file: where every program the
// client starts ("exp.exe") comes from, never from the (writable) program
// folder of an installed program.
QString besideProgramFile(const QString &name);
// Copies a file that did not load to a free name beside it ("<path>.bak",
// else "<path>.1.bak", ...) before a later save can replace it; an earlier
// copy is never overwritten. A copy that already holds the same bytes (any
// of those names) is kept instead of a second one. Returns the copy's path,
// empty when none could be made: then nothing may be written over path.
QString keepDamagedFileAside(const QString &path);
// The copy keepDamagedFileAside makes (copyFileWhole, the file's mode and
// owner with it); tests replace it to fail as a full disk would.
extern std::function<bool(const QString &from, const QString &to)> KeepAsideCopy;
// Removes what the program's saves cut short left in the folders it saves
// to under dir (savefile.h); called by initAppDir() before anything is saved.
void removeOwnSaveLeftovers(const QString &dir);
// Copies every file under from (recursively) that is missing under to; never
// overwrites. Used by initAppDir() to seed the folder.
void seedFromResources(const QString &from, const QString &to);
// For tests: forget the decision so that initAppDir() decides again.
void resetAppDirForTests();

} // namespace flotar
