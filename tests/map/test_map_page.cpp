// Map pieces without a browser: projection, statements, page builds against
// a fixture template, the world file and JPEG, the grab cycle with a fake
// browser, viewer and clock.
#include <gtest/gtest.h>

#include "browserhost.h"
#include "gisrasterviewer.h"
#include "gisviewer.h"
#include "fakes.h"
#include "mappagebridge.h"
#include "mappagestate.h"
#include "maprastercycle.h"
#include "pagebuilder.h"
#include "projection.h"
#include "rasterfiles.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace flotar;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

// ---- projection --------------------------------------------------------

TEST(Projection, TableAndRoundTrips)
{
    const struct { int zoom; double lat, lon, x, y; } cases[] = {
        {0, 0, 0, 128, 128},
        {1, 0, -180, 0, 256},
        {13, 46.0569, 14.5058, 1133078.409671111, 745609.1103523939},
        {13, 46.05, 14.51, 1133102.8764444445, 745667.0298994954},
        {20, -33.8688, 151.2093, 0, 0}, // round trip only
    };
    for (const auto &c : cases) {
        double x, y;
        LatLonToPixel(c.zoom, c.lat, c.lon, x, y);
        if (c.x != 0 || c.y != 0) {
            EXPECT_NEAR(x, c.x, 1e-6) << c.zoom << " " << c.lat;
            EXPECT_NEAR(y, c.y, 1e-6) << c.zoom << " " << c.lat;
        }
        double lat, lon;
        PixelToLatLon(c.zoom, x, y, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-9);
        EXPECT_NEAR(lon, c.lon, 1e-9);
    }
    // zoom 13: the plane is 256 x 2^13 pixels
    double x, y;
    LatLonToPixel(13, 0, 180, x, y);
    EXPECT_DOUBLE_EQ(x, 256.0 * 8192);
    EXPECT_DOUBLE_EQ(y, 128.0 * 8192);
}

TEST(Projection, LatitudesClampedToMercatorLimit)
{
    double x, top, bottom;
    LatLonToPixel(3, 90, 0, x, top);
    LatLonToPixel(3, -90, 0, x, bottom);
    EXPECT_TRUE(std::isfinite(top) && std::isfinite(bottom));
    EXPECT_NEAR(top, 0, 1e-6);
    EXPECT_NEAR(bottom, 2048, 1e-6);
    double y89;
    LatLonToPixel(3, 89, 0, x, y89);
    EXPECT_DOUBLE_EQ(y89, top);
    double lat, lon;
    PixelToLatLon(3, 0, 0, lat, lon);
    EXPECT_NEAR(lat, MercatorMaxLatitude, 1e-9);
}

TEST(Projection, MicroDegreesHalvesToEven)
{
    EXPECT_EQ(MicroDegrees(14.5058), 14505800);
    // true halves (the product of the stored number is exactly n + 0.5)
    EXPECT_EQ(MicroDegrees(0.0078125), 7812);   // 7812.5
    EXPECT_EQ(MicroDegrees(0.0234375), 23438);  // 23437.5
    EXPECT_EQ(MicroDegrees(-0.0078125), -7812);
    // decimal "halves" are no halves once stored: the product is rounded
    // only once, so a stored value just above or below a half is not a tie
    EXPECT_EQ(MicroDegrees(0.0000005), 0);          // 0.49999999999999998
    EXPECT_EQ(MicroDegrees(-0.0000025), -3);        // -2.5000000000000002
    EXPECT_EQ(MicroDegrees(14.5000025), 14500003);  // 14500002.5000000008
    EXPECT_EQ(MicroDegrees(14.5058005), 14505800);  // 14505800.4999999994
    EXPECT_EQ(MicroDegrees(std::nan("")), 0);
}

// ---- statements --------------------------------------------------------

TEST(Statements, CenterFormsAndNumbers)
{
    EXPECT_EQ(centerScript("GLatLng", 13, 46.0569, 14.5058),
              "map.setCenter(new google.maps.LatLng(46.0569, 14.5058) );map.setZoom(13);");
    EXPECT_EQ(centerScript("google", 5, 45, -0.25), "map.setCenter(new google.maps.LatLng(45, -0.25) );map.setZoom(5);");
    EXPECT_EQ(centerScript("OpenLayers.LonLat", 7, 46.0569, 14.5058),
              "map.setCenter(new OpenLayers.LonLat(14.5058, 46.0569), 7 );");
    EXPECT_EQ(centerScript("OpenStreetMaps", 13, 46.123456789012345, 1e-5),
              "lat=46.1234567890123;lon=1E-5; var lonLat = new OpenLayers.LonLat(lon, lat).transform("
              "new OpenLayers.Projection(\"EPSG:4326\"), map.getProjectionObject());map.setCenter (lonLat, 13);");
}

TEST(Statements, AddressIsAStringLiteral)
{
    EXPECT_EQ(geocodeScript("Tržaška 2, Ljubljana"), "getPos(\"Tržaška 2, Ljubljana\");");
    EXPECT_EQ(geocodeScript("a'); alert(1); ('\"\\\n</script>"),
              "getPos(\"a'); alert(1); ('\\\"\\\\\\n\\u003c/script>\");");
    EXPECT_EQ(jsonStringLiteral(QString(QChar(0x2028)) + QChar(1)), "\"\\u2028\\u0001\"");
    EXPECT_EQ(klopScript(), "klop;");
    EXPECT_EQ(trafficScript(true), "map.addOverlay(trafficInfo);");
    EXPECT_EQ(trafficScript(false), "map.removeOverlay(trafficInfo);");
}

// ---- page text ---------------------------------------------------------

TEST(PageText, EachProviderAgainstFixture)
{
    const QString templ = QString::fromUtf8(readAll(FLOTAR_SOURCE_DIR "/tests/map/fixtures/fixture.htm"));
    ASSERT_FALSE(templ.isEmpty());
    MapPageValues v;
    v.kodanar = "abc";
    v.ip = "8889";
    v.width = 370;
    v.height = 300;
    v.zoom = 5;
    v.centerLat = 46.05;
    v.centerLon = 14.51;
    const QString head = "<html>\r\nkodanar='abc'; ip='8889'; tip='S'; dvoklik=0;\r\nsize 370x300 at 15/45 zoom 5\r\n";
    const struct { const char *provider, *mapType, *cls, *rest; } cases[] = {
        {"google", "ROADMAP", "google",
         "opts { mapTypeId: google.maps.MapTypeId.ROADMAP }\r\n<#MAPSTR>\r\nadd(<#MAP>)\r\n"
         "map.setCenter(new google.maps.LatLng(46.05, 14.51) );map.setZoom(5);;\r\n</html>\r\n"},
        {"yahoo", "YAHOO_MAP_REG", "OpenLayers.LonLat",
         "opts { yahoo.type=YAHOO_MAP_REG; }\r\nvar yahoo = new OpenLayers.Layer.Yahoo( \"Yahoo\");\r\nadd(yahoo)\r\n"
         "map.setCenter(new OpenLayers.LonLat(14.51, 46.05), 5 );;\r\n</html>\r\n"},
        {"mapnik", "", "OpenStreetMaps",
         "opts {  }\r\nmapnik = new OpenLayers.Layer.OSM.Mapnik(\"Mapnik\");\r\nadd(mapnik)\r\n"
         "lat=46.05;lon=14.51; var lonLat = new OpenLayers.LonLat(lon, lat).transform(new OpenLayers.Projection(\"EPSG:4326\"), "
         "map.getProjectionObject());map.setCenter (lonLat, 5);;\r\n</html>\r\n"},
    };
    for (const auto &c : cases) {
        v.provider = c.provider;
        v.mapType = c.mapType;
        v.latLngClass = c.cls;
        EXPECT_EQ(buildMapPage(templ, v), head + c.rest) << c.provider;
    }
    EXPECT_EQ(templateFileName("google"), "mapgd.htm");
    EXPECT_EQ(templateFileName("yahoo"), "mapgdl.htm");
    EXPECT_EQ(templateFileName("mapnik"), "mapgdl.htm");
}

TEST(PageText, IniValuesCannotLeaveTheirString)
{
    MapPageValues v;
    v.kodanar = "x';alert(1);//";
    v.ip = "a\\b</script>";
    v.doubleClick = true;
    EXPECT_EQ(buildMapPage("<#KODANAR>|<#IP>|<#DVOKLIK>", v),
              "kodanar='x\\';alert(1);//';|ip='a\\\\b\\u003c/script>';|dvoklik=1\r\n");
}

// ---- world file and JPEG -----------------------------------------------

TEST(RasterFiles, WorldFileFromTemplate)
{
    QString text;
    EXPECT_FALSE(worldFileText({"1", "0", "0", "-1", "0"}, 1, 2, &text));
    // lines 5 and 6: the centre of the upper-left pixel, half a pixel in from the corner
    ASSERT_TRUE(worldFileText({"1", "0", "0", "-1", "7", "8"}, 1133078.409671111 - 185, 745609.5, &text));
    EXPECT_EQ(text, "1\r\n0\r\n0\r\n-1\r\n1132893.90967111\r\n745609\r\n");
    ASSERT_TRUE(worldFileText({"2", "0", "0", "-4", "7", "8"}, 10, 20, &text));
    EXPECT_EQ(text, "2\r\n0\r\n0\r\n-4\r\n11\r\n18\r\n");

    QTemporaryDir dir;
    QStringList lines;
    EXPECT_FALSE(loadWorldTemplate(dir.path(), &lines));
    writeFile(dir.filePath("image1.jgw"), "1\n0\n0\n-1\n5\n6\n");
    ASSERT_TRUE(loadWorldTemplate(dir.path(), &lines));
    EXPECT_EQ(lines.last(), "6");
    writeFile(dir.filePath("def.jgw"), "1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n");
    ASSERT_TRUE(loadWorldTemplate(dir.path(), &lines));
    EXPECT_EQ(lines, QStringList({"1", "0", "0", "-1", "0", "0"}));
}

TEST(RasterFiles, JpegColourAndGrayscale)
{
    QTemporaryDir dir;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    ASSERT_TRUE(writeJpeg(img, dir.filePath("c.jpg"), false));
    ASSERT_TRUE(writeJpeg(img, dir.filePath("g.jpg"), true));
    const QImage c(dir.filePath("c.jpg")), g(dir.filePath("g.jpg"));
    ASSERT_EQ(c.size(), img.size());
    EXPECT_FALSE(c.allGray());
    EXPECT_GT(qRed(c.pixel(20, 15)), 150);
    ASSERT_EQ(g.size(), img.size());
    EXPECT_TRUE(g.allGray());
    QString error;
    EXPECT_FALSE(writeJpeg(img, dir.filePath("no/such/dir/x.jpg"), false, &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- page build and statements with a fake browser ---------------------

class BridgeTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MapWindowState f;
    MapPageState page;
    FakeBrowser browser;
    MapWindowHooks hooks;
    qint64 now = 0;
    int waits = 0;
    QStringList messages, busy;
    QList<MapErrorReport> errors;
    int closes = 0;
    int zoomBar = -1;

    void SetUp() override
    {
        hooks.tickCount = [this] { return now; };
        hooks.waitStep = [this] { ++waits; now += 10; };
        hooks.messageBox = [this](const QString &m) { messages << m; };
        hooks.setBusy = [this](bool b) { busy << (b ? "on" : "off"); };
        hooks.showError = [this](const MapErrorReport &e) { errors << e; };
        hooks.closeError = [this] { ++closes; };
        hooks.setZoomBar = [this](int z) { zoomBar = z; };
    }
    void putTemplate(const char *name)
    {
        QFile::copy(FLOTAR_SOURCE_DIR "/tests/map/fixtures/fixture.htm", dir.filePath(name));
    }
};

TEST_F(BridgeTest, BuildWritesPageWithCrLfAndWaitsOnlyTheFirstTime)
{
    putTemplate("mapgd.htm");
    writeFile(dir.filePath("cltcom.ini"), "[TFcom]\r\nEkodanar_Text=kod\r\nEport_Text=8889\r\n");
    MapPageBridge bridge(f, page, browser, hooks, dir.path());
    f.Zoom = 0;
    f.CenterLat = 46;
    f.CenterLon = 14;
    f.SentLat = 1;
    f.SentLon = 2;
    ASSERT_FALSE(QFile::exists(dir.filePath("mapg.htm"))); // a fresh install has none
    bridge.Setmapg();
    const QByteArray written = readAll(dir.filePath("mapg.htm"));
    EXPECT_TRUE(written.startsWith("<html>\r\nkodanar='kod'; ip='8889'; tip='S'; dvoklik=0;\r\nsize 370x300 at 15/45 zoom 0\r\n"));
    EXPECT_TRUE(written.contains("LatLng(1, 2) );map.setZoom(0);;\r\n")) << written.constData(); // last sent centre
    EXPECT_EQ(written.count("\r\n"), written.count("\n"));
    ASSERT_EQ(browser.navigated.size(), 1);
    EXPECT_EQ(browser.navigated[0], QDir(dir.path()).absoluteFilePath("mapg.htm"));
    // nothing announced itself: waited the full 20000 ms
    EXPECT_GE(now, 20000);
    EXPECT_LT(now, 20100);
    EXPECT_TRUE(page.PageLoaded);
    EXPECT_FALSE(f.PageBuilding);
    EXPECT_TRUE(f.ForceRedraw);
    EXPECT_EQ(f.Zoom, 13);
    EXPECT_EQ(zoomBar, 13);
    EXPECT_EQ(f.PageWidth, 370);
    EXPECT_EQ(f.RasterHeight, 300);
    EXPECT_EQ(busy, QStringList({"on", "off"}));

    // A rebuild after a resize writes the wanted centre and does not wait.
    waits = 0;
    f.PageRebuild = true;
    f.ResizePending = true;
    bridge.Setmapg();
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(readAll(dir.filePath("mapg.htm")).contains("LatLng(46, 14) );map.setZoom(13);;"));
    EXPECT_EQ(f.SentLat, 46);
    EXPECT_FALSE(f.PageRebuild);
    EXPECT_FALSE(f.ResizePending);
}

TEST_F(BridgeTest, FirstBuildEndsOnLoadEcho)
{
    putTemplate("mapgdl.htm");
    f.Provider = "mapnik";
    int steps = 0;
    hooks.waitStep = [&] {
        now += 10;
        if (++steps == 3)
            TMyExternal::HandlePageText(page, "xxLoadEchoxx");
    };
    MapPageBridge bridge(f, page, browser, hooks, dir.path());
    bridge.Setmapg();
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(readAll(dir.filePath("mapg.htm")).contains("kodanar=''; ip='';")); // no cltcom.ini
}

TEST_F(BridgeTest, ProgramEndingDuringTheFirstWaitEndsItAtOnce)
{
    // After the application's exit no event runs any more: the page cannot
    // announce itself, and a wait that went on would only spin.
    putTemplate("mapgd.htm");
    hooks.waitStep = nullptr;
    hooks.tickCount = nullptr;
    MapPageBridge bridge(f, page, browser, hooks, dir.path());
    bridge.setFirstLoadWait(60000); // a wait that went on would run into this
    QCoreApplication::exit(0);
    QElapsedTimer t;
    t.start();
    bridge.Setmapg();
    const qint64 took = t.elapsed();
    // the application's own loop clears the exit for the tests after this one
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_LT(took, 60000);
    EXPECT_FALSE(page.PageLoaded);
    EXPECT_FALSE(bridge.isWaiting());
}

TEST_F(BridgeTest, WindowClosedDuringAWaitEndsItQuietly)
{
    // Events processed in the waits may close the map window and its pieces.
    putTemplate("mapgd.htm");
    std::unique_ptr<MapPageBridge> bridge;
    int steps = 0;
    hooks.waitStep = [&] {
        now += 10;
        if (++steps == 3)
            bridge.reset();
    };
    bridge = std::make_unique<MapPageBridge>(f, page, browser, hooks, dir.path());
    bridge->Setmapg();
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(page.PageLoaded);

    steps = 0;
    page.PageLoaded = true;
    f.PageBuilding = false;
    bridge = std::make_unique<MapPageBridge>(f, page, browser, hooks, dir.path());
    EXPECT_EQ(bridge->Geocode("Ljubljana"), QString());
    EXPECT_EQ(steps, 3);
}

TEST_F(BridgeTest, MissingTemplateAndRefusedPage)
{
    f.Provider = "yahoo";
    f.Zoom = 7;
    MapPageBridge bridge(f, page, browser, hooks, dir.path());
    bridge.Setmapg();
    EXPECT_EQ(messages, QStringList({"Script ne obstaja: mapgdl.htm!"}));
    EXPECT_TRUE(f.PageBuilding);
    EXPECT_EQ(f.Zoom, 7);
    EXPECT_TRUE(browser.navigated.isEmpty());

    putTemplate("mapgdl.htm");
    writeFile(dir.filePath("mapg.htm"), "old");
    QString asked;
    hooks.mayWritePage = [&](const QString &path) { asked = path; return false; }; // the user keeps it read-only
    MapPageBridge refusing(f, page, browser, hooks, dir.path());
    busy.clear();
    refusing.Setmapg();
    EXPECT_EQ(asked, dir.filePath("mapg.htm"));
    EXPECT_EQ(readAll(dir.filePath("mapg.htm")), "old");
    EXPECT_TRUE(browser.navigated.isEmpty());
    EXPECT_TRUE(f.PageBuilding);
    EXPECT_EQ(busy, QStringList({"on"})); // stays busy until a build completes
    EXPECT_EQ(f.Zoom, 7);
}

TEST_F(BridgeTest, StatementsRefusedErrorsReportedAnswersRead)
{
    MapPageBridge bridge(f, page, browser, hooks, dir.path());
    bridge.RunScript("klop;"); // no page yet
    page.PageLoaded = true;
    f.PageBuilding = true;
    bridge.RunScript("klop;"); // a build runs
    f.PageBuilding = false;
    bridge.RunScript("");
    EXPECT_TRUE(browser.scripts.isEmpty());

    browser.answer = [](const QString &s) -> QVariant {
        return s.contains("boom") ? QString("Eboom is not defined") : QString();
    };
    bridge.RunScript("boom();");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "Skriptna napaka");
    EXPECT_EQ(errors[0].key, "map_3");
    EXPECT_TRUE(errors[0].reloadButton);
    EXPECT_FALSE(errors[0].spinner);
    EXPECT_EQ(errors[0].message,
              "Opis: boom is not defined, cmd: boom();. Če se napaka ponavlja pritisnite gumb \"obnovi karto\" ");
    EXPECT_EQ(closes, 0);
    bridge.CenterMap(13, 46.05, 14.51);
    EXPECT_EQ(closes, 1);
    // the statement reaches the page as a string literal inside a guard
    EXPECT_TRUE(browser.scripts.last().contains(jsonStringLiteral(centerScript("GLatLng", 13, 46.05, 14.51))));

    browser.answer = [this](const QString &s) -> QVariant {
        if (s.contains("getPos"))
            TMyExternal::HandlePageText(page, "point(46.05,14.51);");
        return QString();
    };
    page.PageAnswer = "old";
    EXPECT_EQ(bridge.Geocode("46.05, 14.51"), "point(46.05,14.51);");
    browser.answer = nullptr;
    now = 0;
    EXPECT_EQ(bridge.Geocode("nowhere"), "");
    EXPECT_GT(now, 2000);
    EXPECT_LT(now, 2100);
}

TEST(PageText, PageTextHandling)
{
    MapPageState s;
    s.PageAnswer = "keep";
    TMyExternal::HandlePageText(s, "the LoadEcho");
    EXPECT_TRUE(s.PageLoaded);
    EXPECT_EQ(s.PageAnswer, "keep");
    s.PageLoaded = false;
    TMyExternal::HandlePageText(s, "loadecho");
    EXPECT_FALSE(s.PageLoaded);
    EXPECT_EQ(s.PageAnswer, "loadecho");
    TMyExternal::HandlePageText(s, "");
    EXPECT_EQ(s.PageAnswer, "");
}

// ---- the grab cycle ----------------------------------------------------

class CycleTest : public BridgeTest
{
protected:
    FakeViewer viewer;
    QStringList drawn;
    std::unique_ptr<MapPageBridge> bridge;
    std::unique_ptr<MapRasterCycle> cycle;

    void SetUp() override
    {
        BridgeTest::SetUp();
        hooks.drawHistory = [this] { drawn << "history"; };
        hooks.drawStates = [this] { drawn << "states"; };
        hooks.drawStops = [this] { drawn << "stops"; };
        hooks.drawExtentLayer = [this] { drawn << "extent"; };
        hooks.drawLocalLayers = [this] { drawn << "local"; };
        putTemplate("mapgd.htm");
        page.PageLoaded = true; // builds here do not wait
        bridge = std::make_unique<MapPageBridge>(f, page, browser, hooks, dir.path());
        cycle = std::make_unique<MapRasterCycle>(f, page, *bridge, browser, viewer, hooks, dir.path());
        f.WorldTemplate = QStringList({"1", "0", "0", "-1", "0", "0"});
        bridge->Setmapg();
        browser.picture = QImage(400, 330, QImage::Format_RGB32);
        browser.picture.fill(Qt::white);
        browser.scripts.clear();
        viewer.extent = {10, 20, 380, 320};
    }
    int exports() const { return viewer.loaded.size(); }
};

TEST_F(CycleTest, CentringStartsGrabsThatBackOffAndExportOnlyChanges)
{
    f.CenterLat = 46.0569;
    f.CenterLon = 14.5058;
    cycle->setmap();
    ASSERT_EQ(browser.scripts.size(), 1);
    EXPECT_TRUE(browser.scripts[0].contains("LatLng(46.0569, 14.5058) );map.setZoom(13);"));
    EXPECT_EQ(page.GrabBackoff, 1);
    EXPECT_TRUE(cycle->googleTimer().isActive());
    EXPECT_EQ(cycle->googleTimer().interval(), 1);
    EXPECT_FALSE(f.RestartGrab);
    EXPECT_TRUE(f.CenterMoved);
    EXPECT_EQ(f.SentLat, 46.0569);

    cycle->setmap(); // nothing changed: nothing sent
    EXPECT_EQ(browser.scripts.size(), 1);

    cycle->googleTimerTimer(); // first grab: exported
    EXPECT_EQ(cycle->googleTimer().interval(), 121);
    EXPECT_TRUE(cycle->googleTimer().isActive());
    EXPECT_EQ(exports(), 1);
    EXPECT_EQ(f.RasterZoom, 13);
    EXPECT_TRUE(QFile::exists(dir.filePath("image1.bmp")));
    EXPECT_EQ(QImage(dir.filePath("image1.jpg")).size(), QSize(370, 300));
    double x, y;
    LatLonToPixel(13, 46.0569, 14.5058, x, y);
    EXPECT_DOUBLE_EQ(f.RasterX0, x - 185);
    EXPECT_DOUBLE_EQ(f.RasterY0, y - 150);
    EXPECT_FALSE(f.CenterMoved);
    EXPECT_EQ(drawn, QStringList({"states", "local", "history", "stops", "extent"}));
    EXPECT_EQ(viewer.zorder["image1.jpg"], 1000);
    EXPECT_EQ(viewer.visible.XMax, 380);
    EXPECT_EQ(f.RasterExtent.XMin, 10 - 370.0 * 100000);
    EXPECT_EQ(f.RasterExtent.YMax, 320 + 300.0 * 100000);
    // top two rows and left two columns take the viewer's background
    EXPECT_EQ(f.LastGrab.pixel(0, 100) & 0xFFFFFF, 0xE9E9E9u);
    EXPECT_EQ(f.LastGrab.pixel(1, 100) & 0xFFFFFF, 0xE9E9E9u);
    EXPECT_EQ(f.LastGrab.pixel(100, 1) & 0xFFFFFF, 0xE9E9E9u);
    EXPECT_EQ(f.LastGrab.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);

    drawn.clear();
    cycle->googleTimerTimer(); // the same picture: no files, no redraw
    EXPECT_EQ(exports(), 1);
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_EQ(cycle->googleTimer().interval(), 181);

    f.OverlaysDirty = true;
    cycle->googleTimerTimer(); // unchanged but dirty: overlays only
    EXPECT_EQ(exports(), 1);
    EXPECT_EQ(drawn, QStringList({"history", "states", "stops", "extent"}));
    EXPECT_FALSE(f.OverlaysDirty);

    browser.picture.setPixel(200, 200, qRgb(0, 0, 0));
    cycle->googleTimerTimer(); // one pixel changed
    EXPECT_EQ(exports(), 2);

    // a sending centring resets the back-off; the timer restarts only once per grab
    f.CenterLat = 46.1;
    cycle->setmap();
    EXPECT_EQ(cycle->googleTimer().interval(), 1);
    EXPECT_EQ(page.GrabBackoff, 1);
    cycle->googleTimer().setInterval(500);
    f.CenterLat = 46.2;
    cycle->setmap();
    EXPECT_EQ(cycle->googleTimer().interval(), 500);
    EXPECT_EQ(page.GrabBackoff, 1);
}

TEST_F(CycleTest, UnchangedPictureOfANewCentreOrZoomIsExportedThere)
{
    // A plain stretch of land photographs the same at every centre: the raster
    // must still move with the centre, or the overlays land on the old place.
    f.CenterLat = 46.0569;
    f.CenterLon = 14.5058;
    cycle->setmap();
    cycle->googleTimerTimer();
    ASSERT_EQ(exports(), 1);

    f.CenterLon = 14.6;
    cycle->setmap();
    cycle->googleTimerTimer(); // the same white picture, another centre
    EXPECT_EQ(exports(), 2);
    double x, y;
    LatLonToPixel(13, 46.0569, 14.6, x, y);
    EXPECT_DOUBLE_EQ(f.RasterX0, x - 185);

    f.Zoom = 12;
    cycle->setmap();
    cycle->googleTimerTimer(); // and another zoom
    EXPECT_EQ(exports(), 3);
    EXPECT_EQ(f.RasterZoom, 12);

    cycle->googleTimerTimer(); // nothing new: no export
    EXPECT_EQ(exports(), 3);
}

TEST_F(CycleTest, PageThatDrewNothingIsNotGrabbedAndUnchangedFilesAreNotWritten)
{
    browser.tellsFrames = true;
    f.CenterLat = 46.0569;
    f.CenterLon = 14.5058;
    cycle->setmap();
    cycle->googleTimerTimer(); // the first grab is always taken
    ASSERT_EQ(browser.captures, 1);
    ASSERT_EQ(exports(), 1);

    // nothing drawn since: no grab, the back-off goes on as for a grab
    cycle->googleTimerTimer();
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.captures, 1);
    EXPECT_EQ(exports(), 1);
    EXPECT_EQ(cycle->googleTimer().interval(), 241);
    drawn.clear();
    f.OverlaysDirty = true;
    cycle->googleTimerTimer(); // dirty overlays are still redrawn
    EXPECT_EQ(browser.captures, 1);
    EXPECT_EQ(drawn, QStringList({"history", "states", "stops", "extent"}));

    // a new centre on a page that has not drawn yet: the raster moves there,
    // its pictures stay as they are on disk (the same bytes), the world file
    // is written anew
    auto putMarker = [this](const char *name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("unchanged");
    };
    putMarker("image1.bmp");
    putMarker("image1.jpg");
    const QByteArray world = readAll(dir.filePath("image1.jgw"));
    f.CenterLon = 14.6;
    cycle->setmap();
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.captures, 1);
    EXPECT_EQ(exports(), 2);
    EXPECT_EQ(readAll(dir.filePath("image1.bmp")), "unchanged");
    EXPECT_EQ(readAll(dir.filePath("image1.jpg")), "unchanged");
    EXPECT_NE(readAll(dir.filePath("image1.jgw")), world);
    double x, y;
    LatLonToPixel(13, 46.0569, 14.6, x, y);
    EXPECT_DOUBLE_EQ(f.RasterX0, x - 185);

    // the page draws the new place: grabbed, changed, every file written
    browser.frameDrawn = true;
    browser.picture.fill(Qt::gray);
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.captures, 2);
    EXPECT_EQ(exports(), 3);
    EXPECT_EQ(QImage(dir.filePath("image1.jpg")).size(), QSize(370, 300));
    EXPECT_NE(readAll(dir.filePath("image1.bmp")), "unchanged");

    // a picture file gone from the folder is written again
    QFile::remove(dir.filePath("image1.jpg"));
    f.CenterLon = 14.7;
    cycle->setmap();
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.captures, 2);
    EXPECT_EQ(QImage(dir.filePath("image1.jpg")).size(), QSize(370, 300));
}

TEST_F(CycleTest, FixedMapKeepsCentrePendingAndRedrawsOverlays)
{
    f.MapFixed = true;
    f.ForceRedraw = false;
    f.CenterLat = 10;
    cycle->setmap();
    EXPECT_TRUE(browser.scripts.isEmpty());
    EXPECT_EQ(f.SentLat, 0);
    EXPECT_EQ(drawn, QStringList({"history", "states", "stops", "extent"}));
    f.ForceRedraw = true; // the user's own zoom moves a fixed map
    cycle->setmap();
    EXPECT_EQ(browser.scripts.size(), 1);
    EXPECT_EQ(f.SentLat, 10);

    page.MapRedraw = true;
    f.MapFixed = false;
    drawn.clear();
    cycle->setmap();
    EXPECT_EQ(drawn, QStringList({"history", "states", "stops", "extent"}));
    EXPECT_FALSE(page.MapRedraw);
}

TEST_F(CycleTest, ResizeRebuildsAfterQuietPeriodAndBrowserResizeAtOnce)
{
    f.CenterLat = 45.5;
    f.ForceRedraw = false;
    now = 1000;
    cycle->gisResize();
    f.CenterLon = 13.1;
    cycle->setmap(); // idle while a rebuild is due
    EXPECT_TRUE(browser.scripts.isEmpty());
    now = 1500;
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.captures, 0);
    EXPECT_EQ(browser.navigated.size(), 1);
    now = 1501;
    cycle->googleTimerTimer(); // quiet for more than 500 ms: rebuilt with the wanted centre
    EXPECT_EQ(browser.navigated.size(), 2);
    EXPECT_TRUE(readAll(dir.filePath("mapg.htm")).contains("LatLng(45.5, 13.1)"));
    EXPECT_FALSE(f.ResizePending);
    EXPECT_EQ(browser.scripts.size(), 1); // and centred (a build forces it)
    EXPECT_EQ(browser.captures, 0);

    browser.browserSize = QSize(500, 430);
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.navigated.size(), 3);
    EXPECT_EQ(f.RasterWidth, 470);
    cycle->googleTimerTimer();
    EXPECT_EQ(browser.captures, 1);
}

TEST_F(CycleTest, GrabTicksWaitWhileAPageLoads)
{
    // The first page of the run is still loading; the grab timer was started
    // by a centring and fires inside the build's wait, the viewer was resized.
    page.PageLoaded = false;
    MapRasterCycle *inner = nullptr;
    hooks.waitStep = [&] {
        now += 10;
        if (inner)
            inner->googleTimerTimer();
        if (now == 1000)
            TMyExternal::HandlePageText(page, "LoadEcho");
    };
    MapPageBridge b(f, page, browser, hooks, dir.path());
    MapRasterCycle c(f, page, b, browser, viewer, hooks, dir.path());
    inner = &c;
    now = 0;
    f.ResizePending = true;
    f.ResizeTick = -10000;
    browser.navigated.clear();
    b.Setmapg();
    // no second build inside the first, no photograph of a half-loaded page
    EXPECT_EQ(browser.navigated.size(), 1);
    EXPECT_EQ(browser.captures, 0);
    EXPECT_EQ(exports(), 0);
    EXPECT_EQ(now, 1000);
    inner = nullptr;
    c.googleTimerTimer(); // after the build grabs go on
    EXPECT_EQ(browser.captures, 1);
    EXPECT_EQ(exports(), 1);
}

TEST_F(CycleTest, NewSizeIsExportedWithoutCompareAndFailuresAreQuiet)
{
    cycle->googleTimerTimer();
    EXPECT_EQ(exports(), 1);
    f.RasterWidth = 300; // same picture, other size
    cycle->googleTimerTimer();
    EXPECT_EQ(exports(), 2);
    EXPECT_EQ(QImage(dir.filePath("image1.jpg")).width(), 300);

    // black and white: the JPEG is gray, the BMP keeps its colour
    browser.picture.fill(QColor(200, 20, 20));
    f.BlackWhite = true;
    cycle->googleTimerTimer();
    EXPECT_TRUE(QImage(dir.filePath("image1.jpg")).allGray());
    EXPECT_FALSE(QImage(dir.filePath("image1.bmp")).allGray());

    // no world-file template: pictures written, raster never reloaded
    f.WorldTemplate.clear();
    browser.picture.fill(Qt::blue);
    cycle->googleTimerTimer();
    EXPECT_EQ(exports(), 3);

    // a raster the viewer cannot open: message, extent steps skipped
    f.WorldTemplate = QStringList({"1", "0", "0", "-1", "0", "0"});
    viewer.failLoad = true;
    viewer.visible = {};
    browser.picture.fill(Qt::green);
    cycle->googleTimerTimer();
    EXPECT_EQ(messages.last(), QString("File can't be open") + QChar(13) + "bad file");
    EXPECT_EQ(viewer.visible.XMax, 0);
    EXPECT_TRUE(cycle->googleTimer().isActive());
}

TEST(Compare, CountsEveryPixelByItsColourAlone)
{
    QImage a(4, 3, QImage::Format_RGB32);
    a.fill(Qt::red);
    struct Case
    {
        const char *name;
        QImage::Format format;
        int alpha;  // of every pixel of b
        int changed; // pixels of b given another colour
    };
    const Case cases[] = {
        {"grab format, one line differs", QImage::Format_RGB32, 255, 2},
        {"alpha ignored", QImage::Format_ARGB32, 0, 0},
        {"alpha ignored, two differ", QImage::Format_ARGB32, 7, 2},
        {"other format", QImage::Format_RGB888, 255, 2},
        {"other format, same", QImage::Format_RGB888, 255, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage b(4, 3, QImage::Format_ARGB32);
        b.fill(QColor(255, 0, 0, c.alpha));
        if (c.changed) {
            b.setPixel(0, 0, qRgba(254, 0, 0, c.alpha));
            b.setPixel(3, 0, qRgba(0, 0, 0, c.alpha));
        }
        if (c.format != QImage::Format_ARGB32)
            b = b.convertToFormat(c.format);
        int total, equal, different;
        ASSERT_TRUE(MapRasterCycle::CompareBitmaps(a, b, total, equal, different));
        EXPECT_EQ(total, 12);
        EXPECT_EQ(equal, 12 - c.changed);
        EXPECT_EQ(different, c.changed);
    }
    int total, equal, different;
    ASSERT_TRUE(MapRasterCycle::CompareBitmaps(a, a, total, equal, different));
    EXPECT_EQ(equal, 12);
    EXPECT_FALSE(MapRasterCycle::CompareBitmaps(a, QImage(3, 4, QImage::Format_RGB32), total, equal, different));
}

TEST_F(CycleTest, ExportLoadsIntoTheGisViewer)
{
    GisViewer gis;
    gis.resize(400, 330);
    GisMapRasterViewer adapter(&gis);
    MapRasterCycle real(f, page, *bridge, browser, adapter, hooks, dir.path());
    gis.addLayer(std::make_unique<GisLayerVector>("Stanje"));
    f.Zoom = 13;
    f.CenterLat = 46.0569;
    f.CenterLon = 14.5058;
    real.setmap();
    real.googleTimerTimer();
    real.googleTimerTimer(); // same picture: no second load
    browser.picture.fill(Qt::black);
    real.googleTimerTimer(); // reloaded in place
    ASSERT_EQ(gis.layerCount(), 2);
    EXPECT_EQ(gis.layerAt(0)->name(), "image1.jpg");
    EXPECT_EQ(gis.layerAt(1)->name(), "Stanje");
    // the raster covers its 370 x 300 global pixels from its upper-left corner
    const GisExtent e = gis.layerAt(0)->extent();
    EXPECT_NEAR(e.xMin, f.RasterX0, 1e-6);
    EXPECT_NEAR(e.width(), 370, 1e-6);
    EXPECT_NEAR(e.yMax, f.RasterY0, 1e-6);
    EXPECT_NEAR(e.height(), 300, 1e-6);
    EXPECT_NEAR(f.RasterExtent.XMin, e.xMin - 370.0 * 100000, 1);

    QString error;
    EXPECT_FALSE(adapter.loadRasterLayer(dir.filePath("missing.jpg"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CycleTest, OverlayAtAProjectedPointLandsOnItsRasterPixel)
{
    // The page shows a dark block at page pixels 100..109 x 50..59; an overlay
    // drawn at the block's middle must sit on the block's middle in the viewer.
    browser.picture.fill(Qt::white);
    for (int y = 50; y < 60; ++y)
        for (int x = 100; x < 110; ++x)
            browser.picture.setPixel(x, y, qRgb(0, 0, 0));
    GisViewer gis;
    gis.resize(370, 300);
    GisMapRasterViewer adapter(&gis);
    MapRasterCycle real(f, page, *bridge, browser, adapter, hooks, dir.path());
    f.Zoom = 13;
    f.CenterLat = 46.0569;
    f.CenterLon = 14.5058;
    real.setmap();
    real.googleTimerTimer();
    ASSERT_NE(gis.findLayer("image1.jpg"), nullptr);

    // global pixel of the block's middle, shown by the mirror rule
    const double gx = f.RasterX0 + 105, gy = f.RasterY0 + 55;
    const QPointF s = gis.mapToScreen(QPointF(gx, 2 * f.RasterY0 - gy));
    EXPECT_NEAR(s.x(), 105, 1e-6);
    EXPECT_NEAR(s.y(), 55, 1e-6);
    // and the raster's pixels are there: dark just inside the block, light just outside
    const QImage shown = gis.renderToImage();
    auto dark = [&](double x, double y) { return qGray(shown.pixel(int(std::floor(x)), int(std::floor(y)))) < 100; };
    for (double d : {-4.6, 4.6}) {
        EXPECT_TRUE(dark(s.x() + d, s.y())) << d;
        EXPECT_TRUE(dark(s.x(), s.y() + d)) << d;
    }
    for (double d : {-5.4, 5.4}) {
        EXPECT_FALSE(dark(s.x() + d, s.y())) << d;
        EXPECT_FALSE(dark(s.x(), s.y() + d)) << d;
    }
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
