// The master data's refill: a reply of 5,000 points of interest, loaded from
// its packet and copied row by row into the main window's cpoi (the layer
// window's list), as the completion of the points query does. Offscreen.
#include "appdir.h"
#include "bmdthread.h"
#include "clientdataset.h"
#include "fflotar.h"
#include "offscreenapp.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace flotar;

namespace {

constexpr int kPoints = 5000;

// The reply of "select * from poi ...", typed as the service types it.
QByteArray pointsPacket()
{
    TClientDataSet ds;
    const FieldType S = FieldType::String, I = FieldType::Integer, F = FieldType::Float;
    const struct {
        const char *name;
        FieldType type;
        int size;
    } fields[] = {
        {"id", I, 0},        {"prtID", I, 0},    {"groupID", I, 0},     {"barcode", S, 30},  {"gkx", I, 0},
        {"gky", I, 0},       {"posta_n", S, 100}, {"posta", S, 100},    {"naslov", S, 200},  {"kraj", S, 200},
        {"wx", F, 0},        {"wy", F, 0},       {"dist", F, 0},        {"opis1", S, 50},    {"par1", S, 50},
        {"par2", S, 50},     {"par3", S, 50},    {"prtKey", S, 20},
    };
    for (const auto &f : fields)
        ds.AddField(QString::fromLatin1(f.name), f.type, f.size);
    ds.CreateDataSet();
    for (int i = 0; i < kPoints; ++i) {
        ds.Append();
        ds.Fields(0)->SetAsInteger(i + 1);
        ds.Fields(1)->SetAsInteger(1);
        ds.Fields(2)->SetAsInteger(1);
        ds.Fields(3)->SetAsString(QString::number(100000 + i));
        ds.Fields(4)->SetAsInteger(460000 + i);
        ds.Fields(5)->SetAsInteger(100000 + i);
        ds.Fields(6)->SetAsString(QStringLiteral("1000"));
        ds.Fields(7)->SetAsString(QStringLiteral("Ljubljana"));
        ds.Fields(8)->SetAsString(QStringLiteral("Dunajska cesta %1").arg(i));
        ds.Fields(9)->SetAsString(QStringLiteral("Ljubljana"));
        ds.Fields(10)->SetAsFloat(46.0 + i * 1e-5);
        ds.Fields(11)->SetAsFloat(14.5 + i * 1e-5);
        ds.Fields(12)->SetAsFloat(150);
        ds.Fields(13)->SetAsString(QStringLiteral("Stranka %1").arg(i));
        ds.Fields(17)->SetAsString(QStringLiteral("K%1").arg(i));
        ds.Post();
    }
    return ds.SaveToPacket();
}

void BM_RefillPointsOfInterest(benchmark::State &state)
{
    flotar::bench::ensureOffscreenApp();
    QTemporaryDir home;
    qputenv("FLOTAR_HOME", home.path().toUtf8());
    resetAppDirForTests();
    initAppDir();
    TFflotar f;
    const QByteArray packet = pointsPacket();
    TBMDThread request; // its cs holds the reply
    for (auto _ : state) {
        request.cs->Close();
        request.cs->LoadFromPacket(packet);
        f.PoisLoaded(&request);
        benchmark::DoNotOptimize(f.cpoi->RecordCount());
    }
    if (f.cpoi->RecordCount() != kPoints)
        state.SkipWithError("the refill lost rows");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_RefillPointsOfInterest)->Unit(benchmark::kMillisecond);

} // namespace
