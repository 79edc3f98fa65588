#pragma once
// Where the map's pictures and place searches come from: section [Map] of
// "flotar.conf" (read with the rest of it, core/appconfig.h).
//
//   [Map]
//   Offline=0            1: no tile source and no geocoder is ever asked
//   RoadTiles=https://tile.openstreetmap.org/{z}/{x}/{y}.png
//   RoadSubdomains=      values of "{s}" in the template, comma-separated
//   RoadAttribution=© OpenStreetMap contributors
//   SatelliteTiles=  SatelliteSubdomains=  SatelliteAttribution=
//   HybridTiles=     HybridSubdomains=     HybridAttribution=
//   TrafficTiles=    TrafficSubdomains=    TrafficAttribution=
//   Geocoder=https://nominatim.openstreetmap.org/search
//   ReverseGeocoder=https://nominatim.openstreetmap.org/reverse
//
// A missing key takes the default above (satellite, hybrid and traffic have
// none); a key written empty switches its source off. Each map type shows its
// tiles over the offline world of the page, which stays wherever a tile is
// missing; a type without tiles shows the offline world alone.
#include <QString>
#include <QStringList>

namespace flotar {

class IniFile;

struct TileSource
{
    QString url;            // with "{z}", "{x}", "{y}" and optionally "{s}"; empty: none
    QStringList subdomains; // the values of "{s}"
    QString attribution;

    bool isSet() const { return !url.isEmpty(); }
    // The template in the page's own form ("${z}"...), one per subdomain.
    QStringList pageUrls() const;
};

struct MapSources
{
    bool offline = false;
    TileSource road, satellite, hybrid, traffic;
    QString geocoderUrl;        // search by free text: JSON list with lat, lon, display_name
    QString reverseGeocoderUrl; // by position: JSON object with display_name (and address)

    // The public OpenStreetMap road map and geocoder.
    static MapSources defaults();
    static MapSources read(const IniFile &ini);

    // What is asked at all: nothing of a source while offline.
    QString searchUrl() const { return offline ? QString() : geocoderUrl; }
    QString reverseUrl() const { return offline ? QString() : reverseGeocoderUrl; }
    // The statement that gives the page its sources ("window.FLOTAR_SOURCES =
    // {...};"); every source is null while offline.
    QString pageScript() const;
};

// How the map's requests name the program: "Flotar/" and the version.
QString mapUserAgent();

} // namespace flotar
