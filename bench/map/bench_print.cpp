// The map's print: a 1920 x 1080 viewer with its raster and 2,000 labelled
// overlay points rendered and written as "print.bmp". Offscreen, no browser,
// a temporary program folder; the written file is not opened.
#include "appdir.h"
#include "fearth1.h"
#include "fflotar.h"
#include "gisviewer.h"
#include "maprastercycle.h"
#include "offscreenapp.h"
#include "rasterfiles.h"
#include "weblink.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace flotar;

namespace {

// Overlay point count; it also scales each point's radius, so point i lies i/2000 of the way out.
constexpr int kPoints = 2000;
// Viewer size, reused for the synthetic grab and the raster size, and the size the written print
// must have.
const QSize kViewer(1920, 1080);

// Builds the global Fflotar and FEarth1 once with their outside hooks stubbed, and deletes them on
// destruction.
struct PrintedMap
{
    QTemporaryDir home;
    PrintedMap()
    {
        // The home variable is set before the program folder is reset and initialised; BM_PrintMap
        // then expects print.bmp directly in this temporary folder.
        qputenv("FLOTAR_HOME", home.path().toUtf8());
        resetAppDirForTests();
        initAppDir();
        // Hooks are replaced before either window is constructed: the browser factory yields empty
        // parts, DesktopOpen reports success without opening anything, and errors and messages are
        // dropped.
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        DesktopOpen = [](const QUrl &, const std::function<void()> &) { return true; };
        TFflotar::ErrorHook = [](const QString &, const QString &, const QString &) {};
        TFflotar::MessageHook = [](const QString &) {};
        Fflotar = new TFflotar;
        FEarth1 = new TFEarth1;
        FEarth1->gis->resize(kViewer);

        // A raster as the page cycle leaves it, of a picture with some detail.
        MapWindowState &s = FEarth1->State;
        loadWorldTemplate(QStringLiteral(FLOTAR_SOURCE_DIR "/resources"), &s.WorldTemplate);
        // Each channel stays below 250; at x = 10, y = 3 the pixel is red 223, green 190 and blue
        // 189, since 10 ^ 3 is 9.
        QImage grab(kViewer, QImage::Format_RGB32);
        for (int y = 0; y < grab.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(grab.scanLine(y));
            for (int x = 0; x < grab.width(); ++x)
                line[x] = qRgb(200 + (x * 7 + y) % 50, 190 + (x / 16 + y / 16) % 60, 180 + (x ^ y) % 70);
        }
        s.LastGrab = grab;
        s.RasterWidth = kViewer.width();
        s.RasterHeight = kViewer.height();
        // The raster is exported around 46.05, 14.5, the same centre the overlay points spiral
        // around.
        FEarth1->Cycle()->ExportRaster(13, 46.05, 14.5);

        // The overlay: labelled points spread over the view.
        auto layer = std::make_unique<GisLayerVector>(QStringLiteral("Stanje"));
        for (int i = 0; i < kPoints; ++i) {
            // Angle in radians; at i = 1000 it is 370 and the offset is half the full 0.05 by 0.08
            // degree amplitude.
            const double a = i * 0.37;
            GisShape *p = layer->addPoint(FEarth1->ToViewer(46.05 + 0.05 * std::sin(a) * i / kPoints,
                                                            14.5 + 0.08 * std::cos(a) * i / kPoints));
            p->setLabel(QStringLiteral("LJ NA-%1").arg(i));
        }
        // The viewer takes ownership of the layer.
        FEarth1->gis->addLayer(std::move(layer));
    }
    ~PrintedMap()
    {
        delete Fflotar;
        Fflotar = nullptr;
        delete FEarth1;
        FEarth1 = nullptr;
    }
};

// The application must exist before the static PrintedMap builds its widgets; the static is built
// on the first call only and then shared.
PrintedMap &printedMap()
{
    flotar::bench::ensureOffscreenApp();
    static PrintedMap m;
    return m;
}

void BM_PrintMap(benchmark::State &state)
{
    PrintedMap &m = printedMap();
    const QString file = m.home.filePath(QStringLiteral("print.bmp"));
    for (auto _ : state)
        FEarth1->btnscrClick();
    if (QImage(file).size() != kViewer || FEarth1->gis->layerCount() < 2)
        state.SkipWithError("no print of the whole viewer");
    // Reports the size in bytes of the file written by the last press.
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_PrintMap)->Unit(benchmark::kMillisecond);

} // namespace
