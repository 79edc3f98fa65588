// The dataset's hot paths at the sizes the program meets: a day of GPS fixes
// one per second (86,400 rows) and a device-state reply of 2,000 devices.
#include <benchmark/benchmark.h>

#include "clientdataset.h"
#include "copyrecordfields.h"
#include "datetime.h"

using namespace flotar;

namespace {

// Sets both how many rows go into the shared packet and the "rows" counter that the decode
// benchmark reports.
constexpr int kLogRows = 86400;
constexpr int kDevices = 2000;

// The order of these calls is the order of Fields(i) in gpsLogPacket, where f[5] is dv and f[17]
// is kraj1, so moving or inserting a field here shifts every positional setter there.
void gpsLogFields(TClientDataSet &ds)
{
    ds.AddField("id", FieldType::Integer);
    ds.AddField("uporabnik", FieldType::String, 20);
    ds.AddField("cas", FieldType::DateTime);
    ds.AddField("x", FieldType::Float);
    ds.AddField("y", FieldType::Float);
    // dv is declared BCD with 15 digits and 2 decimals, but it is filled through SetAsFloat with
    // the whole numbers (r*7)%130, so r = 20 stores 140 % 130 = 10.
    ds.AddField("dv", FieldType::BCD, 15, 2);
    ds.AddField("ds", FieldType::Float);
    ds.AddField("z", FieldType::Float);
    ds.AddField("fakt1", FieldType::String, 50);
    ds.AddField("fakt2", FieldType::String, 50);
    ds.AddField("izhod1", FieldType::Integer);
    ds.AddField("izhod2", FieldType::Integer);
    ds.AddField("IIzhod1", FieldType::Integer);
    ds.AddField("IIzhod2", FieldType::Integer);
    ds.AddField("anal1", FieldType::Float);
    ds.AddField("anal2", FieldType::Float);
    ds.AddField("temp", FieldType::Float);
    ds.AddField("kraj1", FieldType::String, 100);
    ds.AddField("kraj2", FieldType::String, 100);
    ds.AddField("lok", FieldType::String, 50);
    ds.CreateDataSet();
}

const QByteArray &gpsLogPacket()
{
    // The static lambda builds the packet on the first call only, and every benchmark that loads
    // it reuses the same bytes.
    static const QByteArray packet = [] {
        TClientDataSet ds;
        gpsLogFields(ds);
        ds.DisableControls();
        const QDateTime day = naive(QDate(2024, 5, 6));
        // Caching the 20 field pointers keeps the row loop to setters only.
        TField *f[20];
        for (int i = 0; i < 20; ++i)
            f[i] = ds.Fields(i);
        for (int r = 0; r < kLogRows; ++r) {
            ds.Append();
            f[0]->SetAsInteger(r + 1);
            f[1]->SetAsString(QStringLiteral("358480081234567"));
            // cas climbs one second per row from midnight, so row 28,800 is 08:00:00 and row
            // 57,600 is 16:00:00; BM_FilterGpsLogByTime relies on this spread.
            f[2]->SetAsDateTime(day.addSecs(r));
            // x and y drift by 1e-6 per row, so the last row has x = 14.5 + 0.086399.
            f[3]->SetAsFloat(14.5 + r * 1e-6);
            f[4]->SetAsFloat(46.05 + r * 1e-6);
            f[5]->SetAsFloat((r * 7) % 130);
            f[6]->SetAsFloat(12.5);
            f[7]->SetAsFloat(300 + r % 50);
            f[8]->SetAsString(QStringLiteral("0"));
            f[9]->SetAsString(QStringLiteral("0"));
            f[10]->SetAsInteger(r % 2);
            f[11]->SetAsInteger(0);
            f[12]->SetAsInteger(0);
            f[13]->SetAsInteger(1);
            f[14]->SetAsFloat(12.8);
            f[15]->SetAsFloat(0);
            f[16]->SetAsFloat(21.5);
            // kraj1 changes every 60 rows and kraj2 every 30 rows, so neighbouring rows repeat
            // these texts.
            f[17]->SetAsString(QStringLiteral("Ljubljana %1").arg(r / 60));
            f[18]->SetAsString(QStringLiteral("Dunajska cesta %1").arg(r / 30));
            f[19]->SetAsString(QStringLiteral("LJ"));
            ds.Post();
        }
        ds.EnableControls();
        return ds.SaveToPacket();
    }();
    return packet;
}

void BM_DecodeGpsLog(benchmark::State &state)
{
    // The packet is taken before the timed loop, so its one-time build is not measured.
    const QByteArray &packet = gpsLogPacket();
    for (auto _ : state) {
        // A new dataset is made in each iteration, so every load starts from an empty dataset.
        TClientDataSet ds;
        if (!ds.LoadFromPacket(packet))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.counters["rows"] = kLogRows;
    // Packet size in bytes divided by 1e6.
    state.counters["MB"] = double(packet.size()) / 1e6;
}
BENCHMARK(BM_DecodeGpsLog)->Unit(benchmark::kMillisecond);

void BM_EncodeGpsLog(benchmark::State &state)
{
    TClientDataSet ds;
    // The packet is loaded once, outside the loop, so each iteration encodes the same 86,400 rows.
    ds.LoadFromPacket(gpsLogPacket());
    for (auto _ : state)
        benchmark::DoNotOptimize(ds.SaveToPacket().size());
}
BENCHMARK(BM_EncodeGpsLog)->Unit(benchmark::kMillisecond);

// Each iteration sorts ds from its natural order by its index "1".
void sortByIndex(benchmark::State &state, TClientDataSet &ds)
{
    // The index is cleared with timing paused, so only applying index "1" and moving to the first
    // row are measured.
    for (auto _ : state) {
        state.PauseTiming();
        ds.SetIndexName(QString());
        state.ResumeTiming();
        ds.SetIndexName("1");
        ds.First();
    }
}

void BM_SortGpsLogCasDescending(benchmark::State &state)
{
    TClientDataSet ds;
    ds.LoadFromPacket(gpsLogPacket());
    // cas is given again as the third argument, in the same way that the TIndexDef in alarmList
    // lists cas under descFields.
    ds.AddIndex("1", "cas", "cas");
    sortByIndex(state, ds);
}
BENCHMARK(BM_SortGpsLogCasDescending)->Unit(benchmark::kMillisecond);

void BM_FilterGpsLogByTime(benchmark::State &state)
{
    TClientDataSet ds;
    ds.LoadFromPacket(gpsLogPacket());
    ds.AddIndex("1", "cas", "cas");
    // The index is selected before the loop, so each filter runs over the sorted view.
    ds.SetIndexName("1");
    for (auto _ : state) {
        state.PauseTiming();
        // Turning the filter off and clearing its text is untimed, so each measured iteration
        // starts unfiltered.
        ds.SetFiltered(false);
        ds.SetFilter(QString());
        state.ResumeTiming();
        // On this data the two bounds fall on row 28,800 (08:00:00) and row 57,600 (16:00:00).
        ds.SetFilter(QStringLiteral("Time(cas)>='08:00' and Time(cas)<='16:00'"));
        ds.SetFiltered(true);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_FilterGpsLogByTime)->Unit(benchmark::kMillisecond);

// The alarm list: date-time texts ordered newest first by the moment they
// name (parsed in every comparison); a year of alarms, 2,000 rows, sorted
// on loading and one new row put in its place.
constexpr int kAlarmRows = 2000;

void alarmList(TClientDataSet &ds)
{
    ds.AddField("cas", FieldType::String, 20);
    ds.AddField("type", FieldType::String, 5);
    ds.CreateDataSet();
    const QDateTime start = naive(QDate(2025, 1, 1));
    for (int i = 0; i < kAlarmRows; ++i) {
        ds.Append();
        // scattered over the year, not in order
        ds.Fields(0)->SetAsString(formatDateTime(start.addSecs(qint64(i) * 7919 % kAlarmRows * 15773)));
        ds.Fields(1)->SetAsString("alarm");
        ds.Post();
    }
    // The index is added here but not selected; sortByIndex and BM_AppendToAlarmListByTimeText
    // select it with SetIndexName.
    TIndexDef newestFirst;
    newestFirst.name = "1";
    newestFirst.fields = "cas";
    newestFirst.descFields = "cas";
    newestFirst.dateTextFields = "cas";
    ds.AddIndex(newestFirst);
}

void BM_SortAlarmListByTimeText(benchmark::State &state)
{
    TClientDataSet ds;
    alarmList(ds);
    sortByIndex(state, ds);
}
BENCHMARK(BM_SortAlarmListByTimeText)->Unit(benchmark::kMicrosecond);

void BM_AppendToAlarmListByTimeText(benchmark::State &state)
{
    TClientDataSet ds;
    alarmList(ds);
    // With the index selected before the loop, each timed Post places the new row among 2,000
    // ordered rows.
    ds.SetIndexName("1");
    for (auto _ : state) {
        ds.Append();
        // A fixed mid-year moment, so the row lands inside the order rather than at either end.
        ds.Fields(0)->SetAsString("15.06.2025 12:00:00");
        ds.Post();
        state.PauseTiming();
        // Deleting the current record outside the timing returns the list to kAlarmRows rows
        // before the next iteration.
        ds.Delete();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendToAlarmListByTimeText)->Unit(benchmark::kMicrosecond);

// The device-state list: its declared fields (S text, DT date-time, BCD, F double, I integer).
const char *const kStateFields =
    "idnaprava S30, datvpisa DT, datpodatka DT, usr S20, kodanar S30, opis S30, Cas DT, dv BCD15.2, krajds BCD15.2, "
    "kraj1 S100, kraj2 S100, krajst S20, fakt1 S50, wx F, wy F, z BCD10.5, gkx I, gky I, tipnaprave S50, telefonska S50, "
    "ulcount I, krhscount I, kodanar1 S30, kodanar2 S30, kodanar3 S30, kodanar4 S30, kodanar5 S30, iizhod2 I, iizhod1 I, "
    "ciizhod1 I, ciizhod2 I, izhod2 I, izhod1 I, cizhod I, msg I, operatorcode S20, recID I, antype I, an F, ank F, anu S20, "
    "an1 F, ank1 F, anu1 S20, an2 F, ank2 F, anu2 S20, izhod3 I, izhod4 I, login DT, params S600, smsparams S600, sms I, "
    "modestr S20, posttype S500, opomba S100, driverID S30, driverName S30, reportTime S20, currentDS I, currentDriveDT S15, "
    "currentStopDT S15, currentStart S20, vehicleCounter I, stopduration I, swevents I, firstmove I, FirstMoveDate DT, "
    "serper I, serdist I, serdat DT, sercounter I, repdays I, repdist I, repemail S50";

void stateFields(TClientDataSet &ds)
{
    // Splitting on ", " gives items such as "dv BCD15.2"; the section calls then take the name
    // before the space and the type code after it.
    for (const QString &item : QString::fromLatin1(kStateFields).split(QStringLiteral(", "))) {
        const QString name = item.section(' ', 0, 0), t = item.section(' ', 1, 1);
        if (t.startsWith('S'))
            ds.AddField(name, FieldType::String, t.mid(1).toInt());
        else if (t == "DT")
            ds.AddField(name, FieldType::DateTime);
        else if (t == "F")
            ds.AddField(name, FieldType::Float);
        else if (t == "I")
            ds.AddField(name, FieldType::Integer);
        else
            ds.AddField(name, FieldType::BCD, t.mid(3).section('.', 0, 0).toInt(), t.section('.', 1, 1).toInt());
    }
    ds.CreateDataSet();
}

// A reply of every device, with fix times `minute` minutes into the day.
QByteArray stateReply(int minute)
{
    TClientDataSet ds;
    stateFields(ds);
    // minute 60 makes the base 01:00 and minute 120 makes it 02:00, so the two replies differ in
    // every Cas.
    const QDateTime base = naive(QDate(2024, 5, 6), QTime(0, 0)).addSecs(minute * 60);
    for (int i = 0; i < kDevices; ++i) {
        ds.Append();
        // 7919 shares no factor with 100000, so the 2,000 ids are distinct values from 100000 to
        // 199999; for example, i = 13 gives 100000 + 2947. merge relies on this, because it
        // locates rows by idnaprava.
        ds.FieldByName("idnaprava")->SetAsString(QString::number(100000 + i * 7919 % 100000));
        ds.FieldByName("opis")->SetAsString(QStringLiteral("Vozilo %1").arg(i));
        // Each device is offset by (i*37) % 3600 seconds, which stays within the hour after base.
        ds.FieldByName("Cas")->SetAsDateTime(base.addSecs((i * 37) % 3600));
        ds.FieldByName("dv")->SetAsFloat(i % 120);
        ds.FieldByName("wx")->SetAsFloat(14.5 + i * 1e-4);
        ds.FieldByName("wy")->SetAsFloat(46.0 + i * 1e-4);
        ds.FieldByName("kraj1")->SetAsString(QStringLiteral("Kraj %1").arg(i % 50));
        ds.FieldByName("kraj2")->SetAsString(QStringLiteral("Cesta %1").arg(i));
        // Only devices with i % 10 == 0 get the GARMIN type.
        ds.FieldByName("tipnaprave")->SetAsString(i % 10 ? QStringLiteral("TELTFM42") : QStringLiteral("TELTFM42GARMIN"));
        ds.FieldByName("params")->SetAsString(QStringLiteral("in1=kontakt;in2=vrata;color=255;"));
        ds.FieldByName("gkx")->SetAsInteger(460000 + i);
        ds.FieldByName("gky")->SetAsInteger(100000 + i);
        ds.Post();
    }
    return ds.SaveToPacket();
}

// For each reply row, merge edits the states row with the same idnaprava or appends a new one,
// then copies the reply's fields into it and stamps msg.
void merge(TClientDataSet &reply, TClientDataSet &states)
{
    states.DisableControls();
    // n numbers the reply rows from 1 and is advanced with Next in the loop header.
    int n = 1;
    TField *rid = reply.FieldByName("idnaprava");
    TField *msg = states.FieldByName("msg");
    for (reply.First(); !reply.Eof(); reply.Next(), ++n) {
        if (states.Locate("idnaprava", QVariant(rid->AsString())))
            states.Edit();
        else
            states.Append();
        CopyRecordFields(reply, states, true);
        // msg is set after CopyRecordFields, so a value copied from the reply cannot replace it.
        msg->SetAsInteger(n);
        states.Post();
    }
    states.EnableControls();
}

void BM_MergeStateReply(benchmark::State &state)
{
    TClientDataSet a, b, states;
    a.LoadFromPacket(stateReply(60));
    b.LoadFromPacket(stateReply(120));
    stateFields(states);
    // With this index on Cas selected, every merged row's new Cas is a key of the current order.
    states.AddIndex("1", "Cas", "Cas", "Cas");
    states.SetIndexName("1");
    // This untimed first merge finds no rows and appends all 2,000; every timed merge after it
    // takes the Edit path.
    merge(a, states); // 2,000 rows in place
    bool flip = false;
    for (auto _ : state) {
        // flip starts false, so the timed merges alternate b (minute 120) and a (minute 60),
        // moving every Cas by an hour each time.
        merge(flip ? a : b, states);
        flip = !flip;
    }
    // A count other than kDevices means some Locate missed and a duplicate row was appended.
    if (states.RecordCount() != kDevices)
        state.SkipWithError("wrong row count");
}
BENCHMARK(BM_MergeStateReply)->Unit(benchmark::kMillisecond);

void BM_DecodeStateReply(benchmark::State &state)
{
    // The reply is built once, outside the timed loop.
    const QByteArray packet = stateReply(60);
    for (auto _ : state) {
        TClientDataSet ds;
        ds.LoadFromPacket(packet);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_DecodeStateReply)->Unit(benchmark::kMillisecond);

} // namespace
