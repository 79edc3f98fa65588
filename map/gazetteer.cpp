/*
 * Loads a list of places (name, latitude, longitude, population), indexes them by a search key
 * that ignores case and accents, and answers lookups by name, by address and by nearest position.
 * Each call to loadText replaces both the places and the index, and the lookups find nothing until
 * it has been called. The index maps a key to a place's position in m_places, which is sorted
 * larger places first, so a name shared by several places finds the largest. nearest picks a
 * candidate on a flat approximation and confirms it with greatCircleKm.
 */
#include "gazetteer.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace flotar {

namespace {

// Mean Earth radius, shared by nearest's latitude band and greatCircleKm, so both measure on the
// same sphere.
constexpr double kEarthRadiusKm = 6371.0088;
constexpr double kPi = 3.14159265358979323846;

// Letters that carry no mark to drop in their decomposition.
QString plainLetter(QChar c)
{
    // Any other character gives an empty string, and searchKey then keeps that character as it is.
    switch (c.unicode()) {
    case 0x0111: case 0x0110: return QStringLiteral("d"); // đ Đ
    case 0x0142: case 0x0141: return QStringLiteral("l"); // ł Ł
    case 0x00F8: case 0x00D8: return QStringLiteral("o"); // ø Ø
    case 0x0131: return QStringLiteral("i");               // ı
    case 0x00DF: return QStringLiteral("ss");              // ß
    case 0x00E6: case 0x00C6: return QStringLiteral("ae"); // æ Æ
    case 0x0153: case 0x0152: return QStringLiteral("oe"); // œ Œ
    case 0x00FE: case 0x00DE: return QStringLiteral("th"); // þ Þ
    default: return QString();
    }
}

// The field text of a template-string line: "\`", "\\" and "\$" unescaped.
QString unescaped(QByteArrayView bytes)
{
    if (!bytes.contains('\\'))
        return QString::fromUtf8(bytes);
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        // A backslash drops itself and keeps the next byte, whatever it is, so "\`" becomes "`"; a
        // backslash at the very end is kept.
        if (bytes[i] == '\\' && i + 1 < bytes.size())
            ++i;
        out += bytes[i];
    }
    return QString::fromUtf8(out);
}

bool parseTenThousandths(QByteArrayView field, double &value)
{
    bool ok = false;
    // The field holds whole ten-thousandths of a degree: "461234" gives 46.1234. value is set even
    // when parsing fails, so callers must check the return.
    const int v = field.toInt(&ok);
    value = v / 10000.0;
    return ok;
}

} // namespace

QString Gazetteer::searchKey(const QString &name)
{
    QString out;
    out.reserve(name.size());
    // Pure ASCII names are only lowered. Other names are decomposed, their marks dropped and
    // case-folded, so "Škofja  Loka" becomes "skofja loka" once simplified() collapses the spaces.
    bool ascii = true;
    for (const QChar c : name)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out = name.toLower();
    } else {
        const QString d = name.normalized(QString::NormalizationForm_KD);
        for (const QChar c : d) {
            if (c.isMark())
                continue;
            const QString plain = plainLetter(c);
            out += plain.isEmpty() ? QString(c) : plain;
        }
        out = out.toCaseFolded();
    }
    return out.simplified();
}

bool Gazetteer::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return loadText(f.readAll());
}

bool Gazetteer::loadText(const QByteArray &text)
{
    m_places.clear();
    m_byKey.clear();
    // The template string between the first "`" after its name and the last "`".
    int from = text.indexOf("FLOTAR_PLACES");
    from = from < 0 ? -1 : text.indexOf('`', from);
    int to = text.lastIndexOf('`');
    const QByteArrayView body = from >= 0 && to > from ? QByteArrayView(text).sliced(from + 1, to - from - 1)
                                                        : QByteArrayView(text);
    m_places.reserve(body.count('\n') + 1);
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView line = body.sliced(start, end - start);
        start = end + 1;
        // name, latitude, longitude, population
        QByteArrayView f[4];
        qsizetype at = 0;
        int n = 0;
        // The fourth field takes the rest of the line. A line with fewer than three tabs leaves n
        // below 4 and is skipped.
        for (; n < 4 && at <= line.size(); ++n) {
            qsizetype tab = line.indexOf('\t', at);
            if (tab < 0 || n == 3)
                tab = line.size();
            f[n] = line.sliced(at, tab - at);
            at = tab + 1;
        }
        if (n < 4)
            continue;
        GazetteerPlace p;
        p.name = unescaped(f[0]).trimmed();
        bool ok = false;
        p.population = f[3].trimmed().toLongLong(&ok);
        // A line with an empty name, a bad number, or a latitude or longitude out of range is
        // dropped without an error.
        if (p.name.isEmpty() || !ok || !parseTenThousandths(f[1].trimmed(), p.lat)
            || !parseTenThousandths(f[2].trimmed(), p.lon) || std::abs(p.lat) > 90 || std::abs(p.lon) > 180)
            continue;
        m_places.append(p);
    }
    // The file lists the larger places first; a file that does not keeps
    // "the larger first" all the same.
    const auto larger = [](const GazetteerPlace &a, const GazetteerPlace &b) { return a.population > b.population; };
    if (!std::is_sorted(m_places.begin(), m_places.end(), larger))
        std::stable_sort(m_places.begin(), m_places.end(), larger);
    // From the smallest up: of two places of one name the larger stays.
    m_byKey.reserve(m_places.size());
    // Inserting from the smallest up lets the larger place of a shared key overwrite the smaller
    // one in the hash.
    for (int i = m_places.size() - 1; i >= 0; --i)
        m_byKey.insert(searchKey(m_places[i].name), i);
    // False when no line was usable, even if the file was read.
    return !m_places.isEmpty();
}

const GazetteerPlace *Gazetteer::find(const QString &name) const
{
    const auto it = m_byKey.constFind(searchKey(name));
    return it == m_byKey.constEnd() ? nullptr : &m_places[*it];
}

const GazetteerPlace *Gazetteer::findAddress(const QString &address) const
{
    // The whole address is tried first, then its comma parts from last to first with leading and
    // trailing digits, spaces, dots, slashes and hyphens stripped: "Trg 5, 1000 Ljubljana" reaches
    // "Ljubljana".
    if (const GazetteerPlace *p = find(address))
        return p;
    static const QRegularExpression numbers(QStringLiteral("^[\\d\\s./-]+|[\\s\\d./-]+$"));
    const QStringList parts = address.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = parts.size() - 1; i >= 0; --i) {
        QString part = parts[i];
        part.remove(numbers);
        if (const GazetteerPlace *p = part.trimmed().isEmpty() ? nullptr : find(part))
            return p;
    }
    return nullptr;
}

const GazetteerPlace *Gazetteer::nearest(double lat, double lon, double maxKm) const
{
    // Candidates by a flat approximation, the winner measured on the sphere.
    const double maxLatDeg = maxKm / (kEarthRadiusKm * kPi / 180) * 1.01;
    const double cosLat = std::cos(lat * kPi / 180);
    const GazetteerPlace *best = nullptr;
    double bestD2 = 0;
    for (const GazetteerPlace &p : m_places) {
        const double dLat = p.lat - lat;
        if (std::abs(dLat) > maxLatDeg)
            continue;
        double dLon = std::abs(p.lon - lon);
        // Longitudes are compared across the 180° line: 179 and -179 are 2° apart.
        if (dLon > 180)
            dLon = 360 - dLon;
        const double d2 = dLat * dLat + (dLon * cosLat) * (dLon * cosLat);
        if (!best || d2 < bestD2) {
            best = &p;
            bestD2 = d2;
        }
    }
    // The flat winner can still lie beyond maxKm on the sphere, so the answer is null then.
    if (!best || greatCircleKm(lat, lon, best->lat, best->lon) > maxKm)
        return nullptr;
    return best;
}

double greatCircleKm(double lat1, double lon1, double lat2, double lon2)
{
    const double r = kPi / 180;
    // Haversine formula; std::min keeps rounding from passing a value above 1 to asin.
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2)
        + std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace flotar
