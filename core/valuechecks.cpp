/*
 * Turns out-of-range values into refusal messages from the language table under the form Fflotar;
 * an empty string means the value passes. The text checks parse a typed cell with typedNumber and
 * let empty or non-numeric text through. PositionRefusal reads the record's fields and lets
 * missing or null ones through. Both kinds share ValidLatitude, ValidLongitude and the same
 * message builders.
 */
#include "valuechecks.h"

#include "clientdataset.h"
#include "datetime.h"
#include "langhooks.h"
#include "numbers.h"

#include <cmath>

namespace flotar {

namespace {

const QString kForm = QStringLiteral("Fflotar");

// The number a float field makes of the text; ok false for an empty text or
// one that is no number.
double typedNumber(const QString &text, bool *ok)
{
    const QString s = text.trimmed();
    *ok = false;
    // ok is cleared first, so an empty text reports no number without calling parseFloat; any
    // other text is parsed after trimming.
    return s.isEmpty() ? 0.0 : parseFloat(s, ok);
}

QString latitudeRefusal(const QString &shown)
{
    return lngConst(kForm, QStringLiteral("badLatitude"), shown,
                    QStringLiteral("Zemljepisna širina <par> ni med -90 in 90 stopinj."));
}

QString longitudeRefusal(const QString &shown)
{
    return lngConst(kForm, QStringLiteral("badLongitude"), shown,
                    QStringLiteral("Zemljepisna dolžina <par> ni med -180 in 180 stopinj."));
}

} // namespace

bool IsListedDevice(const QString &id, const QString &deviceIds)
{
    if (id.isEmpty())
        return false;
    for (const QString &part : deviceIds.split(QLatin1Char(',')))
        if (part.trimmed() == id)
            return true;
    return false;
}

QString DeviceIdRefusal(const QString &id, const QString &deviceIds)
{
    if (IsListedDevice(id, deviceIds))
        return QString();
    // Each list part is trimmed before the exact comparison, so an id of blanks only is never
    // listed and gets the choose-a-device message, while " 7" against "3, 7" gets the unknown-id
    // message.
    if (id.trimmed().isEmpty())
        return lngConst(kForm, QStringLiteral("noDevice"), QString(), QStringLiteral("Izberite napravo s seznama naprav."));
    return lngConst(kForm, QStringLiteral("unknownDevice"), id,
                    QStringLiteral("Naprave z ID <par> ni na seznamu naprav."));
}

bool ValidLatitude(double degrees)
{
    return std::isfinite(degrees) && degrees >= -90.0 && degrees <= 90.0;
}

bool ValidLongitude(double degrees)
{
    return std::isfinite(degrees) && degrees >= -180.0 && degrees <= 180.0;
}

QString LatitudeTextRefusal(const QString &text)
{
    bool ok = false;
    const double v = typedNumber(text, &ok);
    return !ok || ValidLatitude(v) ? QString() : latitudeRefusal(text.trimmed());
}

QString LongitudeTextRefusal(const QString &text)
{
    bool ok = false;
    const double v = typedNumber(text, &ok);
    return !ok || ValidLongitude(v) ? QString() : longitudeRefusal(text.trimmed());
}

QString PositionRefusal(const TClientDataSet &points, const char *latitudeField, const char *longitudeField)
{
    const TField *lat = points.FindField(QString::fromLatin1(latitudeField));
    const TField *lon = points.FindField(QString::fromLatin1(longitudeField));
    // Latitude is checked before longitude, so with both out of range only the latitude message
    // comes back, showing the field's own text of the value.
    if (lat && !lat->IsNull() && !ValidLatitude(lat->AsFloat()))
        return latitudeRefusal(lat->AsString());
    if (lon && !lon->IsNull() && !ValidLongitude(lon->AsFloat()))
        return longitudeRefusal(lon->AsString());
    return QString();
}

QString ShortDateRefusal(const QDate &day)
{
    if (fitsShortDate(day))
        return QString();
    // A refused day that is not a valid date is shown as "?" instead of being formatted.
    return lngConst(kForm, QStringLiteral("dateRange"), day.isValid() ? formatDate(day) : QStringLiteral("?"),
                    QStringLiteral("Datum <par> je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049)."));
}

} // namespace flotar
