/*
 * Builds the modal device-settings window: seven tabs of editors for a device's description,
 * analog and digital inputs, move-event time table, stop parameters, events and service data. The
 * constructor builds every page first and only then translates, fills the day list, binds rules
 * and hides the second analog row, since those steps reach controls that must already exist.
 * ShowParams copies a DeviceParams into the controls and ControlParams reads the same fields back,
 * so the two must list the same fields. The description's two colours live only in Eopis's
 * palette. Commit runs SaveRefusal and accepts only when it returns an empty text.
 */
#include "fnaprava.h"

#include "appdir.h"
#include "chrome.h"
#include "datetime.h"
#include "devicesettings.h"
#include "fflotar.h"
#include "debuglog.h"
#include "formutils.h"
#include "fieldrules.h"
#include "flatcheckbox.h"
#include "formwidgets.h"
#include "radiogroup.h"
#include "langhooks.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QColorDialog>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace flotar {

// Starts null; nothing in this file assigns it.
TFnaprava *Fnaprava = nullptr;

namespace {

// Windows colour integers keep red in the low byte, then green, then blue; chrome::fromWinColor
// reads that layout and colorToWin below writes it.
QColor winToColor(int value)
{
    return chrome::fromWinColor(value);
}

// Example: red 255, green 128, blue 0 gives 255 | 32768 | 0 = 33023. Alpha is dropped, so a round
// trip through winToColor returns an opaque colour.
int colorToWin(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Every control is given an object name because the language table and SaveRefusal look controls
// up by name.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    return named(new QLabel(text, parent), name);
}

// QSpinBox clamps the start value into [min, max], so a value outside the range is shown as the
// nearest bound.
QSpinBox *spin(const char *name, int min, int max, int value, QWidget *parent)
{
    auto *s = named(new QSpinBox(parent), QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// A whole number shown as "0", without arrows.
QSpinBox *number(const char *name, QWidget *parent)
{
    // The range stops at -INT_MAX, so INT_MIN can never be entered. The C locale shows no group
    // separators, so 12345 is shown as "12345" and not "12.345".
    QSpinBox *s = spin(name, -INT_MAX, INT_MAX, 0, parent);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    s->setLocale(QLocale::c());
    s->setMaximumWidth(110);
    return s;
}

// An analog factor: six decimals, "." whatever the locale.
QDoubleSpinBox *factor(const char *name, QWidget *parent)
{
    // The C locale keeps "." as the decimal sign, so 0.5 is shown as "0.500000" even under a
    // locale that writes commas.
    auto *s = named(new QDoubleSpinBox(parent), QString::fromLatin1(name));
    s->setLocale(QLocale::c());
    s->setDecimals(6);
    s->setRange(-1e9, 1e9);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The default factor of 1 is set after the range; setting it before would clamp it against the
    // spin box's own default range.
    s->setValue(1);
    return s;
}

QLineEdit *edit(const char *name, const QString &text, QWidget *parent)
{
    auto *e = named(new QLineEdit(text, parent), QString::fromLatin1(name));
    return e;
}

QCheckBox *plainBox(const char *name, const QString &text, QWidget *parent)
{
    return named(new QCheckBox(text, parent), QString::fromLatin1(name));
}

chrome::FlatCheckBox *flatBox(const char *name, const QString &text, QWidget *parent)
{
    return named(new chrome::FlatCheckBox(text, parent), QString::fromLatin1(name));
}

QGroupBox *group(const QString &name, const QString &title, QWidget *parent)
{
    return named(new QGroupBox(title, parent), name);
}

// Both helpers pass through the day count of fromDayCount/toDayCount, which is how the alarm dates
// are kept in DeviceParams (aod, ado).
QDate dayFromNumber(int days)
{
    return fromDayCount(days).date();
}

int numberFromDay(const QDate &d)
{
    // int() narrows whatever toDayCount returns, so the stored day is a whole number.
    return int(toDayCount(d));
}

} // namespace

// The window is modal, so the caller's exec() blocks until BtnCancel, BtnCommit or the tool
// strip's hide button closes it.
TFnaprava::TFnaprava(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Fnaprava"));
    setWindowTitle(QStringLiteral("Spremeni opis naprave"));
    setModal(true);
    resize(880, 600);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Strip = new TToolStrip(QStringLiteral("device settings"), this);
    Strip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    // The strip's hide button closes the window like Cancel, with Rejected, but without
    // BtnCancelClick's focus move.
    connect(Strip, &TToolStrip::hideClicked, this, &QDialog::reject);
    root->addWidget(Strip);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    root->addLayout(body, 1);
    PageControl1 = named(new QTabWidget(this), QStringLiteral("PageControl1"));
    body->addWidget(PageControl1, 1);
    // Each entry pairs a tab's object name and caption with the member function that fills it. The
    // order of the table is the order of the tabs.
    const struct {
        const char *name;
        const char *caption;
        void (TFnaprava::*build)(QWidget *);
    } pages[] = {
        {"TabBasic", "osnovni podatki", &TFnaprava::buildBasics},
        {"TabAnalog", "analogni vhodi", &TFnaprava::buildAnalog},
        {"TabDigital", "digitalni vhodi/izhodi", &TFnaprava::buildDigital},
        {"TabIntervals", "tabela intervalov", &TFnaprava::buildIntervals},
        {"TabReports", "poročila", &TFnaprava::buildReports},
        {"TabEvents", "dogodki/alarmiranje", &TFnaprava::buildEvents},
        {"TabService", "servis", &TFnaprava::buildService},
    };
    for (const auto &p : pages) {
        // The tab page is created without a parent; addTab reparents it into PageControl1, which
        // then owns it.
        auto *page = named(new chrome::TabSheet, QString::fromLatin1(p.name));
        (this->*p.build)(page);
        // The captions are read as UTF-8 because some of them hold non-ASCII letters.
        PageControl1->addTab(page, QString::fromUtf8(p.caption));
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnCancel = named(new chrome::GlassButton(QStringLiteral("prekliči"), this), QStringLiteral("BtnCancel"));
    BtnCommit = named(new chrome::GlassButton(QStringLiteral("potrdi"), this), QStringLiteral("BtnCommit"));
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnCommit);
    body->addLayout(buttons);
    connect(BtnCancel, &QAbstractButton::clicked, this, &TFnaprava::BtnCancelClick);
    connect(BtnCommit, &QAbstractButton::clicked, this, &TFnaprava::BtnCommitClick);

    // One colour dialog is created here and reused by pickColor for both colour buttons.
    clr = named(new QColorDialog(this), QStringLiteral("clr"));

    // Creation: no caption bar, the texts of the language table, the day
    // names of the user's locale, the second analog row.
    HideCaptionBar(this);
    // Runs after all pages exist, since the language table can reach only controls already created
    // and named.
    translate();
    // Builds the seven day items that ShowParams and ControlParams index 0..6. Without it both
    // loops stop at chklist->count() and skip the days.
    fillDayList();
    bindRules();
    // ancnt starts at 1, so this call hides and disables the second analog row until a count of 2
    // is shown.
    ShowSecondAnalog();
    // Params is seeded with the defaults of the freshly built controls; ShowParams replaces it
    // later.
    Params = ControlParams();
    WriteDebugLog(QStringLiteral("end fnaprava.create..."));
}

// ---- pages --------------------------------------------------------------------

void TFnaprava::buildBasics(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    QGroupBox *name = group(QStringLiteral("GName"), QStringLiteral("ime naprave"), page);
    auto *form = new QFormLayout(name);
    Eidnaprava = edit("Eidnaprava", QString(), name);
    // The device ID is shown but not edited; ShowParams does not write it, so the ID must be set
    // elsewhere before the window is shown.
    Eidnaprava->setReadOnly(true);
    Eopis = edit("Eopis", QString(), name);
    Eopis->setAutoFillBackground(true);
    // EComent's length is not limited here; SaveRefusal checks it against kDeviceNoteMax when the
    // user commits.
    EComent = named(new QPlainTextEdit(name), QStringLiteral("EComent"));
    EComent->setMaximumHeight(80);
    form->addRow(label(QStringLiteral("LDeviceId"), QStringLiteral("ID naprave"), name), Eidnaprava);
    form->addRow(label(QStringLiteral("LDescription"), QStringLiteral("Opis naprave"), name), Eopis);
    form->addRow(label(QStringLiteral("LNote"), QStringLiteral("Opomba"), name), EComent);
    lay->addWidget(name);

    QGroupBox *colours = group(QStringLiteral("GColours"), QStringLiteral("barvi opisa"), page);
    auto *row = new QHBoxLayout(colours);
    BtnGeneralBackground = named(new chrome::GlassButton(QStringLiteral("ozdaje"), colours),
                                 QStringLiteral("BtnGeneralBackground"));
    BtnGeneralFont = named(new chrome::GlassButton(QStringLiteral("besedilo"), colours), QStringLiteral("BtnGeneralFont"));
    row->addWidget(BtnGeneralBackground);
    row->addWidget(BtnGeneralFont);
    row->addStretch();
    lay->addWidget(colours);
    lay->addStretch();
    connect(BtnGeneralBackground, &QAbstractButton::clicked, this, &TFnaprava::BtnGeneralBackgroundClick);
    connect(BtnGeneralFont, &QAbstractButton::clicked, this, &TFnaprava::BtnGeneralFontClick);
}

void TFnaprava::buildAnalog(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    QGroupBox *box = group(QStringLiteral("GInputs"), QStringLiteral("konfiguracija  vhodov v napravo"), page);
    auto *grid = new QGridLayout(box);
    // The range 1..2 matches the two analog rows built below; ShowSecondAnalog shows the second
    // row only when the value is not 1.
    ancnt = spin("ancnt", 1, 2, 1, box);
    grid->addWidget(label(QStringLiteral("LAnalogCount"), QStringLiteral("Število analognih vhodov"), box), 0, 0, 1,
                    2);
    grid->addWidget(ancnt, 0, 2);
    grid->addWidget(label(QStringLiteral("LAnalogName"), QStringLiteral("ime"), box), 1, 1);
    grid->addWidget(label(QStringLiteral("LAnalogFactor"), QStringLiteral("faktor"), box), 1, 2);
    grid->addWidget(label(QStringLiteral("LAnalogUnit"), QStringLiteral("enota"), box), 1, 3);
    an1 = edit("an1", QStringLiteral("Višina"), box);
    anf1 = factor("anf1", box);
    anem1 = edit("anem1", QStringLiteral("m"), box);
    grid->addWidget(label(QStringLiteral("LAnalog1"), QStringLiteral("1."), box), 2, 0);
    grid->addWidget(an1, 2, 1);
    grid->addWidget(anf1, 2, 2);
    grid->addWidget(anem1, 2, 3);
    // l2 is kept as a member, unlike the first row's label, because ShowSecondAnalog hides it
    // together with an2, anf2 and anem2.
    l2 = label(QStringLiteral("l2"), QStringLiteral("2."), box);
    an2 = edit("an2", QStringLiteral("Višina"), box);
    anf2 = factor("anf2", box);
    anem2 = edit("anem2", QStringLiteral("m"), box);
    grid->addWidget(l2, 3, 0);
    grid->addWidget(an2, 3, 1);
    grid->addWidget(anf2, 3, 2);
    grid->addWidget(anem2, 3, 3);
    lay->addWidget(box);
    lay->addStretch();
}

void TFnaprava::buildDigital(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    QGroupBox *in = group(QStringLiteral("GDigitalIn"), QStringLiteral("digitalni vhodi v napravo"), page);
    auto *inGrid = new QGridLayout(in);
    // Four inputs and two outputs are built here; cvh/evh and ciz/eiz are indexed 0-based, while
    // names and captions count from 1 (cvh1..cvh4).
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        cvh[size_t(i)] = named(new chrome::FlatCheckBox(QStringLiteral("vhod ") + n, in), QStringLiteral("cvh") + n);
        evh[size_t(i)] = named(new QLineEdit(QStringLiteral("vhod ") + n, in), QStringLiteral("evh") + n);
        inGrid->addWidget(cvh[size_t(i)], i, 0);
        inGrid->addWidget(evh[size_t(i)], i, 1);
    }
    lay->addWidget(in);
    QGroupBox *out = group(QStringLiteral("GDigitalOut"), QStringLiteral("digitalni izhodi iz naprave"), page);
    auto *outGrid = new QGridLayout(out);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        ciz[size_t(i)] = named(new chrome::FlatCheckBox(QStringLiteral("izhod ") + n, out), QStringLiteral("ciz") + n);
        eiz[size_t(i)] = named(new QLineEdit(out), QStringLiteral("eiz") + n);
        outGrid->addWidget(ciz[size_t(i)], i, 0);
        outGrid->addWidget(eiz[size_t(i)], i, 1);
    }
    lay->addWidget(out);
    lay->addStretch();
}

void TFnaprava::buildIntervals(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    // lsms starts empty; nothing in this file sets its text.
    lsms = label(QStringLiteral("lsms"), QString(), page);
    QFont f = lsms->font();
    f.setBold(true);
    f.setItalic(true);
    lsms->setFont(f);
    lay->addWidget(lsms);
    QGroupBox *box = group(QStringLiteral("GMoveIntervals"),
                           QStringLiteral("dogodek PREMIK vozila se aktivira v naslednjih intervalih: "), page);
    auto *grid = new QGridLayout(box);
    chklist = named(new QListWidget(box), QStringLiteral("chklist"));
    chklist->setMinimumWidth(130);
    // The day list spans grid rows 1..7 in column 0, one row per day, beside the time edits of the
    // same rows.
    grid->addWidget(chklist, 1, 0, 7, 1);
    const char *titles[] = {"od", "do", "od", "do"};
    for (int col = 0; col < 4; ++col)
        grid->addWidget(label(QStringLiteral("LMoveCol%1").arg(col + 1), QString::fromLatin1(titles[col]), box), 0,
                        col + 1);
    // The time edits are t[day][col] with day 0..6 (Sunday first, as in fillDayList) and col 0..3
    // under the headers of row 0. Their names join day and col + 1, e.g. day 2, col 0 gives "t21".
    for (int day = 0; day < 7; ++day) {
        for (int col = 0; col < 4; ++col) {
            auto *te = named(new QTimeEdit(box), QStringLiteral("t%1%2").arg(day).arg(col + 1));
            te->setDisplayFormat(QStringLiteral("HH:mm"));
            te->setTime(QTime(0, 0));
            t[size_t(day)][size_t(col)] = te;
            grid->addWidget(te, day + 1, col + 1);
        }
    }
    // The alarm dates sit below the table in rows 8 and 9. Each is a date edit with its own check
    // box, read back as aod/ado and aodc/adoc.
    aod = named(new chrome::CheckedDateEdit(box), QStringLiteral("aod"));
    ado = named(new chrome::CheckedDateEdit(box), QStringLiteral("ado"));
    // Their boxes have no text; named, as every check box the language
    // table reaches.
    aod->checkBox()->setObjectName(QStringLiteral("aodcheck"));
    ado->checkBox()->setObjectName(QStringLiteral("adocheck"));
    grid->addWidget(label(QStringLiteral("LAlarmFrom"), QStringLiteral("startni datum alarm."), box), 8, 0);
    grid->addWidget(aod, 8, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("LAlarmTo"), QStringLiteral("končni datum alarm."), box), 9, 0);
    grid->addWidget(ado, 9, 1, 1, 2);
    lay->addWidget(box);
    lay->addStretch();
}

void TFnaprava::buildReports(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    QGroupBox *box = group(QStringLiteral("GStops"), QStringLiteral("Parametri za izračun postankov"), page);
    auto *grid = new QGridLayout(box);
    // The range 2..30 with default 5 also clamps a stored value outside it when ShowParams sets
    // it.
    Estopduration = spin("Estopduration", 2, 30, 5, box);
    grid->addWidget(label(QStringLiteral("LStopMin"), QStringLiteral("min.čas postanka"), box), 0, 0);
    grid->addWidget(Estopduration, 0, 1);
    grid->addWidget(label(QStringLiteral("LStopMinutes"), QStringLiteral("minut"), box), 0, 2);
    // Like EComent, epst's length is checked in SaveRefusal, against kDevicePostTypeMax.
    epst = named(new QPlainTextEdit(box), QStringLiteral("epst"));
    grid->addWidget(epst, 1, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    lay->addWidget(box);
    lay->addStretch();
}

void TFnaprava::buildEvents(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    QGroupBox *notice = group(QStringLiteral("GNotice"), QStringLiteral("obveščanje"), page);
    auto *form = new QGridLayout(notice);
    atel = edit("atel", QString(), notice);
    aemail = edit("aemail", QString(), notice);
    form->addWidget(label(QStringLiteral("LPhone"), QStringLiteral("mobilni tel."), notice), 0, 0);
    form->addWidget(atel, 0, 1);
    form->addWidget(label(QStringLiteral("LPhoneExample"), QStringLiteral("npr. 38641123456"), notice), 0, 2);
    form->addWidget(label(QStringLiteral("LEmail"), QStringLiteral("email"), notice), 1, 0);
    form->addWidget(aemail, 1, 1);
    form->addWidget(label(QStringLiteral("LEmailExample"), QStringLiteral("npr. ime@podjetje.si"), notice), 1, 2);
    lay->addWidget(notice);

    QGroupBox *events = group(QStringLiteral("GEvents"), QString(), page);
    // Row 0 holds the column headers and row 1 the cswEvents switch, so the event rows start at 2.
    auto *g = new QGridLayout(events);
    g->addWidget(label(QStringLiteral("LEvent"), QStringLiteral("DOGODEK"), events), 0, 0);
    g->addWidget(label(QStringLiteral("LEventConditions"), QStringLiteral("POGOJI DOGODKA"), events), 0, 1);
    g->addWidget(label(QStringLiteral("LEventNotice"), QStringLiteral("OBVESTILO NA"), events), 0, 2, 1, 2);
    cswEvents = plainBox("cswEvents", QStringLiteral("omogoči dogodke"), events);
    g->addWidget(cswEvents, 1, 0);

    // Packs up to three widgets into one cell with a trailing stretch, skipping null ones. The
    // alarm row nests a second call so that the value label and calval stay together as one
    // widget.
    auto conditions = [events](QWidget *a, QWidget *b = nullptr, QWidget *c = nullptr) {
        auto *w = new QWidget(events);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget *x : {a, b, c})
            if (x)
                h->addWidget(x);
        h->addStretch();
        return w;
    };
    int row = 2;
    // Captures g and row by reference; each call fills the next grid row and skips null cells. For
    // example, cbar's row fills only column 0.
    auto addRow = [&](QWidget *sw, QWidget *cond, QCheckBox *sms, QCheckBox *email) {
        g->addWidget(sw, row, 0);
        if (cond)
            g->addWidget(cond, row, 1);
        if (sms)
            g->addWidget(sms, row, 2);
        if (email)
            g->addWidget(email, row, 3);
        ++row;
    };

    cal = flatBox("cal", QStringLiteral("alarm/panik"), events);
    // The alarm input ranges 0..6 (default 2) and its value 0..1 (default 1); ShowParams values
    // outside these ranges are clamped.
    calvh = spin("calvh", 0, 6, 2, events);
    calval = spin("calval", 0, 1, 1, events);
    calsms = plainBox("calsms", QStringLiteral("sms"), events);
    Calemail = plainBox("Calemail", QStringLiteral("email"), events);
    addRow(cal,
           conditions(label(QStringLiteral("LAlarmInput"), QStringLiteral("vhod"), events), calvh,
                      conditions(label(QStringLiteral("LAlarmValue"), QStringLiteral("vrednost"), events), calval)),
           calsms, Calemail);

    cmove = flatBox("cmove", QStringLiteral("premik vozila - tabela intervalov"), events);
    cmovesms = plainBox("cmovesms", QStringLiteral("sms"), events);
    cmoveemail = plainBox("cmoveemail", QStringLiteral("email"), events);
    addRow(cmove, nullptr, cmovesms, cmoveemail);

    Cover = flatBox("Cover", QStringLiteral("prekoračitev hitrosti"), events);
    CoverSpeed = spin("CoverSpeed", 1, 500, 130, events);
    CoverSMS = plainBox("CoverSMS", QStringLiteral("sms"), events);
    CoverEmail = plainBox("CoverEmail", QStringLiteral("email"), events);
    addRow(Cover, conditions(CoverSpeed, label(QStringLiteral("LOverSpeedUnit"), QStringLiteral("km/h"), events)),
           CoverSMS, CoverEmail);

    Cfirstmove = flatBox("Cfirstmove", QStringLiteral("prvi PREMIK"), events);
    // A label, not an editor: ShowParams and ControlParams leave it untouched, and Cfirstmove's
    // switch itself is not among their fields.
    EfirstMoveDateTime = label(QStringLiteral("EfirstMoveDateTime"), QString(), events);
    Cfirstmovesms = plainBox("Cfirstmovesms", QStringLiteral("sms"), events);
    cfirstmoveemail = plainBox("cfirstmoveemail", QStringLiteral("email"), events);
    addRow(Cfirstmove, EfirstMoveDateTime, Cfirstmovesms, cfirstmoveemail);

    cgeo = flatBox("cgeo", QStringLiteral("področje (geofence)"), events);
    auto *geo = new QWidget(events);
    auto *geoLay = new QHBoxLayout(geo);
    geoLay->setContentsMargins(0, 0, 0, 0);
    // The radio groups start on index 0. ControlParams stores -1 (no choice) as 0, so a cleared
    // group saves as the first item.
    cgeoa = named(new chrome::RadioGroup(QStringLiteral("aktivacija"), geo), QStringLiteral("cgeoa"));
    cgeoa->setItems({QStringLiteral("vstop"), QStringLiteral("izstop")});
    cgeoa->setItemIndex(0);
    cgeof = named(new chrome::RadioGroup(QStringLiteral("oblika"), geo), QStringLiteral("cgeof"));
    cgeof->setItems({QStringLiteral("krog"), QStringLiteral("kvadrat")});
    cgeof->setItemIndex(0);
    QGroupBox *centre = group(QStringLiteral("GCentre"), QStringLiteral("center"), geo);
    auto *cform = new QFormLayout(centre);
    // The geofence centre and diameter are kept as texts; only the rules bound in bindRules check
    // their content.
    cgeowy = edit("cgeowy", QStringLiteral("0"), centre);
    cgeowx = edit("cgeowx", QStringLiteral("0"), centre);
    cgeod = edit("cgeod", QStringLiteral("0"), centre);
    cform->addRow(label(QStringLiteral("LCentreLat"), QStringLiteral("širina/lat/wy"), centre), cgeowy);
    cform->addRow(label(QStringLiteral("LCentreLon"), QStringLiteral("dolž./lon/wx"), centre), cgeowx);
    cform->addRow(label(QStringLiteral("LCentreDiameter"), QStringLiteral("premer/d [m]"), centre), cgeod);
    // ShowGeofenceShape draws a circle here when cgeof is on index 0 and a square otherwise; it
    // runs only when cgeof's index changes.
    Eshape = named(new chrome::ShapePreview(geo), QStringLiteral("Eshape"));
    Eshape->setMinimumSize(48, 48);
    geoLay->addWidget(cgeoa);
    geoLay->addWidget(cgeof);
    geoLay->addWidget(centre);
    geoLay->addWidget(Eshape);
    cgeosms = plainBox("cgeosms", QStringLiteral("sms"), events);
    cgeoemail = plainBox("cgeoemail", QStringLiteral("email"), events);
    addRow(cgeo, geo, cgeosms, cgeoemail);

    cbar = flatBox("cbar", QStringLiteral("črtna koda - POI"), events);
    addRow(cbar, nullptr, nullptr, nullptr);
    g->setColumnStretch(1, 1);
    lay->addWidget(events);
    lay->addStretch();

    // Keeps the preview in step with the shape chosen in cgeof.
    connect(cgeof, &chrome::RadioGroup::itemIndexChanged, this, &TFnaprava::ShowGeofenceShape);
    // One change handler for these fields.
    for (QSpinBox *s : {ancnt, Estopduration, calvh, calval, CoverSpeed})
        connect(s, &QSpinBox::valueChanged, this, &TFnaprava::ShowSecondAnalog);
}

void TFnaprava::buildService(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    QGroupBox *last = group(QStringLiteral("GLastService"), QStringLiteral("zadnji servis"), page);
    auto *lastForm = new QFormLayout(last);
    eserdat = named(new QDateTimeEdit(last), QStringLiteral("eserdat"));
    eserdat->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    eserdat->setCalendarPopup(true);
    // The day-count origin (fromDayCount(0)) is the earliest date that can be entered.
    eserdat->setMinimumDateTime(fromDayCount(0));
    eserdat->setMaximumWidth(140);
    esercounter = number("esercounter", last);
    lastForm->addRow(label(QStringLiteral("LServiceDate"), QStringLiteral("datum"), last), eserdat);
    lastForm->addRow(label(QStringLiteral("LServiceCounter"), QStringLiteral("stanje števca (km)"), last),
                     esercounter);
    lay->addWidget(last);

    QGroupBox *interval =
        group(QStringLiteral("GServiceInterval"), QStringLiteral("servisni interval za vozilo je"), page);
    auto *ih = new QHBoxLayout(interval);
    Eserper = number("Eserper", interval);
    Eserdist = number("Eserdist", interval);
    ih->addWidget(label(QStringLiteral("LEvery"), QStringLiteral("vsakih"), interval));
    ih->addWidget(Eserper);
    ih->addWidget(label(QStringLiteral("LMonths"), QStringLiteral("mesecev"), interval));
    ih->addWidget(label(QStringLiteral("LOr1"), QStringLiteral("ALI"), interval));
    ih->addWidget(Eserdist);
    ih->addWidget(label(QStringLiteral("LKilometres"), QStringLiteral("prevoženih km"), interval));
    ih->addStretch();
    lay->addWidget(interval);

    QGroupBox *notice = group(QStringLiteral("GServiceNotice"), QStringLiteral("obveščanje"), page);
    auto *ng = new QGridLayout(notice);
    Erepdays = number("Erepdays", notice);
    Erepdist = number("Erepdist", notice);
    Erepemail = edit("Erepemail", QString(), notice);
    ng->addWidget(label(QStringLiteral("LNotifyMe"), QStringLiteral("obvesti me "), notice), 0, 0);
    ng->addWidget(Erepdays, 0, 1);
    ng->addWidget(label(QStringLiteral("LDays"), QStringLiteral("dni"), notice), 0, 2);
    ng->addWidget(label(QStringLiteral("LOr2"), QStringLiteral("ALI"), notice), 0, 3);
    ng->addWidget(Erepdist, 0, 4);
    ng->addWidget(label(QStringLiteral("LKmBefore"), QStringLiteral("kilometrov pred servisom"), notice), 0, 5);
    ng->addWidget(label(QStringLiteral("LNotifyEmail"), QStringLiteral("na email: "), notice), 1, 0);
    ng->addWidget(Erepemail, 1, 1, 1, 5);
    lay->addWidget(notice);

    auto *now = new QHBoxLayout;
    EvehicleCounter = number("EvehicleCounter", page);
    // The current counter is display-only; neither ShowParams nor ControlParams touches it.
    EvehicleCounter->setReadOnly(true);
    now->addWidget(label(QStringLiteral("LCurrentState"), QStringLiteral("trenutno stanje"), page));
    now->addWidget(EvehicleCounter);
    now->addStretch();
    lay->addLayout(now);
    lay->addStretch();
}

// ---- creation ---------------------------------------------------------------------

// Each editor takes the rule its value is written by (devicesettings.h,
// deviceparams.h): the number boxes keep to its range, the edits refuse what
// the row or the settings texts cannot carry, and the save asks them all.
void TFnaprava::bindRules()
{
    // The two analog rows pick their editors by index so that rule numbers 1 and 2 match
    // an1/anf1/anem1 and an2/anf2/anem2.
    BindRule(Eidnaprava, rules::ListedDevice());
    BindRule(Eopis, DeviceDescriptionRule());
    BindRule(EComent, DeviceNoteRule());
    BindRule(ancnt, AnalogCountRule());
    for (int i = 1; i <= 2; ++i) {
        BindRule(i == 1 ? an1 : an2, AnalogNameRule(i));
        BindRule(i == 1 ? anf1 : anf2, AnalogFactorRule(i));
        BindRule(i == 1 ? anem1 : anem2, AnalogUnitRule(i));
    }
    // Rules count inputs and outputs from 1, while the arrays count from 0.
    for (size_t i = 0; i < evh.size(); ++i)
        BindRule(evh[i], InputNameRule(int(i) + 1));
    for (size_t i = 0; i < eiz.size(); ++i)
        BindRule(eiz[i], OutputNameRule(int(i) + 1));
    // All 28 time edits share one rule.
    for (const auto &day : t)
        for (QTimeEdit *te : day)
            BindRule(te, MoveIntervalRule());
    // The rule goes to the inner date edit, not to the wrapper with the check box.
    BindRule(aod->dateEdit(), AlarmFirstDayRule());
    BindRule(ado->dateEdit(), AlarmLastDayRule());
    BindRule(Estopduration, StopDurationRule());
    BindRule(epst, StopParamsRule());
    BindRule(atel, NoticePhoneRule());
    BindRule(aemail, NoticeEmailRule());
    BindRule(calvh, AlarmInputRule());
    BindRule(calval, AlarmValueRule());
    BindRule(CoverSpeed, OverSpeedRule());
    BindRule(cgeowy, rules::Latitude());
    BindRule(cgeowx, rules::Longitude());
    BindRule(cgeod, GeofenceDiameterRule());
    BindRule(eserdat, ServiceDateRule());
    BindRule(esercounter, ServiceCounterRule());
    BindRule(Eserper, ServicePeriodRule());
    BindRule(Eserdist, ServiceDistanceRule());
    BindRule(Erepdays, NoticeDaysRule());
    BindRule(Erepdist, NoticeDistanceRule());
    BindRule(Erepemail, ServiceEmailRule());
}

void TFnaprava::translate()
{
    // Matches texts to controls by object name, which is why every control above is named.
    TranslateWindow(this, kDeviceSettingsTexts);
}

void TFnaprava::fillDayList()
{
    // A default QLocale follows the user's current locale, so the day names change with it.
    const QLocale locale;
    chklist->clear();
    // Sunday first: the day keys count from Sunday.
    const int qtDays[] = {7, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 7; ++i) {
        // The item constructor given chklist appends the item, so the list order is the table
        // order.
        auto *item = new QListWidgetItem(locale.dayName(qtDays[i], QLocale::LongFormat), chklist);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        // Index 0 (Sunday) is drawn red, index 6 (Saturday) blue, and the weekdays black.
        if (i == 0)
            item->setForeground(Qt::red);
        else if (i == 6)
            item->setForeground(Qt::blue);
        else
            item->setForeground(Qt::black);
    }
}

// ---- values -------------------------------------------------------------------------

void TFnaprava::ShowParams(const DeviceParams &v)
{
    // Setting ancnt emits valueChanged, which runs ShowSecondAnalog, so the second analog row
    // shows or hides before its fields are filled.
    ancnt->setValue(v.ancnt);
    an1->setText(v.an1);
    ShowStoredNumber(anf1, v.anf1);
    anem1->setText(v.anem1);
    an2->setText(v.an2);
    ShowStoredNumber(anf2, v.anf2);
    anem2->setText(v.anem2);
    for (size_t i = 0; i < cvh.size(); ++i) {
        cvh[i]->setChecked(v.cvh[i]);
        evh[i]->setText(v.evh[i]);
    }
    for (size_t i = 0; i < ciz.size(); ++i) {
        ciz[i]->setChecked(v.ciz[i]);
        eiz[i]->setText(v.eiz[i]);
    }
    cal->setChecked(v.cal);
    calvh->setValue(v.calvh);
    calval->setValue(v.calval);
    calsms->setChecked(v.calsms);
    Calemail->setChecked(v.calemail);
    cmove->setChecked(v.cmove);
    cmovesms->setChecked(v.cmovesms);
    cmoveemail->setChecked(v.cmoveemail);
    Cover->setChecked(v.cover);
    CoverSMS->setChecked(v.coversms);
    CoverEmail->setChecked(v.coveremail);
    CoverSpeed->setValue(v.coverspeed);
    Cfirstmovesms->setChecked(v.cfirstmovesms);
    cfirstmoveemail->setChecked(v.cfirstmoveemail);
    cgeo->setChecked(v.cgeo);
    cbar->setChecked(v.cbar);
    cgeosms->setChecked(v.cgeosms);
    cgeoemail->setChecked(v.cgeoemail);
    cgeoa->setItemIndex(v.cgeoa);
    cgeof->setItemIndex(v.cgeof);
    cgeowx->setText(v.cgeowx);
    cgeowy->setText(v.cgeowy);
    cgeod->setText(v.cgeod);
    // The two colours are written into Eopis's palette, which LabelColor and LabelFontColor read
    // back for ControlParams.
    SetLabelColors(v.color, v.colorf);
    atel->setText(v.atel);
    aemail->setText(v.aemail);
    // Bounded by the list's count as well, so a list shorter than seven days fills only the days
    // it has.
    for (int day = 0; day < 7 && day < chklist->count(); ++day)
        chklist->item(day)->setCheckState(v.days[size_t(day)] ? Qt::Checked : Qt::Unchecked);
    for (size_t day = 0; day < t.size(); ++day)
        for (size_t col = 0; col < t[day].size(); ++col)
            t[day][col]->setTime(v.t[day][col]);
    // setDate comes before setChecked, so the check state is set last.
    aod->setDate(dayFromNumber(v.aod));
    ado->setDate(dayFromNumber(v.ado));
    aod->setChecked(v.aodc);
    ado->setChecked(v.adoc);
    // Reads the controls back rather than copying v, so Params holds the clamped values. For
    // example, a stored ancnt of 3 is held as 2 because ancnt's range is 1..2.
    Params = ControlParams();
}

// Reads every field that ShowParams writes, in the same order; a field added to one must be added
// to the other.
DeviceParams TFnaprava::ControlParams() const
{
    DeviceParams v;
    v.ancnt = ancnt->value();
    v.an1 = an1->text();
    v.anf1 = anf1->value();
    v.anem1 = anem1->text();
    v.an2 = an2->text();
    v.anf2 = anf2->value();
    v.anem2 = anem2->text();
    for (size_t i = 0; i < cvh.size(); ++i) {
        v.cvh[i] = cvh[i]->isChecked();
        v.evh[i] = evh[i]->text();
    }
    for (size_t i = 0; i < ciz.size(); ++i) {
        v.ciz[i] = ciz[i]->isChecked();
        v.eiz[i] = eiz[i]->text();
    }
    v.cal = cal->isChecked();
    v.calvh = calvh->value();
    v.calval = calval->value();
    v.calsms = calsms->isChecked();
    v.calemail = Calemail->isChecked();
    v.cmove = cmove->isChecked();
    v.cmovesms = cmovesms->isChecked();
    v.cmoveemail = cmoveemail->isChecked();
    v.cover = Cover->isChecked();
    v.coversms = CoverSMS->isChecked();
    v.coveremail = CoverEmail->isChecked();
    v.coverspeed = CoverSpeed->value();
    v.cfirstmovesms = Cfirstmovesms->isChecked();
    v.cfirstmoveemail = cfirstmoveemail->isChecked();
    v.cgeo = cgeo->isChecked();
    v.cbar = cbar->isChecked();
    v.cgeosms = cgeosms->isChecked();
    v.cgeoemail = cgeoemail->isChecked();
    // No choice (a stored value out of range) counts as the first item.
    v.cgeoa = std::max(0, cgeoa->itemIndex());
    v.cgeof = std::max(0, cgeof->itemIndex());
    v.cgeowx = cgeowx->text();
    v.cgeowy = cgeowy->text();
    v.cgeod = cgeod->text();
    v.color = LabelColor();
    v.colorf = LabelFontColor();
    v.atel = atel->text();
    v.aemail = aemail->text();
    for (int day = 0; day < 7 && day < chklist->count(); ++day)
        v.days[size_t(day)] = chklist->item(day)->checkState() == Qt::Checked;
    for (size_t day = 0; day < t.size(); ++day)
        for (size_t col = 0; col < t[day].size(); ++col)
            v.t[day][col] = t[day][col]->time();
    v.aod = numberFromDay(aod->date());
    v.ado = numberFromDay(ado->date());
    v.aodc = aod->isChecked();
    v.adoc = ado->isChecked();
    return v;
}

int TFnaprava::LabelColor() const
{
    // The background is read from Eopis's Base role and the text colour from its Text role;
    // SetLabelColors writes both.
    return colorToWin(Eopis->palette().color(QPalette::Base));
}

int TFnaprava::LabelFontColor() const
{
    return colorToWin(Eopis->palette().color(QPalette::Text));
}

void TFnaprava::SetLabelColors(int background, int text)
{
    // Both roles are set on one palette copy, so a single setPalette call applies both colours.
    QPalette pal = Eopis->palette();
    pal.setColor(QPalette::Base, winToColor(background));
    pal.setColor(QPalette::Text, winToColor(text));
    Eopis->setPalette(pal);
}

void TFnaprava::ShowGeofenceShape()
{
    Eshape->setCircle(cgeof->itemIndex() == 0);
}

void TFnaprava::ShowSecondAnalog()
{
    // Reads only ancnt, so the other spin boxes connected to this slot do not change the result:
    // with ancnt at 2 the row shows, and at 1 it hides.
    const bool two = ancnt->value() != 1;
    for (QWidget *w : {static_cast<QWidget *>(l2), static_cast<QWidget *>(an2), static_cast<QWidget *>(anf2),
                       static_cast<QWidget *>(anem2)}) {
        w->setVisible(two);
        // setEnabled(false) is set along with the hiding; SaveRefusal's CheckEditors then skips
        // the row, per the comment.
        w->setEnabled(two); // a field not shown is not asked at the save
    }
}

// ---- events ----------------------------------------------------------------------------

bool TFnaprava::pickColor(QColor &colour)
{
    // The dialog opens on the current colour. On cancel the colour is left unchanged and false is
    // returned.
    clr->setCurrentColor(colour);
    if (clr->exec() != QDialog::Accepted)
        return false;
    colour = clr->selectedColor();
    return true;
}

void TFnaprava::BtnGeneralBackgroundClick()
{
    // The current colour goes through the Windows integer and back, so alpha is lost. The font
    // colour is read back so that only the background changes.
    QColor c = winToColor(LabelColor());
    if (pickColor(c))
        SetLabelColors(colorToWin(c), LabelFontColor());
}

void TFnaprava::BtnGeneralFontClick()
{
    QColor c = winToColor(LabelFontColor());
    // Mirror of the background button: the background colour is read back unchanged and only the
    // text colour is replaced.
    if (pickColor(c))
        SetLabelColors(LabelColor(), colorToWin(c));
}

void TFnaprava::BtnCancelClick()
{
    // Moves the focus before closing, as commit does, so an edit in progress ends first.
    BtnCancel->setFocus();
    reject();
}

void TFnaprava::BtnCommitClick()
{
    // The focus change ends an edit in progress before the values are read.
    BtnCommit->setFocus();
    const QString refusal = SaveRefusal();
    if (!refusal.isEmpty()) {
        // Without Fflotar the refusal is not shown, but the window still stays open because the
        // function returns before accept().
        if (Fflotar)
            Fflotar->showMessage(refusal);
        return;
    }
    accept();
}

// Runs the checks in order and returns the first refusal, so at most one message is shown: the
// note memo, then the stop memo, then each editor's rule, then building the settings texts, then
// the whole-row check. An empty return means the values may be saved.
QString TFnaprava::SaveRefusal()
{
    // The memos as the row keeps them: a line break counts two.
    const auto *note = findChild<QLabel *>(QStringLiteral("LNote"));
    const auto *stops = findChild<QGroupBox *>(QStringLiteral("GStops"));
    // DeviceMemoText turns the memo into the row's form before its length is measured against
    // kDeviceNoteMax.
    const QString refusal = DeviceMemoRefusal(note ? note->text() : QString(), DeviceMemoText(EComent->toPlainText()),
                                              kDeviceNoteMax);
    if (!refusal.isEmpty())
        return refusal;
    const QString pst = DeviceMemoRefusal(stops ? stops->title() : QString(), DeviceMemoText(epst->toPlainText()),
                                          kDevicePostTypeMax);
    if (!pst.isEmpty())
        return pst;
    // Only the first refusing editor is reported, with its message.
    const EditorCheck check = CheckEditors(this);
    if (check.editor)
        return check.message;
    QString params, smsparams, error;
    // The values are built against the texts the window was opened with (OpenedParams,
    // OpenedSmsParams). A failure returns the error that the builder filled in.
    if (!BuildDeviceParamTexts(ControlParams(), OpenedParams, OpenedSmsParams, &params, &smsparams, &error))
        return error;
    // Checks the two built texts; an empty result lets BtnCommitClick accept.
    return DeviceParamsRefusal(params, smsparams);
}

bool TFnaprava::event(QEvent *e)
{
    // Each time the window becomes active, Estopduration is repainted before the normal event
    // handling runs.
    if (e->type() == QEvent::WindowActivate)
        Estopduration->update();
    return QDialog::event(e);
}

} // namespace flotar
