// The messages window's completion with 100 received and 100 sent messages,
// replies with the service's columns: a reply that differs from the lists
// (every list rebuilt, the list of all messages too) and an unchanged one.
#include "datetime.h"
#include "messagerecords.h"

#include <benchmark/benchmark.h>

#include <QObject>

using namespace flotar;

namespace {

// Rows in each reply, received and sent alike.
constexpr int kRows = 100;

// Builds a dataset packet in the service's column layout: received replies carry location and
// state columns ending in readsta and arhsta, sent replies carry delivery columns. readOffset
// shifts only the read or status value, so two replies with different offsets differ in that one
// column.
QByteArray reply(bool received, int readOffset)
{
    TClientDataSet ds;
    const FieldType S = FieldType::String, I = FieldType::Integer, DT = FieldType::DateTime, N = FieldType::BCD;
    ds.AddField(QStringLiteral("id"), I);
    ds.AddField(QStringLiteral("msgdevice"), S, 20);
    ds.AddField(QStringLiteral("msguser"), S, 20);
    ds.AddField(QStringLiteral("msgtime"), DT);
    ds.AddField(QStringLiteral("msgid"), I);
    ds.AddField(QStringLiteral("msgtype"), S, 10);
    ds.AddField(QStringLiteral("msgcontent"), S, 200);
    if (received) {
        ds.AddField(QStringLiteral("loctime"), DT);
        ds.AddField(QStringLiteral("kodanar"), S, 30);
        ds.AddField(QStringLiteral("opis"), S, 30);
        ds.AddField(QStringLiteral("cas"), DT);
        ds.AddField(QStringLiteral("dv"), N, 15, 2);
        ds.AddField(QStringLiteral("krajds"), N, 15, 2);
        ds.AddField(QStringLiteral("kraj1"), S, 40);
        ds.AddField(QStringLiteral("kraj2"), S, 40);
        ds.AddField(QStringLiteral("krajst"), S, 20);
        ds.AddField(QStringLiteral("wx"), N, 10, 5);
        ds.AddField(QStringLiteral("wy"), N, 10, 5);
        ds.AddField(QStringLiteral("z"), N, 10, 5);
        ds.AddField(QStringLiteral("gkx"), I);
        ds.AddField(QStringLiteral("gky"), I);
        ds.AddField(QStringLiteral("status"), I);
        ds.AddField(QStringLiteral("stsat"), I);
        ds.AddField(QStringLiteral("fakt1"), N, 18, 0);
        ds.AddField(QStringLiteral("fakt2"), N, 18, 0);
        ds.AddField(QStringLiteral("izhod3"), I);
        ds.AddField(QStringLiteral("lok"), I);
        ds.AddField(QStringLiteral("dat_sp"), DT);
        ds.AddField(QStringLiteral("readsta"), I);
        ds.AddField(QStringLiteral("arhsta"), I);
    } else {
        ds.AddField(QStringLiteral("lok"), I);
        ds.AddField(QStringLiteral("dat_sp"), DT);
        ds.AddField(QStringLiteral("status"), I);
        ds.AddField(QStringLiteral("gd"), I);
        ds.AddField(QStringLiteral("gdprefix"), S, 20);
        ds.AddField(QStringLiteral("gdrecieved"), DT);
        ds.AddField(QStringLiteral("gduserrecieved"), DT);
        ds.AddField(QStringLiteral("arhsta"), I);
    }
    ds.CreateDataSet();
    const QDateTime t0 = naive(QDate(2026, 3, 11), QTime(8, 0));
    for (int i = 0; i < kRows; ++i) {
        ds.Append();
        // Generic fill by type: a DateTime gets t0 plus i minutes, a String gets its field name
        // and i, and every other type gets i % 7. Row 9 has msguser "msguser 9" and msgid 2.
        for (int f = 0; f < ds.FieldCount(); ++f) {
            TField *field = ds.Fields(f);
            switch (field->DataType()) {
            case FieldType::DateTime: field->SetAsDateTime(t0.addSecs(i * 60)); break;
            case FieldType::String: field->SetAsString(QStringLiteral("%1 %2").arg(field->FieldName()).arg(i)); break;
            default: field->SetAsInteger(i % 7); break;
            }
        }
        // Ids run downwards: row 0 gets 100 and row 99 gets 1.
        ds.FieldByName(QStringLiteral("id"))->SetAsInteger(kRows - i);
        // Odd rows belong to device 1001 and even rows to 1002, so the names come from two
        // devices.
        ds.FieldByName(QStringLiteral("msgdevice"))->SetAsString(i % 2 ? QStringLiteral("1001") : QStringLiteral("1002"));
        ds.FieldByName(QStringLiteral("msgtype"))->SetAsString(QStringLiteral("01"));
        // The leading number is i % 14 + 1, padded to two digits: row 13 gives "14" and row 14
        // gives "01".
        ds.FieldByName(QStringLiteral("msgcontent"))->SetAsString(QStringLiteral("%1 sporočilo številka %2")
                                                                     .arg(i % 14 + 1, 2, 10, QLatin1Char('0'))
                                                                     .arg(i));
        // Received rows get readsta (i + offset) % 2 and sent rows status (i + offset) % 3. Adding
        // 1 to the offset always changes the remainder, so every row of offset 1 differs from
        // offset 0.
        ds.FieldByName(received ? QStringLiteral("readsta") : QStringLiteral("status"))
            ->SetAsInteger((i + readOffset) % (received ? 2 : 3));
        ds.Post();
    }
    return ds.SaveToPacket();
}

// owner is declared first, so it is built before records and destroyed after them; records are
// parented to it.
struct Lists
{
    QObject owner;
    TMessageRecords records{&owner};
    Lists()
    {
        // Device labels are built from the id, and the alarm hook does nothing, so raising an
        // alarm costs no extra work.
        records.DeviceName = [](const QString &id) { return QStringLiteral("Vozilo ") + id; };
        records.RaiseAlarm = [](const QList<AlarmKey> &) {};
    }
};

// Alternates between the offset 0 and offset 1 replies, so every call meets data that differs from
// what the lists hold.
void SynchroMessagesRebuilt(benchmark::State &state)
{
    Lists lists;
    const QByteArray in[2] = {reply(true, 0), reply(true, 1)};
    const QByteArray out[2] = {reply(false, 0), reply(false, 1)};
    int k = 0;
    for (auto _ : state) {
        // Fresh copies each call, since SynchroMessages takes non-const references and in and out
        // must stay intact for later iterations.
        QByteArray a = in[k], b = out[k];
        lists.records.SynchroMessages(a, b);
        k ^= 1;
    }
    // Rows in the list of all messages after the last call.
    state.counters["all"] = lists.records.cmsgall->RecordCount();
}
BENCHMARK(SynchroMessagesRebuilt)->Unit(benchmark::kMillisecond);

// The first call, outside the timed loop, fills the lists; each timed call then gets identical
// content.
void SynchroMessagesUnchanged(benchmark::State &state)
{
    Lists lists;
    const QByteArray in = reply(true, 0), out = reply(false, 0);
    QByteArray a = in, b = out;
    lists.records.SynchroMessages(a, b);
    for (auto _ : state) {
        // Reassigned each pass because the call takes them by non-const reference; this keeps each
        // timed input equal to the first.
        a = in;
        b = out;
        lists.records.SynchroMessages(a, b);
    }
    state.counters["all"] = lists.records.cmsgall->RecordCount();
}
BENCHMARK(SynchroMessagesUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
