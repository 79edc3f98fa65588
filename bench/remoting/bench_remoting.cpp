// One GetSqlDataClt round trip on loopback with a device-state sized reply
// (2,000 rows x 60 columns as a dataset packet), compressed and plain.
#include "clientdataset.h"
#include "datetime.h"
#include "server.h"
#include "service0.h"

#include <benchmark/benchmark.h>

using namespace flotar;
using namespace flotar::remoting;

namespace {

// 60 columns: id, opis and cas, then 20 float, 20 integer and 17 string columns, filled over 2,000
// rows.
QByteArray devicePacket()
{
    TClientDataSet ds;
    ds.AddField("id", FieldType::Integer);
    ds.AddField("opis", FieldType::String, 40);
    ds.AddField("cas", FieldType::DateTime);
    for (int c = 0; c < 20; ++c)
        ds.AddField(QString("f%1").arg(c), FieldType::Float);
    for (int c = 0; c < 20; ++c)
        ds.AddField(QString("i%1").arg(c), FieldType::Integer);
    for (int c = 0; c < 17; ++c)
        ds.AddField(QString("s%1").arg(c), FieldType::String, 30);
    ds.CreateDataSet();
    const QDateTime t0 = naive(QDate(2024, 5, 6), QTime(8, 0));
    for (int r = 0; r < 2000; ++r) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(1000 + r);
        ds.FieldByName("opis")->SetAsString(QString::fromUtf8("Vozilo %1 Škofja Loka").arg(r));
        // Rows are stamped 7 seconds apart.
        ds.FieldByName("cas")->SetAsDateTime(t0.addSecs(r * 7));
        for (int c = 0; c < 20; ++c)
            ds.FieldByName(QString("f%1").arg(c))->SetAsFloat(46.05 + r * 0.0001 + c * 0.37);
        for (int c = 0; c < 20; ++c)
            ds.FieldByName(QString("i%1").arg(c))->SetAsInteger((r * 31 + c * 7) % 1000);
        for (int c = 0; c < 17; ++c)
            ds.FieldByName(QString("s%1").arg(c))->SetAsString(QString("v%1-%2").arg(c).arg(r % 50));
        ds.Post();
    }
    return ds.SaveToPacket();
}

// The packet is built once and shared by both arguments. The server answers every message with it,
// listen supplies the port, and the argument selects compression in BinMessage.
void RoundTrip(benchmark::State &state)
{
    static const QByteArray packet = devicePacket();
    RemotingServer server([](const Message &) {
        return Params{{"Data", packet}, {"err", QString()}};
    });
    TcpChannel channel("127.0.0.1", server.listen());
    BinMessage message(state.range(0) != 0);
    IService0Ptr svc = CoService0::Create(message, channel);
    for (auto _ : state) {
        QByteArray data;
        QString err;
        svc->GetSqlDataClt("abcdefghij", "select naprave.* from naprave where 1=1", data, err);
        benchmark::DoNotOptimize(data);
        // The received data must be exactly the packet's length, otherwise the run is marked
        // failed.
        if (data.size() != packet.size())
            state.SkipWithError("short reply");
    }
    state.counters["packet_bytes"] = double(packet.size());
    // An equivalent reply is encoded outside the loop with the same compression flag, so its frame
    // length can be reported next to the raw packet size.
    Message reply;
    reply.kind = MessageKind::Reply;
    reply.operation = "GetSqlDataClt";
    reply.params = {{"Data", packet}, {"err", QString()}};
    state.counters["reply_wire_bytes"] = double(encodeFrame(reply, state.range(0) != 0).size());
}

} // namespace

// Registered twice: compressed/0 sends plain frames and compressed/1 compressed ones.
BENCHMARK(RoundTrip)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMillisecond);
