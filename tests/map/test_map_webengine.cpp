// The shipped offline page in Qt WebEngine: it loads without network and
// announces itself, reaches the program through window.external, and after
// a centre statement a marker at a known position lands in the exported
// raster where the projection puts it, for each form of the centre statement;
// the browser tells when the page has drawn since the last grab.
#include <gtest/gtest.h>

#include "browserhost.h"
#include "fakes.h"
#include "mapgeocoder.h"
#include "mappagebridge.h"
#include "mappagestate.h"
#include "maprastercycle.h"
#include "pagebuilder.h"
#include "mapsources.h"
#include "projection.h"
#include "pythonpeer.h"
#include "rasterfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <QRegularExpression>

#include <cmath>
#include <cstring>

using namespace flotar;

namespace {

const char *const PageFiles[] = {"mapgd.htm", "mapgdl.htm", "flotarmap.js", "world.js", "places.js", "OpenLayers.js"};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A ceiling for anything the browser does on a busy machine (under a
// sanitizer, beside other builds); never a speed figure.
constexpr int kCeilingMs = 60000;

// Processes events until cond holds or timeoutMs passed.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = kCeilingMs)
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
    QStringList scriptErrors; // the page's console errors: uncaught exceptions among them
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
        makeBrowser(nullptr);
    }
    void TearDown() override
    {
        EXPECT_TRUE(scriptErrors.isEmpty()) << scriptErrors.join('\n').toStdString();
        dropBrowser();
    }

    // A browser on profile (the default one when null) with the page's
    // sources, and the bridge and the cycle on it.
    void makeBrowser(QWebEngineProfile *profile, const MapSources &sources = offlineSources())
    {
        view = std::make_unique<QWebEngineView>();
        view->resize(400, 330);
        view->show();
        browser = std::make_unique<WebEngineMapBrowser>(view.get(), page, profile);
        browser->setPageSetup(sources.pageScript());
        QObject::connect(browser.get(), &WebEngineMapBrowser::consoleMessage,
                         [this](QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString &text) {
                             if (level == QWebEnginePage::ErrorMessageLevel)
                                 scriptErrors << text;
                         });
        bridge = std::make_unique<MapPageBridge>(f, page, *browser, hooks, dir.path());
        // a first load that ends before this bound was ended by the page's announcement
        bridge->setFirstLoadWait(kCeilingMs);
        cycle = std::make_unique<MapRasterCycle>(f, page, *bridge, *browser, viewer, hooks, dir.path());
        page.PageLoaded = false; // a new browser's first build waits for its page
        f.LastGrab = QImage();
    }
    void dropBrowser()
    {
        cycle.reset();
        bridge.reset();
        browser.reset();
        view.reset();
    }
    static MapSources offlineSources()
    {
        MapSources s;
        s.offline = true;
        return s;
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
        ASSERT_LT(t.elapsed(), kCeilingMs) << "the page did not announce itself";
        ASSERT_TRUE(waitFor([this] { return f.DownloadCount >= 1; }));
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
        ASSERT_TRUE(waitFor([&] { return placed; }));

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
        });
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
    });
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
    }));
    spin(500);
    EXPECT_FALSE(browser->changedSinceCapture());
    // a move draws the page anew
    browser->runScript(QStringLiteral("map.setCenter(new google.maps.LatLng(45.5, 13.7));"), nullptr);
    EXPECT_TRUE(waitFor([this] { return browser->changedSinceCapture(); }));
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
        EXPECT_TRUE(waitFor([&] { return done; }));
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
    const QString hit = bridge->Geocode("46.05, 14.51", kCeilingMs);
    EXPECT_EQ(hit.mid(6, hit.size() - 8), "46.05,14.51");
    const QString miss = bridge->Geocode("Tržaška cesta 2'); window.external.showURL('x", kCeilingMs);
    EXPECT_TRUE(miss.mid(6, miss.size() - 8).contains("ot fou")) << miss.toStdString();
    // traffic and the map-type label's statement run without error
    bridge->RunScript(trafficScript(true));
    bridge->RunScript(trafficScript(false));
    bridge->RunScript(klopScript());
    spin(200);
    EXPECT_TRUE(errors.isEmpty());
    // a statement that throws is reported
    bridge->RunScript("noSuchFunction();");
    ASSERT_TRUE(waitFor([this] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors[0].key, "map_3");
    EXPECT_TRUE(errors[0].message.startsWith("Opis: noSuchFunction is not defined, cmd: noSuchFunction();"));

    // a call made before the channel is up is queued, not lost
    QFile early(dir.filePath("early.htm"));
    ASSERT_TRUE(early.open(QIODevice::WriteOnly));
    early.write("<html><head><script>window.external.showURL('early answer');</script></head><body></body></html>");
    early.close();
    page.PageAnswer.clear();
    browser->navigate(dir.filePath("early.htm"));
    ASSERT_TRUE(waitFor([this] { return page.PageAnswer == "early answer"; })) << page.PageAnswer.toStdString();

    // the page closing its window leaves the browser on about:blank
    browser->runScript("window.close();", nullptr);
    EXPECT_TRUE(waitFor([this] { return view->url() == QUrl("about:blank"); })) << view->url().toString().toStdString();
}

// ---- map types and traffic ----------------------------------------------------------

namespace {

// The commonest colour of the 9 x 9 pixels around a point: the fill under
// a place's name or a border line that may cross it.
QRgb fillAround(const QImage &img, int x, int y)
{
    QHash<QRgb, int> seen;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (img.rect().contains(x + dx, y + dy))
                ++seen[img.pixel(x + dx, y + dy) & 0xFFFFFF];
    QRgb best = 0;
    int most = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// Pixels of the hybrid's yellow borders (antialiased: near #f0dc82).
int yellowPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += qRed(p) > 170 && qGreen(p) > 150 && qBlue(p) < qGreen(p) - 40;
        }
    return n;
}

} // namespace

TEST_F(MapPageInBrowser, MapTypesShowTheirOwnLandAndSeaAndTakeBothTrafficStatements)
{
    // Italy at zoom 5: Tuscany's land and the open Tyrrhenian sea, borders
    // of the Alps' countries in the picture.
    constexpr int zoom = 5;
    constexpr double landLat = 43.5, landLon = 11.2, seaLat = 40.0, seaLon = 11.0;
    struct Type
    {
        const char *mapType;
        QRgb land, sea;
        bool borders;
    };
    for (const Type &t : {Type{"ROADMAP", 0xF2EFE9, 0xAAD3DF, false}, Type{"SATELLITE", 0x55663A, 0x123552, false},
                          Type{"HYBRID", 0x55663A, 0x123552, true}}) {
        SCOPED_TRACE(t.mapType);
        f.PageRebuild = true;
        f.CenterLat = 42;
        f.CenterLon = 12;
        build("google", t.mapType, "google");
        f.Zoom = zoom;
        f.ForceRedraw = true;
        cycle->setmap();
        cycle->googleTimer().stop();
        QImage raster;
        QPoint land, sea;
        waitFor([&] {
            cycle->googleTimerTimer();
            cycle->googleTimer().stop();
            raster = QImage(dir.filePath("image1.bmp"));
            double x, y;
            LatLonToPixel(zoom, landLat, landLon, x, y);
            land = QPoint(int(x - f.RasterX0), int(y - f.RasterY0));
            LatLonToPixel(zoom, seaLat, seaLon, x, y);
            sea = QPoint(int(x - f.RasterX0), int(y - f.RasterY0));
            // (the page before it shows until the new one has drawn)
            return f.RasterZoom == zoom && fillAround(raster, land.x(), land.y()) == t.land
                && fillAround(raster, sea.x(), sea.y()) == t.sea && (yellowPixels(raster) > 20) == t.borders;
        });
        ASSERT_TRUE(raster.rect().contains(land) && raster.rect().contains(sea));
        EXPECT_EQ(fillAround(raster, land.x(), land.y()), t.land);
        EXPECT_EQ(fillAround(raster, sea.x(), sea.y()), t.sea);
        EXPECT_EQ(yellowPixels(raster) > 20, t.borders) << yellowPixels(raster);
        const QByteArray shots = qgetenv("FLOTAR_MAP_SHOTS");
        if (!shots.isEmpty())
            raster.save(QString::fromLocal8Bit(shots) + QStringLiteral("/type-") + t.mapType + QStringLiteral(".png"));

        // Without a traffic source both statements are taken, twice over.
        for (bool on : {true, false, true, false})
            bridge->RunScript(trafficScript(on));
        bool done = false;
        browser->runScript(QStringLiteral("map.overlays.length"), [&](const QVariant &v) {
            done = true;
            EXPECT_EQ(v.toInt(), 0);
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_TRUE(errors.isEmpty());
    }
}

// ---- tile sources, the disk cache, the geocoder behind the page ------------------

namespace {

constexpr double kLat = 46.0569, kLon = 14.5058; // Ljubljana
const QRgb kLand = 0xF2EFE9;                    // the offline world's land

QRgb tileColour(int x, int y)
{
    return qRgb(40 + (x % 6) * 36, 40 + (y % 6) * 36, 150 + ((x + y) % 2) * 80) & 0xFFFFFF;
}

// One flat colour per tile, zoom 13, the tiles x0..x1 by y0..y1.
void writeTiles(const QString &root, int x0, int x1, int y0, int y1)
{
    for (int x = x0; x <= x1; ++x) {
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("13/%1").arg(x)));
        for (int y = y0; y <= y1; ++y) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(tileColour(x, y));
            ASSERT_TRUE(tile.save(QStringLiteral("%1/13/%2/%3.png").arg(root).arg(x).arg(y)));
        }
    }
}

// The paths the tile server was asked for ("13/4426/2912", "traffic/13/...").
QStringList tileRequests(testpeers::PythonPeer &server)
{
    server.proc.waitForReadyRead(50);
    QStringList out;
    static const QRegularExpression re(QStringLiteral("^GET /(.*)\\.png "));
    for (const QString &line : server.lines()) {
        const auto m = re.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

} // namespace

class MapTilesInBrowser : public MapPageInBrowser
{
protected:
    testpeers::PythonPeer server;
    QTemporaryDir tiles;
    int tx = 0, ty = 0; // the centre's tile

    void startTiles(const char *mode = "tiles")
    {
        double x, y;
        LatLonToPixel(13, kLat, kLon, x, y);
        tx = int(x / 256);
        ty = int(y / 256);
        writeTiles(tiles.path(), tx - 5, tx + 5, ty - 5, ty + 5);
        ASSERT_TRUE(server.start({QStringLiteral(FLOTAR_MAP_SERVERS), QString::fromLatin1(mode), tiles.path()},
                                 QStringLiteral("PORT (\\d+)")))
            << server.output.toStdString();
    }
    MapSources roadAndTraffic() const
    {
        MapSources s;
        s.road.url = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.port);
        s.road.attribution = QStringLiteral("test tiles");
        s.traffic.url = QStringLiteral("http://127.0.0.1:%1/traffic/{z}/{x}/{y}.png").arg(server.port);
        return s;
    }
    // The first page of a browser, built right at the centre and zoom 13.
    void buildAtCentre(const QString &mapType = QStringLiteral("ROADMAP"))
    {
        f.Zoom = 13;
        f.CenterLat = kLat;
        f.CenterLon = kLon;
        f.PageRebuild = true;
        build("google", mapType, "google");
    }
    // Grabs until the exported raster satisfies ok.
    QImage grabUntil(const std::function<bool(const QImage &)> &ok)
    {
        f.ForceRedraw = true;
        cycle->setmap();
        QImage raster;
        waitFor([&] {
            cycle->googleTimerTimer();
            cycle->googleTimer().stop();
            raster = QImage(dir.filePath("image1.bmp"));
            return !raster.isNull() && ok(raster);
        });
        return raster;
    }
    // The tiles under the raster exported last.
    QStringList tilesUnderRaster(const QString &prefix = QString()) const
    {
        QStringList out;
        for (int x = int(std::floor(f.RasterX0 / 256)); x <= int(std::floor((f.RasterX0 + f.RasterWidth - 1) / 256)); ++x)
            for (int y = int(std::floor(f.RasterY0 / 256)); y <= int(std::floor((f.RasterY0 + f.RasterHeight - 1) / 256)); ++y)
                out << QStringLiteral("%1%2/%3/%4").arg(prefix).arg(13).arg(x).arg(y);
        out.sort();
        return out;
    }
    bool centreTileShown(const QImage &raster) const
    {
        return (raster.pixel(raster.width() / 2, raster.height() / 2) & 0xFFFFFF) == tileColour(tx, ty);
    }
};

TEST_F(MapTilesInBrowser, RoadTilesLieWhereTheirNumbersPutThemAndOnlyThoseAreFetched)
{
    startTiles();
    dropBrowser();
    makeBrowser(nullptr, roadAndTraffic());
    buildAtCentre();
    QImage raster = grabUntil([&](const QImage &r) { return centreTileShown(r); });
    ASSERT_TRUE(centreTileShown(raster));
    // every tile of the raster loaded, and no other
    const QStringList expected = tilesUnderRaster();
    QStringList asked;
    waitFor([&] {
        asked = tileRequests(server);
        asked.sort();
        return asked == expected;
    });
    raster = grabUntil([&](const QImage &r) {
        // every tile drawn over the part of it the raster shows (the
        // attribution's strip at the foot aside), not only those whose
        // middle is inside
        const QRect usable(0, 0, r.width(), r.height() - 40);
        for (const QString &t : expected) {
            const QStringList n = t.split('/');
            const QRect tile(int(n[1].toInt() * 256 - f.RasterX0), int(n[2].toInt() * 256 - f.RasterY0), 256, 256);
            const QRect seen = tile.adjusted(2, 2, -2, -2) & usable;
            if (!seen.isEmpty() && (r.pixel(seen.center()) & 0xFFFFFF) != tileColour(n[1].toInt(), n[2].toInt()))
                return false;
        }
        return true;
    });
    spin(300);
    asked = tileRequests(server);
    asked.sort();
    EXPECT_EQ(asked.join(' ').toStdString(), expected.join(' ').toStdString());

    // each tile's corner where the projection puts it, to the pixel: the
    // colour changes within 1 px of it along a row and along a column
    const int w = raster.width(), h = raster.height();
    int corners = 0;
    for (int x = int(std::floor(f.RasterX0 / 256)) + 1; x * 256 - f.RasterX0 < w; ++x)
        for (int y = int(std::floor(f.RasterY0 / 256)) + 1; y * 256 - f.RasterY0 < h; ++y) {
            const double cx = x * 256 - f.RasterX0, cy = y * 256 - f.RasterY0;
            if (cx < 8 || cy < 8 || cx > w - 16 || cy > h - 40)
                continue; // the background's edge, the attribution
            ++corners;
            const int row = int(cy) + 10, col = int(cx) + 10;
            int bx = -1, by = -1;
            for (int k = int(cx) - 4; k <= int(cx) + 4; ++k)
                if (bx < 0 && (raster.pixel(k, row) & 0xFFFFFF) == tileColour(x, y))
                    bx = k;
            for (int k = int(cy) - 4; k <= int(cy) + 4; ++k)
                if (by < 0 && (raster.pixel(col, k) & 0xFFFFFF) == tileColour(x, y))
                    by = k;
            EXPECT_LE(std::abs(bx - cx), 1.0) << "tile " << x << "/" << y << " starts at column " << bx << ", not " << cx;
            EXPECT_LE(std::abs(by - cy), 1.0) << "tile " << x << "/" << y << " starts at row " << by << ", not " << cy;
            EXPECT_EQ(raster.pixel(int(cx) - 3, row) & 0xFFFFFF, tileColour(x - 1, y));
            EXPECT_EQ(raster.pixel(col, int(cy) - 3) & 0xFFFFFF, tileColour(x, y - 1));
        }
    EXPECT_GE(corners, 1);
    const QByteArray shots = qgetenv("FLOTAR_MAP_SHOTS");
    if (!shots.isEmpty())
        raster.save(QString::fromLocal8Bit(shots) + QStringLiteral("/tiles-13.png"));

    // the traffic overlay asks its own source for the same tiles
    bridge->RunScript(trafficScript(true));
    QStringList traffic;
    waitFor([&] {
        traffic = tileRequests(server).filter(QRegularExpression("^traffic/"));
        traffic.sort();
        return traffic == tilesUnderRaster("traffic/");
    });
    EXPECT_EQ(traffic.join(' ').toStdString(), tilesUnderRaster("traffic/").join(' ').toStdString());
    // satellite has no source here: its page asks for nothing
    spin(300);
    const int before = tileRequests(server).size();
    f.PageRebuild = true;
    build("google", "SATELLITE", "google");
    spin(500);
    EXPECT_EQ(tileRequests(server).size(), before);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MapTilesInBrowser, UnreachableTileSourceDelaysNeitherTheReadyCallNorTheRaster)
{
    for (const char *mode : {"stopped", "silent"}) {
        SCOPED_TRACE(mode);
        server.stop();
        server.output.clear();
        startTiles(std::strcmp(mode, "silent") == 0 ? "silent" : "tiles");
        if (std::strcmp(mode, "stopped") == 0)
            server.stop();
        dropBrowser();
        makeBrowser(nullptr, roadAndTraffic());
        QElapsedTimer t;
        t.start();
        buildAtCentre();
        // announced while the silent source still holds its tiles (it never answers)
        EXPECT_LT(t.elapsed(), kCeilingMs) << "the page was late to announce itself";
        checkAlignment(13, kLat, kLon, 46.0612, 14.5301, QStringLiteral("tiles-") + mode);
        // the offline world shows where the tiles are not
        const QImage raster(dir.filePath("image1.bmp"));
        int land = 0;
        for (int y = 10; y < raster.height(); y += 10)
            for (int x = 10; x < raster.width(); x += 10)
                land += (raster.pixel(x, y) & 0xFFFFFF) == kLand;
        EXPECT_GT(land, (raster.width() / 10) * (raster.height() / 10) * 8 / 10);
    }
}

TEST_F(MapTilesInBrowser, TilesSeenOnceComeFromTheDiskCacheAndNameTheProgram)
{
    startTiles();
    QTemporaryDir cache;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        dropBrowser();
        QWebEngineProfile *profile = createMapProfile(cache.path());
        makeBrowser(profile, roadAndTraffic());
        buildAtCentre();
        const QImage raster = grabUntil([&](const QImage &r) { return centreTileShown(r); });
        EXPECT_TRUE(centreTileShown(raster));
        spin(300);
        // the second run asks nothing: every tile comes from the cache
        EXPECT_EQ(tileRequests(server).size(), tilesUnderRaster().size());
        dropBrowser();
        delete profile;
    }
    for (const QString &line : server.lines())
        if (line.startsWith("GET ")) {
            EXPECT_TRUE(line.contains("UA=" + mapUserAgent() + " Mozilla/")) << line.toStdString();
        }
    EXPECT_FALSE(QDir(cache.path()).isEmpty());
}

TEST_F(MapPageInBrowser, GeocoderBehindThePageAnswersInTheWait)
{
    testpeers::PythonPeer stub, silent;
    ASSERT_TRUE(stub.start({QStringLiteral(FLOTAR_MAP_SERVERS), QStringLiteral("geocoder")}, "PORT (\\d+)"));
    ASSERT_TRUE(silent.start({QStringLiteral(FLOTAR_MAP_SERVERS), QStringLiteral("silent")}, "PORT (\\d+)"));
    auto sources = [](quint16 port) {
        MapSources s;
        s.geocoderUrl = QStringLiteral("http://127.0.0.1:%1/search").arg(port);
        return s;
    };
    build("google", "ROADMAP", "google");

    // The wait the test gives ends as soon as the answer is there; the
    // stub answers at once, so no wait of a busy machine runs out first.
    MapGeocoder answering(sources(stub.port), dir.filePath("places.js"));
    bridge->setGeocoder(&answering);
    EXPECT_EQ(bridge->Geocode("Slovenska cesta 1, Ljubljana", kCeilingMs), "point(46.0514263,14.5058588);");
    EXPECT_EQ(page.PageAnswer, "point(46.0514263,14.5058588);");
    EXPECT_EQ(bridge->Geocode("46.05; 14.51", kCeilingMs), "point(46.05,14.51);"); // the page's own
    EXPECT_TRUE(waitFor([&] { return !stub.lines().filter("GET /search").isEmpty(); }));
    EXPECT_EQ(stub.lines().filter("GET /search").size(), 1);

    // a geocoder that never answers: the gazetteer's answer within the wait,
    // long before the silent server would give up on the question (120 s)
    MapGeocoder mute(sources(silent.port), dir.filePath("places.js"));
    bridge->setGeocoder(&mute);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(bridge->Geocode("Celje", 10000), "point(46.2309,15.2604);");
    EXPECT_LT(t.elapsed(), kCeilingMs); // ended by the wait
    EXPECT_TRUE(waitFor([&] { return !silent.lines().filter("GET /search").isEmpty(); })); // it was asked
    EXPECT_EQ(bridge->Geocode("Flotarjevo", kCeilingMs), "point(Not found);");
    bridge->setGeocoder(nullptr);
}

TEST_F(MapPageInBrowser, PageWithoutASizeAnnouncesItselfAtOnceAndIsBuiltAgainWhenSized)
{
    view->resize(0, 0);
    QElapsedTimer t;
    t.start();
    build("mapnik", "", "OpenStreetMaps");
    EXPECT_LT(t.elapsed(), kCeilingMs); // announced, not ended by the bound
    // statements run without an error (the fixture fails on any)
    bridge->RunScript(centerScript("OpenStreetMaps", 13, kLat, kLon));
    spin(300);
    // the next grab sees the browser's size and builds the page again
    view->resize(400, 330);
    f.DownloadCount = 0;
    cycle->googleTimerTimer();
    ASSERT_TRUE(waitFor([this] { return f.DownloadCount >= 1; }));
    checkAlignment(13, kLat, kLon, 46.0612, 14.5301, QStringLiteral("sized-13"));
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
