#pragma once
// The position under the mouse as the map window's commands hand it to the
// clipboard and to other windows; latitude first everywhere.
#include <QString>

namespace flotar {

// "46.05123;14.50567": the clipboard's text (general number form), which
// the layer window's paste reads back.
QString ClipboardPositionText(double lat, double lon);
// "46.05123, 14.50567": what the reverse geocoder is asked about.
QString GeocodePositionText(double lat, double lon);
// "46.0512;14.5057": the special reports' stop search ("###0.0000").
QString StopsPositionText(double lat, double lon);
// "46.05123, 14.50567": the place search window's position ("#.#####").
QString SearchPositionText(double lat, double lon);

} // namespace flotar
