// The local point layers: the map drawing of 5 shown layers of 2,000
// positions each (their files read, 10,000 points made), and the rebuild of
// the custom stop places from 10 layers of 2,000 positions (20,000 rows with
// their grid positions). Offscreen, no browser, a temporary program folder.
#include "appdir.h"
#include "clientdataset.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fset.h"
#include "gisviewer.h"
#include "layerfiles.h"
#include "offscreenapp.h"
#include "projection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>

using namespace flotar;

namespace {

// The number of positions written to each layer's points file.
constexpr int kPositions = 2000;
// Layers 1 to kShown are marked shown; the rest are hidden.
constexpr int kShown = 5;
constexpr int kLayers = 10;

// Writes the layer list and one points file per layer. Windows calls it after initAppDir, under
// the temporary home.
void writeLayers(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/layers"));
    TClientDataSet list;
    DeclareLayerFields(list);
    list.CreateDataSet();
    for (int id = 1; id <= kLayers; ++id) {
        list.Append();
        list.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        list.FieldByName(QStringLiteral("ime"))->SetAsString(QStringLiteral("Plast %1").arg(id));
        // Five layers get prikaz 1 and five get 0, so only the first five count towards the
        // drawing check.
        list.FieldByName(QStringLiteral("prikaz"))->SetAsInteger(id <= kShown ? 1 : 0);
        list.FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
        list.Post();

        TClientDataSet points;
        DeclarePointFields(points);
        points.CreateDataSet();
        for (int i = 0; i < kPositions; ++i) {
            // Adding id to the angle turns each layer's spiral differently. The factor
            // i/kPositions grows the radius from 0 to just under 0.08 and 0.1, around 46.05, 14.5.
            const double a = i / 50.0 + id;
            points.Append();
            points.FieldByName(QStringLiteral("wx"))->SetAsFloat(46.05 + 0.08 * std::sin(a) * i / kPositions);
            points.FieldByName(QStringLiteral("wy"))->SetAsFloat(14.5 + 0.1 * std::cos(a) * i / kPositions);
            points.FieldByName(QStringLiteral("dist"))->SetAsFloat(300);
            points.FieldByName(QStringLiteral("descr1"))->SetAsString(QStringLiteral("Stranka %1-%2").arg(id).arg(i));
            points.FieldByName(QStringLiteral("descr2"))->SetAsString(QStringLiteral("Celovška cesta %1").arg(i));
            points.FieldByName(QStringLiteral("descr3"))->SetAsString(QStringLiteral("dostava 7:00-15:00"));
            points.FieldByName(QStringLiteral("address"))->SetAsString(QStringLiteral("Celovška cesta %1").arg(i));
            points.FieldByName(QStringLiteral("post"))->SetAsString(QStringLiteral("1000"));
            points.FieldByName(QStringLiteral("city"))->SetAsString(QStringLiteral("Ljubljana"));
            // The grid position is set from the record's wx and wy before Post, so each saved row
            // carries it.
            SetGridFromLatLon(points);
            points.Post();
        }
        // The file is keyed by the layer id as text, the same number stored in the list's ID
        // field.
        points.SaveToFile(LayerPointsFile(QString::number(id)));
    }
    list.SaveToFile(LayerListFile());
}

// The main, map and layer windows as the program has them, once.
struct Windows
{
    QTemporaryDir home;
    Windows()
    {
        qputenv("FLOTAR_HOME", home.path().toUtf8());
        resetAppDirForTests();
        initAppDir();
        writeLayers(home.path());
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        TFflotar::ErrorHook = [](const QString &, const QString &, const QString &) {};
        TFflotar::MessageHook = [](const QString &) {};
        Fflotar = new TFflotar;
        FEarth1 = new TFEarth1;
        // The viewer is 1000 x 700, and the raster origin is set half of that away from 46.05,
        // 14.5 at zoom 13, which puts the layers' centre in the middle.
        FEarth1->gis->resize(1000, 700);
        double x = 0, y = 0;
        LatLonToPixel(13, 46.05, 14.5, x, y);
        FEarth1->State.RasterZoom = 13;
        FEarth1->State.RasterX0 = x - 500;
        FEarth1->State.RasterY0 = y - 350;
        Fset = new TFset;
    }
};

Windows &windows()
{
    flotar::bench::ensureOffscreenApp();
    // The static makes the windows and layer files once per run, shared by both benchmarks.
    static Windows w;
    return w;
}

void BM_DrawLocalLayers(benchmark::State &state)
{
    windows();
    int points = 0;
    for (auto _ : state) {
        FEarth1->DrawLocalLayers();
        // points is reset in each iteration, so after the loop it holds the last draw's count.
        points = 0;
        // Layers are found by the names written to ime in writeLayers; a layer that is missing
        // adds nothing.
        for (int id = 1; id <= kShown; ++id)
            if (GisLayerVector *l = FEarth1->gis->findVectorLayer(QStringLiteral("Plast %1").arg(id)))
                points += l->shapeCount();
    }
    // Five shown layers of 2,000 points each should give 10,000.
    if (points != kShown * kPositions)
        state.SkipWithError("points missing");
    state.counters["points"] = points;
}
BENCHMARK(BM_DrawLocalLayers)->Unit(benchmark::kMillisecond);

void BM_LoadAllLayerPoints(benchmark::State &state)
{
    windows();
    // Every layer's points are reloaded, hidden ones included, so the expected total is 10 x 2,000
    // = 20,000 rows.
    for (auto _ : state)
        Fset->LoadAllLayerPoints();
    if (Fset->custompostanki->RecordCount() != kLayers * kPositions)
        state.SkipWithError("positions missing");
    state.counters["positions"] = Fset->custompostanki->RecordCount();
}
BENCHMARK(BM_LoadAllLayerPoints)->Unit(benchmark::kMillisecond);

} // namespace
