/*
 * Converts coordinates in degrees into the hexadecimal pieces of the position prefix, and reads
 * coordinates the user types. GdPrefix joins two GdCoordinateHex results after the fixed tag, so a
 * value that is not finite leaves its piece empty and the prefix shorter.
 */
#include "gdprefix.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>

namespace flotar {

QString GdCoordinateHex(long double degrees)
{
    if (!std::isfinite(degrees))
        return QString();
    const long double scaled = degrees * 2147483648.0L / 180.0L;
    // The default rounding mode sends a half to the even neighbour.
    const long double whole = std::nearbyint(scaled);
    // fmod keeps the sign, so -1 stays -1 and is moved up to 4294967295, the two's-complement
    // bits.
    long double low = std::fmod(whole, 4294967296.0L);
    if (low < 0)
        low += 4294967296.0L;
    const auto bits = static_cast<std::uint32_t>(low);
    const QString hex = QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper();
    return hex.mid(6, 2) + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

QString GdPrefix(long double latitude, long double longitude)
{
    return QStringLiteral("GD01") + GdCoordinateHex(latitude) + GdCoordinateHex(longitude);
}

bool ParseCoordinate(const QString &text, long double &degrees)
{
    // toLatin1 turns any character outside Latin-1 into '?', which the check below then refuses.
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    std::istringstream in(s.toStdString());
    in.imbue(std::locale::classic());
    long double v = 0;
    in >> v;
    // The peek test refuses trailing text such as "1.5-", where the read stops at '-'.
    if (in.fail() || in.peek() != std::char_traits<char>::eof())
        return false;
    if (!std::isfinite(static_cast<double>(v)))
        return false;
    degrees = v;
    return true;
}

} // namespace flotar
