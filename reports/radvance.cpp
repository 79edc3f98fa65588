// The special-reports window: its storage, the three workers and their
// completions, the pick lists' device inputs and the printed reports.
#include "radvance.h"

#include "analysisqueries.h"
#include "appconfig.h"
#include "appdir.h"
#include "chrome.h"
#include "clientdataset.h"
#include "controlsoff.h"
#include "datagrid.h"
#include "datetime.h"
#include "dblookupcombo.h"
#include "debuglog.h"
#include "devicegroups.h"
#include "fearth1.h"
#include "fflotar.h"
#include "ffilters.h"
#include "fieldrules.h"
#include "formutils.h"
#include "iecl.h"
#include "langhooks.h"
#include "machineintervals.h"
#include "numbers.h"
#include "positiontext.h"
#include "radiogroup.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "ruleedit.h"
#include "servicelink.h"
#include "stopsreport.h"
#include "toolstrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

namespace flotar {

// The window as reached from elsewhere, including GroupRule's list check; the destructor clears it
// only while it still points here.
Tradvance *radvance = nullptr;

namespace {

void showBusy(chrome::BusySpinner *s, bool on)
{
    // On shows and enables the worker's spinner; off hides and disables it.
    s->setEnabled(on);
    s->setVisible(on);
}

QString checkedText(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

bool checkedValue(const QString &v)
{
    // A stored flag reads as checked when it is "1" or "true" in any case after trimming; any
    // other text, empty included, unchecks.
    const QString t = v.trimmed();
    return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString fieldText(const TClientDataSet *ds, const char *field)
{
    const TField *f = ds ? ds->FindField(QString::fromLatin1(field)) : nullptr;
    // Empty when the dataset is absent, lacks the field, is inactive or has no rows; otherwise the
    // current row's value.
    return f && ds->Active() && !ds->IsEmpty() ? f->AsString() : QString();
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

Tradvance::Tradvance(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("radvance"));
    setWindowTitle(QStringLiteral("posebna poročila"));
    resize(960, 600);
    iEcl = new TiEcl(this);
    iEcl->setObjectName(QStringLiteral("iEcl"));
    iEcl->setSetPropFromReg(true);
    iEcl->CoordType = TiEcl::TCoordTypes::WGS84;
    // These steps run in this order because each uses what the earlier ones made: rules are bound
    // to editors built by the layout, and storage comes last because restoring a date or number
    // dereferences the editor's bound rule.
    setupDatasets();
    buildLayout();
    setupGrids();
    setupWorkers();
    bindRules();
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    setupStorage();
    // Saving on aboutToQuit as well as in the destructor writes the settings before quitting,
    // whether or not the destructor runs.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { SaveStorage(); });
}

Tradvance::~Tradvance()
{
    SaveStorage();
    if (Fflotar && Fflotar->rep) {
        // Each of these report dataset names is bound to nothing, so the shared report keeps no
        // dataset under them once the window is gone.
        for (const char *name : {"Efektivnost", "rin", "rogpst", "rstopdrivers", "rtemp", "rclt", "rdriver"})
            Fflotar->rep->bindDataset(QString::fromLatin1(name), nullptr);
    }
    if (radvance == this)
        radvance = nullptr;
}

void Tradvance::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show refills the group rows and the group pick list, so group changes made while the
    // window was hidden appear.
    GroupDataSet();
    efilters->refreshItems();
}

// A failed run leaves its tab as it was: say so, unless a press cancelled it.
void Tradvance::tellFailure(TBMDExecuteThread *thread, const QString &error)
{
    // Nothing is shown for an empty error, or for a run that cancelRunning's Stop has terminated.
    if (error.isEmpty() || thread->Terminated())
        return;
    thread->Synchronize([this, error](TBMDThread *) { showMessage(QueryFailedText(error)); });
}

void Tradvance::showMessage(const QString &text)
{
    // A set MessageHook takes every message in place of the box.
    if (TFflotar::MessageHook) {
        TFflotar::MessageHook(text);
        return;
    }
    QMessageBox::information(this, QStringLiteral("Flotar"), text);
}

// ---- storage ---------------------------------------------------------------------------------------

void Tradvance::setupStorage()
{
    // Every property lives under the "radvance" section, and all of them must be added before
    // restore runs at the end.
    fsReportsAdv.setForm(this);
    fsReportsAdv.setSection(QStringLiteral("radvance"));
    auto store = [this](const QString &name, auto get, auto set) { fsReportsAdv.addProperty(name, get, set); };
    // The placeholder text is never restored into the pick; it comes back empty.
    store(QStringLiteral("EidSelect.Text"), [this] { return EidSelect->text(); },
         [this](const QString &v) { EidSelect->setText(v == EfficiencyPlaceholder ? QString() : v); });
    for (QLineEdit *e : {EidDescr, EidSelectInput})
        store(e->objectName() + QStringLiteral(".Text"), [e] { return e->text(); },
             [e](const QString &v) { e->setText(v); });
    // Stored days and numbers come back only when their rules hold them;
    // otherwise the field keeps its own and the user is told.
    for (QDateEdit *d : {pdat, datDigit, epdo, epdo1, epod, Epod1})
        fsReportsAdv.addProperty(
            d->objectName() + QStringLiteral(".Date"), [d] { return formatDate(d->date()); },
            [d](const QString &v) { d->setDate(parseDate(v)); }, *BoundRule(d));
    // Numbers go through parseFloat and are truncated, so a stored "12.7" restores 12.
    for (QSpinBox *s : {en, Ez, ptrajanje, ptrajanje1, eradius, etedod, eteddo})
        fsReportsAdv.addProperty(
            s->objectName() + QStringLiteral(".Value"), [s] { return QString::number(s->value()); },
            [s](const QString &v) { s->setValue(int(parseFloat(v))); }, *BoundRule(s));
    // This is set before restore, which is where a stored value can be refused.
    fsReportsAdv.onRefused = [this](const QString &message) { showMessage(message); };
    for (QCheckBox *b : {cfilter, Cusr})
        store(b->objectName() + QStringLiteral(".Checked"), [b] { return checkedText(b); },
             [b](const QString &v) { b->setChecked(checkedValue(v)); });
    for (TDataGrid *g : {RxDBGrid1, RxDBGrid2, RxDBGrid3, RxDBGrid4, RxDBGrid5, RxDBGrid6, RxDBGrid7, RxDBGrid8,
                         RxDBGrid9, RxDBGrid10, RxDBGrid11})
        store(g->objectName() + QStringLiteral(".Columns"), [g] { return g->columnLayout(); },
             [g](const QString &v) { g->setColumnLayout(v); });
    // Runs once, after every property has been registered.
    fsReportsAdv.restore();
}

bool Tradvance::SaveStorage()
{
    return fsReportsAdv.save();
}

// ---- rules --------------------------------------------------------------------------------------

const FieldRule &Tradvance::DriverRule()
{
    // A driver must be non-empty, at most 30 characters and a driverID of the driver list; with no
    // main window or an inactive list, every driver is refused.
    static const FieldRule rule =
        FieldRule::text("ruleAnDriver", QStringLiteral("voznik"), 30).notEmpty().onList([](const QString &id) {
            return Fflotar && Fflotar->CdriverList->Active()
                   && Fflotar->CdriverList->LookupText(QStringLiteral("driverID"), {id}, QStringLiteral("driverID"))
                          .has_value();
        });
    return rule;
}

const FieldRule &Tradvance::GroupRule()
{
    static const FieldRule rule =
        FieldRule::text("ruleAnGroup", QStringLiteral("skupina"), 30).onList([](const QString &name) {
            if (!radvance)
                return false;
            // Asking for the groups refreshes them first, so the check sees the current groups.
            TClientDataSet *groups = radvance->GroupDataSet();
            return groups->Active()
                   && groups->LookupText(QStringLiteral("skupina"), {name}, QStringLiteral("skupina")).has_value();
        });
    return rule;
}

void Tradvance::bindRules()
{
    using F = AnalysisField;
    for (QDateEdit *d : {epod, epdo, Epod1, epdo1})
        BindRule(d, rules::ShortDate()); // the periods go out with a two-digit year
    for (QDateEdit *d : {pdat, datDigit})
        BindRule(d, IntervalDayRule());
    BindRule(Eiddevice, rules::ListedDevice());
    BindRule(efilters, GroupRule());
    for (TDBLookupCombo *pick : {EidSelect, EidSelection})
        BindRule(pick, IntervalDeviceRule());
    for (TDBLookupCombo *pick : {Edriver, RxLookupEdit1})
        BindRule(pick, DriverRule());
    // Each editor of the analysis tabs takes the rule that AnalysisRule gives its field.
    const std::pair<QWidget *, F> own[] = {
        {emaxhitrost, F::SpeedFrom}, {emaxhitrost1, F::SpeedTo}, {ptrajanje, F::StopFrom}, {ptrajanje1, F::StopTo},
        {Elocation, F::Place},       {Epos, F::Position},       {eradius, F::Radius},       {tod, F::DepartFrom},
        {tdo, F::DepartTo},          {uraod, F::HourFrom},      {urado, F::HourTo},         {tempod, F::TempFrom},
        {tempdo, F::TempTo},         {edt, F::Interval},        {eds, F::Distance},         {etedod, F::WeekFrom},
        {eteddo, F::WeekTo},
    };
    for (const auto &[editor, field] : own)
        BindRule(editor, AnalysisRule(field));
    BindRule(Ez, EfficiencyBreakRule());
    BindRule(Efact, IntervalFactorRule());
    BindRule(en, EfficiencyCountRule());
}

QList<QWidget *> Tradvance::AnalysisEditors(const QString &m) const
{
    // The driver and weekly analyses check only their own tab's fields; every other mode checks
    // the shared period plus its own fields.
    if (m == analysis::Driver)
        return {Epod1, epdo1, Edriver};
    if (m == analysis::Week)
        return {RxLookupEdit1, etedod, eteddo};
    QList<QWidget *> editors{epod, epdo};
    // The device and group picks are checked only when their boxes are ticked: Place with both
    // ticked checks epod, epdo, Eiddevice, efilters, Elocation, Epos and eradius, and Events adds
    // nothing of its own.
    if (Cusr->isChecked())
        editors << Eiddevice;
    if (cfilter->isChecked())
        editors << efilters;
    if (m == analysis::Place)
        editors << Elocation << Epos << eradius;
    else if (m == analysis::Duration)
        editors << ptrajanje << ptrajanje1;
    else if (m == analysis::Speed)
        editors << emaxhitrost << emaxhitrost1;
    else if (m == analysis::TimeOfDay)
        editors << tod << tdo;
    else if (m == analysis::Temperature)
        editors << uraod << urado << tempod << tempdo << edt;
    else if (m == analysis::Distance)
        editors << eds;
    return editors;
}

bool Tradvance::refused(const QList<QWidget *> &editors)
{
    // True when an editor refuses its value; the message goes through showMessage and the caller
    // starts nothing.
    return RefuseFirst(editors, [this](const QString &message) { showMessage(message); });
}

// ---- groups --------------------------------------------------------------------------------------

TClientDataSet *Tradvance::GroupDataSet()
{
    // The group editor's rows once it is there; until then the same rows of
    // the user record's group text, kept here.
    TClientDataSet *groups = FFilters ? FFilters->cfilters : cgroups;
    if (!FFilters) {
        // Without the group editor, cgroups is refilled on every call from the user record's
        // filters text, with its controls held off while it changes.
        ControlsOff off(cgroups);
        FillGroupRows(*cgroups, Fflotar ? fieldText(Fflotar->Cusr, "filters") : QString());
    }
    // Rebinding only when the source has changed leaves the pick list's binding alone between
    // calls.
    if (efilters->lookupDataSet() != groups)
        efilters->setLookup(groups, QStringLiteral("skupina"), QStringLiteral("skupina"));
    return groups;
}

QString Tradvance::GroupIds()
{
    const QString name = efilters->text();
    if (name.isEmpty())
        return QString();
    TClientDataSet *groups = GroupDataSet();
    const int skupina = groups->FieldIndex(QStringLiteral("skupina"));
    const int ids = groups->FieldIndex(QStringLiteral("ids"));
    // The first row whose skupaj equals the typed name gives its ids; no name or no match gives
    // empty.
    for (int r = 0; r < groups->RecordCount(); ++r)
        if (groups->TextAt(r, skupina) == name)
            return groups->TextAt(r, ids);
    return QString();
}

void Tradvance::efiltersCloseUp()
{
    if (!Fflotar)
        return;
    // The ids get a leading ';' before the free GroupIds function and GroupFilter turn them into
    // the filter applied to the device list.
    Fflotar->cnapLst->SetFilter(GroupFilter(::flotar::GroupIds(QLatin1Char(';') + GroupIds())));
    Fflotar->cnapLst->SetFiltered(true);
}

void Tradvance::cfilterClick()
{
    // Ticking applies the chosen group's filter; unticking removes any filter from the device
    // list.
    if (cfilter->isChecked()) {
        efiltersCloseUp();
    } else if (Fflotar) {
        Fflotar->cnapLst->SetFilter(QString());
        Fflotar->cnapLst->SetFiltered(false);
    }
}

QString Tradvance::DriverDevice(const TDBLookupCombo *pick) const
{
    const QString driver = pick->text();
    if (!Fflotar || driver.isEmpty())
        return QString();
    // The driver's uporabnik value; empty when there is no driver, no main window or no match.
    return Fflotar->CdriverList
        ->LookupText(QStringLiteral("driverID"), {driver}, QStringLiteral("uporabnik"))
        .value_or(QString());
}

// ---- analyses (t3) ---------------------------------------------------------------------------------

void Tradvance::setupWorkers()
{
    // Each worker gets its own link and channel, so cancelling one aborts only that worker's
    // channel.
    auto link = [](std::uint16_t port) {
        auto channel = std::make_shared<remoting::TcpChannel>(QString(), port);
        channel->setReadTimeout(200000);
        return std::make_shared<remoting::ServiceLink>(channel);
    };
    // The command line's port serves the efficiency and digital-input channels too.
    const std::uint16_t intervalsPort = CommandLinePort > 0 ? std::uint16_t(CommandLinePort) : servicePort();
    tcp1 = link(intervalsPort);
    tcp2 = link(intervalsPort);
    tcp3 = link(servicePort());
    t1 = new TBMDThread(this);
    t2 = new TBMDThread(this);
    t3 = new TBMDThread(this);

    t3->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { showBusy(pin3, true); };
    // On success the request goes to SynchroEvent3 through Synchronize; on failure the request's
    // error text is reported.
    t3->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        // A press may have cancelled the run before its request went out.
        AnalysisRequest *r = RequestOf<AnalysisRequest>(data);
        if (!r || thread->Terminated())
            return;
        if (ExecuteAnalysisRequest(*r))
            thread->Synchronize([this, r](TBMDThread *) { SynchroEvent3(*r); });
        else
            tellFailure(thread, r->error);
    };
    t3->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { showBusy(pin3, false); };

    t1->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { showBusy(pzgodovina, true); };
    t1->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        IntervalRequest *r = RequestOf<IntervalRequest>(data);
        if (!r || thread->Terminated())
            return;
        // Efficiency failures carry the service's text in queryError.
        if (ExecuteEfficiencyRequest(*r))
            thread->Synchronize([this, r](TBMDThread *) { SynchroEvent4(*r); });
        else
            tellFailure(thread, r->queryError);
    };
    t1->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { showBusy(pzgodovina, false); };

    t2->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { showBusy(pin, true); };
    t2->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        IntervalRequest *r = RequestOf<IntervalRequest>(data);
        if (!r || thread->Terminated())
            return;
        // An exception's text in error is shown even after a cancel, whereas tellFailure, used for
        // queryError, stays quiet then.
        if (ExecuteDigitalInputRequest(*r))
            thread->Synchronize([this, r](TBMDThread *) { SynchroEvent5(*r); });
        else if (!r->error.isEmpty())
            thread->Synchronize([this, r](TBMDThread *) { showMessage(r->error); });
        else
            tellFailure(thread, r->queryError);
    };
    t2->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { showBusy(pin, false); };
}

// All widget values are copied here before the worker starts, so the statement is built from one
// snapshot.
AnalysisInput Tradvance::CaptureAnalysis(const QString &mode)
{
    AnalysisInput in;
    in.mode = mode;
    const bool driverDates = mode == analysis::Driver;
    // The driver analysis has its own period boxes; every other mode reads epod and epdo.
    in.from = (driverDates ? Epod1 : epod)->date();
    in.to = (driverDates ? epdo1 : epdo)->date();
    in.singleDevice = Cusr->isChecked();
    in.device = Eiddevice->text();
    in.deviceFilter = Fflotar ? Fflotar->DeviceFilter : QString();
    in.groupOn = cfilter->isChecked();
    // Group ids are looked up only when the group filter is ticked.
    in.groupIds = in.groupOn ? GroupIds() : QString();
    in.eventIndex = eevent->currentIndex();
    in.place = Elocation->text();
    in.position = Epos->text().trimmed();
    in.radius = eradius->value();
    in.hourFrom = uraod->value();
    in.hourTo = urado->value();
    in.tempFrom = tempod->value();
    in.tempTo = tempdo->value();
    in.distance = eds->value();
    in.speedFrom = emaxhitrost->value();
    in.speedTo = emaxhitrost1->value();
    in.stopFrom = ptrajanje->value();
    in.stopTo = ptrajanje1->value();
    in.timeFrom = tod->time();
    in.timeTo = tdo->time();
    in.minutes = edt->value();
    in.driver = Edriver->text();
    in.driverDevice = DriverDevice(RxLookupEdit1);
    in.weekFrom = etedod->value();
    in.weekTo = eteddo->value();
    return in;
}

void Tradvance::startAnalysis(const QString &mode)
{
    // A press while t3 runs only cancels the run, and the next press starts anew; the checks run
    // in this order and the first that fails stops.
    if (!t3 || !Fflotar || cancelRunning(t3, tcp3) || refused(AnalysisEditors(mode)))
        return;
    const AnalysisStatement statement = BuildAnalysisStatement(CaptureAnalysis(mode), *iEcl);
    // A non-empty message means no statement was built; it is shown and nothing is sent.
    if (!statement.message.isEmpty()) {
        showMessage(statement.message);
        return;
    }
    // QueryMode changes only when a run actually starts.
    QueryMode = mode;
    AnalysisRequest request;
    request.call = Fflotar->PrepareCall(tcp3);
    request.mode = mode;
    request.sql = statement.sql;
    // The interval is kept with the request, so the temperature copy uses the value at start
    // rather than the box's later value.
    request.minutes = edt->value();
    t3->Start(std::move(request));
}

void Tradvance::btnpostClick() { startAnalysis(analysis::Place); }
void Tradvance::BtnPost1Click() { startAnalysis(analysis::Driver); }
void Tradvance::AdvGlassButton5Click() { startAnalysis(analysis::Duration); }
void Tradvance::AdvGlassButton6Click() { startAnalysis(analysis::Speed); }
void Tradvance::AdvGlassButton8Click() { startAnalysis(analysis::TimeOfDay); }
void Tradvance::AdvGlassButton10Click() { startAnalysis(analysis::Temperature); }
void Tradvance::AdvGlassButton11Click() { startAnalysis(analysis::Events); }
void Tradvance::AdvGlassButton12Click() { startAnalysis(analysis::Distance); }

void Tradvance::AdvGlassButton9Click()
{
    // The weekly analysis needs the driver's default device; without one, the user is asked to
    // edit the driver list.
    if (DriverDevice(RxLookupEdit1).isEmpty()) {
        showMessage(QStringLiteral("privzeta naprava za uporabnika ni definira, uredite seznam voznikov"));
        return;
    }
    startAnalysis(analysis::Week);
}

void Tradvance::SynchroEvent3(AnalysisRequest &r)
{
    // Marked completed before anything else, even when the main window is gone or the copy throws.
    r.completed = true;
    if (!Fflotar)
        return;
    try {
        Fflotar->Setdata(r.reply, Cpst);
        // The reply is parsed into Cpst and ordered newest first, then copied into the mode's own
        // dataset.
        OrderNewestFirst(*Cpst);
        const QString &m = r.mode;
        if (m == analysis::Events)
            CopyAnalysisRows(*Cpst, *Cioevents);
        else if (m == analysis::Temperature)
            CopyTemperatureRows(*Cpst, *ctemp, r.minutes);
        else if (m == analysis::Week)
            CopyAnalysisRows(*Cpst, *ct);
        else if (m == analysis::Distance)
            CopyAnalysisRows(*Cpst, *cds);
        else if (m == analysis::Place)
            CopyStopRows(*Cpst, *Clogpst2x);
        else if (m == analysis::Driver)
            CopyStopRows(*Cpst, *Clogpst2x1);
        else if (m == analysis::Duration)
            CopyStopRows(*Cpst, *Clogpst2x2);
        else if (m == analysis::Speed)
            CopyStopRows(*Cpst, *Clogpst2x3);
        else if (m == analysis::TimeOfDay)
            CopyStopRows(*Cpst, *Clogpst2x4);
        // Geocoding runs on the copied driver stops, once they are in Clogpst2x1.
        if (m == analysis::Driver)
            GeocodeDriverStops();
    } catch (const std::exception &e) {
        // A failure here is only logged, with the mode; no message is shown.
        WriteDebugLog(QStringLiteral(" radvance.SynchroEvent3 ") + r.mode + QStringLiteral(": ")
                      + QString::fromUtf8(e.what()));
    }
}

void Tradvance::GeocodeDriverStops()
{
    // Foreign stops are named only when the main window's CAbroad box is ticked; without FEarth1,
    // each lookup gives empty.
    if (!Fflotar || !Fflotar->CAbroad->isChecked())
        return;
    ControlsOff off(Clogpst2x1);
    NameForeignStops(*Clogpst2x1, [](const QString &position) {
        return FEarth1 ? FEarth1->ReverseGeocode(position) : QString();
    });
}

void Tradvance::ShowAtPosition(double lat, double lon)
{
    // Fills the place search's position and clears its name, then switches to the locations tab
    // and brings the window forward.
    Epos->setText(StopsPositionText(lat, lon));
    Elocation->clear();
    rrr->setCurrentWidget(TabAnaliza);
    PageControl1->setCurrentWidget(TabLokacije);
    show();
    raise();
    activateWindow();
}

// ---- efficiency (t1) and digital inputs (t2) --------------------------------------------------------

QString Tradvance::EfficiencyDevice() const
{
    const QString id = EidSelect->text().trimmed();
    // The placeholder text counts as no device.
    return id == EfficiencyPlaceholder ? QString() : id;
}

bool Tradvance::cancelRunning(TBMDThread *worker, const std::shared_ptr<remoting::ServiceLink> &link)
{
    // An idle worker is left alone, and false lets the caller start.
    if (!worker->Running())
        return false;
    // This press cancels the running request; the next one starts anew.
    worker->Stop();
    // True tells the caller that this press was the cancel, so nothing new starts.
    link->channel->abort();
    return true;
}

void Tradvance::runEfficiency(bool compute)
{
    if (!t1 || !Fflotar || cancelRunning(t1, tcp1))
        return;
    const QString device = EfficiencyDevice();
    // An empty device stops here without a message, unlike the digital inputs, which say so.
    if (device.isEmpty() || refused({EidSelect, pdat, Ez, Efact, en}))
        return;
    const QString refusal = EfficiencyRefusal(device, pdat->date(), Ez->value(), Efact->value(), en->value());
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // QueryMode "0" marks a computed run and "1" a read-only one.
    QueryMode = compute ? QStringLiteral("0") : QStringLiteral("1");
    IntervalRequest r;
    r.call = Fflotar->PrepareCall(tcp1);
    r.compute = compute;
    r.device = device;
    r.day = pdat->date();
    // One factor text feeds both the parameters and the statement, so both carry the same four
    // decimals.
    const QString factor = FactorText(Efact->value());
    r.parameters = EfficiencyParameters(Ez->value(), factor, en->value(), eavg->isChecked());
    r.sql = EfficiencyStatement(device, r.day, factor);
    t1->Start(std::move(r));
}

void Tradvance::BtnCalcShowClick()
{
    runEfficiency(true);
}

void Tradvance::BtnShowClick()
{
    runEfficiency(false);
}

void Tradvance::SynchroEvent4(IntervalRequest &r)
{
    if (!Fflotar)
        return;
    Fflotar->Setdata(r.reply, cs1);
    // The reply is parsed into cs1, and its rows are copied into cs.
    CopyAnalysisRows(*cs1, *cs);
}

void Tradvance::runDigitalInputs(bool compute)
{
    if (!t2 || !Fflotar || cancelRunning(t2, tcp2))
        return;
    const QString device = EidSelectInput->text().trimmed();
    if (device.isEmpty()) {
        showMessage(QStringLiteral("izberite napravo"));
        return;
    }
    if (refused({datDigit, Efact}))
        return;
    const QString refusal = DigitalInputRefusal(device, datDigit->date(), Efact->value());
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // "00" and "11" keep the digital-input runs apart from the efficiency modes "0" and "1".
    QueryMode = compute ? QStringLiteral("00") : QStringLiteral("11");
    IntervalRequest r;
    r.call = Fflotar->PrepareCall(tcp2);
    r.compute = compute;
    r.device = device;
    r.day = datDigit->date();
    // Only index 1 picks the second input; 0, or no choice (-1), means the first.
    r.input = Einput->itemIndex() == 1 ? 1 : 0;
    r.sql = DigitalInputStatement(device, r.day, r.input, evr->itemIndex() == 1, FactorText(Efact->value()));
    t2->Start(std::move(r));
}

void Tradvance::AdvGlassButton2Click()
{
    runDigitalInputs(true);
}

void Tradvance::AdvGlassButton1Click()
{
    runDigitalInputs(false);
}

void Tradvance::SynchroEvent5(IntervalRequest &r)
{
    if (!Fflotar)
        return;
    Fflotar->Setdata(r.reply, in1);
    CopyAnalysisRows(*in1, *inn);
}

void Tradvance::ShowDeviceInputs()
{
    if (!Fflotar)
        return;
    const TClientDataSet *devices = Fflotar->Cnaprave;
    // All three values come from the device list's current row; with no row they are empty, and
    // the input names then fall back to "vhod 1" and "vhod 2".
    EidSelectInput->setText(fieldText(devices, "idnaprava"));
    EidDescr->setText(fieldText(devices, "opis"));
    const QStringList names = DigitalInputNames(fieldText(devices, "params"));
    Einput->setItemText(0, names.value(0));
    Einput->setItemText(1, names.value(1));
}

// ---- printing ---------------------------------------------------------------------------------------

SpecialReportInput Tradvance::printInput(SpecialReport report) const
{
    SpecialReportInput in;
    in.partner = Fflotar ? Fflotar->Lpartner->text() : QString();
    // Without the main window, no device caption is given.
    auto listed = [](const QString &id) {
        return Fflotar ? ListedDeviceCaption(*Fflotar->cnap, id) : std::nullopt;
    };
    // Each report gets only its own tab's values; every report not named here reads the analysis
    // tab's shared fields.
    switch (report) {
    case SpecialReport::Efficiency:
        in.day = pdat->date();
        in.device = listed(EfficiencyDevice());
        break;
    case SpecialReport::DigitalInputs:
        in.day = datDigit->date();
        in.inputOn = evr->itemIndex() == 1;
        in.inputName = Einput->itemText(Einput->itemIndex());
        in.device = listed(EidSelectInput->text());
        break;
    case SpecialReport::DriverStops:
        in.from = Epod1->date();
        in.to = epdo1->date();
        in.driver = Edriver->text();
        break;
    default:
        in.from = epod->date();
        in.to = epdo->date();
        in.location = Elocation->text();
        in.position = Epos->text();
        in.radius = eradius->value();
        in.singleDevice = Cusr->isChecked();
        // The device caption is sent only when a single device was chosen.
        if (in.singleDevice)
            in.device = listed(Eiddevice->text());
        in.weekFrom = etedod->value();
        in.weekTo = eteddo->value();
        in.hourFrom = uraod->value();
        in.hourTo = urado->value();
        in.tempFrom = tempod->value();
        in.tempTo = tempdo->value();
        in.minutes = edt->value();
        break;
    }
    return in;
}

void Tradvance::PrintSpecialReport(SpecialReport kind, bool design)
{
    if (!Fflotar || !Fflotar->rep)
        return;
    // The report prints what its boxes show, or is refused with the box.
    using K = SpecialReport;
    // Only the boxes the report prints are checked: temperature checks its hours, temperatures and
    // interval, and the other analysis reports check the period and radius.
    const QList<QWidget *> printed = kind == K::Efficiency      ? QList<QWidget *>{pdat}
                                     : kind == K::DigitalInputs  ? QList<QWidget *>{datDigit}
                                     : kind == K::DriverStops    ? QList<QWidget *>{Epod1, epdo1}
                                     : kind == K::WeeklyActivity ? QList<QWidget *>{etedod, eteddo}
                                     : kind == K::Temperature ? QList<QWidget *>{epod, epdo, uraod, urado, tempod, tempdo, edt}
                                                              : QList<QWidget *>{epod, epdo, eradius};
    if (refused(printed))
        return;
    // The open designer edits the same report: its unsaved text is asked
    // about before anything is loaded, and kept on "cancel".
    if (design && DesignerWindow && !DesignerWindow->close()) {
        DesignerWindow->raise();
        return;
    }
    report::Report &rep = *Fflotar->rep;
    const QString name = SpecialReportName(kind);
    QString path = SpecialReportFile(kind, appDir(), LngCode);
    // An absent template refuses printing; the designer instead starts an empty report under the
    // report's name in the application folder.
    if (!QFileInfo::exists(path)) {
        // Printing another report's layout would pass for this one.
        if (!design) {
            showMessage(QStringLiteral("Report ne obstaja: ") + name);
            return;
        }
        rep.clear();
        path = QDir(appDir()).filePath(name);
    } else {
        // The designer opens on a faulty template and shows its fault itself.
        QString fault;
        // A failed load blocks printing but not the designer.
        if (report::loadTemplate(rep, path, &fault) == report::TemplateLoad::Failed && !design) {
            showMessage(fault);
            return;
        }
    }
    // "rdriver" reads the driver list's current row: the driver of the tab.
    const TDBLookupCombo *driver = kind == SpecialReport::WeeklyActivity ? RxLookupEdit1
                                   : kind == SpecialReport::DriverStops ? Edriver
                                                                        : nullptr;
    // Locating the driver moves the list's current row before the variables are set and the report
    // reads it.
    if (driver && !driver->text().isEmpty())
        Fflotar->CdriverList->Locate(QStringLiteral("driverID"), driver->text());
    // Variables from an earlier report are cleared, so none of them carries into this one.
    rep.clearVariables();
    for (const auto &[variable, value] : SpecialReportValues(kind, printInput(kind))) {
        // Doubles stay numeric; every other value is passed as its toString text.
        if (value.typeId() == QMetaType::Double)
            rep.setVariable(variable, value.toDouble());
        else
            rep.setVariable(variable, value.toString());
    }
    if (design) {
        DesignerWindow = new report::ReportDesigner(rep, path, this);
        // The designer and the preview delete themselves on close.
        DesignerWindow->setAttribute(Qt::WA_DeleteOnClose);
        DesignerWindow->show();
        return;
    }
    // Only one preview is open at a time: the old one closes before the newly prepared report is
    // shown.
    if (PreviewWindow)
        PreviewWindow->close();
    PreviewWindow = new report::ReportPreview(rep.prepare(), this);
    PreviewWindow->setAttribute(Qt::WA_DeleteOnClose);
    PreviewWindow->show();
}

} // namespace flotar
