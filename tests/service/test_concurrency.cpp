// Many clients at once against the stand-in service on loopback: a slow query
// holds up nobody else, the time limit and a client's disconnect end a
// statement, connections beyond the limit are closed at once, and the demo
// simulator writes while queries read.
#include "calllog.h"
#include "clientdataset.h"
#include "database.h"
#include "datetime.h"
#include "demodata.h"
#include "service0.h"
#include "socket_p.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace flotar;
using namespace flotar::service;

namespace {

const QString kPoll = "select naprave.* from naprave where  (kodanar='FIX' or  kodanar1='FIX' or  kodanar2='FIX' or "
                      " kodanar3='FIX' or  kodanar4='FIX' or  kodanar5='FIX') ";

// A statement that runs far longer than any test waits.
QString endlessQuery(qint64 rows = 10000000000LL)
{
    return QStringLiteral("with recursive r(n) as (select 1 union all select n+1 from r where n<%1) "
                          "select count(*) c from r")
        .arg(rows);
}

template <class F>
bool waitFor(F done, int limitMs = 60000)
{
    for (int waited = 0; !done(); waited += 5) {
        if (waited > limitMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// A client of its own: a channel and a proxy on it.
struct Client
{
    Client(quint16 port, bool compressed = true) : message(compressed), channel("127.0.0.1", port)
    {
        proxy = remoting::CoService0::Create(message, channel);
    }
    // GetSqlDataClt: the error text, rows into *rows when given.
    QString query(const QString &sql, int *rows = nullptr)
    {
        QByteArray data;
        QString err;
        try {
            proxy->GetSqlDataClt("accesscode", sql, data, err);
        } catch (const std::exception &e) {
            return QStringLiteral("transport: ") + QString::fromUtf8(e.what());
        }
        TClientDataSet ds;
        if (err.isEmpty() && rows)
            *rows = ds.LoadFromPacket(data) ? ds.RecordCount() : -1;
        return err;
    }
    remoting::BinMessage message;
    remoting::TcpChannel channel;
    remoting::IService0Ptr proxy;
};

class ServiceConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.open(m_dir.filePath("c.db")));
        ASSERT_TRUE(addBulkDevices(m_db, "FIX", "F", 3));
        m_log = std::make_unique<CallLog>(m_dir.filePath("calls.log"));
    }
    void start(int queryTimeoutMs, int maxConnections = 512)
    {
        ServiceConfig cfg;
        cfg.queryTimeoutMs = queryTimeoutMs;
        m_service = std::make_unique<TrackingService>(m_db, cfg);
        m_service->setCallLog(m_log.get());
        m_host = std::make_unique<ServiceHost>(*m_service);
        m_port = m_host->listen(QStringLiteral("127.0.0.1"), 0, maxConnections);
    }
    QString callLog() const
    {
        QFile f(m_dir.filePath("calls.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    Database m_db;
    std::unique_ptr<CallLog> m_log;
    std::unique_ptr<TrackingService> m_service;
    std::unique_ptr<ServiceHost> m_host;
    quint16 m_port = 0;
};

} // namespace

// One client's endless query: the device-state polls and a statement of other
// clients are answered meanwhile; when that client goes away its query ends.
TEST_F(ServiceConcurrency, SlowQueryHoldsUpNoOtherClientAndEndsWithItsClient)
{
    start(120000);
    Client slow(m_port);
    std::atomic<bool> slowAnswered{false};
    QString slowError;
    std::thread t([&] {
        slowError = slow.query(endlessQuery());
        slowAnswered = true;
    });
    ASSERT_TRUE(waitFor([&] { return m_db.readConnections() >= 1; }));

    Client poller(m_port);
    for (int i = 0; i < 10; ++i) {
        int rows = 0;
        EXPECT_EQ(poller.query(kPoll, &rows), QString()) << i;
        EXPECT_EQ(rows, 3) << i;
    }
    Client writer(m_port, false);
    EXPECT_EQ(writer.proxy->ExecSQL("accesscode", "update naprave set dv=42 where idnaprava='F1'"), 0);
    EXPECT_FALSE(slowAnswered.load()) << "the slow query ended early: " << slowError.toStdString();

    // The client gives up: its connection closes and the service stops the query.
    slow.channel.abort();
    t.join();
    EXPECT_TRUE(waitFor([&] { return callLog().contains("the client closed the connection"); })) << callLog().toStdString();
    // The next slow query starts at once rather than behind the abandoned one.
    EXPECT_TRUE(waitFor([&] { return m_host->server().openConnections() == 2; }));
}

// A statement over the time limit is cancelled with a text that says so; the
// same connection then answers, and the call log has it.
TEST_F(ServiceConcurrency, TimeLimitCancelsTheStatementAndTheConnectionGoesOn)
{
    start(2000);
    Client c(m_port);
    const QString err = c.query(endlessQuery(100000000));
    EXPECT_TRUE(err.contains("ran longer than the time limit of 2 s")) << err.toStdString();
    int rows = 0;
    EXPECT_EQ(c.query(kPoll, &rows), QString());
    EXPECT_EQ(rows, 3);

    // A statement that changes data: -1, and the writer is free again.
    EXPECT_EQ(c.proxy->ExecSQL("accesscode", "update naprave set dv=(" + endlessQuery() + ") where idnaprava='F1'"), -1);
    EXPECT_EQ(c.proxy->ExecSQL("accesscode", "update naprave set dv=7 where idnaprava='F1'"), 0);

    const QString log = callLog();
    EXPECT_TRUE(log.contains("GetSqlDataClt") && log.contains("err=Query cancelled: it ran longer")) << log.toStdString();
    EXPECT_TRUE(log.contains("ExecSQL") && log.contains("-1 Query cancelled: it ran longer")) << log.toStdString();
}

// 600 connects against a limit of 512: the 88 beyond it are closed at once
// with nothing read; the 512 stay served, and the service answers afterwards.
TEST_F(ServiceConcurrency, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    start(120000, 512);
    std::vector<int> fds;
    for (int i = 0; i < 600; ++i)
        fds.push_back(remoting::detail::connectTcp("127.0.0.1", m_port, -1, 10000));
    ASSERT_TRUE(waitFor([&] { return m_host->server().connectionsRefused() == 88; }))
        << m_host->server().connectionsRefused();
    ASSERT_TRUE(waitFor([&] { return m_host->server().openConnections() == 512; }));
    // The refused ones read as closed; the served ones wait for a request.
    int closed = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1) {
            char b;
            if (::recv(fd, &b, 1, MSG_DONTWAIT) <= 0)
                ++closed;
        }
    }
    EXPECT_EQ(closed, 88);
    for (int fd : fds)
        ::close(fd);
    ASSERT_TRUE(waitFor([&] { return m_host->server().openConnections() == 0; }));
    Client c(m_port);
    int rows = 0;
    EXPECT_EQ(c.query(kPoll, &rows), QString());
    EXPECT_EQ(rows, 3);
}

// The simulator writes while a long query reads: the query sees one snapshot
// from start to end, and every write lands without waiting for the query.
TEST_F(ServiceConcurrency, SimulatorWritesWhileAQueryReadsOneSnapshot)
{
    DemoOptions demo;
    demo.now = toDayCount(naive(QDate(2026, 3, 11), QTime(10, 0)));
    demo.historyDays = 1;
    QString fillError;
    ASSERT_TRUE(fillDemo(m_db, demo, &fillError)) << fillError.toStdString();
    start(120000);
    ResultSet before;
    ASSERT_TRUE(m_db.select("SELECT count(*) FROM loggps", {}, before));
    const qint64 rowsBefore = before.rows[0][0].toLongLong();

    // Two counts of the same table, a few seconds of work apart, in one statement.
    Client c(m_port);
    auto answer = std::async(std::launch::async, [&] {
        QByteArray data;
        QString err;
        c.proxy->GetSqlDataClt("accesscode",
                               "select (select count(*) from loggps) c1, (select count(*) from (" + endlessQuery(5000000)
                                   + ")) w, (select count(*) from loggps) c2",
                               data, err);
        return std::make_pair(err, data);
    });
    Simulator sim(m_db);
    int written = 0, stepsDuringQuery = 0;
    double now = demo.now;
    while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        now += 1.0 / 1440;
        written += sim.stepTo(now);
        if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            ++stepsDuringQuery;
    }
    const auto [err, data] = answer.get();
    ASSERT_EQ(err, QString());
    TClientDataSet ds;
    ASSERT_TRUE(ds.LoadFromPacket(data));
    EXPECT_EQ(ds.FieldByName("c1")->AsInteger(), ds.FieldByName("c2")->AsInteger());
    EXPECT_GE(ds.FieldByName("c1")->AsInteger(), rowsBefore);
    EXPECT_GE(stepsDuringQuery, 2);
    EXPECT_GT(written, 0);
    ResultSet after;
    ASSERT_TRUE(m_db.select("SELECT count(*) FROM loggps", {}, after));
    EXPECT_EQ(after.rows[0][0].toLongLong(), rowsBefore + written);
    EXPECT_LT(ds.FieldByName("c2")->AsInteger(), rowsBefore + written);
}
