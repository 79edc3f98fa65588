#pragma once
// The map page as text: the provider table, the template placeholders, the
// centre statement and the other statements the program sends to the page.
// Plain functions, no browser: the bridge (mappagebridge.h) uses them.
#include <QString>

namespace flotar {

// One row of the provider table. google leaves "<#MAPSTR>" and "<#MAP>" alone.
struct MapProvider
{
    QString templateName;   // "mapgd.htm" or "mapgdl.htm"
    bool replacesMapStr = false;
    QString mapStr;         // value of "<#MAPSTR>"
    QString map;            // value of "<#MAP>"
    QString mapType;        // value of "<#MAPTYPE>"
};

// Provider "google", "yahoo" or "mapnik"; any other name gets the mapnik row.
MapProvider mapProvider(const QString &provider, const QString &mapType);
QString templateFileName(const QString &provider);

// The values a page build writes into the template.
struct MapPageValues
{
    QString kodanar;        // "Ekodanar_Text" of section "TFcom" in "cltcom.ini"
    QString ip;             // "Eport_Text" of the same section
    int width = 0;          // browser width - 30
    int height = 0;         // browser height - 30
    int zoom = 0;           // zoom before the build
    QString provider = QStringLiteral("google");
    QString mapType = QStringLiteral("ROADMAP");
    QString latLngClass = QStringLiteral("GLatLng");
    double centerLat = 0;
    double centerLon = 0;
    bool doubleClick = false; // the hidden "Cdvoklik" switch
};

// Joins the template's lines with CR LF after each one and fills the
// placeholders in their fixed order.
QString buildMapPage(const QString &templateText, const MapPageValues &values);

// The centre statement in the form that latLngClass selects.
QString centerScript(const QString &latLngClass, int zoom, double lat, double lon);

// The geocoding statement: the address travels as a JSON string literal,
// so no address can end the string and run as script.
QString geocodeScript(const QString &address);
// A JavaScript string literal ("...") holding text exactly.
QString jsonStringLiteral(const QString &text);

// Fixed statements of the map-type label and the traffic command.
QString klopScript();
QString trafficScript(bool on);

} // namespace flotar
