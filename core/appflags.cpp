/*
 * Definitions and starting values of the shared flags declared in appflags.h.
 */
#include "appflags.h"

namespace flotar {

bool SkipActivate = false;
QString AppVersion = QStringLiteral("3.00");
int StatementDone = 0;
int StatementDoneFuel = 0;

} // namespace flotar
