// The special-reports window against the stand-in service on an ephemeral
// loopback port (offscreen): the statement of every analysis for a table of
// control states, read back from the service's call log and run by its
// database; the completions; the efficiency and digital-input workers with
// their compute calls; the three workers cancelled by a press and running
// together; the printed reports' templates and variables; the grid
// conversion component.
#include "../core/mainwindowservice.h"

#include "analysisqueries.h"
#include "appdir.h"
#include "chrome.h"
#include "clientdataset.h"
#include "datetime.h"
#include "datagrid.h"
#include "dblookupcombo.h"
#include "iecl.h"
#include "langhooks.h"
#include "machineintervals.h"
#include "radiogroup.h"
#include "radvance.h"
#include "report.h"
#include "ruleedit.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QUdpSocket>

#include <functional>

using namespace flotar;
using flotar::testing::kAccessCode;
using flotar::testing::kNow;

namespace {

// The period used by most cases: statements show it as '05.12.25' to '09.12.25', and the event and
// GPS queries stop before '10.12.25', the day after kTo.
const QDate kFrom(2025, 12, 5), kTo(2025, 12, 9);

// Fixture with a fresh special-reports window per test, pointed at device 1005 over kFrom to kTo.
// f, home, service_, messages, poll, pumpUntil and fault are used as the shared fixture gives
// them.
class SpecialReports : public flotar::testing::MainWindowService
{
protected:
    // Three whole days of history: Sunday 7 to Tuesday 9 December and today.
    static void SetUpTestSuite() { StartSuite(3); }

    // Seeds the report templates into the home directory, brings the window up with the standard
    // period and device, and only then starts the call log. Calls made while the window is built
    // are therefore not read by the tests.
    void SetUp() override
    {
        MainWindowService::SetUp();
        seedFromResources(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/reports"), home.path());
        // An empty language code makes the prints load the plain template names. The language test
        // sets "LNG2" and this clears it again.
        LngCode.clear();
        ASSERT_TRUE(poll());
        // The window is kept in both w and the global radvance, which TearDown clears together.
        w = radvance = new Tradvance;
        w->epod->setDate(kFrom);
        w->epdo->setDate(kTo);
        w->Eiddevice->setText(QStringLiteral("1005"));
        service_->startLog();
    }
    void TearDown() override
    {
        delete w;
        radvance = w = nullptr;
        LngCode.clear();
        MainWindowService::TearDown();
    }

    // Runs the press and waits for the worker; the statements it sent.
    QStringList run(TBMDThread *worker, const std::function<void()> &press)
    {
        service_->startLog();
        press();
        EXPECT_TRUE(pumpUntil([worker] { return !worker->Running(); }));
        return service_->statements(QString());
    }
    // Outcomes the service logged for the statements (bytes=... or err=...).
    QStringList outcomes() const
    {
        QStringList out;
        for (const QString &line : service_->callLines())
            if (line.contains(QLatin1String(" GetSqlDataClt ")))
                out << line.section(QStringLiteral(" -> "), -1);
        return out;
    }
    // Loads the user's driver list and waits for the replies. Tests that pick drivers need at
    // least one row.
    void loadDrivers()
    {
        f->LoadDrivers();
        ASSERT_TRUE(requestsDone());
        ASSERT_GT(f->CdriverList->RecordCount(), 0);
    }
    // Writes the user's group definitions: one line per group, a name, ';', then comma-separated
    // device ids, with lines split by "\r\n".
    void setGroups(const QString &text)
    {
        f->Cusr->Edit();
        f->Cusr->FieldByName(QStringLiteral("filters"))->SetAsString(text);
        f->Cusr->Post();
    }
    // Display text of one field for each row, in the dataset's current order.
    QStringList column(TClientDataSet *ds, const char *field) const
    {
        QStringList out;
        const int i = ds->FieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < ds->RecordCount(); ++r)
            out << ds->TextAt(r, i);
        return out;
    }
    // Each report variable as "name=value", in the order variableNames gives them, so the print
    // tests also check that order.
    QStringList variables() const
    {
        QStringList out;
        for (const QString &name : f->rep->variableNames())
            out << name + QLatin1Char('=') + f->rep->variable(name).toString();
        return out;
    }

    Tradvance *w = nullptr;
};

} // namespace

// ---- statements ------------------------------------------------------------------------------------

TEST_F(SpecialReports, EveryAnalysisSendsItsStatementForTheControlsState)
{
    // The weekly case chooses a driver, so the driver list has to be loaded first.
    loadDrivers();
    // Three groups: one with three ids, an empty one, and one whose id text is not a plain id
    // list. The "a group of no plain id" case shows that the last holds no device.
    setGroups(QStringLiteral("Tovorna;1001,1002,1003\r\nPrazna;\r\nVsiljivec;1001) or (1=1\r\n"));
    qint32 e = 0, n = 0;
    // The radius clause is built from the same conversion the window uses, so its numbers match
    // whatever Wgs84ToGaussKrueger gives for the typed position.
    ASSERT_TRUE(Wgs84ToGaussKrueger(45.123L, 15.76542L, 100.0L, e, n));
    const QString radius = QStringLiteral(" and SQRT(square(gkx-%1)+square(gky-%2))< 250").arg(e).arg(n);
    // With "Cusr" unticked, the device limit is the user's device filter instead of one device.
    const QString devices = QStringLiteral(" and uporabnik in (select idnaprava from naprave where ") + f->DeviceFilter
                            + QStringLiteral(") ");
    const QString stops = QStringLiteral("select * from logpst where datum>='05.12.25' and datum<='09.12.25' ");
    const QString one = QStringLiteral("  and uporabnik ='1005' ");
    // The departure time's fraction of a day: cas plus ptrajanje seconds, as a float, minus its
    // whole days.
    const QString departs = QStringLiteral(
        "(cast(dateadd(ss,ptrajanje,cas) as float)-floor(cast(dateadd(ss,ptrajanje,cas) as float)))");

    // One analysis case: a setup step on the fresh window, the button handler pressed as a
    // member-function pointer, and the single statement it must send.
    struct Case
    {
        const char *what;
        std::function<void()> setup;
        void (Tradvance::*press)();
        QString statement;
    };
    const std::vector<Case> cases = {
        {"every event, one device", [] {}, &Tradvance::AdvGlassButton11Click,
         QStringLiteral("select * from ioevents where   1=1 ") + one
             + QStringLiteral(" and cas>='05.12.25' and cas<='10.12.25'  order by cas desc ")},
        {"alarm events", [this] { w->eevent->setCurrentIndex(1); }, &Tradvance::AdvGlassButton11Click,
         QStringLiteral("select * from ioevents where    eventio=501 ") + one
             + QStringLiteral(" and cas>='05.12.25' and cas<='10.12.25'  order by cas desc ")},
        {"bar code events, all devices",
         [this] {
             w->eevent->setCurrentIndex(6);
             // Unticking "Cusr" replaces the one-device clause with the device filter clause.
             w->Cusr->setChecked(false);
         },
         &Tradvance::AdvGlassButton11Click,
         QStringLiteral("select * from ioevents where    eventio=35 ") + devices
             + QStringLiteral(" and cas>='05.12.25' and cas<='10.12.25'  order by cas desc ")},
        {"no event chosen, a group",
         [this] {
             // Index -1 picks no event type, and the condition falls back to "1=1".
             w->eevent->setCurrentIndex(-1);
             w->cfilter->setChecked(true);
             // The group's ids become a quoted in-list after the device clause.
             w->efilters->setText(QStringLiteral("Tovorna"));
         },
         &Tradvance::AdvGlassButton11Click,
         QStringLiteral("select * from ioevents where   1=1 ") + one
             + QStringLiteral("  and uporabnik in ('1001','1002','1003')  and cas>='05.12.25' and cas<='10.12.25'  "
                              "order by cas desc ")},
        {"no group chosen adds nothing",
         [this] {
             w->cfilter->setChecked(true);
             // Ticked, but with no group named, nothing is added to the statement.
             w->efilters->setText(QString());
         },
         &Tradvance::btnpostClick, stops + one + QStringLiteral(" order by datum , uporabnik ")},
        {"a group of no plain id holds no device",
         [this] {
             w->cfilter->setChecked(true);
             w->efilters->setText(QStringLiteral("Vsiljivec"));
         },
         &Tradvance::btnpostClick, stops + one + QStringLiteral("  and uporabnik in ('')  order by datum , uporabnik ")},
        {"place", [this] { w->Elocation->setText(QStringLiteral("Ljubljana")); }, &Tradvance::btnpostClick,
         stops + one + QStringLiteral("  and lokacija like '%Ljubljana%'  order by datum , uporabnik ")},
        {"place with an apostrophe", [this] { w->Elocation->setText(QStringLiteral("Tom's bar")); },
         &Tradvance::btnpostClick,
         stops + one + QStringLiteral("  and lokacija like '%Tom''s bar%'  order by datum , uporabnik ")},
        {"position",
         [this] {
             w->Epos->setText(QStringLiteral("45.123;15.76542"));
             // Radius 250 together with the typed position gives the radius clause built above.
             w->eradius->setValue(250);
         },
         &Tradvance::btnpostClick, stops + one + radius + QStringLiteral(" order by datum , uporabnik ")},
        {"device id with an apostrophe",
         [this] {
             DeviceIds += QStringLiteral(",10'05"); // only the user's devices are asked for
             // The apostrophe is doubled in the statement: '10''05'.
             w->Eiddevice->setText(QStringLiteral("10'05"));
         },
         &Tradvance::AdvGlassButton12Click,
         QStringLiteral("select * from loggps where cas>='05.12.25' and cas<'10.12.25'   and uporabnik ='10''05'  "
                        "and ds>500")},
        {"temperatures, every hour", [] {}, &Tradvance::AdvGlassButton10Click,
         QStringLiteral("select * from loggps where 1=1 ") + one
             + QStringLiteral(" and cas>='05.12.25' and datepart(hh,cas)>=0 and cas<'10.12.25' and "
                              "datepart(hh,cas)<=24  and temp>=10 and temp<=300")},
        {"temperatures, hours and limits",
         [this] {
             w->uraod->setValue(6);
             w->urado->setValue(18);
             w->tempod->setValue(-2.5);
             // Hours and temperature limits go into the statement as typed. The defaults, shown by
             // the case before, are hours 0 to 24 and temperatures 10 to 300.
             w->tempdo->setValue(8);
         },
         &Tradvance::AdvGlassButton10Click,
         QStringLiteral("select * from loggps where 1=1 ") + one
             + QStringLiteral(" and cas>='05.12.25' and datepart(hh,cas)>=6 and cas<'10.12.25' and "
                              "datepart(hh,cas)<=18  and temp>=-2.5 and temp<=8")},
        {"driver",
         [this] {
             w->Edriver->setText(QStringLiteral("D005"));
             w->Epod1->setDate(kFrom);
             // The driver tab has its own period fields, and its statement has no device clause.
             w->epdo1->setDate(kTo);
         },
         &Tradvance::BtnPost1Click, stops + QStringLiteral("  and driverID ='D005' ")},
        {"duration", [] {}, &Tradvance::AdvGlassButton5Click,
         stops + one + QStringLiteral(" and ptrajanje>=600 and ptrajanje<=18000")},
        {"top speed", [] {}, &Tradvance::AdvGlassButton6Click,
         stops + one + QStringLiteral(" and maxhitrost>=10 and maxhitrost<=300")},
        {"time of day", [] {}, &Tradvance::AdvGlassButton8Click,
         stops + one + QStringLiteral(" and ") + departs + QStringLiteral(">0.666666666666667 and ") + departs
             + QStringLiteral("<0.958333333333333")},
        {"weekly activity of the driver's device",
         [this] {
             // The weekly statement carries the device of the chosen driver's row, here '1005'.
             ASSERT_TRUE(w->RxLookupEdit1->choose(QStringLiteral("D005")));
             w->etedod->setValue(48);
             w->eteddo->setValue(50);
         },
         &Tradvance::AdvGlassButton9Click,
         QStringLiteral("select * from statusr where uporabnik='1005' and teden>=48 and teden<=50 ")},
        {"distance", [this] { w->eds->setValue(750); }, &Tradvance::AdvGlassButton12Click,
         QStringLiteral("select * from loggps where cas>='05.12.25' and cas<'10.12.25' ") + one
             + QStringLiteral(" and ds>750")},
    };
    // A new window for every case, set to the same period and device, because the window brings
    // back stored control values from the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        delete w;
        w = radvance = new Tradvance;
        w->epod->setDate(kFrom);
        w->epdo->setDate(kTo);
        w->Eiddevice->setText(QStringLiteral("1005"));
        w->Cusr->setChecked(true); // the window brings back the last case's boxes
        w->cfilter->setChecked(false);
        c.setup();
        // Every analysis here runs on worker t3 and must send exactly one statement.
        const QStringList sent = run(w->t3, [&] { (w->*c.press)(); });
        EXPECT_EQ(sent, QStringList{c.statement});
        // The service's dialect takes every one of them.
        for (const QString &o : outcomes())
            EXPECT_TRUE(o.startsWith(QLatin1String("bytes="))) << o.toStdString();
    }
    // None of the cases may show a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(SpecialReports, APositionThatIsNotTwoNumbersIsRefusedWithTheExample)
{
    // One number, three numbers, decimal commas and words: each must be refused.
    for (const char *position : {"45.123", "45.1;15.7;3", "45,123;15,765", "sever;jug"}) {
        messages.clear();
        w->Epos->setText(QString::fromUtf8(position));
        // A refused position sends nothing, shows the example, and does not start the worker.
        EXPECT_TRUE(run(w->t3, [this] { w->btnpostClick(); }).isEmpty()) << position;
        EXPECT_EQ(messages, QStringList{QStringLiteral("vpišite geo pozicijo, primer: 45.123;15.76542 ")}) << position;
        EXPECT_FALSE(w->t3->Running());
    }
}

// The periods go out as "DD.MM.YY": a day the service would read as another
// century gives the message and no statement; the window's date fields (and
// the stops tab's) do not even take one.
TEST_F(SpecialReports, APeriodTheTwoDigitYearCannotCarryIsRefused)
{
    // Message pattern for a day outside 01.01.1950 to 30.12.2049; %1 is the day named.
    const QString outside = QStringLiteral("Datum %1 je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049).");
    const struct
    {
        QDate from, to;
        // For the first four cases one end is outside the range and that day must be named. The
        // last case has both ends exactly on the limits and must give a statement.
        QDate refused; // the day named in the message; none: a statement
    } cases[] = {
        {QDate(2025, 12, 5), QDate(4836, 12, 31), QDate(4836, 12, 31)},
        {QDate(1949, 12, 31), QDate(2025, 12, 5), QDate(1949, 12, 31)},
        {QDate(2025, 12, 5), QDate(2049, 12, 31), QDate(2049, 12, 31)},
        {QDate(-4714, 11, 24), QDate(2025, 12, 5), QDate(-4714, 11, 24)},
        {QDate(1950, 1, 1), QDate(2049, 12, 30), QDate()},
    };
    // Eight modes built directly through BuildAnalysisStatement with the window's conversion
    // component, without pressing any button.
    for (const QString &mode : {analysis::Events, analysis::Temperature, analysis::Place, analysis::Driver,
                                analysis::Duration, analysis::Speed, analysis::TimeOfDay, analysis::Distance}) {
        for (const auto &c : cases) {
            SCOPED_TRACE((mode + QLatin1Char(' ') + formatDate(c.from) + QLatin1Char('-') + formatDate(c.to)).toStdString());
            AnalysisInput in;
            in.mode = mode;
            in.from = c.from;
            in.to = c.to;
            in.device = QStringLiteral("1005");
            const AnalysisStatement s = BuildAnalysisStatement(in, *w->iEcl);
            if (!c.refused.isValid()) {
                EXPECT_TRUE(s.message.isEmpty()) << s.message.toStdString();
                EXPECT_FALSE(s.sql.isEmpty());
            } else {
                EXPECT_TRUE(s.sql.isEmpty()) << s.sql.toStdString();
                // When the period is refused, no statement is built, and the message names the day
                // outside the range.
                EXPECT_EQ(s.message, outside.arg(formatDate(c.refused)));
            }
        }
    }

    // The fields keep to the range; the last day they offer is asked as it is shown.
    for (QDateEdit *d : {w->epod, w->epdo, w->Epod1, w->epdo1, f->epod, f->epdo, f->pdat}) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_EQ(d->minimumDate(), QDate(1950, 1, 1));
        EXPECT_EQ(d->maximumDate(), QDate(2049, 12, 30));
        d->setDate(QDate(4836, 12, 31));
        EXPECT_EQ(d->date(), QDate(2049, 12, 30));
    }
    // epdo was pushed to its maximum above, so the period runs from 01.12.2049 to 30.12.2049. The
    // last day goes out as '30.12.49', just as it is shown.
    w->epod->setDate(QDate(2049, 12, 1));
    const QStringList sent = run(w->t3, [this] { w->AdvGlassButton6Click(); });
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("datum>='01.12.49' and datum<='30.12.49'"))) << sent[0].toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(SpecialReports, EachDriverTabUsesTheDriverItShows)
{
    loadDrivers();
    // Both pick lists move the one driver list: the last choice is D005's.
    ASSERT_TRUE(w->RxLookupEdit1->choose(QStringLiteral("D001")));
    ASSERT_TRUE(w->Edriver->choose(QStringLiteral("D005")));
    ASSERT_EQ(f->CdriverList->FieldByName(QStringLiteral("driverID"))->AsString(), QStringLiteral("D005"));
    w->etedod->setValue(48);
    w->eteddo->setValue(50);
    w->Epod1->setDate(kFrom);
    w->epdo1->setDate(kTo);
    // The weekly tab asks for D001's device 1001, even though the shared list now stands at D005.
    EXPECT_EQ(run(w->t3, [this] { w->AdvGlassButton9Click(); }),
              QStringList{QStringLiteral("select * from statusr where uporabnik='1001' and teden>=48 and teden<=50 ")});
    EXPECT_EQ(run(w->t3, [this] { w->BtnPost1Click(); }),
              QStringList{QStringLiteral("select * from logpst where datum>='05.12.25' and datum<='09.12.25'   and "
                                         "driverID ='D005' ")});
    // Each printed report reads "rdriver" at its tab's driver.
    const struct
    {
        void (Tradvance::*print)();
        const char *driver;
    } prints[] = {{&Tradvance::BtnPrintWeekClick, "D001"}, {&Tradvance::Stopdrivers, "D005"}};
    for (const auto &p : prints) {
        SCOPED_TRACE(p.driver);
        (w->*p.print)();
        EXPECT_EQ(f->CdriverList->FieldByName(QStringLiteral("driverID"))->AsString(), QLatin1String(p.driver));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(SpecialReports, AGroupNarrowsTheStoredFirstDeviceList)
{
    setGroups(QStringLiteral("Tovorna;1001,1002,1003\r\nPrazna;\r\n"));
    // With the flag cleared, the next poll reply refills the stored device list.
    CnapLstFilled = false; // as at the program's start: the next reply is kept
    ASSERT_TRUE(poll());
    ASSERT_TRUE(CnapLstFilled);
    const int all = f->cnapLst->RecordCount();
    ASSERT_GT(all, 3);
    w->GroupDataSet();
    w->cfilter->setChecked(false);
    // Unticked and then clicked, so the box is now ticked. The list is filtered but, with no group
    // chosen yet, keeps all its rows.
    w->cfilter->click(); // ticked, no group yet: every device
    EXPECT_TRUE(f->cnapLst->Filtered());
    EXPECT_EQ(f->cnapLst->RecordCount(), all);
    // Choosing a group narrows the stored list to exactly its three ids.
    ASSERT_TRUE(w->efilters->choose(QStringLiteral("Tovorna")));
    QStringList ids;
    for (int r = 0; r < f->cnapLst->RecordCount(); ++r)
        ids << f->cnapLst->TextAt(r, f->cnapLst->FieldIndex(QStringLiteral("idnaprava")));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"1001", "1002", "1003"}));
    // Clicking again unticks the box: the filter text is cleared and every row returns.
    w->cfilter->click(); // unticked: the filter goes
    EXPECT_FALSE(f->cnapLst->Filtered());
    EXPECT_TRUE(f->cnapLst->Filter().isEmpty());
    EXPECT_EQ(f->cnapLst->RecordCount(), all);
}

TEST_F(SpecialReports, WeeklyActivityNeedsTheDriversDefaultDevice)
{
    loadDrivers();
    ASSERT_TRUE(w->RxLookupEdit1->choose(f->CdriverList->FieldByName(QStringLiteral("driverID"))->AsString()));
    f->CdriverList->Edit();
    // The chosen driver's default device is emptied in the loaded list only, so the weekly
    // analysis has no device to ask about.
    f->CdriverList->FieldByName(QStringLiteral("uporabnik"))->SetAsString(QString());
    f->CdriverList->SetTag(1); // not written through: this is the list as loaded
    f->CdriverList->Post();
    f->CdriverList->SetTag(0);
    // With no default device, nothing is sent and one message says so.
    EXPECT_TRUE(run(w->t3, [this] { w->AdvGlassButton9Click(); }).isEmpty());
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("privzeta naprava za uporabnika ni definira, uredite seznam voznikov")});
}

// ---- completions ---------------------------------------------------------------------------------

TEST_F(SpecialReports, TemperatureLogKeepsARowPerIntervalWalkingNewestFirst)
{
    // Newest first the dt are 30, 30, 1 | 60, 70 | 61: a row is kept once the
    // sum passes 60 s, its own dt included.
    const double day = toDayCount(QDate(2025, 12, 8));
    // Indices 0 to 5 are inserted a minute apart from 10:00, oldest first, with temperatures 20 to
    // 25. Walking newest first: 30+30 reaches 60 and is not kept; adding 1 gives 61 and keeps
    // 10:03 (23). Then 60, then 60+70 keeps 10:01 (21), and 61 keeps 10:00 (20).
    const int dts[] = {61, 70, 60, 1, 30, 30};
    for (int i = 0; i < 6; ++i)
        service_->run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,dt,temp,kraj1) VALUES ('T07',?1,?2,?3,'Vrhnika')"),
                      {day + (10 * 60 + i) / 1440.0, dts[i], 20 + i});
    DeviceIds += QStringLiteral(",T07");
    w->Eiddevice->setText(QStringLiteral("T07"));
    // An interval of 1 gives the 60 s threshold used in the trace above.
    w->edt->setValue(1);
    run(w->t3, [this] { w->AdvGlassButton10Click(); });
    EXPECT_EQ(column(w->ctemp, "cas"),
              QStringList({"08.12.2025 10:03:00", "08.12.2025 10:01:00", "08.12.2025 10:00:00"}));
    EXPECT_EQ(column(w->ctemp, "temp"), QStringList({"23", "21", "20"}));
    EXPECT_EQ(column(w->ctemp, "UPORABNIK"), QStringList({"T07", "T07", "T07"}));

    // The last day counts whole: 8 to 8 December keeps the morning's rows.
    w->epod->setDate(QDate(2025, 12, 8));
    w->epdo->setDate(QDate(2025, 12, 8));
    // With interval 0, no row is dropped, so all six come back.
    w->edt->setValue(0);
    run(w->t3, [this] { w->AdvGlassButton10Click(); });
    EXPECT_EQ(w->ctemp->RecordCount(), 6);
}

TEST_F(SpecialReports, StopListsShowDeparturesAndNumberTheirRows)
{
    const double day = toDayCount(QDate(2025, 12, 8));
    struct Stop
    {
        const char *tip;
        double at;
        int stay;
    };
    // Day fractions give 07:00, 12:00, 23:00 and 18:00; the two stops last 3600 s each.
    const Stop rows[] = {{"START", 7.0 / 24, 0}, {"POSTANEK", 12.0 / 24, 3600}, {"POSTANEK", 23.0 / 24, 3600},
                         {"KONEC", 18.0 / 24, 0}};
    for (const Stop &s : rows)
        service_->run(QStringLiteral("INSERT INTO logpst (uporabnik,datum,cas,tipopis,ptrajanje,lokacija) "
                                     "VALUES ('T00',?1,?2,?3,?4,'Grosuplje')"),
                      {day, day + s.at, QString::fromLatin1(s.tip), s.stay});
    DeviceIds += QStringLiteral(",T00");
    w->Eiddevice->setText(QStringLiteral("T00"));
    run(w->t3, [this] { w->btnpostClick(); });
    TClientDataSet *list = w->Clogpst2x;
    // Arrival time orders the list, and a START row has none, so it comes first; KONEC at 18:00
    // sorts before the 23:00 stop.
    ASSERT_EQ(list->RecordCount(), 4);
    // In the list's order: device, day, arrival (a START row has none).
    EXPECT_EQ(column(list, "TIPOPIS"), QStringList({"START", "POSTANEK", "KONEC", "POSTANEK"}));
    EXPECT_EQ(column(list, "CAS"),
              QStringList({"", "08.12.2025 12:00:00", "08.12.2025 18:00:00", "08.12.2025 23:00:00"}));
    // Departure is arrival plus ptrajanje: 12:00 gives 13:00, and 23:00 gives midnight of 9
    // December, shown without a time. START shows its own time as departure, and KONEC has none.
    EXPECT_EQ(column(list, "Odhod"), QStringList({"08.12.2025 07:00:00", "08.12.2025 13:00:00", "", "09.12.2025"}));
    // Each row gets its own number from 1 to 4, whatever its order.
    QStringList ids = column(list, "ID");
    ids.sort();
    EXPECT_EQ(ids, QStringList({"1", "2", "3", "4"}));
}

TEST_F(SpecialReports, DriverStopsKeepTheirPlacesWithoutAbroadNaming)
{
    const double day = toDayCount(QDate(2025, 12, 8));
    // A driver stop with an empty place name but with coordinates.
    service_->run(QStringLiteral("INSERT INTO logpst (uporabnik,datum,cas,tipopis,driverID,lokacija,wx,wy) "
                                 "VALUES ('1001',?1,?2,'POSTANEK','D099','',14.5,46.05)"),
                  {day, day + 0.5});
    // Only a driver of the user's list is asked for: D099 as if loaded.
    f->CdriverList->SetTag(1);
    f->CdriverList->Append();
    f->CdriverList->FieldByName(QStringLiteral("driverID"))->SetAsString(QStringLiteral("D099"));
    f->CdriverList->Post();
    f->CdriverList->SetTag(0);
    // With "CAbroad" unticked, the empty place stays empty; it is not filled in from the
    // coordinates.
    f->CAbroad->setChecked(false);
    w->Edriver->setText(QStringLiteral("D099"));
    w->Epod1->setDate(kFrom);
    w->epdo1->setDate(kTo);
    run(w->t3, [this] { w->BtnPost1Click(); });
    EXPECT_EQ(column(w->Clogpst2x1, "driverID"), QStringList{"D099"});
    EXPECT_EQ(column(w->Clogpst2x1, "LOKACIJA"), QStringList{""});
}

// ---- efficiency and digital inputs -----------------------------------------------------------------

TEST_F(SpecialReports, EfficiencyComputesWithTheParametersThenReadsTheDay)
{
    ASSERT_TRUE(w->EidSelect->choose(QStringLiteral("1005")));
    w->pdat->setDate(QDate(2025, 12, 9));
    // Under the Slovenian locale the field shows "3,5000", but the par text and the statement
    // below both carry "3.5000".
    w->Efact->setLocale(QLocale(QLocale::Slovenian));
    w->Efact->setValue(3.5);
    ASSERT_EQ(w->Efact->text(), QStringLiteral("3,5000"));
    run(w->t1, [this] { w->BtnCalcShowClick(); });
    // One GetEfektivnost call for device 1005 and the chosen day, with its parameters sent as
    // "\r\n"-separated name=value lines.
    EXPECT_EQ(service_->calls(QStringLiteral("GetEfektivnost")),
              QStringList{"usr=1005 dat=09.12.2025 00:00:00 par=prelom=1180\\r\\nfaktor=3.5000\\r\\nn=10\\r\\navg=FALSE"});
    EXPECT_EQ(service_->statements(QString()),
              QStringList{"select *, (konec-start) as trajanje, dv*3.5000 as dvf from pst2 where uporabnik='1005' "
                          "and datum='09.12.2025'  "});
    // The rows the computation wrote for that day are counted in the database, and the grid must
    // show exactly that many.
    const int computed =
        value(QStringLiteral("select count(*) from pst2 where uporabnik='1005' and datum=?1"),
              {toDayCount(QDate(2025, 12, 9))})
            .toInt();
    ASSERT_GT(computed, 0);
    EXPECT_EQ(w->cs->RecordCount(), computed);
    // Durations are shown as hh:nn:ss, eight characters.
    EXPECT_EQ(w->cs->FieldByName(QStringLiteral("trajanje"))->DisplayText().size(), 8); // hh:nn:ss
    // The busy indicator is hidden again once the worker has finished.
    EXPECT_TRUE(w->pzgodovina->isHidden());

    // " prikaži" reads what was computed, asking for no computation.
    w->eavg->setChecked(true);
    // The show button reads the same rows again without a new computation.
    run(w->t1, [this] { w->BtnShowClick(); });
    EXPECT_TRUE(service_->calls(QStringLiteral("GetEfektivnost")).isEmpty());
    EXPECT_EQ(service_->statements(QString()).size(), 1);
    EXPECT_EQ(w->cs->RecordCount(), computed);

    // A computation that fails reads nothing, keeps the shown result and says why.
    EXPECT_TRUE(messages.isEmpty());
    // A failing GetEfektivnost: the call is made, but no read follows, and the rows shown before
    // stay.
    fault(QStringLiteral("GetEfektivnost:error=Napaka izračuna"));
    run(w->t1, [this] { w->BtnCalcShowClick(); });
    EXPECT_EQ(service_->calls(QStringLiteral("GetEfektivnost")).size(), 1);
    EXPECT_TRUE(service_->statements(QString()).isEmpty());
    EXPECT_EQ(w->cs->RecordCount(), computed);
    EXPECT_EQ(messages, QStringList{QueryFailedText(QStringLiteral("Napaka izračuna"))});
}

TEST_F(SpecialReports, EfficiencyWithoutADeviceSendsNothing)
{
    // Nothing chosen: the pick list shows "Izbor naprave", which is no device.
    EXPECT_TRUE(w->EidSelect->text().isEmpty());
    // An empty pick and the placeholder "Izbor naprave" both count as no device, so neither button
    // starts worker t1.
    for (const QString &text : {QString(), QStringLiteral("Izbor naprave")}) {
        w->EidSelect->setText(text);
        w->BtnCalcShowClick();
        w->BtnShowClick();
        EXPECT_FALSE(w->t1->Running());
    }
    // Waits out the whole limit, so any call that was going to come late still shows in the log.
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(service_->callLines().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SpecialReports, DigitalInputsQueryTheInputAndState)
{
    ASSERT_TRUE(w->EidSelection->choose(QStringLiteral("1003")));
    // Choosing a device fills EidSelectInput only once events have been processed, so the test
    // waits for it.
    pumpUntil([this] { return w->EidSelectInput->text() == QLatin1String("1003"); });
    w->datDigit->setDate(QDate(2025, 12, 9));
    struct Case
    {
        int input, state;
        bool compute;
        const char *vhod, *table, *tip;
    };
    // Input index i uses vhod i+1 and table in(i+1), and state index s gives tip=s+1. The third
    // case reads input 2 in state 0 without computing anything.
    for (const Case &c : {Case{1, 1, true, "2", " in2 ", " and tip=2"}, Case{0, 0, true, "1", " in1 ", " and tip=1"},
                          Case{1, 0, false, nullptr, " in2 ", " and tip=1"}}) {
        SCOPED_TRACE(c.table + std::string(c.tip));
        w->Einput->setItemIndex(c.input);
        w->evr->setItemIndex(c.state);
        // AdvGlassButton2Click computes and then reads; AdvGlassButton1Click only reads.
        run(w->t2, [&] { c.compute ? w->AdvGlassButton2Click() : w->AdvGlassButton1Click(); });
        const QStringList computed = service_->calls(QStringLiteral("GetDigitalIN"));
        if (c.compute)
            EXPECT_EQ(computed, QStringList{QStringLiteral("usr=1003 dat=09.12.2025 00:00:00 par= vhod=")
                                            + QLatin1String(c.vhod)});
        else
            EXPECT_TRUE(computed.isEmpty());
        EXPECT_EQ(service_->statements(QString()),
                  QStringList{QStringLiteral("select *, (konec-start) as trajanje, dv*3.5000 as dvf from ")
                              + QLatin1String(c.table) + QStringLiteral(" where uporabnik='1003' and datum='09.12.2025'  ")
                              + QLatin1String(c.tip)});
        const QString table = QString::fromLatin1(c.table).trimmed();
        // The grid must hold exactly the rows the table has for that device, day and tip.
        EXPECT_EQ(w->inn->RecordCount(),
                  value(QStringLiteral("select count(*) from %1 where uporabnik='1003' and datum=?1 and tip=?2").arg(table),
                        {toDayCount(QDate(2025, 12, 9)), c.state + 1})
                      .toInt());
        EXPECT_EQ(w->in1->RecordCount(), w->inn->RecordCount());
    }
    EXPECT_GT(w->inn->RecordCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SpecialReports, DigitalInputsNeedADeviceAndShowAFailedCall)
{
    // Without a device, both buttons show "izberite napravo" and send nothing.
    w->AdvGlassButton2Click();
    w->AdvGlassButton1Click();
    EXPECT_FALSE(w->t2->Running());
    EXPECT_EQ(messages, QStringList({"izberite napravo", "izberite napravo"}));
    EXPECT_TRUE(service_->callLines().isEmpty());

    messages.clear();
    w->EidSelectInput->setText(QStringLiteral("1003"));
    // A GetDigitalIN exception reaches the user as one message that starts with "Exception: ,
    // msg:" and includes the service's text.
    fault(QStringLiteral("GetDigitalIN:exception=pokvarjen vhod"));
    run(w->t2, [this] { w->AdvGlassButton2Click(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("Exception: , msg:"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QLatin1String("pokvarjen vhod"))) << messages[0].toStdString();
}

TEST_F(SpecialReports, DevicePickListsNameTheDigitalInputs)
{
    // The pick lists move the device list; the driver lists leave it and
    // repeat its device.
    ASSERT_TRUE(w->Eiddevice->choose(QStringLiteral("1003")));
    pumpUntil([this] { return w->EidSelectInput->text() == QLatin1String("1003"); });
    EXPECT_EQ(f->Cnaprave->FieldByName(QStringLiteral("idnaprava"))->AsString(), QStringLiteral("1003"));
    // Picking a device also shows its description and the names of its inputs.
    EXPECT_EQ(w->EidDescr->text(), QStringLiteral("Dostavno LJ 77-310"));
    EXPECT_EQ(w->Einput->items(), QStringList({"kontakt", "panik"}));

    select(QStringLiteral("1004"));
    f->Cnaprave->Edit();
    // With these params, the first input takes the name given by evh1 and the second shows "vhod
    // 2".
    f->Cnaprave->FieldByName(QStringLiteral("params"))->SetAsString(QStringLiteral("ancnt=1\r\nevh1=vžig\r\n"));
    f->Cnaprave->Post();
    loadDrivers();
    // Choosing a driver leaves the device list at 1004, and the input device repeats that row.
    ASSERT_TRUE(w->Edriver->choose(QStringLiteral("D001")));
    pumpUntil([this] { return w->EidSelectInput->text() == QLatin1String("1004"); });
    EXPECT_EQ(w->Einput->items(), QStringList({"vžig", "vhod 2"}));
}

TEST(EfficiencyRows, ColourByTheirTip)
{
    const struct
    {
        const char *tip;
        QColor colour;
    } cases[] = {{"0", QColor(0xFF, 0xD2, 0xD2)}, {"1", QColor(0xDD, 0xFF, 0xDD)}, {"2", QColor(0xA8, 0xFF, 0xA8)},
                 {"3", QColor(Qt::white)},        {"", QColor(Qt::white)}};
    for (const auto &c : cases)
        EXPECT_EQ(EfficiencyRowColor(QString::fromLatin1(c.tip)), c.colour) << c.tip;
}

TEST_F(SpecialReports, EfficiencyGridColoursItsRows)
{
    ASSERT_TRUE(w->EidSelect->choose(QStringLiteral("1005")));
    w->pdat->setDate(QDate(2025, 12, 9));
    run(w->t1, [this] { w->BtnCalcShowClick(); });
    ASSERT_GT(w->cs->RecordCount(), 0);
    const int tip = w->cs->FieldIndex(QStringLiteral("tip"));
    for (int r = 0; r < w->cs->RecordCount(); ++r) {
        const TDataGrid::RowColors c = w->RxDBGrid1->cellColors(r);
        // Each row's background follows EfficiencyRowColor for its tip, and its text is black.
        EXPECT_EQ(c.background, EfficiencyRowColor(w->cs->TextAt(r, tip)));
        EXPECT_EQ(c.text, QColor(Qt::black));
    }
}

// A failed query leaves the tab as it was and says so: an outage is not a
// period without rows.
TEST_F(SpecialReports, AFailedQueryIsToldAndTheTabKeepsItsRows)
{
    ASSERT_TRUE(w->EidSelect->choose(QStringLiteral("1005")));
    w->pdat->setDate(QDate(2025, 12, 9));
    w->EidSelectInput->setText(QStringLiteral("1003"));
    w->datDigit->setDate(QDate(2025, 12, 9));
    w->Cusr->setChecked(false); // every device
    struct Case
    {
        const char *what;
        const char *fault;
        const char *error; // the service's text in the message; null: a lost connection
        TBMDThread *Tradvance::*worker;
        void (Tradvance::*press)();
        TClientDataSet *Tradvance::*rows;
    };
    // Each case names the worker, the button and the dataset of one tab, plus a fault aimed at
    // that tab's GetSqlDataClt query. The error text expected in the message is absent for a
    // dropped connection.
    const Case cases[] = {
        {"events, an error text", "GetSqlDataClt~ioevents:error=Timeout expired@1", "Timeout expired", &Tradvance::t3,
         &Tradvance::AdvGlassButton11Click, &Tradvance::Cioevents},
        {"stops near a place, the connection lost", "GetSqlDataClt~logpst:drop@1", nullptr, &Tradvance::t3,
         &Tradvance::btnpostClick, &Tradvance::Clogpst2x},
        {"distances, an error text", "GetSqlDataClt~loggps:error=Deadlock@1", "Deadlock", &Tradvance::t3,
         &Tradvance::AdvGlassButton12Click, &Tradvance::cds},
        {"efficiency, an error text", "GetSqlDataClt~pst2:error=Timeout expired@1", "Timeout expired",
         &Tradvance::t1, &Tradvance::BtnCalcShowClick, &Tradvance::cs},
        {"efficiency, the connection lost", "GetSqlDataClt~pst2:drop@1", nullptr, &Tradvance::t1,
         &Tradvance::BtnCalcShowClick, &Tradvance::cs},
        {"digital inputs, an error text", "GetSqlDataClt~in1:error=Timeout expired@1", "Timeout expired",
         &Tradvance::t2, &Tradvance::AdvGlassButton2Click, &Tradvance::inn},
    };
    // The fixed opening of the failure message, found by passing "@" as the error text and cutting
    // there. A lost connection's text is not known in advance, so only this opening is compared.
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBMDThread *worker = w->*(c.worker);
        // A first run without a fault has to fill the tab, so there are rows for the failed run to
        // keep.
        run(worker, [&] { (w->*(c.press))(); });
        const int shown = (w->*(c.rows))->RecordCount();
        ASSERT_GT(shown, 0);
        ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

        fault(QString::fromUtf8(c.fault));
        run(worker, [&] { (w->*(c.press))(); });
        // The fault list is empty, so the injected fault was used by this run.
        ASSERT_TRUE(service_->svc->faults().isEmpty()); // the fault was met
        ASSERT_EQ(messages.size(), 1);
        if (c.error)
            EXPECT_EQ(messages[0], QueryFailedText(QString::fromUtf8(c.error)));
        else
            EXPECT_TRUE(messages[0].startsWith(told)) << messages[0].toStdString();
        // The failed run must leave the rows from the first run.
        EXPECT_EQ((w->*(c.rows))->RecordCount(), shown);
        messages.clear();
    }
}

// ---- the workers -------------------------------------------------------------------------------

TEST_F(SpecialReports, APressDuringARunCancelsItAndTheNextStartsAnew)
{
    // The server answers only after the test: the cancel ends the run.
    fault(QStringLiteral("GetSqlDataClt~ioevents:delay=600000@1"));
    // Every device, so the delayed ioevents query is the one sent.
    w->Cusr->setChecked(false);
    service_->startLog();
    w->AdvGlassButton11Click();
    ASSERT_TRUE(w->t3->Running());
    EXPECT_FALSE(w->pin3->isHidden());
    // The fault is consumed only once the request has reached the server. Pressing before that
    // would not cancel a request in flight.
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); })); // the request is with the server
    w->AdvGlassButton11Click();                                              // cancels it
    ASSERT_TRUE(pumpUntil([this] { return !w->t3->Running(); }));
    // The cancelled run leaves the events empty, hides the busy indicator and shows no message.
    EXPECT_TRUE(w->Cioevents->IsEmpty());
    EXPECT_TRUE(w->pin3->isHidden());
    EXPECT_TRUE(messages.isEmpty()); // a cancel is no failure to tell

    // Releases the held reply, so the third press starts a new run that completes.
    service_->svc->faults().endDelays();
    run(w->t3, [this] { w->AdvGlassButton11Click(); });
    EXPECT_GT(w->Cioevents->RecordCount(), 0);
}

TEST_F(SpecialReports, TheThreeWorkersRunTogether)
{
    ASSERT_TRUE(w->EidSelect->choose(QStringLiteral("1005")));
    w->pdat->setDate(QDate(2025, 12, 9));
    w->EidSelectInput->setText(QStringLiteral("1005"));
    w->datDigit->setDate(QDate(2025, 12, 9));
    // Every GetSqlDataClt reply is held back for 700, so all three workers are still running when
    // checked.
    fault(QStringLiteral("GetSqlDataClt:delay=700"));
    w->BtnCalcShowClick();
    w->AdvGlassButton2Click();
    w->AdvGlassButton12Click();
    EXPECT_TRUE(w->t1->Running() && w->t2->Running() && w->t3->Running());
    // Each worker shows its own busy indicator while it runs.
    EXPECT_FALSE(w->pzgodovina->isHidden() || w->pin->isHidden() || w->pin3->isHidden());
    ASSERT_TRUE(pumpUntil([this] { return !w->t1->Running() && !w->t2->Running() && !w->t3->Running(); }));
    EXPECT_GT(w->cs->RecordCount(), 0);
    EXPECT_GT(w->inn->RecordCount(), 0);
    EXPECT_GT(w->cds->RecordCount(), 0);
}

// ---- printing ---------------------------------------------------------------------------------------

TEST_F(SpecialReports, EachPrintSetsItsVariablesInOrder)
{
    loadDrivers();
    ASSERT_TRUE(w->Edriver->choose(QStringLiteral("D002")));
    f->Lpartner->setText(QStringLiteral("Prevozi d.o.o."));
    w->EidSelect->setText(QStringLiteral("1005"));
    w->pdat->setDate(QDate(2025, 12, 9));
    w->EidSelectInput->setText(QStringLiteral("1003"));
    w->datDigit->setDate(QDate(2025, 12, 8));
    // Input 1 is renamed "vrata", and the digital-input print shows that as inputdes. State 0
    // prints as "izklop".
    w->Einput->setItemText(1, QStringLiteral("vrata"));
    w->Einput->setItemIndex(1);
    w->evr->setItemIndex(0);
    w->Elocation->setText(QStringLiteral("Ljubljana"));
    w->Epod1->setDate(QDate(2025, 12, 1));
    w->epdo1->setDate(QDate(2025, 12, 2));
    w->etedod->setValue(3);
    w->eteddo->setValue(7);
    w->tempod->setValue(-2.5);
    const struct
    {
        void (Tradvance::*press)();
        const char *file;
        QStringList variables;
    } cases[] = {
        {&Tradvance::BtnNatisniClick, "efektivnost.fr3",
         {"datum=09.12.2025", "lpartner=Prevozi d.o.o.", "naprava=Hladilnik LJ HL-500 (1005)"}},
        {&Tradvance::AdvGlassButton3Click, "in.fr3",
         {"datum=08.12.2025", "vhod=izklop", "lpartner=Prevozi d.o.o.", "inputdes=vrata",
          "naprava=Dostavno LJ 77-310 (1003)"}},
        {&Tradvance::AdvGlassButton4Click, "stopres.fr3",
         {"datod=05.12.2025", "datdo=09.12.2025", "location=Ljubljana", "position=", "radius=/",
          "naprava=Hladilnik LJ HL-500 (1005)", "lpartner=Prevozi d.o.o."}},
        {&Tradvance::BtnPrintWeekClick, "weekrep.fr3", {"tedod=3", "teddo=7", "lpartner=Prevozi d.o.o."}},
        {&Tradvance::AdvGlassButton13Click, "temp.fr3",
         {"datod=05.12.2025", "datdo=09.12.2025", "location=Ljubljana", "position=",
          "naprava=Hladilnik LJ HL-500 (1005)", "lpartner=Prevozi d.o.o.", "uraod=0", "urado=24", "tempod=-2.5",
          "tempdo=300", "edt=1"}},
        {&Tradvance::Stopdrivers, "stopdrivers.fr3",
         {"datod=01.12.2025", "datdo=02.12.2025", "driver=D002", "lpartner=Prevozi d.o.o."}},
    };
    // Each print must load its template from the home directory, set exactly these variables in
    // this order, and open a preview of at least one page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        (w->*c.press)();
        EXPECT_EQ(f->rep->fileName(), home.filePath(QString::fromLatin1(c.file)));
        EXPECT_EQ(variables(), c.variables);
        ASSERT_TRUE(w->PreviewWindow);
        EXPECT_GE(w->PreviewWindow->report().pageCount(), 1);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The temperature log's limits are numbers for the template's masks.
    w->AdvGlassButton13Click();
    // tempod must be a double, not text.
    EXPECT_EQ(f->rep->variable(QStringLiteral("tempod")).typeId(), QMetaType::Double);
}

TEST_F(SpecialReports, ThePositionGivesTheRadiusAndNoDeviceMeansAllDevices)
{
    w->Epos->setText(QStringLiteral("46.0500;14.5000"));
    w->eradius->setValue(300);
    // The device id is not in the list, so the stop print sets no naprava variable at all.
    w->Eiddevice->setText(QStringLiteral("9999")); // not in the device list
    w->AdvGlassButton4Click();
    // With a position typed, radius is the radius value; without one it prints as "/", as the
    // print test shows.
    EXPECT_EQ(f->rep->variable(QStringLiteral("radius")).toString(), QStringLiteral("300"));
    EXPECT_FALSE(f->rep->variable(QStringLiteral("naprava")).isValid());
    // With "Cusr" unticked, both prints name every device.
    w->Cusr->setChecked(false);
    for (void (Tradvance::*press)() : {&Tradvance::AdvGlassButton4Click, &Tradvance::AdvGlassButton13Click}) {
        (w->*press)();
        EXPECT_EQ(f->rep->variable(QStringLiteral("naprava")).toString(), QStringLiteral("VSE NAPRAVE"));
    }
}

// "polmer" typed below its minimum (0), left by Tab, by a click elsewhere
// or by Enter, is told where it was typed and stays shown; "prikaži" then
// names it and asks the service nothing, where it ran the query with the
// radius before it. A click on "prikaži" itself is told by its refusal
// alone. Mended, the query carries the radius shown.
TEST_F(SpecialReports, ARadiusBelowItsMinimumIsToldAndNoQueryRunsWithAnother)
{
    struct Told
    {
        // Collects every refusal shown at the field while this object lives. The destructor
        // removes the hook, so later tests are not affected.
        Told() { RefusalToldHook = [this](QWidget *, const QString &m) { messages << m; }; }
        ~Told() { RefusalToldHook = nullptr; }
        QStringList messages;
    } told;
    // The window must be shown and active for focus, Tab and mouse clicks to behave as they do for
    // a user.
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->Epos->setText(QStringLiteral("45.123;15.76542"));
    const QString message = QStringLiteral("Vrednost 0 v polju »polmer (m)« ni dovoljena: biti mora med 1 in 1000000.");
    enum Leave { Tab, Click, Enter, Press };
    for (const Leave leave : {Tab, Click, Enter, Press}) {
        SCOPED_TRACE(int(leave));
        w->eradius->setValue(100);
        // The editor is opened, its text is selected and replaced by "0", which is below the
        // field's minimum of 1.
        ShowEditor(w->eradius);
        QTest::keyClick(w->eradius, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->eradius, QStringLiteral("0"));
        told.messages.clear();
        messages.clear();
        service_->startLog();
        switch (leave) {
        case Tab:
            QTest::keyClick(w->eradius, Qt::Key_Tab);
            break;
        case Click:
            QTest::mouseClick(w->Elocation, Qt::LeftButton);
            break;
        case Enter:
            QTest::keyClick(w->eradius, Qt::Key_Return);
            break;
        case Press:
            QTest::mouseClick(w->btnpost, Qt::LeftButton);
            break;
        }
        QCoreApplication::processEvents(); // said once the leave is done with
        EXPECT_EQ(w->eradius->text(), QStringLiteral("0"));
        // A click on the button reports the refusal only through the button's own message, not at
        // the field.
        if (leave == Press) {
            EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
        } else {
            EXPECT_EQ(told.messages, QStringList{message});
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            // After any other way of leaving, the field has already been told, and the press must
            // still refuse, naming the same value.
            w->btnpostClick();
        }
        EXPECT_EQ(messages, QStringList{message});
        EXPECT_FALSE(w->t3->Running());
        EXPECT_TRUE(service_->callLines().isEmpty()) << service_->callLines().join('|').toStdString();
        EXPECT_EQ(w->eradius->text(), QStringLiteral("0"));
        // Focus goes back to the refused field, which still shows "0".
        EXPECT_EQ(w->focusWidget(), w->eradius);
    }
    messages.clear();
    QTest::keyClick(w->eradius, Qt::Key_A, Qt::ControlModifier);
    // With the field mended, the query carries 250 as shown.
    QTest::keyClicks(w->eradius, QStringLiteral("250"));
    const QStringList sent = run(w->t3, [this] { w->btnpostClick(); });
    ASSERT_EQ(sent.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(sent.first().contains(QStringLiteral(")< 250"))) << sent.first().toStdString();
}

TEST_F(SpecialReports, LanguageCopiesExceptForTheTwoFixedTemplates)
{
    // A small valid template, written as the language copies.
    const QString marker = QStringLiteral(
        "<report version=\"1\"><title height=\"10\"><text x=\"0\" y=\"0\" w=\"50\" h=\"5\">LNG2 copy</text></title>"
        "</report>");
    for (const char *name : {"LNG2_stopres.fr3", "LNG2_in.fr3", "LNG2_efektivnost.fr3", "LNG2_temp.fr3"}) {
        QFile file(home.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(marker.toUtf8());
    }
    // With "LNG2", the stop and temperature prints take their LNG2_ copies. Stopdrivers has no
    // copy, and the digital-input and efficiency prints keep their plain names even though copies
    // exist.
    LngCode = QStringLiteral("LNG2");
    const struct
    {
        void (Tradvance::*press)();
        const char *file;
    } cases[] = {{&Tradvance::AdvGlassButton4Click, "LNG2_stopres.fr3"},
                 {&Tradvance::AdvGlassButton13Click, "LNG2_temp.fr3"},
                 {&Tradvance::Stopdrivers, "stopdrivers.fr3"},
                 {&Tradvance::AdvGlassButton3Click, "in.fr3"},
                 {&Tradvance::BtnNatisniClick, "efektivnost.fr3"}};
    for (const auto &c : cases) {
        (w->*c.press)();
        EXPECT_EQ(f->rep->fileName(), home.filePath(QString::fromLatin1(c.file)));
    }
}

TEST_F(SpecialReports, AMissingTemplateIsNamedAndItsDesignerStartsEmpty)
{
    w->AdvGlassButton4Click();
    ASSERT_EQ(f->rep->fileName(), home.filePath(QStringLiteral("stopres.fr3")));
    // The temperature template is removed, and the open preview is closed and waited on until the
    // window pointer is empty.
    QFile::remove(home.filePath(QStringLiteral("temp.fr3")));
    w->PreviewWindow->close();
    ASSERT_TRUE(pumpUntil([this] { return !w->PreviewWindow; }));
    w->AdvGlassButton13Click();
    // A missing template is named in one message and no preview opens.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Report ne obstaja: temp.fr3")});
    EXPECT_FALSE(w->PreviewWindow);

    w->Label38DblClick();
    ASSERT_TRUE(w->DesignerWindow);
    EXPECT_EQ(w->DesignerWindow->fileName(), home.filePath(QStringLiteral("temp.fr3")));
    // The designer opens on the missing file's path with an empty report, but the temperature
    // variables are already set.
    EXPECT_TRUE(f->rep->isEmpty());
    EXPECT_EQ(f->rep->variable(QStringLiteral("tempdo")).toDouble(), 300.0);
}

TEST_F(SpecialReports, ATemplateThatDoesNotLoadIsToldAndItsDesignerShowsWhy)
{
    const QString path = home.filePath(QStringLiteral("stopres.fr3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE report [<!ENTITY a \"b\">]>\n<report version=\"1\"/>\n");
    file.close();
    w->AdvGlassButton4Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Predloge poročila ni mogoče naložiti"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(path + QStringLiteral(": line 2: "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("declares entities"))) << messages[0].toStdString();
    EXPECT_FALSE(w->PreviewWindow);

    w->Label14DblClick();
    ASSERT_TRUE(w->DesignerWindow);
    EXPECT_TRUE(w->DesignerWindow->errorText().contains(QStringLiteral("declares entities")));
    // The designer shows the same load error in its own text, without a second message.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(SpecialReports, TheDesignerPreviewsWithTheVariablesJustSet)
{
    // Stops of the cooled vehicle, then its temperature report designed.
    w->tempod->setValue(0);
    run(w->t3, [this] { w->AdvGlassButton10Click(); });
    ASSERT_GT(w->ctemp->RecordCount(), 0);
    w->Label38DblClick();
    ASSERT_TRUE(w->DesignerWindow);
    // The designer's preview of page 0 must show the device description and id just set.
    w->DesignerWindow->refresh();
    const QStringList texts = w->DesignerWindow->preview().texts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Hladilnik LJ HL-500 (1005)"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1005")));

    // Each of the other designer openers must load a non-empty template with variables set.
    for (void (Tradvance::*twin)() : {&Tradvance::Label3DblClick, &Tradvance::Label7DblClick,
                                       &Tradvance::Label14DblClick, &Tradvance::Label30DblClick,
                                       &Tradvance::Label17Click}) {
        (w->*twin)();
        ASSERT_TRUE(w->DesignerWindow);
        EXPECT_FALSE(f->rep->isEmpty());
        EXPECT_FALSE(f->rep->variableNames().isEmpty());
    }
}

// An open designer's text that is not saved is asked about before another
// template goes into the same report; "cancel" keeps the window, its text
// and the report's template.
TEST_F(SpecialReports, AnotherDesignerWaitsForTheOpenOnesUnsavedText)
{
    w->Label38DblClick();
    report::ReportDesigner *open = w->DesignerWindow;
    ASSERT_TRUE(open);
    open->editor->appendPlainText(QStringLiteral("<!-- moje -->"));
    open->refresh();
    const QString kept = f->rep->source();
    auto answer = report::ReportDesigner::Unsaved::Cancel;
    // The open designer asks through this hook, and the test supplies the answer.
    open->askUnsaved = [&](const QString &) { return answer; };
    w->Label14DblClick();
    // On "cancel", the same designer stays open, with the report's source and the temperature
    // template unchanged.
    EXPECT_EQ(w->DesignerWindow.data(), open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(f->rep->source(), kept);
    EXPECT_EQ(f->rep->fileName(), home.filePath(QStringLiteral("temp.fr3")));
    answer = report::ReportDesigner::Unsaved::Discard;
    // On "discard", the next designer opens on the stop template.
    w->Label14DblClick();
    ASSERT_TRUE(w->DesignerWindow);
    EXPECT_EQ(w->DesignerWindow->fileName(), home.filePath(QStringLiteral("stopres.fr3")));
}

TEST_F(SpecialReports, StoredValuesComeBackWithTheWindow)
{
    w->EidSelect->setText(QStringLiteral("1005"));
    w->en->setValue(30);
    // 31 is above the maximum, so the field stays at 30.
    w->en->setValue(31); // at most 30
    w->urado->setValue(25); // at most 24
    EXPECT_EQ(w->urado->value(), 24);
    w->Cusr->setChecked(false);
    w->eradius->setValue(450);
    w->RxDBGrid9->setColumnWidth(4, 123);
    delete w;
    // A new window must bring back the values stored by the one just deleted.
    w = radvance = new Tradvance;
    EXPECT_EQ(w->EidSelect->text(), QStringLiteral("1005"));
    EXPECT_EQ(w->en->value(), 30);
    EXPECT_EQ(w->epdo->date(), kTo);
    EXPECT_FALSE(w->Cusr->isChecked());
    EXPECT_EQ(w->eradius->value(), 450);
    EXPECT_EQ(w->RxDBGrid9->columnWidth(4), 123);
}

TEST_F(SpecialReports, ShowAtPositionFillsThePositionAndShowsTheStopsTab)
{
    w->Elocation->setText(QStringLiteral("Kranj"));
    w->ShowAtPosition(46.056946, 14.505751);
    // Each coordinate is shown to four decimals: 46.056946 gives 46.0569 and 14.505751 gives
    // 14.5058.
    EXPECT_EQ(w->Epos->text(), QStringLiteral("46.0569;14.5058"));
    EXPECT_TRUE(w->Elocation->text().isEmpty());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabLokacije);
    EXPECT_TRUE(w->isVisible());
}

// ---- grid conversion component ---------------------------------------------------------------------------

TEST(GridConversion, TheComponentGivesTheRoutinesResultWhateverTheHeight)
{
    TiEcl ecl;
    const struct
    {
        long double lat, lon;
    } positions[] = {{45.123L, 15.76542L}, {46.0569L, 14.5058L}, {46.5L, 13.4L}, {45.42L, 16.6L}, {0, 0}};
    for (const auto &p : positions) {
        qint32 e0 = 0, n0 = 0;
        // The reference result is computed at height 100, and each height below must give the same
        // numbers.
        ASSERT_TRUE(Wgs84ToGaussKrueger(p.lat, p.lon, 100.0L, e0, n0));
        for (long double height : {0.0L, 100.0L, 2864.0L, -400.0L}) {
            qint32 e = -1, n = -1;
            ecl.Wgs84ToGaussKrueger(p.lat, p.lon, height, e, n);
            EXPECT_EQ(e, e0) << double(p.lat) << " " << double(height);
            EXPECT_EQ(n, n0) << double(p.lat) << " " << double(height);
        }
    }
}

TEST(GridConversion, GetTokenSkipsOneDelimiterMoreThanItsIndex)
{
    const struct
    {
        const char *text;
        int n;
        const char *token;
    } cases[] = {{"p#q#r#", 0, "q"}, {"p#q#r#", 1, "r"}, {"p#q#r#", 2, ""}, {"p#q", 0, ""}, {"", 0, ""},
                 {"#a##b#", 1, ""},  {"#a##b#", 2, "b"}};
    // The token is the text between delimiter n+1 and delimiter n+2. For "#a##b#" with n=2, three
    // delimiters are skipped, which leaves "b". Text with no closing delimiter after it gives "",
    // as "p#q" shows.
    for (const auto &c : cases)
        EXPECT_EQ(TiEcl::GetToken(QString::fromLatin1(c.text), c.n, QLatin1Char('#')), QString::fromLatin1(c.token))
            << c.text << " " << c.n;
}

TEST(GridConversion, DatagramsBecomeEventsAndAreCutAt501Bytes)
{
    TiEcl ecl;
    QStringList data, clicks;
    QObject::connect(&ecl, &TiEcl::OnGetData, [&](QObject *sender, const QString &from, const QString &txt) {
        EXPECT_EQ(sender, ecl.UDPServer());
        data << from + QLatin1Char('|') + txt;
    });
    QObject::connect(&ecl, &TiEcl::OnMouseClick,
                     [&](QObject *, const QString &gx, const QString &gy) { clicks << gx + QLatin1Char(',') + gy; });
    // One datagram with a click carrying two coordinates and a refresh marker. Its last byte comes
    // out as "š" in ReceivedText.
    ecl.UDPRead(QByteArray("|MOUSE_CLICK|#x#5100123#5034567#|REFRESH_COMPLETE|\x9a"));
    EXPECT_EQ(ecl.RefreshComplete, 1);
    EXPECT_EQ(ecl.ReceivedText, QStringLiteral("|MOUSE_CLICK|#x#5100123#5034567#|REFRESH_COMPLETE|š"));
    // OnGetData gets the whole text, with an empty sender address in front of the '|'.
    EXPECT_EQ(data, QStringList{QLatin1Char('|') + ecl.ReceivedText});
    EXPECT_EQ(clicks, QStringList{QStringLiteral("5100123,5034567")});

    TiEcl other;
    clicks.clear();
    QObject::connect(&other, &TiEcl::OnMouseClick, [&](QObject *, const QString &, const QString &) { clicks << "x"; });
    // A 600-byte datagram is cut to kDatagramLimit. It holds no marker, so no refresh is counted
    // and no click is raised.
    other.UDPRead(QByteArray(600, 'a'));
    EXPECT_EQ(other.ReceivedText.size(), TiEcl::kDatagramLimit);
    EXPECT_EQ(other.RefreshComplete, 0);
    EXPECT_TRUE(clicks.isEmpty());
    // The component's socket is left unconnected.
    EXPECT_EQ(other.UDPServer()->state(), QAbstractSocket::UnconnectedState);
}
