#include "gpxtrack.h"

#include "appconfig.h"
#include "clientdataset.h"
#include "datetime.h"

#include <cmath>

namespace flotar {

namespace {

const char kGpxNamespace[] = "http://www.topografix.com/GPX/1/1";
const char kGpxSchema[] = "http://www.topografix.com/GPX/1/1/gpx.xsd";

// A number of a row, when the cell holds one: a null or empty cell is no
// position or time (where the common conversion reads 0).
bool cellNumber(const TClientDataSet &ds, int row, int field, double &out)
{
    if (field < 0)
        return false;
    const Cell &c = ds.CellAt(row, field);
    if (isNull(c))
        return false;
    if (const QString *s = std::get_if<QString>(&c); s && s->trimmed().isEmpty())
        return false;
    return cellToDouble(ds.Fields(field)->Def(), c, out) && std::isfinite(out);
}

// xsd:decimal: no exponent, "." and no needless zeros.
QString decimalText(double v)
{
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

} // namespace

GpxHeader GpxHeaderFromConfig()
{
    const AppConfig &c = appConfig();
    GpxHeader h{c.exportServiceName, c.exportWebAddress, c.exportCreator, c.exportRightsHolder};
    if (h.creator.trimmed().isEmpty())
        h.creator = AppConfig().exportCreator;
    return h;
}

QString GpxUtcTime(double dayCount, const QTimeZone &zone)
{
    const QDateTime wall = fromDayCount(dayCount);
    // The wall clock read as UTC, less the zone's offset. Near a change of
    // the clocks the offsets of the day before and the day after are both
    // candidates; one fits where the zone has that offset at the result.
    // Both fit in the repeated autumn hour: the first pass (summer time).
    // None fits in the spring gap: the offset before the change, which moves
    // the time forward by the gap (02:30 is taken as 03:30 summer time).
    const QDateTime asUtc(wall.date(), wall.time(), Qt::UTC);
    const int before = zone.offsetFromUtc(asUtc.addDays(-1));
    const int after = zone.offsetFromUtc(asUtc.addDays(1));
    QDateTime utc;
    for (const int offset : {before, after}) {
        const QDateTime candidate = asUtc.addSecs(-offset);
        if (zone.offsetFromUtc(candidate) == offset && (!utc.isValid() || candidate < utc))
            utc = candidate;
    }
    if (!utc.isValid())
        utc = asUtc.addSecs(-before);
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QByteArray BuildGpxTrack(const TClientDataSet &ds, const GpxHeader &header, const QDateTime &now,
                         const QTimeZone &zone)
{
    const QString name = esc(header.serviceName);
    const QString href = esc(header.webAddress);
    const QString ns = QString::fromLatin1(kGpxNamespace);
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + QStringLiteral("<gpx xmlns=\"") + ns
                 + QStringLiteral("\" creator=\"") + esc(header.creator)
                 + QStringLiteral("\" version=\"1.1\"  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                  "xsi:schemaLocation=\"")
                 + ns + QStringLiteral("  ") + QString::fromLatin1(kGpxSchema) + QStringLiteral("\">")
                 + QStringLiteral("  <metadata>   <name>") + name + QStringLiteral(" export </name>")
                 + QStringLiteral("  <copyright author=\"") + esc(header.rightsHolder) + QStringLiteral("\"/>")
                 + QStringLiteral("   <link href=\"") + href + QStringLiteral("\">     <text>Export ") + name
                 + QStringLiteral("</text>  </link> <time>")
                 + now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')
                 + QStringLiteral("</time>  </metadata><trk>    <name>") + name + QStringLiteral(" export</name> ")
                 + QStringLiteral("  <link href=\"") + href + QStringLiteral("\" /> ") + QStringLiteral("  <trkseg> ");

    if (ds.Active()) {
        const int fy = ds.FieldIndex(QStringLiteral("Y")), fx = ds.FieldIndex(QStringLiteral("X"));
        const int fz = ds.FieldIndex(QStringLiteral("z")), fcas = ds.FieldIndex(QStringLiteral("CAS"));
        for (int row = 0; row < ds.RecordCount(); ++row) {
            double lat = 0, lon = 0;
            if (!cellNumber(ds, row, fy, lat) || !cellNumber(ds, row, fx, lon) || lat < -90 || lat > 90
                || lon < -180 || lon >= 180)
                continue;
            QString line = QStringLiteral("<trkpt lat=\"") + decimalText(lat) + QStringLiteral("\" lon=\"")
                           + decimalText(lon) + QStringLiteral("\"> ");
            double ele = 0;
            if (cellNumber(ds, row, fz, ele))
                line += QStringLiteral("<ele>") + decimalText(ele) + QStringLiteral("</ele> ");
            double days = 0;
            if (cellNumber(ds, row, fcas, days)) // a date-time as its day count
                line += QStringLiteral("<time>") + GpxUtcTime(days, zone) + QStringLiteral("</time> ");
            lines << line + QStringLiteral("</trkpt>");
        }
    }
    lines << QStringLiteral("   </trkseg>  </trk> </gpx>");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString GpxFileName(const TClientDataSet &ds)
{
    QString device;
    double days = 0;
    if (ds.Active() && !ds.IsEmpty()) {
        const int last = ds.RecordCount() - 1;
        device = ds.TextAt(last, ds.FieldIndex(QStringLiteral("uporabnik")));
        if (!cellNumber(ds, last, ds.FieldIndex(QStringLiteral("CAS")), days))
            days = 0;
    }
    device.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return device + QLatin1Char('_') + fromDayCount(days).toString(QStringLiteral("ddMMyy")) + QStringLiteral(".gpx");
}

} // namespace flotar
