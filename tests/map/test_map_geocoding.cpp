// The map's sources from "flotar.conf", the offline gazetteer on the shipped
// places file, the geocoder's answers, and the geocoder against a stub of the
// open geocoding API on loopback (answering, silent, stopped, switched off).
#include <gtest/gtest.h>

#include "gazetteer.h"
#include "inifile.h"
#include "mapgeocoder.h"
#include "mapsources.h"
#include "pumpuntil.h"
#include "pythonpeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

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

    void start(const char *mode)
    {
        ASSERT_TRUE(server.start({QStringLiteral(FLOTAR_MAP_SERVERS), QString::fromLatin1(mode)}, "PORT (\\d+)"))
            << server.output.toStdString();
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
};

TEST_F(GeocoderStub, AnswersTheStubsAddressesOnceAndNamesTheProgram)
{
    start("geocoder");
    // The stub answers at once; a long wait keeps a busy machine from
    // turning its answer into the gazetteer's.
    constexpr int wait = 10000;
    MapGeocoder g(sources(), kPlaces);
    const std::optional<GeoPoint> p = g.search("Slovenska cesta 1, Ljubljana", wait);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->lat, 46.0514263);
    EXPECT_DOUBLE_EQ(p->lon, 14.5058588);
    // the stub knows no "Celje": the gazetteer does
    const std::optional<GeoPoint> celje = g.search("Celje", wait);
    ASSERT_TRUE(celje);
    EXPECT_NEAR(celje->lat, 46.2309, 1e-3);

    EXPECT_EQ(g.reverse(46.0514263, 14.5058588, wait), "Slovenska cesta 1, Ljubljana");
    EXPECT_EQ(g.reverse(46.0600, 14.5100, wait), "Ljubljana"); // the stub has no address there
    EXPECT_EQ(g.reverse(45.5, 13.0, wait), "");                // at sea
    // asked before: answered from memory
    EXPECT_EQ(g.reverse(46.0514263, 14.5058588, wait), "Slovenska cesta 1, Ljubljana");
    ASSERT_TRUE(g.search("Slovenska  cesta 1, ljubljana", wait));
    // the text travels exactly as typed
    EXPECT_FALSE(g.search("A&B=C+D #1 100%", wait));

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

TEST_F(GeocoderStub, SilentOrStoppedOrSwitchedOffTheGazetteerAnswersInTime)
{
    start("silent");
    {
        MapGeocoder g(sources(), kPlaces);
        QElapsedTimer t;
        t.start();
        const std::optional<GeoPoint> p = g.search("Celje", 5000);
        // ended by the wait, not by the network's own limit: the silent
        // server holds the question for 120 s
        EXPECT_LT(t.elapsed(), 60000);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->lon, 15.2604, 1e-3);
        // a geocoder that did not answer is left alone for a while
        EXPECT_EQ(g.reverse(46.0514, 14.5060, 5000), "Ljubljana");
        ASSERT_TRUE(pumpUntil([this] { return !requests().isEmpty(); }));
        EXPECT_EQ(requests().size(), 1);
    }
    {
        // switched off: the stub is never asked
        MapGeocoder g(sources(true), kPlaces);
        EXPECT_TRUE(g.search("Novo mesto", 2000));
        EXPECT_EQ(g.reverse(46.0514, 14.5060, 2000), "Ljubljana");
        EXPECT_EQ(requests().size(), 1);
    }
    const MapSources gone = sources();
    server.stop();
    MapGeocoder g(gone, kPlaces);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(g.reverse(46.0514, 14.5060, 60000), "Ljubljana");
    EXPECT_FALSE(g.search("Flotarjevo", 60000));
    // a refused connection ends the wait: neither call waited its minute out
    EXPECT_LT(t.elapsed(), 50000);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
