#pragma once
// Process-wide values that several windows read or set (main thread only).
#include <QString>

namespace flotar {

// Set by a tool window that loses the focus and by the error window when it
// opens: the main window's next activation only clears it instead of
// refreshing itself.
extern bool SkipActivate;

// The program's version, shown as "ver. " + AppVersion and sent with the login.
extern QString AppVersion;

} // namespace flotar

using flotar::AppVersion;
using flotar::SkipActivate;
