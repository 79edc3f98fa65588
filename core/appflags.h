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

// A statement that a window waits for: 0 it runs, 1 it has finished, -1 the
// waiting window has reacted. The deletes that someone waits for set 0
// before they start; the standard statement completions set 1. Both start at 0.
extern int StatementDone;
extern int StatementDoneFuel;

} // namespace flotar

using flotar::AppVersion;
using flotar::SkipActivate;
using flotar::StatementDone;
using flotar::StatementDoneFuel;
