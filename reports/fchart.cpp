/*
 * Shows history records as charts, a data grid and exports, and edits a list of custom report
 * templates. CopyHistory copies a source dataset into cgraf, which the grid, the report datasets
 * and the exports all read. BuildChart turns cgraf and the current selector and toggle states into
 * the Chart model and redraws AdvChartView2. The report list lives in creport: it is loaded from
 * reports/reports.xml, shown in a grid with editors, and written back after each post. Templates
 * are loaded into datarep, which the designer and the preview both use. The window draws its own
 * caption strip, so it handles moving, maximizing and resizing itself.
 */
#include "fchart.h"

#include "appdir.h"
#include "appflags.h"
#include "chartproperties.h"
#include "chartview.h"
#include "chrome.h"
#include "clicklabel.h"
#include "clientdataset.h"
#include "customreports.h"
#include "datetime.h"
#include "debuglog.h"
#include "fflotar.h"
#include "fgraf.h"
#include "fnaprava.h"
#include "langhooks.h"
#include "formutils.h"
#include "gpxtrack.h"
#include "picturebutton.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "ruleedit.h"
#include "savefile.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>

#include <QSizeGrip>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace flotar {

// Global pointer to the chart window; the destructor resets it only while it still points at that
// instance.
TFchart *Fchart = nullptr;
// When set, BtnIzvozClick calls this hook with the program, its arguments and the working folder
// instead of starting a detached process.
std::function<bool(const QString &, const QStringList &, const QString &)> TFchart::StartProgram;

namespace {

// Shown by BuildChart when it gets no dataset or a dataset that is not active.
const QString kNotOpen = QStringLiteral("prikaz grafa je mogoče pri pregledovanju zgodovine ...");
// lngConst fills "<par>" with the file name of the copy kept aside (see loadCustomReports).
const QString kReportListDamaged =
    QStringLiteral("Seznam izpisov \"reports/reports.xml\" ni berljiv. Shranjen je kot \"<par>\", "
                   "seznam je zdaj prazen.");
// Shown when loading fails, and again on every later store attempt while ReportListNotKept is set.
const QString kReportListNotKept =
    QStringLiteral("Seznam izpisov \"reports/reports.xml\" ni berljiv in ga ni bilo mogoče shraniti ob strani; "
                   "seznam je zdaj prazen, program ga ne prepiše.");

// A toggle with its caption to the right; a click on either switches it.
chrome::ToggleImage *toggle(QWidget *parent, QHBoxLayout *row, const QString &name, const QString &caption)
{
    // Uses the main window's check pictures when they are loaded; otherwise the toggle keeps its
    // own look and size hint.
    auto *t = new chrome::ToggleImage(parent);
    t->setObjectName(name);
    if (Fflotar && !Fflotar->checkss.idle.isNull()) {
        t->setPictures(Fflotar->checkss.idle, Fflotar->checkss1.idle);
        t->setFixedSize(Fflotar->checkss.idle.size());
    } else {
        t->setFixedSize(t->sizeHint());
    }
    row->addWidget(t);
    auto *l = new chrome::ClickLabel(caption, parent);
    // The caption's object name is the toggle's name with "L" in front.
    l->setObjectName(QStringLiteral("L") + name);
    l->setCursor(Qt::PointingHandCursor);
    // The label's clicked signal is connected to the toggle's clicked signal, so a label click
    // runs whatever the caller connected to the toggle.
    QObject::connect(l, &chrome::ClickLabel::clicked, t, &chrome::ToggleImage::clicked);
    row->addWidget(l);
    // An 8-pixel gap separates one toggle's caption from the next widget in the row.
    row->addSpacing(8);
    return t;
}

chrome::GlassButton *glass(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new chrome::GlassButton(caption, parent);
    b->setObjectName(name);
    b->setHoverShine(chrome::fromWinColor(chrome::kShineGrey));
    return b;
}

QToolButton *windowButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    // The icon comes from the parent's style, so it matches the platform's own title-bar icons.
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    return b;
}

// The text a selector shows: its item, or the first item while nothing is chosen.
QString selectorText(const QComboBox *combo)
{
    // For cgraf3 the placeholder is set from Cgraf1Items, so while nothing is chosen it shows
    // graph 1's first item, not its own.
    return combo->currentIndex() < 0 ? combo->placeholderText() : combo->currentText();
}

} // namespace

// Reads params and smsparams from the current row of Cnaprave when that dataset is open and has
// rows; otherwise both are empty. When both the main window and Fnaprava exist, the lines are
// applied through the main window and Fnaprava->Params is returned, which changes that form's
// state as a side effect. Otherwise the lines are parsed locally and nothing else changes.
DeviceParams CurrentDeviceChartSettings()
{
    QString params, smsparams;
    if (Fflotar && Fflotar->Cnaprave->Active() && !Fflotar->Cnaprave->IsEmpty()) {
        params = Fflotar->Cnaprave->FieldByName(QStringLiteral("params"))->AsString();
        smsparams = Fflotar->Cnaprave->FieldByName(QStringLiteral("smsparams"))->AsString();
    }
    const QStringList lines = DeviceParamLines(params, smsparams);
    if (Fflotar && Fnaprava) {
        Fflotar->ApplyDeviceParams(lines);
        return Fnaprava->Params;
    }
    return ParseDeviceParams(lines);
}

// Each entry pairs a field name with a grid title. A null title falls back to the field name, so
// "alfa" is shown as "alfa". The third column member is left empty.
QList<TDataSetModel::Column> ChartGridColumns()
{
    static const char *const titled[][2] = {
        {"ID", "id zapisa"},          {"UPORABNIK", "id naprave"},  {"CAS", "čas geo poz."},
        {"TEKST", "hex koda zapisa"}, {"DAT_SP", "čas vpisa na strežnik"}, {"DS", "razdalja"},
        {"DV", "hitrost"},            {"DA", "pospešek"},           {"XM", "lat mio"},
        {"YM", "lon mio"},            {"STATUS", "status"},         {"DT", "interval"},
        {"KRAJ1", "kraj"},            {"KRAJ2", "naslov"},          {"KRAJST", "štev."},
        {"KRAJDS", "oddaljenost"},    {"stsat", "št. satel."},      {"fakt1", "ID kartice"},
        {"fakt2", "faktor"},          {"izhod3", "izhod 3"},        {"z", "Analogni vhod"},
        {"gkx", "gauss X"},           {"gky", "gauss Y"},           {"krhscount", "število hiš"},
        {"ulcount", "štev. ulic"},    {"Izhod1", "vhod 1"},         {"Izhod2", "vhod 2"},
        {"kodanar", "koda naročila"}, {"lok", "lokacija plasti"},   {"iizhod1", "izhod 1"},
        {"iizhod2", "izhod 2"},       {"operatorcode", "koda operat."}, {"Anal1", "vhod anal.1"},
        {"Anal2", "vhod anal.2"},     {"Y", "Lat"},                 {"X", "lon"},
        {"ioTxt", nullptr},           {"alfa", nullptr},            {"fuelCons", nullptr},
        {"accPedal", nullptr},        {"dashDisplay", nullptr},     {"engineSpeed", nullptr},
        {"enginehours", nullptr},     {"vehicleWeight", nullptr},   {"totalDistance", nullptr},
        {"serviceDist", nullptr},     {"tcSpeed", nullptr},         {"tc1", nullptr},
        {"tc1Card", nullptr},         {"tc1Sta", nullptr},          {"tc2", nullptr},
        {"tc2Card", nullptr},         {"tc2Sta", nullptr},          {"tcEv", nullptr},
        {"tcHa", nullptr},            {"tcm", nullptr},             {"tcOver", nullptr},
        {"tcPer", nullptr},           {"temp", "temper."},
    };
    QList<TDataSetModel::Column> out;
    for (const auto &c : titled) {
        const QString field = QString::fromLatin1(c[0]);
        out.append({field, c[1] ? QString::fromUtf8(c[1]) : field, QString()});
    }
    return out;
}

// Order matters here. The datasets must exist before buildLayout, because the grids bind models to
// cgraf and creport. setupStorage restores griddata's header, so it must run after the layout.
// loadCustomReports fills Ereports and the editors, so it also comes after the layout.
TFchart::TFchart(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fchart"));
    setWindowTitle(QStringLiteral("grafi"));
    resize(980, 680);
    // The trailing slash lets file names be appended directly, as in ProgramFolder + "exp.cds".
    ProgramFolder = appDir() + QLatin1Char('/');

    cgraf = new TClientDataSet(QStringLiteral("cgraf"), this);
    datarep = std::make_unique<report::Report>();
    creport = new TClientDataSet(QStringLiteral("creport"), this);
    SetupCustomReportList(*creport);
    // Every post on creport writes the list to disk and refills the report combo
    // (creportAfterPost).
    creport->AfterPost = [this](TClientDataSet &, DataSetState) { creportAfterPost(); };

    buildLayout();
    setupStorage();
    loadCustomReports();
    if (Fgraf)
        Fgraf->SetDataSet(cgraf);
    if (Fflotar)
        connect(this, &TFchart::hidden, Fflotar, [] { Fflotar->ToolWindowClosed(Fflotar->btngraf); });
    HideCaptionBar(this);
}

TFchart::~TFchart()
{
    // This runs in the destructor body, so the designer goes while datarep, a member, still
    // exists; members are destroyed only after the body.
    delete DesignerWindow; // it edits datarep
    // Only clears the global when it still refers to this window, so a newer instance stays
    // registered.
    if (Fchart == this)
        Fchart = nullptr;
}

// ---- layout ---------------------------------------------------------------------

void TFchart::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopStrip());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The chart view is tab 0, the data grid tab 1 and the report list tab 2.
    AdvChartView2 = new TChartView(PageControl1);
    PageControl1->addTab(AdvChartView2, QStringLiteral("grafi"));
    PageControl1->addTab(buildDataTab(), QStringLiteral("podatki"));
    PageControl1->addTab(buildReportsTab(), QStringLiteral("urejanje izpisov"));
    // Stretch 1 gives the tabs all the spare height.
    layout->addWidget(PageControl1, 1);
    // Without the system's frame the corner grip resizes the window.
    auto *grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("grip"));
    layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);

    // pointClicked carries the index of the clicked point into the first series.
    connect(AdvChartView2, &TChartView::pointClicked, this, &TFchart::AdvChartView2SerieMouseUp);
    connect(AdvChartView2, &TChartView::propertiesRequested, this, &TFchart::Properties1Click);
}

QWidget *TFchart::buildTopStrip()
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("PanelTop"));
    // The style sheet is scoped by object name, so it colours only the strip and its labels.
    strip->setStyleSheet(QStringLiteral("#PanelTop { background: #1d3f6b; } #PanelTop QLabel { color: white; }"));
    auto *rows = new QVBoxLayout(strip);
    rows->setContentsMargins(4, 2, 4, 4);
    rows->setSpacing(2);

    // Caption row: logo, caption, the clicked time, window buttons.
    auto *caption = new QHBoxLayout;
    auto *logo = new QLabel(strip);
    logo->setObjectName(QStringLiteral("ImageLeft"));
    // The logo is drawn at offset (5,1) onto a fixed 120x26 transparent pixmap, so the label keeps
    // its size whether or not logo2.bmp loads.
    QPixmap left(120, 26);
    left.fill(Qt::transparent);
    const QPixmap logoPicture = chrome::loadPicture(ProgramFolder + QStringLiteral("logo2.bmp"));
    if (!logoPicture.isNull()) {
        QPainter p(&left);
        p.drawPixmap(5, 1, logoPicture);
    }
    logo->setPixmap(left);
    // The logo and the caption are both watched by eventFilter: a left press on either starts a
    // system move.
    logo->installEventFilter(this);
    caption->addWidget(logo);
    Lcaption = new QLabel(QStringLiteral("pregled zgodovine in grafi"), strip);
    Lcaption->setObjectName(QStringLiteral("Lcaption"));
    QFont bold = Lcaption->font();
    bold.setBold(true);
    Lcaption->setFont(bold);
    Lcaption->installEventFilter(this);
    caption->addWidget(Lcaption);
    // The clicked point's time, in the room the caption row has left; it
    // never widens the window.
    Panel1 = new QLabel(strip);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    caption->addWidget(Panel1, 1);
    BtnHide = windowButton(strip, QStringLiteral("BtnHide"), QStyle::SP_TitleBarShadeButton, QStringLiteral("skrij"));
    BtnMin = windowButton(strip, QStringLiteral("BtnMin"), QStyle::SP_TitleBarMinButton, QStringLiteral("pomanjšaj"));
    BtnMax = windowButton(strip, QStringLiteral("BtnMax"), QStyle::SP_TitleBarMaxButton, QStringLiteral("povečaj"));
    btnclose = new chrome::CloseButton(strip);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    // The buttons are added from left to right in this order, after Panel1 has taken the stretch.
    for (QWidget *w : std::initializer_list<QWidget *>{BtnHide, BtnMin, BtnMax, btnclose})
        caption->addWidget(w);
    rows->addLayout(caption);
    connect(BtnHide, &QToolButton::clicked, this, &QWidget::hide);
    connect(btnclose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(BtnMin, &QToolButton::clicked, this, &MinimizeApplication);
    connect(BtnMax, &QToolButton::clicked, this, &TFchart::BtnMaxClick);

    // Tool row: toggles, channel selectors, "prikaži".
    auto *tools = new QHBoxLayout;
    btndata = toggle(strip, tools, QStringLiteral("btndata"), QStringLiteral("podatki"));
    cupdate = toggle(strip, tools, QStringLiteral("cupdate"), QStringLiteral("sledenje"));
    Btnpovp = toggle(strip, tools, QStringLiteral("Btnpovp"), QStringLiteral("povprečenje"));
    connect(btndata, &chrome::ToggleImage::clicked, this, &TFchart::btndataClick);
    connect(cupdate, &chrome::ToggleImage::clicked, this, &TFchart::cupdateClick);
    connect(Btnpovp, &chrome::ToggleImage::clicked, this, &TFchart::BtnpovpClick);
    // Each selector gets a label named "L" + name. Its index starts at -1, so the placeholder
    // shows and Cgraf1Field/Cgraf3Field receive -1 until the user picks an item.
    const auto selector = [&](const QString &name, const QString &label, const QStringList &items) {
        auto *l = new QLabel(label, strip);
        l->setObjectName(QStringLiteral("L") + name);
        tools->addWidget(l);
        auto *combo = new QComboBox(strip);
        combo->setObjectName(name);
        combo->addItems(items);
        combo->setPlaceholderText(items.first());
        combo->setCurrentIndex(-1);
        combo->setMinimumContentsLength(18);
        tools->addWidget(combo);
        return combo;
    };
    cgraf1 = selector(QStringLiteral("cgraf1"), QStringLiteral("prikaz na grafu 1"), Cgraf1Items());
    cgraf3 = selector(QStringLiteral("cgraf3"), QStringLiteral("prikaz na grafu 3"), Cgraf3Items());
    // This overrides the placeholder that selector set from Cgraf3Items.
    cgraf3->setPlaceholderText(Cgraf1Items().first());
    Button1 = glass(strip, QStringLiteral("Button1"), QStringLiteral("prikaži"));
    tools->addWidget(Button1);
    connect(Button1, &QAbstractButton::clicked, this, &TFchart::Button1Click);
    tools->addStretch(1);
    rows->addLayout(tools);
    return strip;
}

QWidget *TFchart::buildDataTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabPodatki"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    griddata = new QTableView(tab);
    griddata->setObjectName(QStringLiteral("griddata"));
    // The model reads cgraf directly and is parented to the window, not to the tab.
    dgraf = new TDataSetModel(cgraf, this);
    dgraf->setColumns(ChartGridColumns());
    griddata->setModel(dgraf);
    griddata->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griddata->setSelectionBehavior(QAbstractItemView::SelectRows);
    griddata->setSelectionMode(QAbstractItemView::SingleSelection);
    griddata->verticalHeader()->setDefaultSectionSize(20);
    griddata->horizontalHeader()->setSectionsMovable(true);
    // Widths are set by logical column index, found by field name. It happens before any restored
    // header state from setupStorage is applied.
    const QList<TDataSetModel::Column> columns = dgraf->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (QStringList{QStringLiteral("CAS"), QStringLiteral("DAT_SP"), QStringLiteral("KRAJ1"), QStringLiteral("KRAJ2")}
                .contains(columns[i].field))
            griddata->setColumnWidth(i, 140);
    layout->addWidget(griddata, 1);
    // The grid and the cursor of cgraf follow each other.
    connect(griddata->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    dgraf->setCurrentRow(current.row());
            });
    connect(dgraf, &TDataSetModel::currentRowChanged, this, [this](int row) {
        // Returning when the grid already shows the row stops a loop: setting the grid's current
        // index emits currentRowChanged, which calls setCurrentRow with that same row.
        if (row < 0 || griddata->currentIndex().row() == row)
            return;
        // Keeps the column the user was on; when there is no current index its column is -1, so
        // column 0 is used.
        const QModelIndex index = dgraf->index(row, std::max(0, griddata->currentIndex().column()));
        griddata->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        griddata->scrollTo(index);
    });

    auto *bar = new QHBoxLayout;
    auto *choice = new QLabel(QStringLiteral("izbor izpisa"), tab);
    choice->setObjectName(QStringLiteral("Lizbor"));
    bar->addWidget(choice);
    Ereports = new QComboBox(tab);
    Ereports->setObjectName(QStringLiteral("Ereports"));
    Ereports->setMinimumContentsLength(24);
    // FillReportCombo leaves the index at -1, so this placeholder shows until a report is picked.
    Ereports->setPlaceholderText(QStringLiteral("Izpis"));
    bar->addWidget(Ereports);
    EzRgnBtn8 = glass(tab, QStringLiteral("EzRgnBtn8"), QStringLiteral("izpis"));
    BtnIzvoz = glass(tab, QStringLiteral("BtnIzvoz"), QStringLiteral("izvoz"));
    AdvGlassButton2 = glass(tab, QStringLiteral("AdvGlassButton2"), QStringLiteral("shrani v XML"));
    BtnGPX = glass(tab, QStringLiteral("BtnGPX"), QStringLiteral("shrani v GPX"));
    for (QWidget *w : std::initializer_list<QWidget *>{EzRgnBtn8, BtnIzvoz, AdvGlassButton2, BtnGPX})
        bar->addWidget(w);
    bar->addStretch(1);
    layout->addLayout(bar);
    connect(EzRgnBtn8, &QAbstractButton::clicked, this, &TFchart::EzRgnBtn8Click);
    connect(BtnIzvoz, &QAbstractButton::clicked, this, &TFchart::BtnIzvozClick);
    connect(AdvGlassButton2, &QAbstractButton::clicked, this, &TFchart::AdvGlassButton2Click);
    connect(BtnGPX, &QAbstractButton::clicked, this, &TFchart::BtnGPXClick);
    return tab;
}

QWidget *TFchart::buildReportsTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabIzpisi"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    gridreports = new QTableView(tab);
    gridreports->setObjectName(QStringLiteral("gridreports"));
    auto *model = new TDataSetModel(creport, this);
    model->setColumns({{QStringLiteral("opis"), QStringLiteral("opis"), QString()},
                       {QStringLiteral("datoteka"), QStringLiteral("datoteka"), QString()}});
    gridreports->setModel(model);
    gridreports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridreports->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridreports->setSelectionMode(QAbstractItemView::SingleSelection);
    gridreports->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gridreports, 1);
    connect(gridreports->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, model](const QModelIndex &current) {
                // The cursor follows the grid only in Browse, so clicking another row cannot move
                // away from a row being appended or edited.
                if (current.isValid() && creport->State() == DataSetState::Browse)
                    model->setCurrentRow(current.row());
            });
    // Every cursor move on creport refreshes the editors and the grid selection through
    // showReportRow.
    connect(creport, &TClientDataSet::scrolled, this, [this] { showReportRow(); });

    auto *form = new QFormLayout;
    eopis = new QLineEdit(tab);
    eopis->setObjectName(QStringLiteral("eopis"));
    // The rules bound here are checked by CheckEditors before a post.
    BindRule(eopis, CustomReportTitleRule());
    edatoteka = new QLineEdit(tab);
    edatoteka->setObjectName(QStringLiteral("edatoteka"));
    BindRule(edatoteka, CustomReportFileRule());
    form->addRow(QStringLiteral("opis"), eopis);
    form->addRow(QStringLiteral("datoteka"), edatoteka);
    layout->addLayout(form);

    auto *bar = new QHBoxLayout;
    // Each navigator button's name, caption and action come from this table; the action is copied
    // into a local so the lambda captures it by value.
    const struct { const char *name, *caption; NavigatorButton button; } nav[] = {
        {"NavAdd", "dodaj", NavAdd}, {"NavDelete", "briši", NavDelete},
        {"NavPost", "shrani", NavPost}, {"NavCancel", "prekliči", NavCancel}};
    for (const auto &n : nav) {
        auto *b = new QToolButton(tab);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setText(QString::fromUtf8(n.caption));
        const NavigatorButton button = n.button;
        connect(b, &QToolButton::clicked, this, [this, button] { creportNavigate(button); });
        bar->addWidget(b);
    }
    bar->addStretch(1);
    EzRgnBtn1 = glass(tab, QStringLiteral("EzRgnBtn1"), QStringLiteral("uredi"));
    bar->addWidget(EzRgnBtn1);
    connect(EzRgnBtn1, &QAbstractButton::clicked, this, &TFchart::EzRgnBtn1Click);
    layout->addLayout(bar);
    return tab;
}

void TFchart::setupStorage()
{
    fs.setForm(this);
    fs.setSection(QStringLiteral("Fchart"));
    // Only the grid's header layout is stored, not the window position.
    fs.setStorePosition(false);
    fs.addProperty(
        QStringLiteral("griddata.Layout"),
        [this] { return QString::fromLatin1(griddata->horizontalHeader()->saveState().toBase64()); },
        [this](const QString &v) { griddata->horizontalHeader()->restoreState(QByteArray::fromBase64(v.toLatin1())); });
    fs.restore();
    // The layout is saved on application quit, and also on every non-spontaneous hide.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { fs.save(); });
}

// Returns the model's columns in the order the user sees them after dragging headers. Example: if
// CAS, logical 2, is dragged to the front, visual 0 maps to logical 2, so the list starts with
// CAS, then ID and UPORABNIK.
QList<TDataSetModel::Column> TFchart::GridColumns() const
{
    const QList<TDataSetModel::Column> columns = dgraf->columns();
    const QHeaderView *header = griddata->horizontalHeader();
    QList<TDataSetModel::Column> out;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Skips any header section the model has no column for.
        if (logical >= 0 && logical < columns.size())
            out.append(columns[logical]);
    }
    return out;
}

// ---- chart ----------------------------------------------------------------------

ChartInput TFchart::chartInput() const
{
    ChartInput in;
    // The device settings are read again on every build, so a change to the current device row
    // shows on the next build.
    in.settings = CurrentDeviceChartSettings();
    in.f1 = Cgraf1Field(cgraf1->currentIndex());
    in.f3 = Cgraf3Field(cgraf3->currentIndex());
    in.averaging = Btnpovp->isOn();
    // Button1Click sets SelectorLegends to true; this file never sets it back.
    in.selectorLegends = SelectorLegends;
    in.cgraf1Text = selectorText(cgraf1);
    in.cgraf3Text = selectorText(cgraf3);
    return in;
}

void TFchart::BuildChart(TClientDataSet *ds)
{
    // GapPoints is reset, and the input is gathered (which may apply device params), even when the
    // dataset turns out not to be open.
    Chart.GapPoints = 0;
    const ChartInput input = chartInput();
    if (!ds || !ds->Active()) {
        showMessage(kNotOpen);
        return;
    }
    Chart.build(*ds, input);
    AdvChartView2->rebuild(Chart);
    // The clicked time was a point of the old drawing, as the tracker's values.
    Panel1->clear();
}

void TFchart::AppendChart(TClientDataSet *ds)
{
    // Does nothing unless tracking (cupdate) is on; with it off, new rows reach the chart only
    // through a manual build.
    if (!cupdate->isOn() || !ds)
        return;
    // When the model reports it cannot simply append, a full rebuild runs instead, which also
    // clears Panel1.
    if (Chart.append(*ds) == ChartModel::NeedsBuild) {
        BuildChart(ds);
        return;
    }
    AdvChartView2->appended(Chart);
}

// Remembers the current row's ID, copies the source rows, orders them by CAS, and moves to the
// first row. The chart is then updated and the cursor returned to the remembered ID. While
// copying, the tag is 1, and AdvChartView2SerieMouseUp does not move the cursor.
void TFchart::CopyHistory(const TClientDataSet &source)
{
    const int idField = cgraf->FieldIndex(QStringLiteral("ID"));
    // Stays empty when cgraf is closed or empty or has no ID field; then no Locate is tried
    // afterwards.
    const QString keepId = cgraf->Active() && !cgraf->IsEmpty() && idField >= 0
                               ? cgraf->TextAt(cgraf->CurrentIndex(), idField)
                               : QString();
    // DisableControls keeps the attached views from updating row by row during the copy.
    cgraf->DisableControls();
    cgraf->SetTag(1);
    try {
        cgraf->CopyFrom(source);
        if (cgraf->FindField(QStringLiteral("CAS"))) {
            // The index named "1" is created once and reused on later copies.
            if (!cgraf->HasIndex(QStringLiteral("1")))
                cgraf->AddIndex(QStringLiteral("1"), QStringLiteral("CAS"));
            cgraf->SetIndexName(QStringLiteral("1"));
        }
        cgraf->First();
    } catch (...) {
        cgraf->EnableControls();
        cgraf->SetTag(0);
        throw;
    }
    cgraf->EnableControls();
    cgraf->SetTag(0);
    // Runs after the tag is back to 0 and with the cursor on the first row.
    AppendChart(cgraf);
    if (!keepId.isEmpty())
        cgraf->Locate(QStringLiteral("ID"), keepId);
}

void TFchart::Button1Click()
{
    SelectorLegends = true;
    BuildChart(cgraf);
}

void TFchart::BtnpovpClick()
{
    // The toggle is flipped here, not by the widget, and the chart is rebuilt with the new
    // averaging setting.
    Btnpovp->setOn(!Btnpovp->isOn());
    BuildChart(cgraf);
}

void TFchart::cupdateClick()
{
    // Only flips the state; AppendChart reads it on the next copy.
    cupdate->setOn(!cupdate->isOn());
}

void TFchart::btndataClick()
{
    btndata->setOn(!btndata->isOn());
    // Without Fgraf only the toggle state changes.
    if (!Fgraf)
        return;
    Fgraf->SetDataSet(cgraf);
    Fgraf->setVisible(btndata->isOn());
}

// The index points into the time vector of the first series of the first pane. An out-of-range
// index throws and is reported by the catch below. The time in milliseconds becomes a day count
// for formatDateTime. SetRecNo counts from 1, so the found row 0 becomes record 1.
void TFchart::AdvChartView2SerieMouseUp(int pointIndex)
{
    try {
        const std::vector<qint64> &t = Chart.panes[0].series.at(0).t;
        if (pointIndex < 0 || size_t(pointIndex) >= t.size())
            throw std::out_of_range("no point " + std::to_string(pointIndex));
        const qint64 time = t[size_t(pointIndex)];
        Panel1->setText(formatDateTime(msToDayCount(time)));
        // While CopyHistory holds the tag at 1, the click only shows the time and leaves the
        // cursor alone.
        if (cgraf->Tag() != 1) {
            const int row = ChartRowAt(*cgraf, time);
            if (row >= 0)
                cgraf->SetRecNo(row + 1);
        }
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("Izjemna napaka: ") + QString::fromUtf8(e.what()));
    }
}

void TFchart::Properties1Click()
{
    ChartPaneSettings current;
    current.heights = AdvChartView2->paneHeights();
    // Four legend flags are read, one per pane slot, into the settings passed to the dialog.
    for (int i = 0; i < 4; ++i)
        current.legends[size_t(i)] = AdvChartView2->legendVisible(i);
    TChartPropertiesDialog dialog(current, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Changes are applied only when the dialog is accepted; cancelling leaves the view as it was.
    const ChartPaneSettings chosen = dialog.settings();
    AdvChartView2->setPaneHeights(chosen.heights);
    for (int i = 0; i < 4; ++i)
        AdvChartView2->setLegendVisible(i, chosen.legends[size_t(i)]);
}

// ---- custom reports and exports ----------------------------------------------

void TFchart::loadCustomReports()
{
    const QString list = ProgramFolder + QStringLiteral("reports/reports.xml");
    // A missing list is not an error: the list simply starts empty with no message.
    if (QFileInfo::exists(list)) {
        QString error;
        if (!creport->LoadFromFile(list, &error)) {
            // The list goes on empty and the user's next change would
            // replace the unreadable file: keep it aside.
            WriteDebugLog(QStringLiteral(" fchart.. reports.xml not read: ") + error);
            const QString aside = keepDamagedFileAside(list);
            // An empty path means the file could not be kept aside. ReportListNotKept then blocks
            // every later store, so the unreadable file is never overwritten.
            ReportListNotKept = aside.isEmpty();
            showMessage(ReportListNotKept ? lngConst(objectName(), QStringLiteral("reportsnotkept"), QString(),
                                                     kReportListNotKept)
                                          : lngConst(objectName(), QStringLiteral("reportsbad"),
                                                     QFileInfo(aside).fileName(), kReportListDamaged));
        }
    }
    FillReportCombo();
    showReportRow();
}

void TFchart::FillReportCombo()
{
    // Item 0 is the default choice and each report row follows in record order, so combo index i
    // (i >= 1) matches row i-1. Index -1 shows the placeholder.
    Ereports->clear();
    Ereports->addItem(DefaultReportChoice());
    const int opis = creport->FieldIndex(QStringLiteral("opis"));
    for (int row = 0; row < creport->RecordCount(); ++row)
        Ereports->addItem(creport->TextAt(row, opis));
    Ereports->setCurrentIndex(-1);
}

void TFchart::storeCustomReports(const QString &datoteka)
{
    // While set, nothing is written and the message is shown again.
    if (ReportListNotKept) {
        showMessage(lngConst(objectName(), QStringLiteral("reportsnotkept"), QString(), kReportListNotKept));
        return;
    }
    QString error;
    // The file name of the posted row is passed along; a delete passes an empty name.
    if (!StoreCustomReports(*creport, ProgramFolder, datoteka, &error))
        showMessage(error);
}

void TFchart::creportAfterPost()
{
    storeCustomReports(creport->FieldByName(QStringLiteral("datoteka"))->AsString());
    FillReportCombo();
}

void TFchart::showReportRow()
{
    // Outside Browse the editors hold the user's typing, which must not be overwritten.
    if (creport->State() != DataSetState::Browse)
        return;
    const bool any = !creport->IsEmpty();
    eopis->setText(any ? creport->FieldByName(QStringLiteral("opis"))->AsString() : QString());
    edatoteka->setText(any ? creport->FieldByName(QStringLiteral("datoteka"))->AsString() : QString());
    if (any)
        gridreports->selectRow(creport->CurrentIndex());
}

void TFchart::creportNavigate(NavigatorButton button)
{
    try {
        switch (button) {
        case NavAdd:
            // Append puts creport in insert state; the new row gets its values only on NavPost.
            creport->Append();
            eopis->clear();
            edatoteka->clear();
            eopis->setFocus();
            break;
        case NavDelete:
            // Pressing delete while a row is being added or edited cancels that row instead of
            // deleting a stored one.
            if (creport->State() != DataSetState::Browse)
                creport->Cancel();
            else if (!creport->IsEmpty()) {
                creport->Delete();
                // After a delete the whole list is rewritten, with no file name.
                storeCustomReports(QString());
            }
            FillReportCombo();
            showReportRow();
            break;
        case NavPost: {
            // The row takes only what it holds whole; the editors keep what was typed.
            const EditorCheck refused = CheckEditors(eopis->parentWidget());
            if (refused.editor) {
                showMessage(refused.message);
                break;
            }
            // From Browse, a post creates the first row of an empty list or edits the current row;
            // otherwise it fills the pending row.
            if (creport->State() == DataSetState::Browse) {
                if (creport->IsEmpty())
                    creport->Append();
                else
                    creport->Edit();
            }
            creport->FieldByName(QStringLiteral("opis"))->SetAsString(eopis->text());
            // Only the file name is trimmed; the title is stored as typed.
            creport->FieldByName(QStringLiteral("datoteka"))->SetAsString(edatoteka->text().trimmed());
            // Post fires AfterPost, which writes the list and refills the combo.
            creport->Post();
            showReportRow();
            break;
        }
        case NavCancel:
            creport->Cancel();
            showReportRow();
            break;
        }
    } catch (const EDatabaseError &e) {
        // The row stays in edit with what the user typed.
        showMessage(e.message());
    }
}

bool TFchart::loadReport(const QString &file, QString *fault)
{
    // Variables and content are cleared first, so a failed load leaves an empty report, not the
    // previous one.
    datarep->clearVariables();
    datarep->clear();
    // A path that is not a file gives false without calling loadTemplate, and fault is left
    // untouched.
    const bool loaded = QFileInfo(file).isFile()
                        && report::loadTemplate(*datarep, file, fault) == report::TemplateLoad::Loaded;
    // The datasets are bound even when loading failed, so the designer still opens against rdata
    // and rusr.
    datarep->bindDataset(QStringLiteral("rdata"), cgraf);
    if (Fflotar)
        datarep->bindDataset(QStringLiteral("rusr"), Fflotar->Cusr);
    return loaded;
}

void TFchart::EzRgnBtn1Click()
{
    // The open designer edits datarep too: its unsaved text is asked about
    // first, and kept on "cancel".
    if (DesignerWindow && !DesignerWindow->close()) {
        DesignerWindow->raise();
        return;
    }
    // An empty list passes an empty name on to CustomReportPath.
    const QString datoteka = creport->IsEmpty() ? QString() : creport->FieldByName(QStringLiteral("datoteka"))->AsString();
    QString refusal;
    const QString file = CustomReportPath(ProgramFolder, datoteka, &refusal);
    if (!refusal.isEmpty()) {
        showMessage(refusal); // a list written by hand: no file outside "reports"
        return;
    }
    // A missing template opens empty, a faulty one with its fault shown; Save
    // writes only a valid one.
    loadReport(file, nullptr);
    // The designer is a child of this window and deletes itself when closed.
    DesignerWindow = new report::ReportDesigner(*datarep, file, this);
    DesignerWindow->setAttribute(Qt::WA_DeleteOnClose);
    DesignerWindow->show();
}

void TFchart::EzRgnBtn8Click()
{
    QString refusal;
    // The combo text is resolved against the rows of creport; the default choice and the
    // placeholder are resolved there too.
    const QString file = CustomReportFile(*creport, Ereports->currentText(), ProgramFolder, &refusal);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        showMessage(QStringLiteral("Report ne obstaja: ") + file);
        return;
    }
    QString fault;
    if (!loadReport(file, &fault)) {
        showMessage(fault);
        return;
    }
    // The pages are prepared before any old preview is closed; only one preview is open at a time.
    const report::PreparedReport pages = datarep->prepare();
    if (PreviewWindow)
        PreviewWindow->close();
    PreviewWindow = new report::ReportPreview(pages, this);
    PreviewWindow->setAttribute(Qt::WA_DeleteOnClose);
    PreviewWindow->show();
}

void TFchart::BtnIzvozClick()
{
    try {
        // If saving fails, nothing is started and no message is shown.
        if (!cgraf->SaveToFile(ProgramFolder + QStringLiteral("exp.cds"), false, nullptr))
            return;
        // The bare name "exp.cds" resolves in the program folder.
        const QString program = besideProgramFile(QStringLiteral("exp.exe"));
        const QStringList args{QStringLiteral("exp.cds")};
        // The exporter runs with the program folder as its working directory.
        if (StartProgram)
            StartProgram(program, args, ProgramFolder);
        else
            QProcess::startDetached(program, args, ProgramFolder);
    } catch (...) {
    }
}

void TFchart::AdvGlassButton2Click()
{
    const QString file = ProgramFolder + QStringLiteral("data.xml");
    QString error;
    // A closed dataset is reported the same way as a failed save; the error is added in
    // parentheses only when there is one.
    if (!cgraf->Active() || !cgraf->SaveToFile(file, true, &error)) {
        showMessage(QStringLiteral("XML file not created: ") + file + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')));
        return;
    }
    showMessage(QStringLiteral("XML file sucesfully created: ") + file);
}

void TFchart::BtnGPXClick()
{
    const QString file = ProgramFolder + GpxFileName(*cgraf);
    SaveFile out(file);
    // If open, write or commit fails, the error string is shown and GpxTrackFile is left
    // unchanged.
    if (!out.open(QIODevice::WriteOnly) || out.write(BuildGpxTrack(*cgraf, GpxHeaderFromConfig(), QDateTime::currentDateTimeUtc())) < 0
        || !out.commit()) {
        showMessage(QStringLiteral("GPX file not created: ") + file + QStringLiteral(" (") + out.errorString() + QLatin1Char(')'));
        return;
    }
    // The path is remembered only after the file has been written and committed.
    GpxTrackFile = file;
    showMessage(QStringLiteral("GPX file sucesfully created: ") + file);
}

// ---- chrome -----------------------------------------------------------------------

void TFchart::showMessage(const QString &text) const
{
    // When the hook is set, it receives every message instead of a message box.
    if (TFflotar::MessageHook) {
        TFflotar::MessageHook(text);
        return;
    }
    QMessageBox::information(const_cast<TFchart *>(this), QStringLiteral("Flotar"), text);
}

void TFchart::BtnMaxClick()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    // changeEvent also refreshes the icon on each window state change, so the icon stays right for
    // maximizing done elsewhere.
    refreshBtnMax();
}

void TFchart::refreshBtnMax()
{
    BtnMax->setIcon(style()->standardIcon(isMaximized() ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton));
}

bool TFchart::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left press on the watched labels moves the window, and only once a native window
    // exists. Returning true keeps the press from reaching the label.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFchart::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Spontaneous hides skip saving and the hidden signal; BtnHide's hide() is not spontaneous, so
    // it does both.
    if (!e->spontaneous()) {
        fs.save();
        emit hidden();
    }
}

void TFchart::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    QLabel *tracker = AdvChartView2->tracker();
    // Keeps the tracker two of its own widths from the view's right edge, with its y unchanged.
    // Example: view width 900 and tracker width 100 give x = 700.
    tracker->move(AdvChartView2->width() - 2 * tracker->width(), tracker->y());
}

void TFchart::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // SkipActivate is set each time the window stops being the active window.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        SkipActivate = true;
    else if (e->type() == QEvent::WindowStateChange)
        refreshBtnMax();
}

} // namespace flotar
