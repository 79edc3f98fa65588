/*
 * Turns section [Map] of the configuration into tile sources and geocoder addresses, and turns
 * those sources into the statement the page runs. read starts from defaults() and lets each key
 * override its value, with readSource handling the three keys of one source. pageScript serialises
 * the four sources through pageSource, which hands the page each template in its "${z}" form via
 * pageUrls. While offline every source goes out as null.
 */
#include "mapsources.h"

#include "appflags.h"
#include "inifile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace flotar {

QStringList TileSource::pageUrls() const
{
    if (!isSet())
        return {};
    QString t = url;
    // Each placeholder gains a "$": ".../{z}/{x}/{y}.png" becomes ".../${z}/${x}/${y}.png", and
    // "{s}" is left for the loop below.
    t.replace(QLatin1String("{z}"), QLatin1String("${z}"));
    t.replace(QLatin1String("{x}"), QLatin1String("${x}"));
    t.replace(QLatin1String("{y}"), QLatin1String("${y}"));
    // Without "{s}" the template yields a single URL, and any configured subdomains are ignored.
    if (!t.contains(QLatin1String("{s}")))
        return {t};
    // With "{s}" but no subdomains, "a", "b" and "c" are used, so three URLs come out; subdomains
    // "x,y" would give two.
    const QStringList subs = subdomains.isEmpty() ? QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                                  : subdomains;
    QStringList out;
    for (const QString &s : subs) {
        QString u = t;
        out << u.replace(QLatin1String("{s}"), s);
    }
    return out;
}

MapSources MapSources::defaults()
{
    MapSources m;
    m.road.url = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    m.road.attribution = QStringLiteral("© OpenStreetMap contributors");
    m.geocoderUrl = QStringLiteral("https://nominatim.openstreetmap.org/search");
    m.reverseGeocoderUrl = QStringLiteral("https://nominatim.openstreetmap.org/reverse");
    return m;
}

namespace {

const QString kSection = QStringLiteral("Map");

void readSource(const IniFile &ini, const QString &prefix, TileSource &s)
{
    // The default passed is the source's current url, so a missing key keeps the value from
    // defaults(), while a key written empty leaves url empty and isSet() false.
    s.url = ini.readString(kSection, prefix + QStringLiteral("Tiles"), s.url).trimmed();
    const QString subs = ini.readString(kSection, prefix + QStringLiteral("Subdomains"), s.subdomains.join(QLatin1Char(',')));
    s.subdomains.clear();
    // Empty and blank parts are dropped and the others trimmed, so " a, ,b" gives "a" and "b".
    for (const QString &p : subs.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            s.subdomains << p.trimmed();
    s.attribution = ini.readString(kSection, prefix + QStringLiteral("Attribution"), s.attribution);
}

QJsonValue pageSource(const TileSource &s, bool offline)
{
    // Null tells the page the source is off, both while offline and when the url is empty.
    if (offline || !s.isSet())
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("urls"), QJsonArray::fromStringList(s.pageUrls())},
                       {QStringLiteral("attribution"), s.attribution}};
}

} // namespace

MapSources MapSources::read(const IniFile &ini)
{
    MapSources m = defaults();
    m.offline = ini.readBool(kSection, QStringLiteral("Offline"), m.offline);
    readSource(ini, QStringLiteral("Road"), m.road);
    readSource(ini, QStringLiteral("Satellite"), m.satellite);
    readSource(ini, QStringLiteral("Hybrid"), m.hybrid);
    readSource(ini, QStringLiteral("Traffic"), m.traffic);
    // An empty key leaves the URL empty, so searchUrl() returns an empty string even when not
    // offline.
    m.geocoderUrl = ini.readString(kSection, QStringLiteral("Geocoder"), m.geocoderUrl).trimmed();
    m.reverseGeocoderUrl = ini.readString(kSection, QStringLiteral("ReverseGeocoder"), m.reverseGeocoderUrl).trimmed();
    return m;
}

QString MapSources::pageScript() const
{
    const QJsonObject o{{QStringLiteral("road"), pageSource(road, offline)},
                        {QStringLiteral("satellite"), pageSource(satellite, offline)},
                        {QStringLiteral("hybrid"), pageSource(hybrid, offline)},
                        {QStringLiteral("traffic"), pageSource(traffic, offline)}};
    return QStringLiteral("window.FLOTAR_SOURCES = ") + QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))
        + QLatin1Char(';');
}

QString mapUserAgent()
{
    return QStringLiteral("Flotar/") + AppVersion;
}

} // namespace flotar
