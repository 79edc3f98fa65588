#pragma once
// The program folder: every local file is named relative to it.
//  - FLOTAR_HOME, when set, wins (tests run in a temporary folder);
//  - else the folder of the executable when it is writable (a portable install);
//  - else a per-user folder under the XDG data home, seeded on first start
//    from the shipped resources.
#include <QString>

namespace flotar {

// Decides the folder once (call after QCoreApplication exists) and creates it.
QString initAppDir();
// The folder decided by initAppDir(), ending without a separator.
QString appDir();
// appDir() + "/" + relative; relative may use "\" as the original did.
QString appPath(const QString &relative);
// For tests: forget the decision so that initAppDir() decides again.
void resetAppDirForTests();

} // namespace flotar
