/*
 * Turns typed addresses into positions and positions into names through a web geocoding service,
 * with the offline gazetteer as a fallback. search and reverse build a key, "s" plus the
 * lowercased text or "r" plus the rounded position, and pass it to ask, which merges equal
 * questions and queues them by Place. sendNext sends at most one question per m_minInterval and at
 * most MaxOpenQuestions at once, and watchAnswers aborts replies older than m_answerTimeout.
 * answered caches the result, calls the waiting searchers and emits reverseAnswered. A failed
 * answer empties the queue and makes ask refuse for QuietAfterFailureMs.
 */
#include "mapgeocoder.h"

#include "numbers.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <utility>

namespace flotar {

namespace {

constexpr int kCacheSize = 500;

// Accepts a JSON number, or a string that parseFloat reads such as "46.05". A string parseFloat
// rejects, or a non-finite result, fails.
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

// At 500 entries the next insert clears the whole cache first, so it never exceeds 500 entries but
// loses all of them at once.
template <class T>
void remember(QHash<QString, T> &cache, const QString &key, const T &value)
{
    if (cache.size() >= kCacheSize)
        cache.clear();
    cache.insert(key, value);
}

} // namespace

// Only the first array element is read. A hit beyond ±90 latitude or ±180 longitude counts as
// none.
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

// Takes the first non-empty key of each list. For example, road "Slovenska cesta", house_number
// "1" and city "Ljubljana" give "Slovenska cesta 1, Ljubljana". Without a place it returns
// display_name, and an error object gives an empty result.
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

// Reverses positionAnswer: "point(46.05,14.5);" gives "46.05,14.5" after dropping the 6 characters
// of "point(" and the 2 of ");". Text of 8 characters or fewer, or a middle containing "ot fou" as
// in "Not found", gives an empty result.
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
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, &MapGeocoder::sendNext);
    m_watch.setSingleShot(true);
    m_watch.setTimerType(Qt::PreciseTimer);
    connect(&m_watch, &QTimer::timeout, this, &MapGeocoder::watchAnswers);
}

MapGeocoder::~MapGeocoder()
{
    // Replies still on their way end without reaching a geocoder half gone.
    for (QNetworkReply *reply : m_net->findChildren<QNetworkReply *>()) {
        // Disconnected before abort, because abort emits finished at once and the handler would
        // call answered.
        reply->disconnect(this);
        reply->abort();
    }
    delete m_net;
}

// An m_clock, when set, replaces the real clock. Otherwise the time comes from one process-wide
// QElapsedTimer, in milliseconds since its first use.
qint64 MapGeocoder::now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Loaded on first need. A failed load is not retried and leaves the gazetteer empty, so place and
// nearest then find nothing.
const Gazetteer &MapGeocoder::gazetteer()
{
    if (!m_gazetteer) {
        m_gazetteer = std::make_unique<Gazetteer>();
        m_gazetteer->load(m_placesPath);
    }
    return *m_gazetteer;
}

// Four decimals is about 11 m of latitude, so nearby positions share a cache entry:
// 46.05123,14.50678 gives "46.0512,14.5068".
QString MapGeocoder::positionKey(double lat, double lon)
{
    return QString::asprintf("%.4f,%.4f", lat, lon);
}

// False means no answer will come: an empty service address, the quiet time after a failure, or a
// full queue for a non-First question. True means the key is queued, already sent or merged with
// an equal question.
bool MapGeocoder::ask(const QString &address, const QString &key, const QList<QPair<QString, QString>> &items,
                      Place place)
{
    if (address.isEmpty() || (m_quietUntil && now() < *m_quietUntil))
        return false;
    // A new Latest question drops the previous Latest one still queued, so only the newest of them
    // is asked.
    if (place == Place::Latest && !m_latest.isEmpty() && m_latest != key) {
        const QString stale = std::exchange(m_latest, QString());
        m_queue.removeIf([&stale](const Question &q) { return q.key == stale; });
        m_asking.remove(stale);
    }
    if (m_asking.contains(key)) {
        // Another caller waits for it too: no later question replaces it.
        if (place != Place::Latest && key == m_latest)
            m_latest.clear();
        // Still queued behind where this caller's question goes: it moves up.
        const auto it =
            std::find_if(m_queue.begin(), m_queue.end(), [&key](const Question &q) { return q.key == key; });
        // An equal question still queued with a later Place moves up to this caller's Place. One
        // already sent is left alone.
        if (it != m_queue.end() && it->place > place) {
            Question q = *it;
            m_queue.erase(it);
            q.place = place;
            enqueue(q);
        }
        return true;
    }
    if (place != Place::First && m_queue.size() >= kCacheSize)
        return false; // more than the run keeps anyway
    QUrl url(address);
    QUrlQuery query(url);
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    url.setQuery(query);
    m_asking.insert(key);
    if (place == Place::Latest)
        m_latest = key;
    enqueue({key, url, place});
    sendNext();
    return true;
}

// Inserts before the first question with a later Place, so equal Places keep their arrival order.
void MapGeocoder::enqueue(const Question &q)
{
    const auto behind =
        std::find_if(m_queue.begin(), m_queue.end(), [&q](const Question &o) { return o.place > q.place; });
    m_queue.insert(behind, q);
}

void MapGeocoder::sendNext()
{
    if (m_queue.isEmpty() || m_open.size() >= MaxOpenQuestions)
        return; // the next answer sends again
    const qint64 t = now();
    if (m_lastAsked && t < *m_lastAsked + m_minInterval) {
        // The public service takes one question a second. The clock is
        // looked at again when the timer fires (a test's clock may stand).
        if (!m_pace.isActive())
            m_pace.start(int(std::min<qint64>(*m_lastAsked + m_minInterval - t, m_minInterval)));
        return;
    }
    const Question q = m_queue.takeFirst();
    if (q.key == m_latest)
        m_latest.clear();
    QNetworkRequest request(q.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, mapUserAgent());
    request.setRawHeader("Accept", "application/json");
    m_lastAsked = t;
    QNetworkReply *reply = m_net->get(request);
    m_open.insert(reply, t);
    if (!m_watch.isActive())
        m_watch.start(m_answerTimeout);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key = q.key] {
        m_open.remove(reply);
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        reply->deleteLater();
        answered(key, ok, body);
    });
    // Arms the pace timer even when MaxOpenQuestions is reached; sendNext then returns at once
    // until an answer frees a slot.
    if (!m_queue.isEmpty())
        m_pace.start(m_minInterval);
    emit sent(q.url, t);
}

void MapGeocoder::watchAnswers()
{
    // The limit runs on the pacing clock; a test's clock may stand, so the
    // timer only says when to look again.
    const qint64 t = now();
    QList<QPointer<QNetworkReply>> late;
    // next shrinks to the soonest deadline among replies still in time. With a 10 s timeout,
    // replies sent 2 s and 5 s ago restart the timer in 5 s.
    qint64 next = m_answerTimeout;
    for (auto it = m_open.constBegin(); it != m_open.constEnd(); ++it) {
        const qint64 left = it.value() + m_answerTimeout - t;
        if (left <= 0)
            late << it.key();
        else
            next = std::min(next, left);
    }
    QPointer<MapGeocoder> self(this);
    // Aborting emits finished, whose handler runs the searchers; these may delete this geocoder or
    // other replies, and the QPointers catch both cases.
    for (const QPointer<QNetworkReply> &reply : late) {
        if (reply)
            reply->abort(); // finishes it as failed
        if (!self)
            return;
    }
    if (!m_open.isEmpty())
        m_watch.start(int(std::max<qint64>(next, 1)));
}

void MapGeocoder::answered(const QString &key, bool ok, const QByteArray &body)
{
    m_asking.remove(key);
    QList<std::function<void(const std::optional<GeoPoint> &)>> searchers;
    std::optional<GeoPoint> hit;
    if (!ok) {
        // The questions still waiting would fail the same way.
        m_quietUntil = now() + QuietAfterFailureMs;
        m_pace.stop();
        m_latest.clear();
        // The searchers of dropped questions get an empty hit, so their finish falls back to the
        // gazetteer.
        for (const Question &q : std::exchange(m_queue, {})) {
            m_asking.remove(q.key);
            searchers += m_searchers.take(q.key);
        }
    }
    if (key.startsWith(QLatin1Char('s'))) {
        if (ok) {
            hit = firstSearchHit(body);
            // A search with no hit is cached too, as an empty optional, so the same text is not
            // asked again.
            remember(m_found, key, hit);
        }
        searchers += m_searchers.take(key);
    }
    // A question may have waited for this one to end.
    sendNext();
    const bool named = ok && key.startsWith(QLatin1Char('r'));
    QString address;
    if (named) {
        address = reverseAddress(body);
        remember(m_named, key.mid(1), address);
    }
    // What the waiters do may end the geocoder.
    QPointer<MapGeocoder> self(this);
    for (const auto &searcher : searchers) {
        searcher(hit);
        if (!self)
            return;
    }
    if (named)
        emit reverseAnswered(key.mid(1), address);
}

// done is called at once for an empty text, a cached answer or a refused question, and otherwise
// when the answer arrives. A null done gets nothing and asks nothing.
void MapGeocoder::search(const QString &address, std::function<void(const std::optional<GeoPoint> &)> done)
{
    const QString text = address.simplified();
    if (text.isEmpty() || !done) {
        if (done)
            done(std::nullopt);
        return;
    }
    auto finish = [this, address, done](const std::optional<GeoPoint> &hit) { done(hit ? hit : place(address)); };
    // "Novo  Mesto" and "novo mesto" share one key, one cache entry and one question.
    const QString key = QStringLiteral("s") + text.toLower();
    if (const auto cached = m_found.constFind(key); cached != m_found.constEnd())
        return finish(*cached);
    if (!ask(m_sources.searchUrl(), key,
             {{QStringLiteral("q"), queryValue(text)},
              {QStringLiteral("format"), QStringLiteral("json")},
              {QStringLiteral("limit"), QStringLiteral("1")}},
             Place::First))
        return finish(std::nullopt);
    // Every caller of the same key waits here, and one reply answers all of them.
    m_searchers[key].append(finish);
}

std::optional<GeoPoint> MapGeocoder::place(const QString &address)
{
    if (const GazetteerPlace *p = gazetteer().findAddress(address))
        return GeoPoint{p->lat, p->lon};
    return std::nullopt;
}

MapGeocoder::Naming MapGeocoder::reverse(double lat, double lon)
{
    return reverse(lat, lon, Place::Last);
}

MapGeocoder::Naming MapGeocoder::reverseLatest(double lat, double lon)
{
    return reverse(lat, lon, Place::Latest);
}

// Returns at once. text is the cached name or, meanwhile, the nearest gazetteer place within
// NearestPlaceKm. coming tells whether a service answer will follow through reverseAnswered under
// key.
MapGeocoder::Naming MapGeocoder::reverse(double lat, double lon, Place place)
{
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180)
        return {};
    const QString key = positionKey(lat, lon);
    const auto known = m_named.constFind(key);
    if (known != m_named.constEnd() && !known->isEmpty())
        return {*known, false, key};
    Naming n;
    n.key = key;
    // A cached empty name is not asked again; the nearest gazetteer place is given instead.
    if (known == m_named.constEnd())
        n.coming = ask(m_sources.reverseUrl(), QStringLiteral("r") + key,
                       {{QStringLiteral("lat"), formatFloat(lat)},
                        {QStringLiteral("lon"), formatFloat(lon)},
                        {QStringLiteral("format"), QStringLiteral("json")}},
                       place);
    const GazetteerPlace *p = gazetteer().nearest(lat, lon, NearestPlaceKm);
    n.text = p ? p->name : QString();
    return n;
}

} // namespace flotar
