// A whole day of history, one fix a second (86,400 rows), for one device:
// fetched from the stand-in service on loopback with the client's statement,
// loaded by the packet loader into the map's history, and drawn as the
// history track at a few zooms; and the replay's tick on a day of a fix every
// 10 s (8,640 rows) of another device. Offscreen, no browser.
#include "appconfig.h"
#include "appdir.h"
#include "clientdataset.h"
#include "database.h"
#include "datetime.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fzgodovina.h"
#include "gislayervector.h"
#include "gisviewer.h"
#include "historyfetch.h"
#include "offscreenapp.h"
#include "projection.h"
#include "service0.h"
#include "trackingservice.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

using namespace flotar;

namespace {

const QDate kDay(2025, 12, 10);
constexpr int kRows = 86400;
constexpr int kReplayRows = 8640;

struct Setup
{
    QTemporaryDir dir, home;
    service::Database db;
    std::unique_ptr<service::TrackingService> svc;
    std::unique_ptr<service::ServiceHost> host;
    QString sql;
    QString replaySql;

    Setup()
    {
        db.open(dir.filePath(QStringLiteral("bench.db")));
        // A day's drive: a fix a second, 10 m apart, on a slow spiral around Ljubljana.
        const double day = toDayCount(kDay);
        db.transaction([&] {
            for (int i = 0; i < kRows; ++i) {
                const double a = i / 3000.0;
                const double lat = 46.05 + 0.05 * std::sin(a) * (0.3 + i / double(kRows));
                const double lon = 14.5 + 0.07 * std::cos(a) * (0.3 + i / double(kRows));
                db.run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,y,x,dv,ds,dt,kraj1,kraj2,z,gkx,gky,izhod1,"
                                      "izhod2,stsat) VALUES ('B1',?1,?2,?3,?4,10,1,'Ljubljana','Celovška cesta 12',"
                                      "300,460000,100000,1,0,9)"),
                       {day + i / 86400.0, lat, lon, 20 + (i % 150)});
            }
            // A fix every 10 s, within 3 km of the centre.
            for (int i = 0; i < kReplayRows; ++i) {
                const double a = i / 300.0;
                db.run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,y,x,dv,ds,dt,kraj1,kraj2,z,gkx,gky,izhod1,"
                                      "izhod2,stsat) VALUES ('B2',?1,?2,?3,?4,100,10,'Ljubljana','Celovška cesta 12',"
                                      "300,460000,100000,1,0,9)"),
                       {day + i * 10 / 86400.0, 46.05 + 0.02 * std::sin(a), 14.5 + 0.03 * std::cos(a), 30 + (i % 90)});
            }
            return true;
        });
        svc = std::make_unique<service::TrackingService>(db);
        host = std::make_unique<service::ServiceHost>(*svc);
        host->listen();
        sql = HistoryStatement(QStringLiteral("B1"), kDay, false, QString());
        replaySql = HistoryStatement(QStringLiteral("B2"), kDay, false, QString());
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

QByteArray fetch(Setup &s, const QString &sql)
{
    remoting::BinMessage message;
    remoting::TcpChannel channel(QStringLiteral("127.0.0.1"), s.host->port());
    auto proxy = remoting::CoService0::Create(message, channel);
    QByteArray data;
    QString err;
    proxy->GetSqlDataClt(QStringLiteral("accesscode"), sql, data, err);
    return err.isEmpty() ? data : QByteArray();
}

// The main and map windows as the program has them, once.
struct Windows
{
    Windows()
    {
        Setup &s = setup();
        qputenv("FLOTAR_HOME", s.home.path().toUtf8());
        resetAppDirForTests();
        initAppDir();
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        TFflotar::ErrorHook = [](const QString &, const QString &, const QString &) {};
        TFflotar::MessageHook = [](const QString &) {};
        Fflotar = new TFflotar;
        Fflotar->par.setChecked(1, true);
        Fflotar->par.setParam(QStringLiteral("zdatum"), formatDate(kDay));
        Fflotar->par.setParam(QStringLiteral("zuraod"), QStringLiteral("0:00:00"));
        Fflotar->par.setParam(QStringLiteral("zurado"), QStringLiteral("23:59:59"));
        FEarth1 = new TFEarth1;
        FEarth1->gis->resize(1000, 700);
        Fzgodovina = new TFzgodovina;
        reply = fetch(s, s.sql);
        replayReply = fetch(s, s.replaySql);
    }
    QByteArray reply;
    QByteArray replayReply;
};

Windows &windows()
{
    flotar::bench::ensureOffscreenApp();
    static Windows w;
    return w;
}

void BM_Fetch(benchmark::State &state)
{
    Setup &s = setup();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = fetch(s, s.sql);
        if (data.isEmpty()) {
            state.SkipWithError("fetch failed");
            return;
        }
        bytes = data.size();
    }
    state.counters["reply_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMillisecond)->Iterations(3);

// Setdata into Czgodovina: the packet, the copy into czg (newest first) and the hand-over.
void BM_Load(benchmark::State &state)
{
    Windows &w = windows();
    for (auto _ : state) {
        QByteArray reply = w.reply;
        Fflotar->Setdata(reply, Fflotar->Czgodovina);
    }
    if (FEarth1->czg->RecordCount() != kRows)
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Draw(benchmark::State &state)
{
    Windows &w = windows();
    if (FEarth1->czg->RecordCount() != kRows) {
        QByteArray reply = w.reply;
        Fflotar->Setdata(reply, Fflotar->Czgodovina);
    }
    // A raster of the viewer's size centred on the track's middle, shown as
    // the raster cycle shows a new one.
    const int zoom = int(state.range(0));
    double x = 0, y = 0;
    LatLonToPixel(zoom, 46.05, 14.5, x, y);
    FEarth1->State.RasterZoom = zoom;
    FEarth1->State.RasterX0 = x - 500;
    FEarth1->State.RasterY0 = y - 350;
    FEarth1->State.RasterWidth = 1000;
    FEarth1->State.RasterHeight = 700;
    FEarth1->gis->setVisibleExtent(GisExtent(x - 500, y - 350 - 700, x + 500, y - 350));
    int shapes = 0;
    for (auto _ : state) {
        FEarth1->DrawHistory();
        shapes = FEarth1->gis->findVectorLayer(QStringLiteral("Zgodovina1"))->shapeCount();
    }
    state.counters["fixes_drawn"] = shapes;
}
BENCHMARK(BM_Draw)->DenseRange(11, 17)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole day as a user waits for it: fetched, loaded and drawn at zoom 13.
void BM_WholeDay(benchmark::State &state)
{
    Setup &s = setup();
    windows();
    double x = 0, y = 0;
    LatLonToPixel(13, 46.05, 14.5, x, y);
    FEarth1->State.RasterZoom = 13;
    FEarth1->State.RasterX0 = x - 500;
    FEarth1->State.RasterY0 = y - 350;
    FEarth1->State.RasterWidth = 1000;
    FEarth1->State.RasterHeight = 700;
    FEarth1->gis->setVisibleExtent(GisExtent(x - 500, y - 350 - 700, x + 500, y - 350));
    for (auto _ : state) {
        QByteArray reply = fetch(s, s.sql);
        Fflotar->Setdata(reply, Fflotar->Czgodovina);
        FEarth1->DrawHistory();
    }
    if (FEarth1->czg->RecordCount() != kRows)
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_WholeDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// One render of the drawn track into an image of the viewer's size (zoom 13).
void BM_Render(benchmark::State &state)
{
    windows();
    FEarth1->gis->setCenter(FEarth1->ToViewer(46.05, 14.5));
    for (auto _ : state) {
        const QImage img = FEarth1->gis->renderToImage();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {
// One tick of the replay: the marker one fix further on the growing track and
// the slider moved, on the 8,640 fixes of a day at zoom 11, where the whole
// day lies on the raster. Each repetition replays 1,000 fixes from the oldest.
void BM_ReplayStep(benchmark::State &state)
{
    Windows &w = windows();
    QByteArray reply = w.replayReply;
    Fflotar->Setdata(reply, Fflotar->Czgodovina);
    TClientDataSet *czg = FEarth1->czg;
    if (czg->RecordCount() != kReplayRows) {
        state.SkipWithError("rows missing");
        return;
    }
    double x = 0, y = 0;
    LatLonToPixel(11, 46.05, 14.5, x, y);
    FEarth1->State.RasterZoom = 11;
    FEarth1->State.RasterX0 = x - 500;
    FEarth1->State.RasterY0 = y - 350;
    FEarth1->Replaying = true;
    czg->Last();
    FEarth1->DrawHistory();
    for (auto _ : state) {
        Fflotar->tsimulacijaTimer();
        if (!FEarth1->Replaying || FEarth1->MarkShapeUid == 0) {
            state.SkipWithError("the replay left the raster or ended");
            break;
        }
    }
    Fflotar->tsimulacija->stop();
    FEarth1->Replaying = false;
}
BENCHMARK(BM_ReplayStep)->Unit(benchmark::kMillisecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

// The reply's packet alone into a dataset (the decoding part of the load).
void BM_Packet(benchmark::State &state)
{
    Windows &w = windows();
    for (auto _ : state) {
        TClientDataSet ds;
        ds.LoadFromPacket(w.reply);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_Packet)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

