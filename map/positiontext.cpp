/*
 * Formats a latitude and longitude pair as text, latitude first, in four shapes. Two use
 * formatFloat's general form, joined by ";" or ", ". The other two go through formatNumberMask
 * with a four-decimal or five-decimal mask.
 */
#include "positiontext.h"

#include "numbers.h"

namespace flotar {

QString ClipboardPositionText(double lat, double lon)
{
    return formatFloat(lat) + QLatin1Char(';') + formatFloat(lon);
}

QString GeocodePositionText(double lat, double lon)
{
    return formatFloat(lat) + QStringLiteral(", ") + formatFloat(lon);
}

QString StopsPositionText(double lat, double lon)
{
    const QString mask = QStringLiteral("###0.0000");
    return formatNumberMask(lat, mask) + QLatin1Char(';') + formatNumberMask(lon, mask);
}

QString SearchPositionText(double lat, double lon)
{
    const QString mask = QStringLiteral("#.#####");
    return formatNumberMask(lat, mask) + QStringLiteral(", ") + formatNumberMask(lon, mask);
}

} // namespace flotar
