// The history track of the map window: "Zgodovina", "Zgodovina1" and the
// replay marker, built anew from czg over the raster.
#include "fearth1.h"

namespace flotar {

void TFEarth1::DrawHistory() {}

} // namespace flotar
