#pragma once
// The GPX 1.1 track of a history dataset: one track segment with a point per
// row that has a position, in the dataset's order.
//
// The file is UTF-8 with CR LF after every line: the header on one line, one
// line per point, the closing line. Rows keep their times as the device's
// wall clock; GPX wants UTC, so each time is converted with the given zone
// (the system's) before it is marked with "Z". A time in the hour the clocks
// skip in spring is moved forward by that hour; one in the hour they repeat
// in autumn is taken as summer time (the first pass).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace flotar {

class TClientDataSet;

// The texts of the header; the defaults and the configured values come from
// "flotar.conf" [Export] (appconfig.h).
struct GpxHeader
{
    QString serviceName;   // <name> of the metadata and of the track
    QString webAddress;    // href of both links
    QString creator;       // the root's creator attribute (required: never empty)
    QString rightsHolder;  // author of the copyright element
};
GpxHeader GpxHeaderFromConfig();

// The file's bytes. now is the export time (written as UTC). Rows without a
// latitude and longitude in range are left out; an empty altitude leaves out
// the ele element.
QByteArray BuildGpxTrack(const TClientDataSet &ds, const GpxHeader &header, const QDateTime &now,
                         const QTimeZone &zone = QTimeZone::systemTimeZone());

// uporabnik + "_" + CAS as "DDMMYY" + ".gpx" of the last row; with no rows the
// empty device and 30.12.1899 ("_301299.gpx"). A "/" or "\" of the device id
// becomes "_", so the file stays in its folder.
QString GpxFileName(const TClientDataSet &ds);

// A wall-clock time of the rows (naive, day count) as "YYYY-MM-DDThh:mm:ssZ".
QString GpxUtcTime(double dayCount, const QTimeZone &zone);

} // namespace flotar
