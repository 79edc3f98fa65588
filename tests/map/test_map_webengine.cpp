// The shipped offline page in Qt WebEngine: it loads without network and
// announces itself, reaches the program through window.external, and after
// a centre statement a marker at a known position lands in the exported
// raster where the projection puts it, for each form of the centre statement;
// the browser tells when the page has drawn since the last grab.
#include <gtest/gtest.h>

#include "browserhost.h"
#include "fakes.h"
#include "mappagebridge.h"
#include "mappagestate.h"
#include "maprastercycle.h"
#include "pagebuilder.h"
#include "projection.h"
#include "rasterfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cmath>

using namespace flotar;

namespace {

const char *const PageFiles[] = {"mapgd.htm", "mapgdl.htm", "flotarmap.js", "world.js", "OpenLayers.js"};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processes events until cond holds or timeoutMs passed.
bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        spin(10);
    }
    return true;
}

struct Marker
{
    bool found = false;
    double x = 0, y = 0; // centre in continuous raster coordinates
};

// The magenta marker's centre of mass.
Marker findMarker(const QImage &img)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int w = std::min(qRed(p), qBlue(p)) - qGreen(p);
            if (w > 60) {
                sx += w * (x + 0.5);
                sy += w * (y + 0.5);
                n += w;
            }
        }
    Marker m;
    if (n > 0) {
        m.found = true;
        m.x = sx / n;
        m.y = sy / n;
    }
    return m;
}

class MapPageInBrowser : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MapPageState page;
    MapWindowState f;
    MapWindowHooks hooks;
    FakeViewer viewer;
    QList<MapErrorReport> errors;
    std::unique_ptr<QWebEngineView> view;
    std::unique_ptr<WebEngineMapBrowser> browser;
    std::unique_ptr<MapPageBridge> bridge;
    std::unique_ptr<MapRasterCycle> cycle;

    void SetUp() override
    {
        for (const char *name : PageFiles)
            ASSERT_TRUE(QFile::copy(QStringLiteral(FLOTAR_BINARY_DIR "/app/") + name, dir.filePath(name))) << name;
        ASSERT_TRUE(loadWorldTemplate(QStringLiteral(FLOTAR_SOURCE_DIR "/resources"), &f.WorldTemplate));
        hooks.showError = [this](const MapErrorReport &e) { errors << e; };
        view = std::make_unique<QWebEngineView>();
        view->resize(400, 330);
        view->show();
        browser = std::make_unique<WebEngineMapBrowser>(view.get(), page);
        bridge = std::make_unique<MapPageBridge>(f, page, *browser, hooks, dir.path());
        cycle = std::make_unique<MapRasterCycle>(f, page, *bridge, *browser, viewer, hooks, dir.path());
    }
    void TearDown() override
    {
        cycle.reset();
        bridge.reset();
        browser.reset();
        view.reset();
    }

    // Builds the page for a provider and waits until it runs.
    void build(const QString &provider, const QString &mapType, const QString &cls)
    {
        f.Provider = provider;
        f.MapType = mapType;
        page.LatLngClass = cls;
        QElapsedTimer t;
        t.start();
        bridge->Setmapg();
        ASSERT_LT(t.elapsed(), 15000) << "the page did not announce itself";
        ASSERT_TRUE(waitFor([this] { return f.DownloadCount >= 1; }, 15000));
    }

    // Centres the page, places the marker, grabs until the export shows it,
    // and checks where it landed.
    void checkAlignment(int zoom, double lat, double lon, double markerLat, double markerLon, const QString &shot)
    {
        f.Zoom = zoom;
        f.CenterLat = lat;
        f.CenterLon = lon;
        f.ForceRedraw = true;
        cycle->setmap();
        cycle->googleTimer().stop(); // the test drives the grabs
        bool placed = false;
        browser->runScript(QStringLiteral(
            "(function(){var l=new OpenLayers.Layer.Vector('test',{renderers:['Canvas']});"
            "l.addFeatures([new OpenLayers.Feature.Vector(new OpenLayers.Geometry.Point(%1,%2).transform("
            "new OpenLayers.Projection('EPSG:4326'),map.getProjectionObject()),{},"
            "{pointRadius:4,fillColor:'#ff00ff',fillOpacity:1,strokeWidth:0})]);"
            "if(window.testLayer)map.ol.removeLayer(window.testLayer);window.testLayer=l;map.ol.addLayer(l);"
            "return map.ol.getZoom();})()").arg(markerLon, 0, 'g', 15).arg(markerLat, 0, 'g', 15),
            [&](const QVariant &v) { placed = true; EXPECT_EQ(v.toInt(), zoom); });
        ASSERT_TRUE(waitFor([&] { return placed; }, 5000));

        double mx, my;
        LatLonToPixel(zoom, markerLat, markerLon, mx, my);
        Marker m;
        QImage exported;
        const bool ok = waitFor([&] {
            cycle->googleTimerTimer();
            cycle->googleTimer().stop();
            exported = QImage(dir.filePath("image1.bmp"));
            m = findMarker(exported);
            return m.found && std::abs(f.RasterX0 + m.x - mx) <= 1 && std::abs(f.RasterY0 + m.y - my) <= 1;
        }, 8000);
        const QByteArray shots = qgetenv("FLOTAR_MAP_SHOTS");
        if (!shots.isEmpty())
            exported.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + shot + QStringLiteral(".png"));
        ASSERT_TRUE(m.found) << shot.toStdString();
        EXPECT_TRUE(ok) << shot.toStdString() << ": marker at " << f.RasterX0 + m.x << "," << f.RasterY0 + m.y
                        << " expected " << mx << "," << my;
        EXPECT_EQ(f.RasterZoom, zoom);
        EXPECT_EQ(exported.size(), QSize(370, 300));
        // the world file places the raster: line 5 and 6 are the centre of
        // its upper-left pixel, half a pixel in from its corner
        QFile jgw(dir.filePath("image1.jgw"));
        ASSERT_TRUE(jgw.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = jgw.readAll().split('\n');
        ASSERT_GE(lines.size(), 6);
        EXPECT_NEAR(lines[4].trimmed().toDouble(), f.RasterX0 + 0.5, 1e-6);
        EXPECT_NEAR(lines[5].trimmed().toDouble(), f.RasterY0 - 0.5, 1e-6);
        EXPECT_TRUE(errors.isEmpty());
    }
};

} // namespace

TEST_F(MapPageInBrowser, GoogleFormAlignsAtTwoZooms)
{
    // a one-tile set: tile 17/11 at zoom 5, orange with a black square at 10..20
    ASSERT_TRUE(QDir(dir.path()).mkpath("tiles/5/17"));
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(255, 128, 0));
    for (int y = 10; y <= 20; ++y)
        for (int x = 10; x <= 20; ++x)
            tile.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(tile.save(dir.filePath("tiles/5/17/11.png")));

    build("google", "ROADMAP", "GLatLng");
    checkAlignment(13, 46.0569, 14.5058, 46.0612, 14.5301, "google-13");
    checkAlignment(5, 46.0569, 14.5058, 44.2, 17.9, "google-5");
    // the tile lies over the drawn world where its numbers put it (it loads
    // a little later; the next grabs export it)
    const int tx = int(std::floor(17 * 256 - f.RasterX0)), ty = int(std::floor(11 * 256 - f.RasterY0));
    QImage raster;
    waitFor([&] {
        cycle->googleTimerTimer();
        cycle->googleTimer().stop();
        raster = QImage(dir.filePath("image1.bmp"));
        return (raster.pixel(tx + 100, ty + 100) & 0xFFFFFF) == 0xFF8000u;
    }, 5000);
    ASSERT_TRUE(raster.rect().contains(tx + 100, ty + 100));
    EXPECT_EQ(raster.pixel(tx + 15, ty + 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(raster.pixel(tx + 100, ty + 100) & 0xFFFFFF, 0xFF8000u);
    EXPECT_NE(raster.pixel(tx - 3, ty + 100) & 0xFFFFFF, 0xFF8000u);
}

TEST_F(MapPageInBrowser, YahooFormAlignsAtTwoZooms)
{
    build("yahoo", "YAHOO_MAP_REG", "OpenLayers.LonLat");
    checkAlignment(13, 46.0569, 14.5058, 46.0512, 14.4877, "yahoo-13");
    checkAlignment(6, 51.5, -0.12, 52.8, 1.6, "yahoo-6");
}

TEST_F(MapPageInBrowser, MapnikFormAlignsAtTwoZooms)
{
    build("mapnik", "", "OpenStreetMaps");
    checkAlignment(13, 46.0569, 14.5058, 46.0490, 14.5213, "mapnik-13");
    checkAlignment(4, -33.87, 151.21, -30.0, 145.0, "mapnik-4");
}

TEST_F(MapPageInBrowser, TellsWhetherThePageDrewSinceTheLastGrab)
{
    build("google", "ROADMAP", "GLatLng");
    // grabbed until the page has settled
    ASSERT_TRUE(waitFor([this] {
        browser->capture();
        spin(300);
        return !browser->changedSinceCapture();
    }, 10000));
    spin(500);
    EXPECT_FALSE(browser->changedSinceCapture());
    // a move draws the page anew
    browser->runScript(QStringLiteral("map.setCenter(new google.maps.LatLng(45.5, 13.7));"), nullptr);
    EXPECT_TRUE(waitFor([this] { return browser->changedSinceCapture(); }, 5000));
    EXPECT_FALSE(browser->capture().isNull());
    EXPECT_FALSE(browser->changedSinceCapture());
}

TEST_F(MapPageInBrowser, CentreStatementAtTheSameZoomDrawsTheWorldOnce)
{
    // a following map gets a centre statement at every poll; each drew the
    // world twice, the second time for the zoom it already had
    build("google", "ROADMAP", "GLatLng");
    auto run = [this](const QString &script) {
        QVariant out;
        bool done = false;
        browser->runScript(script, [&](const QVariant &v) {
            out = v;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }, 5000));
        return out;
    };
    run(bridge->CenterScript(13, 46.0569, 14.5058));
    run(QStringLiteral("(function(){var b=map.ol.baseLayer,p=b.paint;window.paints=0;"
                       "b.paint=function(){window.paints++;return p.apply(this,arguments);};return true;})()"));
    run(bridge->CenterScript(13, 46.0570, 14.5059));
    EXPECT_EQ(run(QStringLiteral("window.paints")).toInt(), 1);
    run(bridge->CenterScript(12, 46.0570, 14.5059));
    EXPECT_EQ(run(QStringLiteral("map.ol.getZoom()")).toInt(), 12);
    EXPECT_GE(run(QStringLiteral("window.paints")).toInt(), 2);
}

TEST_F(MapPageInBrowser, ExternalObjectGeocodingErrorsAndClose)
{
    build("google", "SATELLITE", "google");
    EXPECT_TRUE(page.PageLoaded);
    // offline geocoding: a typed position is found, an address is not
    const QString hit = bridge->Geocode("46.05, 14.51");
    EXPECT_EQ(hit.mid(6, hit.size() - 8), "46.05,14.51");
    const QString miss = bridge->Geocode("Tržaška cesta 2'); window.external.showURL('x");
    EXPECT_TRUE(miss.mid(6, miss.size() - 8).contains("ot fou")) << miss.toStdString();
    // traffic and the map-type label's statement run without error
    bridge->RunScript(trafficScript(true));
    bridge->RunScript(trafficScript(false));
    bridge->RunScript(klopScript());
    spin(200);
    EXPECT_TRUE(errors.isEmpty());
    // a statement that throws is reported
    bridge->RunScript("noSuchFunction();");
    ASSERT_TRUE(waitFor([this] { return !errors.isEmpty(); }, 5000));
    EXPECT_EQ(errors[0].key, "map_3");
    EXPECT_TRUE(errors[0].message.startsWith("Opis: noSuchFunction is not defined, cmd: noSuchFunction();"));

    // a call made before the channel is up is queued, not lost
    QFile early(dir.filePath("early.htm"));
    ASSERT_TRUE(early.open(QIODevice::WriteOnly));
    early.write("<html><head><script>window.external.showURL('early answer');</script></head><body></body></html>");
    early.close();
    page.PageAnswer.clear();
    browser->navigate(dir.filePath("early.htm"));
    ASSERT_TRUE(waitFor([this] { return page.PageAnswer == "early answer"; }, 10000)) << page.PageAnswer.toStdString();

    // the page closing its window leaves the browser on about:blank
    browser->runScript("window.close();", nullptr);
    EXPECT_TRUE(waitFor([this] { return view->url() == QUrl("about:blank"); }, 5000)) << view->url().toString().toStdString();
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    useSoftwareBrowserRendering(); // as the program draws it
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
