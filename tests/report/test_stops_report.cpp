// The main window's stops tab against the stand-in service on an ephemeral
// loopback port (offscreen): the report worker's three modes with the
// statements taken from the service's call log, failures of each call, the
// linked grids, the printed report's template, variables and files, the
// hourly profile, the device list print and the weekend colours.
#include "lategeocoder.h"
#include "programfolder.h"
#include "pumpuntil.h"
#include "qtprint.h"
#include "standin.h"
#include "testapp.h"
#include "zipread.h"
#include <gtest/gtest.h>

#include "appconfig.h"
#include "appdir.h"
#include "chrome.h"
#include "datagrid.h"
#include "datetime.h"
#include "debuglog.h"
#include "demodata.h"
#include "displayformat.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fprofil.h"
#include "clicklabel.h"
#include "formtag.h"
#include "inifile.h"
#include "langhooks.h"
#include "mapgeocoder.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "stopsreport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace flotar;

namespace {

// The same code is given to ReportService and to AppConfig in SetUp.
const QString kAccessCode = QStringLiteral("testaccess");
// The demo's "now": Wednesday 8 May 2024 12:00; 1 to 7 May are computed.
const double kNow = toDayCount(QDate(2024, 5, 8), QTime(12, 0));

// The demo fleet of kNow: 1 to 7 May computed.
struct ReportService : StandIn
{
    // Every test in the suite shares this one demo fleet, whose history ends at kNow.
    ReportService() : StandIn(demo(), kAccessCode) {}
    // With now at 8 May and seven days of history, this gives the computed days 1 to 7 May that
    // the comment above kNow names.
    static service::DemoOptions demo()
    {
        service::DemoOptions opts;
        opts.now = kNow;
        opts.historyDays = 7;
        return opts;
    }
    // The report statements (not the poll's).
    QStringList statements() const
    {
        // Keeps only the statements that name statusr or logpst. The hours query on statusrp also
        // contains "statusr", so it is kept as well, while the poll's other statements drop out.
        QStringList out;
        for (const QString &s : StandIn::statements(QString()))
            if (s.contains(QLatin1String("statusr")) || s.contains(QLatin1String("logpst")))
                out << s;
        return out;
    }
    // Runs a count query straight on the service's database and returns the first column of the
    // first row. EXPECT_TRUE records a failed select without stopping the test.
    int count(const QString &sql)
    {
        service::ResultSet rs;
        EXPECT_TRUE(db.select(sql, {}, rs));
        return rs.rows.value(0).value(0).toInt();
    }
};

// Records the files the program asks the desktop to open.
class Opened : public QObject
{
    Q_OBJECT
public:
    // Paths are kept in the order they were opened, and the tests compare them as exact lists.
    QStringList files;
public slots:
    // SetUp registers this slot as the handler for file URLs, so QDesktopServices::openUrl with a
    // file URL arrives here instead of at a desktop program.
    void open(const QUrl &url) { files << url.toLocalFile(); }
};

class StopsTab : public ::testing::Test
{
protected:
    // The suite has one application and one service. Data that a test writes to the service's
    // database stays there for later tests unless the test undoes it, as Places does. SetUp only
    // clears the faults.
    static void SetUpTestSuite()
    {
        ensureApplication("test_stops_report");
        service_ = new ReportService;
    }
    static void TearDownTestSuite()
    {
        delete service_;
        service_ = nullptr;
    }
    static inline ReportService *service_ = nullptr;

    // Each test gets a temporary folder of its own, which SetUp makes the program folder.
    QTemporaryDir home;
    QStringList errors, messages;
    // LoginRunner reads kodanar and naprave when the window logs in. A test that changes them must
    // do so before start().
    QString kodanar = QStringLiteral("DEMO01"), naprave;
    TFflotar *f = nullptr;

    void SetUp() override
    {
        // The order matters: the program folder comes first, then the report templates are seeded
        // into it, and only then does the config point at the service's port.
        useProgramFolder(home);
        seedFromResources(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/reports"), home.path());
        AppConfig cfg;
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = service_->port;
        cfg.accessCode = kAccessCode;
        setAppConfig(cfg);
        ResetApplicationTerminated();
        LngCode.clear();
        // The faults of the previous test are cleared here, because the service outlives each
        // test.
        service_->svc->faults().clear();
        // Errors are collected as "title|message|key" instead of being shown. The tests filter
        // them by key, for example "|main_4".
        TFflotar::ErrorHook = [this](const QString &t, const QString &m, const QString &k) {
            errors << t + QLatin1Char('|') + m + QLatin1Char('|') + k;
        };
        TFflotar::MessageHook = [this](const QString &m) { messages << m; };
        // The update check always passes. The login fills Cusr with exactly one user row, which
        // carries the fixture's kodanar and naprave.
        TFflotar::UpdateRunner = [](TFflotar *) { return true; };
        TFflotar::LoginRunner = [this](TFflotar *w) {
            w->Cusr->EmptyDataSet();
            w->Cusr->Append();
            w->Cusr->FieldByName(QStringLiteral("un"))->SetAsString(QStringLiteral("demo"));
            w->Cusr->FieldByName(QStringLiteral("kodanar"))->SetAsString(kodanar);
            w->Cusr->FieldByName(QStringLiteral("naprave"))->SetAsString(naprave);
            w->Cusr->FieldByName(QStringLiteral("Ip"))->SetAsString(QStringLiteral("LOCALHOST"));
            w->Cusr->Post();
            return true;
        };
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    // The URL handler is removed first. The window is then deleted and both f and the global
    // Fflotar are nulled, so neither pointer outlives it.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete Fflotar;
        Fflotar = nullptr;
        f = nullptr;
        delete FEarth1;
        FEarth1 = nullptr;
        // All hooks are reset, so a later test never calls into a fixture that is already gone.
        TFflotar::ErrorHook = nullptr;
        TFflotar::MessageHook = nullptr;
        TFflotar::LoginRunner = nullptr;
        TFflotar::UpdateRunner = nullptr;
        TFEarth1::BrowserFactory = nullptr;
        initDebugLog({QStringLiteral("test")});
        LngCode.clear();
        resetAppDirForTests();
    }

    // The main window after its start-up, with the first poll applied.
    void start()
    {
        // f and the global Fflotar point at the same window. TearDown deletes it once, through
        // Fflotar.
        f = Fflotar = new TFflotar;
        f->Arguments = {QStringLiteral("flotar"), QStringLiteral("x")};
        // The clock is fixed at kNow, so any date the window derives from "today" falls in the
        // demo's week.
        f->Now = [] { return kNow; };
        f->FormCreate();
        FEarth1 = new TFEarth1;
        // After the start-up poll the service's call log starts afresh and the messages are
        // cleared, so each test sees only the calls and messages it causes.
        ASSERT_TRUE(pumpUntil([this] { return !f->t1->Running(); }));
        service_->startLog();
        messages.clear();
    }
    bool waitReport()
    {
        // A run counts as over only when t4 no longer runs and ReportMode is back at "0". Both
        // conditions are required.
        return pumpUntil([this] { return !f->t4->Running() && f->ReportMode == QLatin1String("0"); });
    }
    // Sets the device and the range, clicks, waits for the run, and then waits for
    // StopDetailsReady, so the linked grids are filled before the test checks them.
    void runDevice(const QString &id, const QDate &from, const QDate &to)
    {
        f->Eidnaprava->setText(id);
        f->epod->setDate(from);
        f->epdo->setDate(to);
        f->BtnpostankiClick();
        ASSERT_TRUE(waitReport());
        ASSERT_TRUE(pumpUntil([this] { return f->StopDetailsReady; }));
    }
    // An all-devices run takes only the day from pdat.
    void runAll(const QDate &day)
    {
        f->pdat->setDate(day);
        f->BtnShowDateClick();
        ASSERT_TRUE(waitReport());
    }
    int runsLogged() const
    {
        QFile log(AppDir + QStringLiteral("debugg.txt"));
        // Counts the " flotar.t4.execute." entries in the debug log. It returns -1 when the log
        // cannot be read. Tests compare the counts taken before and after a run to get the number
        // of runs.
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(" flotar.t4.execute.")) : -1;
    }
    QString temp(const QString &name) const { return home.filePath(QStringLiteral("temp/") + name); }
    // The texts of the first page of the open preview, or an empty list when there is no preview.
    QStringList printed() const { return f->PreviewWindow ? f->PreviewWindow->report().texts(0) : QStringList(); }

    Opened opened;
};

const QDate kMay1(2024, 5, 1), kMay7(2024, 5, 7);

} // namespace

// ---- the worker's runs ------------------------------------------------------------------------------

TEST_F(StopsTab, SingleDeviceRunQueriesTheRangeAndRecomputesUnlessOnlyReading)
{
    start();
    // A Tag of 1 marks a toggle as ticked. At start "samo izpis" and cpo are ticked and curni is
    // not.
    EXPECT_EQ(f->conlyprint->Tag(), 1); // "samo izpis" is on at start
    EXPECT_EQ(f->cpo->Tag(), 1);
    EXPECT_EQ(f->curni->Tag(), 0);
    // These are the exact statements for device 1001 in March: days from statusr, stops from
    // logpst, and hours from statusrp, selected by the ids of those days. Dates are written
    // dd.mm.yy, and the leading and trailing blanks are part of the expected text.
    const QStringList march = {
        " select * from statusr where datum>='01.03.24' and datum<='31.03.24' and uporabnik ='1001' order by datum, uporabnik ",
        "select * from logpst where datum>='01.03.24' and datum<='31.03.24' and uporabnik ='1001' order by datum , uporabnik ",
        "select * from statusrp where id in (select id from statusr where datum>='01.03.24' and datum<='31.03.24' and "
        "uporabnik ='1001') order by ura ",
    };
    // The toggle is clicked only when its Tag differs from the wanted state. GetPostanki must be
    // called only when the run does more than read, and it carries the full dates with times.
    for (const bool onlyRead : {true, false}) {
        if (f->conlyprint->Tag() != int(onlyRead))
            f->conlyprintClick();
        service_->startLog();
        runDevice(QStringLiteral("1001"), QDate(2024, 3, 1), QDate(2024, 3, 31));
        EXPECT_EQ(service_->statements(), march) << onlyRead;
        EXPECT_EQ(service_->calls(QStringLiteral("GetPostanki")),
                  onlyRead ? QStringList() : QStringList{"usr=1001 od=01.03.2024 00:00:00 do=31.03.2024 00:00:00"});
        // The demo has no data in March, so in both modes the days stay empty and ppost ends
        // hidden.
        EXPECT_TRUE(f->ClogPst1->IsEmpty());
        EXPECT_TRUE(f->ppost->isHidden());
        EXPECT_EQ(f->ReportAllDevices, QStringLiteral("0"));
    }
    // The loop leaves the toggle off; one click turns it on again.
    EXPECT_FALSE(f->conlyprint->Tag() == 1);
    f->conlyprintClick();
    EXPECT_EQ(f->conlyprint->Tag(), 1);
}

TEST_F(StopsTab, SingleDeviceRunLoadsHoursStopsAndDaysInThisOrder)
{
    start();
    QStringList loads;
    // Records the dataset names on every change. removeDuplicates keeps the first place of each
    // name, so the order of the first loads is what gets compared.
    for (TClientDataSet *ds : {f->c, f->Clogpst2, f->c1})
        QObject::connect(ds, &TClientDataSet::changed, [&loads, ds] { loads << ds->Name(); });
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    loads.removeDuplicates();
    EXPECT_EQ(loads, QStringList({"c", "Clogpst2", "c1"}));
    // The shared condition of the count queries, with dates in the database's numeric form.
    const QString where = QStringLiteral(" where uporabnik='1001' and datum>=45413 and datum<=45419");
    EXPECT_EQ(f->ClogPst1->RecordCount(), service_->count(QStringLiteral("select count(*) from statusr") + where));
    EXPECT_EQ(f->ClogPst1->RecordCount(), 7);
    // The filter is dropped to count every stop of the run and then put back, because normally the
    // grid holds one day.
    f->Clogpst2x->SetFiltered(false);
    EXPECT_EQ(f->Clogpst2x->RecordCount(), service_->count(QStringLiteral("select count(*) from logpst") + where));
    f->Clogpst2x->SetFiltered(true);
    f->c->SetFiltered(false);
    EXPECT_EQ(f->c->RecordCount(),
              service_->count(QStringLiteral("select count(*) from statusrp where id in (select id from statusr") + where
                              + QLatin1Char(')')));
    // After the run the day rows carry the device description in UPOPIS.
    EXPECT_EQ(f->ClogPst1->FieldByName(QStringLiteral("UPOPIS"))->AsString(), QStringLiteral("Kombi LJ 12-345"));
}

TEST_F(StopsTab, TheReportDeviceComesFromTheSelectorAndMustBeInTheList)
{
    {
        // The ini block is closed before start(), so the file is saved when the window reads its
        // POSTANKI section.
        IniFile ini(home.filePath(QStringLiteral("Flotar.ini")));
        ini.writeString(QStringLiteral("POSTANKI"), QStringLiteral("IDNAPRAVA"), QStringLiteral("1002"));
        ini.writeString(QStringLiteral("POSTANKI"), QStringLiteral("OPIS"), QStringLiteral("Tovornjak LJ 55-001"));
        ASSERT_TRUE(ini.save());
    }
    start();
    EXPECT_EQ(f->Eidnaprava->text(), QStringLiteral("1002"));
    EXPECT_EQ(f->lopis->text(), QStringLiteral("Tovornjak LJ 55-001"));
    // Picking 1005 in the selector updates both the id and the description.
    f->EnapravaSelect->setCurrentIndex(f->EnapravaSelect->findData(QStringLiteral("1005")));
    f->EnapravaSelectChange();
    EXPECT_EQ(f->Eidnaprava->text(), QStringLiteral("1005"));
    EXPECT_EQ(f->lopis->text(), QStringLiteral("Hladilnik LJ HL-500"));

    // An id that is not in the list only brings the message. Both fields are cleared, no run
    // starts and no report statement reaches the service.
    f->Eidnaprava->setText(QStringLiteral("9999"));
    f->BtnpostankiClick();
    EXPECT_EQ(messages, QStringList{"izberite napravo iz seznama"});
    EXPECT_TRUE(f->Eidnaprava->text().isEmpty());
    EXPECT_TRUE(f->lopis->text().isEmpty());
    EXPECT_FALSE(f->t4->Running());
    EXPECT_TRUE(service_->statements().isEmpty());
}

TEST_F(StopsTab, AllDevicesRunRecomputesEachDeviceInARunOfItsOwnThenLoadsOnce)
{
    // runs is the expected number of new execute entries in the debug log, and recomputed is the
    // sorted list of GetPostanki calls.
    struct Case
    {
        const char *name;
        QString kodanar, naprave;
        bool onlyRead;
        const char *fault;
        QStringList recomputed;
        int runs;
    };
    const QString may7 = QStringLiteral(" od=07.05.2024 00:00:00 do=07.05.2024 00:00:00");
    // With three devices there is one recomputation run each plus one loading run, so 4. Without
    // devices there is one run of an empty id plus the loading run, so 2. A fault at the first
    // call leaves all three calls in the log, so the failing device is passed over and the others
    // still follow. With "samo izpis" on there are no recomputations, yet still 4 runs.
    const Case cases[] = {
        {"three devices", QString(), QStringLiteral("1001,1002,1011"), false, nullptr,
         {"usr=1001" + may7, "usr=1002" + may7, "usr=1011" + may7}, 4},
        {"a refused recomputation passes the device over", QString(), QStringLiteral("1001,1002,1011"), false,
         "GetPostanki:error=Napaka@1", {"usr=1001" + may7, "usr=1002" + may7, "usr=1011" + may7}, 4},
        {"a recomputation that fails with an exception passes the device over too", QString(),
         QStringLiteral("1001,1002,1011"), false, "GetPostanki:exception=Padec@1",
         {"usr=1001" + may7, "usr=1002" + may7, "usr=1011" + may7}, 4},
        {"samo izpis: no recomputation, still a run per device", QString(), QStringLiteral("1001,1002,1011"), true,
         nullptr, {}, 4},
        {"no devices: one run of an empty id, then the loading run", QString(), QString(), false, nullptr,
         {"usr=" + may7}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kodanar = c.kodanar;
        naprave = c.naprave;
        start();
        if (c.onlyRead != (f->conlyprint->Tag() == 1))
            f->conlyprintClick();
        if (c.fault)
            service_->svc->faults().add(QString::fromLatin1(c.fault));
        const int before = runsLogged();
        runAll(kMay7);
        // The calls are sorted because the order of the devices is not asserted.
        QStringList recomputed = service_->calls(QStringLiteral("GetPostanki"));
        recomputed.sort();
        EXPECT_EQ(recomputed, c.recomputed);
        EXPECT_EQ(runsLogged() - before, c.runs);
        // Without devices the condition is empty: the first query fails and the run ends.
        const QStringList sql = service_->statements();
        // Without devices only the failing days query is sent. Otherwise all three queries are
        // sent.
        ASSERT_EQ(sql.size(), c.naprave.isEmpty() ? 1 : 3);
        EXPECT_TRUE(sql[0].startsWith(" select * from statusr where datum>='07.05.24' and datum<='07.05.24' and "
                                      "uporabnik in (select idnaprava from naprave where "));
        EXPECT_TRUE(sql.last().endsWith(c.naprave.isEmpty() ? ") order by datum , uporabnik " : ") )  order by ura "));
        EXPECT_TRUE(f->ppost1->isHidden());
        EXPECT_TRUE(f->lpostid->isHidden());
        // The stops query lists the devices as quoted values. RecomputeDevice ends at the last
        // device of Cnaprave, and the loaded days cover all three devices.
        if (!c.naprave.isEmpty()) {
            EXPECT_TRUE(sql[1].contains(QStringLiteral("idnaprava in ('1001','1002','1011')")));
            EXPECT_EQ(f->ReportAllDevices, QStringLiteral("1"));
            f->Cnaprave->Last();
            EXPECT_EQ(f->RecomputeDevice, f->Cnaprave->FieldByName(QStringLiteral("idnaprava"))->AsString());
            QStringList devices;
            for (int i = 0; i < f->ClogPst1->RecordCount(); ++i)
                devices << f->ClogPst1->TextAt(i, f->ClogPst1->FieldIndex(QStringLiteral("UPORABNIK")));
            devices.removeDuplicates();
            devices.sort();
            EXPECT_EQ(devices, QStringList({"1001", "1002", "1011"}));
        }
        // Each case builds a window of its own, so this one is torn down here as TearDown would do
        // it, and its fault is cleared.
        delete Fflotar;
        f = Fflotar = nullptr;
        delete FEarth1;
        FEarth1 = nullptr;
        service_->svc->faults().clear();
    }
}

TEST_F(StopsTab, ASecondClickDuringARunChangesNothing)
{
    start();
    // The first read is answered only after the second clicks.
    service_->svc->faults().add(QStringLiteral("GetSqlDataClt~from logpst:delay=600000@1"));
    f->Eidnaprava->setText(QStringLiteral("1001"));
    f->epod->setDate(kMay1);
    f->epdo->setDate(kMay7);
    f->BtnpostankiClick();
    ASSERT_TRUE(f->t4->Running());
    EXPECT_FALSE(f->ppost->isHidden());
    // The fault list empties once the held read has taken its fault, so the clicks below surely
    // fall inside the run.
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); })); // the read is with the server
    // Neither the changed start date nor the all-devices button may start anything. After the
    // delay ends, only the first run's three statements are seen, with 01.05, one device and seven
    // days.
    f->epod->setDate(QDate(2024, 5, 6));
    f->BtnpostankiClick();
    f->BtnShowDateClick();
    service_->svc->faults().endDelays();
    ASSERT_TRUE(waitReport());
    EXPECT_EQ(service_->statements().size(), 3);
    EXPECT_TRUE(service_->statements().at(0).contains(QStringLiteral("datum>='01.05.24'")));
    EXPECT_EQ(f->ReportAllDevices, QStringLiteral("0"));
    EXPECT_EQ(f->ClogPst1->RecordCount(), 7);
}

TEST_F(StopsTab, AFailedRecomputationShowsItsErrorAndReadsNothing)
{
    start();
    // Turns "samo izpis" off, so the run first calls GetPostanki, which fails here.
    f->conlyprintClick();
    service_->svc->faults().add(QStringLiteral("GetPostanki:error=Izračun ni uspel"));
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    // The recomputation's error goes to lerr and also stands in place of the hourly picture. No
    // query follows it.
    EXPECT_EQ(f->lerr->text(), QStringLiteral("Izračun ni uspel"));
    EXPECT_TRUE(service_->statements().isEmpty());
    EXPECT_TRUE(f->ClogPst1->IsEmpty());
    // No picture of a day without data: its place says why.
    EXPECT_TRUE(f->iurni->pixmap().isNull());
    EXPECT_EQ(f->iurni->text(), QStringLiteral("Izračun ni uspel"));
    EXPECT_TRUE(f->ppost->isHidden());
    EXPECT_EQ(f->ReportAllDevices, QStringLiteral("0"));
    // The next good run clears it.
    service_->svc->faults().clear();
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    EXPECT_TRUE(f->lerr->text().isEmpty());
    EXPECT_EQ(f->ClogPst1->RecordCount(), 7);
    EXPECT_FALSE(f->iurni->pixmap().isNull());
}

// Whichever of the three queries fails, nothing of that run is loaded, so
// the grids never hold days of one run and stops of another; the run's busy
// sign goes with it, and its error shows where a recomputation's does.
TEST_F(StopsTab, AnyFailedQueryDropsTheWholeRunAndShowsItsError)
{
    start();
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    // A complete run provides the reference counts. stops must be greater than days, so that the
    // checks below can tell the two grids apart.
    const int days = f->ClogPst1->RecordCount();
    f->Clogpst2x->SetFiltered(false);
    const int stops = f->Clogpst2x->RecordCount();
    ASSERT_GT(stops, days);
    // Each of the three queries is made to fail once, in both modes. The fault matches the
    // GetSqlDataClt call whose statement contains the given part.
    for (const char *part : {"* from statusr where", "from logpst", "from statusrp"}) {
        for (const bool allDevices : {true, false}) {
            SCOPED_TRACE(std::string(part) + (allDevices ? " all devices" : " one device"));
            service_->svc->faults().add(QStringLiteral("GetSqlDataClt~%1:error=Napaka baze@1").arg(QLatin1String(part)));
            // A failed all-devices run must leave the previous run's tables exactly as they were,
            // with ReportAllDevices still "0".
            if (allDevices) {
                runAll(kMay7);
                EXPECT_EQ(f->ClogPst1->RecordCount(), days);
                f->Clogpst2x->SetFiltered(false);
                EXPECT_EQ(f->Clogpst2x->RecordCount(), stops);
                EXPECT_TRUE(f->ppost1->isHidden());
                EXPECT_TRUE(f->lpostid->isHidden());
                EXPECT_EQ(f->ReportAllDevices, QStringLiteral("0"));
                EXPECT_EQ(f->lerr->text(), QueryFailedText(QStringLiteral("Napaka baze")));
            } else {
                // A failed single-device run empties both grids. A clean run follows so that the
                // next case starts from whole tables.
                runDevice(QStringLiteral("1001"), kMay1, kMay7);
                EXPECT_TRUE(f->ClogPst1->IsEmpty());
                EXPECT_TRUE(f->Clogpst2x->IsEmpty());
                EXPECT_TRUE(f->ppost->isHidden());
                EXPECT_EQ(f->lerr->text(), QueryFailedText(QStringLiteral("Napaka baze")));
                // Not drawn as a day without data ("pot 0 m"): the failure stands in its place.
                EXPECT_TRUE(f->iurni->pixmap().isNull());
                EXPECT_EQ(f->iurni->text(), f->lerr->text());
                runDevice(QStringLiteral("1001"), kMay1, kMay7); // whole again for the next case
                EXPECT_TRUE(f->lerr->text().isEmpty());
                EXPECT_FALSE(f->iurni->pixmap().isNull());
            }
            // Whichever query failed and in whichever mode, ReportMode ends back at "0".
            EXPECT_EQ(f->ReportMode, QStringLiteral("0"));
        }
    }
}

// A service that is down, breaks the connection or throws is told in lerr
// by both runs, never shown as days without stops; the next good run
// clears it.
TEST_F(StopsTab, AServiceThatIsDownOrFailsIsToldNotShownAsNoStops)
{
    start();
    // With "samo izpis" on, only the queries reach the service, so each fault hits a query.
    ASSERT_EQ(f->conlyprint->Tag(), 1) << "samo izpis: only the queries go to the service";
    struct Case
    {
        const char *name;
        const char *fault;   // nullptr: nothing listens on the report's port
        const char *message; // how the fault lerr names begins
    };
    const Case cases[] = {
        {"service down", nullptr, "cannot connect to 127.0.0.1:"},
        {"exception", "GetSqlDataClt~from logpst:exception=Baza ni dosegljiva@1", "Baza ni dosegljiva"},
        {"connection lost", "GetSqlDataClt~from statusrp:drop@1", ""},
    };
    // The real port is kept so it can be put back after the "service down" case, which points ch4
    // at an unused loopback port.
    const std::uint16_t port = f->ch4->port();
    for (const Case &c : cases) {
        for (const bool allDevices : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (allDevices ? " all devices" : " one device"));
            if (c.fault)
                service_->svc->faults().add(QString::fromLatin1(c.fault));
            else
                f->ch4->setPort(unusedLoopbackPort());
            if (allDevices) {
                runAll(kMay7);
                EXPECT_TRUE(f->ppost1->isHidden());
                EXPECT_TRUE(f->lpostid->isHidden());
            } else {
                runDevice(QStringLiteral("1001"), kMay1, kMay7);
                EXPECT_TRUE(f->ClogPst1->IsEmpty());
                EXPECT_TRUE(f->Clogpst2x->IsEmpty());
                EXPECT_TRUE(f->ppost->isHidden());
            }
            EXPECT_FALSE(f->lerr->text().isEmpty());
            // the table's words, then the fault
            const QString lead = QueryFailedText(QStringLiteral("|")).section(QLatin1Char('|'), 0, 0);
            EXPECT_TRUE(f->lerr->text().startsWith(lead + QString::fromUtf8(c.message))) << f->lerr->text().toStdString();
            // The port and the faults are put back, and a clean run must clear lerr and load the
            // seven days again.
            f->ch4->setPort(port);
            service_->svc->faults().clear();
            runDevice(QStringLiteral("1001"), kMay1, kMay7);
            EXPECT_TRUE(f->lerr->text().isEmpty());
            EXPECT_EQ(f->ClogPst1->RecordCount(), 7);
        }
    }
}

// ---- the linked grids ------------------------------------------------------------------------------

TEST_F(StopsTab, StopsGridShowsTheStopsOfTheDayUnderTheCursor)
{
    start();
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    // The stops filter follows the cursor only later, so the test waits until StopDetailsDayId
    // names the located day.
    f->ClogPst1->Locate(QStringLiteral("DATUM"), QStringLiteral("06.05.2024"));
    const QString id = f->ClogPst1->FieldByName(QStringLiteral("ID"))->AsString();
    ASSERT_TRUE(pumpUntil([&] { return f->StopDetailsDayId == id; }));
    // The filter has two blanks on each side of "and", and the numeric id stands unquoted.
    EXPECT_EQ(f->Clogpst2x->Filter(), QStringLiteral("datum='06.05.2024'  and  uporabnik=1001"));
    ASSERT_GT(f->Clogpst2x->RecordCount(), 1);
    for (int i = 0; i < f->Clogpst2x->RecordCount(); ++i)
        EXPECT_EQ(f->Clogpst2x->TextAt(i, f->Clogpst2x->FieldIndex(QStringLiteral("DATUM"))), QStringLiteral("06.05.2024"));
    // The hourly profile of that day.
    EXPECT_EQ(f->c->Filter(), QStringLiteral("id=") + id);
    // The hourly picture of the day is written as temp/<day id>.1.jpg and shown in iurni.
    EXPECT_TRUE(QFileInfo::exists(temp(id + QStringLiteral(".1.jpg"))));
    ASSERT_FALSE(f->iurni->pixmap().isNull());
    EXPECT_FALSE(f->btnPeriod->isHidden());
    // Hidden while an all-devices run goes on.
    f->ReportMode = QStringLiteral("1");
    f->ShowHourlyProfile();
    EXPECT_TRUE(f->btnPeriod->isHidden());
    f->ReportMode = QStringLiteral("0");
    // Without its template no other day's picture stands beside the day:
    // its place says why, for every day, and the error window once.
    const QString urni = home.filePath(QStringLiteral("urni.fr3"));
    QFile::remove(urni);
    errors.clear();
    // With urni.fr3 gone, every day shows the missing-template message and writes no picture.
    // errors still holds one entry after the second day, so the error window opens only once.
    for (const char *day : {"05.05.2024", "03.05.2024"}) {
        SCOPED_TRACE(day);
        f->ClogPst1->Locate(QStringLiteral("DATUM"), QString::fromLatin1(day));
        const QString next = f->ClogPst1->FieldByName(QStringLiteral("ID"))->AsString();
        ASSERT_TRUE(pumpUntil([&] { return f->StopDetailsDayId == next; }));
        EXPECT_FALSE(QFileInfo::exists(temp(next + QStringLiteral(".1.jpg"))));
        EXPECT_TRUE(f->iurni->pixmap().isNull());
        EXPECT_EQ(f->iurni->text(), report::missingTemplateMessage(urni));
        EXPECT_EQ(errors, QStringList{QStringLiteral("Predloga poročila|") + report::missingTemplateMessage(urni)
                                      + QStringLiteral("|report_1")});
    }
    // Without day rows the stops grid is empty.
    f->ClogPst1->EmptyDataSet();
    ASSERT_TRUE(pumpUntil([&] { return f->StopDetailsDayId.isEmpty(); }));
    EXPECT_EQ(f->Clogpst2x->RecordCount(), 0);
}

TEST(ReportStatements, TheDeviceIdIsAQuotedValue)
{
    // The id carries quotes and an SQL tail. Each of the three statements must hold it as one
    // quoted value with its quotes doubled, next to the dd.mm.yy date range.
    const ReportStatements s = DeviceReportStatements(QStringLiteral("O'B') or 1=1 --"), QDate(2024, 5, 1), QDate(2024, 5, 7));
    for (const QString &sql : {s.days, s.stops, s.hours}) {
        EXPECT_TRUE(sql.contains(QStringLiteral("uporabnik ='O''B'') or 1=1 --'"))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("datum>='01.05.24' and datum<='07.05.24'")));
    }
}

TEST(StopDetailsFilter, TheDayRowsFilterTextAndWhatItKeeps)
{
    const QDate today(2024, 5, 8);
    // A numeric id stays unquoted, any other id is quoted and its quotes are doubled. Without a
    // day, the filter names a date that none of the March rows has, so nothing is kept.
    const struct { bool hasDay; QDate day; const char *id; const char *filter; } cases[] = {
        {true, QDate(2024, 3, 5), "12", "datum='05.03.2024'  and  uporabnik=12"},
        {true, QDate(2024, 3, 5), "A-7", "datum='05.03.2024'  and  uporabnik='A-7'"},
        {true, QDate(2024, 3, 5), "O'B", "datum='05.03.2024'  and  uporabnik='O''B'"},
        {false, QDate(), "12", "datum='04.07.2017'"},
    };
    TClientDataSet stops;
    stops.AddField(QStringLiteral("DATUM"), FieldType::DateTime);
    stops.AddField(QStringLiteral("UPORABNIK"), FieldType::String, 20);
    stops.CreateDataSet();
    // Each of four ids has a row on 5 and on 6 March. "A" stands beside "A-7", so a filter that
    // matched more than the exact id would keep more than one row.
    for (const char *id : {"12", "A-7", "A", "O'B"})
        for (int d : {5, 6}) {
            stops.Append();
            stops.FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(naive(QDate(2024, 3, d)));
            stops.FieldByName(QStringLiteral("UPORABNIK"))->SetAsString(QString::fromLatin1(id));
            stops.Post();
        }
    for (const auto &c : cases) {
        const QString filter = StopDetailsFilter(c.hasDay, naive(c.day), QString::fromLatin1(c.id), today);
        EXPECT_EQ(filter, QString::fromUtf8(c.filter));
        QString err;
        ASSERT_TRUE(stops.SetFilter(filter, &err)) << err.toStdString();
        stops.SetFiltered(true);
        EXPECT_EQ(stops.RecordCount(), c.hasDay ? 1 : 0) << c.filter;
        if (c.hasDay) {
            EXPECT_EQ(stops.FieldByName(QStringLiteral("UPORABNIK"))->AsString(), QLatin1String(c.id));
        }
    }
}

TEST(DayGrid, WeekendColoursFollowTheProgramsLocale)
{
    // Weekend colours apply only under the sl locale; under C the weekend gets the plain weekday
    // colour. An empty day with an invalid date gives an invalid colour.
    const struct { const char *locale; QDate day; QColor colour; } cases[] = {
        {"sl", QDate(2024, 5, 4), QColor(0xCA, 0xE4, 0xFF)}, // Saturday
        {"sl", QDate(2024, 5, 5), QColor(0xFF, 0xD9, 0xD9)}, // Sunday
        {"sl", QDate(2024, 5, 6), QColor(0xE9, 0xE9, 0xE9)},
        {"C", QDate(2024, 5, 4), QColor(0xE9, 0xE9, 0xE9)},
        {"C", QDate(2024, 5, 5), QColor(0xE9, 0xE9, 0xE9)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DayRowBackground(formatDate(c.day), naive(c.day), QLocale(QLatin1String(c.locale))), c.colour)
            << c.locale << " " << formatDate(c.day).toStdString();
    EXPECT_FALSE(DayRowBackground(QString(), QDateTime(), QLocale(QStringLiteral("sl"))).isValid());
}

TEST_F(StopsTab, DayGridColoursItsWeekendRows)
{
    const QLocale keep;
    // The default locale is set before start(), so the grid is built under sl. It is put back
    // before the comparison.
    QLocale::setDefault(QLocale(QStringLiteral("sl")));
    start();
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    QStringList colours;
    for (int row = 0; row < f->ClogPst1->RecordCount(); ++row)
        colours << f->RxGridpostanki->cellColors(row).background.name();
    QLocale::setDefault(keep);
    // The rows run from Wednesday 1 May, so the fourth row is Saturday 4 May and the fifth is
    // Sunday 5 May. These carry the Saturday and Sunday colours of the DayGrid cases.
    EXPECT_EQ(colours, QStringList({"#e9e9e9", "#e9e9e9", "#e9e9e9", "#cae4ff", "#ffd9d9", "#e9e9e9", "#e9e9e9"}));
}

// ---- printing --------------------------------------------------------------------------------------

TEST_F(StopsTab, PrintTakesTheTemplateAndVariablesOfTheToggles)
{
    start();
    // These two labels feed the printed variables lpartner and uporabnik.
    f->Lpartner->setText(QStringLiteral("Demo prevozi d.o.o."));
    f->lopis->setText(QStringLiteral("Kombi LJ 12-345"));
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    struct Case
    {
        bool stops, hours;
        const char *file;
        const char *post, *urni;
    };
    // Stops with hours and hours alone both print porociloSI.fr3, while stops alone print
    // porociloSIu.fr3. The variables post and urni follow the toggles. Both off is tried at the
    // end.
    const Case cases[] = {
        {true, true, "porociloSI.fr3", "1", "1"},
        {true, false, "porociloSIu.fr3", "1", "0"},
        {false, true, "porociloSI.fr3", "0", "1"},
    };
    for (const Case &c : cases) {
        if ((f->cpo->Tag() == 1) != c.stops)
            f->cpoClick();
        if ((f->curni->Tag() == 1) != c.hours)
            f->curniClick();
        f->BtnPrintreportClick();
        ASSERT_TRUE(f->PreviewWindow) << c.file;
        EXPECT_TRUE(f->PreviewWindow->isVisible());
        EXPECT_EQ(QFileInfo(f->reppst->fileName()).fileName(), QLatin1String(c.file));
        QStringList vars;
        // The variable names are compared in the order the report returns them.
        for (const QString &name : f->reppst->variableNames())
            vars << name + QLatin1Char('=') + f->reppst->variable(name).toString();
        EXPECT_EQ(vars, QStringList({"uporabnik=Kombi LJ 12-345 (1001)", "oddat=01.05.2024", "dodat=07.05.2024",
                                     "lpartner=Demo prevozi d.o.o.", "postprint=0", QStringLiteral("urni=") + c.urni,
                                     QStringLiteral("post=") + c.post}));
        EXPECT_FALSE(f->ReportChanged);
        EXPECT_FALSE(f->ReportPreview);
        EXPECT_TRUE(printed().contains(QStringLiteral("Naprava: Kombi LJ 12-345 (1001)")));
    }
    // The filters are back: the day grid whole, the stops grid on its day.
    EXPECT_TRUE(f->ClogPst1->Filter().isEmpty());
    EXPECT_EQ(f->ClogPst1->RecordCount(), 7);
    EXPECT_TRUE(f->Clogpst2x->Filter().startsWith(QStringLiteral("datum=")));
    EXPECT_TRUE(f->timerMasterDetail->isActive());

    // A language copy wins.
    QFile::copy(home.filePath(QStringLiteral("porociloSI.fr3")), home.filePath(QStringLiteral("LNG2_porociloSI.fr3")));
    LngCode = QStringLiteral("LNG2");
    f->BtnPrintreportClick();
    EXPECT_EQ(QFileInfo(f->reppst->fileName()).fileName(), QStringLiteral("LNG2_porociloSI.fr3"));

    // Nothing ticked.
    f->curniClick();
    ASSERT_EQ(f->cpo->Tag() + f->curni->Tag(), 0);
    errors.clear();
    // The preview is closed and the test waits until its pointer clears, so the click below can be
    // seen to open nothing.
    f->PreviewWindow->close();
    ASSERT_TRUE(pumpUntil([this] { return !f->PreviewWindow; }));
    f->BtnPrintreportClick();
    EXPECT_EQ(errors.filter(QStringLiteral("|main_4")), QStringList{"info|Izberite vsaj eno poročilo|main_4"});
    EXPECT_FALSE(f->PreviewWindow);
}

TEST_F(StopsTab, AllDevicesPrintNamesNoDeviceAndTheDay)
{
    // An empty kodanar with two devices, as in the "three devices" case of the all-devices test.
    kodanar.clear();
    naprave = QStringLiteral("1001,1002");
    start();
    runAll(kMay7);
    f->BtnPrintreportClick();
    ASSERT_TRUE(f->PreviewWindow);
    // With all devices, the device variable is the fixed "VSE NAPRAVE", both dates are the run's
    // day, and postprint is "1".
    EXPECT_EQ(f->reppst->variable(QStringLiteral("uporabnik")).toString(), QStringLiteral("VSE NAPRAVE"));
    EXPECT_EQ(f->reppst->variable(QStringLiteral("oddat")).toString(), QStringLiteral("07.05.2024"));
    EXPECT_EQ(f->reppst->variable(QStringLiteral("dodat")).toString(), QStringLiteral("07.05.2024"));
    EXPECT_EQ(f->reppst->variable(QStringLiteral("postprint")).toString(), QStringLiteral("1"));
    // One day group per device, each with its own statistics.
    QStringList all;
    for (int p = 0; p < f->PreviewWindow->report().pageCount(); ++p)
        all << f->PreviewWindow->report().texts(p);
    EXPECT_TRUE(all.contains(QStringLiteral("Kombi LJ 12-345 (1001)")));
    EXPECT_TRUE(all.contains(QStringLiteral("Tovornjak LJ 55-001 (1002)")));
}

// The day rows print with their own statistics; a day without distance is
// left out, and its stops with it instead of under another day.
TEST_F(StopsTab, PrintedDaysCarryTheirOwnStatistics)
{
    start();
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    // Sunday without distance.
    ASSERT_TRUE(f->ClogPst1->Locate(QStringLiteral("DATUM"), QStringLiteral("05.05.2024")));
    f->ClogPst1->Edit();
    f->ClogPst1->FieldByName(QStringLiteral("SKUPAJ"))->SetAsInteger(0);
    f->ClogPst1->Post();
    QStringList expected, without;
    // Splits the days into those with distance, which must print in this order, and those without.
    for (int i = 0; i < f->ClogPst1->RecordCount(); ++i) {
        const QString day = f->ClogPst1->TextAt(i, f->ClogPst1->FieldIndex(QStringLiteral("DATUM")));
        const qint64 distance = f->ClogPst1->ValueAt(i, f->ClogPst1->FieldIndex(QStringLiteral("SKUPAJ"))).toLongLong();
        (distance > 0 ? expected : without) << day;
    }
    ASSERT_EQ(without, QStringList{"05.05.2024"});
    f->BtnPrintreportClick();
    ASSERT_TRUE(f->PreviewWindow);
    QStringList all;
    for (int p = 0; p < f->PreviewWindow->report().pageCount(); ++p)
        all << f->PreviewWindow->report().texts(p);
    QStringList days;
    for (const QString &t : all)
        if (t.contains(QRegularExpression(QStringLiteral("^\\d\\d\\.05\\.2024$"))))
            days << t;
    EXPECT_EQ(days, expected);
    // Each day's header shows that day's distance.
    for (int i = 0; i < f->ClogPst1->RecordCount(); ++i) {
        const qint64 distance = f->ClogPst1->ValueAt(i, f->ClogPst1->FieldIndex(QStringLiteral("SKUPAJ"))).toLongLong();
        if (distance <= 0)
            continue;
        const QString day = f->ClogPst1->TextAt(i, f->ClogPst1->FieldIndex(QStringLiteral("DATUM")));
        const int at = all.indexOf(day);
        ASSERT_GE(at, 0);
        // The text two places after a day's date must hold that day's "pot N m", with N formatted
        // by ",##0".
        EXPECT_TRUE(all.value(at + 2).contains(QStringLiteral("pot %1 m").arg(formatNumberMask(QStringLiteral(",##0"), double(distance)))))
            << day.toStdString() << ": " << all.value(at + 2).toStdString();
    }
}

TEST_F(StopsTab, ExportsAreNamedByDeviceAndFirstDayAndOpenedAsWritten)
{
    start();
    // With HistDevice at 55 and 7 May as the first day, the files are named 55_240507, that is the
    // device and then yymmdd.
    runDevice(QStringLiteral("1001"), QDate(2024, 5, 7), kMay7);
    f->HistDevice = QStringLiteral("55");
    // The PDF button writes all three files but opens only the PDF, and it opens no preview.
    f->btntpdfClick();
    for (const char *end : {".pdf", ".htm", ".xlsx"})
        EXPECT_TRUE(QFileInfo::exists(temp(QStringLiteral("55_240507") + QLatin1String(end)))) << end;
    EXPECT_EQ(opened.files, QStringList{temp(QStringLiteral("55_240507.pdf"))});
    EXPECT_FALSE(f->PreviewWindow);
    // Every button writes its file again from the report as it is now.
    QFile::remove(temp(QStringLiteral("55_240507.htm")));
    f->btnhtmClick();
    f->btnxlsClick();
    EXPECT_TRUE(QFileInfo::exists(temp(QStringLiteral("55_240507.htm"))));
    EXPECT_EQ(opened.files.mid(1), QStringList({temp(QStringLiteral("55_240507.htm")), temp(QStringLiteral("55_240507.xlsx"))}));
    // A toggle changes the report: the next button prepares again.
    f->curniClick();
    f->btnhtmClick();
    EXPECT_TRUE(QFileInfo::exists(temp(QStringLiteral("55_240507.htm"))));
}

// A template changed in the designer since the last print is in the files
// the buttons open; a file that cannot be written is told, and no earlier
// file of its name is opened in its stead.
TEST_F(StopsTab, FileButtonsWriteTheReportAsItIsNowOrTellWhyNot)
{
    start();
    runDevice(QStringLiteral("1001"), kMay7, kMay7);
    f->HistDevice = QStringLiteral("55");
    // Ticking curni as well selects porociloSI.fr3, the same template the designer opens.
    f->curniClick(); // both parts: "porociloSI.fr3", the designer's template
    ASSERT_EQ(f->cpo->Tag() + f->curni->Tag(), 2);
    f->BtnPrintreportClick();
    ASSERT_TRUE(f->PreviewWindow);
    f->PreviewWindow->close();
    ASSERT_TRUE(pumpUntil([this] { return !f->PreviewWindow; }));
    const QString pdf = temp(QStringLiteral("55_240507.pdf")), htm = temp(QStringLiteral("55_240507.htm")),
                  xlsx = temp(QStringLiteral("55_240507.xlsx"));
    const QString title = QStringLiteral("Poročilo po meri");

    // The double click opens the designer on that template. The title text is replaced, saved and
    // the window closed, so the buttons must print the changed template.
    emit f->LreportStateDrive->doubleClicked();
    auto *designer = qobject_cast<report::ReportDesigner *>(f->DesignerWindow.data());
    ASSERT_NE(designer, nullptr);
    QString text = designer->editor->toPlainText();
    ASSERT_TRUE(text.contains(QStringLiteral(">Poročilo o postankih in vožnjah</text>")));
    designer->editor->selectAll();
    designer->editor->insertPlainText(
        text.replace(QStringLiteral(">Poročilo o postankih in vožnjah</text>"), QLatin1Char('>') + title + QStringLiteral("</text>")));
    ASSERT_TRUE(designer->save());
    EXPECT_TRUE(designer->close());

    f->btntpdfClick();
    f->btnhtmClick();
    f->btnxlsClick();
    EXPECT_EQ(opened.files, QStringList({pdf, htm, xlsx}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    QProcess pdftotext;
    // The new title must appear in the PDF's text, as read by pdftotext, in the page and in the
    // workbook's shared strings.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(title));
    QFile page(htm);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(title));
    EXPECT_TRUE(QString::fromUtf8(zipMember(xlsx, QStringLiteral("xl/sharedStrings.xml"))).contains(title));

    // A folder where the PDF goes: that file is told, the others are written.
    opened.files.clear();
    // A folder in place of the PDF makes its write fail. The message begins with the path followed
    // by ": ", nothing is opened, and the htm button still writes and opens its file.
    ASSERT_TRUE(QFile::remove(pdf));
    ASSERT_TRUE(QDir().mkdir(pdf));
    f->btntpdfClick();
    EXPECT_TRUE(opened.files.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Datoteke poročila ni bilo mogoče zapisati: ") + pdf + QStringLiteral(": ")))
        << messages[0].toStdString();
    f->btnhtmClick();
    EXPECT_EQ(opened.files, QStringList{htm});
    ASSERT_TRUE(QDir().rmdir(pdf));

    // A template that prints nothing: no file is written, and the earlier
    // ones of the same names are not opened as this report's.
    QFile empty(home.filePath(QStringLiteral("porociloSI.fr3")));
    // A template that is only an empty <report> produces no pages. Each button then reports that
    // its file was not written and opens nothing, and the earlier htm file stays where it was.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.write("<report version=\"1\"/>\n");
    empty.close();
    ASSERT_TRUE(QFileInfo::exists(htm) && QFileInfo::exists(xlsx));
    messages.clear();
    opened.files.clear();
    f->btntpdfClick();
    f->btnhtmClick();
    f->btnxlsClick();
    EXPECT_TRUE(opened.files.isEmpty()) << opened.files.join('|').toStdString();
    ASSERT_EQ(messages.size(), 3);
    const QStringList files = {pdf, htm, xlsx};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(messages[i], QStringLiteral("Datoteke poročila ni bilo mogoče zapisati: ") + files[i]
                                   + QStringLiteral(": the report has no pages"));
    EXPECT_TRUE(QFileInfo::exists(htm)); // the earlier one, left alone
}

TEST_F(StopsTab, NoStopsNoPrint)
{
    start();
    // Without a run there is nothing to print. The message comes under main_4, no preview opens,
    // and the filters and the timer are as after a print.
    f->BtnPrintreportClick();
    EXPECT_EQ(errors.filter(QStringLiteral("|main_4")), QStringList{"info|Ni podatkov za izpis|main_4"});
    EXPECT_FALSE(f->PreviewWindow);
    EXPECT_TRUE(f->ClogPst1->Filter().isEmpty());
    EXPECT_TRUE(f->timerMasterDetail->isActive());
}

TEST_F(StopsTab, DeviceListPrintsOnlyWithItsOwnTemplate)
{
    start();
    f->Lpartner->setText(QStringLiteral("Demo prevozi d.o.o."));
    f->BtnPrintDevicesClick();
    ASSERT_TRUE(f->PreviewWindow);
    const QStringList page = printed();
    EXPECT_TRUE(page.contains(QStringLiteral("Stanje naprav")));
    EXPECT_TRUE(page.contains(QStringLiteral("Demo prevozi d.o.o.")));
    EXPECT_TRUE(page.contains(QStringLiteral("Kombi LJ 12-345")));
    f->PreviewWindow->close();
    ASSERT_TRUE(pumpUntil([this] { return !f->PreviewWindow; }));

    // Without it, no other layout stands in.
    QFile::remove(home.filePath(QStringLiteral("naprave.fr3")));
    f->BtnPrintDevicesClick();
    EXPECT_EQ(messages, QStringList{"Report ne obstaja: naprave.fr3"});
    EXPECT_FALSE(f->PreviewWindow);
}

// A template that is there but does not load is told; no empty preview, no
// files and no earlier picture stand in for the report.
TEST_F(StopsTab, ATemplateThatDoesNotLoadIsToldAndNothingEmptyIsShown)
{
    start();
    runDevice(QStringLiteral("1001"), kMay7, kMay7);
    ASSERT_FALSE(f->iurni->pixmap().isNull());
    f->HistDevice = QStringLiteral("55");
    // The sum of the two Tags is 1 because at start only cpo is ticked, so porociloSIu.fr3 is
    // printed.
    ASSERT_EQ(f->cpo->Tag() + f->curni->Tag(), 1); // stops only: porociloSIu.fr3
    const struct { const char *what; QByteArray bytes; const char *why; } faults[] = {
        {"not XML", "x", ": line 1: "},
        {"entities", "<?xml version=\"1.0\"?>\n<!DOCTYPE report [<!ENTITY a \"b\">]>\n<report version=\"1\"/>\n",
         "declares entities"},
    };
    // An ASSERT inside this void lambda returns only from the lambda, so the test goes on.
    auto write = [this](const QString &name, const QByteArray &bytes) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    auto read = [this](const QString &name) {
        QFile file(home.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The good templates are kept so they can be written back after each fault.
    const QByteArray stops = read(QStringLiteral("porociloSIu.fr3")), hours = read(QStringLiteral("urni.fr3"));
    for (const auto &c : faults) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("porociloSIu.fr3"), c.bytes);
        errors.clear();
        // A template that does not load brings one error with its path and the reason under key
        // report_1, and no preview opens.
        f->BtnPrintreportClick();
        EXPECT_FALSE(f->PreviewWindow);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Predloga poročila|Predloge poročila ni mogoče naložiti")));
        EXPECT_TRUE(errors[0].contains(home.filePath(QStringLiteral("porociloSIu.fr3")))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.why))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral("|report_1")));
        // The file buttons write and open nothing.
        f->btntpdfClick();
        EXPECT_TRUE(opened.files.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("55_240507.pdf"))));
        EXPECT_EQ(errors.size(), 2);
        // The filters are back as after a print.
        EXPECT_TRUE(f->ClogPst1->Filter().isEmpty());
        EXPECT_TRUE(f->timerMasterDetail->isActive());

        // The hourly picture goes, and is told once, not at every day shown.
        write(QStringLiteral("urni.fr3"), c.bytes);
        errors.clear();
        f->ShowHourlyProfile();
        f->ShowHourlyProfile();
        EXPECT_TRUE(f->iurni->pixmap().isNull());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(home.filePath(QStringLiteral("urni.fr3")))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.why))) << errors[0].toStdString();
        // Mended, the picture is back without a word.
        write(QStringLiteral("urni.fr3"), hours);
        f->ShowHourlyProfile();
        EXPECT_FALSE(f->iurni->pixmap().isNull());
        EXPECT_EQ(errors.size(), 1);
    }

    // Mended, the report prints, writes and opens.
    errors.clear();
    write(QStringLiteral("porociloSIu.fr3"), stops);
    f->BtnPrintreportClick();
    ASSERT_TRUE(f->PreviewWindow);
    EXPECT_GE(f->PreviewWindow->report().pageCount(), 1);
    f->btntpdfClick();
    EXPECT_EQ(opened.files, QStringList{temp(QStringLiteral("55_240507.pdf"))});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    // A template that is not there: the report was cleared for it, so the
    // same as one that does not load; the files just written are not
    // opened again as this print's.
    delete f->PreviewWindow;
    opened.files.clear();
    const QStringList files = {temp(QStringLiteral("55_240507.pdf")), temp(QStringLiteral("55_240507.htm")),
                               temp(QStringLiteral("55_240507.xlsx"))};
    for (const QString &file : files)
        ASSERT_TRUE(QFile::remove(file)) << file.toStdString();
    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("porociloSIu.fr3"))));
    f->BtnPrintreportClick();
    EXPECT_FALSE(f->PreviewWindow);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Predloga poročila|Predloga poročila ne obstaja, poročilo ni pripravljeno: ")
                             + home.filePath(QStringLiteral("porociloSIu.fr3")) + QStringLiteral("|report_1"));
    // The three buttons bring three more errors, making four in all, and write no file.
    f->btntpdfClick();
    f->btnhtmClick();
    f->btnxlsClick();
    EXPECT_TRUE(opened.files.isEmpty()) << opened.files.join('|').toStdString();
    for (const QString &file : files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(errors.size(), 4);
    EXPECT_TRUE(f->ClogPst1->Filter().isEmpty());
    EXPECT_TRUE(f->timerMasterDetail->isActive());
}

TEST(ForeignStops, OnlyStopsWithoutALocationButWithAPositionAreNamed)
{
    TClientDataSet stops;
    stops.AddField(QStringLiteral("LOKACIJA"), FieldType::String, 100);
    stops.AddField(QStringLiteral("wx"), FieldType::Float);
    stops.AddField(QStringLiteral("wy"), FieldType::Float);
    stops.CreateDataSet();
    // A two-letter place with a position is asked for, while a three-letter one is kept. An empty
    // place without a position is not asked, and an empty place with one is.
    const struct { const char *place; bool position; } rows[] = {{"ab", true}, {"abc", true}, {"", false}, {"", true}};
    for (const auto &r : rows) {
        stops.Append();
        stops.FieldByName(QStringLiteral("LOKACIJA"))->SetAsString(QString::fromLatin1(r.place));
        if (r.position) {
            stops.FieldByName(QStringLiteral("wy"))->SetAsFloat(46.05);
            stops.FieldByName(QStringLiteral("wx"))->SetAsFloat(14.5);
        }
        stops.Post();
    }
    QStringList asked;
    // Each question gets a name numbered by the count of questions so far. The position is given
    // as "wy,wx".
    NameForeignStops(stops, [&](const QString &position) {
        asked << position;
        return QStringLiteral("Kraj %1").arg(asked.size());
    });
    EXPECT_EQ(asked, QStringList({"46.05,14.5", "46.05,14.5"}));
    QStringList places;
    for (int i = 0; i < stops.RecordCount(); ++i)
        places << stops.TextAt(i, 0);
    EXPECT_EQ(places, QStringList({"Kraj 1", "abc", "", "Kraj 2"}));
}

TEST_F(StopsTab, ForeignStopsAreNamedAtOnceAndASecondRunMeanwhileIsComplete)
{
    // A reverse geocoder that holds its answers until the test lets them
    // go, and a week of stops of 1001 without a place (the shared fleet gets
    // its places back at the end).
    testpeers::PythonPeer stub;
    ASSERT_TRUE(useLateGeocoder(stub, home.path(), GeocoderAnswers::Held));
    struct Places
    {
        ReportService &s;
        // Saves the GPS and stop places of 1001 and then blanks them. The destructor writes them
        // back when the test scope ends, also after a failed ASSERT, because later tests share the
        // database.
        Places(ReportService &s) : s(s)
        {
            s.run("CREATE TABLE kept_gps AS SELECT rowid AS r, kraj1, kraj2 FROM loggps WHERE uporabnik='1001'");
            s.run("CREATE TABLE kept_pst AS SELECT * FROM logpst WHERE uporabnik='1001'");
            s.run("UPDATE loggps SET kraj1='', kraj2='' WHERE uporabnik='1001'");
            s.run("UPDATE logpst SET lokacija='' WHERE uporabnik='1001'");
        }
        ~Places()
        {
            s.run("UPDATE loggps SET kraj1=(SELECT kraj1 FROM kept_gps WHERE r=loggps.rowid),"
                  " kraj2=(SELECT kraj2 FROM kept_gps WHERE r=loggps.rowid) WHERE uporabnik='1001'");
            s.run("DELETE FROM logpst WHERE uporabnik='1001'");
            s.run("INSERT INTO logpst SELECT * FROM kept_pst");
            s.run("DROP TABLE kept_gps");
            s.run("DROP TABLE kept_pst");
        }
    } places(*service_);
    start();
    f->CAbroad->setChecked(true);
    MapGeocoder *geocoder = FEarth1->Geocoder();
    geocoder->setAnswerTimeout(600000); // held questions wait for the release, however long the runs take
    // What each answer of the geocoder finds: the report was ready before.
    QStringList asked, seenAtAnswers;
    QObject::connect(geocoder, &MapGeocoder::sent, [&](const QUrl &url, qint64) { asked << url.query(); });
    // Each answer records whether the stop details were ready and what filter the stops had at
    // that moment.
    QObject::connect(geocoder, &MapGeocoder::reverseAnswered, [&](const QString &, const QString &) {
        seenAtAnswers << QStringLiteral("%1 %2").arg(f->StopDetailsReady).arg(f->Clogpst2x->Filter());
    });
    // Every stop of the shown day must carry the name of the nearest gazetteer place within
    // NearestPlaceKm.
    auto checkNamed = [this, geocoder] {
        TClientDataSet *stops = f->Clogpst2x;
        ASSERT_FALSE(stops->Filter().isEmpty());
        ASSERT_GT(stops->RecordCount(), 1);
        const int place = stops->FieldIndex(QStringLiteral("lokacija"));
        const int wy = stops->FieldIndex(QStringLiteral("wy")), wx = stops->FieldIndex(QStringLiteral("wx"));
        for (int i = 0; i < stops->RecordCount(); ++i) {
            // the gazetteer's place (the stub has no address there)
            const double lat = stops->TextAt(i, wy).toDouble(), lon = stops->TextAt(i, wx).toDouble();
            const GazetteerPlace *p = geocoder->gazetteer().nearest(lat, lon, MapGeocoder::NearestPlaceKm);
            ASSERT_TRUE(p) << i;
            EXPECT_EQ(stops->TextAt(i, place), p->name) << i;
        }
    };

    // The answers are still held, yet the stops already carry the gazetteer's names, and the
    // picture of the day is written.
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    EXPECT_GE(service_->count("SELECT count(*) FROM logpst WHERE uporabnik='1001' AND length(lokacija)<3"), 12);
    EXPECT_TRUE(seenAtAnswers.isEmpty());
    checkNamed();
    EXPECT_TRUE(QFileInfo::exists(temp(f->ClogPst1->FieldByName(QStringLiteral("ID"))->AsString() + ".1.jpg")));

    // A second run while the answers of the first are on their way.
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    checkNamed();
    EXPECT_TRUE(f->StopDetailsReady);
    releaseGeocoder(stub);
    ASSERT_TRUE(pumpUntil([&] { return !seenAtAnswers.isEmpty(); }, 60000));
    // The first answer to arrive finds the details ready and the stops filtered on a day.
    EXPECT_TRUE(seenAtAnswers.first().startsWith("1 datum=")) << seenAtAnswers.first().toStdString();
    // Each position asked once, whoever asked it.
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), asked.size()) << asked.join(' ').toStdString();
}

// ---- period profile, recomputation request, designer -----------------------------------------------

TEST_F(StopsTab, ThePeriodButtonShowsOnceNoRunGoesOnAndOpensTheProfile)
{
    // Fprofil exists before start(), so the window can fill cperiod as runs load.
    Fprofil = new TFprofil;
    start();
    runAll(kMay7);
    ASSERT_TRUE(pumpUntil([this] { return f->StopDetailsReady; }));
    // The condition never holds, so this only pumps events for 300 ms.
    pumpUntil([] { return false; }, 300); // the master-detail timer redraws the picture
    EXPECT_EQ(f->ReportMode, QStringLiteral("0"));
    EXPECT_FALSE(f->btnPeriod->isHidden()); // also over an all-devices run's tables
    runDevice(QStringLiteral("1001"), kMay1, kMay7);
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(f->btnPeriod->isHidden());

    // The drives of the loaded stops over epod..epdo.
    ASSERT_GT(Fprofil->cperiod->RecordCount(), 0);
    f->btnPeriodClick();
    EXPECT_TRUE(Fprofil->isVisible());
    // The profile holds 288 points for each of the seven days of epod..epdo. The count of points
    // with a positive value must lie strictly between none and all.
    EXPECT_EQ(Fprofil->cgraf->RecordCount(), 7 * 288);
    EXPECT_EQ(Fprofil->Legend0, QStringLiteral("obdobje: 01.05.2024 do 07.05.2024"));
    int driving = 0;
    for (const QPointF &p : Fprofil->Series0)
        driving += p.y() > 0;
    EXPECT_GT(driving, 0);
    EXPECT_LT(driving, 7 * 288);
    delete Fprofil;
    Fprofil = nullptr;
}

TEST_F(StopsTab, ARecomputationRequestDropsTheDaysStatisticsOnAChannelOfItsOwn)
{
    const double march5 = toDayCount(QDate(2024, 3, 5));
    // Seeds a statusr row of device 12 on 5 March and adds a matching day row in the window, so
    // the request has something to delete.
    service_->run(QStringLiteral("INSERT INTO statusr (datum,uporabnik,skupaj) VALUES (?1,'12',100)"), {march5});
    start();
    f->ClogPst1->Append();
    f->ClogPst1->FieldByName(QStringLiteral("UPORABNIK"))->SetAsString(QStringLiteral("12"));
    f->ClogPst1->FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(naive(QDate(2024, 3, 5)));
    f->ClogPst1->Post();
    // The request must not change the connect count of Ch3 and must go through RecomputeLink,
    // whose channel has a read timeout of 200000.
    const int stopsConnects = f->Ch3->connectCount();
    f->MenuItem1Click();
    EXPECT_EQ(service_->calls(QStringLiteral("ExecSQL")),
              QStringList{"usr=flotar sql=delete from statusr where uporabnik='12' and datum='05.03.2024'"});
    EXPECT_EQ(service_->count(QStringLiteral("select count(*) from statusr where uporabnik='12'")), 0);
    EXPECT_EQ(messages, QStringList{"osvežite rezultate"});
    EXPECT_EQ(f->Ch3->connectCount(), stopsConnects);
    EXPECT_EQ(f->RecomputeLink->channel->readTimeout(), 200000);

    // A refusal says nothing; a failing call says why, and the program goes on.
    messages.clear();
    // A refusal with code 1 brings no message. An exception brings one message with its text and
    // does not end the program. The next call succeeds again, so ExecSQL has been called four
    // times.
    service_->svc->faults().add(QStringLiteral("ExecSQL:code=1@1"));
    f->MenuItem1Click();
    EXPECT_TRUE(messages.isEmpty());
    service_->svc->faults().add(QStringLiteral("ExecSQL:exception=Baza ni dosegljiva@1"));
    f->MenuItem1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Baza ni dosegljiva"))) << messages[0].toStdString();
    EXPECT_FALSE(ApplicationTerminated());
    f->MenuItem1Click();
    EXPECT_EQ(messages.last(), QStringLiteral("osvežite rezultate"));
    EXPECT_EQ(service_->calls(QStringLiteral("ExecSQL")).size(), 4);

    // An id with a quote stays one value.
    f->ClogPst1->Edit();
    f->ClogPst1->FieldByName(QStringLiteral("UPORABNIK"))->SetAsString(QStringLiteral("O'B"));
    f->ClogPst1->Post();
    service_->startLog();
    // After startLog only this call is in the log, and the quote in the id is doubled.
    f->MenuItem1Click();
    EXPECT_EQ(service_->calls(QStringLiteral("ExecSQL")),
              QStringList{"usr=flotar sql=delete from statusr where uporabnik='O''B' and datum='05.03.2024'"});
}

TEST_F(StopsTab, TheLabelsDoubleClickOpensTheDesignerOnTheStopsTemplate)
{
    start();
    f->Eidnaprava->setText(QStringLiteral("1001"));
    f->lopis->setText(QStringLiteral("Kombi LJ 12-345"));
    f->Lpartner->setText(QStringLiteral("Demo prevozi d.o.o."));
    // The designer opens on porociloSI.fr3 with the report's variables set from the labels. The
    // names are compared in this exact order.
    emit f->LreportStateDrive->doubleClicked();
    ASSERT_TRUE(f->DesignerWindow);
    EXPECT_TRUE(f->DesignerWindow->isVisible());
    auto *designer = qobject_cast<report::ReportDesigner *>(f->DesignerWindow.data());
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(QFileInfo(designer->fileName()).canonicalFilePath(),
              QFileInfo(home.filePath(QStringLiteral("porociloSI.fr3"))).canonicalFilePath());
    EXPECT_FALSE(f->reppst->isEmpty());
    const struct { const char *name, *value; } expected[] = {
        {"uporabnik", "Kombi LJ 12-345 (1001)"}, {"oddat", "1.1.2009"}, {"dodat", "1.1.2009"}, {"postprint", "0"},
        {"urni", "1"}, {"post", "1"}, {"lpartner", "Demo prevozi d.o.o."},
    };
    QStringList names;
    for (const auto &e : expected) {
        EXPECT_EQ(f->reppst->variable(QString::fromLatin1(e.name)).toString(), QString::fromUtf8(e.value)) << e.name;
        names << QString::fromLatin1(e.name);
    }
    EXPECT_EQ(f->reppst->variableNames(), names);

    // Typed and not saved: a second double click asks first, and "cancel"
    // keeps that window and its text.
    designer->editor->appendPlainText(QStringLiteral("<!-- moje -->"));
    auto answer = report::ReportDesigner::Unsaved::Cancel;
    // askUnsaved is answered from answer, so the test picks Cancel, which keeps the window and its
    // typed text, and then Discard, which lets it close.
    designer->askUnsaved = [&](const QString &) { return answer; };
    emit f->LreportStateDrive->doubleClicked();
    EXPECT_EQ(f->DesignerWindow.data(), designer);
    EXPECT_TRUE(designer->editor->toPlainText().endsWith(QStringLiteral("<!-- moje -->")));
    answer = report::ReportDesigner::Unsaved::Discard;
    EXPECT_TRUE(f->DesignerWindow->close());
}

#include "test_stops_report.moc"
