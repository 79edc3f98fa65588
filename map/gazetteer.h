#pragma once
// The offline gazetteer: the places of "places.js" (GeoNames places with at
// least 1,000 inhabitants, the larger first; scripts/build-places.js), which
// the map page also draws. Finds a place by its name, without regard to case
// and accents ("novo mesto", "Skofja Loka"), the larger of two of one name
// first, and names the nearest place of a position.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace flotar {

struct GazetteerPlace
{
    QString name;
    double lat = 0, lon = 0;
    qint64 population = 0; // 0: unknown
};

class Gazetteer
{
public:
    // Reads a places file; false (and nothing loaded) when it cannot be read
    // or holds no place.
    bool load(const QString &path);
    // The text of a places file (the FLOTAR_PLACES string); lines that are
    // not a place are skipped.
    bool loadText(const QByteArray &text);

    int size() const { return m_places.size(); }
    const GazetteerPlace &place(int i) const { return m_places[i]; }

    // The largest place of that name; null when there is none.
    const GazetteerPlace *find(const QString &name) const;
    // A typed address: the whole text, else its comma-separated parts from
    // the last one (postcodes and house numbers around a part dropped), so
    // that "Slovenska cesta 1, 1000 Ljubljana" finds Ljubljana.
    const GazetteerPlace *findAddress(const QString &address) const;
    // The nearest place within maxKm of the position; null when there is none.
    const GazetteerPlace *nearest(double lat, double lon, double maxKm) const;

    // The form names are compared in: accents and case dropped, blanks
    // collapsed.
    static QString searchKey(const QString &name);

private:
    QVector<GazetteerPlace> m_places; // the larger first
    QHash<QString, int> m_byKey;      // search key -> its largest place
};

// Distance in kilometres on the sphere.
double greatCircleKm(double lat1, double lon1, double lat2, double lon2);

} // namespace flotar
