// The main window's ad-hoc requests, its statement completions, the alarm
// query and the device parameter texts, against the stand-in service on an
// ephemeral loopback port (offscreen widgets).
#include "mainwindowservice.h"

#include "clientdataset.h"
#include "deviceparams.h"
#include "sqltext.h"
#include "utils.h"

#include <QFileInfo>

#include <memory>

using namespace flotar;
using namespace flotar::testing;

namespace {

// Builds a day-count timestamp for the given day of the fixed month and clock time, so each event
// below reads as a day plus hours; minutes and seconds default to zero.
double at(int day, int h, int m = 0, int s = 0)
{
    return toDayCount(QDate(2025, 12, day), QTime(h, m, s));
}

struct MainWindowSql : MainWindowService
{
    // Finds the device by its idnaprava in the main window's device list and returns one field as
    // text. A failed locate is only recorded with EXPECT, not ASSERT, so the field is then read
    // from wherever the cursor stands.
    QString deviceText(const QString &id, const QString &field)
    {
        EXPECT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), id));
        return f->Cnaprave->FieldByName(field)->AsString();
    }

    // ---- alarm rules and events ----
    void rule(const char *device, const char *field, const char *value)
    {
        // Appends one rule record: the device id goes to "uporabnik", the column to watch to
        // "field" and the wanted value to "value". The post makes the rule visible to the next
        // CheckAlarms.
        TClientDataSet *r = fAlarm->alarmLst;
        r->Append();
        r->FieldByName(QStringLiteral("uporabnik"))->SetAsString(QString::fromLatin1(device));
        r->FieldByName(QStringLiteral("field"))->SetAsString(QString::fromLatin1(field));
        r->FieldByName(QStringLiteral("value"))->SetAsString(QString::fromLatin1(value));
        r->Post();
    }
    void event(const char *device, double cas, int fakt2, const QVariant &izhod1, const QVariant &izhod2)
    {
        // The row is inserted with bound parameters through the service's own connection, not
        // through the main window, so only the alarm query can bring it into the window.
        service_->run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,fakt2,izhod1,izhod2) VALUES (?1,?2,?3,?4,?5)"),
                      {QString::fromLatin1(device), cas, fakt2, izhod1, izhod2});
    }
    // Returns requestsDone's result so that callers can ASSERT that the alarm query's request
    // ended.
    bool checkAlarms()
    {
        f->CheckAlarms();
        return requestsDone();
    }
    // "cas|type|descr|status" of every row of the alarm list, sorted.
    static QStringList alarmRows(TClientDataSet *calarmi)
    {
        // Builds one "cas|type|descr|status" string per record. A status cell whose alternative
        // index is 0 is written as "-", and the sort makes the comparison independent of insertion
        // order.
        QStringList rows;
        for (int i = 0; i < calarmi->RecordCount(); ++i)
            rows << QStringList{calarmi->TextAt(i, 0), calarmi->TextAt(i, 1), calarmi->TextAt(i, 2),
                                calarmi->CellAt(i, 3).index() == 0 ? QStringLiteral("-") : calarmi->TextAt(i, 3)}
                        .join(QLatin1Char('|'));
        rows.sort();
        return rows;
    }
};

} // namespace

// ---- statements and their completions ------------------------------------------

TEST_F(MainWindowSql, StandardCompletionsReportFailuresAndSetTheFlags)
{
    // A loopback port with nothing listening, for the case where the request cannot reach any
    // server.
    const quint16 unreachable = unusedLoopbackPort();
    const struct {
        const char *name;
        const char *rule;
        bool deleteCompletion;
        bool unreachable;
        const char *message; // null: nothing shown
        int flags;           // both flags afterwards (-1 before)
    } cases[] = {
        {"update answered 0", nullptr, false, false, nullptr, -1},
        {"update answered 7", "ExecSQL:code=7@1", false, false, "Exception: 7", 1},
        {"delete answered 0", nullptr, true, false, nullptr, 1},
        {"delete answered -5", "ExecSQL:code=-5@1", true, false, "Exception: -5", 1},
        {"update, no server", nullptr, false, true, "Exception: ", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages and both flags are reset so that each case sees only its own effects; -1 tells
        // "never set" apart from 0 and 1.
        messages.clear();
        StatementDone = StatementDoneFuel = -1;
        if (c.rule)
            fault(QString::fromLatin1(c.rule));
        // Points the window at the live service or at the unreachable port before the statement
        // starts.
        configure(c.unreachable ? unreachable : service_->port);
        f->StartSqlStatement(QStringLiteral("update naprave set opomba='test' where idnaprava='1010'"),
                             [this, &c](TBMDThread *r) {
                                 if (c.deleteCompletion)
                                     f->DeleteFinished(r);
                                 else
                                     f->StatementFinished(r);
                             });
        ASSERT_TRUE(requestsDone());
        // A failure shows exactly one message beginning with "Exception: " and the code. The
        // length check requires some text after that prefix, which matters for the no-server case,
        // whose expected prefix carries no code.
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith(QString::fromLatin1(c.message))) << messages[0].toStdString();
            EXPECT_GT(messages[0].size(), QStringLiteral("Exception: ").size());
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_EQ(StatementDone, c.flags);
        EXPECT_EQ(StatementDoneFuel, c.flags);
    }
}

TEST_F(MainWindowSql, QueryGoesToTheConfiguredServerAndFailsSilently)
{
    bool completed = false;
    // The query goes to whatever port configure set. The completion sets completed only if the
    // reply dataset's opis equals the fixture device's description.
    f->StartSqlQuery(QStringLiteral("select idnaprava,opis from naprave where idnaprava='1003'"),
                     [&completed](TBMDThread *r) {
                         completed = r->cs->FieldByName(QStringLiteral("opis"))->AsString()
                                     == QLatin1String("Dostavno LJ 77-310");
                     });
    ASSERT_TRUE(requestsDone());
    EXPECT_TRUE(completed);

    // Against the unreachable port the query fails: the completion must not run and no message may
    // be shown.
    configure(unusedLoopbackPort());
    completed = false;
    f->StartSqlQuery(QStringLiteral("select * from naprave"), [&completed](TBMDThread *) { completed = true; });
    ASSERT_TRUE(requestsDone());
    EXPECT_FALSE(completed);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowSql, ClosingTheMainWindowLetsAWaitingRequestGo)
{
    fault(QStringLiteral("*:delay=600000@2")); // the server answers neither while the test runs
    bool completed = false;
    f->StartSqlQuery(QStringLiteral("select * from naprave"), [&completed](TBMDThread *) { completed = true; });
    f->StartSqlStatement(QStringLiteral("update naprave set opomba='x' where idnaprava='1010'"),
                         [&completed](TBMDThread *) { completed = true; });
    // Weak pointers to each pending request's link let the test see when each request lets go of
    // its link, without keeping the link alive.
    std::vector<std::weak_ptr<remoting::ServiceLink>> links;
    for (TSqlRequest *r : f->findChildren<TSqlRequest *>())
        links.push_back(r->Link());
    ASSERT_EQ(links.size(), 2u);
    // Both requests must be waiting on the service when the window is destroyed.
    ASSERT_TRUE(pumpUntil([this] { return service_->svc->faults().isEmpty(); })); // both with the server
    // The main window is deleted while both requests wait. Both the global and the local pointer
    // are cleared so that nothing later reaches the freed window.
    delete Fflotar;
    Fflotar = f = nullptr;
    // Every link must expire, so no request keeps its link once the window is gone; neither
    // completion may run and nothing may be shown.
    EXPECT_TRUE(pumpUntil([&] {
        return std::all_of(links.begin(), links.end(), [](const auto &l) { return l.expired(); });
    }));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(messages.isEmpty());
    // Ends the held delays so the service does not keep them past this test.
    service_->svc->faults().endDelays();
}

// ---- device parameter texts ----------------------------------------------------------

TEST_F(MainWindowSql, SettingsSaveKeepsTheAlarmKeysThroughTheServiceAndAPoll)
{
    ASSERT_TRUE(poll());
    // The device's two stored texts, merged by DeviceParamLines. The fixture device must already
    // have the alarm key at 1, or the later check that the key survives would prove nothing.
    const QString oldParams = deviceText(QStringLiteral("1003"), QStringLiteral("params"));
    const QString oldSms = deviceText(QStringLiteral("1003"), QStringLiteral("smsparams"));
    ASSERT_EQ(GetListValue(DeviceParamLines(oldParams, oldSms), QStringLiteral("alarm"), QStringLiteral("0")),
              QStringLiteral("1"));
    // Parsing the merged lines fills Fnaprava->Params; the checks pin values known from the
    // fixture row.
    f->ApplyDeviceParams(DeviceParamLines(oldParams, oldSms));
    DeviceParams v = Fnaprava->Params;
    EXPECT_TRUE(v.cal);
    EXPECT_EQ(v.calvh, 2);
    EXPECT_EQ(v.an1, QStringLiteral("obrati"));
    EXPECT_EQ(v.anf1, 3.5);
    EXPECT_TRUE(v.days[1] && !v.days[0]);
    EXPECT_EQ(v.t[1][0], QTime(18, 0));

    // Builds new texts from the edited values and the previous texts, quotes them into an update
    // of device 1003 and waits for the reply. It returns the params text it built, so the test can
    // compare it with what the service stores.
    auto save = [this](const DeviceParams &value, const QString &params0, const QString &sms0) {
        QString params, sms, error;
        EXPECT_TRUE(BuildDeviceParamTexts(value, params0, sms0, &params, &sms, &error));
        f->StartSqlStatement(QStringLiteral("update naprave set params=") + sqlQuote(params) + QStringLiteral(",smsparams=")
                                 + sqlQuote(sms) + QStringLiteral(" where idnaprava='1003'"),
                             [this](TBMDThread *r) { f->StatementFinished(r); });
        EXPECT_TRUE(requestsDone());
        return params;
    };
    v.calemail = true;
    v.cgeowx = QStringLiteral("14.5");
    const QString written = save(v, oldParams, oldSms);
    EXPECT_TRUE(messages.isEmpty());
    // A new poll reads the device back from the service. The stored text must equal the built one,
    // and the alarm keys, which the edited values do not set, must still hold their old values.
    ASSERT_TRUE(poll());
    const QString params = deviceText(QStringLiteral("1003"), QStringLiteral("params"));
    EXPECT_EQ(params, written);
    const QStringList lines = DeviceParamLines(params, deviceText(QStringLiteral("1003"), QStringLiteral("smsparams")));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarm"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvhod"), QStringLiteral("1")), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvalue"), QStringLiteral("0")), QStringLiteral("1"));
    f->ApplyDeviceParams(lines);
    EXPECT_TRUE(Fnaprava->Params.calemail);
    EXPECT_EQ(Fnaprava->Params.cgeowx, QStringLiteral("14.5"));
    EXPECT_EQ(Fnaprava->Params.t[1][0], QTime(18, 0));

    // Too long for the column: the writer does not cut, the service refuses,
    // the save reports it and the stored text stays.
    v.aemail = QString(600, QLatin1Char('x'));
    // 600 characters exceed the column, so the service refuses this save. It is made with the
    // stored params text and an empty SMS text.
    save(v, params, QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Exception: "))) << messages[0].toStdString();
    ASSERT_TRUE(poll());
    // The stored text stays the one written by the first save.
    EXPECT_EQ(deviceText(QStringLiteral("1003"), QStringLiteral("params")), written);
}

// ---- alarm query ------------------------------------------------------------------

TEST_F(MainWindowSql, NoRulesNoQuery)
{
    // Counts the service's query calls so the test can show that none was added.
    const int before = service_->calls(QStringLiteral("GetSqlDataClt")).size();
    f->CheckAlarms();
    EXPECT_TRUE(f->findChildren<TSqlRequest *>().isEmpty());
    // Pumps events for a while with a predicate that never holds, so a request sent late would
    // still reach the service before the count is taken; the result is ignored.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(service_->calls(QStringLiteral("GetSqlDataClt")).size(), before);
    EXPECT_EQ(fAlarm->calarmi->RecordCount(), 0);
}

TEST_F(MainWindowSql, MatchingEventsSinceYesterdayBecomeAlarmsOnce)
{
    // Four rules: 7003 watches a column that loggps lacks, and 7004 spells its column with a
    // different case than iizhod1, which the expected rows show still matches.
    rule("7001", "izhod2", "1");
    rule("7002", "izhod2", "0");
    rule("7003", "izhod9", "1"); // no such column
    rule("7004", "IIzhod1", "1");
    // Only four of the nine events become alarms. The event just before the cutoff, the 7003 event
    // whose rule cannot be read, the event with fakt2 0, the event whose input is 0 against a
    // wanted 1 and the event of 7009, which has no rule, are all left out.
    event("7001", at(9, 10), 2, 0, 1);
    event("7001", at(8, 23, 59, 59), 2, 0, 1); // before yesterday
    event("7002", at(9, 11), 2, 0, 0);
    event("7001", at(10, 12), 3, 0, 1);        // two devices in one second
    event("7004", at(10, 12), 1, QVariant(), QVariant());
    // 7004's event is inserted with null inputs, and then its iizhod1 is set to 1 directly in the
    // database.
    service_->run(QStringLiteral("UPDATE loggps SET iizhod1=1 WHERE uporabnik='7004'"));
    event("7003", at(10, 13), 2, 0, 1);        // the newest: its rule cannot be read
    event("7001", at(10, 9), 0, 0, 1);         // no input event
    event("7001", at(10, 8), 2, 0, 0);         // input at 0, the rule wants 1
    event("7009", at(10, 14), 2, 1, 1);        // no rule

    fAlarm->NewAlarm = false;
    ASSERT_TRUE(checkAlarms());
    // The device ids of all four rules, quoted and comma-separated in rule order, including 7003,
    // whose column does not exist.
    EXPECT_EQ(f->AlarmDeviceIds, QStringLiteral("'7001','7002','7003','7004'"));
    // Exactly one statement containing 7001 was sent: the newest 50 rows later than the cutoff
    // day, with fakt2 from 1 to 3, for the rule devices only, newest first.
    EXPECT_EQ(service_->statements(QStringLiteral("7001")),
              QStringList{QStringLiteral("select top 50 * from loggps where  cas>'09.12.2025' and  fakt2 in (1,2,3) and "
                                         "uporabnik in ('7001','7002','7003','7004')  order by cas desc,uporabnik,fakt2")});
    const QStringList expected{
        QStringLiteral("09.12.2025 10:00:00|alarm|alarm: 7001|-"),
        QStringLiteral("09.12.2025 11:00:00|alarm|alarm: 7002|-"),
        QStringLiteral("10.12.2025 12:00:00|alarm|alarm: 7001|-"),
        QStringLiteral("10.12.2025 12:00:00|alarm|alarm: 7004|-"),
    };
    EXPECT_EQ(alarmRows(fAlarm->calarmi), expected);
    // A new match sets NewAlarm, and the rule list's cursor ends on its first record.
    EXPECT_TRUE(fAlarm->NewAlarm);
    EXPECT_EQ(fAlarm->alarmLst->RecNo(), 1);

    // The next tick finds the same events: nothing new.
    fAlarm->NewAlarm = false;
    // NewAlarm was cleared by hand, so this second run shows whether it adds anything; matching
    // the same events again must add no row and leave the flag false.
    ASSERT_TRUE(checkAlarms());
    EXPECT_EQ(alarmRows(fAlarm->calarmi), expected);
    EXPECT_FALSE(fAlarm->NewAlarm);
}

TEST_F(MainWindowSql, AlarmListSurvivesARestart)
{
    rule("7101", "izhod1", "1");
    event("7101", at(10, 10), 2, 1, 0);
    // The first run stores the alarm list as alarmi.cds in the application folder.
    ASSERT_TRUE(checkAlarms());
    ASSERT_EQ(fAlarm->calarmi->RecordCount(), 1);
    ASSERT_TRUE(QFileInfo::exists(appPath(QStringLiteral("alarmi.cds"))));

    // The next run starts with the stored list, and its first new alarm
    // adds to it instead of replacing it.
    delete fAlarm;
    // A new alarm window reads the stored list back.
    fAlarm = new TfAlarm;
    EXPECT_EQ(alarmRows(fAlarm->calarmi), QStringList{QStringLiteral("10.12.2025 10:00:00|alarm|alarm: 7101|-")});
    // The rule is appended again to the new window's rule list before the next check.
    rule("7101", "izhod1", "1");
    event("7101", at(10, 11), 2, 1, 0);
    ASSERT_TRUE(checkAlarms());
    // Recreating the window once more shows that the second alarm was stored together with the
    // first.
    delete fAlarm;
    fAlarm = new TfAlarm;
    EXPECT_EQ(alarmRows(fAlarm->calarmi), (QStringList{QStringLiteral("10.12.2025 10:00:00|alarm|alarm: 7101|-"),
                                                       QStringLiteral("10.12.2025 11:00:00|alarm|alarm: 7101|-")}));
}
