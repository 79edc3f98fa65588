// The ad-hoc requests against the stand-in service on an ephemeral loopback
// port: completions in reply order, failures of queries and statements, and
// an owner that goes while its request still waits. No widgets, so the
// ThreadSanitizer run covers the workers.
#include "pumpuntil.h"
#include "standin.h"

#include "adhocsql.h"
#include "clientdataset.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace flotar;

namespace {

const QString kAccessCode = QStringLiteral("testaccess");

struct AdHocSql : ::testing::Test
{
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_adhocsql";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        service_ = new StandIn(kAccessCode);
    }
    static void TearDownTestSuite()
    {
        delete service_;
        service_ = nullptr;
    }
    void SetUp() override { service_->svc->faults().clear(); }

    static StandIn *service_;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();

    remoting::ServiceCall call(quint16 port = service_->port) const
    {
        return remoting::ServiceCall::prepare(NewSqlLink(port), QStringLiteral("127.0.0.1"), kAccessCode);
    }
    void fault(const QString &rule) { ASSERT_TRUE(service_->svc->faults().add(rule)); }
    // Every request of the owner has ended and been released.
    bool allReleased()
    {
        return pumpUntil([this] { return owner->findChildren<TSqlRequest *>().isEmpty(); });
    }
};
StandIn *AdHocSql::service_ = nullptr;


} // namespace

TEST_F(AdHocSql, QueriesCompleteInTheOrderTheirRepliesArrive)
{
    // 1001's answer is held until 1002's has come.
    fault(QStringLiteral("GetSqlDataClt~'1001':delay=600000@1"));
    QStringList done;
    auto record = [&done](TBMDThread *r) {
        done << r->cs->FieldByName(QStringLiteral("idnaprava"))->AsString() + QLatin1Char('/')
                    + QString::number(r->cs->RecordCount());
    };
    StartSqlRequest(owner.get(), call(), QStringLiteral("select idnaprava from naprave where idnaprava='1001'"),
                    QStringLiteral("data"), record);
    StartSqlRequest(owner.get(), call(), QStringLiteral("select idnaprava from naprave where idnaprava='1002'"),
                    QStringLiteral("data"), record);
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 1 && service_->svc->faults().isEmpty(); }));
    service_->svc->faults().endDelays();
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (QStringList{QStringLiteral("1002/1"), QStringLiteral("1001/1")}));
    EXPECT_TRUE(allReleased());
}

TEST_F(AdHocSql, StatementCompletesWithTheResultCode)
{
    const struct {
        const char *rule;
        const char *sqlR;
    } cases[] = {
        {nullptr, "0"},
        {"ExecSQL:code=-5@1", "-5"},
        {"ExecSQL:code=7@1", "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sqlR);
        if (c.rule)
            fault(QString::fromLatin1(c.rule));
        QString sqlR;
        StartSqlRequest(owner.get(), call(), QStringLiteral("update naprave set opomba='x' where idnaprava='1010'"),
                        QStringLiteral("sql"), [&sqlR](TBMDThread *r) { sqlR = r->SqlR; });
        ASSERT_TRUE(pumpUntil([&] { return !sqlR.isEmpty(); }));
        EXPECT_EQ(sqlR, QString::fromLatin1(c.sqlR));
        EXPECT_TRUE(allReleased());
    }
}

// A query that fails never completes and only its failure routine hears of
// it; a statement whose call fails completes with the error text, so the
// write is not lost unheard.
TEST_F(AdHocSql, FailuresOfQueriesAndStatements)
{
    const struct {
        const char *name;
        const char *rule;
        bool unreachable;
        bool statementToo; // an ExecSQL can fail so as well
        const char *error; // part of the text the requester gets
    } cases[] = {
        {"error text", "GetSqlDataClt:error=Timeout expired@1", false, false, "Timeout expired"},
        {"no packet", "GetSqlDataClt:short=2@1", false, false, "no rows"},
        {"exception", "*:exception=Table locked@1", false, true, "Table locked"},
        {"lost connection", "*:drop@1", false, true, ""},
        {"nothing listens", nullptr, true, true, ""},
    };
    for (const auto &c : cases) {
        for (const bool query : {true, false}) {
            if (!query && !c.statementToo)
                continue;
            SCOPED_TRACE(std::string(c.name) + (query ? " (query)" : " (statement)"));
            if (c.rule)
                fault(QString::fromLatin1(c.rule));
            int completions = 0;
            QString sqlR, failure;
            bool failed = false;
            StartSqlRequest(
                owner.get(), call(c.unreachable ? unusedLoopbackPort() : service_->port),
                query ? QStringLiteral("select * from naprave")
                      : QStringLiteral("update naprave set opomba='y' where idnaprava='1010'"),
                query ? QStringLiteral("data") : QStringLiteral("sql"),
                [&](TBMDThread *r) {
                    ++completions;
                    sqlR = r->SqlR;
                },
                [&](TBMDThread *, const QString &e) {
                    failed = true;
                    failure = e;
                });
            ASSERT_TRUE(allReleased());
            const QString heard = query ? failure : sqlR;
            EXPECT_EQ(completions, query ? 0 : 1);
            EXPECT_EQ(failed, query);
            EXPECT_FALSE(heard.isEmpty());
            EXPECT_TRUE(heard.contains(QString::fromLatin1(c.error))) << heard.toStdString();
            bool numeric = false;
            heard.toInt(&numeric);
            EXPECT_FALSE(numeric) << heard.toStdString();
            service_->svc->faults().clear();
        }
    }
}

TEST_F(AdHocSql, OwnerGoneWhileTheRequestWaitsDropsTheReply)
{
    fault(QStringLiteral("*:delay=600000@2")); // the server answers neither while the test runs
    bool completed = false, failed = false;
    TSqlRequest *q = StartSqlRequest(owner.get(), call(), QStringLiteral("select * from naprave"),
                                     QStringLiteral("data"), [&](TBMDThread *) { completed = true; },
                                     [&](TBMDThread *, const QString &) { failed = true; });
    TSqlRequest *s = StartSqlRequest(owner.get(), call(),
                                     QStringLiteral("update naprave set opomba='z' where idnaprava='1010'"),
                                     QStringLiteral("sql"), [&](TBMDThread *) { completed = true; });
    ASSERT_TRUE(q && s);
    const std::weak_ptr<remoting::ServiceLink> query = q->Link(), statement = s->Link();
    // Both reach the server and wait for its answer.
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); }));

    DetachSqlRequests(owner.get());
    owner.reset();
    // The workers end before the server answers, and their channels go
    // with them.
    ASSERT_TRUE(pumpUntil([&] { return query.expired() && statement.expired(); }));
    pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(failed);
    service_->svc->faults().endDelays();
}
