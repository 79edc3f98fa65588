/*
 * The main window of the program. The constructor builds the datasets, the controls, the worker
 * threads with their service channels, and the form storage. FormCreate then runs the numbered
 * start-up steps, ending the program when the login or the update fails, and finally starts the
 * first poll. Each tick of the main timer docks the map window once it is ready, keeps the poll
 * worker t1 running, and restarts it after a 15 s hang. In tracking mode the tick also starts the
 * history fetch. Closing asks about unsaved work, saves the settings, frees every worker thread,
 * and ends the application. The static hooks, when set, take the place of the login, the update,
 * the error window and the message box.
 */
#include "fflotar.h"

#include "fieldrule.h"

#include "appconfig.h"
#include "appdir.h"
#include "chrome.h"
#include "clicklabel.h"
#include "copyrecordfields.h"
#include "datasetmodel.h"
#include "datetime.h"
#include "debuglog.h"
#include "fdebug.h"
#include "fearth1.h"
#include "flng.h"
#include "formtag.h"
#include "formutils.h"
#include "fset.h"
#include "inifile.h"
#include "langhooks.h"
#include "lngtable.h"
#include "mainsettings.h"
#include "numbers.h"
#include "radvance.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "reporttext.h"
#include "ruleedit.h"
#include "serverhost.h"
#include "settingsfile.h"
#include "fsporocila.h"

#include "ferr.h"
#include "flogin.h"
#include "fupdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace flotar {

TFflotar *Fflotar = nullptr;
QString AppDir;
QString LngCode;
bool MapReady = false;
bool MapDocked = false;
bool CnapLstFilled = false;
// Zero while no valid port was given as the first argument.
int CommandLinePort = 0;

namespace {

// Set by ApplicationTerminate and cleared only by ResetApplicationTerminated.
bool g_terminated = false;

// Uses one process-wide clock, started on the first call. The milliseconds are cut to 32 bits, so
// the value wraps after about 49.7 days.
std::uint32_t defaultTick()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return std::uint32_t(clock.elapsed());
}

// Fails the request in progress of a worker that has been told to stop.
void abortStoppedWorker(TBMDThread *t, remoting::TcpChannel &channel)
{
    // Acts only on a worker that is still running and whose worker has been told to terminate; a
    // channel with no request in progress is not touched.
    if (t && t->Running() && t->Worker() && t->Worker()->Terminated())
        channel.abort();
}

// Milliseconds from start to now on a 32-bit tick that wraps.
std::uint32_t tickSince(std::uint32_t start, std::uint32_t now)
{
    // Unsigned subtraction also holds across the wrap. Example: start 0xFFFFFF00 and now 0x100
    // give 0x200, which is 512 ms.
    return now - start;
}

// What the poll worker gets: everything it needs, made in the main thread.
struct PollRequest
{
    // Built by OnStart in the main thread and only read by the worker in OnExecute.
    remoting::ServiceCall call;
    QString sql;
};

} // namespace

void ApplicationTerminate()
{
    // The flag is set before quitting, so ApplicationTerminated reports true from then on.
    g_terminated = true;
    QCoreApplication::quit();
}

bool ApplicationTerminated()
{
    return g_terminated;
}

void ResetApplicationTerminated()
{
    g_terminated = false;
}

// When set, these replace the login dialog, the start-up update, the error window and the message
// box in runLogin, runUpdate, showError and showMessage.
std::function<bool(TFflotar *)> TFflotar::LoginRunner;
std::function<bool(TFflotar *)> TFflotar::UpdateRunner;
std::function<void(const QString &, const QString &, const QString &)> TFflotar::ErrorHook;
std::function<void(const QString &)> TFflotar::MessageHook;

TFflotar::TFflotar(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Fflotar"));
    setWindowTitle(QStringLiteral("Flotar"));
    setMouseTracking(true);
    resize(1100, 720);
    Arguments = QCoreApplication::arguments();
    // Today, the tick and the window move are held as functions, and every use goes through these
    // members.
    Now = [] { return nowDayCount(); };
    TickCount = [] { return defaultTick(); };
    StartWindowMove = [this] { return windowHandle() && windowHandle()->startSystemMove(); };
    m_lastState = windowState();
    setupDatasets();
    buildLayout();
    setupWorkers();
    setupHistoryFetch();
    setupReportWorker();
    setupDeviceSettings();
    setupMasterData();
    // Runs last, because its properties bind controls that must already exist.
    setupStorage();
}

// Disconnecting first keeps the children's late signals from reaching slots of a window that is
// half destroyed.
TFflotar::~TFflotar()
{
    // The window's own parts outlive this destructor (QWidget deletes them
    // later) and go on emitting while they are hidden and lose the focus;
    // nothing of that may reach the half-destroyed window.
    for (QObject *part : findChildren<QObject *>())
        part->disconnect(this);
    // Form storage writes its values when the window goes away; a start-up
    // that ended before restoring them leaves the file as it was.
    if (m_fsRestored)
        fs.save();
    FreeWorkerThreads();
    // The global language hooks are cleared only when this window set them.
    if (m_languageHooks) {
        LngLookup = nullptr;
        TranslateComponentsHook = nullptr;
        HarvestCaptionsHook = nullptr;
        ShowLanguageEditorHook = nullptr;
        report::TextHook = nullptr;
        RuleTextHook = nullptr;
    }
    if (Fflotar == this)
        Fflotar = nullptr;
}

// ---- construction -----------------------------------------------------------

void TFflotar::setupDatasets()
{
    // Each dataset is a named child of the window, so it is destroyed with it.
    auto make = [this](const char *name) { return new TClientDataSet(QString::fromLatin1(name), this); };
    Cnaprave = make("Cnaprave");
    struct F
    {
        const char *name;
        FieldType type;
        int size;
        int scale;
    };
    const FieldType S = FieldType::String, DT = FieldType::DateTime, B = FieldType::BCD, Fl = FieldType::Float,
                    I = FieldType::Integer;
    static const F napFields[] = {
        {"idnaprava", S, 30, 0}, {"datvpisa", DT, 0, 0}, {"datpodatka", DT, 0, 0}, {"usr", S, 20, 0},
        {"kodanar", S, 30, 0}, {"opis", S, 30, 0}, {"Cas", DT, 0, 0}, {"dv", B, 15, 2}, {"krajds", B, 15, 2},
        {"kraj1", S, 100, 0}, {"kraj2", S, 100, 0}, {"krajst", S, 20, 0}, {"fakt1", S, 50, 0}, {"wx", Fl, 0, 0},
        {"wy", Fl, 0, 0}, {"z", B, 10, 5}, {"gkx", I, 0, 0}, {"gky", I, 0, 0}, {"tipnaprave", S, 50, 0},
        {"telefonska", S, 50, 0}, {"ulcount", I, 0, 0}, {"krhscount", I, 0, 0}, {"kodanar1", S, 30, 0},
        {"kodanar2", S, 30, 0}, {"kodanar3", S, 30, 0}, {"kodanar4", S, 30, 0}, {"kodanar5", S, 30, 0},
        {"iizhod2", I, 0, 0}, {"iizhod1", I, 0, 0}, {"ciizhod1", I, 0, 0}, {"ciizhod2", I, 0, 0},
        {"izhod2", I, 0, 0}, {"izhod1", I, 0, 0}, {"cizhod", I, 0, 0}, {"msg", I, 0, 0},
        {"operatorcode", S, 20, 0}, {"recID", I, 0, 0}, {"antype", I, 0, 0}, {"an", Fl, 0, 0},
        {"ank", Fl, 0, 0}, {"anu", S, 20, 0}, {"an1", Fl, 0, 0}, {"ank1", Fl, 0, 0}, {"anu1", S, 20, 0},
        {"an2", Fl, 0, 0}, {"ank2", Fl, 0, 0}, {"anu2", S, 20, 0}, {"izhod3", I, 0, 0}, {"izhod4", I, 0, 0},
        {"login", DT, 0, 0}, {"params", S, 600, 0}, {"smsparams", S, 600, 0}, {"sms", I, 0, 0},
        {"modestr", S, 20, 0}, {"posttype", S, 500, 0}, {"opomba", S, 100, 0}, {"driverID", S, 30, 0},
        {"driverName", S, 30, 0}, {"reportTime", S, 20, 0}, {"currentDS", I, 0, 0},
        {"currentDriveDT", S, 15, 0}, {"currentStopDT", S, 15, 0}, {"currentStart", S, 20, 0},
        {"vehicleCounter", I, 0, 0}, {"stopduration", I, 0, 0}, {"swevents", I, 0, 0}, {"firstmove", I, 0, 0},
        {"FirstMoveDate", DT, 0, 0}, {"serper", I, 0, 0}, {"serdist", I, 0, 0}, {"serdat", DT, 0, 0},
        {"sercounter", I, 0, 0}, {"repdays", I, 0, 0}, {"repdist", I, 0, 0}, {"repemail", S, 50, 0},
    };
    for (const F &f : napFields)
        Cnaprave->AddField(QString::fromLatin1(f.name), f.type, f.size, f.scale);
    // Index "1" on Cas is the start-up order; restoreSort later rebuilds it from the saved sort.
    Cnaprave->AddIndex(QStringLiteral("1"), QStringLiteral("Cas"), QStringLiteral("Cas"));
    Cnaprave->CreateDataSet();
    Cnaprave->SetIndexName(QStringLiteral("1"));

    cnap = make("cnap");
    cnapLst = make("cnapLst");

    Cusr = make("Cusr");
    // Cusr takes the login's own field layout, so the record the login fills fits it.
    TFlogin::DefineUserFields(*Cusr);
    Cusr->CreateDataSet();
    Cusr->SetIndexName(QStringLiteral("1"));

    LNG = make("LNG");
    DefineLngFields(*LNG);
    LNG->CreateDataSet();
    l = make("l");

    Czgodovina = make("Czgodovina");
    CZgodovinaAdd = make("CZgodovinaAdd");
    ClogPst = make("ClogPst");
    c1 = make("c1");
    Clogpst2 = make("Clogpst2");

    ClogPst1 = make("ClogPst1");
    static const F pst1Fields[] = {
        {"ID", I, 0, 0}, {"DATUM", DT, 0, 0}, {"UPORABNIK", S, 20, 0}, {"CASMAX", DT, 0, 0},
        {"MINCAS", DT, 0, 0}, {"POVPHITROST", I, 0, 0}, {"MAXHITROST", I, 0, 0}, {"SKUPAJ", I, 0, 0},
        {"UPOPIS", S, 50, 0}, {"IDSQL", I, 0, 0}, {"cas", DT, 0, 0}, {"postanki", S, 20, 0},
        {"CASV", B, 15, 2}, {"CASP", B, 15, 2}, {"voznje", S, 20, 0},
    };
    for (const F &f : pst1Fields)
        ClogPst1->AddField(QString::fromLatin1(f.name), f.type, f.size, f.scale);
    ClogPst1->CreateDataSet();

    Clogpst2x = make("Clogpst2x");
    static const F pst2Fields[] = {
        {"ID", I, 0, 0}, {"TIP", I, 0, 0}, {"CAS", DT, 0, 0}, {"LOKACIJA", S, 100, 0},
        {"HITROST", B, 15, 2}, {"TRAJANJE", I, 0, 0}, {"TRAJANJES", S, 30, 0}, {"RAZDALJA", I, 0, 0},
        {"TIPOPIS", S, 20, 0}, {"DATUM", DT, 0, 0}, {"UPORABNIK", S, 20, 0}, {"pstis", I, 0, 0},
        {"ptrajanje", I, 0, 0}, {"ptrajanjes", S, 30, 0}, {"Odhod", S, 20, 0}, {"gkx", I, 0, 0},
        {"gky", I, 0, 0}, {"wx", Fl, 0, 0}, {"wy", Fl, 0, 0}, {"driverID", S, 20, 0},
        {"driverName", S, 30, 0}, {"maxhitrost", Fl, 0, 0},
    };
    for (const F &f : pst2Fields)
        Clogpst2x->AddField(QString::fromLatin1(f.name), f.type, f.size, f.scale);
    // Index "1" orders the stops by user, then date, then time.
    Clogpst2x->AddIndex(QStringLiteral("1"), QStringLiteral("uporabnik;datum;CAS"));
    Clogpst2x->CreateDataSet();
    Clogpst2x->SetIndexName(QStringLiteral("1"));
}

void TFflotar::setupWorkers()
{
    t1 = new TBMDThread(this);
    t2 = new TBMDThread(this);
    // Of the four workers, only t2 has update enabled.
    t2->SetUpdateEnabled(true);
    t3 = new TBMDThread(this);
    t4 = new TBMDThread(this);
    const std::uint16_t port = servicePort();
    // Every channel starts with an empty host and the configured port. The host is chosen per call
    // by PrepareCall, and a port given on the command line replaces this one in FormCreate.
    tcp1 = std::make_shared<remoting::ServiceLink>(std::make_shared<remoting::TcpChannel>(QString(), port));
    tcp2 = std::make_shared<remoting::TcpChannel>(QString(), port);
    Ch3 = std::make_shared<remoting::TcpChannel>(QString(), port);
    ch4 = std::make_shared<remoting::TcpChannel>(QString(), port);
    ctrack = std::make_shared<remoting::TcpChannel>(QString(), port);
    ch4->setReadTimeout(200000);

    // The poll's request is made here, in the main thread, when the worker
    // really starts (a start while it runs is ignored and makes nothing).
    t1->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        // Runs in the main thread only when the worker really starts. The device filter is built
        // again from the user record at each start, so it follows any change to Cusr.
        pnaprave->setVisible(true);
        QStringList refused;
        DeviceFilter = BuildDeviceFilter(Cusr->FieldByName(QStringLiteral("kodanar"))->AsString(),
                                         Cusr->FieldByName(QStringLiteral("naprave"))->AsString(), &refused);
        // Ids that BuildDeviceFilter refuses are only logged; the poll goes ahead with the rest.
        if (!refused.isEmpty())
            WriteDebugLog(QStringLiteral(" flotar.t1.start. ids refused: ") + refused.join(QLatin1Char(',')));
        data = PollRequest{PrepareCall(tcp1), PollStatement(DeviceFilter)};
    };
    t1->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        const PollRequest *req = RequestOf<PollRequest>(data);
        WriteDebugLog(QStringLiteral(" flotar.t1.execute."));
        // An empty statement ends the run without a reply, and the list keeps its states.
        if (!req || req->sql.isEmpty())
            return; // no customer code and no device list: nothing to ask
        QString err;
        try {
            QByteArray reply;
            req->call.service().GetSqlDataClt(req->call.accessCode, req->sql, reply, err);
            if (err.isEmpty()) {
                WriteDebugLog(QStringLiteral(" flotar.t1.execute. before synnc1"));
                // The reply is stored and Event1 is called in the main thread, so the datasets are
                // only changed there.
                thread->Synchronize([this, &reply](TBMDThread *) {
                    PollReply = std::move(reply);
                    Event1();
                });
                WriteDebugLog(QStringLiteral(" flotar.t1.execute. after synnc1"));
                return;
            }
        } catch (const std::exception &e) {
            // Any other exception leaves err empty, so the generic text below is used.
            err = QString::fromUtf8(e.what());
        } catch (...) {
        }
        if (err.isEmpty())
            err = QStringLiteral("the request failed");
        WriteDebugLog(QStringLiteral(" flotar.t1.execute. ") + err);
        // The list keeps its states; the refresh time's place says why they are
        // not of now, until a poll answers (every tick: no message box).
        if (!thread->Terminated())
            thread->Synchronize([this, &err](TBMDThread *) {
                ShowCutText(lrefresh, QueryFailedText(err) + QStringLiteral(" | ")
                                          + Cusr->FieldByName(QStringLiteral("un"))->AsString());
            });
    };
    t1->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        // The busy indicator shown at start is hidden when the worker ends, whether it succeeded
        // or failed.
        pnaprave->setVisible(false);
    };
}

void TFflotar::setupStorage()
{
    // Values are stored under the section "Fflotar" with keys of the form "control.Property".
    fs.setForm(this);
    fs.setSection(QStringLiteral("Fflotar"));
    auto text = [](QLineEdit *e) {
        return std::make_pair(TFormStorage::Getter([e] { return e->text(); }),
                              TFormStorage::Setter([e](const QString &v) { e->setText(v); }));
    };
    auto caption = [](QAbstractButton *e) {
        return std::make_pair(TFormStorage::Getter([e] { return e->text(); }),
                              TFormStorage::Setter([e](const QString &v) { e->setText(v); }));
    };
    auto tag = [](QObject *o) {
        return std::make_pair(TFormStorage::Getter([o] { return QString::number(Tag(o)); }),
                              TFormStorage::Setter([o](const QString &v) { SetTag(o, v.toInt()); }));
    };
    auto add = [this](const QString &name, std::pair<TFormStorage::Getter, TFormStorage::Setter> gs) {
        fs.addProperty(name, gs.first, gs.second);
    };
    // The settings page's values come back only when their rules hold them;
    // a value they refuse is named and the built-in one stays.
    for (QLineEdit *e : {EwanIP, ElocalIp}) {
        const auto [get, set] = text(e);
        fs.addProperty(e->objectName() + QStringLiteral(".Text"), get, set, *BoundRule(e));
    }
    fs.addProperty(
        QStringLiteral("par.Items"), [this] { return par.itemsText(); },
        [this](const QString &v) {
            // A blank stored list is ignored, so the built-in items stay.
            if (!v.trimmed().isEmpty())
                par.setItemsText(v);
        });
    add(QStringLiteral("zp.Caption"), caption(zp));
    add(QStringLiteral("pp.Caption"), caption(pp));
    add(QStringLiteral("sp.Caption"), caption(sp));
    // A threshold below a minute would show every device standing, run after run.
    fs.addProperty(
        QStringLiteral("Cmirovanje.Value"), [this] { return formatFloat(Cmirovanje->value()); },
        [this](const QString &v) { Cmirovanje->setValue(parseFloat(v.trimmed())); }, rules::StaleMinutes());
    // Set before FormCreate calls restore, so a value that a rule refuses is reported through
    // showMessage.
    fs.onRefused = [this](const QString &message) { showMessage(message); };
    fs.addProperty(
        QStringLiteral("CAbroad.Checked"), [this] { return CAbroad->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); },
        [this](const QString &v) { CAbroad->setChecked(v.trimmed() == QLatin1String("1") || v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0); });
    add(QStringLiteral("pstanje.Tag"), tag(pstanje));
    add(QStringLiteral("popzgodovina.Tag"), tag(popzgodovina));
    add(QStringLiteral("poppostanki.Tag"), tag(poppostanki));
    // After the stored values are in place, the choices rename the labels in the current language.
    fs.onRestore = [this] {
        fsRestorePlacement();
        // The stored captions are in the language of the run that wrote
        // them: the chosen items name them in the current one.
        ShowStateLabelChoice();
        ShowHistoryLabelChoice();
        ShowStopLabelChoice();
    };
}

// ---- start-up ---------------------------------------------------------------

void TFflotar::showError(const QString &title, const QString &message, const QString &key, bool beforeEnd)
{
    // The hook takes every error, and beforeEnd is then ignored.
    if (ErrorHook) {
        ErrorHook(title, message, key);
        return;
    }
    // A message right before the program ends would vanish with it unread.
    if (beforeEnd)
        Tferr::showerrorModal(title, message, key);
    else
        Tferr::showerror(title, message, false, false, key);
}

void TFflotar::showMessage(const QString &text)
{
    if (MessageHook) {
        MessageHook(text);
        return;
    }
    QMessageBox::information(nullptr, QStringLiteral("Flotar"), text);
}

bool TFflotar::runLogin()
{
    if (LoginRunner)
        return LoginRunner(this);
    // ApplyUserStatus is handed to the login, which calls it back; a login that is not accepted
    // makes the start-up end.
    TFlogin login(Cusr, [this] { ApplyUserStatus(); });
    return login.exec() == QDialog::Accepted;
}

bool TFflotar::runUpdate()
{
    if (UpdateRunner)
        return UpdateRunner(this);
    // The guard notices if the update window is deleted during the nested wait; in that case the
    // result is false.
    QPointer<TFUpdate> update = new TFUpdate(nullptr);
    update->ShowMessage = [this](const QString &text) { showMessage(text); };
    update->show();
    const bool ok = update->RunStartupUpdate(); // waits, processing events
    if (!update)
        return false;
    const bool restart = update->RestartRequested();
    delete update;
    // True only when the update succeeded and no restart was asked for; in every other case
    // FormCreate ends the program.
    return ok && !restart;
}

void TFflotar::importLanguageTable()
{
    const QString lPath = AppDir + QStringLiteral("l.cds");
    // With no import file, nothing happens. A read failure, or a failed save of lng.cds, returns
    // and keeps l.cds, so the import is tried again at the next start.
    if (!QFileInfo::exists(lPath))
        return;
    QString err;
    if (!l->LoadFromFile(lPath, &err)) {
        WriteDebugLog(QStringLiteral("l.cds: ") + err);
        return;
    }
    // The import replaces the whole table instead of being added to it.
    LNG->EmptyDataSet();
    {
        // The import file's rows are taken as they are, as "lng.cds" is loaded.
        TClientDataSet::RulesOff off(LNG);
        for (l->First(); !l->Eof(); l->Next()) {
            LNG->Append();
            CopyRecordFields(l, LNG, true);
            LNG->Post();
        }
    }
    LNG->MergeChangeLog();
    if (!LNG->SaveToFile(AppDir + QStringLiteral("lng.cds"), false, &err)) {
        WriteDebugLog(QStringLiteral("lng.cds: ") + err);
        return;
    }
    // An older import in the way is replaced, so the import runs once.
    const QString old = AppDir + QStringLiteral("lold.cds");
    // QFile::rename does not overwrite an existing file, so an old lold.cds is removed first.
    if (QFileInfo::exists(old))
        QFile::remove(old);
    QFile::rename(lPath, old);
}

void TFflotar::restoreSort()
{
    // An empty or unknown field falls back to "cas".
    if (SortField.isEmpty() || !Cnaprave->FindField(SortField))
        SortField = QStringLiteral("cas");
    Cnaprave->DeleteIndex(QStringLiteral("1"));
    // The comparison is case-sensitive. Example: a stored "desc" builds an ascending index and is
    // written back as "ASC"; any order other than "DESC" ends as "ASC".
    if (SortOrder == QLatin1String("DESC")) {
        Cnaprave->AddIndex(QStringLiteral("1"), SortField, SortField, SortField);
    } else {
        Cnaprave->AddIndex(QStringLiteral("1"), SortField);
        SortOrder = QStringLiteral("ASC");
    }
    Cnaprave->SetIndexName(QStringLiteral("1"));
    // The cursor starts at the first row in the new order.
    Cnaprave->First();
}

void TFflotar::FormCreate()
{
    // 1
    MapReady = false;
    MapDocked = false;
    PageState.PageLoaded = false;
    DevicesLoaded = false;
    CnapLstFilled = false;
    PageState.LatLngClass = QStringLiteral("GLatLng");
    initDebugLog(Arguments);

    // 2
    const QString arg1 = Arguments.value(1);
    // An empty argument or "x" leaves the ports as configured. Example: "8090" sets that port on
    // tcp1, tcp2, Ch3 and ch4; "0", "70000" or "abc" are only reported on stderr.
    if (!arg1.isEmpty() && arg1 != QLatin1String("x")) {
        bool ok = false;
        const int port = arg1.toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            CommandLinePort = port;
            tcp1->channel->setPort(std::uint16_t(port));
            tcp2->setPort(std::uint16_t(port));
            Ch3->setPort(std::uint16_t(port));
            ch4->setPort(std::uint16_t(port));
        } else {
            // Neither "x" nor a port: the ports stay as configured.
            std::fprintf(stderr, "flotar: first argument \"%s\" is not a port; ignored\n", qPrintable(arg1));
        }
    }

    // 3
    if (!fdebug)
        fdebug = new Tfdebug(nullptr);
    fdebug->hide();
    conlyprint->setOn(true);

    // 4
    AppDir = appDir() + QLatin1Char('/');

    // 5 (the form storage keeps its values in the same object)
    IniFile &ini = SettingsFile();
    // The file is read again from disk before its values are used.
    ini.reload();
    WindowStateText = ini.readString(QStringLiteral("FLOTARSTATE"), QStringLiteral("STATE"), QString());

    // 6
    const QString logo1 = AppDir + QStringLiteral("logo1.bmp");
    if (QFileInfo::exists(logo1)) {
        QPixmap logo(logo1);
        if (!logo.isNull()) {
            // The canvas is at least 40 px high and at least imlogo's minimum width, with the logo
            // drawn 14 px in. Example: a 100×30 logo with a minimum width of 80 gives a 114×40
            // picture.
            QPixmap pic(std::max(imlogo->minimumWidth(), logo.width() + 14), std::max(40, logo.height()));
            pic.fill(Qt::transparent);
            QPainter p(&pic);
            p.drawPixmap(14, 0, logo);
            p.end();
            imlogo->setPixmap(pic);
        }
    }

    // 7
    const QString prtPath = AppDir + QStringLiteral("prt.ini");
    if (QFileInfo::exists(prtPath)) {
        IniFile prt(prtPath);
        const QString s = QStringLiteral("PRT");
        Lpartner->setText(prt.readString(s, QStringLiteral("lpartner")));
        Laddress->setText(prt.readString(s, QStringLiteral("laddress")));
        Lpost->setText(prt.readString(s, QStringLiteral("lpost")));
        Lcountry->setText(prt.readString(s, QStringLiteral("lcountry")));
        Lpage->setText(prt.readString(s, QStringLiteral("lpage")));
        const QString llogo = prt.readString(s, QStringLiteral("llogo"));
        // The partner logo is scaled down to at most 40 px high; a smaller one keeps its own
        // height.
        if (!llogo.isEmpty() && QFileInfo(AppDir + llogo).isFile()) {
            QPixmap pm(AppDir + llogo);
            if (!pm.isNull())
                Llogo->setPixmap(pm.scaledToHeight(std::min(40, pm.height()), Qt::SmoothTransformation));
        }
    }
    // From here on, changeEvent may maximize a window brought back from minimized.
    m_appHookInstalled = true;

    // 8
    AppVersion = QStringLiteral("3.00");
    lver->setText(QStringLiteral("ver. ") + AppVersion);
    PageControl->setCurrentWidget(TabMap);

    // 9 (a failure to create is not reported)
    QDir().mkpath(AppDir + QStringLiteral("temp"));

    // 10, 11
    readLanguageChoice();

    // 12
    importLanguageTable();

    // 13
    const QString lngPath = AppDir + QStringLiteral("lng.cds");
    QString lngDamage;
    if (QFileInfo::exists(lngPath)) {
        QString err;
        // The file name is recorded only after a successful load.
        if (LNG->LoadFromFile(lngPath, &err)) {
            LngFileName = lngPath;
        } else {
            // A later save of the table would replace the unreadable file:
            // keep it aside, or save nothing over it.
            WriteDebugLog(QStringLiteral("lng.cds: ") + err);
            // An empty result means the damaged file could not be moved; LngNotKept is then set
            // and lngDamage stays empty.
            const QString aside = keepDamagedFileAside(lngPath);
            LngNotKept = aside.isEmpty();
            lngDamage = QFileInfo(aside.isEmpty() ? lngPath : aside).fileName();
        }
    } else {
        // The table is not loaded yet, so this text cannot be translated.
        showMessage(QStringLiteral("language file does not exists - lng.cds"));
    }
    // Set before the messages below, so they can be read from the table.
    setLanguageHooks();
    // Told once the table is in place, through it where it can be read.
    const QString form = QStringLiteral("Fflotar");
    if (LngNotKept)
        showMessage(LngNotKeptText());
    else if (!lngDamage.isEmpty())
        showMessage(lngConst(form, QStringLiteral("lngdamaged"), lngDamage,
                             QStringLiteral("Jezikovne datoteke lng.cds ni mogoče prebrati. Shranjena je kot "
                                            "<par>, program uporablja vgrajena besedila.")));
    if (!appConfig().fileDamage.isEmpty())
        showMessage(lngConst(form, QStringLiteral("confdamaged"), appConfig().fileDamage,
                             QStringLiteral("Datoteka z nastavitvami je poškodovana (<par>). Kar v njej ni "
                                            "mogoče prebrati, nadomestijo privzete nastavitve.")));

    // 14 (its creation translates this window)
    if (!Flng)
        Flng = new TFlng(this);
    else
        TranslateMainForm();

    // 15
    if (!Ferr)
        Ferr = new Tferr(nullptr);

    // 16, 17
    if (!runLogin()) {
        // Shown modal because ApplicationTerminate follows at once, and a non-modal message would
        // close with the program.
        showError(QStringLiteral("Napačen dostop"), QStringLiteral("Brez prijave ni mogoče nadaljevati"),
                  QStringLiteral("main_1"), true);
        ApplicationTerminate();
        return;
    }

    // 18 - 20
    if (!runUpdate()) {
        // A failed update or a requested restart ends the program without a message of its own
        // here.
        ApplicationTerminate();
        return;
    }

    // 21
    fs.restore();
    m_fsRestored = true;
    RefreshBtnMax();

    // 22
    par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ON-LINE"));
    // The period starts as "ON-LINE", with only its first item checked.
    par.setChecked(0, true);
    par.setChecked(1, false);
    par.setChecked(2, false);
    UpdateTimeCaption();
    Timer->start();

    // 23
    SortField = ini.readString(QStringLiteral("SORTSAVE"), QStringLiteral("FIELDNAME"), QString());
    SortOrder = ini.readString(QStringLiteral("SORTSAVE"), QStringLiteral("ORDER"), QStringLiteral("ASC"));
    Eidnaprava->setText(ini.readString(QStringLiteral("POSTANKI"), QStringLiteral("IDNAPRAVA")));
    lopis->setText(ini.readString(QStringLiteral("POSTANKI"), QStringLiteral("OPIS")));
    // Without stored values, both panels are 180 px wide.
    SetPanelGridPostankiWidth(ini.readInteger(QStringLiteral("POSTANKI"), QStringLiteral("SPLIT"), 180));
    SetPanelSelectWidth(ini.readInteger(QStringLiteral("PANELSELECT"), QStringLiteral("WIDTH"), 180));

    // 24
    restoreSort();

    // 25
    const QDate today = fromDayCount(Now()).date();
    epod->setDate(today);
    epdo->setDate(today);
    pdat->setDate(today);
    cpoClick();

    // 26
    if (WindowStateText == QLatin1String("wsMaximized")) {
        setWindowState(windowState() | Qt::WindowMaximized);
        BtnMax->setIdlePicture(ImageList1[1]);
    }

    // 27
    const QString msg = Cusr->FieldByName(QStringLiteral("msg"))->AsString();
    // A message in the user record is shown once after the login, without stopping the start-up.
    if (!msg.isEmpty())
        showError(QStringLiteral("Sistemsko sporočilo"), msg, QStringLiteral("login_x"));

    // 28
    dxButton1Click();
    WriteDebugLog(QStringLiteral("end fflotar.create..."));
}

// ---- main timer ---------------------------------------------------------------

void TFflotar::TimerTimer()
{
    WriteDebugLog(QStringLiteral(" timer flotar..stanje.naprav.refresh"));
    // With no map window nothing happens, and nothing is polled until the map has been docked.
    if (!FEarth1)
        return;
    DockMapForm();
    if (!MapDocked)
        return;
    // A stopped worker blocked in a request on a channel without a read
    // time-out would never end; an abort reaches only a request in progress,
    // so it is repeated at every tick until the worker has ended.
    abortStoppedWorker(t1, *tcp1->channel);
    if (tcp2)
        abortStoppedWorker(t2, *tcp2);
    if (t1) {
        const std::uint32_t now = TickCount();
        if (t1->Running()) {
            // Tick differences are in milliseconds: a poll running longer than 15000 is stopped
            // and aborted, and a new start is made. The new start is ignored while the old run is
            // still ending, so the poll resumes at the first tick after it has ended.
            if (tickSince(T1StartTick, now) > 15000) {
                // A poll hanging this long is let go; its late reply is not
                // applied and the next start after it ended polls again.
                t1->Suspend();
                t1->Stop();
                abortStoppedWorker(t1, *tcp1->channel);
                T1StartTick = now;
                t1->Start();
            }
        } else {
            T1StartTick = now;
            t1->Start();
        }
    }
    // Only tracking mode (tag 1) fetches the history on each tick.
    if (Tag(LMainBtnTracking) != 1)
        return;
    RefreshRequested = false;
    if (t2 && t2->Running()) {
        // A history fetch younger than 30000 ms is left to finish; an older one is stopped and
        // aborted before a new one starts.
        if (tickSince(T2StartTick, TickCount()) < 30000)
            return;
        t2->Stop();
        abortStoppedWorker(t2, *tcp2);
    }
    StartHistoryFetch();
}

void TFflotar::dxButton1Click()
{
    if (t1)
        t1->Start();
}

// ---- docking ----------------------------------------------------------------

void TFflotar::DockMapForm()
{
    // Docks only once, after the map window reports that it is ready; the fit itself is only
    // marked as pending here.
    if (!MapReady || MapDocked || !FEarth1)
        return;
    FEarth1->setParent(PanelMap, Qt::Widget);
    // A width of zero or less keeps the splitter as it is.
    if (FEarth1->SavedSelectWidth > 0)
        SetPanelSelectWidth(FEarth1->SavedSelectWidth);
    SetScreenButtonPicture(QStringLiteral("maximize.bmp"));
    FEarth1->btnw->setVisible(false);
    MapDocked = true;
    FEarth1->move(0, 0);
    FEarth1->show();
    MapFitPending = true;
}

void TFflotar::FitMapForm()
{
    if (!FEarth1)
        return;
    // The map is reparented again when needed, then made to fill the whole panel.
    if (FEarth1->parentWidget() != PanelMap)
        FEarth1->setParent(PanelMap, Qt::Widget);
    FEarth1->setGeometry(0, 0, PanelMap->width(), PanelMap->height());
    FEarth1->show();
}

void TFflotar::PanelMapResize()
{
    if (FEarth1 && FEarth1->parentWidget())
        FitMapForm();
}

bool TFflotar::eventFilter(QObject *watched, QEvent *event)
{
    // The map is refitted at every resize of its panel.
    if (watched == PanelMap && event->type() == QEvent::Resize)
        PanelMapResize();
    // The slider acts once the mouse lets it go, on the position it has then.
    if (watched == esim && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, &TFflotar::esimMouseUp);
    return QWidget::eventFilter(watched, event);
}

// ---- settings and shutdown ----------------------------------------------------

void TFflotar::SetPanelSelectWidth(int w)
{
    m_panelSelectWidth = w;
    // The total is at least w + 400. Example: a splitter 300 px wide and w = 180 give a total of
    // 580, with sizes 180 and 400.
    const int total = std::max(MapSplitter->width(), w + 400);
    MapSplitter->setSizes({w, std::max(1, total - w)});
}

void TFflotar::SetPanelGridPostankiWidth(int w)
{
    m_panelGridPostankiWidth = w;
    const int total = std::max(ReportSplitter->width(), w + 400);
    ReportSplitter->setSizes({w, std::max(1, total - w)});
}

void TFflotar::RefreshBtnMax()
{
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // Image 3 is shown when the window is normal; image 1 when it is maximized, minimized or full
    // screen.
    BtnMax->setIdlePicture(ImageList1[normal ? 3 : 1]);
}

void TFflotar::SaveSettings()
{
    IniFile &ini = SettingsFile();
    ini.writeString(QStringLiteral("SORTSAVE"), QStringLiteral("ORDER"), SortOrder);
    ini.writeString(QStringLiteral("SORTSAVE"), QStringLiteral("FIELDNAME"), SortField);
    ini.writeString(QStringLiteral("POSTANKI"), QStringLiteral("IDNAPRAVA"), Eidnaprava->text());
    ini.writeString(QStringLiteral("POSTANKI"), QStringLiteral("OPIS"), lopis->text());
    ini.writeInteger(QStringLiteral("POSTANKI"), QStringLiteral("SPLIT"), PanelGridPostankiWidth());
    // While the map window has tag 1, its own saved width is written. Any width under 50 is stored
    // as 100.
    int width = (FEarth1 && Tag(FEarth1) == 1) ? FEarth1->SavedSelectWidth : PanelSelectWidth();
    if (width < 50)
        width = 100;
    ini.writeInteger(QStringLiteral("PANELSELECT"), QStringLiteral("WIDTH"), width);
    const Qt::WindowStates st = windowState();
    // A minimized window writes no state, so the stored one is kept.
    if (!(st & Qt::WindowMinimized))
        ini.writeString(QStringLiteral("FLOTARSTATE"), QStringLiteral("STATE"),
                        (st & Qt::WindowMaximized) ? QStringLiteral("wsMaximized") : QStringLiteral("wsNormal"));
    SaveSettingsFile();
}

bool TFflotar::UnsavedWorkLetGo()
{
    // A template's unsaved text is asked about before the program ends with
    // its designer; "cancel" keeps both.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *designer = qobject_cast<report::ReportDesigner *>(w);
        // close() returns false when the user cancels the designer's question; that designer is
        // brought forward and the shutdown stops.
        if (designer && designer->isVisible() && !designer->close()) {
            designer->raise();
            designer->activateWindow();
            return false;
        }
    }
    if (Fset) {
        try {
            // An exception from the question is shown and stops the shutdown, just as a cancel
            // does.
            Fset->askUnsavedPoints();
        } catch (const std::exception &e) {
            showMessage(QStringLiteral("napaka: ") + QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

void TFflotar::btncloseClick()
{
    if (!UnsavedWorkLetGo())
        return;
    // Errors while stopping are swallowed, so the program always ends after the question has been
    // answered.
    try {
        if (FEarth1) {
            FEarth1->tstanje->stop();
            FEarth1->googleTimer->stop();
        }
        tsimulacija->stop();
        Timer->stop();
        timerMasterDetail->stop();
        if (Fsporocila)
            Fsporocila->Timer1->stop();
        SaveSettings();
        FreeWorkerThreads();
    } catch (...) {
    }
    ApplicationTerminate();
}

bool TFflotar::FreeWorkerThreads()
{
    // Releasing a component with a running worker detaches the worker.
    DetachSqlRequests(this);
    for (TBMDThread **t : {&t1, &t2, &t3, &t4}) {
        // Each pointer is set to null after the delete, so a second call, as from the destructor
        // after btncloseClick, deletes nothing twice.
        delete *t;
        *t = nullptr;
    }
    if (Fsporocila) {
        for (TBMDThread **t : {&Fsporocila->t1, &Fsporocila->t2, &Fsporocila->t3, &Fsporocila->t4}) {
            delete *t;
            *t = nullptr;
        }
    }
    if (radvance) {
        for (TBMDThread **t : {&radvance->t1, &radvance->t2, &radvance->t3}) {
            delete *t;
            *t = nullptr;
        }
    }
    return true;
}

void TFflotar::closeEvent(QCloseEvent *event)
{
    // An ignored event keeps the window open and saves nothing.
    if (!UnsavedWorkLetGo()) {
        event->ignore();
        return;
    }
    SaveSettings();
    QWidget::closeEvent(event);
    // The program ends with its main window, also while another window is open.
    ApplicationTerminate();
}

// ---- window chrome --------------------------------------------------------------

QString TFflotar::ServerHost() const
{
    // The host comes from the user record's Ip, the configured service host, and the WAN and local
    // address edits.
    return remoting::serverHost(Cusr->FieldByName(QStringLiteral("Ip"))->AsString(), appConfig().serviceHost,
                                EwanIP->text(), ElocalIp->text());
}

remoting::ServiceCall TFflotar::PrepareCall(const std::shared_ptr<remoting::ServiceLink> &link) const
{
    // Each call is prepared again, so a changed address edit is used by the next request.
    return remoting::ServiceCall::prepare(link, ServerHost(), appConfig().accessCode);
}

void TFflotar::WMSysCommandRestore()
{
    // Acts as a toggle: maximized becomes minimized, minimized comes back maximized with a restore
    // height 30 px below the current one, and anything else becomes normal.
    if (isMaximized()) {
        showMinimized();
    } else if (isMinimized()) {
        RestorePending = true;
        RestoreHeight = height() - 30;
        showMaximized();
        BtnMax->setIdlePicture(ImageList1[1]);
    } else {
        showNormal();
    }
}

void TFflotar::changeEvent(QEvent *event)
{
    // Each activation of this window runs FormActivate.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates now = windowState();
        // Back from the taskbar: the windows minimized with the application come back too.
        if ((m_lastState & Qt::WindowMinimized) && !(now & Qt::WindowMinimized))
            RestoreMinimizedWindows();
        // Restored from the taskbar: a minimized main window comes back maximized.
        if (m_appHookInstalled && (m_lastState & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)
            && !(now & Qt::WindowMaximized) && (m_lastState & Qt::WindowMaximized)) {
            RestorePending = true;
            RestoreHeight = height() - 30;
            m_lastState = now;
            QTimer::singleShot(0, this, [this] {
                showMaximized();
                RefreshBtnMax();
            });
        } else {
            m_lastState = now;
            RefreshBtnMax();
        }
    }
    QWidget::changeEvent(event);
}

Qt::Edges TFflotar::edgesAt(const QPoint &pos) const
{
    Qt::Edges e;
    // A maximized window has no sizing frame.
    if (isMaximized())
        return e;
    // A point within kFrameMargin of two sides gets both edges, as in a corner.
    if (pos.x() < kFrameMargin)
        e |= Qt::LeftEdge;
    if (pos.x() >= width() - kFrameMargin)
        e |= Qt::RightEdge;
    if (pos.y() < kFrameMargin)
        e |= Qt::TopEdge;
    if (pos.y() >= height() - kFrameMargin)
        e |= Qt::BottomEdge;
    return e;
}

bool TFflotar::IsDragArea(const QWidget *pressed) const
{
    const QWidget *areas[] = {Image3, lrefresh, lver, imlogo, Image1, Image16};
    // Walks from the pressed child up to this window, so a press on any descendant of a drag area
    // starts a move.
    for (const QWidget *w = pressed; w && w != this; w = w->parentWidget())
        if (std::find(std::begin(areas), std::end(areas), w) != std::end(areas))
            return true;
    return false;
}

void TFflotar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const Qt::Edges e = edgesAt(at);
        // The sizing frame, else a drag from one of the drag areas.
        if (e ? windowHandle() && windowHandle()->startSystemResize(e)
              : IsDragArea(childAt(at)) && StartWindowMove()) {
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TFflotar::mouseMoveEvent(QMouseEvent *event)
{
    const Qt::Edges e = edgesAt(event->position().toPoint());
    // Corners get the diagonal cursors; a single edge gets the horizontal or vertical one.
    if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (e & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (e & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

int TFflotar::StaleMinutes() const
{
    // Rounded down. Example: 4.9 gives 4 minutes.
    return int(std::floor(Cmirovanje->value()));
}

// ---- entry points of later work -------------------------------------------------


} // namespace flotar
