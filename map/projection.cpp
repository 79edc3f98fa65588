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
    // The product is rounded once, exactly: p + e is degrees x 1000000 without
    // error, so a product that only became a half in double (2.5000000000000002
    // -> 2.5) is not taken for one. nearbyint follows the current rounding
    // mode, which is to-nearest-even unless someone changed it; say so.
    if (!(std::abs(degrees) < 1e12))
        return 0; // not finite, or no whole number of millionths fits
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double p = degrees * 1000000.0;
    const double e = std::fma(degrees, 1000000.0, -p);
    double r = std::nearbyint(p);
    if (p - r == 0.5 && e > 0)
        r += 1;
    else if (p - r == -0.5 && e < 0)
        r -= 1;
    std::fesetround(old);
    return qint64(r);
}

} // namespace flotar
