/*
 * Builds the map page's text from a template, along with the statements the program later sends to
 * the page. buildMapPage normalises the template's line endings to CR LF, then fills the
 * placeholders in a fixed order. It takes the provider row from mapProvider and the centre
 * statement from centerScript. singleQuotedValue and jsonStringLiteral escape the text they are
 * given so that it cannot close its string literal or the script element around it.
 */
#include "pagebuilder.h"

#include "numbers.h"

#include <QStringList>

namespace flotar {

MapProvider mapProvider(const QString &provider, const QString &mapType)
{
    MapProvider p;
    p.templateName = templateFileName(provider);
    // This row sets only mapType, so "<#MAPSTR>" and "<#MAP>" stay in the page untouched.
    if (provider == QLatin1String("google")) {
        p.mapType = QStringLiteral("mapTypeId: google.maps.MapTypeId.") + mapType;
    } else if (provider == QLatin1String("yahoo")) {
        p.replacesMapStr = true;
        p.mapStr = QStringLiteral("var yahoo = new OpenLayers.Layer.Yahoo( \"Yahoo\");");
        p.map = QStringLiteral("yahoo");
        p.mapType = QStringLiteral("yahoo.type=") + mapType + QLatin1Char(';');
    } else {
        p.replacesMapStr = true;
        p.mapStr = QStringLiteral("mapnik = new OpenLayers.Layer.OSM.Mapnik(\"Mapnik\");");
        p.map = QStringLiteral("mapnik");
    }
    return p;
}

QString templateFileName(const QString &provider)
{
    // Every provider except "google", including unknown names, shares "mapgdl.htm".
    return provider == QLatin1String("google") ? QStringLiteral("mapgd.htm") : QStringLiteral("mapgdl.htm");
}

namespace {

// A value of "cltcom.ini" inside a single-quoted script string: quotes,
// backslashes, line breaks and "<" are escaped so that no value can end the
// string or the script element. Plain codes come out unchanged.
QString singleQuotedValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const ushort u = c.unicode();
        // A quote or backslash gets a backslash in front: "a'b" becomes "a\'b".
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029 || c == QLatin1Char('<')) {
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString buildMapPage(const QString &templateText, const MapPageValues &v)
{
    QString text;
    QString t = templateText;
    // CR LF is folded before a lone CR, so "a\r\nb" gives one break, not two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // The empty piece after a final newline is dropped, so no extra CR LF is added, while a
    // template without a final newline still gets CR LF after its last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }

    const MapProvider p = mapProvider(v.provider, v.mapType);
    text.replace(QLatin1String("<#KODANAR>"), QStringLiteral("kodanar='") + singleQuotedValue(v.kodanar) + QStringLiteral("';"));
    text.replace(QLatin1String("<#IP>"), QStringLiteral("ip='") + singleQuotedValue(v.ip) + QStringLiteral("';"));
    text.replace(QLatin1String("<#WIDTH>"), QString::number(v.width));
    text.replace(QLatin1String("<#HEIGHT>"), QString::number(v.height));
    // "<#LON>" and "<#LAT>" always get the fixed values 45 and 15; the wanted centre reaches the
    // page only through "<#CENTER>".
    text.replace(QLatin1String("<#LON>"), formatFloat(45));
    text.replace(QLatin1String("<#LAT>"), formatFloat(15));
    text.replace(QLatin1String("<#ZOOM>"), QString::number(v.zoom));
    text.replace(QLatin1String("<#MAPTYPE>"), p.mapType);
    // Only the rows that set replacesMapStr (every provider except "google") fill these two
    // placeholders.
    if (p.replacesMapStr) {
        text.replace(QLatin1String("<#MAPSTR>"), p.mapStr);
        text.replace(QLatin1String("<#MAP>"), p.map);
    }
    // The centre statement gets an extra ";" appended after its own closing one.
    text.replace(QLatin1String("<#CENTER>"), centerScript(v.latLngClass, v.zoom, v.centerLat, v.centerLon) + QLatin1Char(';'));
    text.replace(QLatin1String("<#TIP>"), QStringLiteral("tip='S'"));
    text.replace(QLatin1String("<#DVOKLIK>"), v.doubleClick ? QStringLiteral("dvoklik=1") : QStringLiteral("dvoklik=0"));
    return text;
}

QString centerScript(const QString &latLngClass, int zoom, double lat, double lon)
{
    const QString la = formatFloat(lat);
    const QString lo = formatFloat(lon);
    const QString z = QString::number(zoom);
    // In this form longitude comes before latitude, and the zoom is the second argument of
    // setCenter.
    if (latLngClass == QLatin1String("OpenLayers.LonLat"))
        return QStringLiteral("map.setCenter(new ") + latLngClass + QLatin1Char('(') + lo + QStringLiteral(", ") + la
            + QStringLiteral("), ") + z + QStringLiteral(" );");
    // This form assigns the page variables lat and lon, then transforms them from EPSG:4326 into
    // the map's projection before centring.
    if (latLngClass == QLatin1String("OpenStreetMaps"))
        return QStringLiteral("lat=") + la + QStringLiteral(";lon=") + lo
            + QStringLiteral("; var lonLat = new OpenLayers.LonLat(lon, lat).transform(new OpenLayers.Projection(\"EPSG:4326\"), map.getProjectionObject());")
            + QStringLiteral("map.setCenter (lonLat, ") + z + QStringLiteral(");");
    // Any other class name, including the default "GLatLng", gets this form: latitude first, with
    // the zoom set by a separate call.
    return QStringLiteral("map.setCenter(new google.maps.LatLng(") + la + QStringLiteral(", ") + lo
        + QStringLiteral(") );map.setZoom(") + z + QStringLiteral(");");
}

QString jsonStringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Quote, backslash and the five common controls get short escapes: a"b becomes "a\"b" with
        // its surrounding quotes.
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == '<')
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString geocodeScript(const QString &address)
{
    // An address such as Main St 1 gives getPos("Main St 1");.
    return QStringLiteral("getPos(") + jsonStringLiteral(address) + QStringLiteral(");");
}

QString klopScript()
{
    return QStringLiteral("klop;");
}

QString trafficScript(bool on)
{
    // true adds the page's trafficInfo overlay, false removes it.
    return on ? QStringLiteral("map.addOverlay(trafficInfo);") : QStringLiteral("map.removeOverlay(trafficInfo);");
}

} // namespace flotar
