// The special reports' completions on large replies: 30 days of GPS rows of
// one device with a large distance (about 40,000 rows as a loggps reply)
// loaded, ordered newest first and copied into the tab's list, the same rows
// thinned to one temperature per 15 minutes, and a month of stops (3,000
// logpst rows) copied into a stop list with their departures.
#include "analysisqueries.h"
#include "clientdataset.h"
#include "datetime.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace flotar;

namespace {

// kFixes is one fix a minute, about 27.8 days of rows; kStops is 30 days of 100 stops.
constexpr int kFixes = 40000, kStops = 3000;

// 18 columns; BCD columns get a scale of 2, all others 0, with the size taken from the tuple.
QByteArray gpsReply()
{
    TClientDataSet ds;
    const FieldType S = FieldType::String, F = FieldType::Float, DT = FieldType::DateTime, I = FieldType::Integer,
                    B = FieldType::BCD;
    for (auto [n, t, s] : {std::tuple{"id", I, 0}, {"uporabnik", S, 20}, {"cas", DT, 0}, {"y", B, 32}, {"x", B, 32},
                           {"ds", B, 18}, {"dv", B, 18}, {"dt", B, 10}, {"kraj1", S, 100}, {"kraj2", S, 100},
                           {"gkx", I, 0}, {"gky", I, 0}, {"izhod1", I, 0}, {"izhod2", I, 0}, {"driverID", S, 30},
                           {"driverName", S, 30}, {"engineSpeed", F, 0}, {"temp", F, 0}})
        ds.AddField(QString::fromLatin1(n), t, s, t == B ? 2 : 0);
    ds.CreateDataSet();
    // Row i is i minutes after midnight on the start day, because 60 / 86400 of a day is one
    // minute.
    const double start = toDayCount(QDate(2025, 11, 1));
    for (int i = 0; i < kFixes; ++i) {
        ds.Append();
        // The lambda looks each field up by name for every value.
        auto set = [&ds](const char *f, const QVariant &v) { ds.FieldByName(QString::fromLatin1(f))->SetValue(v); };
        set("id", i + 1);
        set("uporabnik", QStringLiteral("1005"));
        set("cas", fromDayCount(start + i * 60.0 / 86400.0));
        set("y", 46.05 + i * 1e-6);
        set("x", 14.5 + i * 1e-6);
        set("ds", 520.0 + i % 300);
        set("dv", 62.0);
        set("dt", 60.0);
        set("kraj1", QStringLiteral("Ljubljana"));
        set("kraj2", QStringLiteral("Celovška cesta %1").arg(i % 200));
        set("gkx", 5460000 + i);
        set("gky", 5100000 + i);
        set("driverID", QStringLiteral("D005"));
        set("driverName", QStringLiteral("Maja Kovač"));
        set("engineSpeed", 1800.0);
        set("temp", 4.5);
        ds.Post();
    }
    return ds.SaveToPacket();
}

// 16 columns; integer division groups the rows into days of 100, stepped 0.009 of a day apart. Row
// 250 falls on day 2 at 0.45 of a day, 10:48, with ptrajanje 850.
QByteArray stopsReply()
{
    TClientDataSet ds;
    const FieldType S = FieldType::String, F = FieldType::Float, DT = FieldType::DateTime, I = FieldType::Integer;
    for (auto [n, t, s] : {std::tuple{"id", I, 0}, {"tip", I, 0}, {"cas", DT, 0}, {"lokacija", S, 100},
                           {"trajanjes", S, 30}, {"razdalja", I, 0}, {"tipopis", S, 20}, {"datum", DT, 0},
                           {"uporabnik", S, 20}, {"ptrajanje", I, 0}, {"ptrajanjes", S, 30}, {"gkx", I, 0},
                           {"gky", I, 0}, {"wx", F, 0}, {"wy", F, 0}, {"maxhitrost", F, 0}})
        ds.AddField(QString::fromLatin1(n), t, s);
    ds.CreateDataSet();
    const double start = toDayCount(QDate(2025, 11, 1));
    for (int i = 0; i < kStops; ++i) {
        ds.Append();
        auto set = [&ds](const char *f, const QVariant &v) { ds.FieldByName(QString::fromLatin1(f))->SetValue(v); };
        set("id", i + 1);
        set("cas", fromDayCount(start + i / 100 + (i % 100) * 0.009));
        set("datum", fromDayCount(start + i / 100));
        set("lokacija", QStringLiteral("Medvode, Zaloška cesta %1").arg(i % 50));
        set("tipopis", i % 100 == 0 ? QStringLiteral("START") : QStringLiteral("POSTANEK"));
        set("uporabnik", QStringLiteral("1005"));
        set("ptrajanje", 600 + i % 900);
        set("maxhitrost", 80.0);
        ds.Post();
    }
    return ds.SaveToPacket();
}

// Target stop list, owned by the caller. ID is a read-only AutoInc column, and index "1" on
// uporabnik, datum and CAS is made the active order once the dataset exists.
TClientDataSet *stopList()
{
    auto *ds = new TClientDataSet;
    const FieldType S = FieldType::String, DT = FieldType::DateTime, I = FieldType::Integer, F = FieldType::Float;
    ds->AddField(QStringLiteral("ID"), FieldType::AutoInc)->SetReadOnly(true);
    for (auto [n, t, s] : {std::tuple{"TIP", I, 0}, {"CAS", DT, 0}, {"LOKACIJA", S, 100}, {"TRAJANJES", S, 30},
                           {"RAZDALJA", I, 0}, {"TIPOPIS", S, 20}, {"DATUM", DT, 0}, {"UPORABNIK", S, 20},
                           {"ptrajanje", I, 0}, {"ptrajanjes", S, 30}, {"Odhod", S, 20}, {"gkx", I, 0},
                           {"gky", I, 0}, {"wx", F, 0}, {"wy", F, 0}, {"maxhitrost", F, 0}})
        ds->AddField(QString::fromLatin1(n), t, s);
    ds->AddIndex(QStringLiteral("1"), QStringLiteral("uporabnik;datum;CAS"));
    ds->CreateDataSet();
    ds->SetIndexName(QStringLiteral("1"));
    return ds;
}

// Five-column target list owned by the caller; its last column is temp or ds depending on the
// flag.
TClientDataSet *gpsList(bool temperatures)
{
    auto *ds = new TClientDataSet;
    ds->AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    ds->AddField(QStringLiteral("cas"), FieldType::DateTime);
    ds->AddField(QStringLiteral("kraj1"), FieldType::String, 50);
    ds->AddField(QStringLiteral("kraj2"), FieldType::String, 20);
    ds->AddField(temperatures ? QStringLiteral("temp") : QStringLiteral("ds"), FieldType::Float);
    ds->CreateDataSet();
    return ds;
}

// Load, newest first, copy: what the completion of "22" does.
void BM_DistanceRowsCompletion(benchmark::State &state)
{
    // The reply is built once, outside the timed loop.
    const QByteArray reply = gpsReply();
    TClientDataSet cpst;
    std::unique_ptr<TClientDataSet> cds(gpsList(false));
    for (auto _ : state) {
        // Each pass closes cpst and reloads the same reply, so every pass starts from the
        // unordered rows.
        cpst.Close();
        cpst.LoadFromPacket(reply);
        OrderNewestFirst(cpst);
        CopyAnalysisRows(cpst, *cds);
    }
    // The counter reads the list after the last pass.
    state.counters["rows"] = cds->RecordCount();
}
// Fixed at five iterations, since each pass handles the full 40,000 rows.
BENCHMARK(BM_DistanceRowsCompletion)->Unit(benchmark::kMillisecond)->Iterations(5);

// "07": the same reply thinned to one row per 15 minutes.
void BM_TemperatureCompletion(benchmark::State &state)
{
    const QByteArray reply = gpsReply();
    TClientDataSet cpst;
    std::unique_ptr<TClientDataSet> ctemp(gpsList(true));
    for (auto _ : state) {
        cpst.Close();
        cpst.LoadFromPacket(reply);
        OrderNewestFirst(cpst);
        // The 15 is the thinning step in minutes.
        CopyTemperatureRows(cpst, *ctemp, 15);
    }
    state.counters["rows"] = ctemp->RecordCount();
}
BENCHMARK(BM_TemperatureCompletion)->Unit(benchmark::kMillisecond)->Iterations(5);

// A stop list: rows numbered by the list, departures written, index kept.
void BM_StopListCompletion(benchmark::State &state)
{
    const QByteArray reply = stopsReply();
    TClientDataSet cpst;
    // The stop list keeps its uporabnik;datum;CAS index throughout the copies.
    std::unique_ptr<TClientDataSet> stops(stopList());
    for (auto _ : state) {
        cpst.Close();
        cpst.LoadFromPacket(reply);
        OrderNewestFirst(cpst);
        CopyStopRows(cpst, *stops);
    }
    state.counters["rows"] = stops->RecordCount();
}
BENCHMARK(BM_StopListCompletion)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
