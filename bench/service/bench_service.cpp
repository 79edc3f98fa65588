// The device-state poll of a 2,000-device customer, end to end on loopback:
// the statement through the proxy, the query, the reply packet and its load.
#include "clientdataset.h"
#include "database.h"
#include "demodata.h"
#include "service0.h"
#include "trackingservice.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace flotar;
using namespace flotar::service;

namespace {

const QString kPoll = "select naprave.* from naprave where  (kodanar='BULK' or  kodanar1='BULK' or  kodanar2='BULK' or "
                      " kodanar3='BULK' or  kodanar4='BULK' or  kodanar5='BULK') ";

struct Setup
{
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<TrackingService> service;
    std::unique_ptr<ServiceHost> host;
    Setup()
    {
        db.open(dir.filePath("bench.db"));
        addBulkDevices(db, "BULK", "B", 2000);
        service = std::make_unique<TrackingService>(db);
        if (qEnvironmentVariableIsSet("BENCH_CALL_LOG")) {
            static CallLog log(qEnvironmentVariable("BENCH_CALL_LOG"));
            service->setCallLog(&log);
        }
        host = std::make_unique<ServiceHost>(*service);
        host->listen();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void runPoll(benchmark::State &state, bool compressed)
{
    Setup &s = setup();
    remoting::BinMessage message(compressed);
    remoting::TcpChannel channel("127.0.0.1", s.host->port());
    auto proxy = remoting::CoService0::Create(message, channel);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QString err;
        proxy->GetSqlDataClt("accesscode", kPoll, data, err);
        TClientDataSet ds;
        if (!err.isEmpty() || !ds.LoadFromPacket(data) || ds.RecordCount() != 2000) {
            state.SkipWithError("poll failed");
            break;
        }
        bytes = data.size();
    }
    state.counters["packet_bytes"] = double(bytes);
}

void BM_Poll2000Compressed(benchmark::State &state) { runPoll(state, true); }
void BM_Poll2000Plain(benchmark::State &state) { runPoll(state, false); }

// The same poll while another client's query runs for as long as the poll is
// measured (a recursive count far beyond any limit); its client then leaves
// and the service ends that query.
void BM_PollDuringLongQuery(benchmark::State &state)
{
    Setup &s = setup();
    remoting::BinMessage slowMessage;
    remoting::TcpChannel slowChannel("127.0.0.1", s.host->port());
    auto slow = remoting::CoService0::Create(slowMessage, slowChannel);
    std::thread t([&] {
        QByteArray data;
        QString err;
        try {
            slow->GetSqlDataClt("accesscode",
                                "with recursive r(n) as (select 1 union all select n+1 from r where n<10000000000) "
                                "select count(*) c from r",
                                data, err);
        } catch (const std::exception &) {
            // aborted below
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the query is under way
    runPoll(state, true);
    slowChannel.abort();
    t.join();
}

} // namespace

BENCHMARK(BM_Poll2000Compressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Poll2000Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollDuringLongQuery)->Unit(benchmark::kMillisecond);
