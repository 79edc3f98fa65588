/*
 * The fleet book window: two lists edited in place over the main window's datasets (odometer
 * readings and fuel fills), and one vehicle's consumption overview merged into Ccons from two
 * queries and printed through rep. The constructor builds Ccons and rep before the layout, because
 * the overview grid is built over Ccons, and restores the stored settings after it, because they
 * are read into the date boxes, eid1 and the grids. Edits go through startEdit and confirm on the
 * grid's own dataset. Deletes and reloads go to the main window, and Timer1 watches StatementDone
 * and StatementDoneFuel to reload a list once its statement has finished. BtnShow1Click numbers
 * each run so that late replies are dropped, and markOverviewFailed keeps the first failure, which
 * then blocks printing.
 */
#include "fcounter.h"

#include "appdir.h"
#include "chrome.h"
#include "cutlabel.h"
#include "datagrid.h"
#include "datetime.h"
#include "debuglog.h"
#include "deviceselector.h"
#include "editgrid.h"
#include "fflotar.h"
#include "fleetbook.h"
#include "formutils.h"
#include "fsporocila.h"
#include "langhooks.h"
#include "masterdata.h"
#include "report.h"
#include "reportpreview.h"
#include "templatefile.h"
#include "toolstrip.h"
#include "fieldrules.h"
#include "ruleedit.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// The built-in print layout lives in this library's resources.
static void initFleetBookResources()
{
    // Kept outside namespace flotar because Q_INIT_RESOURCE declares the resource's init function
    // and must be used at global scope; the constructor calls it before loadBuiltIn reads the
    // built-in layout.
    Q_INIT_RESOURCE(fleetbook);
}

namespace flotar {

// The destructor clears this pointer, but only when it points at the instance being destroyed.
TfCounter *fCounter = nullptr;

namespace {

// kTemplate is the file name that templateFile looks for in the program folder, combined with the
// language code; kBuiltInTemplate is the resource path used at construction and whenever that file
// is missing.
const QString kTemplate = QStringLiteral("cons.fr3");
const QString kBuiltInTemplate = QStringLiteral(":/reports/cons.fr3");

// The passes handed to TranslateWindow: the "Caption" text of labels, glass buttons and tab
// sheets, and the "ColumnTitle" texts of the data grids.
const std::vector<LngPass> kFleetBookTexts = {
    {QStringLiteral("Caption"), {lngclass::Label, lngclass::GlassButton, lngclass::TabSheet}},
    {QStringLiteral("ColumnTitle"), {lngclass::DataGrid}},
};

// Goes through TFflotar::MessageHook when one is set; otherwise it shows a parentless information
// box titled "Flotar".
void say(const QString &text)
{
    if (TFflotar::MessageHook)
        TFflotar::MessageHook(text);
    else
        QMessageBox::information(nullptr, QStringLiteral("Flotar"), text);
}

// True only in Edit or Insert, so confirm never calls Post on a dataset that is browsing.
bool editing(const TClientDataSet *ds)
{
    return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
}

// Uses the main window's Now clock when there is one, else nowDayCount; either way the day count
// is turned into a date, and the time of day is dropped.
QDate today()
{
    return fromDayCount(Fflotar && Fflotar->Now ? Fflotar->Now() : nowDayCount()).date();
}

} // namespace

TfCounter::TfCounter(QWidget *parent) : QWidget(parent, Qt::Window)
{
    initFleetBookResources();
    setObjectName(QStringLiteral("fCounter"));
    setWindowTitle(QStringLiteral("vozni park"));
    resize(820, 520);

    // Ccons has to exist before buildLayout, because RxDBGrid1 is created over it.
    Ccons = new TClientDataSet(QStringLiteral("Ccons"), this);
    SetupConsDataSet(*Ccons);
    rep = std::make_unique<report::Report>();
    rep->bindDataset(QStringLiteral("rcons"), Ccons);
    // "rusr" is bound only when a main window exists; without one, the report has "rcons" alone.
    if (Fflotar)
        rep->bindDataset(QStringLiteral("rusr"), Fflotar->Cusr);
    // Loaded at once so that rep always holds a layout before any template file is looked for.
    rep->loadBuiltIn(kBuiltInTemplate);

    buildLayout();
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    // Must follow buildLayout: the stored properties are read into epod1, epdo1, eid1 and both
    // edit grids.
    setupStorage();
    TranslateWindow(this, kFleetBookTexts);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TfCounter::Timer1Timer);
    // Started at creation, so the 50 ms polling of the statement flags runs from the start.
    Timer1->start();
    // Each change of Ccons redraws the totals strip; the direct call fills it for the empty
    // dataset.
    connect(Ccons, &TClientDataSet::changed, this, &TfCounter::showTotals);
    showTotals();
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { SaveStorage(); });
}

TfCounter::~TfCounter()
{
    SaveStorage();
    if (fCounter == this)
        fCounter = nullptr;
}

// ---- layout ---------------------------------------------------------------------------

namespace {

chrome::GlassButton *glassButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = MakeNamed<chrome::GlassButton>(name, text, parent);
    b->setMinimumWidth(72);
    return b;
}

QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    return MakeNamed<QLabel>(name, text, parent);
}

} // namespace

void TfCounter::buildLayout()
{
    TopStrip = new TToolStrip(QStringLiteral("vozni park"), this);
    TopStrip->setMarksDeactivation(true);
    // The strip's hide button only hides the window; it is not destroyed.
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(TopStrip);
    PageControl = MakeNamed<QTabWidget>("PageControl", this);
    root->addWidget(PageControl, 1);

    // Both are null without a main window; buildListTab then gives each list an empty dataset of
    // its own.
    TClientDataSet *counters = Fflotar ? Fflotar->Cvoziladat : nullptr;
    TClientDataSet *fuel = Fflotar ? Fflotar->CvoziladatG : nullptr;
    // buildListTab writes the grid and the five button pointers through the addresses passed here,
    // so the connects below depend on it having run first.
    TabCounters = buildListTab("TabCounters", &grdiEvents, counters,
                               {&btnAdd, &AdvGlassButton1, &AdvGlassButton2, &AdvGlassButton3, &AdvGlassButton4});
    TabFuel = buildListTab("TabFuel", &gridFuel, fuel,
                           {&btnFuel, &AdvGlassButton6, &AdvGlassButton7, &AdvGlassButton8, &AdvGlassButton9});
    TabConsumption = buildConsumptionTab();
    PageControl->addTab(TabCounters, QStringLiteral("števci"));
    PageControl->addTab(TabFuel, QStringLiteral("gorivo polnjenje"));
    PageControl->addTab(TabConsumption, QStringLiteral("pregled porabe"));

    using Col = TDataSetModel::Column;
    // The user column of both grids shows the title "uporabnik-ID".
    const QString user = QStringLiteral("uporabnik-ID");
    grdiEvents->setColumns({Col{QStringLiteral("uporabnik"), user, {}}, Col{QStringLiteral("datum"), {}, {}},
                            Col{QStringLiteral("stevec"), {}, {}}, Col{QStringLiteral("id"), {}, {}}},
                           {110, 90, 100, 60});
    gridFuel->setColumns({Col{QStringLiteral("uporabnik"), user, {}}, Col{QStringLiteral("datum"), {}, {}},
                          Col{QStringLiteral("gorivo"), QStringLiteral("gorivo (L)"), {}}},
                         {110, 90, 100});
    for (TEditGrid *g : {grdiEvents, gridFuel}) {
        // The id column cannot be edited in either list.
        g->editModel()->setReadOnlyField(QStringLiteral("id"));
        // Told once the editor has closed: a message box inside its commit
        // would run events while the editor is half gone.
        connect(g->editModel(), &TEditGridModel::valueRefused, this, [](const QString &m) { say(m); },
                Qt::QueuedConnection);
    }

    connect(btnAdd, &QAbstractButton::clicked, this, &TfCounter::btnAddClick);
    connect(btnFuel, &QAbstractButton::clicked, this, &TfCounter::btnFuelClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton1Click);
    connect(AdvGlassButton6, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton6Click);
    connect(AdvGlassButton2, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton2Click);
    connect(AdvGlassButton7, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton7Click);
    connect(AdvGlassButton3, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton3Click);
    connect(AdvGlassButton8, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton8Click);
    connect(AdvGlassButton4, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton4Click);
    connect(AdvGlassButton9, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton9Click);
    connect(BtnShow1, &QAbstractButton::clicked, this, &TfCounter::BtnShow1Click);
    connect(AdvGlassButton5, &QAbstractButton::clicked, this, &TfCounter::AdvGlassButton5Click);
    // Picking a vehicle copies its id into eid1.
    connect(Enapravas1, &QComboBox::currentIndexChanged, this, &TfCounter::Enapravas1Change);
}

QWidget *TfCounter::buildListTab(const char *name, TEditGrid **grid, TClientDataSet *ds,
                                 std::initializer_list<chrome::GlassButton **> buttons)
{
    auto *tab = MakeNamed<QWidget>(name, PageControl);
    auto *lay = new QVBoxLayout(tab);
    lay->setContentsMargins(6, 6, 6, 6);
    // The empty dataset has only id, uporabnik (20 characters) and datum, which the columns set
    // later mostly refer to.
    if (!ds) { // no main window: an empty list of the same fields
        ds = new TClientDataSet(tab);
        ds->AddField(QStringLiteral("id"), FieldType::Integer);
        ds->AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
        ds->AddField(QStringLiteral("datum"), FieldType::Date);
        ds->CreateDataSet();
    }
    *grid = new TEditGrid(ds, tab);
    // The tab is told apart by the address of the grid member: grdiEvents selects row 0 of names,
    // anything else selects row 1.
    const bool counters = grid == &grdiEvents;
    (*grid)->setObjectName(counters ? QStringLiteral("grdiEvents") : QStringLiteral("gridFuel"));
    lay->addWidget(*grid, 1);
    auto *bar = new QHBoxLayout;
    const char *names[2][5] = {{"btnAdd", "AdvGlassButton1", "AdvGlassButton2", "AdvGlassButton3", "AdvGlassButton4"},
                               {"btnFuel", "AdvGlassButton6", "AdvGlassButton7", "AdvGlassButton8", "AdvGlassButton9"}};
    const QString texts[5] = {QStringLiteral("osveži"), QStringLiteral("briši"), QStringLiteral("nov"),
                              QStringLiteral("uredi"), QStringLiteral("potrdi")};
    int i = 0;
    // Buttons are paired with names and texts by position and five are expected, so the first is
    // always "osveži" and the second "briši".
    for (chrome::GlassButton **b : buttons) {
        *b = glassButton(names[counters ? 0 : 1][i], texts[i], tab);
        bar->addWidget(*b);
        if (i == 1)
            bar->addStretch(); // refresh and delete apart from the editing buttons
        ++i;
    }
    lay->addLayout(bar);
    return tab;
}

QWidget *TfCounter::buildConsumptionTab()
{
    auto *tab = MakeNamed<QWidget>("TabConsumption", PageControl);
    auto *lay = new QVBoxLayout(tab);
    lay->setContentsMargins(6, 6, 6, 6);

    auto *bar = new QHBoxLayout;
    auto dateEdit = [tab](const char *name) {
        auto *d = MakeNamed<QDateEdit>(name, tab);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        // Both boxes start at today; setupStorage later replaces them with stored dates that
        // parse.
        d->setDate(today());
        return d;
    };
    epod1 = dateEdit("epod1");
    epdo1 = dateEdit("epdo1");
    // The rules bound here are what CheckEditors checks before "prikaži", and RefuseFirst checks
    // before "natisni".
    BindRule(epod1, rules::OverviewFrom());
    BindRule(epdo1, rules::OverviewTo());
    Enapravas1 = MakeNamed<TDeviceSelector>("Enapravas1", tab);
    Enapravas1->setMinimumWidth(170);
    // "00000" stays until a stored value is restored or a vehicle is picked.
    eid1 = namedLabel("eid1", QStringLiteral("00000"), tab);
    eid1->setMinimumWidth(50);
    BtnShow1 = glassButton("BtnShow1", QStringLiteral("prikaži"), tab);
    AdvGlassButton5 = glassButton("AdvGlassButton5", QStringLiteral("natisni"), tab);
    pe = MakeNamed<chrome::BusySpinner>("pe", tab);
    pe->setFixedSize(24, 24);
    // Hidden and disabled until BtnShow1Click starts a run.
    pe->setVisible(false);
    pe->setEnabled(false);
    bar->addWidget(namedLabel("LConsFrom", QStringLiteral("od"), tab));
    bar->addWidget(epod1);
    bar->addWidget(namedLabel("LConsTo", QStringLiteral("do"), tab));
    bar->addWidget(epdo1);
    bar->addSpacing(8);
    bar->addWidget(namedLabel("LConsVehicle", QStringLiteral("vozilo"), tab));
    bar->addWidget(Enapravas1);
    bar->addWidget(eid1);
    bar->addSpacing(8);
    bar->addWidget(BtnShow1);
    bar->addWidget(pe);
    bar->addStretch();
    bar->addWidget(AdvGlassButton5);
    lay->addLayout(bar);

    // A half of the overview that could not be read: the rest on the screen is not the whole.
    lerr = MakeNamed<chrome::CutLabel>("lerr", QString(), tab);
    lerr->setWordWrap(true);
    lerr->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Shown only while markOverviewFailed holds a non-empty fault.
    lerr->setVisible(false);
    lay->addWidget(lerr);

    RxDBGrid1 = new TDataGrid(Ccons, tab);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    using Col = TDataSetModel::Column;
    RxDBGrid1->setColumns({Col{QStringLiteral("uporabnik"), {}, {}},
                           Col{QStringLiteral("datum"), {}, QStringLiteral("dd.mm.yyyy")},
                           Col{QStringLiteral("gorivo"), QStringLiteral("gorivo polnj."), {}},
                           Col{QStringLiteral("pot1"), QStringLiteral("pot GPS"), {}},
                           Col{QStringLiteral("pot2"), QStringLiteral("pot GPS din1"), {}},
                           Col{QStringLiteral("pot1r"), QStringLiteral("razlika GPS"), {}},
                           Col{QStringLiteral("pot3"), QStringLiteral("pot TC"), {}},
                           Col{QStringLiteral("poraba"), QStringLiteral("poraba TC"), {}},
                           Col{QStringLiteral("porabalit"), QStringLiteral("poraba lit/100"), {}}},
                          {80, 80, 84, 84, 84, 84, 84, 84, 90});
    lay->addWidget(RxDBGrid1, 1);

    // The totals strip: captions above their values.
    auto *strip = MakeNamed<QFrame>("PanelTotals", tab);
    strip->setFrameShape(QFrame::StyledPanel);
    auto *totals = new QGridLayout(strip);
    totals->setContentsMargins(6, 3, 6, 3);
    totals->setVerticalSpacing(1);
    // Each caption goes in row 0 and its value label in row 1 of the same column, eight columns
    // with equal stretch; value pointers are written through the members' addresses so that
    // showTotals can fill them.
    const struct { const char *caption, *captionName; QLabel **value; const char *valueName; } cells[] = {
        {"zapisov", "LTotRecords", &Lst, "Lst"},
        {"gorivo polnj.", "LTotFuel", &Lsgorivo, "Lsgorivo"},
        {"pot GPS", "LTotGps", &Lspot1, "Lspot1"},
        {"pot GPS din1", "LTotGpsDin1", &Lspot2, "Lspot2"},
        {"razlika GPS", "LTotGpsDiff", &Lspot1r, "Lspot1r"},
        {"pot TC", "LTotTc", &Lspot3, "Lspot3"},
        {"poraba TC", "LTotUse", &Lsporaba, "Lsporaba"},
        {"poraba TC lit/100", "LTotUse100", &Lsporabalit, "Lsporabalit"},
    };
    int column = 0;
    for (const auto &c : cells) {
        auto *caption = namedLabel(c.captionName, QString::fromUtf8(c.caption), strip);
        caption->setStyleSheet(QStringLiteral("color:#505050"));
        *c.value = namedLabel(c.valueName, QString(), strip);
        (*c.value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = (*c.value)->font();
        bold.setBold(true);
        (*c.value)->setFont(bold);
        totals->addWidget(caption, 0, column, Qt::AlignRight);
        totals->addWidget(*c.value, 1, column);
        totals->setColumnStretch(column, 1);
        ++column;
    }
    lay->addWidget(strip);
    return tab;
}

void TfCounter::setupStorage()
{
    fs.setForm(this);
    fs.setSection(QStringLiteral("fCounter"));
    // Only the listed properties are kept, not the window's position.
    fs.setStorePosition(false);
    for (QDateEdit *d : {epod1, epdo1})
        fs.addProperty(
            d->objectName() + QStringLiteral(".Date"), [d] { return formatDate(d->date()); },
            [d](const QString &v) {
                const QDate date = parseDate(v);
                // A stored date that does not parse leaves the box at today rather than clearing
                // it.
                if (date.isValid())
                    d->setDate(date);
            });
    fs.addProperty(
        QStringLiteral("eid1.Caption"), [this] { return eid1->text(); },
        [this](const QString &v) { eid1->setText(v); });
    // The grids' column layouts are stored as text under their object names, grdiEvents.Columns
    // and gridFuel.Columns.
    for (TEditGrid *g : {grdiEvents, gridFuel})
        fs.addProperty(
            g->objectName() + QStringLiteral(".Columns"), [g] { return g->columnLayout(); },
            [g](const QString &v) { g->setColumnLayout(v); });
    fs.restore();
    // SaveStorage writes nothing until this is set, so values that were never restored are never
    // saved over the stored ones.
    m_storageRestored = true;
}

bool TfCounter::SaveStorage()
{
    // A failed save leaves m_storageSaved false, so the next call, from the destructor or on quit,
    // tries again.
    if (!m_storageRestored || m_storageSaved)
        return true;
    m_storageSaved = fs.save();
    return m_storageSaved;
}

bool TfCounter::event(QEvent *e)
{
    // Shown counts as activated too: a window system may show it without
    // giving it the focus, and its lists must still be there.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    return QWidget::event(e);
}

// ---- the two lists ---------------------------------------------------------------------

void TfCounter::btnAddClick()
{
    if (Fflotar)
        Fflotar->LoadVehicleCounters();
}

void TfCounter::btnFuelClick()
{
    if (Fflotar)
        Fflotar->LoadFuelEntries();
}

void TfCounter::startEdit(TEditGrid *grid, bool append)
{
    TClientDataSet *ds = grid->dataModel()->dataSet();
    try {
        if (append) {
            // A new row gets today's date in datum; Edit puts the current row into edit mode.
            ds->Append();
            ds->FieldByName(QStringLiteral("datum"))->SetAsDateTime(naive(today()));
        } else {
            ds->Edit();
        }
    } catch (const EDatabaseError &e) {
        // A refused Append or Edit is reported, and the grid is still refreshed and focused below.
        say(e.message());
    }
    grid->refreshState();
    grid->setFocus();
}

void TfCounter::confirm(TEditGrid *grid)
{
    TClientDataSet *ds = grid->dataModel()->dataSet();
    // A value the cell refuses is told once and its editor opens again with
    // it: the row is not posted without it.
    if (!grid->commitEdit() || !editing(ds))
        return;
    try {
        ds->Post();
    } catch (const EDatabaseError &e) {
        // A required value missing or a text that is no value: the row stays
        // in edit with what the user typed.
        say(e.message());
    }
    grid->refreshState();
}

void TfCounter::AdvGlassButton2Click()
{
    startEdit(grdiEvents, true);
}

void TfCounter::AdvGlassButton7Click()
{
    startEdit(gridFuel, true);
}

void TfCounter::AdvGlassButton3Click()
{
    startEdit(grdiEvents, false);
}

void TfCounter::AdvGlassButton8Click()
{
    startEdit(gridFuel, false);
}

void TfCounter::AdvGlassButton4Click()
{
    confirm(grdiEvents);
}

void TfCounter::AdvGlassButton9Click()
{
    confirm(gridFuel);
}

void TfCounter::deleteRow(TEditGrid *grid, void (TFflotar::*serverDelete)())
{
    TClientDataSet *ds = grid->dataModel()->dataSet();
    // A row in Insert has never been stored, so cancelling it is enough and the server is not
    // asked.
    if (ds->State() == DataSetState::Insert) { // never stored: nothing to delete there
        ds->Cancel();
        grid->refreshState();
        return;
    }
    // Restarts the polling so the list reloads once the main window marks the delete statement as
    // finished.
    Timer1->start();
    if (Fflotar)
        (Fflotar->*serverDelete)();
}

void TfCounter::AdvGlassButton1Click()
{
    deleteRow(grdiEvents, &TFflotar::DeleteCounterEntry);
}

void TfCounter::AdvGlassButton6Click()
{
    deleteRow(gridFuel, &TFflotar::DeleteFuelEntry);
}

// Logs every tick, that is, every 50 ms while running.
void TfCounter::Timer1Timer()
{
    WriteDebugLog(QStringLiteral("fcounter .. timer..."));
    // Setting the flag to -1 makes each finished statement reload its list once; either reload
    // stops the timer until deleteRow starts it again.
    if (StatementDone == 1) {
        if (Fflotar)
            Fflotar->LoadVehicleCounters();
        StatementDone = -1;
        Timer1->stop();
    }
    if (StatementDoneFuel == 1) {
        if (Fflotar)
            Fflotar->LoadFuelEntries();
        StatementDoneFuel = -1;
        Timer1->stop();
    }
}

void TfCounter::FormActivate()
{
    // Empty parts are skipped, so "a,,b" gives the pick list a and b.
    const QStringList ids = DeviceIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (TEditGrid *g : {grdiEvents, gridFuel})
        g->setPickList(QStringLiteral("uporabnik"), ids);
    if (Fsporocila && Fsporocila->Enapravas1) {
        // Blocked so that copying the items does not fire Enapravas1Change and overwrite eid1;
        // selectId then picks the vehicle eid1 already names.
        const QSignalBlocker quiet(Enapravas1);
        Enapravas1->copyItemsFrom(*Fsporocila->Enapravas1);
        Enapravas1->selectId(eid1->text());
    }
}

void TfCounter::Enapravas1Change()
{
    // An index of -1, as in an empty combo, leaves eid1 as it was.
    if (Enapravas1->currentIndex() >= 0)
        eid1->setText(Enapravas1->selectedId());
}

// ---- consumption overview -------------------------------------------------------------

void TfCounter::BtnShow1Click()
{
    if (!Fflotar)
        return;
    // An editor in the tab that holds a value its rule refuses stops the run before anything is
    // cleared.
    if (const EditorCheck check = CheckEditors(TabConsumption); check.editor) {
        say(check.message);
        return;
    }
    // The grid and the fault line are cleared before the two queries start; their results are
    // merged into Ccons in whatever order they arrive.
    Ccons->EmptyDataSet();
    markOverviewFailed(QString());
    const QString id = eid1->text();
    const QDate from = epod1->date(), to = epdo1->date();
    // Replies of an earlier "prikaži" that come late are dropped: merged
    // into this overview they would add their fills a second time.
    const int run = ++m_overviewRun;
    QPointer<TfCounter> self(this);
    auto current = [self, run] { return self && self->m_overviewRun == run; };
    Fflotar->StartSqlQuery(
        DayStatusQuery(id, from, to),
        [self, current](TBMDThread *r) {
            if (current())
                self->MergeDayStatus(r);
        },
        [self, current](TBMDThread *, const QString &error) {
            // No day statistics come: the overview is done, and says why it is empty.
            if (!current())
                return;
            // Only the day-status reply, or its failure, hides the spinner; the fuel-fill query
            // never touches it.
            self->pe->setVisible(false);
            self->pe->setEnabled(false);
            WriteDebugLog(QStringLiteral(" fcounter.statusr: ") + error);
            self->markOverviewFailed(QueryFailedText(error));
            say(error);
        });
    Fflotar->StartSqlQuery(
        FuelFillsQuery(id, from, to),
        [self, current](TBMDThread *r) {
            if (current())
                self->MergeFuelFills(r);
        },
        [self, current](TBMDThread *, const QString &error) {
            // Without the fills the days would read as days without fuelling.
            if (!current())
                return;
            self->markOverviewFailed(QueryFailedText(error));
            say(QueryFailedText(error));
        });
    // The spinner is shown after both queries are started and stays until the day status is
    // handled.
    pe->setEnabled(true);
    pe->setVisible(true);
}

void TfCounter::markOverviewFailed(const QString &fault)
{
    // The first failure stays: the other half may fail too, for the same reason.
    if (!fault.isEmpty() && !m_overviewFault.isEmpty())
        return;
    m_overviewFault = fault;
    lerr->setText(fault);
    lerr->setVisible(!fault.isEmpty());
}

void TfCounter::MergeDayStatus(TBMDThread *request)
{
    // With no result set nothing is merged, but the spinner is still hidden.
    if (request->cs)
        ::flotar::MergeDayStatus(*Ccons, *request->cs);
    pe->setVisible(false);
    pe->setEnabled(false);
}

void TfCounter::MergeFuelFills(TBMDThread *request)
{
    if (request->cs)
        ::flotar::MergeFuelFills(*Ccons, *request->cs);
}

void TfCounter::showTotals()
{
    // Each label shows the Ccons aggregate of the same name, for example "sporabalit" under
    // "poraba TC lit/100".
    const std::pair<QLabel *, const char *> cells[] = {
        {Lst, "st"},       {Lsgorivo, "sgorivo"}, {Lspot1, "spot1"},     {Lspot2, "spot2"},
        {Lspot1r, "spot1r"}, {Lspot3, "spot3"},   {Lsporaba, "sporaba"}, {Lsporabalit, "sporabalit"},
    };
    for (const auto &[label, name] : cells)
        label->setText(Ccons->AggregateText(QString::fromLatin1(name)));
}

void TfCounter::AdvGlassButton5Click()
{
    // Printed, a half that was not read would pass for days without fills
    // or distances.
    if (!m_overviewFault.isEmpty()) {
        say(lngConst(objectName(), QStringLiteral("notPrinted"), m_overviewFault,
                     QStringLiteral("Pregled porabe ni celoten, zato ni natisnjen: <par>")));
        return;
    }
    // The period printed is the one its boxes show.
    if (RefuseFirst({epod1, epdo1}, say))
        return;
    // The template of the language, else the plain one, else the built-in layout.
    const QString path = templateFile(appDir(), LngCode, kTemplate);
    QString fault;
    switch (report::loadTemplate(*rep, path, &fault)) {
    case report::TemplateLoad::Loaded:
        break;
    case report::TemplateLoad::Missing:
        rep->loadBuiltIn(kBuiltInTemplate);
        break;
    // A template file that exists but fails to load is reported and nothing is printed; only a
    // missing file falls back to the built-in layout.
    case report::TemplateLoad::Failed:
        say(fault);
        return;
    }
    // Cleared so that no variable from an earlier print remains; the new set comes from the
    // partner text, both dates, eid1 and the "sporabalit" total.
    rep->clearVariables();
    const auto variables = ConsPrintVariables(Fflotar ? Fflotar->Lpartner->text() : QString(), epod1->date(),
                                              epdo1->date(), eid1->text(), Ccons->AggregateValue(QStringLiteral("sporabalit")));
    for (const auto &[name, value] : variables)
        rep->setVariable(name, value);
    if (PreviewWindow)
        PreviewWindow->close();
    PreviewWindow = new report::ReportPreview(rep->prepare(), this);
    // Deleted on close, so PreviewWindow becomes null once the user closes it.
    PreviewWindow->setAttribute(Qt::WA_DeleteOnClose);
    PreviewWindow->show();
}

} // namespace flotar
