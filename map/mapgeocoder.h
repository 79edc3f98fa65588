#pragma once
// Finding an address and naming a position for the map window: the
// configured geocoder (the open geocoding API's JSON: a search by free text
// answers a list with lat, lon and display_name, a reverse search by position
// an object with display_name and address), and the offline gazetteer
// wherever the geocoder is switched off, unreachable or too slow.
//
// Both calls wait for the geocoder on the main thread, processing events,
// and end within the time they are given. The geocoder is asked at most once
// a second (the public service's rule), a question asked before is answered
// from memory, and after a geocoder failed to answer it is left alone for a
// minute, so that a machine without network does not wait at every call.
#include "gazetteer.h"
#include "mapsources.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace flotar {

struct GeoPoint
{
    double lat = 0, lon = 0;
};

class MapGeocoder : public QObject
{
    Q_OBJECT
public:
    // placesPath: the gazetteer's file, read on first need.
    MapGeocoder(const MapSources &sources, const QString &placesPath, QObject *parent = nullptr);
    ~MapGeocoder() override;

    // The geocoder's first hit; else the gazetteer's place of that name.
    std::optional<GeoPoint> search(const QString &address, int timeoutMs);
    // The geocoder's address of the position; else the name of the nearest
    // place within 10 km; else empty.
    QString reverse(double lat, double lon, int timeoutMs);

    const Gazetteer &gazetteer();

    static constexpr double NearestPlaceKm = 10;
    static constexpr int MinIntervalMs = 1000; // between two questions to the geocoder
    static constexpr int QuietAfterFailureMs = 60000;

private:
    // GET address with the query items within deadline (monotonic ms); false
    // when no good answer came.
    bool fetch(const QString &address, const QList<QPair<QString, QString>> &items, qint64 deadline,
               QByteArray *body);
    qint64 now() const;

    MapSources m_sources;
    QString m_placesPath;
    QNetworkAccessManager *m_net;
    std::unique_ptr<Gazetteer> m_gazetteer;
    qint64 m_lastAsked = -MinIntervalMs;
    qint64 m_quietUntil = 0;
    QHash<QString, std::optional<GeoPoint>> m_found;
    QHash<QString, QString> m_named;
};

// The first hit of a search answer; none for an empty list or another shape.
std::optional<GeoPoint> firstSearchHit(const QByteArray &json);
// The address of a reverse answer: street and house number, then the place,
// when the answer has them, else its display_name; empty for an error.
QString reverseAddress(const QByteArray &json);
// The page's answer format: "point(LAT,LON);" or "point(Not found);".
QString positionAnswer(const std::optional<GeoPoint> &point);
// The position text of a page answer: the answer without its first 6 and
// last 2 characters ("46.05,14.51" of "point(46.05,14.51);"); empty for an
// answer of 8 characters or fewer and for one whose rest has "ot fou" in it
// (not found).
QString answerPosition(const QString &answer);
// A page answer that carries a position.
bool answerHasPosition(const QString &answer);

} // namespace flotar
