// The device parameter lists seen from the main window: the settings
// window's value is parsed here (deviceparams.h holds the keys).
#include "fflotar.h"

#include "deviceparams.h"
#include "fnaprava.h"

namespace flotar {

void TFflotar::ApplyDeviceParams(const QStringList &list)
{
    if (Fnaprava)
        Fnaprava->Params = ParseDeviceParams(list);
}

} // namespace flotar
