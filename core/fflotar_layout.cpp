// The main window's controls. Every control of the window is created and
// named here, in one place: the language table finds controls by these
// names. Controls the window's design leaves unnamed are named in its own
// scheme (LMainCounter, LInfoWeb1, ...). The pictures of the picture buttons
// are drawn here too, and each control is bound to its handler.
#include "fflotar.h"

#include "appconfig.h"
#include "appdir.h"
#include "chrome.h"
#include "formutils.h"
#include "clicklabel.h"
#include "cutlabel.h"
#include "glyphs.h"
#include "formtag.h"
#include "mainsettings.h"
#include "picturebutton.h"
#include "ruleedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace flotar {

namespace {

// Every caption with letters beyond ASCII (č, š, ž) passes through here, so the source literals
// are read as UTF-8.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The items of the label popups in their order: the chosen item's index is
// the popup's Tag, which the map reads. An item is named after its handler
// without "Click".
struct LabelChoice
{
    // Becomes the QAction's objectName; read with fromLatin1, so it must stay plain ASCII.
    const char *name;
    // Shown text of the item, read as UTF-8 through u8.
    const char *caption;
};
// Thirteen items, indexes 0 to 12: by the rule above, choosing "stateSpeed" gives index 8 and
// "stateLatLon" gives 12.
const LabelChoice kStateLabels[] = {
    {"stateClear", "brez"},          {"stateMark", "oznaka"},       {"stateDescr", "opis"},
    {"stateTime", "čas"},            {"stateDateTime", "datum/čas"}, {"stateId", "id naprave"},
    {"statePlace", "kraj"},          {"stateAddress", "naslov"},    {"stateSpeed", "hitrost"},
    {"stateAltitude", "višina"},     {"stateInputs", "digitalni vhodi"},
    {"stateOutputs", "digitalni izhoda"}, {"stateLatLon", "pozicija"},
};
// Ten items; this popup has no mark, description or id items, so the same index names a different
// item per popup: 3 is "histPlace" here but "stateTime" in kStateLabels.
const LabelChoice kHistoryLabels[] = {
    {"histClear", "brez"},         {"histTime", "čas"},         {"histDateTime", "datum/čas"},
    {"histPlace", "kraj"},         {"histAddress", "naslov"},   {"histSpeed", "hitrost"},
    {"histAltitude", "višina"},    {"histInputs", "digitalni vhodi"},
    {"histOutputs", "digitalni izhoda"}, {"histLatLon", "pozicija"},
};
// Seven items; the one at index 5 keeps the name "Popppoooo", and since that name is the action's
// objectName, renaming it would stop rows keyed on it from matching.
const LabelChoice kStopLabels[] = {
    {"stopClear", "brez"},       {"stopArrival", "čas prih."}, {"stopDateTime", "datum/čas p."},
    {"stopLocation", "lokacija"}, {"stopDistance", "razdalja"}, {"Popppoooo", "postanki"},
    {"stopDrive", "vožnja"},
};

// Each strip frame puts this under its own "#name" selector, so only that frame gets the gradient
// and its child widgets keep their own backgrounds.
const QString kStripStyle = QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b6ea5, "
                                           "stop:1 #1d3f6b);");

// Foreground colour of the drawn glyphs, shared by glyphSet and the report page's placeholder
// picture.
QColor ink()
{
    return QColor(0x1d, 0x3f, 0x6b);
}

// Background of the picture buttons' idle look; darkened for the pressed look in glyphSet.
QColor face()
{
    return QColor(0xc9, 0xd7, 0xe8);
}

// The braces fill the set in the order name, idle, down, disabled, as windowButton below relies on
// too; for example, a darker(125) face is the idle face at 80 % brightness.
chrome::PictureSet glyphSet(const char *name, chrome::Glyph g, const QSize &size)
{
    using chrome::glyphPicture;
    // All three pictures share the given size, which glyphButton needs since it sizes the button
    // from the idle picture alone.
    return {QString::fromLatin1(name), glyphPicture(g, size, face(), ink()),
            glyphPicture(g, size, face().darker(125), ink()),
            glyphPicture(g, size, QColor(0xe0, 0xe3, 0xe7), QColor(0x9a, 0xa2, 0xac))};
}

// A picture button showing its set at the set's size.
chrome::PictureButton *glyphButton(const char *name, const chrome::PictureSet &set, QWidget *parent)
{
    // MakeNamed gives the button its objectName, the key the language table uses to find it.
    auto *b = MakeNamed<chrome::PictureButton>(name, parent);
    b->setPictureSet(set);
    // Fixed to the idle picture, so the button neither grows with its layout nor clips the
    // picture.
    b->setFixedSize(set.idle.size());
    return b;
}

// A picture button used for its caption: drawn face, text on it.
chrome::PictureButton *captionButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = MakeNamed<chrome::PictureButton>(name, parent);
    b->setText(caption);
    // Only the height is fixed at 22; callers set a fixed or minimum width where the caption needs
    // one, otherwise the layout decides.
    b->setFixedHeight(22);
    return b;
}

// A row of a form layout under a named label (the language table finds the
// label by its name; a row made from a bare text would have none).
QLabel *formRow(QFormLayout *form, const char *name, const char *caption, QWidget *field)
{
    // The label takes the field's parent, so every field passed in must already have one; all four
    // fields of the settings page are made on Tabnastavitve.
    auto *label = MakeNamed<QLabel>(name, u8(caption), field->parentWidget());
    form->addRow(label, field);
    return label;
}

// Built as a CutClickLabel but handed back as a ClickLabel, which is all Lpage and the info links
// need for their clicked signal.
chrome::ClickLabel *linkLabel(const char *name, QWidget *parent)
{
    // an address of the configuration: as long as it is
    auto *l = MakeNamed<chrome::CutClickLabel>(name, QString(), parent);
    // Only the underline is set here: Lpage takes white from Panel13's "QLabel" rule, and the info
    // page sets its own colour.
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

} // namespace

// Has to run before the pages are built, since buildMapStrip copies checkss, istart and the glyph
// sets into buttons at creation.
void TFflotar::makePictures()
{
    using chrome::Glyph;
    using chrome::glyphPicture;
    const QSize s(22, 22);
    const QColor none(Qt::transparent), hover(0x5d, 0x8c, 0xc4), white(Qt::white);
    // ImageList1 holds 0 restore hovered, 1 restore plain, 2 maximize hovered and 3 maximize
    // plain; BtnMax's hover handlers pick 2 or 3 in the normal state, else 0 or 1.
    ImageList1[0] = glyphPicture(Glyph::Restore, s, hover, white);
    ImageList1[1] = glyphPicture(Glyph::Restore, s, none, white);
    ImageList1[2] = glyphPicture(Glyph::Maximize, s, hover, white);
    ImageList1[3] = glyphPicture(Glyph::Maximize, s, none, white);
    // Box and tick are the two looks of the tool toggles; at build time only checkss is put on a
    // button.
    checkss = glyphSet("checkss", Glyph::Box, QSize(20, 20));
    checkss1 = glyphSet("checkss1", Glyph::Tick, QSize(20, 20));
    // sstart is made with istart; ipause is kept for swapping in later.
    istart = glyphSet("istart", Glyph::Play, QSize(24, 24));
    ipause = glyphSet("ipause", Glyph::Pause, QSize(24, 24));
}

void TFflotar::buildLayout()
{
    // Comes first so the picture sets exist when buildMapStrip copies them into buttons.
    makePictures();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    root->setSpacing(0);
    buildTopStrip(root);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildMenuStrip());
    PageControl = MakeNamed<QTabWidget>("PageControl", this);
    // With the tab bar hidden the user cannot pick a page directly; the page shown is set only
    // from code, such as setCurrentWidget below.
    PageControl->tabBar()->hide();
    PageControl->setDocumentMode(true);
    body->addWidget(PageControl, 1);
    root->addLayout(body, 1);

    // Made without a parent; addTab takes it into PageControl. The tab order is devices, map,
    // reports, settings, info.
    TabNaprave = MakeNamed<QWidget>("TabNaprave");
    auto *devLay = new QVBoxLayout(TabNaprave);
    devLay->setContentsMargins(2, 2, 2, 2);
    // The settings of the device chosen in the list below.
    auto *devBar = new QHBoxLayout;
    BtnSetDevice = MakeNamed<chrome::GlassButton>("BtnSetDevice", u8("nastavitve"), TabNaprave);
    BtnSetDevice->setMinimumWidth(150);
    devBar->addWidget(BtnSetDevice);
    devBar->addStretch();
    devLay->addLayout(devBar);
    PageControl->addTab(TabNaprave, QStringLiteral("   Naprave"));
    buildMapPage();
    buildReportsPage();
    buildSettingsPage();
    buildInfoPage();
    buildLabelPopups();
    buildGroupMenu();

    // Entry 0 is the live state, 1 the history, 2 the stops, the indexes par.checked uses; each
    // href names a parameter read through par.param, such as "zdatum" for the day or "zvrsta",
    // which StartHistoryFetch compares with "ZGODOVINA".
    par = TParamCheckList({
        QStringLiteral("Stanje ON-LINE, napis <a href=\"slabel\" class=\"LIST\" props=\"brez\">brez</a> "),
        QStringLiteral("Zgodovina, dne <a href=\"zdatum\" class=\"DATE\" hint=\"Določite datum za prikaz "
                       "zgodovine\">1.1.2008</a> od ure <a href=\"zuraod\" class=\"TIME\" hint=\"Ura\">0:00:00</a> "
                       "do <a href=\"zurado\" class=\"TIME\">23:59:59</a>, napis <a href=\"zprikaz\" "
                       "class=\"LIST\">brez</a>, vrsta prikaza <a href=\"zvrsta\" class=\"MENU\" "
                       "props=\"ON_LINE>ZGODOVINA</a>  "),
        QStringLiteral("Postanki, napis <a href=\"plabel\" class=\"LIST\" hint=\"Izberite vrsto "
                       "prikaza\">Postanki</a>"),
    });

    // Runs only after all the pages and par exist.
    setupDeviceGrids();
    SetPanelSelectWidth(180);
    SetPanelGridPostankiWidth(180);
    // The map page is shown first and its menu handler then runs as if clicked.
    PageControl->setCurrentWidget(TabMap);
    LMenuMapClick();

    // Only the intervals are set here (5000, 200 and 100 ms); none of the three timers is started
    // in this method, and timerMasterDetail gets no handler here.
    Timer = MakeNamed<QTimer>("Timer", this);
    Timer->setInterval(5000);
    connect(Timer, &QTimer::timeout, this, &TFflotar::TimerTimer);
    timerMasterDetail = MakeNamed<QTimer>("timerMasterDetail", this);
    timerMasterDetail->setInterval(200);
    tsimulacija = MakeNamed<QTimer>("tsimulacija", this);
    tsimulacija->setInterval(100);
    connect(tsimulacija, &QTimer::timeout, this, &TFflotar::tsimulacijaTimer);
}

void TFflotar::buildTopStrip(QVBoxLayout *root)
{
    auto *strip = new QHBoxLayout;
    strip->setSpacing(0);
    Panel13 = MakeNamed<QFrame>("Panel13", this);
    // Panel13 and Panel10 share the 44-pixel height so the strip's gradient lines up across both.
    Panel13->setFixedHeight(44);
    // The "QLabel" rule colours every label in the strip white, the link label Lpage included.
    Panel13->setStyleSheet(QStringLiteral("QFrame#Panel13 {") + kStripStyle + QStringLiteral("} QLabel { color: white; }"));
    auto *top = new QHBoxLayout(Panel13);
    top->setContentsMargins(0, 0, 8, 0);
    imlogo = MakeNamed<QLabel>("imlogo", Panel13);
    imlogo->setMinimumWidth(120);
    top->addWidget(imlogo);
    auto *brand = new QVBoxLayout;
    brand->setSpacing(0);
    // The partner's name and address come from "prt.ini": any length.
    Lpartner = MakeNamed<chrome::CutLabel>("Lpartner", Panel13);
    QFont bold = Lpartner->font();
    bold.setBold(true);
    Lpartner->setFont(bold);
    auto *brandLine = new QHBoxLayout;
    Laddress = MakeNamed<chrome::CutLabel>("Laddress", Panel13);
    Lpost = MakeNamed<chrome::CutLabel>("Lpost", Panel13);
    Lcountry = MakeNamed<chrome::CutLabel>("Lcountry", Panel13);
    auto *page = linkLabel("Lpage", Panel13);
    Lpage = page;
    // All four are QLabels, so one loop places them in order on the second line of the brand
    // block.
    for (QLabel *x : {Laddress, Lpost, Lcountry, Lpage})
        brandLine->addWidget(x);
    brandLine->addStretch();
    brand->addWidget(Lpartner);
    brand->addLayout(brandLine);
    top->addLayout(brand, 1);
    Llogo = MakeNamed<QLabel>("Llogo", Panel13);
    top->addWidget(Llogo);
    lrefresh = MakeNamed<chrome::CutLabel>("lrefresh", Panel13);   // the poll's error too
    top->addWidget(lrefresh);
    top->addSpacing(16);
    lver = MakeNamed<QLabel>("lver", Panel13);
    top->addWidget(lver);
    strip->addWidget(Panel13, 1);

    Panel10 = MakeNamed<QFrame>("Panel10", this);
    Panel10->setFixedHeight(44);
    Panel10->setStyleSheet(QStringLiteral("QFrame#Panel10 {") + kStripStyle + QStringLiteral("}"));
    auto *right = new QHBoxLayout(Panel10);
    right->setContentsMargins(0, 0, 4, 0);
    Image1 = MakeNamed<QFrame>("Image1", Panel10);
    // A translucent rounded plate behind the three window buttons.
    Image1->setStyleSheet(QStringLiteral("QFrame#Image1 { background: rgba(0, 0, 0, 50); border-radius: 6px; }"));
    auto *buttons = new QHBoxLayout(Image1);
    buttons->setContentsMargins(6, 3, 6, 3);
    buttons->setSpacing(4);
    using chrome::Glyph;
    using chrome::glyphPicture;
    const QSize s(22, 22);
    const QColor none(Qt::transparent), white(Qt::white);
    // Makes one window button whose idle and disabled pictures are the plain look and whose down
    // picture is the hover colour, then adds it to the plate's row.
    auto windowButton = [&](const char *name, Glyph g, const QColor &hover) {
        // Idle and disabled: the strip's look; down: the hovered look.
        const QPixmap plain = glyphPicture(g, s, none, white);
        // The disabled slot holds the plain picture on purpose: the hover handlers below copy it
        // back into idle when the cursor leaves.
        auto *b = glyphButton(name, {QString(), plain, glyphPicture(g, s, hover, white), plain}, Image1);
        buttons->addWidget(b);
        return b;
    };
    btnMin = windowButton("btnMin", Glyph::Minimize, QColor(0x5d, 0x8c, 0xc4));
    BtnMax = windowButton("BtnMax", Glyph::Maximize, QColor(0x5d, 0x8c, 0xc4));
    btnclose = windowButton("btnclose", Glyph::Close, QColor(0xc8, 0x3c, 0x32));
    right->addWidget(Image1);
    strip->addWidget(Panel10);
    root->addLayout(strip);

    connect(btnMin, &QAbstractButton::clicked, this, &TFflotar::btnMinClick);
    connect(BtnMax, &QAbstractButton::clicked, this, &TFflotar::BtnMaxClick);
    connect(btnclose, &QAbstractButton::clicked, this, &TFflotar::btncloseClick);
    // Hover shows the down picture and leaving brings back the plain one, stored in the disabled
    // slot; BtnMax is left out because its glyph depends on the window's state.
    for (chrome::PictureButton *b : {btnMin, btnclose}) {
        connect(b, &chrome::PictureButton::entered, b, [b] { b->setIdlePicture(b->downPicture()); });
        connect(b, &chrome::PictureButton::left, b, [b] { b->setIdlePicture(b->disabledPicture()); });
    }
    // True when the window is neither maximized, minimized nor full screen; then hover shows the
    // maximize glyph (index 2), otherwise the restore glyph (index 0).
    const auto normal = [this] { return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)); };
    connect(BtnMax, &chrome::PictureButton::entered, this,
            [this, normal] { BtnMax->setIdlePicture(ImageList1[normal() ? 2 : 0]); });
    connect(BtnMax, &chrome::PictureButton::left, this,
            [this, normal] { BtnMax->setIdlePicture(ImageList1[normal() ? 3 : 1]); });
    connect(page, &chrome::ClickLabel::clicked, this, &TFflotar::LpageClick);
    // Called after the connections, so BtnMax starts with a picture suited to the current window
    // state.
    RefreshBtnMax();
}

QWidget *TFflotar::buildMenuStrip()
{
    Image3 = MakeNamed<QFrame>("Image3", this);
    Image3->setFixedWidth(118);
    Image3->setStyleSheet(QStringLiteral("QFrame#Image3 {") + kStripStyle + QStringLiteral("}"));
    auto *menu = new QVBoxLayout(Image3);
    menu->setContentsMargins(14, 18, 8, 12);
    menu->setSpacing(12);
    // Each menu entry is a named click label at 1.15 times the font's point size, so 10 pt becomes
    // 11.5 pt.
    auto entry = [&](const char *name, const char *caption) {
        auto *l = MakeNamed<chrome::ClickLabel>(name, u8(caption), Image3);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 1.15);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, chrome::fromWinColor(chrome::kShineWhite));
        l->setPalette(pal);
        menu->addWidget(l);
        // Hovered silver, white otherwise.
        auto colour = [l](int winColour) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, chrome::fromWinColor(winColour));
            l->setPalette(p);
        };
        connect(l, &chrome::ClickLabel::entered, l, [colour] { colour(chrome::kShineLightGrey); });
        connect(l, &chrome::ClickLabel::left, l, [colour] { colour(chrome::kShineWhite); });
        return l;
    };
    LMenuDevices = entry("LMenuDevices", "naprave");
    LMenuMap = entry("LMenuMap", "zemljevid");
    LMenuReports = entry("LMenuReports", "poročila");
    LMenuSettings = entry("LMenuSettings", "nastavitve");
    LMenuInfo = entry("LMenuInfo", "informacije");
    connect(LMenuDevices, &chrome::ClickLabel::clicked, this, &TFflotar::LMenuDevicesClick);
    connect(LMenuMap, &chrome::ClickLabel::clicked, this, &TFflotar::LMenuMapClick);
    connect(LMenuReports, &chrome::ClickLabel::clicked, this, &TFflotar::LMenuReportsClick);
    connect(LMenuSettings, &chrome::ClickLabel::clicked, this, &TFflotar::LMenuSettingsClick);
    connect(LMenuInfo, &chrome::ClickLabel::clicked, this, &TFflotar::LMenuInfoClick);
    menu->addStretch();
    // The group filter (fflotar_groups.cpp).
    lfilter = MakeNamed<chrome::ClickLabel>("lfilter", u8("filtriranje"), Image3);
    lfilter->setStyleSheet(QStringLiteral("color: white;"));
    // Starts with the same caption as the group menu's first action; TranslateMainForm resets it
    // through noGroupCaption while no group is chosen.
    pfilter = captionButton("pfilter", u8("brez"), Image3);
    menu->addWidget(lfilter);
    menu->addWidget(pfilter);
    connect(lfilter, &chrome::ClickLabel::clicked, this, &TFflotar::lfilterClick);
    connect(pfilter, &QAbstractButton::clicked, this, &TFflotar::pfilterClick);
    return Image3;
}

void TFflotar::buildMapPage()
{
    // TabMap must exist before buildMapStrip runs, because every widget of the strip is parented
    // to it.
    TabMap = MakeNamed<QWidget>("TabMap");
    auto *mapLay = new QVBoxLayout(TabMap);
    mapLay->setContentsMargins(2, 2, 2, 2);
    mapLay->setSpacing(2);
    buildMapStrip(mapLay);
    MapSplitter = MakeNamed<QSplitter>("MapSplitter", Qt::Horizontal, TabMap);
    PanelSelect = MakeNamed<QFrame>("PanelSelect", MapSplitter);
    PanelMap = MakeNamed<QFrame>("PanelMap", MapSplitter);
    // The map panel's events go to this window's eventFilter, as do the replay slider's.
    PanelMap->installEventFilter(this);
    MapSplitter->addWidget(PanelSelect);
    MapSplitter->addWidget(PanelMap);
    // Extra width goes to the map; the select panel keeps its width.
    MapSplitter->setStretchFactor(1, 1);
    connect(MapSplitter, &QSplitter::splitterMoved, this,
            [this] { m_panelSelectWidth = MapSplitter->sizes().value(0); });
    mapLay->addWidget(MapSplitter, 1);
    PageControl->addTab(TabMap, QStringLiteral("Zemljevid"));
}

void TFflotar::buildMapStrip(QVBoxLayout *page)
{
    // First row: the layers with their labels, the history period, tracking.
    auto *views = new QHBoxLayout;
    views->setSpacing(4);
    // Adds one map layer: a toggle image, a caption label and a 96-pixel caption button, followed
    // by 10 pixels of space.
    auto layer = [&](chrome::ToggleImage *&toggle, const char *toggleName, chrome::ClickLabel *&label,
                     const char *labelName, const char *caption, chrome::PictureButton *&button,
                     const char *buttonName) {
        toggle = MakeNamed<chrome::ToggleImage>(toggleName, TabMap);
        toggle->setFixedSize(toggle->sizeHint());
        label = MakeNamed<chrome::ClickLabel>(labelName, u8(caption), TabMap);
        label->setCursor(Qt::ArrowCursor);
        button = captionButton(buttonName, u8("brez"), TabMap);
        button->setFixedWidth(96);
        views->addWidget(toggle);
        views->addWidget(label);
        views->addWidget(button);
        views->addSpacing(10);
    };
    // The state, history and stops layers, each bound below to its own click handlers.
    layer(cn, "cn", LMainState, "LMainState", "stanje vseh naprav", sp, "sp");
    layer(cz, "cz", LMainHistory, "LMainHistory", "zgodovina naprave", zp, "zp");
    layer(cp, "cp", LMainStops, "LMainStops", "postanki", pp, "pp");
    lcas = captionButton("lcas", QString(), TabMap);
    lcas->setMinimumWidth(250);
    LMainBtnTimeDef = captionButton("LMainBtnTimeDef", u8("določi čas"), TabMap);
    LMainBtnTimeDef->setFixedWidth(90);
    LMainBtnTracking = captionButton("LMainBtnTracking", u8("sledenje"), TabMap);
    LMainBtnTracking->setFixedWidth(90);
    LMainBtnTracking->setCaptionAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Tag 0 matches slim's starting idle picture: the tagChanged handler below shows the green
    // "on" dot only for tag 1.
    SetTag(LMainBtnTracking, 0);
    {
        using chrome::Glyph;
        const QSize s(14, 14);
        // slim is a child of LMainBtnTracking placed by geometry, not by a layout, at 6,4 and 14
        // by 14; the caption is right-aligned so the dot does not cover it.
        slim = MakeNamed<chrome::PictureButton>("slim", LMainBtnTracking);
        const QPixmap off = chrome::glyphPicture(Glyph::Dot, s, Qt::transparent, QColor(0xb0, 0xb6, 0xbe));
        const QPixmap on = chrome::glyphPicture(Glyph::Dot, s, Qt::transparent, QColor(0x2a, 0xb0, 0x3c));
        // The order is name, idle, down, disabled: the green picture sits in the disabled slot,
        // and the tagChanged handler copies it or the grey one into idle.
        slim->setPictureSet({QString(), off, off, on});
        slim->setGeometry(6, 4, s.width(), s.height());
    }
    views->addWidget(lcas);
    views->addWidget(LMainBtnTimeDef);
    views->addWidget(LMainBtnTracking);
    views->addStretch();
    page->addLayout(views);

    // Second row: the device, replay, the tool windows, the fetch's caption.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    tools->addSpacing(8);

    // Serves as a frame: the replay buttons and the delay label sit inside it in its own layout,
    // at a fixed 132 by 30.
    btnsimulacija = MakeNamed<chrome::PictureButton>("btnsimulacija", TabMap);
    btnsimulacija->setFixedSize(132, 30);
    auto *replay = new QHBoxLayout(btnsimulacija);
    replay->setContentsMargins(3, 3, 3, 3);
    replay->setSpacing(3);
    sstart = glyphButton("sstart", istart, btnsimulacija);
    SetTag(sstart, 0);
    // Sets made with an empty name, unlike checkss and istart.
    sstop = glyphButton("sstop", glyphSet("", chrome::Glyph::Stop, QSize(24, 24)), btnsimulacija);
    auto *speed = new QVBoxLayout;
    speed->setSpacing(0);
    sup = glyphButton("sup", glyphSet("", chrome::Glyph::Up, QSize(18, 12)), btnsimulacija);
    sdown = glyphButton("sdown", glyphSet("", chrome::Glyph::Down, QSize(18, 12)), btnsimulacija);
    speed->addWidget(sup);
    speed->addWidget(sdown);
    sinterval = MakeNamed<QLabel>("sinterval", QStringLiteral("10"), btnsimulacija);
    sinterval->setMinimumWidth(22);
    sinterval->setAlignment(Qt::AlignCenter);
    replay->addWidget(sstart);
    replay->addWidget(sstop);
    replay->addLayout(speed);
    replay->addWidget(sinterval);
    tools->addWidget(btnsimulacija);
    esim = MakeNamed<QSlider>("esim", Qt::Horizontal, TabMap);
    // A 0 to 0 range leaves the slider a single position.
    esim->setRange(0, 0);
    esim->setFixedWidth(160);
    esim->installEventFilter(this);
    tools->addWidget(esim);
    auto *timeLabel = MakeNamed<chrome::ClickLabel>("ltime", QString(), TabMap);
    timeLabel->setMinimumWidth(130);
    timeLabel->setCursor(Qt::ArrowCursor);
    ltime = timeLabel;
    tools->addWidget(ltime);

    // Each tool toggle starts with the box picture and Tag 0, and its caption label is named after
    // the LMain scheme of the file's opening comment.
    auto addToolToggle = [&](const char *name, const char *labelName, const char *caption, QLabel *&label) {
        auto *t = glyphButton(name, checkss, TabMap);
        SetTag(t, 0);
        label = MakeNamed<QLabel>(labelName, u8(caption), TabMap);
        tools->addWidget(t);
        tools->addWidget(label);
        tools->addSpacing(6);
        return t;
    };
    BtnStevec = addToolToggle("BtnStevec", "LMainCounter", "števec", LMainCounter);
    btnSporocila = addToolToggle("btnSporocila", "LMainMessages", "sporočila", LMainMessages);
    btngraf = addToolToggle("btngraf", "LMainChart", "graf", LMainChart);

    Conline = MakeNamed<QCheckBox>("Conline", QStringLiteral("ON LINE"), TabMap);
    // Checked and hidden: StartHistoryFetch proceeds when Conline is checked, so as built the
    // fetch does not wait for RefreshRequested.
    Conline->setChecked(true);
    Conline->hide();
    pnaprave = MakeNamed<QLabel>("pnaprave", u8("osvežujem..."), TabMap);
    pnaprave->setVisible(false);
    pzgodovina = MakeNamed<chrome::BusySpinner>("pzgodovina", TabMap);
    // Kept at 1 by 1 and hidden while idle; t2's OnStart makes it 30 by 30 and visible, and
    // OnTerminate shrinks and hides it again.
    pzgodovina->setFixedSize(1, 1);
    pzgodovina->setVisible(false);
    // the fetch's error too: it must not push the buttons off the screen
    chrome::ClickLabel *histLabel = MakeNamed<chrome::CutClickLabel>("lhist", QString(), TabMap);
    histLabel->setCursor(Qt::ArrowCursor);
    lhist = histLabel;
    Efocus = MakeNamed<QLineEdit>("Efocus", TabMap);
    // Zero width keeps it in the row without taking room.
    Efocus->setFixedWidth(0);
    Efocus->setFrame(false);
    Efocus->setReadOnly(true); // it only holds the focus; nothing typed may land in it
    tools->addWidget(Efocus);
    tools->addStretch();
    // Placed after the stretch, so the history caption and the two busy indicators sit at the
    // right end of the row.
    tools->addWidget(lhist);
    tools->addWidget(pzgodovina);
    tools->addWidget(pnaprave);
    page->addLayout(tools);

    connect(cn, &chrome::ToggleImage::clicked, this, &TFflotar::CnClick);
    connect(cz, &chrome::ToggleImage::clicked, this, &TFflotar::czClick);
    connect(cp, &chrome::ToggleImage::clicked, this, &TFflotar::cpClick);
    connect(sp, &QAbstractButton::clicked, this, &TFflotar::spClick);
    connect(zp, &QAbstractButton::clicked, this, &TFflotar::zpClick);
    connect(pp, &QAbstractButton::clicked, this, &TFflotar::ppClick);
    connect(LMainBtnTimeDef, &QAbstractButton::clicked, this, &TFflotar::BtnzgodovinaClick);
    connect(LMainBtnTracking, &QAbstractButton::clicked, this, &TFflotar::LMainBtnTrackingClick);
    connect(slim, &QAbstractButton::clicked, this, &TFflotar::LMainBtnTrackingClick);
    // slim shows tracking by its idle picture, whoever switches it.
    connect(LMainBtnTracking, &chrome::PictureButton::tagChanged, slim,
            [this](int tag) { slim->setIdlePicture(tag == 1 ? slim->disabledPicture() : slim->downPicture()); });
    // A double click on the stops caption, the time label or the history label runs the same
    // handler.
    for (chrome::ClickLabel *l : {LMainStops, timeLabel, histLabel})
        connect(l, &chrome::ClickLabel::doubleClicked, this, &TFflotar::LMainStopsDblClick);
    connect(sstart, &QAbstractButton::clicked, this, &TFflotar::SstartClick);
    connect(sstop, &QAbstractButton::clicked, this, &TFflotar::sstopClick);
    connect(sup, &QAbstractButton::clicked, this, &TFflotar::supClick);
    connect(sdown, &QAbstractButton::clicked, this, &TFflotar::sdownClick);
    // The delay label stays readable over the replay's picture buttons.
    for (chrome::PictureButton *b : {btnsimulacija, sstart, sstop, sup, sdown}) {
        connect(b, &chrome::PictureButton::entered, sinterval, [this] { sinterval->update(); });
        connect(b, &chrome::PictureButton::left, sinterval, [this] { sinterval->update(); });
    }
    connect(BtnStevec, &QAbstractButton::clicked, this, &TFflotar::BtnStevecClick);
    connect(btnSporocila, &QAbstractButton::clicked, this, &TFflotar::btnSporocilaClick);
    connect(btngraf, &QAbstractButton::clicked, this, &TFflotar::btngrafClick);
}

void TFflotar::buildLabelPopups()
{
    // Builds one named popup with Tag 0; each action captures its menu and its index, so
    // LabelChoiceClick gets both without looking up the sender.
    auto popup = [this](const char *name, const auto &items) {
        auto *menu = MakeNamed<QMenu>(name, this);
        SetTag(menu, 0);
        // std::size takes the length from the array type, so adding an entry to a table needs no
        // count kept elsewhere.
        for (int i = 0; i < int(std::size(items)); ++i) {
            QAction *a = menu->addAction(u8(items[i].caption));
            a->setObjectName(QString::fromLatin1(items[i].name));
            connect(a, &QAction::triggered, this, [this, menu, i] { LabelChoiceClick(menu, i); });
        }
        return menu;
    };
    pstanje = popup("pstanje", kStateLabels);
    popzgodovina = popup("popzgodovina", kHistoryLabels);
    poppostanki = popup("poppostanki", kStopLabels);
}

void TFflotar::buildReportsPage()
{
    TabPostanki = MakeNamed<QWidget>("TabPostanki");
    auto *repLay = new QVBoxLayout(TabPostanki);
    auto *head = new QHBoxLayout;
    Image16 = MakeNamed<QLabel>("Image16", TabPostanki);
    // The picture of the program folder; an empty frame without it.
    const QPixmap reportsPicture(appPath(QStringLiteral("porocila.png")));
    // With porocila.png missing or unreadable the pixmap is null, and a blank glyph at 28 by 28
    // takes its place.
    Image16->setPixmap(reportsPicture.isNull()
                           ? chrome::glyphPicture(chrome::Glyph::None, QSize(28, 28), face(), ink())
                           : reportsPicture);
    BtnAdvanced = MakeNamed<chrome::GlassButton>("BtnAdvanced", u8(" napredna poročila"), TabPostanki);
    connect(BtnAdvanced, &QAbstractButton::clicked, this, &TFflotar::BtnAdvancedClick);
    head->addWidget(Image16);
    head->addWidget(BtnAdvanced);
    head->addStretch();
    repLay->addLayout(head);

    buildReportTab(repLay);
    PageControl->addTab(TabPostanki, QStringLiteral("Postanki"));
}

void TFflotar::buildSettingsPage()
{
    Tabnastavitve = MakeNamed<QWidget>("Tabnastavitve");
    auto *page = new QVBoxLayout(Tabnastavitve);
    auto *setLay = new QFormLayout;
    setLay->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    Cmirovanje = MakeNamed<QDoubleSpinBox>("Cmirovanje", Tabnastavitve);
    // One decimal place: the value is in minutes, such as 2.5.
    Cmirovanje->setDecimals(1);
    // The value range comes from the bound rule; the default below is set afterwards.
    BindRule(Cmirovanje, rules::StaleMinutes());
    GoBackOnLeave(Cmirovanje); // the poll reads it as it is: no save to refuse it
    Cmirovanje->setValue(kDefaultStaleMinutes);
    EwanIP = MakeNamed<QLineEdit>("EwanIP", Tabnastavitve);
    ElocalIp = MakeNamed<QLineEdit>("ElocalIp", Tabnastavitve);
    BindRule(EwanIP, rules::WanAddress());
    BindRule(ElocalIp, rules::LocalAddress());
    CAbroad = MakeNamed<QCheckBox>("CAbroad", Tabnastavitve);
    for (QWidget *w : std::initializer_list<QWidget *>{EwanIP, ElocalIp})
        w->setMinimumWidth(240);
    LSetStale = formRow(setLay, "LSetStale", "Čas mirovanja", Cmirovanje);
    LSetWanIp = formRow(setLay, "LSetWanIp", "Zunaji IP naslov", EwanIP);
    LSetLocalIp = formRow(setLay, "LSetLocalIp", "Lokalni IP naslov", ElocalIp);
    LSetAbroad = formRow(setLay, "LSetAbroad", "tujina", CAbroad);
    page->addLayout(setLay);

    auto *buttons = new QGridLayout;
    // Places a 150-pixel glass button at the given row and column of a three-column grid; column 3
    // is stretched so the buttons stay on the left.
    auto button = [&](const char *name, const char *caption, int row, int column) {
        auto *b = MakeNamed<chrome::GlassButton>(name, u8(caption), Tabnastavitve);
        b->setMinimumWidth(150);
        buttons->addWidget(b, row, column);
        return b;
    };
    BtnAlarm = button("BtnAlarm", "alarmi", 0, 0);
    // Opens the group editor through BtnFilterClick in fflotar_groups.cpp.
    BtnFIlters = button("BtnFIlters", "urej. filtrov", 0, 1);
    AdvGlassButton3 = button("AdvGlassButton3", "seznam voznikov", 0, 2);
    BtnLayers = button("BtnLayers", "plasti", 1, 0);
    BtnPwChange = button("BtnPwChange", "zamenjaj geslo", 1, 1);
    BtnUpgrade = button("BtnUpgrade", "nadgradnja", 1, 2);
    BtnNews = button("BtnNews", "novosti", 2, 0);
    buttons->setColumnStretch(3, 1);
    page->addLayout(buttons);

    // The group's captions are English literals; like every named control here, they are replaced
    // by the language table's text.
    GroupLanguage = MakeNamed<QGroupBox>("GroupLanguage", QStringLiteral("Language"), Tabnastavitve);
    auto *langLay = new QGridLayout(GroupLanguage);
    LSetLanguage = MakeNamed<QLabel>("LSetLanguage", QStringLiteral("Language selection"), GroupLanguage);
    Elanguage = MakeNamed<QComboBox>("Elanguage", GroupLanguage);
    Elanguage->setMinimumWidth(240);
    BtnSetLanguage = MakeNamed<chrome::GlassButton>("BtnSetLanguage", QStringLiteral("set language"), GroupLanguage);
    BtnEditLanguage =
        MakeNamed<chrome::GlassButton>("BtnEditLanguage", QStringLiteral("edit language file"), GroupLanguage);
    for (chrome::GlassButton *b : {BtnSetLanguage, BtnEditLanguage})
        b->setMinimumWidth(150);
    langLay->addWidget(LSetLanguage, 0, 0);
    langLay->addWidget(Elanguage, 0, 1);
    langLay->addWidget(BtnSetLanguage, 1, 0);
    langLay->addWidget(BtnEditLanguage, 1, 1, Qt::AlignLeft);
    langLay->setColumnStretch(2, 1);
    page->addWidget(GroupLanguage, 0, Qt::AlignLeft);
    page->addStretch();
    connect(BtnSetLanguage, &QAbstractButton::clicked, this, &TFflotar::BtnSetLanguageClick);
    connect(BtnEditLanguage, &QAbstractButton::clicked, this, &TFflotar::BtnEditLanguageClick);
    // These handlers keep names that do not follow their buttons' names; the connections are the
    // only link between them.
    connect(BtnUpgrade, &QAbstractButton::clicked, this, &TFflotar::dxButton5Click);
    connect(BtnLayers, &QAbstractButton::clicked, this, &TFflotar::BtnLayersClick);
    connect(AdvGlassButton3, &QAbstractButton::clicked, this, &TFflotar::AdvGlassButton3Click);
    connect(BtnNews, &QAbstractButton::clicked, this, &TFflotar::Dnevniksprpememb1Click);
    connect(BtnAlarm, &QAbstractButton::clicked, this, &TFflotar::BtnAlarmClick);
    connect(BtnFIlters, &QAbstractButton::clicked, this, &TFflotar::BtnFilterClick);
    connect(BtnPwChange, &QAbstractButton::clicked, this, &TFflotar::BtnGesloClick);
    buildUserGroup(Tabnastavitve); // placed with the master data's groups
    PageControl->addTab(Tabnastavitve, QStringLiteral("Nastavitve"));
}

void TFflotar::buildInfoPage()
{
    TabInfo = MakeNamed<QWidget>("TabInfo");
    auto *page = new QVBoxLayout(TabInfo);
    page->setContentsMargins(24, 24, 24, 24);
    LInfoWeb1 = linkLabel("LInfoWeb1", TabInfo);
    LInfoWeb2 = linkLabel("LInfoWeb2", TabInfo);
    // The addresses come from the configuration; the label's text is also what a click opens.
    LInfoWeb1->setText(appConfig().infoWeb1);
    LInfoWeb2->setText(appConfig().infoWeb2);
    for (chrome::ClickLabel *l : {LInfoWeb1, LInfoWeb2}) {
        l->setStyleSheet(QStringLiteral("color: #2a5d9a;"));
        page->addWidget(l);
        // The handler reads the label's text at click time, so a changed text opens the new
        // address.
        connect(l, &chrome::ClickLabel::clicked, this, [this, l] { openWebLink(l->text()); });
    }
    page->addStretch();
    PageControl->addTab(TabInfo, QStringLiteral("Info"));
}

} // namespace flotar
