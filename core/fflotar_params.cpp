// The device parameter lists seen from the main window: the settings
// window's controls are filled here (deviceparams.h holds the keys).
#include "fflotar.h"

#include "deviceparams.h"
#include "fnaprava.h"

namespace flotar {

void TFflotar::ApplyDeviceParams(const QStringList &list)
{
    if (Fnaprava)
        Fnaprava->ShowParams(ParseDeviceParams(list));
}

} // namespace flotar
