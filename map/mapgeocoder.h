#pragma once
// Finding an address and naming a position for the map window: the
// configured geocoder (the open geocoding API's JSON: a search by free text
// answers a list with lat, lon and display_name, a reverse search by position
// an object with display_name and address), and the offline gazetteer
// wherever the geocoder is switched off, unreachable or has not answered yet.
//
// Nothing here waits: every question goes into one queue that sends at most
// one a second (the public service's rule, whoever asks): an address searched
// first, then the hover's latest position, then the positions others asked.
// It asks once for a position or address while an answer for it is on its
// way, keeps no more questions open than the network layer sends at once (a
// slow geocoder is not timed out for questions that only waited there), and
// keeps the answers for the run. After the geocoder failed to answer it is
// left alone for a minute, so that a machine without network does not ask at
// every call.
#include "gazetteer.h"
#include "mapsources.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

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

    // Asks for the address; done gets the geocoder's first hit, else the
    // gazetteer's place of that name, else none: at once when the answer is
    // known or the geocoder is not to be asked, otherwise from the event loop
    // once it answered or failed (never after the geocoder is gone). An
    // address goes ahead of the positions waiting in the queue.
    void search(const QString &address, std::function<void(const std::optional<GeoPoint> &)> done);
    // The gazetteer's place of that name.
    std::optional<GeoPoint> place(const QString &address);

    // The name of a position known now: the geocoder's address from this
    // run, else the nearest place within 10 km, else empty. coming: the
    // geocoder has been asked; reverseAnswered brings its address.
    struct Naming
    {
        QString text;
        bool coming = false;
        QString key; // positionKey
    };
    Naming reverse(double lat, double lon);
    // As reverse, for a caller that wants only its latest position named
    // (the hover hint): its question replaces the one it asked before while
    // that one has not gone out, so that at most one of its waits, and goes
    // ahead of the positions that others asked (behind a searched address).
    Naming reverseLatest(double lat, double lon);
    // The position as the answers are kept: rounded to about ten metres.
    static QString positionKey(double lat, double lon);

    const Gazetteer &gazetteer();

    // The pacing: the least time between two questions, and the clock it is
    // measured on (monotonic ms).
    void setMinInterval(int ms) { m_minInterval = ms; }
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // How long an answer is waited for, on the pacing clock from when its
    // question went out, before the question failed.
    void setAnswerTimeout(int ms) { m_answerTimeout = ms; }

    static constexpr double NearestPlaceKm = 10;
    static constexpr int MinIntervalMs = 1000; // between two questions to the geocoder
    static constexpr int QuietAfterFailureMs = 60000;
    static constexpr int AnswerTimeoutMs = 10000;
    // Questions on their way at once: fewer than the six connections the
    // network layer opens to one server, so that each goes out when sent.
    static constexpr int MaxOpenQuestions = 4;

signals:
    // The geocoder answered a position asked by reverse (its Naming's key);
    // address is empty where it knows none (the gazetteer's name stands).
    void reverseAnswered(const QString &key, const QString &address);
    // Each question as it goes out, at its time on the pacing clock.
    void sent(const QUrl &url, qint64 at);

private:
    // Where a question goes in the queue, in this order: a search, the
    // latest-only question (in place of the one not yet sent), the rest.
    enum class Place { First, Latest, Last };
    struct Question
    {
        QString key; // "s" + the address as kept, or "r" + the position key
        QUrl url;
        Place place;
    };
    // Queues the question unless it is already asked; false when the
    // geocoder is not to be asked (none, switched off or quiet).
    bool ask(const QString &address, const QString &key, const QList<QPair<QString, QString>> &items, Place place);
    Naming reverse(double lat, double lon, Place place);
    // Behind the questions of its place and those ahead of it.
    void enqueue(const Question &q);
    void sendNext();
    // Aborts the questions whose answer is late (they fail).
    void watchAnswers();
    void answered(const QString &key, bool ok, const QByteArray &body);
    qint64 now() const;

    MapSources m_sources;
    QString m_placesPath;
    QNetworkAccessManager *m_net;
    std::unique_ptr<Gazetteer> m_gazetteer;
    int m_minInterval = MinIntervalMs;
    int m_answerTimeout = AnswerTimeoutMs;
    std::function<qint64()> m_clock;
    QTimer m_pace;
    QTimer m_watch; // looks at the answer limit of the questions on their way
    QList<Question> m_queue;
    QHash<QNetworkReply *, qint64> m_open; // on their way, with when they went out
    QSet<QString> m_asking; // queued or on their way
    QString m_latest;       // the key of the latest-only question while it is queued
    // The waiters of each search on its way; they take none as "not found
    // by the geocoder" and look in the gazetteer themselves.
    QHash<QString, QList<std::function<void(const std::optional<GeoPoint> &)>>> m_searchers;
    std::optional<qint64> m_lastAsked;
    std::optional<qint64> m_quietUntil;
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
