// Drawing a day's track (86,400 fixes as arcs coloured by speed) and 2,000
// labelled markers into a 1920 x 1080 image.
#include "giscolor.h"
#include "gisviewer.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>

using namespace flotar;

namespace {

void ensureApp()
{
    if (qApp)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "bench_gis";
    static char *argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

QColor speedColor(int kmh)
{
    if (kmh < 50) return QColor(0, 0, 255);
    if (kmh < 100) return QColor(0, 255, 0);
    if (kmh < 135) return QColor(0, 128, 0);
    if (kmh < 160) return QColor(255, 0, 0);
    return QColor(255, 0, 128);
}

// A day of fixes, one a second, winding three times across the view. jitter
// adds a zigzag of a few pixels to every fix (far rougher than a real track):
// then nearly every one of the 86,399 arcs is drawn on its own.
void buildScene(GisViewer &v, double jitter, int opacity)
{
    v.resize(1920, 1080);
    v.setBackgroundColor(QColor(0xE9, 0xE9, 0xE9));
    auto *track = v.add(std::make_unique<GisLayerVector>("Zgodovina"));
    track->addField("velocity", GisFieldType::Number);
    track->setOpacity(opacity);
    const int n = 86400;
    QPointF prev;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n * 2 * M_PI * 3;
        const QPointF p(960 + 900 * std::sin(t * 1.0) + jitter * std::sin(i * 0.37),
                        540 + 500 * std::sin(t * 1.7) + jitter * std::cos(i * 0.23));
        if (i > 0) {
            GisShape *arc = track->addPolyline({prev, p});
            arc->setLineColor(speedColor(int(90 + 80 * std::sin(i / 3000.0))));
            arc->setLineWidth(50);
            arc->setField("velocity", 50);
        }
        prev = p;
    }
    auto *states = v.add(std::make_unique<GisLayerVector>("Stanje"));
    states->setOpacity(opacity == 100 ? 100 : 70);
    for (int i = 0; i < 2000; ++i) {
        GisShape *s = states->addPoint(QPointF(20 + (i % 50) * 38, 20 + (i / 50) * 26));
        s->setMarkerColor(i % 3 ? QColor(0, 128, 0) : QColor(255, 0, 0));
        s->setMarkerSize(200);
        s->setLabel(QStringLiteral("%1:%2:%3").arg(i / 3600, 2, 10, QLatin1Char('0'))
                        .arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        s->setLabelColor(colorFromWin(65535));
        s->setLabelFontColor(colorFromWin(0));
    }
    v.setVisibleExtent(GisExtent(0, 0, 1920, 1080));
}

void BM_DrawDayTrackAndMarkers(benchmark::State &state)
{
    ensureApp();
    GisViewer v;
    buildScene(v, double(state.range(0)) / 10, int(state.range(1)));
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        img = v.renderToImage(QSize(1920, 1080), GisExtent(0, 0, 1920, 1080));
        benchmark::DoNotOptimize(img.constBits());
    }
}
// Arguments: jitter in tenths of a pixel (3: GPS noise, 50: stress), layer opacity
// (the map draws the track at 50 and the states at 70; 100: no layer blending).
BENCHMARK(BM_DrawDayTrackAndMarkers)
    ->ArgNames({"jitter_tenths_px", "opacity"})
    ->Args({3, 50})->Args({3, 100})->Args({50, 50})->Args({50, 100})
    ->Unit(benchmark::kMillisecond);

} // namespace
