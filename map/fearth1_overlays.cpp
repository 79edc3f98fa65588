// The overlay drawings of the map window. Each removes its layer and builds
// it anew over the raster, in viewer coordinates (TFEarth1::ToViewer). The history
// track is drawn in fearth1_history.cpp. Until
// the states, stops and local layers are drawn here the raster
// cycle calls these and nothing is drawn.
#include "fearth1.h"

namespace flotar {

void TFEarth1::DrawStates() {}

void TFEarth1::DrawStops() {}

void TFEarth1::DrawExtentLayer() {}

void TFEarth1::DrawLocalLayers() {}

} // namespace flotar
