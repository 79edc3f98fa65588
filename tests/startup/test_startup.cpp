// The main window's start-up, main timer and shutdown, the device-state poll
// and the packet loader, against the stand-in service on an ephemeral
// loopback port (offscreen widgets).
#include "editablefields.h"
#include "programfolder.h"
#include "pumpuntil.h"
#include "testapp.h"
#include <gtest/gtest.h>

#include "appconfig.h"
#include "appdir.h"
#include "database.h"
#include "datetime.h"
#include "debuglog.h"
#include "demodata.h"
#include "devicegrid.h"
#include "fearth1.h"
#include "fflotar.h"
#include "flng.h"
#include "flogin.h"
#include "formtag.h"
#include "fprofil.h"
#include "fset.h"
#include "fsporocila.h"
#include "inifile.h"
#include "langhooks.h"
#include "programwindows.h"
#include "report.h"
#include "reportdesigner.h"
#include "trackingservice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <atomic>
#include <memory>

using namespace flotar;

namespace {

// The one code written both into the service's configuration (cfg.accessCode in StandIn) and into
// the program's configuration in SetUp, so the two sides hold the same value.
const QString kAccessCode = QStringLiteral("testaccess");


// Writes the bytes over whatever file is at the path. A failed open stops only this helper through
// ASSERT_TRUE; the calling test is marked failed but goes on running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The stand-in service with the demo fleet, in this process.
struct StandIn
{
    // Declared first so it is destroyed last: the database file inside it outlives db, svc and
    // host, which are destroyed in reverse order of declaration.
    QTemporaryDir dir;
    service::Database db;
    // Built on db and held by pointer so it can be made in the constructor once the database is
    // filled; host in turn refers to it and goes before it.
    std::unique_ptr<service::TrackingService> svc;
    std::unique_ptr<service::ServiceHost> host;
    // Zero until listen returns. Listening on port 0 lets the system choose a free port, and the
    // one returned is what SetUp writes into every test's configuration.
    quint16 port = 0;

    // Opens the database in the temporary folder, fills it with the demo fleet, then builds the
    // service and starts listening on loopback. Failures are EXPECTs, so construction goes on and
    // the first test that needs the service fails instead.
    StandIn()
    {
        QString err;
        EXPECT_TRUE(db.open(dir.filePath(QStringLiteral("t.db")), &err)) << err.toStdString();
        service::DemoOptions opts;
        // Only one day of history is generated for the demo devices.
        opts.historyDays = 1;
        EXPECT_TRUE(service::fillDemo(db, opts, &err)) << err.toStdString();
        service::ServiceConfig cfg;
        cfg.accessCode = kAccessCode;
        svc = std::make_unique<service::TrackingService>(db, cfg);
        host = std::make_unique<service::ServiceHost>(*svc);
        port = host->listen(QStringLiteral("127.0.0.1"), 0);
    }
    // Stops the host in the body, before any member is destroyed, so the listener ends while svc
    // and db still exist.
    ~StandIn() { host->stop(); }
};

// One service for the whole suite, shared also by Loader, which derives from it; each test gets
// its own program folder, its own configuration pointing at that service, and hooks that record
// errors and messages instead of showing them.
struct Startup : ::testing::Test
{
    // The application object and the service are made once for the suite, not per test; anything a
    // test leaves in the service's fault list is cleared in SetUp.
    static void SetUpTestSuite()
    {
        ensureApplication("test_startup");
        service_ = new StandIn;
    }
    static void TearDownTestSuite()
    {
        delete service_;
        service_ = nullptr;
    }

    // Each test's own program folder; useProgramFolder in SetUp points the program at it, so every
    // ini, language or debug file a test writes starts from empty and goes with the test.
    QTemporaryDir home;
    QStringList errors;   // "title|message|key"
    // Texts passed to MessageHook, one entry per message, in the order the program gave them.
    QStringList messages;
    // What TickCount returns. Tests move it by hand to step the timer's elapsed-time checks, e.g.
    // 15000 and then 15001 for the poll's limit.
    std::uint32_t tick = 1000;
    // The user the login fills in.
    QString kodanar = QStringLiteral("DEMO01");
    // The device-list column the login puts into Cusr; empty by default, so the poll selects by
    // customer code alone.
    QString naprave;
    // The login's "msg" column; a non-empty text is shown once as a system message at the start.
    QString userMsg;
    // When false, LoginRunner returns at once without filling Cusr, as a refused login.
    bool loginOk = true;
    // Returned by UpdateRunner; false ends the start as a refused update does.
    bool updateOk = true;

    // Shared by every test of the suite; set in SetUpTestSuite, deleted and cleared in
    // TearDownTestSuite.
    static StandIn *service_;

    // Runs before every create(): the folder and the configuration first, then the terminated flag
    // and the fault list, then the hooks, so a start never sees the state of an earlier test.
    void SetUp() override
    {
        useProgramFolder(home);
        AppConfig cfg;
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = service_->port;
        cfg.accessCode = kAccessCode;
        setAppConfig(cfg);
        ResetApplicationTerminated();
        // Clears faults a previous test added but did not use up, so they cannot fire on this
        // test's requests.
        service_->svc->faults().clear();
        // Replaces the program's error box; each call is kept as one joined string, so a test
        // compares the whole list at once.
        TFflotar::ErrorHook = [this](const QString &t, const QString &m, const QString &k) {
            errors << t + QLatin1Char('|') + m + QLatin1Char('|') + k;
        };
        TFflotar::MessageHook = [this](const QString &m) { messages << m; };
        // Takes the place of the login dialog. It captures this, so the user code, device list and
        // message are read from the fixture's fields when create() runs, and a test sets them
        // before that call.
        TFflotar::LoginRunner = [this](TFflotar *f) {
            if (!loginOk)
                return false;
            // Empties Cusr first so it ends with exactly one user record, whatever it held before.
            f->Cusr->EmptyDataSet();
            f->Cusr->Append();
            f->Cusr->FieldByName(QStringLiteral("un"))->SetAsString(QStringLiteral("demo"));
            f->Cusr->FieldByName(QStringLiteral("kodanar"))->SetAsString(kodanar);
            f->Cusr->FieldByName(QStringLiteral("naprave"))->SetAsString(naprave);
            f->Cusr->FieldByName(QStringLiteral("Ip"))->SetAsString(QStringLiteral("LOCALHOST"));
            f->Cusr->FieldByName(QStringLiteral("msg"))->SetAsString(userMsg);
            f->Cusr->Post();
            return true;
        };
        TFflotar::UpdateRunner = [this](TFflotar *) { return updateOk; };
        // The map window without a browser: these tests never load its page.
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
    }

    // Deletes the windows the tests may have made and sets each global back to nullptr, so the
    // next test's code finds none from this one; then the hooks are cleared.
    void TearDown() override
    {
        delete Fflotar; // also the docked map window
        Fflotar = nullptr;
        delete FEarth1;
        FEarth1 = nullptr;
        delete Fsporocila;
        Fsporocila = nullptr;
        delete Fset;
        Fset = nullptr;
        delete Fprofil;
        Fprofil = nullptr;
        TFflotar::ErrorHook = nullptr;
        TFflotar::MessageHook = nullptr;
        TFflotar::LoginRunner = nullptr;
        TFflotar::UpdateRunner = nullptr;
        TFEarth1::BrowserFactory = nullptr;
        // Re-initialises the debug log from an argument list without the lowercase "x" switch, so
        // a test that turned logging on does not leave it on for the next.
        initDebugLog({QStringLiteral("test")});
        resetAppDirForTests();
    }

    // A file name inside this test's program folder.
    QString path(const QString &name) const { return home.filePath(name); }

    // The window is stored in the global Fflotar before FormCreate, and Arguments and TickCount
    // are set before it too, so the start-up reads the test's command line and the test's clock.
    // The default argument list holds only the program name: no port, no debug switch.
    TFflotar *create(const QStringList &args = {QStringLiteral("flotar")})
    {
        Fflotar = new TFflotar;
        Fflotar->Arguments = args;
        Fflotar->TickCount = [this] { return tick; };
        Fflotar->FormCreate();
        return Fflotar;
    }

    // True once t1 exists and is no longer running; false when pumpUntil gives up. Callers that
    // ignore the result merely wait for the start's poll to end.
    bool waitPoll(TFflotar *f)
    {
        return pumpUntil([f] { return f->t1 && !f->t1->Running(); });
    }

    // Reads the "opis" text of each record by position 0..RecordCount()-1; the sort test reads
    // these positions as the order of Cnaprave's current index.
    QStringList devicesInOrder(TFflotar *f)
    {
        QStringList out;
        const int fi = f->Cnaprave->FieldIndex(QStringLiteral("opis"));
        for (int i = 0; i < f->Cnaprave->RecordCount(); ++i)
            out << f->Cnaprave->TextAt(i, fi);
        return out;
    }
};

// The suite's shared service, null outside the suite.
StandIn *Startup::service_ = nullptr;

// A poll reply: the columns of "naprave" that the loader relies on.
struct Row
{
    // Device id, matched against "idnaprava" by the loader's tests.
    QString id;
    QString opis;
    double cas; // day count
    // The value the loader keeps for a moving device and sets to 0 for a stale one (33 becomes "0"
    // in the staleness test).
    double dv;
    // Not the navigation type "TELTFM42GARMIN", so rows left at this default are kept out of the
    // navigation selector EnapravaS.
    QString tip = QStringLiteral("TELTFM40");
};

// Builds a dataset with exactly these five columns, in this order, one record per Row, and returns
// its packet for Setdata; each day count is turned into a date-time with fromDayCount.
QByteArray napravePacket(const std::vector<Row> &rows)
{
    TClientDataSet ds;
    ds.AddField(QStringLiteral("idnaprava"), FieldType::String, 30);
    ds.AddField(QStringLiteral("opis"), FieldType::String, 30);
    ds.AddField(QStringLiteral("cas"), FieldType::DateTime);
    ds.AddField(QStringLiteral("dv"), FieldType::BCD, 15, 2);
    ds.AddField(QStringLiteral("tipnaprave"), FieldType::String, 50);
    ds.CreateDataSet();
    for (const Row &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("idnaprava"))->SetAsString(r.id);
        ds.FieldByName(QStringLiteral("opis"))->SetAsString(r.opis);
        ds.FieldByName(QStringLiteral("cas"))->SetAsDateTime(fromDayCount(r.cas));
        ds.FieldByName(QStringLiteral("dv"))->SetAsFloat(r.dv);
        ds.FieldByName(QStringLiteral("tipnaprave"))->SetAsString(r.tip);
        ds.Post();
    }
    return ds.SaveToPacket();
}

// Turns minutes into a day fraction, since a day holds 1440 minutes: minutes(1) is 1/1440, so now
// + minutes(1) is one minute later.
double minutes(double m)
{
    return m / 1440.0;
}

} // namespace

// ---- start-up ---------------------------------------------------------------

// Every field the user can type into, in every window the start makes, is
// held to a rule of its own: none stores what its file, list or the service
// cannot carry because nobody thought of it.
TEST_F(Startup, EveryFieldTheUserTypesIntoHasItsRule)
{
    // The other windows are made only after the main window's start has gone through, then every
    // top-level widget is checked; any unruled field names are printed one per line.
    create();
    ASSERT_FALSE(ApplicationTerminated());
    ProgramWindows windows;
    windows.createTheOthers();
    const QStringList unruled = unruledFields(QApplication::topLevelWidgets());
    EXPECT_TRUE(unruled.isEmpty()) << unruled.join(QLatin1Char('\n')).toStdString();
    windows.releaseAll();
}

// With an empty program folder: no Flotar.ini, prt.ini, lngpar.ini or language file.
TEST_F(Startup, WithoutAnyFileSortsByTimeAndPollsTheUsersDevices)
{
    TFflotar *f = create();
    ASSERT_FALSE(ApplicationTerminated());
    EXPECT_EQ(f->SortField, QStringLiteral("cas"));
    EXPECT_EQ(f->SortOrder, QStringLiteral("ASC"));
    ASSERT_NE(f->Cnaprave->IndexDef(QStringLiteral("1")), nullptr);
    EXPECT_EQ(f->Cnaprave->IndexDef(QStringLiteral("1"))->fields, QStringLiteral("cas"));
    EXPECT_TRUE(f->Cnaprave->IndexDef(QStringLiteral("1"))->descFields.isEmpty());
    // 180 is the width both panels get when no saved layout exists.
    EXPECT_EQ(f->PanelSelectWidth(), 180);
    EXPECT_EQ(f->PanelGridPostankiWidth(), 180);
    EXPECT_FALSE(f->isMaximized());
    EXPECT_EQ(f->lver->text(), QStringLiteral("ver. 3.00"));
    EXPECT_EQ(f->Lpartner->text(), QString());
    EXPECT_EQ(f->Elanguage->count(), 0);
    EXPECT_TRUE(QDir(path(QStringLiteral("temp"))).exists());
    // The only message is the one about the missing language file, compared word for word; no
    // error box is raised.
    EXPECT_EQ(messages, QStringList{QStringLiteral("language file does not exists - lng.cds")});
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(f->Timer->isActive());
    // The start ticks the view list's first item and not the second, and sets its "zvrsta"
    // parameter to "ON-LINE".
    EXPECT_TRUE(f->par.checked(0));
    EXPECT_FALSE(f->par.checked(1));
    EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QStringLiteral("ON-LINE"));
    // No "x" among the arguments, so the debug log stays off.
    EXPECT_FALSE(debugLogActive());

    // Step 28 polls at once; the customer code sees every device of DEMO01
    // in any of its customer columns (1011 belongs to DEMO02, kodanar1 DEMO01).
    ASSERT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
    EXPECT_EQ(f->Cnaprave->RecordCount(), 11);
    EXPECT_TRUE(DeviceIds.split(QLatin1Char(',')).contains(QStringLiteral("1011")));
    // The refresh label shows the time of the state and ends with the user name "demo" from the
    // login.
    EXPECT_TRUE(f->lrefresh->text().startsWith(QStringLiteral("| stanje ob: ")));
    EXPECT_TRUE(f->lrefresh->text().endsWith(QStringLiteral(" | demo")));
    EXPECT_TRUE(CnapLstFilled);
    EXPECT_EQ(f->cnapLst->RecordCount(), 11);
    // Sorted ascending by time.
    const int fi = f->Cnaprave->FieldIndex(QStringLiteral("Cas"));
    // Each neighbouring pair is compared, so equal times are allowed; one pair out of order fails
    // the test.
    for (int i = 1; i < f->Cnaprave->RecordCount(); ++i)
        EXPECT_LE(f->Cnaprave->ValueAt(i - 1, fi).toDateTime(), f->Cnaprave->ValueAt(i, fi).toDateTime());
}

TEST_F(Startup, WithEveryFileRestoresTheLayoutAndImportsTheLanguageTableOnce)
{
    // Maximized state; sort by opis descending; the stops panel on device 1003 "Dostavno" with a
    // split of 210; select panel 260 wide; and the form storage's values for four controls of
    // Fflotar.
    writeFile(path(QStringLiteral("Flotar.ini")),
              "[FLOTARSTATE]\r\nSTATE=wsMaximized\r\n[SORTSAVE]\r\nFIELDNAME=opis\r\nORDER=DESC\r\n"
              "[POSTANKI]\r\nIDNAPRAVA=1003\r\nOPIS=Dostavno\r\nSPLIT=210\r\n[PANELSELECT]\r\nWIDTH=260\r\n"
              "[Fflotar]\r\nCmirovanje.Value=7.5\r\nEwanIP.Text=10.1.1.1\r\nCAbroad.Checked=1\r\npstanje.Tag=2\r\n");
    // prt.ini gives only the partner's name; the address, post, country and page labels stay
    // empty.
    writeFile(path(QStringLiteral("prt.ini")), "[PRT]\r\nlpartner=Partner d.o.o.\r\n");
    // Three languages are offered and LNG2 is chosen, so the selector has three items and shows
    // the third, "deutsch".
    writeFile(path(QStringLiteral("lngpar.ini")),
              "[LANGUAGE]\r\nLNG=LNG2\r\n[LANGUAGESEL]\r\nLNG0=slovensko\r\nLNG1=english\r\nLNG2=deutsch\r\n");
    {
        // An import table, l.cds, with two rows for two controls of Fflotar; the start moves it
        // into lng.cds and removes l.cds.
        TClientDataSet lds;
        lds.AddField(QStringLiteral("ID"), FieldType::Integer);
        lds.AddField(QStringLiteral("FormName"), FieldType::String, 50);
        lds.AddField(QStringLiteral("ControlName"), FieldType::String, 50);
        lds.AddField(QStringLiteral("Controlproperty"), FieldType::String, 20);
        lds.AddField(QStringLiteral("ControlCaption"), FieldType::String, 255);
        lds.AddField(QStringLiteral("Lng2"), FieldType::String, 255);
        lds.CreateDataSet();
        // Two rows with distinct IDs (7 and 8) and control names c0 and c1; both carry the same
        // texts.
        for (int i = 0; i < 2; ++i) {
            lds.Append();
            lds.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 7);
            lds.FieldByName(QStringLiteral("FormName"))->SetAsString(QStringLiteral("Fflotar"));
            lds.FieldByName(QStringLiteral("ControlName"))->SetAsString(QStringLiteral("c%1").arg(i));
            lds.FieldByName(QStringLiteral("Controlproperty"))->SetAsString(QStringLiteral("Caption"));
            lds.FieldByName(QStringLiteral("ControlCaption"))->SetAsString(QStringLiteral("napis"));
            lds.FieldByName(QStringLiteral("Lng2"))->SetAsString(QStringLiteral("Aufschrift"));
            lds.Post();
        }
        ASSERT_TRUE(lds.SaveToFile(path(QStringLiteral("l.cds"))));
    }
    // A translator's earlier import is in the way: it is replaced.
    writeFile(path(QStringLiteral("lold.cds")), "older import");

    // The start must run without any message: the language table, the layout and the form storage
    // are all there.
    TFflotar *f = create();
    ASSERT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(f->Lpartner->text(), QStringLiteral("Partner d.o.o."));
    for (QLabel *l : {f->Laddress, f->Lpost, f->Lcountry, f->Lpage})
        EXPECT_EQ(l->text(), QString());
    EXPECT_EQ(LngCode, QStringLiteral("LNG2"));
    EXPECT_EQ(f->Elanguage->count(), 3);
    EXPECT_EQ(f->Elanguage->currentText(), QStringLiteral("deutsch"));
    EXPECT_EQ(f->LNG->RecordCount(), 2);
    EXPECT_EQ(f->LngFileName, path(QStringLiteral("lng.cds")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("l.cds"))));
    // lold.cds now loads as a table with the two imported records, where before it held plain
    // text.
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("lold.cds"))));
    {
        TClientDataSet old;
        ASSERT_TRUE(old.LoadFromFile(path(QStringLiteral("lold.cds"))));
        EXPECT_EQ(old.RecordCount(), 2);
    }
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(f->PanelSelectWidth(), 260);
    EXPECT_EQ(f->PanelGridPostankiWidth(), 210);
    EXPECT_EQ(f->Eidnaprava->text(), QStringLiteral("1003"));
    EXPECT_EQ(f->lopis->text(), QStringLiteral("Dostavno"));
    // 7.5 stored for the standstill time gives 7: whole minutes, the fraction dropped.
    EXPECT_EQ(f->StaleMinutes(), 7);
    EXPECT_EQ(f->EwanIP->text(), QStringLiteral("10.1.1.1"));
    EXPECT_TRUE(f->CAbroad->isChecked());
    EXPECT_EQ(Tag(f->pstanje), 2);

    // ORDER DESC with opis: descending by description, without regard to case.
    EXPECT_EQ(f->SortOrder, QStringLiteral("DESC"));
    // Index "1" names opis as its field, as descending and as case-insensitive, which is what the
    // order check below relies on.
    const TIndexDef *ix = f->Cnaprave->IndexDef(QStringLiteral("1"));
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(ix->fields, QStringLiteral("opis"));
    EXPECT_EQ(ix->descFields, QStringLiteral("opis"));
    EXPECT_EQ(ix->caseInsFields, QStringLiteral("opis"));
    ASSERT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
    const QStringList order = devicesInOrder(f);
    // Each neighbouring pair must not increase when compared without regard to case.
    for (int i = 1; i < order.size(); ++i)
        EXPECT_GE(QString::compare(order[i - 1], order[i], Qt::CaseInsensitive), 0) << order.join(',').toStdString();

    // The next start finds no import and keeps the saved table.
    delete Fflotar;
    Fflotar = nullptr;
    // The second start in the same folder: l.cds is gone, so lng.cds keeps its two rows and
    // nothing is told.
    f = create();
    EXPECT_EQ(f->LNG->RecordCount(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

// A language table that cannot be read: kept aside, told once a start, and
// the program goes on with its built-in texts, leaving the file as it is.
// It stays damaged (the program never writes it): one copy over three starts.
TEST_F(Startup, DamagedLanguageTableIsKeptAsideAndReportedOnce)
{
    // The length 13 is given, so the three zero bytes stay in the array; without it the bytes
    // would end at the first zero. The same bytes are compared against both files at the end.
    const QByteArray damaged = QByteArray("\x96\x00\x00\x00truncated", 13);
    writeFile(path(QStringLiteral("lng.cds")), damaged);
    // Three starts in a row; each must tell exactly one message, load no rows and leave
    // LngFileName empty.
    for (int start = 0; start < 3; ++start) {
        delete Fflotar;
        Fflotar = nullptr;
        messages.clear();
        TFflotar *f = create();
        ASSERT_FALSE(ApplicationTerminated());
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(messages[0], QStringLiteral("Jezikovne datoteke lng.cds ni mogoče prebrati. Shranjena je kot lng.cds.bak, "
                                              "program uporablja vgrajena besedila."))
            << start;
        EXPECT_EQ(f->LNG->RecordCount(), 0);
        EXPECT_TRUE(f->LngFileName.isEmpty());
    }
    // After three starts there is one copy aside, not one per start, and both files still hold the
    // 13 bytes written.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("lng.cds*")}, QDir::Files),
              QStringList({QStringLiteral("lng.cds"), QStringLiteral("lng.cds.bak")}));
    for (const char *name : {"lng.cds", "lng.cds.bak"}) {
        QFile file(path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll(), damaged) << name;
    }
}

// Where the unreadable table cannot be copied aside (a full disk) the start
// says so, and the editor's save does not write over it.
TEST_F(Startup, DamagedLanguageTableThatCannotBeKeptAsideIsToldAndNeverSavedOver)
{
    const QByteArray damaged = QByteArray("\x96\x00\x00\x00truncated", 13);
    writeFile(path(QStringLiteral("lng.cds")), damaged);
    // The program's copying is saved and replaced with one that always fails, then put back right
    // after create(), so later tests copy as usual.
    const auto copyAside = KeepAsideCopy;
    KeepAsideCopy = [](const QString &, const QString &) { return false; };
    delete Fflotar;
    Fflotar = nullptr;
    messages.clear();
    TFflotar *f = create();
    KeepAsideCopy = copyAside;
    ASSERT_FALSE(ApplicationTerminated());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Jezikovne datoteke lng.cds ni mogoče prebrati niti shraniti ob "
                                                   "strani; program uporablja vgrajena besedila in datoteke ne "
                                                   "prepiše.")});
    ASSERT_TRUE(Flng);
    QStringList told;
    // Captures what the language editor would show instead of showing it.
    Flng->ShowMessage = [&](const QString &text) { told << text; };
    // Saving in the editor only tells LngNotKeptText: lng.cds keeps its 13 bytes and no
    // lng.cds.bak appears.
    Flng->BtnSaveClick();
    EXPECT_EQ(told, QStringList{TFflotar::LngNotKeptText()});
    EXPECT_TRUE(f->LngFileName.isEmpty());
    QFile file(path(QStringLiteral("lng.cds")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("lng.cds*")}, QDir::Files), QStringList{"lng.cds"});
}

// A configuration file that is not whole is named in a message at the start;
// what it holds whole still counts.
TEST_F(Startup, DamagedConfigurationIsNamedInItsMessage)
{
    const QString conf = path(QStringLiteral("flotar.conf"));
    const QByteArray service = "[Service]\nHost=127.0.0.1\nPort=" + QByteArray::number(service_->port)
                               + "\nAccessCode=" + kAccessCode.toLatin1() + "\n";
    const struct { const char *what; QByteArray more; const char *where; } cases[] = {
        {"whole", "; comment\n\n[Update]\nUrl=\n", nullptr},
        {"cut in a section name", "[Upd", ":5"},
        {"a line without a value", "[Update]\nUrl\n", ":6"},
        {"binary", QByteArray("[Update]\nUrl=\0\x01\x02", 16), ":6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(conf, service + c.more);
        const AppConfig cfg = AppConfig::load(conf);
        // fileDamage is the file's path and ":line" of the first damaged line, or empty when the
        // file is whole.
        EXPECT_EQ(cfg.fileDamage, c.where ? conf + QString::fromLatin1(c.where) : QString());
        // The intact [Service] section still counts in every case, damaged or not.
        EXPECT_EQ(servicePort(cfg), service_->port);
    }
    QFile::remove(conf);
    // A folder at the configuration's path cannot be read as a file; the damage text is the path,
    // ": " and a reason, not a line number.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("flotar.conf")));
    EXPECT_TRUE(AppConfig::load(conf).fileDamage.startsWith(conf + QStringLiteral(": ")));
    ASSERT_TRUE(QDir(home.path()).rmdir(QStringLiteral("flotar.conf")));

    // At the start: one message that names the file, and the service is reached.
    writeFile(conf, service + "[Upd");
    setAppConfig(AppConfig::load(conf));
    TFflotar *f = create();
    ASSERT_FALSE(ApplicationTerminated());
    const QStringList told = messages.filter(QStringLiteral("nastavitvami"));
    ASSERT_EQ(told.size(), 1) << messages.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(told[0].contains(conf + QStringLiteral(":5"))) << told[0].toStdString();
    EXPECT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
}

TEST_F(Startup, SavedSortFieldThatIsNotAFieldFallsBackToTime)
{
    // A saved sort field that no column has falls back to "cas" for both SortField and the index,
    // and the start still runs its timer.
    writeFile(path(QStringLiteral("Flotar.ini")), "[SORTSAVE]\r\nFIELDNAME=nosuchfield\r\nORDER=DESC\r\n");
    TFflotar *f = create();
    ASSERT_FALSE(ApplicationTerminated());
    EXPECT_EQ(f->SortField, QStringLiteral("cas"));
    EXPECT_EQ(f->Cnaprave->IndexDef(QStringLiteral("1"))->fields, QStringLiteral("cas"));
    EXPECT_TRUE(f->Timer->isActive());
}

TEST_F(Startup, FirstArgumentIsThePortOrTheDebugSwitch)
{
    struct Case
    {
        QString arg;
        int port;
        bool debug;
    };
    const int configured = service_->port;
    // Only the lowercase "x" turns the debug log on; "X" and "abc" leave it off and keep the
    // configured port; "9000" sets the port of four channels, while ctrack keeps the configured
    // one in every case.
    for (const Case &c : {Case{QStringLiteral("x"), configured, true}, Case{QStringLiteral("X"), configured, false},
                          Case{QStringLiteral("9000"), 9000, false}, Case{QStringLiteral("abc"), configured, false}}) {
        SCOPED_TRACE(c.arg.toStdString());
        TFflotar *f = create({QStringLiteral("flotar"), c.arg});
        EXPECT_EQ(f->tcp1->channel->port(), c.port);
        EXPECT_EQ(f->tcp2->port(), c.port);
        EXPECT_EQ(f->Ch3->port(), c.port);
        EXPECT_EQ(f->ch4->port(), c.port);
        EXPECT_EQ(f->ctrack->port(), configured);
        EXPECT_EQ(debugLogActive(), c.debug);
        // Waits out the poll this start began before the window is deleted and the next case
        // starts.
        waitPoll(f);
        delete Fflotar;
        Fflotar = nullptr;
    }
    // The "x" case left its debug file in the program folder.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("debugg.txt"))));
}

TEST_F(Startup, ConfiguredPortThatIsNoPortGivesEveryChannelTheDefault)
{
    struct Case
    {
        const char *line; // the [Service] Port line of flotar.conf; null: none
        int port;
    };
    // 1 to 65535 are taken as written; 0, negatives, numbers above 65535, non-numbers, an empty
    // value and a missing line all give 8889.
    for (const Case &c : {Case{"Port=9000", 9000}, Case{"Port=1", 1}, Case{"Port=65535", 65535}, Case{"Port=0", 8889},
                          Case{"Port=-5", 8889}, Case{"Port=65536", 8889}, Case{"Port=70000", 8889},
                          Case{"Port=abc", 8889}, Case{"Port=", 8889}, Case{nullptr, 8889}}) {
        SCOPED_TRACE(c.line ? c.line : "(none)");
        const QString conf = path(QStringLiteral("port.conf"));
        writeFile(conf, QByteArray("[Service]\n") + (c.line ? QByteArray(c.line) + '\n' : QByteArray()));
        EXPECT_EQ(servicePort(AppConfig::load(conf)), c.port);
    }
    // The main window's channels, configured with a number beyond the ports.
    AppConfig cfg = appConfig();
    cfg.servicePort = 70000;
    setAppConfig(cfg);
    // Only the constructor runs here, no FormCreate: the channels take their port already when the
    // window is built, and 70000 gives each of the five 8889.
    Fflotar = new TFflotar;
    EXPECT_EQ(Fflotar->tcp1->channel->port(), 8889);
    for (const auto &ch : {Fflotar->tcp2, Fflotar->Ch3, Fflotar->ch4, Fflotar->ctrack})
        EXPECT_EQ(ch->port(), 8889);
}

TEST_F(Startup, RefusedLoginOrUpdateEndsTheProgramAndLeavesTheSettingsAlone)
{
    // The settings file's exact bytes, compared after the refused start to show it was not
    // written.
    const QByteArray ini = "[Fflotar]\r\nEwanIP.Text=10.2.2.2\r\n";
    writeFile(path(QStringLiteral("Flotar.ini")), ini);
    loginOk = false;
    TFflotar *f = create();
    EXPECT_TRUE(ApplicationTerminated());
    // One error box with its title, text and key main_1; the timer was never started and no poll
    // runs.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Napačen dostop|Brez prijave ni mogoče nadaljevati|main_1")});
    EXPECT_FALSE(f->Timer->isActive());
    EXPECT_FALSE(f->t1->Running());
    delete Fflotar;
    Fflotar = nullptr;
    QFile file(path(QStringLiteral("Flotar.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ini);

    // The second half: the login goes through, the update is refused; the program ends without any
    // error box.
    ResetApplicationTerminated();
    errors.clear();
    loginOk = true;
    updateOk = false;
    f = create();
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(f->Timer->isActive());
}

TEST_F(Startup, SystemMessageOfTheUserIsShownOnce)
{
    // Shown through ErrorHook with the title "Sistemsko sporočilo" and key login_x, exactly once.
    userMsg = QStringLiteral("Vzdrževanje ob 22:00");
    create();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Sistemsko sporočilo|Vzdrževanje ob 22:00|login_x")});
}

TEST_F(Startup, SaveSettingsWritesTheLayoutAndANarrowPanelAsHundred)
{
    TFflotar *f = create();
    // A width of 30 is saved as 100; the stops panel's 222 is saved as it is.
    f->SetPanelSelectWidth(30);
    f->SetPanelGridPostankiWidth(222);
    f->SortField = QStringLiteral("opis");
    f->SortOrder = QStringLiteral("DESC");
    f->Eidnaprava->setText(QStringLiteral("1002"));
    f->SaveSettings();
    {
        IniFile ini(path(QStringLiteral("Flotar.ini")));
        EXPECT_EQ(ini.readInteger(QStringLiteral("PANELSELECT"), QStringLiteral("WIDTH")), 100);
        EXPECT_EQ(ini.readInteger(QStringLiteral("POSTANKI"), QStringLiteral("SPLIT")), 222);
        EXPECT_EQ(ini.readString(QStringLiteral("POSTANKI"), QStringLiteral("IDNAPRAVA")), QStringLiteral("1002"));
        EXPECT_EQ(ini.readString(QStringLiteral("SORTSAVE"), QStringLiteral("FIELDNAME")), QStringLiteral("opis"));
        EXPECT_EQ(ini.readString(QStringLiteral("SORTSAVE"), QStringLiteral("ORDER")), QStringLiteral("DESC"));
        EXPECT_EQ(ini.readString(QStringLiteral("FLOTARSTATE"), QStringLiteral("STATE")), QStringLiteral("wsNormal"));
    }
    // While the map floats its remembered width is the one saved.
    FEarth1 = new TFEarth1;
    // Tag 1 on the map window; with it, the map's SavedSelectWidth of 240 is saved instead of the
    // panel's own width.
    SetTag(FEarth1, 1);
    FEarth1->SavedSelectWidth = 240;
    f->SaveSettings();
    EXPECT_EQ(IniFile(path(QStringLiteral("Flotar.ini"))).readInteger(QStringLiteral("PANELSELECT"), QStringLiteral("WIDTH")),
              240);
    f->setWindowState(Qt::WindowMaximized);
    f->SaveSettings();
    EXPECT_EQ(IniFile(path(QStringLiteral("Flotar.ini"))).readString(QStringLiteral("FLOTARSTATE"), QStringLiteral("STATE")),
              QStringLiteral("wsMaximized"));
    // Minimizing does not change what is saved: the file still says wsMaximized from the save
    // before.
    f->setWindowState(Qt::WindowMinimized);
    f->SaveSettings();
    EXPECT_EQ(IniFile(path(QStringLiteral("Flotar.ini"))).readString(QStringLiteral("FLOTARSTATE"), QStringLiteral("STATE")),
              QStringLiteral("wsMaximized"));

    // The form storage keeps its properties across a restart.
    f->Cmirovanje->setValue(9);
    delete Fflotar;
    Fflotar = nullptr;
    f = create();
    EXPECT_EQ(f->StaleMinutes(), 9);
    EXPECT_EQ(f->PanelSelectWidth(), 240);
}

TEST_F(Startup, TheLoginTheSettingsAndTheFormStorageWriteOneSettingsFile)
{
    // A section no part of the program writes; it must still be in the file at the end.
    writeFile(path(QStringLiteral("Flotar.ini")), "[Drugo]\r\nkljuc=1\r\n");
    // The login window remembers its user during the start-up, as it does there.
    const auto login = TFflotar::LoginRunner;
    // Wraps the fixture's login: a real login window writes its storage during the start, then the
    // fixture's runner fills the user as usual.
    TFflotar::LoginRunner = [login](TFflotar *f) {
        TFlogin w(f->Cusr, [] {});
        w.Eusr->setText(QStringLiteral("ana"));
        w.cpClick();
        w.Epw->setText(QStringLiteral("skrivno"));
        w.SaveStorage();
        return login(f);
    };
    TFflotar *f = create();
    ASSERT_FALSE(ApplicationTerminated());
    // The file goes away while the program runs: the next save still writes
    // what every writer has written, the login's remembered user included.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Flotar.ini"))));
    f->SortField = QStringLiteral("opis");
    f->SaveSettings();
    f->Cmirovanje->setValue(9);
    delete Fflotar; // the form storage writes its values
    Fflotar = nullptr;
    const IniFile ini(path(QStringLiteral("Flotar.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("Flogin"), QStringLiteral("Eusr.Text")), QStringLiteral("ana"));
    EXPECT_EQ(ini.readString(QStringLiteral("Flogin"), QStringLiteral("Epw.Text")), QStringLiteral("skrivno"));
    EXPECT_EQ(ini.readString(QStringLiteral("SORTSAVE"), QStringLiteral("FIELDNAME")), QStringLiteral("opis"));
    EXPECT_EQ(ini.readString(QStringLiteral("Fflotar"), QStringLiteral("Cmirovanje.Value")), QStringLiteral("9"));
    EXPECT_EQ(ini.readString(QStringLiteral("Drugo"), QStringLiteral("kljuc")), QStringLiteral("1"));
}

// A second top-level widget stays shown; closing the main window must still end the program and
// save the sort field set just before.
TEST_F(Startup, ClosingTheMainWindowEndsTheProgramEvenWithAnotherWindowOpen)
{
    TFflotar *f = create();
    ASSERT_TRUE(waitPoll(f));
    f->SortField = QStringLiteral("opis");
    QWidget other;
    other.show();
    f->show();
    EXPECT_FALSE(ApplicationTerminated());
    f->close();
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_EQ(IniFile(path(QStringLiteral("Flotar.ini"))).readString(QStringLiteral("SORTSAVE"), QStringLiteral("FIELDNAME")),
              QStringLiteral("opis"));
}

// The program does not end over a template's unsaved text: each way out asks
// the open designer, and "cancel" keeps the program and the text.
TEST_F(Startup, EndingTheProgramAsksAboutADesignersUnsavedText)
{
    TFflotar *f = create();
    ASSERT_TRUE(waitPoll(f));
    f->show();
    report::Report rep;
    // Parented to the main window, so the main window's ways out can find it; it edits rep, which
    // lives on the stack of this test.
    auto *designer = new report::ReportDesigner(rep, QString(), f);
    report::ReportDesigner::Unsaved answer = report::ReportDesigner::Unsaved::Cancel;
    int asked = 0;
    // Replaces the designer's question: counts each call and gives the answer the test has set.
    designer->askUnsaved = [&](const QString &) {
        ++asked;
        return answer;
    };
    designer->show();
    designer->editor->setPlainText(QStringLiteral("<report>nedokončano"));
    // Both the window's close and the "zapri" button must ask the designer before ending.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"the window's close button", [f] { f->close(); }},
        {"zapri", [f] { f->btncloseClick(); }},
    };
    for (const auto &[way, end] : ways) {
        SCOPED_TRACE(way);
        asked = 0;
        end();
        // Asked exactly once per attempt; with Cancel the program goes on, the designer stays open
        // with its text and the main timer keeps running.
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(ApplicationTerminated());
        EXPECT_TRUE(designer->isVisible());
        EXPECT_EQ(designer->editor->toPlainText(), QStringLiteral("<report>nedokončano"));
        EXPECT_TRUE(f->Timer->isActive());
    }
    // With Discard the same close goes through and ends the program.
    answer = report::ReportDesigner::Unsaved::Discard;
    f->close();
    EXPECT_TRUE(ApplicationTerminated());
    delete designer; // before its report
}

TEST_F(Startup, CloseButtonLetsARunningPollGoAndItsLateReplyFindsNoWindow)
{
    // The poll's answer is held until the window has gone.
    service_->svc->faults().add(QStringLiteral("GetSqlDataClt:delay=600000@1"));
    // The count of requests served so far, so the test can see later when the held one has been
    // answered.
    const int served = service_->host->server().requestsServed();
    TFflotar *f = create();
    ASSERT_TRUE(f->t1->Running());
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); })); // the poll is with the server
    // A map window is made so the close must also stop its tstanje timer.
    FEarth1 = new TFEarth1;
    f->btncloseClick();
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_FALSE(f->Timer->isActive());
    EXPECT_FALSE(FEarth1->tstanje->isActive());
    // The close drops both worker pointers while the held poll is still with the server.
    EXPECT_EQ(f->t1, nullptr);
    EXPECT_EQ(f->t2, nullptr);
    // The close saved the settings file.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Flotar.ini"))));
    delete Fflotar;
    Fflotar = nullptr;
    // The poll's reply arrives after the window has gone: nothing of it runs.
    service_->svc->faults().endDelays();
    // Waits until the server has answered the held request, then keeps running events for 300
    // more, as the predicate never holds, so any handling of the late reply would run with no
    // window there.
    ASSERT_TRUE(pumpUntil([&] { return service_->host->server().requestsServed() > served; }));
    pumpUntil([] { return false; }, 300);
}

// A poll that fails keeps the list's states and says why where the refresh
// time stands, not in a message box (it polls every tick), until one answers.
TEST_F(Startup, APollThatFailsSaysWhyWhereTheRefreshTimeStandsUntilOneAnswers)
{
    TFflotar *f = create();
    ASSERT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
    ASSERT_TRUE(waitPoll(f));
    const int devices = f->Cnaprave->RecordCount();
    ASSERT_GT(devices, 0);
    f->show();
    QApplication::processEvents();
    // The size of the shown window, compared after each failing poll to see the longer text did
    // not grow it.
    const QSize shownSize = f->size();
    messages.clear();
    // QueryFailedText with "@" in place of the reason, cut at "@": the fixed lead of the failure
    // text, used where the reason of a dropped connection is not known ahead.
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const struct
    {
        const char *fault;
        const char *error; // null: the connection is lost
    } cases[] = {{"GetSqlDataClt~from naprave:error=Timeout expired@2", "Timeout expired"},
                 {"GetSqlDataClt~from naprave:drop@2", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(service_->svc->faults().add(QString::fromLatin1(c.fault)));
        // Two polls in a row, each started by hand and waited out.
        for (int poll = 0; poll < 2; ++poll) {
            f->t1->Start();
            ASSERT_TRUE(waitPoll(f));
        }
        ASSERT_TRUE(service_->svc->faults().isEmpty());
        // The whole text in the hint, the label at most 520 pixels of it.
        const QString whole = f->lrefresh->toolTip();
        if (c.error)
            EXPECT_EQ(whole, QueryFailedText(QString::fromLatin1(c.error)) + QStringLiteral(" | demo"));
        else
            EXPECT_TRUE(whole.startsWith(told)) << whole.toStdString();
        // The label shows the tooltip's text elided in the middle to 520 pixels, and still ends
        // with " | demo".
        EXPECT_EQ(f->lrefresh->text(), f->lrefresh->fontMetrics().elidedText(whole, Qt::ElideMiddle, 520));
        EXPECT_TRUE(f->lrefresh->text().endsWith(QStringLiteral(" | demo")));
        // The device list keeps every device from the last good poll.
        EXPECT_EQ(f->Cnaprave->RecordCount(), devices);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        QApplication::processEvents();
        EXPECT_EQ(f->size(), shownSize); // the longer text takes no room the window does not have

        // A poll without a fault: the label goes back to the state time and the tooltip is
        // cleared.
        f->t1->Start();
        ASSERT_TRUE(waitPoll(f));
        EXPECT_TRUE(f->lrefresh->text().startsWith(QStringLiteral("| stanje ob: "))) << f->lrefresh->text().toStdString();
        EXPECT_TRUE(f->lrefresh->toolTip().isEmpty());
    }
}

// ---- main timer ---------------------------------------------------------------

TEST_F(Startup, TimerDocksTheMapAndPollsEveryTick)
{
    TFflotar *f = create();
    ASSERT_TRUE(waitPoll(f));
    // No map window yet, so the tick docks nothing.
    f->TimerTimer(); // no map window yet: nothing
    EXPECT_FALSE(MapDocked);
    FEarth1 = new TFEarth1;
    EXPECT_TRUE(MapReady);
    // Set false so the tick polls again; the check below accepts a poll still running or one
    // already loaded.
    f->DevicesLoaded = false;
    f->TimerTimer();
    EXPECT_TRUE(MapDocked);
    EXPECT_TRUE(f->MapFitPending);
    // Docked into PanelMap, with btnw hidden inside the map window.
    EXPECT_EQ(FEarth1->parentWidget(), f->PanelMap);
    EXPECT_FALSE(FEarth1->btnw->isVisibleTo(FEarth1));
    EXPECT_TRUE(f->t1->Running() || f->DevicesLoaded);
    ASSERT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
    EXPECT_TRUE(FEarth1->tstanje->isActive());
}

TEST_F(Startup, PollStillRunningAfterFifteenSecondsIsStoppedAndItsReplyDropped)
{
    // The first poll's answer is held until the test ends.
    service_->svc->faults().add(QStringLiteral("GetSqlDataClt:delay=600000@1"));
    // The first poll starts at tick 0, so later ticks are the time since its start.
    tick = 0;
    TFflotar *f = create();
    ASSERT_TRUE(f->t1->Running());
    FEarth1 = new TFEarth1;
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); })); // the request is with the server
    tick = 1000;
    // At 1000 ms the running poll is left alone.
    f->TimerTimer(); // docks; the running poll is left alone
    EXPECT_TRUE(MapDocked);
    EXPECT_FALSE(f->t1->Worker()->Terminated());
    // 15000 ms is not yet over the limit.
    tick = 15000;
    f->TimerTimer();
    EXPECT_FALSE(f->t1->Worker()->Terminated());
    // 15001 ms is over 15000: the worker is told to stop and the tick's own new start does not go
    // ahead.
    tick = 15001;
    f->TimerTimer(); // more than 15000 ms: told to stop, the new start is ignored
    ASSERT_TRUE(f->t1->Running());
    EXPECT_TRUE(f->t1->Worker()->Terminated());
    // The start tick moves to the moment of the stop.
    EXPECT_EQ(f->T1StartTick, 15001u);
    ASSERT_TRUE(waitPoll(f));
    // The late reply, if any, does not fill the list.
    EXPECT_FALSE(f->DevicesLoaded); // the late reply was not applied
    EXPECT_EQ(f->Cnaprave->RecordCount(), 0);
    // A fresh tick with nothing running starts a new poll, which loads the 11 devices.
    tick = 20001;
    f->TimerTimer(); // the next tick polls afresh
    ASSERT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
    EXPECT_EQ(f->Cnaprave->RecordCount(), 11);
    service_->svc->faults().endDelays();
}

TEST_F(Startup, TrackingRenewsAHistoryFetchOnlyAfterThirtySeconds)
{
    TFflotar *f = create();
    ASSERT_TRUE(waitPoll(f));
    FEarth1 = new TFEarth1;
    // Atomic because OnExecute reads it in the worker's thread while the test thread sets it.
    std::atomic<bool> release{false};
    int starts = 0;
    // Counts each start of t2; OnExecute below keeps the worker busy until release is set, so
    // "running" lasts as long as the test wants.
    f->t2->OnStart = [&starts](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { ++starts; };
    f->t2->OnExecute = [&release](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        while (!release.load())
            QThread::msleep(2);
    };
    tick = 100000;
    // The tracking label's tag is 0 here, so no fetch starts.
    f->TimerTimer(); // tracking off: no fetch
    EXPECT_EQ(starts, 0);
    SetTag(f->LMainBtnTracking, 1);
    f->par.setChecked(1, true); // a fetch needs the history (or stops) item ticked
    // The tick consumes the refresh request and starts one fetch at 100000.
    f->RefreshRequested = true;
    f->TimerTimer();
    EXPECT_FALSE(f->RefreshRequested);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(f->T2StartTick, 100000u);
    // 29999 ms since the start: still within 30000.
    tick = 129999;
    f->TimerTimer();
    EXPECT_FALSE(f->t2->Worker()->Terminated());
    // Exactly 30000 ms: the worker is told to stop, and the start count stays 1 while it still
    // runs.
    tick = 130000;
    f->TimerTimer(); // 30000 ms: stopped, and the renewed start waits for its end
    EXPECT_TRUE(f->t2->Worker()->Terminated());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(f->T2StartTick, 130000u);
    release = true;
    // Lets the busy worker end and waits for it; release is then reset so the next fetch blocks
    // again.
    ASSERT_TRUE(pumpUntil([f] { return !f->t2->Running(); }));
    release = false;
    tick = 135000;
    // With nothing running the tick starts the second fetch.
    f->TimerTimer();
    EXPECT_EQ(starts, 2);
    release = true;
    ASSERT_TRUE(pumpUntil([f] { return !f->t2->Running(); }));
}

// ---- the poll -------------------------------------------------------------------

TEST(DeviceFilter, QuotesValuesAndRefusesIdsThatAreNotPlain)
{
    // Neither a code nor a list: no filter and no statement, so no request is made.
    EXPECT_EQ(BuildDeviceFilter(QString(), QString()), QString());
    EXPECT_EQ(PollStatement(QString()), QString());
    // The customer code is matched against all six customer columns, joined by "or".
    EXPECT_EQ(BuildDeviceFilter(QStringLiteral("DEMO01"), QString()),
              QStringLiteral(" (kodanar='DEMO01' or  kodanar1='DEMO01' or  kodanar2='DEMO01' or  kodanar3='DEMO01' "
                             "or  kodanar4='DEMO01' or  kodanar5='DEMO01') "));
    // A quote in the code is doubled inside the quoted value.
    EXPECT_TRUE(BuildDeviceFilter(QStringLiteral("O'K"), QString()).contains(QStringLiteral("kodanar5='O''K'")));
    // Each listed id is quoted; the space after the comma is dropped.
    EXPECT_EQ(BuildDeviceFilter(QString(), QStringLiteral("1001, 1002")),
              QStringLiteral(" idnaprava in ('1001','1002') "));
    QStringList refused;
    // "1 or 1=1" and "x'y" are refused and reported; 1001 and B-7 are kept and joined to the
    // code's condition with " or ".
    EXPECT_EQ(BuildDeviceFilter(QStringLiteral("K"), QStringLiteral("1001,1 or 1=1,x'y,B-7"), &refused),
              BuildDeviceFilter(QStringLiteral("K"), QString()) + QStringLiteral(" or idnaprava in ('1001','B-7') "));
    EXPECT_EQ(refused, (QStringList{QStringLiteral("1 or 1=1"), QStringLiteral("x'y")}));
    refused.clear();
    // The only id is refused, so nothing is left and the filter is empty.
    EXPECT_EQ(BuildDeviceFilter(QString(), QStringLiteral("';drop table web"), &refused), QString());
    EXPECT_EQ(refused.size(), 1);
    // The statement puts the filter after "where" as given.
    EXPECT_EQ(PollStatement(QStringLiteral(" idnaprava in ('1') ")),
              QStringLiteral("select naprave.* from naprave where  idnaprava in ('1') "));
}

// No code and no list: the filter stays empty, the server's count does not move and no devices
// load.
TEST_F(Startup, PollWithNeitherCodeNorListSendsNothing)
{
    kodanar.clear();
    const int before = service_->host->server().requestsServed();
    TFflotar *f = create();
    ASSERT_TRUE(waitPoll(f));
    EXPECT_EQ(f->DeviceFilter, QString());
    EXPECT_EQ(service_->host->server().requestsServed(), before);
    EXPECT_FALSE(f->DevicesLoaded);
}

TEST_F(Startup, PollOfAnExplicitListIsMadeBeforeTheWorkerStarts)
{
    kodanar.clear();
    // "bad id" holds a space and is refused; the other two are listed.
    naprave = QStringLiteral("1003,1005,bad id");
    TFflotar *f = create();
    // The condition is there at once, made in this thread.
    EXPECT_EQ(f->DeviceFilter, QStringLiteral(" idnaprava in ('1003','1005') "));
    ASSERT_TRUE(pumpUntil([f] { return f->DevicesLoaded; }));
    EXPECT_EQ(f->Cnaprave->RecordCount(), 2);
    EXPECT_EQ(DeviceIds.split(QLatin1Char(',')).size(), 2);
}

// ---- packet loader ------------------------------------------------------------------

struct Loader : Startup
{
    TFflotar *f = nullptr;
    // A day count in the middle of a day; Now returns it from SetUp on, and tests move it to age
    // devices.
    double now = 46000.5;

    void SetUp() override
    {
        Startup::SetUp();
        // No code and no list, so the start makes no poll and only the test's packets fill the
        // list.
        kodanar.clear(); // no poll of its own
        // The message, settings and profile windows exist before the start, so the loader fills
        // their selectors and lists too.
        Fsporocila = new TFsporocila;
        Fset = new TFset;
        Fprofil = new TFprofil;
        f = create();
        waitPoll(f);
        // Replaced after the start's poll has ended, so every load reads the test's time.
        f->Now = [this] { return now; };
    }

    void load(const std::vector<Row> &rows)
    {
        // Sends the packet through Setdata with cnap as the target, the same call the tests use
        // with other targets.
        f->Setdata(napravePacket(rows), f->cnap);
    }

    // Locate moves the cursor onto the device; "<missing>" stands for a device not in the list.
    QString field(const QString &id, const QString &name)
    {
        if (!f->Cnaprave->Locate(QStringLiteral("idnaprava"), id))
            return QStringLiteral("<missing>");
        return f->Cnaprave->FieldByName(name)->AsString();
    }
};

TEST_F(Loader, NewDevicesAreAddedAndNumberedInReplyOrder)
{
    // B comes first in the reply: B gets msg 1 and A msg 2, and the id list keeps that order.
    load({{QStringLiteral("B"), QStringLiteral("zadnji"), now, 40}, {QStringLiteral("A"), QStringLiteral("prvi"), now, 50}});
    EXPECT_TRUE(f->PageState.MapRedraw);
    EXPECT_TRUE(f->DevicesLoaded);
    EXPECT_EQ(DeviceIds, QStringLiteral("B,A"));
    EXPECT_EQ(field(QStringLiteral("B"), QStringLiteral("msg")), QStringLiteral("1"));
    EXPECT_EQ(field(QStringLiteral("A"), QStringLiteral("msg")), QStringLiteral("2"));
    EXPECT_EQ(field(QStringLiteral("A"), QStringLiteral("dv")), QStringLiteral("50"));
    // The same reply again: no time changed, nothing stale, no redraw.
    load({{QStringLiteral("B"), QStringLiteral("zadnji"), now, 40}, {QStringLiteral("A"), QStringLiteral("prvi"), now, 50}});
    EXPECT_FALSE(f->PageState.MapRedraw);
    EXPECT_EQ(f->Cnaprave->RecordCount(), 2);
    // A reply of three bytes or less is ignored.
    QByteArray tiny("abc");
    // Three bytes are taken as no reply: the two devices stay.
    f->Setdata(tiny, f->cnap);
    EXPECT_EQ(f->Cnaprave->RecordCount(), 2);
}

TEST_F(Loader, StalenessUsesWholeMinutesAndRedrawsOnlyJustAfterTurningStale)
{
    struct Case
    {
        double threshold;
        double ageMinutes;
        bool stale;
        bool redraw;
    };
    const double fix = now;
    for (const Case &c : {Case{5.0, 4.9, false, false}, Case{5.0, 5.0 + 10.0 / 60, true, true},
                          Case{5.0, 5.0 + 40.0 / 60, true, false}, Case{5.9, 5.0 + 10.0 / 60, true, true},
                          Case{5.9, 5.8, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.threshold << " " << c.ageMinutes);
        // The standstill time in minutes; its whole minutes decide staleness (5.9 acts as 5).
        f->Cmirovanje->setValue(c.threshold);
        now = fix;
        // The first load records the device at the first load's time; the second brings the same
        // time after the age in minutes has passed.
        load({{QStringLiteral("A"), QStringLiteral("a"), fix, 33, QStringLiteral("TELTFM42GARMIN")}});
        now = fix + minutes(c.ageMinutes);
        load({{QStringLiteral("A"), QStringLiteral("a"), fix, 33, QStringLiteral("TELTFM42GARMIN")}});
        // With a threshold of 5, 4.9 minutes is still moving; 5 minutes 10 seconds is stale and
        // asks for a redraw, 5 minutes 40 seconds is stale without one; with 5.9, 5 minutes 10
        // seconds is stale too.
        EXPECT_EQ(field(QStringLiteral("A"), QStringLiteral("dv")), c.stale ? QStringLiteral("0") : QStringLiteral("33"));
        EXPECT_EQ(f->PageState.MapRedraw, c.redraw);
        // The row's marker under UserRole + 1 is 0 for a stale device and 1 for a moving one, in
        // both selectors (the device is of the navigation type).
        EXPECT_EQ(f->EnapravaSelect->itemData(0, Qt::UserRole + 1).toInt(), c.stale ? 0 : 1);
        EXPECT_EQ(Fsporocila->EnapravaS->itemData(0, Qt::UserRole + 1).toInt(), c.stale ? 0 : 1);
    }
}

// "Čas mirovanja" counts whole minutes: below one every device would stand,
// a moving one too, run after run. A stored value outside its rule does not
// come back: the built-in 5 minutes stand, the user is told, and the next
// close writes 5; nor does the box take such a value.
TEST_F(Startup, AStandstillTimeOutsideItsRuleIsNotBroughtBackNorTaken)
{
    // The same windows as the Loader fixture, made before each start.
    kodanar.clear(); // no poll of its own
    Fsporocila = new TFsporocila;
    Fset = new TFset;
    Fprofil = new TFprofil;
    // The lead of the message telling that a stored value was not used.
    const QString told = QStringLiteral("Shranjena vrednost ni uporabljena, velja privzeta: ");
    const struct
    {
        const char *stored, *why;
    } cases[] = {
        {"0", "Vrednost 0 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."},
        {"0.9", "Vrednost 0.9 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."},
        {"-3", "Vrednost -3 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."},
        {"1441", "Vrednost 1441 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."},
        {"1e308", "Vrednost 1e308 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."},
        {"pet", "V polju »Čas mirovanja« »pet« ni število."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Only the standstill time is stored; each case writes its own value over the file.
        writeFile(path(QStringLiteral("Flotar.ini")), QByteArray("[Fflotar]\r\nCmirovanje.Value=") + c.stored + "\r\n");
        messages.clear();
        TFflotar *f = create();
        ASSERT_FALSE(ApplicationTerminated());
        EXPECT_TRUE(messages.contains(told + QString::fromUtf8(c.why))) << messages.join('|').toStdString();
        // The built-in 5 minutes stand in the box and as whole minutes.
        EXPECT_EQ(f->Cmirovanje->value(), 5.0);
        EXPECT_EQ(f->StaleMinutes(), 5);
        // A device that moved a minute ago keeps its speed.
        waitPoll(f);
        const double now = 46000.5;
        f->Now = [now] { return now; };
        // A device one minute old stays under 5 minutes, so its 33 is kept.
        f->Setdata(napravePacket({{QStringLiteral("A"), QStringLiteral("a"), now - minutes(1), 33}}), f->cnap);
        ASSERT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("A")));
        EXPECT_EQ(f->Cnaprave->FieldByName(QStringLiteral("dv"))->AsString(), QStringLiteral("33"));
        delete Fflotar;
        Fflotar = nullptr;
        // The close writes the built-in 5 over the refused value, so the start after it finds
        // nothing to tell.
        EXPECT_EQ(IniFile(path(QStringLiteral("Flotar.ini"))).readString(QStringLiteral("Fflotar"),
                                                                          QStringLiteral("Cmirovanje.Value")),
                  QStringLiteral("5"));
        // The start after that has nothing to tell.
        messages.clear();
        create();
        EXPECT_FALSE(messages.join('|').contains(told));
        delete Fflotar;
        Fflotar = nullptr;
    }
    // The box takes no less than a minute, and what it takes comes back.
    TFflotar *f = create();
    // The box takes no less than 1: setting 0 leaves 1.0.
    f->Cmirovanje->setValue(0);
    EXPECT_EQ(f->Cmirovanje->value(), 1.0);
    f->Cmirovanje->setValue(1.5);
    delete Fflotar;
    Fflotar = nullptr;
    messages.clear();
    f = create();
    EXPECT_EQ(f->Cmirovanje->value(), 1.5);
    // 1.5 comes back as it was saved and counts as 1 whole minute.
    EXPECT_EQ(f->StaleMinutes(), 1);
    EXPECT_FALSE(messages.join('|').contains(told));
}

TEST_F(Loader, GroupFilterKeepsNewDevicesOutButCountsThem)
{
    load({{QStringLiteral("A"), QStringLiteral("a"), now, 1}, {QStringLiteral("B"), QStringLiteral("b"), now, 2}});
    // Only B passes the filter while the next reply, with the new N, is loaded.
    ASSERT_TRUE(f->Cnaprave->SetFilter(QStringLiteral("idnaprava = 'B'")));
    f->Cnaprave->SetFiltered(true);
    load({{QStringLiteral("N"), QStringLiteral("n"), now, 3}, {QStringLiteral("B"), QStringLiteral("b"), now, 4}});
    f->Cnaprave->SetFiltered(false);
    f->Cnaprave->SetFilter(QString());
    // N is not added while filtered out, but the id list has both devices of the reply, and the
    // selector lists the one device the filter showed.
    EXPECT_EQ(f->Cnaprave->RecordCount(), 2);
    EXPECT_EQ(field(QStringLiteral("N"), QStringLiteral("msg")), QStringLiteral("<missing>"));
    EXPECT_EQ(field(QStringLiteral("B"), QStringLiteral("msg")), QStringLiteral("2"));
    EXPECT_EQ(DeviceIds, QStringLiteral("N,B"));
    EXPECT_EQ(f->EnapravaSelect->count(), 1);
}

TEST_F(Loader, SelectorsListNavigationTerminalsAndKeepTheirDeviceWhenTheOrderChanges)
{
    // The navigation type: only devices of it go into EnapravaS.
    const QString nav = QStringLiteral("TELTFM42GARMIN");
    load({{QStringLiteral("A"), QStringLiteral("a"), now, 1, nav},
          {QStringLiteral("B"), QStringLiteral("b"), now, 2, nav},
          {QStringLiteral("C"), QStringLiteral("c"), now, 3}});
    EXPECT_EQ(f->EnapravaSelect->count(), 3);
    // EnapravaS lists the two navigation devices, A and B; Enapravas1 lists all three.
    ASSERT_EQ(Fsporocila->EnapravaS->count(), 2);
    EXPECT_EQ(Fsporocila->EnapravaS->itemData(1).toString(), QStringLiteral("B"));
    EXPECT_EQ(Fsporocila->Enapravas1->count(), 3);
    // Every selector lists description and id in two columns, both shown.
    for (TDeviceSelector *box : {f->EnapravaSelect, Fsporocila->EnapravaS, Fsporocila->Enapravas1}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_EQ(box->model()->columnCount(), 2);
        EXPECT_EQ(box->model()->index(1, 0).data().toString(), QStringLiteral("b"));
        EXPECT_EQ(box->model()->index(1, 1).data().toString(), QStringLiteral("B"));
        auto *list = qobject_cast<QTreeView *>(box->view());
        ASSERT_NE(list, nullptr);
        box->showPopup();
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE(list->isColumnHidden(1));
        EXPECT_GT(list->columnWidth(1), 0);
        EXPECT_GE(list->viewport()->width(), list->columnWidth(0) + list->columnWidth(1));
        box->hidePopup();
    }
    // Nothing is chosen after the first load.
    EXPECT_EQ(f->EnapravaSelect->currentIndex(), -1);
    f->EnapravaSelect->setCurrentIndex(1);
    Fsporocila->EnapravaS->setCurrentIndex(1);
    Fsporocila->Enapravas1->setCurrentIndex(1);
    // The reply's order is reversed; each selector stays on B even though B's row moved.
    load({{QStringLiteral("C"), QStringLiteral("c"), now, 3},
          {QStringLiteral("B"), QStringLiteral("b"), now, 2, nav},
          {QStringLiteral("A"), QStringLiteral("a"), now, 1, nav}});
    EXPECT_EQ(f->EnapravaSelect->currentData().toString(), QStringLiteral("B"));
    EXPECT_EQ(Fsporocila->EnapravaS->currentData().toString(), QStringLiteral("B"));
    EXPECT_EQ(Fsporocila->Enapravas1->currentData().toString(), QStringLiteral("B"));
    // EnapravaS now holds B ahead of A, following the reply, and EnapravaSelect starts with "c".
    EXPECT_EQ(Fsporocila->EnapravaS->itemData(0).toString(), QStringLiteral("B"));
    EXPECT_EQ(f->EnapravaSelect->itemText(0), QStringLiteral("c"));
    // The device under the cursor stays under it.
    ASSERT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("A")));
    // A reply with A alone, a minute later; the cursor placed on A beforehand is still on A.
    load({{QStringLiteral("A"), QStringLiteral("a"), now + minutes(1), 9}});
    EXPECT_EQ(f->Cnaprave->FieldByName(QStringLiteral("idnaprava"))->AsString(), QStringLiteral("A"));
}

TEST_F(Loader, PollTouchesOnlySelectorRowsThatDifferAndKeepsChosenAndHighlightedRows)
{
    const QString nav = QStringLiteral("TELTFM42GARMIN");
    const std::vector<Row> same{{QStringLiteral("A"), QStringLiteral("a"), now, 1, nav},
                                {QStringLiteral("B"), QStringLiteral("b"), now, 2, nav},
                                {QStringLiteral("C"), QStringLiteral("c"), now, 3, nav}};
    for (TDeviceSelector *box : {f->EnapravaSelect, Fsporocila->EnapravaS, Fsporocila->Enapravas1}) {
        SCOPED_TRACE(box->objectName().toStdString());
        load(same);
        ASSERT_EQ(box->count(), 3);
        // C is chosen and B is highlighted in the open popup, to see both survive the loads below.
        box->setCurrentIndex(2);
        box->showPopup();
        QAbstractItemView *list = box->view();
        ASSERT_TRUE(list->isVisible());
        list->setCurrentIndex(box->model()->index(1, 0));

        // The next tick brings the same list: the model hears nothing.
        int touched = 0;
        QAbstractItemModel *m = box->model();
        // Context object for the connections: they end when probe is destroyed at the end of each
        // pass, so a later box is not counted into this pass's counter.
        QObject probe;
        const auto count = [&touched] { ++touched; };
        QObject::connect(m, &QAbstractItemModel::dataChanged, &probe, count);
        QObject::connect(m, &QAbstractItemModel::rowsInserted, &probe, count);
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, &probe, count);
        QObject::connect(m, &QAbstractItemModel::modelReset, &probe, count);
        QObject::connect(m, &QAbstractItemModel::layoutChanged, &probe, count);
        load(same);
        // The same reply again touches no row of the model, and the popup stays open with its
        // choice and highlight.
        EXPECT_EQ(touched, 0);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(box->currentIndex(), 2);
        EXPECT_EQ(list->currentIndex().row(), 1);

        // A new device ahead, B renamed, A gone: the rows follow the reply,
        // choice and highlight stay on their devices.
        load({{QStringLiteral("N"), QStringLiteral("n"), now, 4, nav},
              {QStringLiteral("B"), QStringLiteral("b2"), now, 2, nav},
              {QStringLiteral("C"), QStringLiteral("c"), now, 3, nav}});
        // The changed reply touches the model; the rows follow N, B, C, B shows "b2", C stays
        // chosen and the highlight stays on B.
        EXPECT_GT(touched, 0);
        ASSERT_EQ(box->count(), 3);
        QStringList ids, texts;
        for (int i = 0; i < box->count(); ++i) {
            ids << box->deviceId(i);
            texts << box->itemText(i);
        }
        EXPECT_EQ(ids, QStringList({QStringLiteral("N"), QStringLiteral("B"), QStringLiteral("C")}));
        EXPECT_EQ(texts, QStringList({QStringLiteral("n"), QStringLiteral("b2"), QStringLiteral("c")}));
        EXPECT_EQ(box->model()->index(1, 1).data().toString(), QStringLiteral("B"));
        EXPECT_EQ(box->selectedId(), QStringLiteral("C"));
        EXPECT_EQ(box->deviceId(list->currentIndex().row()), QStringLiteral("B"));
        box->hidePopup();
    }
}

TEST_F(Loader, MergeTellsTheListOnlyAboutTheDeviceUnderTheCursor)
{
    std::vector<Row> rows;
    // Forty devices D00 to D39, each i minutes older than now and with dv equal to i.
    for (int i = 0; i < 40; ++i)
        rows.push_back({QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("d%1").arg(i),
                        now - minutes(i), double(i)});
    load(rows);
    ASSERT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), QStringLiteral("D05")));
    // Small enough that the forty rows scroll, so the scroll bar's value can show the list kept
    // its place.
    f->GridSelect->resize(200, 200);
    QStringList told;
    // Collects every device id the window announces as current during the load.
    QObject::connect(f, &TFflotar::CurrentDeviceChanged, f,
                     [&told](const QString &id, const QString &) { told << id; });
    const int scroll = f->GridSelect->verticalScrollBar()->value();
    // The merge visits every device; the list and the map hear of the one
    // under the cursor only, and the list keeps its place.
    for (Row &r : rows)
        r.cas += minutes(1);
    load(rows);
    EXPECT_FALSE(told.isEmpty());
    // At least one notice, and all of them about D05, the device under the cursor.
    EXPECT_EQ(told.filter(QStringLiteral("D05")).size(), told.size()) << told.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("D05"));
    EXPECT_EQ(f->GridSelect->verticalScrollBar()->value(), scroll);
}

TEST_F(Loader, DayStatisticsNameDevicesAndShowSecondsAsTimeOfDay)
{
    // Device 1001 is named "Kombi" in the list, so the statistics row of 1001 gets that name.
    load({{QStringLiteral("1001"), QStringLiteral("Kombi"), now, 1}});
    TClientDataSet r;
    r.AddField(QStringLiteral("ID"), FieldType::Integer);
    r.AddField(QStringLiteral("UPORABNIK"), FieldType::String, 20);
    r.AddField(QStringLiteral("UPOPIS"), FieldType::String, 50);
    r.AddField(QStringLiteral("SKUPAJ"), FieldType::Integer);
    r.AddField(QStringLiteral("casp"), FieldType::Float);
    r.AddField(QStringLiteral("casv"), FieldType::Float);
    r.CreateDataSet();
    auto add = [&r](int id, const QString &dev, const QString &upopis, double casp, double casv) {
        r.Append();
        r.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        r.FieldByName(QStringLiteral("UPORABNIK"))->SetAsString(dev);
        r.FieldByName(QStringLiteral("UPOPIS"))->SetAsString(upopis);
        r.FieldByName(QStringLiteral("casp"))->SetAsFloat(casp);
        r.FieldByName(QStringLiteral("casv"))->SetAsFloat(casv);
        r.Post();
    };
    // 90000 seconds is 25 hours, shown as the time of day "01:00:00"; 3725 seconds is one hour,
    // two minutes and five seconds, "01:02:05".
    add(5, QStringLiteral("1001"), QString(), 90000, 3725);
    // Device 9999 is not in the list, so its own description "tuj" is kept; 59 seconds show as
    // "00:00:59".
    add(6, QStringLiteral("9999"), QStringLiteral("tuj"), 59, 0);
    QByteArray p = r.SaveToPacket();
    f->Setdata(p, f->c1);
    TClientDataSet *d = f->ClogPst1;
    ASSERT_EQ(d->RecordCount(), 2);
    d->First();
    EXPECT_EQ(d->FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    EXPECT_EQ(d->FieldByName(QStringLiteral("UPOPIS"))->AsString(), QStringLiteral("Kombi"));
    EXPECT_EQ(d->FieldByName(QStringLiteral("postanki"))->AsString(), QStringLiteral("01:00:00"));
    EXPECT_EQ(d->FieldByName(QStringLiteral("voznje"))->AsString(), QStringLiteral("01:02:05"));
    EXPECT_EQ(d->FieldByName(QStringLiteral("SKUPAJ"))->AsString(), QStringLiteral("0"));
    d->Next();
    EXPECT_EQ(d->FieldByName(QStringLiteral("UPOPIS"))->AsString(), QStringLiteral("tuj"));
    EXPECT_EQ(d->FieldByName(QStringLiteral("postanki"))->AsString(), QStringLiteral("00:00:59"));
}

TEST_F(Loader, ReportStopsTakeTheFirstCustomPlaceAndBlankStartAndEnd)
{
    // The user's own places; the loader matches stops against them.
    TClientDataSet *places = Fset->custompostanki;
    auto place = [places](int x, int y, const QString &d1, const QString &d2, double dist) {
        places->Append();
        places->FieldByName(QStringLiteral("gkx"))->SetAsInteger(x);
        places->FieldByName(QStringLiteral("gky"))->SetAsInteger(y);
        places->FieldByName(QStringLiteral("descr1"))->SetAsString(d1);
        places->FieldByName(QStringLiteral("descr2"))->SetAsString(d2);
        places->FieldByName(QStringLiteral("dist"))->SetAsFloat(dist);
        places->Post();
    };
    // Both places lie within 10 of each other, with radii 50 and 500.
    place(1000, 1000, QStringLiteral("Skladišče"), QStringLiteral("Vhod"), 50);
    place(1010, 1000, QStringLiteral("Trgovina"), QStringLiteral("Parkirišče"), 500);

    TClientDataSet r;
    r.AddField(QStringLiteral("ID"), FieldType::Integer);
    r.AddField(QStringLiteral("CAS"), FieldType::DateTime);
    r.AddField(QStringLiteral("LOKACIJA"), FieldType::String, 100);
    r.AddField(QStringLiteral("TRAJANJE"), FieldType::Integer);
    r.AddField(QStringLiteral("ptrajanje"), FieldType::Integer);
    r.AddField(QStringLiteral("TIPOPIS"), FieldType::String, 20);
    r.AddField(QStringLiteral("UPORABNIK"), FieldType::String, 20);
    r.AddField(QStringLiteral("DATUM"), FieldType::DateTime);
    r.AddField(QStringLiteral("gkx"), FieldType::Integer);
    r.AddField(QStringLiteral("gky"), FieldType::Integer);
    r.CreateDataSet();
    // The day count of the stops' date; a quarter of it added is 06:00.
    const double day = 46000;
    auto stop = [&](int id, double cas, const QString &tip, int x, int y) {
        r.Append();
        r.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        r.FieldByName(QStringLiteral("CAS"))->SetAsDateTime(fromDayCount(cas));
        r.FieldByName(QStringLiteral("LOKACIJA"))->SetAsString(QStringLiteral("ulica"));
        // Every stop lasts 600 seconds before its time and 1800 seconds after it.
        r.FieldByName(QStringLiteral("TRAJANJE"))->SetAsInteger(600);
        r.FieldByName(QStringLiteral("ptrajanje"))->SetAsInteger(1800);
        r.FieldByName(QStringLiteral("TIPOPIS"))->SetAsString(tip);
        r.FieldByName(QStringLiteral("UPORABNIK"))->SetAsString(QStringLiteral("1001"));
        r.FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(fromDayCount(day));
        r.FieldByName(QStringLiteral("gkx"))->SetAsInteger(x);
        r.FieldByName(QStringLiteral("gky"))->SetAsInteger(y);
        r.Post();
    };
    stop(1, day + 0.25, QStringLiteral("START"), 0, 0);
    // Five from both places, inside either radius: the first place's two descriptions become its
    // location.
    stop(2, day + 0.5, QStringLiteral("POSTANEK"), 1005, 1000); // within both places
    stop(3, day + 0.75, QStringLiteral("KONEC"), 9000, 9000);   // within none
    QByteArray p = r.SaveToPacket();
    f->Setdata(p, f->Clogpst2);

    // The report copy is sorted by index "1", on user, date and time.
    TClientDataSet *x = f->Clogpst2x;
    ASSERT_EQ(x->RecordCount(), 3);
    EXPECT_EQ(x->IndexName(), QStringLiteral("1"));
    ASSERT_NE(x->IndexDef(QStringLiteral("1")), nullptr);
    EXPECT_EQ(x->IndexDef(QStringLiteral("1"))->fields, QStringLiteral("uporabnik;datum;CAS"));
    ASSERT_TRUE(x->Locate(QStringLiteral("TIPOPIS"), QStringLiteral("START")));
    // The START row loses its time but gets a departure of its time plus 1800 seconds (30
    // minutes).
    EXPECT_TRUE(x->FieldByName(QStringLiteral("CAS"))->IsNull());
    EXPECT_EQ(x->FieldByName(QStringLiteral("Odhod"))->AsString(), dateTimeToStr(day + 0.25 + 1800.0 / 86400));
    ASSERT_TRUE(x->Locate(QStringLiteral("TIPOPIS"), QStringLiteral("POSTANEK")));
    EXPECT_EQ(x->FieldByName(QStringLiteral("LOKACIJA"))->AsString(), QStringLiteral("Skladišče, Vhod"));
    EXPECT_FALSE(x->FieldByName(QStringLiteral("Odhod"))->IsNull());
    ASSERT_TRUE(x->Locate(QStringLiteral("TIPOPIS"), QStringLiteral("KONEC")));
    EXPECT_EQ(x->FieldByName(QStringLiteral("LOKACIJA"))->AsString(), QStringLiteral("ulica"));
    // The KONEC row gets no departure but keeps its time; with no place near, its location stays
    // "ulica".
    EXPECT_TRUE(x->FieldByName(QStringLiteral("Odhod"))->IsNull());
    EXPECT_FALSE(x->FieldByName(QStringLiteral("CAS"))->IsNull());

    // One period per stop; the first, of type 1, runs from 600 seconds before the stop's time to
    // 1800 seconds after it, with the stop's time itself as a date-time.
    TClientDataSet *period = Fprofil->cperiod;
    ASSERT_EQ(period->RecordCount(), 3);
    period->First();
    EXPECT_EQ(period->FieldByName(QStringLiteral("tip"))->AsInteger(), 1);
    EXPECT_NEAR(period->FieldByName(QStringLiteral("konec"))->AsFloat(), day + 0.25 + 1800.0 / 86400, 1e-6);
    EXPECT_NEAR(period->FieldByName(QStringLiteral("start"))->AsFloat(), day + 0.25 - 600.0 / 86400, 1e-6);
    EXPECT_EQ(period->FieldByName(QStringLiteral("cas"))->DataType(), FieldType::DateTime);
    EXPECT_NEAR(period->FieldByName(QStringLiteral("cas"))->AsFloat(), day + 0.25, 1e-6);
}

TEST_F(Loader, HistoryRepliesFillTheMapHistory)
{
    // The map window takes the history rows.
    FEarth1 = new TFEarth1;
    TClientDataSet r;
    r.AddField(QStringLiteral("ID"), FieldType::Integer);
    r.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    r.AddField(QStringLiteral("cas"), FieldType::DateTime);
    r.CreateDataSet();
    auto rowOf = [&r](int id, const QString &dev) {
        r.Append();
        r.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        r.FieldByName(QStringLiteral("uporabnik"))->SetAsString(dev);
        // Each row's time grows with its ID: 46000.1 times the ID as a day count.
        r.FieldByName(QStringLiteral("cas"))->SetAsDateTime(fromDayCount(46000.1 * id));
        r.Post();
    };
    rowOf(1, QStringLiteral("1001"));
    rowOf(2, QStringLiteral("1001"));
    QByteArray p = r.SaveToPacket();
    // The first fetch fills the map's history with two rows and marks the history as started.
    f->Setdata(p, f->Czgodovina);
    EXPECT_EQ(FEarth1->czg->RecordCount(), 2);
    EXPECT_TRUE(f->HistoryStarted);
    // Newer rows of the same device are appended; another device's start anew.
    r.EmptyDataSet();
    rowOf(3, QStringLiteral("1001"));
    p = r.SaveToPacket();
    // Another row of the same device is added: three rows.
    f->Setdata(p, f->CZgodovinaAdd);
    EXPECT_EQ(FEarth1->czg->RecordCount(), 3);
    r.EmptyDataSet();
    rowOf(4, QStringLiteral("1002"));
    p = r.SaveToPacket();
    // A row of another device replaces the history: one row.
    f->Setdata(p, f->CZgodovinaAdd);
    EXPECT_EQ(FEarth1->czg->RecordCount(), 1);
    // The caller's packet is left as it was: the same one goes on as stops,
    // which go to the map and ask it to redraw.
    ASSERT_EQ(p, r.SaveToPacket());
    // The stops go to the map's pst and ask it to redraw and to rebuild its overlays.
    f->Setdata(p, f->ClogPst);
    EXPECT_EQ(FEarth1->pst->RecordCount(), 1);
    EXPECT_TRUE(FEarth1->State.ForceRedraw);
    EXPECT_TRUE(FEarth1->State.OverlaysDirty);
}

// ---- view list and form storage ------------------------------------------------------

TEST_F(Startup, ViewListParametersSurviveTheFormStorage)
{
    TFflotar *f = create();
    // The default end of the time window is one second before midnight.
    EXPECT_EQ(f->par.param(QStringLiteral("zurado")), QStringLiteral("23:59:59"));
    // setParam takes known names and returns false for an unknown one.
    EXPECT_TRUE(f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("3.4.2026")));
    EXPECT_TRUE(f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("<7:30>")));
    EXPECT_FALSE(f->par.setParam(QStringLiteral("nosuch"), QStringLiteral("1")));
    f->par.setChecked(1, true);
    f->EwanIP->setText(QStringLiteral("a\\b"));
    delete Fflotar;
    Fflotar = nullptr;
    f = create();
    EXPECT_EQ(f->par.count(), 3);
    // The time window of the last run, for today.
    EXPECT_EQ(f->par.param(QStringLiteral("zdatum")), formatDate(fromDayCount(f->Now()).date()));
    EXPECT_EQ(f->par.param(QStringLiteral("zuraod")), QStringLiteral("<7:30>"));
    // The second item's tick, set before the restart, is gone again.
    EXPECT_FALSE(f->par.checked(1)); // ticks are not stored; the start-up sets them
    EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QStringLiteral("ON-LINE"));
    // A backslash in the address is written and read back as it was.
    EXPECT_EQ(f->EwanIP->text(), QStringLiteral("a\\b"));
    // A line break the address cannot hold is not written: the file keeps the last.
    f->EwanIP->setText(QStringLiteral("x\ny"));
    delete Fflotar;
    Fflotar = nullptr;
    f = create();
    EXPECT_EQ(f->EwanIP->text(), QStringLiteral("a\\b"));
}
