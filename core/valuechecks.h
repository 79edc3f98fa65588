#pragma once
// Values a field cannot hold although its type takes them: a device id the
// device list does not know, a latitude or longitude off the globe, a day a
// two-digit-year query text would name as another. Each check gives the
// message that refuses the value (language table), empty when it fits.
// Grids run them on a typed cell (the text), the post handlers on the record.
#include <QDate>
#include <QString>

namespace flotar {

class TClientDataSet;

// id is one of the comma list deviceIds (blanks around the list's parts
// ignored; id itself must match exactly).
bool IsListedDevice(const QString &id, const QString &deviceIds);
QString DeviceIdRefusal(const QString &id, const QString &deviceIds);

// Latitude -90..90 and longitude -180..180 degrees.
bool ValidLatitude(double degrees);
bool ValidLongitude(double degrees);
// A text typed into a latitude or longitude field: an empty text (no
// position yet) and one that is no number (the field refuses it itself) pass.
QString LatitudeTextRefusal(const QString &text);
QString LongitudeTextRefusal(const QString &text);
// The record's latitude and longitude fields (empty ones pass).
QString PositionRefusal(const TClientDataSet &points, const char *latitudeField, const char *longitudeField);

// A day outside shortDateFirst()..shortDateLast() (datetime.h).
QString ShortDateRefusal(const QDate &day);

} // namespace flotar
