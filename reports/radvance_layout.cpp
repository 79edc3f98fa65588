// The special-reports window's controls, datasets and grids: every control
// named as the window's design names it, each tab its controls in a row above
// its grid.
#include "radvance.h"

#include "chrome.h"
#include "clicklabel.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dblookupcombo.h"
#include "fflotar.h"
#include "formwidgets.h"
#include "machineintervals.h"
#include "radiogroup.h"
#include "report.h"
#include "toolstrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace flotar {

namespace {

// Creates a named caption label under parent. The name is converted from Latin-1, so every name
// passed here has to be plain ASCII or Latin-1 text, as all the names in this file are.
QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Works like label() but builds a ClickLabel and gives it a pointing-hand cursor, so the mouse
// shows that it reacts. Every click label made here is kept in a member and connected to a click
// or double-click handler in its tab builder.
chrome::ClickLabel *clickLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new chrome::ClickLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Builds a named glass button at least 110 pixels wide, so the short and long captions in one
// control row keep a common minimum width.
chrome::GlassButton *glass(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new chrome::GlassButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(110);
    return b;
}

// The range is set before the value because QSpinBox clamps setValue to its current range. With
// the default range of 0 to 99, setting emaxhitrost1's 300 first would store 99, and widening the
// range afterwards would not bring 300 back.
QSpinBox *spin(const char *name, int min, int max, int value, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Uses the same order as spin(), with the decimals also set before the value. QDoubleSpinBox
// rounds to its current decimals and clamps to its current range, which defaults to 0 to 99.99. So
// tempdo's 300 and tempod's lower bound of -100 only hold because range and precision come first.
QDoubleSpinBox *decimal(const char *name, double min, double max, int decimals, double value, QWidget *parent)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setDecimals(decimals);
    s->setValue(value);
    return s;
}

// Each date editor starts on the day the window is built and shows day, month and year with a
// calendar popup. The 110-pixel minimum keeps the full date readable.
QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(110);
    return d;
}

// Busy spinners are fixed at 24 by 24 pixels and start hidden; nothing in this file shows them.
chrome::BusySpinner *busy(const char *name, QWidget *parent)
{
    auto *b = new chrome::BusySpinner(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(24, 24);
    b->setVisible(false);
    return b;
}

// Creates a tab sheet and appends it to tabs. The order of page() calls on one QTabWidget is
// therefore the order its tabs appear in. The caption becomes the tab text and the name becomes
// the object name.
chrome::TabSheet *page(const char *name, QTabWidget *tabs, const QString &caption)
{
    auto *p = new chrome::TabSheet(tabs);
    p->setObjectName(QString::fromLatin1(name));
    tabs->addTab(p, caption);
    return p;
}

// A tab: its controls in a row above its grid.
QHBoxLayout *controlRow(QWidget *tab, TDataGrid *grid)
{
    // The vertical layout is installed on tab itself, with the row first and the grid second at
    // stretch 1. All extra height goes to the grid, and the row keeps its natural height. The
    // returned row already sits in the layout, so widgets the caller adds later still land above
    // the grid.
    auto *lay = new QVBoxLayout(tab);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    lay->addLayout(row);
    lay->addWidget(grid, 1);
    return row;
}

// Builds a grid over ds with movable header sections, so the user can drag columns into another
// order. Captions and widths are given later, in setupGrids.
TDataGrid *grid(const char *name, TClientDataSet *ds, QWidget *parent)
{
    auto *g = new TDataGrid(ds, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->setSectionsMovable(true);
    return g;
}

// The name given becomes the dataset's name. owner is passed through to the TClientDataSet
// constructor, and every call in this file passes the window.
TClientDataSet *dataset(const char *name, QObject *owner)
{
    return new TClientDataSet(QString::fromLatin1(name), owner);
}

// Describes one column to add: name, type and size. Every non-string column in this file passes
// size 0.
struct FieldSpec
{
    const char *name;
    FieldType type;
    int size;
};

// Adds the fields in list order. BCD fields pass 2 as the last AddField argument and every other
// type passes 0. Of all the tables here, only HITROST in the stop tables is BCD.
void addFields(TClientDataSet *ds, std::initializer_list<FieldSpec> fields)
{
    for (const FieldSpec &f : fields)
        ds->AddField(QString::fromLatin1(f.name), f.type, f.size, f.type == FieldType::BCD ? 2 : 0);
}

// Sets a field's display mask. The field must already exist, since FieldByName's result is used
// without a check. Every call in this file comes after the field was added and after CreateDataSet
// ran.
void format(TClientDataSet *ds, const char *field, const char *mask)
{
    ds->FieldByName(QString::fromLatin1(field))->SetDisplayFormat(QString::fromLatin1(mask));
}

} // namespace

// Builds every dataset that the tabs and grids read. It must run before buildLayout, which hands
// these pointers to the grids and to efilters, and before setupGrids, whose RxDBGrid1 colouring
// reads cs.
void Tradvance::setupDatasets()
{
    // Short aliases keep the long field lists compact; B is used only for HITROST.
    const FieldType S = FieldType::String, I = FieldType::Integer, DT = FieldType::DateTime, F = FieldType::Float,
                    B = FieldType::BCD;
    // Cpst, cs1 and in1 get no fields and no CreateDataSet call in this method. in1 is still bound
    // to the report below.
    Cpst = dataset("Cpst", this);
    cs1 = dataset("cs1", this);
    in1 = dataset("in1", this);

    // Builds one stop table. Each of the five shares an ID column and 19 common columns. drivers
    // adds three driver columns and topSpeed adds maxhitrost. For example, Clogpst2x3, built with
    // both flags, ends with 1 + 19 + 3 + 1 = 24 fields, while Clogpst2x has 20.
    auto stops = [&](const char *name, bool drivers, bool topSpeed) {
        TClientDataSet *ds = dataset(name, this);
        // ID is added on its own because addFields has no way to mark a field read-only. It is an
        // auto-increment column that the user cannot edit.
        ds->AddField(QStringLiteral("ID"), FieldType::AutoInc)->SetReadOnly(true);
        addFields(ds, {{"TIP", I, 0}, {"CAS", DT, 0}, {"LOKACIJA", S, 100}, {"HITROST", B, 15}, {"TRAJANJE", I, 0},
                       {"TRAJANJES", S, 30}, {"RAZDALJA", I, 0}, {"TIPOPIS", S, 20}, {"DATUM", DT, 0},
                       {"UPORABNIK", S, 20}, {"pstis", I, 0}, {"ptrajanje", I, 0}, {"ptrajanjes", S, 30},
                       {"Odhod", S, 20}, {"gkx", I, 0}, {"gky", I, 0}, {"wx", F, 0}, {"wy", F, 0}, {"desc3", S, 80}});
        // Optional columns go in before CreateDataSet, like every AddField call in this file.
        if (drivers)
            addFields(ds, {{"driverID", S, 30}, {"driverDescr", S, 30}, {"driverName", S, 30}});
        if (topSpeed)
            addFields(ds, {{"maxhitrost", F, 0}});
        // Index "1" is declared before the set is created and selected right after. From the
        // start, each stop table uses the index over uporabnik, datum and CAS.
        ds->AddIndex(QStringLiteral("1"), QStringLiteral("uporabnik;datum;CAS"));
        ds->CreateDataSet();
        ds->SetIndexName(QStringLiteral("1"));
        // Masks are applied after creation. maxhitrost is formatted only when topSpeed added it,
        // because format() dereferences the looked-up field unchecked.
        format(ds, "HITROST", ",##0");
        format(ds, "RAZDALJA", ",##0");
        format(ds, "DATUM", "dd.mm.yyyy");
        if (topSpeed)
            format(ds, "maxhitrost", ",##0");
        return ds;
    };
    // The grids that read these tables are: Clogpst2x for RxDBGrid3, Clogpst2x1 for RxDBGrid4 on
    // the driver tab, Clogpst2x2 for RxDBGrid5, Clogpst2x3 for RxDBGrid6 and Clogpst2x4 for
    // RxDBGrid7.
    Clogpst2x = stops("Clogpst2x", false, false);
    Clogpst2x1 = stops("Clogpst2x1", true, false);
    Clogpst2x2 = stops("Clogpst2x2", true, false);
    Clogpst2x3 = stops("Clogpst2x3", true, true);
    Clogpst2x4 = stops("Clogpst2x4", true, true);

    // Each remaining table gets its fields, then CreateDataSet, then its masks. ctemp feeds
    // RxDBGrid9, Cioevents feeds RxDBGrid10, cds feeds RxDBGrid11 and ct feeds RxDBGrid8.
    ctemp = dataset("ctemp", this);
    addFields(ctemp, {{"UPORABNIK", S, 20}, {"cas", DT, 0}, {"kraj1", S, 50}, {"kraj2", S, 20}, {"temp", F, 0}});
    ctemp->CreateDataSet();
    Cioevents = dataset("Cioevents", this);
    addFields(Cioevents, {{"cas", DT, 0}, {"uporabnik", S, 20}, {"uporabnikopis", S, 100}, {"eventio", I, 0},
                          {"msgtype", S, 8}, {"id", I, 0}, {"kraj1", S, 100}, {"kraj2", S, 100}, {"wx", F, 0},
                          {"wy", F, 0}, {"barcode", S, 30}, {"msgcontent", S, 200}});
    Cioevents->CreateDataSet();
    cds = dataset("cds", this);
    addFields(cds, {{"uporabnik", S, 20}, {"cas", DT, 0}, {"kraj1", S, 50}, {"kraj2", S, 20}, {"ds", F, 0}});
    cds->CreateDataSet();
    format(cds, "ds", ",##0");
    ct = dataset("ct", this);
    addFields(ct, {{"DATUM", DT, 0}, {"UPORABNIK", S, 20}, {"SKUPAJ", I, 0}, {"UPOPIS", S, 100}, {"wd", I, 0},
                   {"wn", I, 0}, {"wdss", S, 20}, {"wnss", S, 20}, {"wsss", S, 20}, {"teden", I, 0}, {"id", I, 0}});
    ct->CreateDataSet();
    format(ct, "DATUM", "dd.mm.yyyy");
    format(ct, "SKUPAJ", ",##0");

    // cs feeds RxDBGrid1 and inn feeds RxDBGrid2. In both, start, konec and trajanje are DateTime
    // columns shown with the hh:nn:ss mask, and dvf gets one decimal place.
    cs = dataset("cs", this);
    addFields(cs, {{"start", DT, 0}, {"konec", DT, 0}, {"trajanje", DT, 0}, {"dvf", F, 0}, {"tip", I, 0}});
    cs->CreateDataSet();
    // One loop applies the same time mask to all three time columns; inn repeats it below.
    for (const char *f : {"start", "konec", "trajanje"})
        format(cs, f, "hh:nn:ss");
    format(cs, "dvf", ",##0.0");
    inn = dataset("inn", this);
    addFields(inn, {{"start", DT, 0}, {"konec", DT, 0}, {"trajanje", DT, 0}, {"tip", I, 0}, {"dvf", F, 0},
                    {"ds", F, 0}, {"lokacija", S, 120}});
    inn->CreateDataSet();
    for (const char *f : {"start", "konec", "trajanje"})
        format(inn, f, "hh:nn:ss");
    format(inn, "dvf", ",##0.0");
    format(inn, "ds", ",##0");

    // cgroups is the list behind efilters, which uses skupina as both key and display. ids, at
    // 1000 characters, is the widest string column in this file.
    cgroups = dataset("cgroups", this);
    addFields(cgroups, {{"skupina", S, 30}, {"ids", S, 1000}});
    cgroups->CreateDataSet();

    // Datasets are bound to the report only when the main window and its report both exist.
    // Otherwise every dataset is still built but none is registered, and nothing signals it. Seven
    // names are bound, including the main window's CdriverList, which this window does not create.
    if (Fflotar && Fflotar->rep) {
        report::Report &rep = *Fflotar->rep;
        rep.bindDataset(QStringLiteral("Efektivnost"), cs);
        rep.bindDataset(QStringLiteral("rin"), in1);
        rep.bindDataset(QStringLiteral("rogpst"), Clogpst2x);
        rep.bindDataset(QStringLiteral("rstopdrivers"), Clogpst2x1);
        rep.bindDataset(QStringLiteral("rtemp"), ctemp);
        rep.bindDataset(QStringLiteral("rclt"), ct);
        rep.bindDataset(QStringLiteral("rdriver"), Fflotar->CdriverList);
    }
}

// ---- layout ------------------------------------------------------------------------------------

void Tradvance::buildLayout()
{
    // The strip's hide button closes this window.
    TopStrip = new TToolStrip(QStringLiteral("napredna poročila"), this);
    TopStrip->setMarksDeactivation(true);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::close);

    // Because page() appends, the builders' call order fixes the outer tab order, from TabAnaliza
    // first to TabTeden last. Each builder needs the datasets from setupDatasets.
    rrr = new QTabWidget(this);
    rrr->setObjectName(QStringLiteral("rrr"));
    TabAnaliza = buildAnalysisTab();
    TabEfektivnost = buildEfficiencyTab();
    TabDigital = buildDigitalTab();
    TabVozniki = buildDriverTab();
    TabTeden = buildWeekTab();
}

// Builds the first outer tab. A shared strip of period, group and device controls sits on top, and
// below it an inner QTabWidget holds seven pages. Each page is a control row above a grid bound to
// its own dataset.
QWidget *Tradvance::buildAnalysisTab()
{
    QWidget *tab = page("TabAnaliza", rrr, QStringLiteral("analiza podatkov"));
    auto *lay = new QVBoxLayout(tab);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(6);
    // epod and epdo both start on the current date.
    epod = dateEdit("epod", tab);
    epdo = dateEdit("epdo", tab);
    // cfilter and efilters pick a group from cgroups. Cusr starts checked, and Eiddevice gets its
    // device lookup only later, in setupGrids.
    cfilter = new QCheckBox(QStringLiteral("skupina"), tab);
    cfilter->setObjectName(QStringLiteral("cfilter"));
    efilters = new TDBLookupCombo(tab);
    efilters->setObjectName(QStringLiteral("efilters"));
    efilters->setMinimumWidth(120);
    efilters->setLookup(cgroups, QStringLiteral("skupina"), QStringLiteral("skupina"));
    Cusr = new QCheckBox(QStringLiteral("naprava"), tab);
    Cusr->setObjectName(QStringLiteral("Cusr"));
    Cusr->setChecked(true);
    Eiddevice = new TDBLookupCombo(tab);
    Eiddevice->setObjectName(QStringLiteral("Eiddevice"));
    Eiddevice->setMinimumWidth(110);
    // pin3 is this tab's busy spinner, placed at the end of the shared strip.
    pin3 = busy("pin3", tab);
    strip->addWidget(label("LOd", QStringLiteral("OD"), tab));
    strip->addWidget(epod);
    strip->addWidget(label("LDo", QStringLiteral("DO"), tab));
    strip->addWidget(epdo);
    strip->addSpacing(10);
    strip->addWidget(cfilter);
    strip->addWidget(efilters);
    strip->addSpacing(10);
    strip->addWidget(Cusr);
    strip->addWidget(Eiddevice);
    strip->addWidget(pin3);
    strip->addStretch();
    lay->addLayout(strip);

    // Stretch 1 gives the inner tab widget all the height the strip leaves free.
    PageControl1 = new QTabWidget(tab);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lay->addWidget(PageControl1, 1);

    // maksimalne hitrost
    TabHitrost = page("TabHitrost", PageControl1, QStringLiteral("maksimalne hitrost"));
    // The grid is built first because controlRow places it under the row. The row's controls are
    // created afterwards and added to the returned row.
    RxDBGrid6 = grid("RxDBGrid6", Clogpst2x3, TabHitrost);
    QHBoxLayout *row = controlRow(TabHitrost, RxDBGrid6);
    // Both bounds range from 0 to 1000, starting at 10 and 300.
    emaxhitrost = spin("emaxhitrost", 0, 1000, 10, TabHitrost);
    emaxhitrost1 = spin("emaxhitrost1", 0, 1000, 300, TabHitrost);
    AdvGlassButton6 = glass("AdvGlassButton6", QStringLiteral(" prikaži"), TabHitrost);
    row->addWidget(label("LHitrostOd", QStringLiteral("max. hitrost od"), TabHitrost));
    row->addWidget(emaxhitrost);
    row->addWidget(label("LHitrostDo", QStringLiteral("do"), TabHitrost));
    row->addWidget(emaxhitrost1);
    row->addWidget(label("LHitrostKmh", QStringLiteral("km/h"), TabHitrost));
    row->addWidget(AdvGlassButton6);
    row->addStretch();

    // trajanje postankov
    TabTrajanje = page("TabTrajanje", PageControl1, QStringLiteral("trajanje postankov"));
    RxDBGrid5 = grid("RxDBGrid5", Clogpst2x2, TabTrajanje);
    row = controlRow(TabTrajanje, RxDBGrid5);
    // These bounds run up to 100000 and also start at 10 and 300.
    ptrajanje = spin("ptrajanje", 0, 100000, 10, TabTrajanje);
    ptrajanje1 = spin("ptrajanje1", 0, 100000, 300, TabTrajanje);
    AdvGlassButton5 = glass("AdvGlassButton5", QStringLiteral(" prikaži"), TabTrajanje);
    row->addWidget(label("LTrajanjeOd", QStringLiteral("trajanje od"), TabTrajanje));
    row->addWidget(ptrajanje);
    row->addWidget(label("LTrajanjeDo", QStringLiteral("do"), TabTrajanje));
    row->addWidget(ptrajanje1);
    row->addWidget(label("LTrajanjeMin", QStringLiteral("minut"), TabTrajanje));
    row->addWidget(AdvGlassButton5);
    row->addStretch();

    // lokacije postankov
    TabLokacije = page("TabLokacije", PageControl1, QStringLiteral("lokacije postankov"));
    RxDBGrid3 = grid("RxDBGrid3", Clogpst2x, TabLokacije);
    row = controlRow(TabLokacije, RxDBGrid3);
    // Holds two free-text fields and a radius spin from 0 to 1000000 that starts at 100. Label14
    // sits in front of the radius and answers double-clicks.
    Elocation = new QLineEdit(TabLokacije);
    Elocation->setObjectName(QStringLiteral("Elocation"));
    Elocation->setMinimumWidth(140);
    Epos = new QLineEdit(TabLokacije);
    Epos->setObjectName(QStringLiteral("Epos"));
    Epos->setMinimumWidth(140);
    eradius = spin("eradius", 0, 1000000, 100, TabLokacije);
    Label14 = clickLabel("Label14", QStringLiteral("polmer (m)"), TabLokacije);
    btnpost = glass("btnpost", QStringLiteral(" prikaži"), TabLokacije);
    AdvGlassButton4 = glass("AdvGlassButton4", QStringLiteral(" natisni"), TabLokacije);
    row->addWidget(label("LLokacija", QStringLiteral("Lokacija"), TabLokacije));
    row->addWidget(Elocation);
    row->addWidget(label("LPozicija", QStringLiteral("pozicija (lat;lon)"), TabLokacije));
    row->addWidget(Epos);
    row->addWidget(Label14);
    row->addWidget(eradius);
    row->addWidget(btnpost);
    row->addWidget(AdvGlassButton4);
    row->addStretch();

    // časovna aktivnost
    TabCasovna = page("TabCasovna", PageControl1, QStringLiteral("časovna aktivnost"));
    RxDBGrid7 = grid("RxDBGrid7", Clogpst2x4, TabCasovna);
    row = controlRow(TabCasovna, RxDBGrid7);
    // The pair starts at 16:00 and 23:00 and shows a 24-hour HH:mm clock.
    tod = new QTimeEdit(QTime(16, 0), TabCasovna);
    tod->setObjectName(QStringLiteral("tod"));
    tdo = new QTimeEdit(QTime(23, 0), TabCasovna);
    tdo->setObjectName(QStringLiteral("tdo"));
    for (QTimeEdit *t : {tod, tdo})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    AdvGlassButton8 = glass("AdvGlassButton8", QStringLiteral(" prikaži"), TabCasovna);
    row->addWidget(label("LCasOd", QStringLiteral("odhod od"), TabCasovna));
    row->addWidget(tod);
    row->addWidget(label("LCasDo", QStringLiteral("do"), TabCasovna));
    row->addWidget(tdo);
    row->addWidget(AdvGlassButton8);
    row->addStretch();

    // nadzor temperature
    TabTemperatura = page("TabTemperatura", PageControl1, QStringLiteral("nadzor temperature"));
    RxDBGrid9 = grid("RxDBGrid9", ctemp, TabTemperatura);
    row = controlRow(TabTemperatura, RxDBGrid9);
    // The hours run from 0 to 24, and the defaults of 0 and 24 span the whole range. Temperatures
    // use one decimal from -100 to 1000, starting at 10 and 300. edt runs from 0 to 1440 and
    // starts at 1.
    uraod = spin("uraod", 0, 24, 0, TabTemperatura);
    urado = spin("urado", 0, 24, 24, TabTemperatura);
    tempod = decimal("tempod", -100, 1000, 1, 10, TabTemperatura);
    tempdo = decimal("tempdo", -100, 1000, 1, 300, TabTemperatura);
    edt = spin("edt", 0, 1440, 1, TabTemperatura);
    Label38 = clickLabel("Label38", QStringLiteral("minut"), TabTemperatura);
    AdvGlassButton10 = glass("AdvGlassButton10", QStringLiteral(" prikaži"), TabTemperatura);
    AdvGlassButton13 = glass("AdvGlassButton13", QStringLiteral(" natisni"), TabTemperatura);
    row->addWidget(label("LUraOd", QStringLiteral("ura od"), TabTemperatura));
    row->addWidget(uraod);
    row->addWidget(label("LUraDo", QStringLiteral("do"), TabTemperatura));
    row->addWidget(urado);
    row->addWidget(label("LTempOd", QStringLiteral("temp. od"), TabTemperatura));
    row->addWidget(tempod);
    row->addWidget(label("LTempDo", QStringLiteral("do"), TabTemperatura));
    row->addWidget(tempdo);
    row->addWidget(label("LPodatek", QStringLiteral("podatek vsakih"), TabTemperatura));
    row->addWidget(edt);
    row->addWidget(Label38);
    row->addWidget(AdvGlassButton10);
    row->addWidget(AdvGlassButton13);
    row->addStretch();

    // pregled dogodkov
    TabDogodki = page("TabDogodki", PageControl1, QStringLiteral("pregled dogodkov"));
    RxDBGrid10 = grid("RxDBGrid10", Cioevents, TabDogodki);
    row = controlRow(TabDogodki, RxDBGrid10);
    // The order of addItems gives the seven entries their indexes, 0 through 6, and index 0 starts
    // selected.
    eevent = new QComboBox(TabDogodki);
    eevent->setObjectName(QStringLiteral("eevent"));
    eevent->addItems({QStringLiteral("vsi dogodki"), QStringLiteral("alarm/panik"),
                      QStringLiteral("premik po tabeli intervalov"), QStringLiteral("prvi premik"),
                      QStringLiteral("prekoračitev hitorsti"), QStringLiteral("vstop/izstop iz področja"),
                      QStringLiteral("skener črtne kode")});
    eevent->setCurrentIndex(0);
    AdvGlassButton11 = glass("AdvGlassButton11", QStringLiteral(" prikaži"), TabDogodki);
    row->addWidget(label("LDogodek", QStringLiteral("dogodek"), TabDogodki));
    row->addWidget(eevent);
    row->addWidget(AdvGlassButton11);
    row->addStretch();

    // pregled neaktiv. naprave
    TabNeaktivne = page("TabNeaktivne", PageControl1, QStringLiteral("pregled neaktiv. naprave"));
    RxDBGrid11 = grid("RxDBGrid11", cds, TabNeaktivne);
    row = controlRow(TabNeaktivne, RxDBGrid11);
    // The distance threshold spans 0 to 100000000 and starts at 500.
    eds = spin("eds", 0, 100000000, 500, TabNeaktivne);
    AdvGlassButton12 = glass("AdvGlassButton12", QStringLiteral(" prikaži"), TabNeaktivne);
    row->addWidget(label("LRazdalja", QStringLiteral("razdalja večja od"), TabNeaktivne));
    row->addWidget(eds);
    row->addWidget(label("LRazdaljaM", QStringLiteral("m"), TabNeaktivne));
    row->addWidget(AdvGlassButton12);
    row->addStretch();

    // Each button calls its own handler. The labels Label14 and Label38 answer double-clicks, not
    // single clicks.
    connect(AdvGlassButton6, &QPushButton::clicked, this, &Tradvance::AdvGlassButton6Click);
    connect(AdvGlassButton5, &QPushButton::clicked, this, &Tradvance::AdvGlassButton5Click);
    connect(btnpost, &QPushButton::clicked, this, &Tradvance::btnpostClick);
    connect(AdvGlassButton4, &QPushButton::clicked, this, &Tradvance::AdvGlassButton4Click);
    connect(AdvGlassButton8, &QPushButton::clicked, this, &Tradvance::AdvGlassButton8Click);
    connect(AdvGlassButton10, &QPushButton::clicked, this, &Tradvance::AdvGlassButton10Click);
    connect(AdvGlassButton13, &QPushButton::clicked, this, &Tradvance::AdvGlassButton13Click);
    connect(AdvGlassButton11, &QPushButton::clicked, this, &Tradvance::AdvGlassButton11Click);
    connect(AdvGlassButton12, &QPushButton::clicked, this, &Tradvance::AdvGlassButton12Click);
    connect(Label14, &chrome::ClickLabel::doubleClicked, this, &Tradvance::Label14DblClick);
    connect(Label38, &chrome::ClickLabel::doubleClicked, this, &Tradvance::Label38DblClick);
    return tab;
}

QWidget *Tradvance::buildEfficiencyTab()
{
    // Builds the machine tab over cs: a device pick, a date, a framed parameter group, three
    // buttons and pzgodovina as its busy spinner.
    QWidget *tab = page("TabEfektivnost", rrr, QStringLiteral("efektivnost stroja"));
    RxDBGrid1 = grid("RxDBGrid1", cs, tab);
    QHBoxLayout *row = controlRow(tab, RxDBGrid1);
    EidSelect = new TDBLookupCombo(tab);
    EidSelect->setObjectName(QStringLiteral("EidSelect"));
    EidSelect->setMinimumWidth(110);
    EidSelect->setPlaceholderText(EfficiencyPlaceholder);
    pdat = dateEdit("pdat", tab);
    // The group box carries its own horizontal layout. Its four inputs are parented to the box
    // rather than the tab, so they draw inside its frame.
    GroupParametri = new QGroupBox(QStringLiteral("Parametri"), tab);
    GroupParametri->setObjectName(QStringLiteral("GroupParametri"));
    auto *params = new QHBoxLayout(GroupParametri);
    params->setContentsMargins(6, 2, 6, 2);
    // Ez starts at 1180 within 0 to 100000. Efact keeps four decimals and starts at 3.5. en is
    // limited to 1 through 30 and starts at 10.
    Ez = spin("Ez", 0, 100000, 1180, GroupParametri);
    Efact = decimal("Efact", 0, 100000, 4, 3.5, GroupParametri);
    eavg = new QCheckBox(QStringLiteral("povprečeje"), GroupParametri);
    eavg->setObjectName(QStringLiteral("eavg"));
    en = spin("en", 1, 30, 10, GroupParametri);
    Label3 = clickLabel("Label3", QStringLiteral("obrati"), GroupParametri);
    params->addWidget(Label3);
    params->addWidget(Ez);
    params->addWidget(label("LFaktor", QStringLiteral("faktor"), GroupParametri));
    params->addWidget(Efact);
    params->addWidget(eavg);
    params->addWidget(label("LN", QStringLiteral("N"), GroupParametri));
    params->addWidget(en);
    BtnCalcShow = glass("BtnCalcShow", QStringLiteral(" izračunaj in prikaži"), tab);
    BtnShow = glass("BtnShow", QStringLiteral(" prikaži"), tab);
    BtnNatisni = glass("BtnNatisni", QStringLiteral(" natisni"), tab);
    pzgodovina = busy("pzgodovina", tab);
    row->addWidget(label("LStroj", QStringLiteral("Izbor stroja"), tab));
    row->addWidget(EidSelect);
    row->addWidget(label("LDatum", QStringLiteral("datum"), tab));
    row->addWidget(pdat);
    row->addWidget(GroupParametri);
    row->addWidget(BtnCalcShow);
    row->addWidget(BtnShow);
    row->addWidget(BtnNatisni);
    row->addWidget(pzgodovina);
    row->addStretch();

    connect(BtnCalcShow, &QPushButton::clicked, this, &Tradvance::BtnCalcShowClick);
    connect(BtnShow, &QPushButton::clicked, this, &Tradvance::BtnShowClick);
    connect(BtnNatisni, &QPushButton::clicked, this, &Tradvance::BtnNatisniClick);
    connect(Label3, &chrome::ClickLabel::doubleClicked, this, &Tradvance::Label3DblClick);
    return tab;
}

QWidget *Tradvance::buildDigitalTab()
{
    // Builds the input tab over inn. Its control row nests two column layouts: the device pick and
    // date sit above the two read-only fields, and the run buttons sit above the print button.
    QWidget *tab = page("TabDigital", rrr, QStringLiteral("digitalni vhodi"));
    RxDBGrid2 = grid("RxDBGrid2", inn, tab);
    QHBoxLayout *row = controlRow(tab, RxDBGrid2);
    EidSelection = new TDBLookupCombo(tab);
    EidSelection->setObjectName(QStringLiteral("EidSelection"));
    EidSelection->setMinimumWidth(110);
    // Both fields are read-only and narrow, so only code writes them.
    EidSelectInput = new QLineEdit(tab);
    EidSelectInput->setObjectName(QStringLiteral("EidSelectInput"));
    EidSelectInput->setReadOnly(true);
    EidSelectInput->setMaximumWidth(90);
    EidDescr = new QLineEdit(tab);
    EidDescr->setObjectName(QStringLiteral("EidDescr"));
    EidDescr->setReadOnly(true);
    EidDescr->setMaximumWidth(180);
    datDigit = dateEdit("datDigit", tab);
    Label7 = clickLabel("Label7", QStringLiteral("datum"), tab);
    // Einput starts on its first item and evr on its second.
    Einput = new chrome::RadioGroup(QStringLiteral("digitalni vhod"), tab);
    Einput->setObjectName(QStringLiteral("Einput"));
    Einput->setItems({QStringLiteral("vhod 1"), QStringLiteral("vhod 2")});
    Einput->setItemIndex(0);
    evr = new chrome::RadioGroup(QStringLiteral("stanje"), tab);
    evr->setObjectName(QStringLiteral("evr"));
    evr->setItems({QStringLiteral("izklop"), QStringLiteral("vklop")});
    evr->setItemIndex(1);
    AdvGlassButton2 = glass("AdvGlassButton2", QStringLiteral(" izračunaj in prikaži"), tab);
    AdvGlassButton1 = glass("AdvGlassButton1", QStringLiteral(" prikaži"), tab);
    AdvGlassButton3 = glass("AdvGlassButton3", QStringLiteral(" natisni"), tab);
    pin = busy("pin", tab);
    auto *device = new QVBoxLayout;
    auto *pick = new QHBoxLayout;
    pick->addWidget(label("LNaprava", QStringLiteral("naprava"), tab));
    pick->addWidget(EidSelection);
    pick->addWidget(Label7);
    pick->addWidget(datDigit);
    device->addLayout(pick);
    auto *chosen = new QHBoxLayout;
    chosen->addWidget(EidSelectInput);
    chosen->addWidget(EidDescr);
    device->addLayout(chosen);
    row->addLayout(device);
    row->addWidget(Einput);
    row->addWidget(evr);
    auto *buttons = new QVBoxLayout;
    auto *run = new QHBoxLayout;
    run->addWidget(AdvGlassButton2);
    run->addWidget(AdvGlassButton1);
    run->addWidget(pin);
    buttons->addLayout(run);
    // Left alignment keeps AdvGlassButton3 at its own width rather than stretching it to the width
    // of the run row above.
    buttons->addWidget(AdvGlassButton3, 0, Qt::AlignLeft);
    row->addLayout(buttons);
    row->addStretch();

    connect(AdvGlassButton2, &QPushButton::clicked, this, &Tradvance::AdvGlassButton2Click);
    connect(AdvGlassButton1, &QPushButton::clicked, this, &Tradvance::AdvGlassButton1Click);
    connect(AdvGlassButton3, &QPushButton::clicked, this, &Tradvance::AdvGlassButton3Click);
    connect(Label7, &chrome::ClickLabel::doubleClicked, this, &Tradvance::Label7DblClick);
    return tab;
}

QWidget *Tradvance::buildDriverTab()
{
    // Builds the driver tab over Clogpst2x1: a driver pick and a date range from Epod1 to epdo1.
    QWidget *tab = page("TabVozniki", rrr, QStringLiteral("pregled po voznikih"));
    RxDBGrid4 = grid("RxDBGrid4", Clogpst2x1, tab);
    QHBoxLayout *row = controlRow(tab, RxDBGrid4);
    Edriver = new TDBLookupCombo(tab);
    Edriver->setObjectName(QStringLiteral("Edriver"));
    Edriver->setMinimumWidth(110);
    Epod1 = dateEdit("Epod1", tab);
    epdo1 = dateEdit("epdo1", tab);
    Label17 = clickLabel("Label17", QStringLiteral("datum do"), tab);
    BtnPost1 = glass("BtnPost1", QStringLiteral(" prikaži"), tab);
    AdvGlassButton7 = glass("AdvGlassButton7", QStringLiteral(" natisni"), tab);
    row->addWidget(label("LVoznik", QStringLiteral("voznik"), tab));
    row->addWidget(Edriver);
    row->addWidget(label("LDatumOd", QStringLiteral("datum od"), tab));
    row->addWidget(Epod1);
    row->addWidget(Label17);
    row->addWidget(epdo1);
    row->addWidget(BtnPost1);
    row->addWidget(AdvGlassButton7);
    row->addStretch();
    connect(BtnPost1, &QPushButton::clicked, this, &Tradvance::BtnPost1Click);
    connect(AdvGlassButton7, &QPushButton::clicked, this, &Tradvance::Stopdrivers);
    // Label17 reacts to a single click, unlike the other click labels in this file, which answer
    // double-clicks. The print button calls Stopdrivers.
    connect(Label17, &chrome::ClickLabel::clicked, this, &Tradvance::Label17Click);
    return tab;
}

QWidget *Tradvance::buildWeekTab()
{
    // Builds the week tab over ct: a driver pick, a week range and view and print buttons.
    QWidget *tab = page("TabTeden", rrr, QStringLiteral("tedenska aktivnost"));
    RxDBGrid8 = grid("RxDBGrid8", ct, tab);
    QHBoxLayout *row = controlRow(tab, RxDBGrid8);
    RxLookupEdit1 = new TDBLookupCombo(tab);
    RxLookupEdit1->setObjectName(QStringLiteral("RxLookupEdit1"));
    RxLookupEdit1->setMinimumWidth(110);
    Label30 = clickLabel("Label30", QStringLiteral("izbor voznika"), tab);
    // Both week spins run from 1 to 53 and start at week 1.
    etedod = spin("etedod", 1, 53, 1, tab);
    eteddo = spin("eteddo", 1, 53, 1, tab);
    AdvGlassButton9 = glass("AdvGlassButton9", QStringLiteral(" prikaži"), tab);
    BtnPrintWeek = glass("BtnPrintWeek", QStringLiteral(" natisni"), tab);
    row->addWidget(Label30);
    row->addWidget(RxLookupEdit1);
    row->addWidget(label("LTedenOd", QStringLiteral("teden od"), tab));
    row->addWidget(etedod);
    row->addWidget(label("LTedenDo", QStringLiteral("teden do"), tab));
    row->addWidget(eteddo);
    row->addWidget(AdvGlassButton9);
    row->addWidget(BtnPrintWeek);
    row->addStretch();
    connect(AdvGlassButton9, &QPushButton::clicked, this, &Tradvance::AdvGlassButton9Click);
    connect(BtnPrintWeek, &QPushButton::clicked, this, &Tradvance::BtnPrintWeekClick);
    connect(Label30, &chrome::ClickLabel::doubleClicked, this, &Tradvance::Label30DblClick);
    return tab;
}

// Must run after buildLayout, since it configures the grids and combos that function built. It
// sets the captions and widths for each grid, the row colours of the machine grid, and the device
// and driver lookups.
void Tradvance::setupGrids()
{
    using Col = TDataSetModel::Column;
    // These six stop columns are shared by all five stop grids. Each setColumns call pairs one
    // width with each column, in the same order.
    const QList<Col> stops = {Col{QStringLiteral("CAS"), QStringLiteral("prihod"), {}},
                              Col{QStringLiteral("LOKACIJA"), QStringLiteral("lokacija"), {}},
                              Col{QStringLiteral("ptrajanjes"), QStringLiteral("trajanje post."), {}},
                              Col{QStringLiteral("DATUM"), QStringLiteral("datum"), {}},
                              Col{QStringLiteral("UPORABNIK"), QStringLiteral("naprava"), {}},
                              Col{QStringLiteral("Odhod"), QStringLiteral("odhod"), {}}};
    const QList<int> stopWidths = {150, 260, 90, 80, 70, 140};
    for (TDataGrid *g : {RxDBGrid3, RxDBGrid5, RxDBGrid7})
        g->setColumns(stops, stopWidths);
    // stops + extra builds a new list, so the shared stops and stopWidths stay six long for the
    // other grids. RxDBGrid4 ends with 8 columns and 8 widths, RxDBGrid6 with 7 and 7.
    RxDBGrid4->setColumns(stops + QList<Col>{Col{QStringLiteral("driverID"), QStringLiteral("voznik"), {}},
                                             Col{QStringLiteral("driverName"), QStringLiteral("ime voznika"), {}}},
                          stopWidths + QList<int>{70, 130});
    RxDBGrid6->setColumns(stops + QList<Col>{Col{QStringLiteral("maxhitrost"), QStringLiteral("max.htrost"), {}}},
                          stopWidths + QList<int>{70});
    // Only the temperature column sets the third Column member, to "0.0"; every other column in
    // this file leaves it empty.
    RxDBGrid9->setColumns({Col{QStringLiteral("UPORABNIK"), QStringLiteral("naprava"), {}},
                           Col{QStringLiteral("cas"), QStringLiteral("čas"), {}},
                           Col{QStringLiteral("kraj1"), QStringLiteral("kraj"), {}},
                           Col{QStringLiteral("kraj2"), QStringLiteral("naslov"), {}},
                           Col{QStringLiteral("temp"), QStringLiteral("temperatura"), QStringLiteral("0.0")}},
                          {80, 150, 160, 200, 80});
    RxDBGrid10->setColumns({Col{QStringLiteral("cas"), QStringLiteral("čas"), {}},
                            Col{QStringLiteral("uporabnik"), QStringLiteral("naprava"), {}},
                            Col{QStringLiteral("uporabnikopis"), QStringLiteral("opis upor./naprave"), {}},
                            Col{QStringLiteral("eventio"), QStringLiteral("dogodek"), {}},
                            Col{QStringLiteral("msgtype"), QStringLiteral("vrsta"), {}},
                            Col{QStringLiteral("kraj1"), QStringLiteral("kraj"), {}},
                            Col{QStringLiteral("kraj2"), QStringLiteral("naslov"), {}},
                            Col{QStringLiteral("barcode"), QStringLiteral("črtna koda"), {}},
                            Col{QStringLiteral("msgcontent"), QStringLiteral("opis dogodka"), {}}},
                           {150, 70, 150, 60, 50, 120, 160, 90, 220});
    RxDBGrid11->setColumns({Col{QStringLiteral("uporabnik"), QStringLiteral("naprava"), {}},
                            Col{QStringLiteral("cas"), QStringLiteral("čas"), {}},
                            Col{QStringLiteral("kraj1"), QStringLiteral("kraj"), {}},
                            Col{QStringLiteral("kraj2"), QStringLiteral("naslov"), {}},
                            Col{QStringLiteral("ds"), QStringLiteral("razdalja (m)"), {}}},
                           {80, 150, 160, 200, 90});
    RxDBGrid8->setColumns({Col{QStringLiteral("teden"), QStringLiteral("teden"), {}},
                           Col{QStringLiteral("DATUM"), QStringLiteral("datum"), {}},
                           Col{QStringLiteral("UPORABNIK"), QStringLiteral("naprava"), {}},
                           Col{QStringLiteral("UPOPIS"), QStringLiteral("opis"), {}},
                           Col{QStringLiteral("SKUPAJ"), QStringLiteral("pot (m)"), {}},
                           Col{QStringLiteral("wdss"), QStringLiteral("delovni čas"), {}},
                           Col{QStringLiteral("wnss"), QStringLiteral("izven del. časa"), {}},
                           Col{QStringLiteral("wsss"), QStringLiteral("skupaj"), {}}},
                          {50, 80, 70, 150, 80, 90, 100, 90});
    RxDBGrid1->setColumns({Col{QStringLiteral("start"), QStringLiteral("start"), {}},
                           Col{QStringLiteral("konec"), QStringLiteral("konec"), {}},
                           Col{QStringLiteral("trajanje"), QStringLiteral("trajanje"), {}},
                           Col{QStringLiteral("dvf"), QStringLiteral("obrati"), {}},
                           Col{QStringLiteral("tip"), QStringLiteral("tip"), {}}},
                          {80, 80, 80, 90, 50});
    // Colours the machine grid row by row. The row's tip text in cs picks the background through
    // EfficiencyRowColor, and the text is always black. The grid row number is used directly as a
    // row of cs, so the grid's rows must match the dataset's rows one to one.
    RxDBGrid1->CellParams = [this](int row) {
        const QString tip = cs->TextAt(row, cs->FieldIndex(QStringLiteral("tip")));
        return TDataGrid::RowColors{EfficiencyRowColor(tip), QColor(Qt::black)};
    };
    RxDBGrid2->setColumns({Col{QStringLiteral("start"), QStringLiteral("start"), {}},
                           Col{QStringLiteral("konec"), QStringLiteral("konec"), {}},
                           Col{QStringLiteral("trajanje"), QStringLiteral("trajanje"), {}},
                           Col{QStringLiteral("tip"), QStringLiteral("tip"), {}},
                           Col{QStringLiteral("ds"), QStringLiteral("razdalja"), {}},
                           Col{QStringLiteral("lokacija"), QStringLiteral("lokacija"), {}}},
                          {80, 80, 80, 50, 80, 300});

    // The pick lists: devices of the main window's device list, drivers of
    // its driver list; choosing moves that list's cursor.
    TClientDataSet *devices = Fflotar ? Fflotar->Cnaprave : nullptr;
    // With no main window, both pointers are null and the lookups below receive null lists.
    TClientDataSet *drivers = Fflotar ? Fflotar->CdriverList : nullptr;
    // The device picks key on idnaprava and show idnaprava and opis. The driver picks key on
    // driverID and show driverID and driverDescr.
    for (TDBLookupCombo *pick : {Eiddevice, EidSelect, EidSelection}) {
        pick->setLookup(devices, QStringLiteral("idnaprava"), QStringLiteral("idnaprava;opis"));
        pick->setMovesCursor(true);
    }
    for (TDBLookupCombo *pick : {Edriver, RxLookupEdit1}) {
        pick->setLookup(drivers, QStringLiteral("driverID"), QStringLiteral("driverID;driverDescr"));
        pick->setMovesCursor(true);
    }
    // Closing the list of any of these four picks runs ShowDeviceInputs. EidSelect, the machine
    // tab's device pick, is not connected here.
    for (TDBLookupCombo *pick : {Eiddevice, EidSelection, Edriver, RxLookupEdit1})
        connect(pick, &TDBLookupCombo::closeUp, this, &Tradvance::ShowDeviceInputs);
    // efilters already got its cgroups lookup in buildAnalysisTab. Here it only gains cursor
    // moving, its close-up handler and, through cfilter, the checkbox handler.
    efilters->setMovesCursor(true);
    connect(efilters, &TDBLookupCombo::closeUp, this, &Tradvance::efiltersCloseUp);
    connect(cfilter, &QCheckBox::clicked, this, &Tradvance::cfilterClick);
}

// Lays the window out by hand: the strip runs across the top at its fixed height and the outer
// tabs fill the rest. Both widgets must exist, so buildLayout has to run before the first resize.
void Tradvance::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    TopStrip->setGeometry(0, 0, width(), TToolStrip::kHeight);
    // A window shorter than the strip would give a negative height, so std::max clamps it to 0.
    rrr->setGeometry(0, TToolStrip::kHeight, width(), std::max(0, height() - TToolStrip::kHeight));
}

} // namespace flotar
