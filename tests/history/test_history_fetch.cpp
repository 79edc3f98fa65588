// The selected device's history and stops fetch against the stand-in service
// on an ephemeral loopback port: the statements on the wire, the append of
// newer fixes only, a device switch while a fetch runs, the stops cache, the
// tracking window, and stopped workers blocked in a request.
#include "programfolder.h"
#include "pumpuntil.h"
#include "standin.h"
#include "testapp.h"
#include <gtest/gtest.h>

#include "appconfig.h"
#include "appdir.h"
#include "database.h"
#include "datetime.h"
#include "debuglog.h"
#include "fearth1.h"
#include "fflotar.h"
#include "formtag.h"
#include "fzgodovina.h"
#include "historyfetch.h"
#include "langhooks.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace flotar;

namespace {

const QString kAccessCode = QStringLiteral("testaccess");
// The demo's "now": Wednesday 10.12.2025 15:00.
const double kNow = toDayCount(QDate(2025, 12, 10), QTime(15, 0));


void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// The stand-in with the demo at the test's "now" and one day of history.
struct HistoryService : StandIn
{
    HistoryService() : StandIn(kAccessCode, kNow, 1) {}
};

class HistoryFetch : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication("test_history_fetch");
    }

    QTemporaryDir home;
    std::unique_ptr<HistoryService> service;
    QStringList errors;
    std::uint32_t tick = 1000;
    double now = kNow;
    TFflotar *f = nullptr;

    void SetUp() override
    {
        useProgramFolder(home);
        service = std::make_unique<HistoryService>();
        AppConfig cfg;
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = service->port;
        cfg.accessCode = kAccessCode;
        setAppConfig(cfg);
        TFflotar::ErrorHook = [this](const QString &t, const QString &m, const QString &k) {
            errors << t + QLatin1Char('|') + m + QLatin1Char('|') + k;
        };
        TFflotar::MessageHook = [](const QString &) {};
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        MapReady = false;
        MapDocked = false;

        f = Fflotar = new TFflotar;
        f->TickCount = [this] { return tick; };
        f->Now = [this] { return now; };
        f->Cusr->Append();
        f->Cusr->FieldByName(QStringLiteral("un"))->SetAsString(QStringLiteral("demo"));
        f->Cusr->FieldByName(QStringLiteral("kodanar"))->SetAsString(QStringLiteral("DEMO01"));
        f->Cusr->FieldByName(QStringLiteral("Ip"))->SetAsString(QStringLiteral("LOCALHOST"));
        f->Cusr->Post();
        FEarth1 = new TFEarth1;
        Fzgodovina = new TFzgodovina;
        f->t1->Start();
        ASSERT_TRUE(pumpUntil([this] { return f->DevicesLoaded && !f->t1->Running(); }));
        f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("10.12.2025"));
        f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("0:00:00"));
        f->par.setParam(QStringLiteral("zurado"), QStringLiteral("23:59:59"));
        f->par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ZGODOVINA"));
    }

    void TearDown() override
    {
        delete Fflotar; // also the map window
        Fflotar = nullptr;
        delete FEarth1;
        FEarth1 = nullptr;
        delete Fzgodovina;
        Fzgodovina = nullptr;
        service.reset();
        TFflotar::ErrorHook = nullptr;
        TFflotar::MessageHook = nullptr;
        TFEarth1::BrowserFactory = nullptr;
        MapDocked = false;
        resetAppDirForTests();
    }

    void show(const QString &id)
    {
        f->SelectedDeviceId = id;
        f->BtnPrikazClick();
    }
    bool waitHistory()
    {
        return pumpUntil([this] { return !f->t2->Running(); });
    }
    TClientDataSet *czg() const { return FEarth1->czg; }
    QStringList devicesInHistory() const
    {
        QStringList ids;
        const int fi = czg()->FieldIndex(QStringLiteral("uporabnik"));
        for (int i = 0; i < czg()->RecordCount(); ++i)
            if (!ids.contains(czg()->TextAt(i, fi)))
                ids << czg()->TextAt(i, fi);
        return ids;
    }
    double newestFix() const
    {
        czg()->First();
        return czg()->FieldByName(QStringLiteral("cas"))->AsFloat();
    }
};

const QString kDayStatement =
    QStringLiteral("select *,cast(x as float) xf,cast(y as float) yf   from loggps where cas>='10.12.25' and "
                   "cas<'11.12.25' and uporabnik='1001' order by cas desc");

} // namespace

// ---- statements and append -------------------------------------------------------

TEST_F(HistoryFetch, WholeDayThenAppendOfOnlyTheNewerFixes)
{
    const double day = toDayCount(QDate(2025, 12, 10));
    // A fix in the day's first instant belongs to this day, the next day's to that one.
    service->addFix(QStringLiteral("1001"), day);
    service->addFix(QStringLiteral("1001"), day + 1);
    const int stored = service->fixCount(QStringLiteral("1001"), day, day + 1);
    ASSERT_GT(stored, 10);

    show(QStringLiteral("1001"));
    EXPECT_TRUE(f->par.checked(1));
    EXPECT_FALSE(f->par.checked(0));
    ASSERT_TRUE(waitHistory());
    EXPECT_EQ(service->statements(QStringLiteral("loggps")), QStringList{kDayStatement});
    ASSERT_EQ(czg()->RecordCount(), stored);
    EXPECT_TRUE(f->HistoryStarted);
    EXPECT_FALSE(f->pzgodovina->isVisible());
    EXPECT_EQ(devicesInHistory(), QStringList{QStringLiteral("1001")});
    czg()->Last();
    EXPECT_EQ(czg()->FieldByName(QStringLiteral("cas"))->AsDateTime(), fromDayCount(day));
    EXPECT_TRUE(f->lhist->text().startsWith(QStringLiteral("L: 1001 10.12.25[%1,").arg(stored)))
        << f->lhist->text().toStdString();
    EXPECT_EQ(f->HistCaptionDevice, QStringLiteral("1001"));
    EXPECT_EQ(f->HistCaptionFrom, QStringLiteral("10.12.25"));

    // Two newer fixes arrive; the next fetch of the same device and day
    // starts after the newest loaded one and appends only them.
    const double newest = newestFix();
    const QString from = formatDateTime(newest);
    service->addFix(QStringLiteral("1001"), newest + 10.0 / 86400);
    service->addFix(QStringLiteral("1001"), newest + 20.0 / 86400);
    f->StartHistoryFetch();
    EXPECT_TRUE(f->AppendMode);
    EXPECT_EQ(f->HistFrom, from);
    ASSERT_TRUE(waitHistory());
    const QStringList sqls = service->statements(QStringLiteral("loggps"));
    ASSERT_EQ(sqls.size(), 2);
    EXPECT_EQ(sqls[1], QStringLiteral("select *,cast(x as float) xf,cast(y as float) yf   from loggps where cas>'")
                           + from + QStringLiteral("' and cas<'11.12.25' and uporabnik='1001' order by cas desc"));
    EXPECT_EQ(czg()->RecordCount(), stored + 2);
    EXPECT_NEAR(newestFix(), newest + 20.0 / 86400, 1e-9);
    EXPECT_TRUE(f->lhist->text().startsWith(QStringLiteral("L: 1001 ") + from + QStringLiteral("[%1,").arg(stored + 2)))
        << f->lhist->text().toStdString();

    // Nothing newer: the append brings nothing and the day stays whole.
    f->StartHistoryFetch();
    ASSERT_TRUE(waitHistory());
    EXPECT_EQ(czg()->RecordCount(), stored + 2);
}

TEST_F(HistoryFetch, NothingTickedOrNoRequestStartsNoFetch)
{
    f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("1001"));
    f->par.setChecked(1, false);
    f->par.setChecked(2, false);
    f->StartHistoryFetch();
    EXPECT_FALSE(f->t2->Running());
    f->par.setChecked(1, true);
    f->Conline->setChecked(false);
    f->RefreshRequested = false;
    f->StartHistoryFetch();
    EXPECT_FALSE(f->t2->Running());
    EXPECT_TRUE(service->statements(QStringLiteral("loggps")).isEmpty());
}

TEST_F(HistoryFetch, AnotherDeviceChosenDuringAFetchLoadsWhenTheRunningOneHasEnded)
{
    for (const QString &kind : {QStringLiteral("ZGODOVINA"), QStringLiteral("ON-LINE")}) {
        SCOPED_TRACE(kind.toStdString());
        f->par.setParam(QStringLiteral("zvrsta"), kind);
        // The server holds 1001's answer until the test lets it go.
        service->svc->faults().add(QStringLiteral("GetSqlDataClt~uporabnik='1001':delay=600000@1"));
        const int asked1001 = service->statements(QStringLiteral("uporabnik='1001'")).size();
        show(QStringLiteral("1001"));
        ASSERT_TRUE(f->t2->Running());
        ASSERT_TRUE(pumpUntil([this] { return service->svc->faults().isEmpty(); })); // the request is with the server
        show(QStringLiteral("1002"));
        // The fetch of 1001 is cut off; 1002's starts once it has ended.
        ASSERT_TRUE(f->t2->Running());
        EXPECT_TRUE(f->t2->Worker()->Terminated());
        ASSERT_TRUE(pumpUntil([this] { return !f->t2->Running() && czg()->Active() && !czg()->IsEmpty(); }));
        EXPECT_EQ(devicesInHistory(), QStringList{QStringLiteral("1002")});
        EXPECT_EQ(f->HistDevice, QStringLiteral("1002"));
        // The reply of 1001, had it come, is never applied.
        service->svc->faults().endDelays();
        ASSERT_TRUE(pumpUntil([&] { return service->statements(QStringLiteral("uporabnik='1001'")).size() > asked1001; }));
        pumpFor(300);
        EXPECT_EQ(devicesInHistory(), QStringList{QStringLiteral("1002")});
        EXPECT_TRUE(f->lhist->text().startsWith(QStringLiteral("L: 1002 "))) << f->lhist->text().toStdString();
    }
}

TEST_F(HistoryFetch, AppendOnlyOntoTheSameDevicesRows)
{
    show(QStringLiteral("1001"));
    ASSERT_TRUE(waitHistory());
    // 1002's fetch was cut off before it loaded anything: the next fetch of
    // 1002 must take its whole day, not append to 1001's rows.
    f->HistDevice = QStringLiteral("1002");
    f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("1002"));
    f->StartHistoryFetch();
    EXPECT_FALSE(f->AppendMode);
    ASSERT_TRUE(waitHistory());
    EXPECT_EQ(devicesInHistory(), QStringList{QStringLiteral("1002")});
}

// ---- stops -----------------------------------------------------------------------

TEST_F(HistoryFetch, StopsComputedOncePerDeviceAndDayWithinFiveMinutesAndReadEveryTime)
{
    f->par.setChecked(2, true);
    f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("1001"));
    auto run = [this] {
        f->t3->Start();
        return pumpUntil([this] { return !f->t3->Running(); });
    };
    auto computations = [this] { return service->calls(QStringLiteral("GetPostanki")).size(); };
    auto reads = [this] { return service->statements(QStringLiteral("logpst")).size(); };

    ASSERT_TRUE(run());
    EXPECT_EQ(computations(), 1);
    ASSERT_EQ(reads(), 1);
    EXPECT_EQ(service->statements(QStringLiteral("logpst")).first(),
              QStringLiteral("select * from logpst where datum>='10.12.25' and datum<='10.12.25' and uporabnik "
                             "='1001' order by datum "));
    EXPECT_GT(FEarth1->pst->RecordCount(), 0);
    EXPECT_EQ(f->Stops.device, QStringLiteral("1001"));
    EXPECT_EQ(f->Stops.day, QDate(2025, 12, 10));
    EXPECT_EQ(f->Stops.time, kNow);

    struct Step
    {
        double minutes;
        int computations; // so far
        const char *fault;
    };
    const Step steps[] = {
        {3, 1, nullptr},                          // within 5 minutes: only the read
        {6, 2, nullptr},                          // later: computed again
        {12, 3, "GetPostanki:error=ni podatkov@1"}, // answered false: read anyway
        {13, 4, nullptr},                         // the failure left the cache: asked again
    };
    int n = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.minutes);
        if (s.fault)
            service->svc->faults().add(QString::fromLatin1(s.fault));
        now = kNow + s.minutes / 1440.0;
        FEarth1->pst->Close();
        ASSERT_TRUE(run());
        EXPECT_EQ(computations(), s.computations);
        EXPECT_EQ(reads(), ++n);
        EXPECT_GT(FEarth1->pst->RecordCount(), 0);
    }
    EXPECT_EQ(f->Stops.time, kNow + 13 / 1440.0);

    // The pure rule at its edge: exactly 5 minutes is not yet due.
    StopsCache c{QStringLiteral("1001"), QDate(2025, 12, 10), kNow};
    EXPECT_FALSE(StopsComputationDue(c, QStringLiteral("1001"), QDate(2025, 12, 10), kNow + 5 / 1440.0));
    EXPECT_TRUE(StopsComputationDue(c, QStringLiteral("1001"), QDate(2025, 12, 10), kNow + 5.01 / 1440.0));
    EXPECT_TRUE(StopsComputationDue(c, QStringLiteral("1002"), QDate(2025, 12, 10), kNow));
    EXPECT_TRUE(StopsComputationDue(c, QStringLiteral("1001"), QDate(2025, 12, 11), kNow));
}

// A fetch that fails keeps the track and the chart as they are, and the
// history label says why instead of "prenos" for ever; the next fetch that
// answers puts the count back.
TEST_F(HistoryFetch, AFailedFetchIsToldInTheHistoryLabel)
{
    show(QStringLiteral("1001"));
    ASSERT_TRUE(waitHistory());
    const int shown = czg()->RecordCount();
    ASSERT_GT(shown, 0);
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const struct
    {
        const char *fault;
        const char *error; // null: the connection is lost
    } cases[] = {{"GetSqlDataClt~loggps:error=Timeout expired@1", "Timeout expired"},
                 {"GetSqlDataClt~loggps:drop@1", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(service->svc->faults().add(QString::fromLatin1(c.fault)));
        f->StartHistoryFetch();
        ASSERT_TRUE(waitHistory());
        ASSERT_TRUE(service->svc->faults().isEmpty());
        // The whole text in the hint, the label at most 520 pixels of it.
        const QString whole = f->lhist->toolTip();
        if (c.error)
            EXPECT_EQ(whole, QueryFailedText(QString::fromLatin1(c.error)));
        else
            EXPECT_TRUE(whole.startsWith(told)) << whole.toStdString();
        EXPECT_EQ(f->lhist->text(), f->lhist->fontMetrics().elidedText(whole, Qt::ElideMiddle, 520));
        EXPECT_EQ(czg()->RecordCount(), shown);
    }
    f->StartHistoryFetch();
    ASSERT_TRUE(waitHistory());
    EXPECT_TRUE(f->lhist->text().startsWith(QStringLiteral("L: 1001 "))) << f->lhist->text().toStdString();
    EXPECT_TRUE(f->lhist->toolTip().isEmpty());
}

TEST_F(HistoryFetch, HistoryStartRunsTheStopsWhenTheirLayerIsOn)
{
    f->par.setChecked(2, true);
    show(QStringLiteral("1001"));
    ASSERT_TRUE(waitHistory());
    ASSERT_TRUE(pumpUntil([this] { return !f->t3->Running(); }));
    EXPECT_EQ(service->calls(QStringLiteral("GetPostanki")).size(), 1);
    EXPECT_GT(FEarth1->pst->RecordCount(), 0);
}

// A day the two-digit year of the queries cannot carry (the day as the
// tracking window or a stored setting may bring it) asks nothing: neither the
// history nor the stops go out, and the user is told once, not at every poll.
TEST_F(HistoryFetch, ADayTheQueryTextCannotCarryAsksNothingAndIsToldOnce)
{
    QStringList told;
    TFflotar::MessageHook = [&told](const QString &m) { told << m; };
    f->par.setChecked(2, true);
    const struct
    {
        const char *day;
        bool asked;
    } cases[] = {{"31.12.4836", false}, {"31.12.1949", false}, {"31.12.2049", false},
                 {"01.01.1950", true},  {"30.12.2049", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        told.clear();
        service->startLog();
        f->par.setParam(QStringLiteral("zdatum"), QString::fromLatin1(c.day));
        for (int round = 0; round < 2; ++round) { // the same day again: no second message
            show(QStringLiteral("1001"));
            ASSERT_TRUE(waitHistory());
            ASSERT_TRUE(pumpUntil([this] { return !f->t3->Running(); }));
            pumpFor(20); // the message comes after the worker's start
        }
        const QString shortDay = formatDateShort(parseDate(QString::fromLatin1(c.day)));
        if (c.asked) {
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
            ASSERT_FALSE(service->statements(QStringLiteral("loggps")).isEmpty());
            EXPECT_TRUE(service->statements(QStringLiteral("loggps"))[0].contains("cas>='" + shortDay + "'"));
            EXPECT_FALSE(service->statements(QStringLiteral("logpst")).isEmpty());
        } else {
            EXPECT_TRUE(service->statements(QStringLiteral("loggps")).isEmpty());
            EXPECT_TRUE(service->statements(QStringLiteral("logpst")).isEmpty());
            EXPECT_TRUE(service->calls(QStringLiteral("GetPostanki")).isEmpty());
            EXPECT_EQ(told, QStringList{"Datum " + QString::fromLatin1(c.day)
                                        + " je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049)."});
        }
    }
}

// The history window's calendar offers only the days the query can carry.
TEST_F(HistoryFetch, TheHistoryCalendarKeepsToTheDaysTheQueryCanCarry)
{
    QCalendarWidget *calendar = Fzgodovina->zdatum;
    EXPECT_EQ(calendar->minimumDate(), QDate(1950, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2049, 12, 30));
    calendar->setSelectedDate(QDate(4836, 12, 31));
    EXPECT_EQ(calendar->selectedDate(), QDate(2049, 12, 30));
    calendar->setSelectedDate(QDate(1949, 12, 31));
    EXPECT_EQ(calendar->selectedDate(), QDate(1950, 1, 1));
    // Every day it offers comes back from the service's reading of its text.
    for (const QDate &d : {calendar->minimumDate(), calendar->maximumDate(), calendar->maximumDate().addDays(1)})
        EXPECT_EQ(parseDate(formatDateShort(d)), d) << formatDate(d).toStdString();
}

// ---- tracking window -------------------------------------------------------------

TEST_F(HistoryFetch, TrackingWindowFollowsTheLatestFix)
{
    struct Case
    {
        QTime fix;
        int fixDay;             // 10 or 11 (December 2025)
        const char *day, *from; // window before
        bool moves;
        const char *newDay, *newFrom;
    };
    const Case cases[] = {
        {QTime(14, 3, 20), 10, "10.12.2025", "14:10:00", true, "10.12.2025", "14:03:19"},
        {QTime(14, 3, 20), 10, "10.12.2025", "14:00:00", false, "", ""},
        {QTime(14, 3, 20), 10, "10.12.2025", "14:03:20", false, "", ""},
        {QTime(0, 0, 0), 11, "10.12.2025", "14:00:00", true, "11.12.2025", "00:00:00"},
        {QTime(0, 0, 0, 500), 11, "11.12.2025", "08:00:00", true, "11.12.2025", "00:00:00"},
        {QTime(0, 0, 1), 11, "10.12.2025", "0:00:00", true, "11.12.2025", "00:00:00"},
        {QTime(9, 0, 0), 11, "10.12.2025", "0:00:00", true, "11.12.2025", "08:59:59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fix.toString("hh:mm:ss.zzz").toStdString() + " " + c.day + " " + c.from);
        TimeWindow w;
        const double cas = toDayCount(QDate(2025, 12, c.fixDay), c.fix);
        ASSERT_EQ(TrackingWindowFor(cas, QString::fromLatin1(c.day), QString::fromLatin1(c.from), &w), c.moves);
        if (!c.moves)
            continue;
        EXPECT_EQ(w.day, QString::fromLatin1(c.newDay));
        EXPECT_EQ(w.from, QString::fromLatin1(c.newFrom));
        EXPECT_EQ(w.to, QStringLiteral("23:59:59"));
    }

    // Through the device show: tracking on, the window moves to the device's fix.
    f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("1001"));
    const QDateTime fix = f->Cnaprave->FieldByName(QStringLiteral("Cas"))->AsDateTime();
    SetTag(f->LMainBtnTracking, 1);
    f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("23:00:00"));
    f->par.setParam(QStringLiteral("zurado"), QStringLiteral("23:30:00"));
    show(QStringLiteral("1001"));
    EXPECT_EQ(f->par.param(QStringLiteral("zdatum")), formatDate(fix.date()));
    EXPECT_EQ(f->par.param(QStringLiteral("zuraod")), formatTime(fix.addSecs(-1).time()));
    EXPECT_EQ(f->par.param(QStringLiteral("zurado")), QStringLiteral("23:59:59"));
    ASSERT_TRUE(waitHistory());
}

// ---- stopped workers blocked in a request ------------------------------------------

TEST_F(HistoryFetch, StoppedWorkersBlockedOnTheirChannelEndSoTheyCanStartAgain)
{
    MapDocked = true;
    const int polls = service->statements(QStringLiteral("from naprave")).size();
    // The poll's channel has no read time-out: a server that answers late
    // would hold a stopped poll for as long. This one answers only after
    // the test (the server ends its delay when it stops).
    service->svc->faults().add(QStringLiteral("GetSqlDataClt~from naprave:delay=600000@1"));
    tick = 1000;
    f->TimerTimer();
    ASSERT_TRUE(f->t1->Running());
    ASSERT_TRUE(pumpUntil([this] { return service->svc->faults().isEmpty(); })); // the request is with the server
    tick = 16001;
    f->TimerTimer(); // told to stop and its request aborted
    ASSERT_TRUE(pumpUntil([this] { return !f->t1->Running(); })); // ended with the server's answer still due
    tick = 21001;
    f->TimerTimer(); // the next tick polls afresh
    ASSERT_TRUE(pumpUntil([this] { return !f->t1->Running(); }));
    EXPECT_EQ(service->statements(QStringLiteral("from naprave")).size(), polls + 1);

    // The history worker while tracking, the same way.
    SetTag(f->LMainBtnTracking, 1);
    f->par.setChecked(1, true);
    f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("1001"));
    service->svc->faults().add(QStringLiteral("GetSqlDataClt~loggps:delay=600000@1"));
    tick = 30000;
    f->TimerTimer();
    ASSERT_TRUE(f->t2->Running());
    ASSERT_TRUE(pumpUntil([this] { return service->svc->faults().isEmpty(); }));
    tick = 60000;
    f->TimerTimer();
    ASSERT_TRUE(pumpUntil([this] { return !f->t2->Running(); }));
    EXPECT_FALSE(czg()->Active() && !czg()->IsEmpty()); // the late reply was not applied
    tick = 65000;
    f->TimerTimer();
    ASSERT_TRUE(waitHistory());
    EXPECT_EQ(devicesInHistory(), QStringList{QStringLiteral("1001")});
}
