#pragma once
// Web-Mercator global pixels: at zoom z the world is a square of 256 x 2^z
// pixels, X eastwards from the antimeridian, Y southwards from the top edge.
// The map raster, every overlay and every mouse conversion use these.
#include <QtGlobal>

namespace flotar {

// The latitude where the Web-Mercator square ends (atan(sinh(pi)) in degrees).
constexpr double MercatorMaxLatitude = 85.0511287798066;

// Latitudes beyond +-MercatorMaxLatitude are clamped first, so the poles give
// the top and bottom edges instead of a division by zero.
void LatLonToPixel(int zoom, double lat, double lon, double &x, double &y);
void PixelToLatLon(int zoom, double x, double y, double &lat, double &lon);

// Degrees as whole millionths: the exact product of the stored number and
// 1000000 rounded to the nearest integer, halves to even (the state intake's
// lon6/lat6). NaN and other numbers far beyond any angle give 0.
qint64 MicroDegrees(double degrees);

} // namespace flotar
