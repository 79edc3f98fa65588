// The map's sources from "flotar.conf", the offline gazetteer on the shipped
// places file, the geocoder's answers, and the geocoder against a stub of the
// open geocoding API on loopback (answering, late, silent, stopped, switched
// off): one question per position on its way, one question a second, a
// search first, then of the hover only its latest position, then the rest; a
// slow geocoder kept to fewer questions than the network layer sends at once.
#include <gtest/gtest.h>

#include "gazetteer.h"
#include "inifile.h"
#include "mapgeocoder.h"
#include "mapsources.h"
#include "pumpuntil.h"
#include "pythonpeer.h"
#include "qtprint.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <optional>

using namespace flotar;

namespace {

const QString kPlaces = QStringLiteral(FLOTAR_BINARY_DIR "/app/places.js");

struct Spot
{
    double lat, lon;
};

} // namespace

// ---- sources ------------------------------------------------------------------

TEST(MapSourcesConf, DefaultsEmptyKeysSubdomainsAndOffline)
{
    QTemporaryDir dir;
    auto read = [&](const QByteArray &text) {
        QFile f(dir.filePath("flotar.conf"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        return MapSources::read(IniFile(f.fileName()));
    };

    // no [Map]: the public road map and geocoder, nothing else
    const MapSources d = read("[Service]\r\nHost=x\r\n");
    EXPECT_EQ(d.road.pageUrls(), QStringList{"https://tile.openstreetmap.org/${z}/${x}/${y}.png"});
    EXPECT_EQ(d.road.attribution, "© OpenStreetMap contributors");
    EXPECT_FALSE(d.satellite.isSet() || d.hybrid.isSet() || d.traffic.isSet());
    EXPECT_EQ(d.searchUrl(), "https://nominatim.openstreetmap.org/search");
    EXPECT_EQ(d.reverseUrl(), "https://nominatim.openstreetmap.org/reverse");
    EXPECT_TRUE(d.pageScript().contains("\"road\":{\"attribution\":\"© OpenStreetMap contributors\",\"urls\":["));

    // an empty key switches its source off; "{s}" takes each subdomain (Windows-1250 on disk)
    const MapSources m = read("[Map]\r\nRoadTiles=\r\nGeocoder=\r\n"
                              "SatelliteTiles=https://{s}.sat.test/{z}/{y}/{x}.jpg\r\nSatelliteSubdomains=t1, t2\r\n"
                              "SatelliteAttribution=\xa9 Sat\r\nHybridTiles=http://h.test/{s}/{z}/{x}/{y}\r\n");
    EXPECT_FALSE(m.road.isSet());
    EXPECT_TRUE(m.searchUrl().isEmpty());
    EXPECT_EQ(m.reverseUrl(), "https://nominatim.openstreetmap.org/reverse");
    EXPECT_EQ(m.satellite.pageUrls(),
              (QStringList{"https://t1.sat.test/${z}/${y}/${x}.jpg", "https://t2.sat.test/${z}/${y}/${x}.jpg"}));
    EXPECT_EQ(m.satellite.attribution, "© Sat");
    EXPECT_EQ(m.hybrid.pageUrls().size(), 3); // a, b, c when no list is given
    EXPECT_TRUE(m.pageScript().contains("\"road\":null"));

    // offline: no source reaches the page, no geocoder is asked
    const MapSources off = read("[Map]\r\nOffline=1\r\nSatelliteTiles=https://sat.test/{z}/{x}/{y}.jpg\r\n");
    EXPECT_TRUE(off.searchUrl().isEmpty() && off.reverseUrl().isEmpty());
    EXPECT_EQ(off.pageScript(),
              "window.FLOTAR_SOURCES = {\"hybrid\":null,\"road\":null,\"satellite\":null,\"traffic\":null};");
}

// ---- the offline gazetteer ----------------------------------------------------------

class Places : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        places = new Gazetteer;
        ASSERT_TRUE(places->load(kPlaces)) << kPlaces.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete places;
        places = nullptr;
    }
    static Gazetteer *places;
};
Gazetteer *Places::places = nullptr;

TEST_F(Places, NamesAndAddressesFoundWithoutCaseAndAccentsTheLargerFirst)
{
    const struct
    {
        const char *text;
        std::optional<Spot> at;
        const char *name;
    } cases[] = {
        {"Celje", Spot{46.2309, 15.2604}, "Celje"},
        {"Novo Mesto", Spot{45.8036, 15.1689}, "Novo Mesto"},
        {"novo mesto", Spot{45.8036, 15.1689}, "Novo Mesto"},
        {"  NOVO   MESTO ", Spot{45.8036, 15.1689}, "Novo Mesto"},
        {"Skofja Loka", Spot{46.1655, 14.3063}, "Škofja Loka"},
        {"škofja loka", Spot{46.1655, 14.3063}, "Škofja Loka"},
        {"Brezice", Spot{45.9033, 15.5911}, "Brežice"},
        {"Flotarjevo", std::nullopt, ""},
        {"", std::nullopt, ""},
        // two of one name: the larger first
        {"Vodice", Spot{43.7608, 15.7828}, "Vodice"},     // Croatia's, not Slovenia's
        {"Jesenice", Spot{46.4306, 14.0669}, "Jesenice"}, // Slovenia's, not Croatia's
        // an address: its place
        {"Slovenska cesta 1, 1000 Ljubljana", Spot{46.0511, 14.5051}, "Ljubljana"},
        {"Celje, Slovenija", Spot{46.2309, 15.2604}, "Celje"},
        {"Ulica 5, 9999", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        const GazetteerPlace *p = places->findAddress(QString::fromUtf8(c.text));
        ASSERT_EQ(p != nullptr, c.at.has_value()) << c.text;
        if (!p)
            continue;
        EXPECT_EQ(p->name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_NEAR(p->lat, c.at->lat, 1e-3) << c.text;
        EXPECT_NEAR(p->lon, c.at->lon, 1e-3) << c.text;
    }
}

TEST_F(Places, NearestPlaceWithinTenKilometres)
{
    const struct
    {
        Spot at;
        const char *name; // empty: none within 10 km
    } cases[] = {
        {{46.0514, 14.5060}, "Ljubljana"}, // Prešernov trg
        {{46.2380, 15.2670}, "Celje"},
        {{45.5000, 13.0000}, ""},          // the Adriatic, 14 km off Caorle
        {{-48.8767, -123.3933}, ""},       // the ocean's pole of inaccessibility
        {{64.8378, -147.7164}, "Fairbanks"},
    };
    for (const auto &c : cases) {
        const GazetteerPlace *p = places->nearest(c.at.lat, c.at.lon, MapGeocoder::NearestPlaceKm);
        EXPECT_EQ(p ? p->name : QString(), QString::fromUtf8(c.name)) << c.at.lat << "," << c.at.lon;
    }
}

TEST(Gazetteer, ReadsEscapesSkipsBadLinesAndKeepsTheLargerFirst)
{
    Gazetteer g;
    EXPECT_FALSE(g.loadText("var FLOTAR_PLACES = ``;"));
    ASSERT_TRUE(g.loadText("// header\nvar FLOTAR_PLACES = `Small\t460000\t140000\t10\n"
                           "Al-\\`Ula\t266085\t379232\t32413\n"
                           "broken line\n"
                           "Nowhere\t999999\t0\t5\n"
                           "Big\t460100\t140100\t5000\n"
                           "small\t450000\t130000\t20`;\n"));
    EXPECT_EQ(g.size(), 4);
    EXPECT_EQ(g.place(0).name, "Al-`Ula");
    ASSERT_TRUE(g.find("SMALL"));
    EXPECT_EQ(g.find("SMALL")->population, 20);
    EXPECT_EQ(g.nearest(46.0, 14.0, 10)->name, "Small");
    EXPECT_EQ(g.nearest(46.009, 14.009, 10)->name, "Big");
}

// ---- the geocoder ------------------------------------------------------------------------

TEST(GeocoderAnswers, SearchAndReverseShapes)
{
    const struct
    {
        const char *json;
        std::optional<Spot> hit;
    } searches[] = {
        {R"([{"lat":"46.0514263","lon":"14.5058588","display_name":"x"},{"lat":"1","lon":"2"}])", Spot{46.0514263, 14.5058588}},
        {R"([{"lat":46.5,"lon":15.25}])", Spot{46.5, 15.25}},
        {"[]", std::nullopt},
        {R"({"error":"nothing"})", std::nullopt},
        {R"([{"lat":"91","lon":"14"}])", std::nullopt},
        {R"([{"lat":"4a","lon":"14"}])", std::nullopt},
        {"<html>busy</html>", std::nullopt},
    };
    for (const auto &c : searches) {
        const std::optional<GeoPoint> p = firstSearchHit(c.json);
        ASSERT_EQ(p.has_value(), c.hit.has_value()) << c.json;
        if (p) {
            EXPECT_DOUBLE_EQ(p->lat, c.hit->lat);
            EXPECT_DOUBLE_EQ(p->lon, c.hit->lon);
        }
    }
    EXPECT_EQ(positionAnswer(GeoPoint{46.0514263, 14.5058588}), "point(46.0514263,14.5058588);");
    EXPECT_EQ(positionAnswer(std::nullopt), "point(Not found);");

    const struct
    {
        const char *json, *address;
    } reverses[] = {
        {R"({"display_name":"1, Slovenska, Ljubljana, SI","address":{"house_number":"1","road":"Slovenska cesta","city":"Ljubljana"}})",
         "Slovenska cesta 1, Ljubljana"},
        {R"({"display_name":"Dol, SI","address":{"village":"Dol pri Ljubljani"}})", "Dol pri Ljubljani"},
        {R"({"display_name":"Somewhere far, XX","address":{"country":"XX"}})", "Somewhere far, XX"},
        {R"({"error":"Unable to geocode"})", ""},
        {"garbage", ""},
    };
    for (const auto &c : reverses)
        EXPECT_EQ(reverseAddress(c.json), QString::fromUtf8(c.address)) << c.json;
}

class GeocoderStub : public ::testing::Test
{
protected:
    testpeers::PythonPeer server;
    static constexpr int kCeilingMs = 60000; // what a busy machine may need; never reached when it works

    void start(const char *mode, const char *delaySeconds = nullptr)
    {
        QStringList args{QStringLiteral(FLOTAR_MAP_SERVERS), QString::fromLatin1(mode)};
        if (delaySeconds)
            args << QString::fromLatin1(delaySeconds);
        ASSERT_TRUE(server.start(args, "PORT (\\d+)")) << server.output.toStdString();
    }
    MapSources sources(bool offline = false) const
    {
        MapSources s;
        s.offline = offline;
        s.geocoderUrl = QStringLiteral("http://127.0.0.1:%1/search").arg(server.port);
        s.reverseGeocoderUrl = QStringLiteral("http://127.0.0.1:%1/reverse").arg(server.port);
        return s;
    }
    QStringList requests()
    {
        QCoreApplication::processEvents();
        server.proc.waitForReadyRead(100);
        return server.lines().filter(QStringLiteral("GET "));
    }
    // The geocoder never waits: these wait for its answer as a caller would.
    static std::optional<GeoPoint> searched(MapGeocoder &g, const QString &address)
    {
        std::optional<std::optional<GeoPoint>> answer;
        g.search(address, [&answer](const std::optional<GeoPoint> &hit) { answer = hit; });
        EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }, kCeilingMs)) << address.toStdString();
        return answer.value_or(std::nullopt);
    }
    // The pacing runs on a clock the test moves: the machine's speed does
    // not matter, only the order and the clock's time of each question;
    // sent gets "<label of its address>@<time>" for each.
    static void paced(MapGeocoder &g, qint64 &clock, QStringList &sent, QString (*label)(const QUrl &))
    {
        g.setClock([&clock] { return clock; });
        QObject::connect(&g, &MapGeocoder::sent, [&sent, label](const QUrl &url, qint64 at) {
            sent << label(url) + '@' + QString::number(at);
        });
    }
    static QString named(MapGeocoder &g, double lat, double lon)
    {
        EXPECT_TRUE(pumpUntil([&] { return !g.reverse(lat, lon).coming; }, kCeilingMs)) << lat << ',' << lon;
        return g.reverse(lat, lon).text;
    }
};

TEST_F(GeocoderStub, AnswersTheStubsAddressesOnceAndNamesTheProgram)
{
    start("geocoder");
    MapGeocoder g(sources(), kPlaces);
    g.setMinInterval(0); // the pacing has a case of its own
    const std::optional<GeoPoint> p = searched(g, "Slovenska cesta 1, Ljubljana");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->lat, 46.0514263);
    EXPECT_DOUBLE_EQ(p->lon, 14.5058588);
    // the stub knows no "Celje": the gazetteer does
    const std::optional<GeoPoint> celje = searched(g, "Celje");
    ASSERT_TRUE(celje);
    EXPECT_NEAR(celje->lat, 46.2309, 1e-3);

    EXPECT_EQ(named(g, 46.0514263, 14.5058588), "Slovenska cesta 1, Ljubljana");
    EXPECT_EQ(named(g, 46.0600, 14.5100), "Ljubljana"); // the stub has no address there
    EXPECT_EQ(named(g, 45.5, 13.0), "");                // at sea
    // asked before: answered from memory at once, also a few metres away
    const MapGeocoder::Naming again = g.reverse(46.05141, 14.50587);
    EXPECT_EQ(again.text, "Slovenska cesta 1, Ljubljana");
    EXPECT_FALSE(again.coming);
    ASSERT_TRUE(searched(g, "Slovenska  cesta 1, ljubljana"));
    // the text travels exactly as typed
    EXPECT_FALSE(searched(g, "A&B=C+D #1 100%"));

    const QStringList r = requests();
    ASSERT_EQ(r.size(), 6) << r.join('\n').toStdString();
    EXPECT_TRUE(r[5].startsWith("GET /search?q=A%26B%3DC%2BD%20%231%20100%25&format=json&limit=1 ")) << r[5].toStdString();
    EXPECT_TRUE(r[0].startsWith("GET /search?q=Slovenska cesta 1, Ljubljana&format=json&limit=1 ")
                || r[0].startsWith("GET /search?q=Slovenska%20cesta%201,%20Ljubljana&format=json&limit=1 "))
        << r[0].toStdString();
    EXPECT_TRUE(r[2].startsWith("GET /reverse?lat=46.0514263&lon=14.5058588&format=json ")) << r[2].toStdString();
    for (const QString &line : r)
        EXPECT_TRUE(line.endsWith("UA=" + mapUserAgent())) << line.toStdString();
}

TEST_F(GeocoderStub, CallersOfAPositionOnItsWayShareOneQuestion)
{
    start("geocoder", "1.5");
    MapGeocoder g(sources(), kPlaces);
    QStringList answers;
    QObject::connect(&g, &MapGeocoder::reverseAnswered, [&](const QString &key, const QString &address) {
        answers << key + '=' + address;
    });
    // Three callers (a hint, a stop, another stop a metre away): each gets
    // the gazetteer's name at once, the geocoder is asked once.
    for (const Spot at : {Spot{46.0514263, 14.5058588}, Spot{46.0514263, 14.5058588}, Spot{46.05143, 14.50586}}) {
        const MapGeocoder::Naming n = g.reverse(at.lat, at.lon);
        EXPECT_EQ(n.text, "Ljubljana");
        EXPECT_TRUE(n.coming);
        EXPECT_EQ(n.key, "46.0514,14.5059");
    }
    EXPECT_EQ(named(g, 46.0514263, 14.5058588), "Slovenska cesta 1, Ljubljana");
    EXPECT_EQ(answers, QStringList{"46.0514,14.5059=Slovenska cesta 1, Ljubljana"});
    EXPECT_EQ(requests().filter("GET /reverse").size(), 1);
}

TEST_F(GeocoderStub, QuestionsGoOutASecondApartWhoeverAsks)
{
    start("geocoder");
    MapGeocoder g(sources(), kPlaces);
    qint64 clock = 50000;
    QStringList sent;
    paced(g, clock, sent, [](const QUrl &url) { return url.path(); });
    // Two positions asked together, and a search of the place window (it
    // goes ahead of the positions still waiting).
    EXPECT_TRUE(g.reverse(46.0514263, 14.5058588).coming);
    EXPECT_TRUE(g.reverse(46.0600, 14.5100).coming);
    std::optional<std::optional<GeoPoint>> found;
    g.search("Slovenska cesta 1, Ljubljana", [&found](const std::optional<GeoPoint> &hit) { found = hit; });
    EXPECT_EQ(sent, QStringList{"/reverse@50000"});
    named(g, 46.0514263, 14.5058588); // answered while the clock stands: nothing more goes
    EXPECT_EQ(sent, QStringList{"/reverse@50000"});
    clock = 51000;
    ASSERT_TRUE(pumpUntil([&] { return found.has_value(); }, kCeilingMs));
    EXPECT_TRUE(*found);
    EXPECT_EQ(sent, (QStringList{"/reverse@50000", "/search@51000"}));
    clock = 51999;
    EXPECT_FALSE(pumpUntil([&] { return sent.size() > 2; }, 1500));
    clock = 52000;
    EXPECT_EQ(named(g, 46.0600, 14.5100), "Ljubljana");
    EXPECT_EQ(sent, (QStringList{"/reverse@50000", "/search@51000", "/reverse@52000"}));
    EXPECT_EQ(requests().size(), 3);
}

TEST_F(GeocoderStub, TheHoverWaitsForItsLatestPositionOnly)
{
    start("geocoder");
    MapGeocoder g(sources(), kPlaces);
    qint64 clock = 50000;
    QStringList sent;
    paced(g, clock, sent, [](const QUrl &url) { return QUrlQuery(url).queryItemValue("lat"); });
    auto hover = [&g](double lat) { EXPECT_TRUE(g.reverseLatest(lat, 14.5).coming) << lat; };
    auto stop = [&g](double lat) { EXPECT_TRUE(g.reverse(lat, 14.5).coming) << lat; };
    // The mouse crosses a shape while its first position is on its way; a
    // stop is named meanwhile, one at the position the mouse passes too (the
    // stop's question keeps the hover's place and is not replaced).
    hover(46.1);
    hover(46.2);
    stop(46.3);
    hover(46.4);
    stop(46.4);
    hover(46.5);
    hover(46.6);
    EXPECT_EQ(sent, QStringList{"46.1@50000"});
    for (const qint64 t : {51000, 52000, 53000}) {
        clock = t;
        ASSERT_TRUE(pumpUntil([&] { return sent.size() == (t - 49000) / 1000; }, kCeilingMs)) << t;
    }
    // Nothing more waits: the next question goes at once.
    clock = 54000;
    hover(46.2);
    EXPECT_EQ(sent, (QStringList{"46.1@50000", "46.4@51000", "46.6@52000", "46.3@53000", "46.2@54000"}));
}

TEST_F(GeocoderStub, ASearchThenTheHoverThenThePositionsReportsAsked)
{
    start("geocoder");
    MapGeocoder g(sources(), kPlaces);
    qint64 clock = 50000;
    QStringList sent;
    paced(g, clock, sent, [](const QUrl &url) {
        return url.path() == "/search" ? QStringLiteral("search") : QUrlQuery(url).queryItemValue("lat");
    });
    // A report names its stops; the mouse then rests on two shapes, one at a
    // stop's position; the place window searches an address; the report
    // names one more stop.
    for (const double lat : {46.1, 46.2, 46.3, 46.4})
        EXPECT_TRUE(g.reverse(lat, 14.5).coming) << lat;
    EXPECT_TRUE(g.reverseLatest(46.5, 14.5).coming);
    EXPECT_TRUE(g.reverseLatest(46.3, 14.5).coming);
    std::optional<std::optional<GeoPoint>> found;
    g.search("Slovenska cesta 1, Ljubljana", [&found](const std::optional<GeoPoint> &hit) { found = hit; });
    EXPECT_TRUE(g.reverse(46.6, 14.5).coming);
    EXPECT_EQ(sent, QStringList{"46.1@50000"});
    for (qint64 t = 51000; t <= 55000; t += 1000) {
        clock = t;
        ASSERT_TRUE(pumpUntil([&] { return sent.size() == (t - 49000) / 1000; }, kCeilingMs)) << t;
    }
    EXPECT_EQ(sent,
              (QStringList{"46.1@50000", "search@51000", "46.3@52000", "46.2@53000", "46.4@54000", "46.6@55000"}));
    ASSERT_TRUE(pumpUntil([&] { return found.has_value(); }, kCeilingMs));
    EXPECT_TRUE(*found);
}

TEST_F(GeocoderStub, ASlowGeocoderIsNotCountedFailedForQuestionsTheNetworkLayerHeldBack)
{
    // Each answer comes when the test lets it go: 800 ms after the stub took
    // the question, on the clock the test moves; the answer limit is 1000 ms
    // and a question goes every 100 ms (a tenth of the real times). Fourteen
    // positions are more than the six questions the network layer sends to
    // one server at once.
    start("geocoder", "each");
    MapGeocoder g(sources(), kPlaces);
    g.setMinInterval(100);
    g.setAnswerTimeout(1000);
    qint64 clock = 50000;
    QStringList sent;
    paced(g, clock, sent, [](const QUrl &) { return QString(); });
    QStringList answered;
    QObject::connect(&g, &MapGeocoder::reverseAnswered,
                     [&answered](const QString &key, const QString &) { answered << key; });
    auto received = [this] {
        QStringList paths;
        for (const QString &line : server.lines().filter(QStringLiteral("GET ")))
            paths << line.section(QLatin1Char(' '), 1, 1);
        return paths;
    };
    QHash<QString, qint64> takenAt; // path -> the clock when the stub had it
    QSet<QString> released;
    constexpr int kPositions = 14;
    for (int i = 0; i < kPositions; ++i)
        ASSERT_TRUE(g.reverse(46.0 + i * 0.01, 14.2).coming) << i;
    auto open = [&] { return sent.size() - answered.size(); };

    for (; answered.size() < kPositions && clock < 50000 + kPositions * 1000; clock += 100) {
        // The answers due now reach the geocoder while the clock stands.
        for (auto it = takenAt.constBegin(); it != takenAt.constEnd(); ++it)
            if (clock >= it.value() + 800 && !released.contains(it.key())) {
                released.insert(it.key());
                server.proc.write((it.key() + '\n').toUtf8());
            }
        ASSERT_TRUE(pumpUntil([&] { return answered.size() == released.size(); }, kCeilingMs)) << clock;
        // A question goes now unless all went or as many are on their way
        // as the geocoder keeps open.
        const QString now = '@' + QString::number(clock);
        ASSERT_TRUE(pumpUntil([&] {
            return sent.size() == kPositions || (!sent.isEmpty() && sent.last().endsWith(now))
                || open() >= MapGeocoder::MaxOpenQuestions;
        }, kCeilingMs)) << clock;
        EXPECT_LE(open(), MapGeocoder::MaxOpenQuestions);
        // Every question sent has gone out to the stub, none waits inside.
        ASSERT_TRUE(pumpUntil([&] { return received().size() == sent.size(); }, kCeilingMs))
            << clock << ": sent " << sent.size() << ", the stub took " << received().size();
        for (const QString &path : received())
            if (!takenAt.contains(path))
                takenAt.insert(path, clock);
    }
    // Each named by the geocoder, none failed: the geocoder is still asked.
    EXPECT_EQ(answered.size(), kPositions);
    EXPECT_EQ(QSet<QString>(answered.begin(), answered.end()).size(), kPositions);
    ASSERT_TRUE(g.reverse(45.0, 14.2).coming);

    // The limit runs on that clock from when the question went: one the stub
    // keeps fails once the clock is a second past its sending.
    ASSERT_TRUE(pumpUntil([&] { return sent.size() == kPositions + 1; }, kCeilingMs));
    const qint64 sentAt = sent.last().section('@', 1).toLongLong();
    clock = sentAt + 1000;
    ASSERT_TRUE(pumpUntil([&] { return !g.reverse(45.0, 14.2).coming; }, kCeilingMs));
    EXPECT_EQ(answered.size(), kPositions);
}

TEST_F(GeocoderStub, SilentOrStoppedOrSwitchedOffTheGazetteerAnswers)
{
    start("silent");
    {
        MapGeocoder g(sources(), kPlaces);
        g.setAnswerTimeout(300);
        const std::optional<GeoPoint> p = searched(g, "Celje");
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->lon, 15.2604, 1e-3);
        // a geocoder that did not answer is left alone for a while
        const MapGeocoder::Naming n = g.reverse(46.0514, 14.5060);
        EXPECT_EQ(n.text, "Ljubljana");
        EXPECT_FALSE(n.coming);
        ASSERT_TRUE(pumpUntil([this] { return !requests().isEmpty(); }));
        EXPECT_EQ(requests().size(), 1);
    }
    {
        // switched off: the stub is never asked, the answers come at once
        MapGeocoder g(sources(true), kPlaces);
        bool answered = false;
        g.search("Novo mesto", [&answered](const std::optional<GeoPoint> &hit) { answered = bool(hit); });
        EXPECT_TRUE(answered);
        EXPECT_EQ(g.reverse(46.0514, 14.5060).text, "Ljubljana");
        EXPECT_EQ(requests().size(), 1);
    }
    const MapSources gone = sources();
    server.stop();
    MapGeocoder g(gone, kPlaces);
    EXPECT_EQ(named(g, 46.0514, 14.5060), "Ljubljana");
    // a refused connection is not tried again at once
    EXPECT_FALSE(g.reverse(46.2309, 15.2604).coming);
    EXPECT_FALSE(searched(g, "Flotarjevo"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
