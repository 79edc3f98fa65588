// Choosing a device group: the main window's device states hold the 2,000
// parked devices of the stand-in's "--bulk" customer (loaded from the poll's
// reply as the packet loader does), and the group menu switches between two
// groups of 300 ids each; every choice filters the states, which the device
// list follows. Offscreen.
#include "appdir.h"
#include "database.h"
#include "demodata.h"
#include "fflotar.h"
#include "ffilters.h"
#include "offscreenapp.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace flotar;

namespace {

constexpr int kDevices = 2000;
constexpr int kGroupSize = 300;

QString group(const QString &name, int first)
{
    QStringList ids;
    for (int i = 0; i < kGroupSize; ++i)
        ids << QStringLiteral("B%1").arg(first + i * 6);
    return name + QLatin1Char(';') + ids.join(QLatin1Char(','));
}

void BM_ChooseGroupOf300Over2000Devices(benchmark::State &state)
{
    flotar::bench::ensureOffscreenApp();
    QTemporaryDir home;
    qputenv("FLOTAR_HOME", home.path().toUtf8());
    resetAppDirForTests();
    initAppDir();
    service::Database db;
    QString err;
    QByteArray reply;
    if (!db.open(home.filePath(QStringLiteral("bulk.db")), &err)
        || !service::addBulkDevices(db, QStringLiteral("BULK"), QStringLiteral("B"), kDevices, &err)
        || !db.queryPacket(PollStatement(QStringLiteral("kodanar='BULK'")), reply, &err)) {
        state.SkipWithError(qPrintable(err));
        return;
    }
    TFflotar f;
    Fflotar = &f;
    f.Setdata(reply, f.cnap);
    FFilters = new TFFilters;
    FFilters->SetLines({group(QStringLiteral("Prva"), 1), group(QStringLiteral("Druga"), 4)});
    FFilters->FillFilterMenu();
    int item = 1;
    for (auto _ : state) {
        f.klikfilter(item);
        benchmark::DoNotOptimize(f.Cnaprave->RecordCount());
        item = 3 - item;
    }
    if (f.Cnaprave->RecordCount() != kGroupSize)
        state.SkipWithError("the group does not show its devices");
    state.counters["devices"] = double(f.Cnaprave->RecordCount());
    delete FFilters;
    FFilters = nullptr;
    Fflotar = nullptr;
}
BENCHMARK(BM_ChooseGroupOf300Over2000Devices)->Unit(benchmark::kMillisecond);

} // namespace
