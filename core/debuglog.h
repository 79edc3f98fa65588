#pragma once
// The debug log: time-stamped lines "DD.MM.YYYY hh:mm:ss: text" in "debugg.txt"
// in the program folder, written only when the program was started with the
// first argument "x". Callable from any thread. The file is started anew by the
// first line of a run; every later line is appended and flushed at once, so the
// file always holds every line of the run so far. Write failures are swallowed;
// lines that could not be written are kept and written with the next line that can.
#include <QString>
#include <QStringList>

namespace flotar {

// Switches the log on when arguments[1] (arguments as QCoreApplication::arguments()
// gives them, the program first) is exactly "x", off otherwise. Calling it again
// starts a new run: the next line starts the file anew.
void initDebugLog(const QStringList &arguments);
bool debugLogActive();

// One line, when the log is on.
void WriteDebugLog(const QString &text);

} // namespace flotar
