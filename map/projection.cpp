#include "projection.h"

#include <cfenv>
#include <cmath>

namespace flotar {

namespace {
const long double Pi = 3.141592653589793238462643383279502884L;
}

void LatLonToPixel(int zoom, double lat, double lon, double &x, double &y)
{
    const long double size = 256.0L * std::ldexp(1.0L, zoom);
    const long double k = size / (2 * Pi);
    if (lat > MercatorMaxLatitude)
        lat = MercatorMaxLatitude;
    else if (lat < -MercatorMaxLatitude)
        lat = -MercatorMaxLatitude;
    const long double phi = lat * Pi / 180;
    const long double s = std::sin(phi);
    x = double(size / 2 + (lon * Pi / 180) * k);
    y = double(size / 2 - std::log((1 + s) / (1 - s)) * k / 2);
}

void PixelToLatLon(int zoom, double x, double y, double &lat, double &lon)
{
    const long double size = 256.0L * std::ldexp(1.0L, zoom);
    const long double k = size / (2 * Pi);
    lon = double((x - size / 2) / k * 180 / Pi);
    lat = double((Pi / 2 - 2 * std::atan(std::exp((y - size / 2) / k))) * 180 / Pi);
}

qint64 MicroDegrees(double degrees)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it; say so explicitly.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const qint64 r = qint64(std::nearbyint(degrees * 1000000.0));
    std::fesetround(old);
    return r;
}

} // namespace flotar
