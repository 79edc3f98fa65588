#pragma once
// Flags that the main window and the map window share. The main window owns
// one instance for the whole run (it clears it at start-up) and hands it to
// the map pieces; everything here is touched on the main thread only.
#include <QString>

namespace flotar {

struct MapPageState
{
    // The page has announced itself ("LoadEcho" through window.external), or
    // a page build has ended. Never cleared by a build: only the first build
    // of the run waits for the page.
    bool PageLoaded = false;
    // The page's last text other than its ready signal (geocoding answers).
    QString PageAnswer;
    // The page's coordinate class; chooses the form of the centre statement:
    // "GLatLng" at start, "google", "OpenLayers.LonLat" or "OpenStreetMaps".
    QString LatLngClass = QStringLiteral("GLatLng");
    // Device states changed (packet loader) or the direction switch moved:
    // the next sending centring redraws every overlay and clears it.
    bool MapRedraw = false;
    // Another device was selected or the group filter changed: an unchanged
    // grab redraws the overlays and clears it (the state layer clears it too).
    bool SelectionChanged = false;
    // +1 per grab; the grab timer's next interval is GrabBackoff * 60 + 1 ms.
    // A sending centring sets 1; the main window's device selection sets 0.
    int GrabBackoff = 0;
};

} // namespace flotar
