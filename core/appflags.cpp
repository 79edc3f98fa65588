#include "appflags.h"

namespace flotar {

bool SkipActivate = false;
QString AppVersion = QStringLiteral("3.00");

} // namespace flotar
