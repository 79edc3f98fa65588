// The main window's master data: drivers, odometer readings, fuel fills,
// point-of-interest groups and points, and the partner's bulk-SMS account.
// Each dataset is filled by an ad-hoc query and refilled whole by its
// completion; edits in the windows bound to them are written through to the
// service by the before-post handlers (masterdata.h builds the SQL). Also
// here: the SMS account's save and refresh, the point-file upload, "vozni
// park" and the outside-map link of the device list.
#include "fflotar.h"

#include "adhocsql.h"
#include "appconfig.h"
#include "chrome.h"
#include "controlsoff.h"
#include "datasetmodel.h"
#include "datetime.h"
#include "dbedit.h"
#include "debuglog.h"
#include "devicegrid.h"
#include "fcounter.h"
#include "langhooks.h"
#include "masterdata.h"
#include "fieldrules.h"
#include "ruleedit.h"
#include "weblink.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <stdexcept>
#include <utility>

namespace flotar {

QString PrtId = QStringLiteral("-1");

namespace {

const QString kExceptionPrefix = QStringLiteral("Exception: ");

struct FieldDecl
{
    const char *name;
    FieldType type;
    int size;
};

TClientDataSet *makeDataSet(const char *name, std::initializer_list<FieldDecl> fields, QObject *owner)
{
    auto *ds = new TClientDataSet(QString::fromLatin1(name), owner);
    for (const FieldDecl &f : fields)
        ds->AddField(QString::fromLatin1(f.name), f.type, f.size);
    ds->CreateDataSet();
    return ds;
}

// The current row's id as text; empty on an empty dataset or a row without one.
QString currentId(const TClientDataSet *ds)
{
    if (!ds->Active() || ds->IsEmpty())
        return QString();
    const TField *id = ds->FieldByName(QStringLiteral("id"));
    return id->IsNull() ? QString() : id->AsString();
}

bool editing(const TClientDataSet *ds)
{
    return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
}

// A grid over ds whose cell editor is open: what is typed there goes to the
// row of the editor's line, whatever row a refill puts on that line.
// (A cell's editor is a shown child of the grid's viewport.)
QAbstractItemView *viewEditing(const TClientDataSet *ds)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        const auto *model = view ? qobject_cast<const TDataSetModel *>(view->model()) : nullptr;
        if (!model || model->dataSet() != ds)
            continue;
        for (const QWidget *child : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(view)) // a closed one is hidden at once, deleted later
                return view;
    }
    return nullptr;
}

// Sets a dataset's Tag for a scope and back to 0 however the scope is left.
class TagScope
{
public:
    TagScope(TClientDataSet *ds, bool on) : m_ds(on ? ds : nullptr)
    {
        if (m_ds)
            m_ds->SetTag(1);
    }
    ~TagScope()
    {
        if (m_ds)
            m_ds->SetTag(0);
    }
    TagScope(const TagScope &) = delete;
    TagScope &operator=(const TagScope &) = delete;

private:
    TClientDataSet *m_ds;
};

} // namespace

// ---- construction ---------------------------------------------------------------

void TFflotar::setupMasterData()
{
    const FieldType S = FieldType::String, I = FieldType::Integer, F = FieldType::Float, D = FieldType::Date;
    CdriverList = makeDataSet("CdriverList",
                              {{"id", I, 0}, {"driverID", S, 30}, {"driverDescr", S, 30}, {"emso", S, 20},
                               {"uporabnik", S, 20}},
                              this);
    Cvoziladat = makeDataSet("Cvoziladat", {{"id", I, 0}, {"uporabnik", S, 20}, {"datum", D, 0}, {"stevec", I, 0}},
                             this);
    CvoziladatG = makeDataSet("CvoziladatG", {{"id", I, 0}, {"uporabnik", S, 20}, {"datum", D, 0}, {"gorivo", F, 0}},
                              this);
    Cpoih = makeDataSet("Cpoih",
                        {{"id", I, 0}, {"prtID", I, 0}, {"groupID", I, 0}, {"Description", S, 30},
                         {"reportAct", I, 0}, {"replaceAddress", I, 0}},
                        this);
    cpoi = makeDataSet("cpoi",
                       {{"wx", F, 0},      {"wy", F, 0},       {"dist", F, 0},     {"opis1", S, 50},
                        {"par1", S, 50},   {"par2", S, 50},    {"gkx", I, 0},      {"gky", I, 0},
                        {"naslov", S, 200}, {"posta", S, 100}, {"kraj", S, 200},   {"id", I, 0},
                        {"prtID", I, 0},   {"groupID", I, 0},  {"barcode", S, 30}, {"posta_n", S, 100},
                        {"par3", S, 50},   {"prtKey", S, 20}},
                       this);
    csms = makeDataSet("csms",
                       {{"ID", I, 0}, {"smsUN", S, 20}, {"smsPW", S, 20}, {"bulkState", S, 30}, {"bulkTime", S, 20}},
                       this);
    // Only the user's vehicles: the service would store any text.
    SetRules(*Cvoziladat, {{"uporabnik", rules::ListedDevice()},
                           {"datum", rules::FleetDay()},
                           {"stevec", rules::Odometer()}});
    SetRules(*CvoziladatG, {{"uporabnik", rules::ListedDevice()},
                            {"datum", rules::FleetDay()},
                            {"gorivo", rules::FuelLitres()}});
    SetRules(*CdriverList, {{"driverDescr", rules::DriverName()},
                            {"emso", rules::DriverEmso()},
                            {"uporabnik", rules::DriverDevice()}});
    SetRules(*Cpoih, {{"groupID", rules::PoiGroupNumber()},
                      {"Description", rules::PoiGroupName()},
                      {"reportAct", rules::PoiReportAct()},
                      {"replaceAddress", rules::PoiReplaceAddress()}});
    // In a point of interest wx is the latitude and wy the longitude.
    SetRules(*cpoi, {{"wx", rules::Latitude()},
                     {"wy", rules::Longitude()},
                     {"dist", rules::PoiRadius()},
                     {"opis1", rules::PoiDescription()},
                     {"par1", rules::PoiParameter1()},
                     {"par2", rules::PoiParameter2()},
                     {"naslov", rules::PoiAddress()},
                     {"posta", rules::PoiPost()},
                     {"kraj", rules::PoiPlace()},
                     {"barcode", rules::PoiBarcode()},
                     {"posta_n", rules::PoiPostName()},
                     {"par3", rules::PoiParameter3()},
                     {"prtKey", rules::PoiPartnerKey()}});
    SetRules(*csms, {{"smsUN", rules::SmsUser()}, {"smsPW", rules::SmsPassword()}});
    // A refill held back while the user edited its list runs once the edit has ended.
    for (TClientDataSet *ds : {CdriverList, Cvoziladat, CvoziladatG, Cpoih, cpoi, csms}) {
        auto ended = [this, ds] {
            if (m_heldRefills.contains(ds))
                QTimer::singleShot(0, this, [this, ds] { releaseRefill(ds); });
        };
        connect(ds, &TClientDataSet::changed, this, ended);
        connect(ds, &TClientDataSet::rowChanged, this, ended);
        connect(ds, &TClientDataSet::scrolled, this, ended);
    }
    dDriverList = new TDataSetModel(CdriverList, this);
    dVoziladat = new TDataSetModel(Cvoziladat, this);
    DvozilaDatG = new TDataSetModel(CvoziladatG, this);
    Dpoih = new TDataSetModel(Cpoih, this);
    Dpoi = new TDataSetModel(cpoi, this);
    dsms = new TDataSetModel(csms, this);

    Cvoziladat->BeforePost = [this](TClientDataSet &, DataSetState s) { CvoziladatBeforePost(s); };
    CvoziladatG->BeforePost = [this](TClientDataSet &, DataSetState s) { CvoziladatGBeforePost(s); };
    Cpoih->BeforePost = [this](TClientDataSet &, DataSetState s) { CpoihBeforePost(s); };
    cpoi->BeforePost = [this](TClientDataSet &, DataSetState s) { CpoiBeforePost(s); };
    // Before the login posts the user record.
    Cusr->AfterPost = [this](TClientDataSet &, DataSetState) {
        const QString prt = Cusr->FieldByName(QStringLiteral("prtID"))->AsString();
        PrtId = prt.isEmpty() ? QStringLiteral("-1") : prt;
    };

    tsms = new QTimer(this);
    tsms->setObjectName(QStringLiteral("tsms"));
    tsms->setInterval(30000);
    connect(tsms, &QTimer::timeout, this, &TFflotar::tsmsTimer);
    tsms->start();

    // Settings page: the bulk-SMS account and the fleet book.
    GroupBulkSms = new QGroupBox(QStringLiteral("bulk SMS"), Tabnastavitve);
    GroupBulkSms->setObjectName(QStringLiteral("GroupBulkSms"));
    auto *form = new QFormLayout(GroupBulkSms);
    auto dbEdit = [this](const char *name, const char *field, bool readOnly) {
        auto *e = new TDBEdit(GroupBulkSms);
        e->setObjectName(QString::fromLatin1(name));
        e->setField(csms, QString::fromLatin1(field));
        e->setReadOnly(readOnly);
        return e;
    };
    EprtID = dbEdit("EprtID", "ID", true);
    EbulkState = dbEdit("EbulkState", "bulkState", true);
    EbulkTime = dbEdit("EbulkTime", "bulkTime", true);
    EsmsUN = dbEdit("EsmsUN", "smsUN", false);
    EsmsPW = dbEdit("EsmsPW", "smsPW", false);
    EsmsPW->setEchoMode(QLineEdit::Password);
    EsmsPW->setStyleSheet(QStringLiteral("lineedit-password-character: 88")); // "X"
    // Named captions, so that the language table reaches them.
    auto row = [&](const char *name, const QString &caption, QWidget *field) {
        auto *l = new QLabel(caption, GroupBulkSms);
        l->setObjectName(QString::fromLatin1(name));
        form->addRow(l, field);
    };
    row("LSmsPrtId", QStringLiteral("prt ID"), EprtID);
    row("LSmsState", QStringLiteral("bulk stanje"), EbulkState);
    row("LSmsTime", QStringLiteral("čas"), EbulkTime);
    row("LSmsUser", QStringLiteral("SMS uporabnik"), EsmsUN);
    row("LSmsPassword", QStringLiteral("SMS geslo"), EsmsPW);
    auto *smsButtons = new QHBoxLayout;
    btnosvezi = new chrome::GlassButton(QStringLiteral("osveži"), GroupBulkSms);
    btnosvezi->setObjectName(QStringLiteral("btnosvezi"));
    btnpotrdi = new chrome::GlassButton(QStringLiteral("potrdi"), GroupBulkSms);
    btnpotrdi->setObjectName(QStringLiteral("btnpotrdi"));
    smsButtons->addStretch();
    smsButtons->addWidget(btnosvezi);
    smsButtons->addWidget(btnpotrdi);
    form->addRow(smsButtons);
    connect(btnosvezi, &QAbstractButton::clicked, this, &TFflotar::btnosveziClick);
    connect(btnpotrdi, &QAbstractButton::clicked, this, &TFflotar::btnpotrdiClick);
    btnVozniPark = new chrome::GlassButton(QStringLiteral("vozni park"), Tabnastavitve);
    btnVozniPark->setObjectName(QStringLiteral("btnVozniPark"));
    connect(btnVozniPark, &QAbstractButton::clicked, this, &TFflotar::btnVozniParkClick);
    btnVozniPark->setMinimumWidth(150);
    GroupBulkSms->setMaximumWidth(480);
    // Below the page's buttons, in place of its closing stretch, scrolled, so
    // that the page does not make the window's least height any greater.
    if (auto *page = qobject_cast<QBoxLayout *>(Tabnastavitve->layout())) {
        const int last = page->count() - 1;
        if (last >= 0 && page->itemAt(last)->spacerItem())
            delete page->takeAt(last);
        auto *scroll = new QScrollArea(Tabnastavitve);
        scroll->setObjectName(QStringLiteral("ScrollMasterData"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *inner = new QWidget(scroll);
        auto *lay = new QVBoxLayout(inner);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(btnVozniPark);
        row->addStretch();
        lay->addLayout(row);
        auto *groups = new QHBoxLayout;
        if (GroupUser)
            groups->addWidget(GroupUser, 0, Qt::AlignTop);
        groups->addWidget(GroupBulkSms, 0, Qt::AlignTop);
        groups->addStretch();
        lay->addLayout(groups);
        lay->addStretch();
        scroll->setWidget(inner);
        page->addWidget(scroll, 1);
    }

    // The device list's context menu.
    PopupMenu1 = new QMenu(GridSelect);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    googlelokacija1 = PopupMenu1->addAction(QStringLiteral("google lokacija"));
    googlelokacija1->setObjectName(QStringLiteral("googlelokacija1"));
    connect(googlelokacija1, &QAction::triggered, this, &TFflotar::googlelokacija1Click);
    GridSelect->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridSelect, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(GridSelect->viewport()->mapToGlobal(pos)); });
}

// ---- loads and refills --------------------------------------------------------------

void TFflotar::LoadDrivers()
{
    const QString sql = DriversQuery(Cusr->FieldByName(QStringLiteral("goupDrivers"))->AsString());
    if (!sql.isEmpty())
        StartSqlQuery(sql, [this](TBMDThread *r) { DriversLoaded(r); }, loadFailure());
}

void TFflotar::LoadPartner()
{
    const QString sql = PartnerQuery(Cusr->FieldByName(QStringLiteral("prtID"))->AsString());
    if (!sql.isEmpty())
        StartSqlQuery(
            sql,
            [this](TBMDThread *r) {
                m_partnerFailTold = false;
                PartnerLoaded(r);
            },
            loadFailure(&m_partnerFailTold));
}

void TFflotar::LoadVehicleCounters()
{
    const QString sql = VehicleDataQuery(DeviceIds, 1);
    if (!sql.isEmpty())
        StartSqlQuery(sql, [this](TBMDThread *r) { CountersLoaded(r); }, loadFailure());
}

void TFflotar::LoadFuelEntries()
{
    const QString sql = VehicleDataQuery(DeviceIds, 2);
    if (!sql.isEmpty())
        StartSqlQuery(sql, [this](TBMDThread *r) { FuelLoaded(r); }, loadFailure());
}

void TFflotar::LoadPoiGroups()
{
    StartSqlQuery(PoiGroupsQuery(PrtId), [this](TBMDThread *r) { PoiGroupsLoaded(r); }, loadFailure());
}

void TFflotar::LoadPois()
{
    const QString group = Cpoih->IsEmpty() ? QString() : Cpoih->FieldByName(QStringLiteral("groupID"))->AsString();
    const QString sql = PoisQuery(PrtId, group);
    if (!sql.isEmpty())
        StartSqlQuery(sql, [this](TBMDThread *r) { PoisLoaded(r); }, loadFailure());
}

// A load that fails leaves its list as it was: said, so that an outage is
// not read as an empty list. With told (a load the timer repeats) it is said
// once until the load answers again.
SqlFailureProc TFflotar::loadFailure(bool *told)
{
    return [this, told](TBMDThread *, const QString &error) {
        if (told && std::exchange(*told, true))
            return;
        showMessage(QueryFailedText(error));
    };
}

bool TFflotar::refillWaits(TClientDataSet *target) const
{
    return editing(target) || m_writesRunning.value(target) > 0 || viewEditing(target);
}

void TFflotar::holdRefill(TClientDataSet *target, MasterLoad load)
{
    m_heldRefills.insert(target, load);
    // A cell editor that closes without a change says nothing to the dataset.
    QAbstractItemView *view = viewEditing(target);
    if (!view)
        return;
    QList<QAbstractItemDelegate *> delegates{view->itemDelegate()};
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (QAbstractItemDelegate *d = view->itemDelegateForColumn(c); d && !delegates.contains(d))
            delegates << d;
    for (QAbstractItemDelegate *d : delegates)
        if (d)
            connect(d, &QAbstractItemDelegate::closeEditor, this, [this, target] { releaseRefill(target); },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void TFflotar::releaseRefill(TClientDataSet *target)
{
    if (!m_heldRefills.contains(target) || refillWaits(target))
        return;
    const MasterLoad load = m_heldRefills.take(target);
    (this->*load)(); // asked again: the rows may have changed meanwhile
}

void TFflotar::refill(TClientDataSet *target, TBMDThread *request, bool tagged, bool relocate, MasterLoad load)
{
    TClientDataSet *rows = request->cs;
    if (!rows || !rows->Active())
        return;
    // Under an open edit the rows would move under the typing; while a write
    // runs the reply may lack the row it stores.
    if (refillWaits(target)) {
        holdRefill(target, load);
        return;
    }
    m_heldRefills.remove(target);
    try {
        const QString keep = currentId(target);
        ControlsOff off(target);
        TagScope tag(target, tagged);
        {
            // The service's rows as they are stored, also one from before a rule.
            TClientDataSet::RulesOff rulesOff(target);
            target->EmptyDataSet();
            for (rows->First(); !rows->Eof(); rows->Next()) {
                target->Append();
                CopyRecordFields(rows, target, false);
                target->Post();
            }
        }
        if (relocate) {
            // A row without an id is the one the user inserted: the same row,
            // stored now, with the id the service gave it.
            QString id = keep;
            auto inserted = m_insertedRows.find(target);
            if (inserted != m_insertedRows.end()) {
                if (keep.isEmpty() || keep == inserted->cursorId) {
                    id = FindInsertedRow(*target, *inserted);
                    if (id.isEmpty())
                        id = inserted->cursorId; // the reply was asked for before the insert ran
                } else {
                    inserted = m_insertedRows.end(); // the user has moved on
                }
            }
            if (!id.isEmpty())
                target->Locate(QStringLiteral("id"), id.toLongLong());
            if (inserted != m_insertedRows.end() && FindInsertedRow(*target, *inserted).isEmpty())
                inserted->cursorId = currentId(target); // sought again by the next refill
            else
                m_insertedRows.remove(target);
        }
    } catch (const std::exception &e) {
        WriteDebugLog(QStringLiteral(" flotar.refill ") + target->Name() + QStringLiteral(": ")
                      + QString::fromUtf8(e.what()));
    }
}

void TFflotar::DriversLoaded(TBMDThread *request)
{
    refill(CdriverList, request, false, true, &TFflotar::LoadDrivers);
}

void TFflotar::PartnerLoaded(TBMDThread *request)
{
    // A reply that comes while the user types into the account waits for
    // the typing to end ("osveži" drops the typing before it asks).
    refill(csms, request, false, false, &TFflotar::LoadPartner);
}

void TFflotar::CountersLoaded(TBMDThread *request)
{
    refill(Cvoziladat, request, true, true, &TFflotar::LoadVehicleCounters);
}

void TFflotar::FuelLoaded(TBMDThread *request)
{
    refill(CvoziladatG, request, true, true, &TFflotar::LoadFuelEntries);
}

void TFflotar::PoiGroupsLoaded(TBMDThread *request)
{
    refill(Cpoih, request, true, true, &TFflotar::LoadPoiGroups);
}

void TFflotar::PoisLoaded(TBMDThread *request)
{
    refill(cpoi, request, true, true, &TFflotar::LoadPois);
}

// ---- deletes ---------------------------------------------------------------------

namespace {

void startDelete(TFflotar *f, const QString &table, const TClientDataSet *ds)
{
    const QString sql = DeleteByIdStatement(table, currentId(ds));
    if (sql.isEmpty())
        return;
    StatementDone = 0;
    f->StartSqlStatement(sql, [f](TBMDThread *r) { f->DeleteFinished(r); });
}

} // namespace

void TFflotar::DeleteCounterEntry()
{
    startDelete(this, QStringLiteral("voziladat"), Cvoziladat);
}

void TFflotar::DeleteFuelEntry()
{
    startDelete(this, QStringLiteral("voziladat"), CvoziladatG);
}

void TFflotar::DeletePoi()
{
    startDelete(this, QStringLiteral("poi"), cpoi);
}

// ---- write-through ------------------------------------------------------------------

void TFflotar::startWrite(TClientDataSet *target, const QString &sql, DataSetState state, MasterLoad reload)
{
    if (sql.isEmpty())
        return;
    const bool insert = state == DataSetState::Insert;
    // Asked for by the refill that brings it, by the values it is written with.
    if (insert)
        m_insertedRows.insert(target, RecordInserted(*target));
    ++m_writesRunning[target];
    // As StartSqlStatement, but a write that does not start must not hold refills back.
    const bool started =
        StartSqlRequest(this, PrepareCall(NewSqlLink(servicePort())), sql, QStringLiteral("sql"),
                        [this, target, insert, reload](TBMDThread *r) {
                            StatementFinished(r);
                            const bool stored = r->SqlR == QLatin1String("0");
                            if (insert && !stored)
                                m_insertedRows.remove(target);
                            writeEnded(target, reload, insert && stored);
                        });
    if (!started) {
        m_insertedRows.remove(target);
        writeEnded(target, reload, false);
    }
}

void TFflotar::writeEnded(TClientDataSet *target, MasterLoad reload, bool reloadNow)
{
    if (--m_writesRunning[target] <= 0)
        m_writesRunning.remove(target);
    if (reloadNow) {
        m_heldRefills.remove(target);
        (this->*reload)(); // the new row's id
    } else {
        releaseRefill(target);
    }
}

void TFflotar::CvoziladatBeforePost(DataSetState state)
{
    if (Cvoziladat->Tag() == 1)
        return;
    const QDate today = fromDayCount(Now()).date();
    startWrite(Cvoziladat, CounterStatement(*Cvoziladat, state, today), state, &TFflotar::LoadVehicleCounters);
}

void TFflotar::CvoziladatGBeforePost(DataSetState state)
{
    if (CvoziladatG->Tag() == 1)
        return;
    const QDate today = fromDayCount(Now()).date();
    startWrite(CvoziladatG, FuelStatement(*CvoziladatG, state, today), state, &TFflotar::LoadFuelEntries);
}

void TFflotar::CpoihBeforePost(DataSetState state)
{
    if (Cpoih->Tag() == 1)
        return;
    // The list shows the partner's groups only.
    if (state == DataSetState::Insert)
        SetNewPoiGroupKeys(*Cpoih, PrtId);
    startWrite(Cpoih, PoiGroupStatement(*Cpoih, state), state, &TFflotar::LoadPoiGroups);
}

QString TFflotar::chosenPoiGroup() const
{
    // A group not stored yet has no points on the service.
    if (editing(Cpoih) || currentId(Cpoih).isEmpty())
        return QString();
    return Cpoih->FieldByName(QStringLiteral("groupID"))->AsString();
}

void TFflotar::CpoiBeforePost(DataSetState state)
{
    if (cpoi->Tag() == 1)
        return;
    // The list shows the points of the partner's chosen group only.
    if (state == DataSetState::Insert)
        SetNewPoiKeys(*cpoi, PrtId, chosenPoiGroup());
    FillPoiDefaults(*cpoi);
    startWrite(cpoi, PoiStatement(*cpoi, state), state, &TFflotar::LoadPois);
}

void TFflotar::UpdateDriver(const QString &description, const QString &emso, const QString &defaultDevice)
{
    try {
        const QString sql = DriverUpdateStatement(currentId(CdriverList), description, emso, defaultDevice,
                                                  formatDateTime(Now()));
        if (sql.isEmpty())
            return;
        // A refused save is said before the reload shows the stored row again.
        ++m_writesRunning[CdriverList];
        const bool started = StartSqlRequest(this, PrepareCall(NewSqlLink(servicePort())), sql,
                                             QStringLiteral("sql"), [this](TBMDThread *r) {
                                                 if (r->SqlR != QLatin1String("0"))
                                                     showMessage(kExceptionPrefix + r->SqlR);
                                                 writeEnded(CdriverList, &TFflotar::LoadDrivers, true);
                                             });
        if (!started)
            writeEnded(CdriverList, &TFflotar::LoadDrivers, false);
    } catch (const EFieldRefused &e) {
        showMessage(e.message()); // a value the service cannot hold: nothing sent
    } catch (const std::exception &e) {
        showMessage(kExceptionPrefix + QString::fromUtf8(e.what()));
    }
}

// ---- SMS account ----------------------------------------------------------------------

void TFflotar::tsmsTimer()
{
    if (Cusr->FieldByName(QStringLiteral("prtID"))->AsString().isEmpty())
        return;
    // Not while the user edits the account: the refill would undo the typing.
    if (editing(csms))
        return;
    LoadPartner();
}

void TFflotar::btnosveziClick()
{
    m_heldRefills.remove(csms); // asked for again here
    if (editing(csms))
        csms->Cancel();
    // Asked by the user: a failure is told again, though the timer told it.
    m_partnerFailTold = false;
    LoadPartner();
}

void TFflotar::btnpotrdiClick()
{
    // Typing still in an edit box reaches the record first; what the
    // account cannot hold is said at its box, and nothing is sent.
    btnpotrdi->setFocus();
    if (const EditorCheck check = CheckEditors(GroupBulkSms); check.editor) {
        showMessage(check.message);
        return;
    }
    for (TDBEdit *e : {EsmsUN, EsmsPW}) {
        try {
            e->updateRecord();
        } catch (const std::exception &ex) {
            ShowEditor(e);
            showMessage(QString::fromUtf8(ex.what()));
            return;
        }
    }
    if (Cusr->FieldByName(QStringLiteral("prtID"))->AsString().isEmpty()) {
        showMessage(QStringLiteral("Za vaše uporabniško ime ni nastavljen prtID, kontaktirajte administratorja."));
        return;
    }
    if (csms->State() != DataSetState::Edit)
        return; // unchanged: nothing to send
    try {
        const QString sql = SmsAccountStatement(csms->FieldByName(QStringLiteral("ID"))->AsString(),
                                                csms->FieldByName(QStringLiteral("smsUN"))->AsString(),
                                                csms->FieldByName(QStringLiteral("smsPW"))->AsString());
        if (sql.isEmpty())
            return;
        // The edit ends here, so the refresh takes the account again.
        csms->Post();
        startWrite(csms, sql, DataSetState::Edit, &TFflotar::LoadPartner);
    } catch (const std::exception &e) {
        showMessage(QString::fromUtf8(e.what()));
    }
}

// ---- other actions ------------------------------------------------------------------------

void TFflotar::btnVozniParkClick()
{
    LoadVehicleCounters();
    LoadFuelEntries();
    if (fCounter)
        fCounter->show();
}

void TFflotar::googlelokacija1Click()
{
    const QString base = appConfig().outsideMapUrl;
    if (Cnaprave->IsEmpty() || base.trimmed().isEmpty())
        return;
    const QUrl url = OutsideMapUrl(base, Cnaprave->FieldByName(QStringLiteral("wy"))->AsFloat(),
                                   Cnaprave->FieldByName(QStringLiteral("wx"))->AsFloat(),
                                   Cnaprave->FieldByName(QStringLiteral("opis"))->AsString(),
                                   dateTimeToStr(Cnaprave->FieldByName(QStringLiteral("Cas"))->AsDateTime()));
    if (!url.isValid()) {
        WriteDebugLog(QStringLiteral(" flotar.outside map not a web address: ") + base);
        showMessage(LinkRefusedText(base));
        return;
    }
    OpenWebAddress(url, [this](const QString &m) { showMessage(m); });
}

void TFflotar::UploadPoiFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    const QByteArray data = file.readAll();
    file.close();
    Ch3->setReadTimeout(200000);
    const remoting::ServiceCall call = PrepareCall(StopsLink);
    const QString answer = call.service().PostFile(data, Cusr->FieldByName(QStringLiteral("prtID"))->AsString());
    if (!answer.isEmpty())
        showMessage(QStringLiteral("Prenos POI: ") + answer);
}

} // namespace flotar
