#pragma once
// The two conversions every style value goes through: Windows colour integers
// and the size unit.
#include <QColor>

namespace flotar {

// Windows colour integers keep red in the low byte and blue in the high byte
// (0x00BBGGRR: 255 is red, 65535 yellow, 0 black). This is the only place that
// knows the byte order. A value outside 0..0xFFFFFF (system colours, "none")
// gives an invalid QColor, which the viewer does not paint.
QColor colorFromWin(int value);
// Inverse of colorFromWin; an invalid colour gives -1. Alpha is dropped.
int colorToWin(const QColor &color);

// Every style size (marker size, outline and line width, label font size) is
// in twips, 1/1440 inch, drawn at 96 logical dots per inch: 15 twips a pixel.
constexpr double kTwipsPerPixel = 15.0;
inline double twipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline int pixelsToTwips(double pixels) { return int(pixels * kTwipsPerPixel + 0.5); }

} // namespace flotar
