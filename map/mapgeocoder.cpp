#include "mapgeocoder.h"

#include "numbers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace flotar {

namespace {

// What the gazetteer needs of the time given, so that the answer is in time
// even when the geocoder used all the rest.
constexpr int kOfflineReserveMs = 150;
// A question is not sent with less time than this left.
constexpr int kLeastAskMs = 200;
constexpr int kCacheSize = 500;

bool jsonNumber(const QJsonValue &v, double &out)
{
    bool ok = false;
    out = v.isDouble() ? v.toDouble() : parseFloat(v.toString(), &ok);
    return (v.isDouble() || ok) && std::isfinite(out);
}

// A value for a query item exactly as typed: "+" would read as a blank and
// "%" as the start of an escape.
QString queryValue(const QString &text)
{
    QString v = text;
    return v.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('+'), QLatin1String("%2B"));
}

template <class T>
void remember(QHash<QString, T> &cache, const QString &key, const T &value)
{
    if (cache.size() >= kCacheSize)
        cache.clear();
    cache.insert(key, value);
}

} // namespace

std::optional<GeoPoint> firstSearchHit(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isObject())
        return std::nullopt;
    const QJsonObject hit = doc.array().first().toObject();
    GeoPoint p;
    if (!jsonNumber(hit.value(QStringLiteral("lat")), p.lat) || !jsonNumber(hit.value(QStringLiteral("lon")), p.lon)
        || std::abs(p.lat) > 90 || std::abs(p.lon) > 180)
        return std::nullopt;
    return p;
}

QString reverseAddress(const QByteArray &json)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (o.isEmpty() || o.contains(QStringLiteral("error")))
        return QString();
    const QJsonObject a = o.value(QStringLiteral("address")).toObject();
    auto part = [&a](std::initializer_list<const char *> keys) {
        for (const char *k : keys) {
            const QString v = a.value(QLatin1String(k)).toString().trimmed();
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    const QString street = (part({"road", "pedestrian", "square", "footway", "path"}) + QLatin1Char(' ')
                            + part({"house_number"})).trimmed();
    const QString place = part({"city", "town", "village", "hamlet", "municipality", "suburb"});
    if (!place.isEmpty())
        return street.isEmpty() ? place : street + QStringLiteral(", ") + place;
    return o.value(QStringLiteral("display_name")).toString().trimmed();
}

QString positionAnswer(const std::optional<GeoPoint> &point)
{
    if (!point)
        return QStringLiteral("point(Not found);");
    return QStringLiteral("point(") + formatFloat(point->lat) + QLatin1Char(',') + formatFloat(point->lon)
        + QStringLiteral(");");
}

QString answerPosition(const QString &answer)
{
    if (answer.size() <= 8)
        return QString();
    const QString hit = answer.mid(6, answer.size() - 8);
    return hit.contains(QLatin1String("ot fou")) ? QString() : hit;
}

bool answerHasPosition(const QString &answer)
{
    return !answerPosition(answer).isEmpty();
}

MapGeocoder::MapGeocoder(const MapSources &sources, const QString &placesPath, QObject *parent)
    : QObject(parent), m_sources(sources), m_placesPath(placesPath), m_net(new QNetworkAccessManager(this))
{
}

MapGeocoder::~MapGeocoder() = default;

qint64 MapGeocoder::now() const
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

const Gazetteer &MapGeocoder::gazetteer()
{
    if (!m_gazetteer) {
        m_gazetteer = std::make_unique<Gazetteer>();
        m_gazetteer->load(m_placesPath);
    }
    return *m_gazetteer;
}

bool MapGeocoder::fetch(const QString &address, const QList<QPair<QString, QString>> &items, qint64 deadline,
                        QByteArray *body)
{
    if (address.isEmpty() || now() < m_quietUntil)
        return false;
    QUrl url(address);
    QUrlQuery query(url);
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    url.setQuery(query);
    QPointer<MapGeocoder> self(this);
    // The public service takes one question a second.
    const qint64 next = m_lastAsked + MinIntervalMs;
    if (now() < next) {
        if (next + kLeastAskMs > deadline)
            return false;
        QEventLoop pause;
        connect(this, &QObject::destroyed, &pause, &QEventLoop::quit);
        QTimer::singleShot(int(next - now()), &pause, &QEventLoop::quit);
        pause.exec();
        if (!self)
            return false;
    }
    if (deadline - now() < kLeastAskMs)
        return false;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, mapUserAgent());
    request.setRawHeader("Accept", "application/json");
    m_lastAsked = now();
    QNetworkReply *reply = m_net->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(int(std::max<qint64>(0, deadline - now())), &loop, &QEventLoop::quit);
    loop.exec();
    if (!self)
        return false; // the geocoder went away with its replies
    const bool answered = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (answered)
        *body = reply->readAll();
    else
        m_quietUntil = now() + QuietAfterFailureMs;
    reply->abort();
    reply->deleteLater();
    return answered;
}

std::optional<GeoPoint> MapGeocoder::search(const QString &address, int timeoutMs)
{
    const qint64 deadline = now() + timeoutMs - kOfflineReserveMs;
    const Gazetteer &places = gazetteer(); // read before the geocoder takes the time
    const QString key = address.simplified().toLower();
    if (key.isEmpty())
        return std::nullopt;
    std::optional<GeoPoint> hit;
    if (const auto cached = m_found.constFind(key); cached != m_found.constEnd()) {
        hit = *cached;
    } else {
        QPointer<MapGeocoder> self(this);
        QByteArray body;
        const bool answered = fetch(m_sources.searchUrl(),
                                    {{QStringLiteral("q"), queryValue(address.simplified())},
                                     {QStringLiteral("format"), QStringLiteral("json")},
                                     {QStringLiteral("limit"), QStringLiteral("1")}},
                                    deadline, &body);
        if (!self)
            return std::nullopt;
        if (answered) {
            hit = firstSearchHit(body);
            remember(m_found, key, hit);
        }
    }
    if (hit)
        return hit;
    if (const GazetteerPlace *p = places.findAddress(address))
        return GeoPoint{p->lat, p->lon};
    return std::nullopt;
}

QString MapGeocoder::reverse(double lat, double lon, int timeoutMs)
{
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180)
        return QString();
    const qint64 deadline = now() + timeoutMs - kOfflineReserveMs;
    const Gazetteer &places = gazetteer();
    const QString key = QString::asprintf("%.5f,%.5f", lat, lon);
    QString address = m_named.value(key);
    if (address.isEmpty() && !m_named.contains(key)) {
        QPointer<MapGeocoder> self(this);
        QByteArray body;
        const bool answered = fetch(m_sources.reverseUrl(),
                                    {{QStringLiteral("lat"), formatFloat(lat)},
                                     {QStringLiteral("lon"), formatFloat(lon)},
                                     {QStringLiteral("format"), QStringLiteral("json")}},
                                    deadline, &body);
        if (!self)
            return QString();
        if (answered) {
            address = reverseAddress(body);
            remember(m_named, key, address);
        }
    }
    if (!address.isEmpty())
        return address;
    const GazetteerPlace *p = places.nearest(lat, lon, NearestPlaceKm);
    return p ? p->name : QString();
}

} // namespace flotar
