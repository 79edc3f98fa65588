/*
 * The map window: a toolbar, a GisViewer showing the map raster, a bottom panel with the current
 * device's fields, and, hidden under the viewer, a browser whose page is photographed to make that
 * raster. The constructor builds the widgets, takes browser parts from BrowserFactory or from a
 * QWebEngineView (or none when Chromium may not start as root), and wires a MapPageBridge and a
 * MapRasterCycle to the window's State and to the MapPageState it shares with the main window,
 * giving them hooks back into the window. User actions (zoom bar, wheel, drag end, switches)
 * change State and call setmap, which the raster cycle turns into a new picture. Device states
 * arrive through the tstanje timer and ShowStates, histories through ShowHistory. When the main
 * window Fflotar goes, the window is orphaned: its timers stop and page calls go to its own
 * MapPageState.
 */
#include "fearth1.h"

#include "appconfig.h"
#include "appdir.h"
#include "browserhost.h"
#include "chrome.h"
#include "debuglog.h"
#include "ferr.h"
#include "fflotar.h"
#include "fsearch.h"
#include "formtag.h"
#include "gisrasterviewer.h"
#include "gisviewer.h"
#include "langhooks.h"
#include "lngtranslate.h"
#include "mapgeocoder.h"
#include "mappagebridge.h"
#include "maprastercycle.h"
#include "numbers.h"
#include "projection.h"
#include "rasterfiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>

#include <cmath>

#include <unistd.h>

namespace flotar {

// The destructor sets this back to null only when it points at the window being destroyed.
TFEarth1 *FEarth1 = nullptr;
// True until the first state intake has built the page through BtInicClick.
bool FirstState = false;
// Refuses a new state intake while one is running and processing events.
bool StateIntakeBusy = false;
// When set (tests), it supplies the browser instead of webEngineBrowser, and the root-user message
// is never shown.
std::function<MapBrowserParts(TFEarth1 *, MapPageState &)> TFEarth1::BrowserFactory;

namespace {

const QString kCaption = QStringLiteral("Flotar karta");
constexpr int kBarHeight = 35;
const QColor kViewerBackground(0xE9, 0xE9, 0xE9);

// No browser: the window works, but no page is ever built or photographed.
class NoBrowser : public MapBrowser
{
public:
    // Because exists() is false, HasBrowser() is false, so setmap, Setmapg and state intake do
    // nothing.
    bool exists() const override { return false; }
    QSize size() const override { return QSize(); }
    void navigate(const QString &) override {}
    void runScript(const QString &, std::function<void(const QVariant &)> done) override
    {
        // done is answered with an empty QVariant at once, so a caller waiting for an answer goes
        // on.
        if (done)
            done(QVariant());
    }
    QImage capture() override { return QImage(); }
};

// Chromium ends the whole process when it runs as root with its sandbox on;
// the map then goes without a browser and says why instead.
bool chromiumMayStart()
{
    // Only an effective user id of 0 is checked.
    if (::geteuid() != 0)
        return true;
    // The variable counts as soon as it is set, whatever its value; the flags count when their
    // text contains --no-sandbox anywhere.
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

MapBrowserParts webEngineBrowser(TFEarth1 *window, MapPageState &page)
{
    MapBrowserParts parts;
    if (!chromiumMayStart()) {
        // A plain placeholder with no browser or container; the constructor then falls back to
        // NoBrowser.
        parts.widget = new QWidget(window);
        return parts;
    }
    auto *view = new QWebEngineView(window);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // Made after the view: the window's children go in their order, the
    // view's page before the profile it lives on.
    QWebEngineProfile *profile = createMapProfile(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map"), window);
    // The wrapper gives the view a TMapWebPage on this profile and installs window.external on it.
    auto browser = std::make_unique<WebEngineMapBrowser>(view, page, profile);
    browser->setPageSetup(appConfig().map.pageScript());
    QObject::connect(browser.get(), &WebEngineMapBrowser::consoleMessage, window,
                     [](QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString &text) {
                         // Every console message goes to the debug log; only errors also go to
                         // qWarning.
                         WriteDebugLog(QStringLiteral("js: ") + text);
                         if (level == QWebEnginePage::ErrorMessageLevel)
                             qWarning("js: %s", qPrintable(text));
                     });
    // The container belongs to the browser object, which is moved into parts afterwards.
    parts.container = browser->Container();
    parts.widget = view;
    parts.browser = std::move(browser);
    return parts;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QToolButton *makeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

chrome::GlassButton *makeGlassButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new chrome::GlassButton(text, parent);
    b->setObjectName(name);
    // With NoFocus, a click on these buttons leaves keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(16, 16));
    return b;
}

QPixmap topoStrip()
{
    // A 64x4 gradient from dark to light blue, top to bottom; ptopo stretches it to 3 pixels high
    // across the window.
    QPixmap pm(64, 4);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 4);
    g.setColorAt(0, QColor(0x1d, 0x3f, 0x6b));
    g.setColorAt(1, QColor(0x9d, 0xb4, 0xcf));
    p.fillRect(pm.rect(), g);
    return pm;
}

} // namespace

TFEarth1::TFEarth1(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FEarth1"));
    MarkProgramWindow(this); // docked, it stays a window of its own for the language table
    setWindowTitle(kCaption);
    SetTag(this, 0);
    resize(760, 560);
    // With a main window, the bridge, the cycle and the browser share its page flags; without one,
    // the window's own.
    m_page = Fflotar ? &Fflotar->PageState : &m_ownPage;
    if (Fflotar)
        connect(Fflotar, &QObject::destroyed, this, [this] {
            // The page flags went with the main window: the page and the
            // raster cycle, which keep them, may not run again.
            m_orphan = true;
            tstanje->stop();
            googleTimer->stop();
            // Only the timer's connections to the cycle are cut, so nothing can start a raster
            // cycle that still holds the old flags.
            QObject::disconnect(googleTimer, nullptr, m_cycle.get(), nullptr);
            m_page = &m_ownPage;
            // A page wait running now reads the flags after this, and the
            // page may still call in (a load ending, an answer).
            if (m_browser)
                m_browser->setPage(m_ownPage);
            if (m_bridge)
                m_bridge->setPage(m_ownPage);
            if (m_cycle)
                m_cycle->setPage(m_ownPage);
        });

    Gpsdata1 = new TClientDataSet(QStringLiteral("Gpsdata1"), this);
    Cltstanje = new TClientDataSet(QStringLiteral("Cltstanje"), this);
    czg = new TClientDataSet(QStringLiteral("czg"), this);
    pst = new TClientDataSet(QStringLiteral("pst"), this);

    // The widgets come first: the browser's widget is placed into Panel1 and the hooks use Egzoom,
    // gif and the other controls.
    buildLayout();
    buildCommands();
    buildLayerMenu();

    // 1. The browser and its host of window.external.
    MapBrowserParts parts = BrowserFactory ? BrowserFactory(this, *m_page) : webEngineBrowser(this, *m_page);
    web = parts.widget ? parts.widget : new QWidget(this);
    // Reparented into Panel1 and lowered, so the page sits under the viewer and is never seen
    // directly.
    web->setParent(Panel1);
    web->setObjectName(QStringLiteral("web"));
    web->lower();
    web->show();
    // NoBrowser keeps m_browser non-null, so the bridge and the cycle are always given a browser.
    m_browser = parts.browser ? std::move(parts.browser) : std::make_unique<NoBrowser>();
    Container = parts.container;

    m_viewer = std::make_unique<GisMapRasterViewer>(gis);
    const MapWindowHooks hooks = makeHooks();
    // The bridge, the cycle and the geocoder are made in this order; the destructor drops the
    // cycle and the bridge before the browser they hold.
    m_bridge = std::make_unique<MapPageBridge>(State, *m_page, *m_browser, hooks, appDir(), this);
    m_cycle = std::make_unique<MapRasterCycle>(State, *m_page, *m_bridge, *m_browser, *m_viewer, hooks, appDir(), this);
    m_geocoder = std::make_unique<MapGeocoder>(appConfig().map, appPath(QStringLiteral("places.js")));
    m_bridge->setGeocoder(m_geocoder.get());
    connect(m_geocoder.get(), &MapGeocoder::reverseAnswered, this,
            [this](const QString &key, const QString &) { hintAnswered(key); });
    // The timer belongs to the cycle; it stays stopped until a mouse release or a wheel step
    // starts it, and it fires after 1 ms.
    googleTimer = &m_cycle->googleTimer();
    googleTimer->stop();
    googleTimer->setInterval(1);

    tstanje = new QTimer(this);
    // In effect a one-shot: its handler stops it first.
    tstanje->setInterval(10);
    connect(tstanje, &QTimer::timeout, this, &TFEarth1::tstanjeTimer);

    QPointer<TFEarth1> self(this);
    // The hook holds only a QPointer, so once the window is gone it does nothing. The second check
    // is needed because Setmapg may wait for the page and process events, during which the window
    // can be deleted.
    Tferr::ReloadMapHook = [self] {
        if (!self)
            return;
        self->Setmapg();
        // The build leaves the zoom at 13 while the page still shows the old
        // one: send the centre at once so that the next raster is placed right.
        if (self)
            self->setmap();
    };

    // 2.
    FirstState = true;
    StateIntakeBusy = false;
    gis->setMode(GisViewerMode::Drag);
    // These set the starting state before the first page is built.
    State.RestartGrab = true;
    // 3. (WorldTemplate and LayerNames start empty; provider google, ROADMAP.)
    State.Provider = QStringLiteral("google");
    State.MapType = QStringLiteral("ROADMAP");
    // 4.
    if (!loadWorldTemplate(appDir(), &State.WorldTemplate))
        showMapError({QStringLiteral("Napaka"), QStringLiteral("image1.jgw datoteka ne obstaja"),
                      QStringLiteral("map_1"), false, false});
    // Shown only when no factory is set: a factory that supplies no browser gets no message.
    if (!m_browser->exists() && !BrowserFactory)
        showMapError({QStringLiteral("Napaka inicializacije"),
                      QStringLiteral("Brskalnik karte se ne more zagnati pod uporabnikom root, dokler je peskovnik "
                                     "vklopljen (QTWEBENGINE_DISABLE_SANDBOX=1 ga izklopi)."),
                      QStringLiteral("map_2"), false, false});
    // 5.
    TranslateWindow(this, kMapWindowTexts);
    // 6.
    WriteDebugLog(QStringLiteral("fearth1.create. before SetGmaps..."));
    // Only with a main window; the log lines around it mark the step.
    if (Fflotar)
        Fflotar->DockMapForm();
    WriteDebugLog(QStringLiteral("start fearth1.create. after SetGmaps..."));
    // 7.
    MapReady = true;
}

TFEarth1::~TFEarth1()
{
    if (FEarth1 == this)
        FEarth1 = nullptr;
    // The cycle and the bridge go before the browser they use.
    m_cycle.reset();
    m_bridge.reset();
    m_geocoder.reset();
    // The browser goes last; the datasets and widgets go afterwards with the QObject children.
    m_browser.reset();
}

// ---- layout -------------------------------------------------------------------

void TFEarth1::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Pgooglecmd = new QFrame(this);
    Pgooglecmd->setObjectName(QStringLiteral("Pgooglecmd"));
    Pgooglecmd->setFixedHeight(kBarHeight);
    Pgooglecmd->setAutoFillBackground(true);
    Pgooglecmd->setStyleSheet(QStringLiteral(
        "#Pgooglecmd { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f7fa, stop:1 #d5dee8); }"
        "#Pgooglecmd QLabel { color: #1d3f6b; }"));
    // PanelMap fills the bar; its controls are placed by hand in PanelMapResize, not by a layout.
    auto *barLay = new QVBoxLayout(Pgooglecmd);
    barLay->setContentsMargins(0, 0, 0, 0);
    PanelMap = new QFrame(Pgooglecmd);
    PanelMap->setObjectName(QStringLiteral("PanelMap"));
    barLay->addWidget(PanelMap);
    buildPanelMap();
    root->addWidget(Pgooglecmd);

    ptopo = makeLabel(QStringLiteral("ptopo"), QString(), this);
    ptopo->setFixedHeight(3);
    ptopo->setScaledContents(true);
    ptopo->setPixmap(topoStrip());
    root->addWidget(ptopo);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Panel1 has no layout: its resize comes through eventFilter, and Panel1Resize places the
    // viewer, the bottom panel and the browser.
    Panel1->installEventFilter(this);
    root->addWidget(Panel1, 1);

    gis = new GisViewer(Panel1);
    gis->setObjectName(QStringLiteral("gis"));
    gis->setBackgroundColor(kViewerBackground);
    // The viewer's resize goes to the cycle, and its Leave and Hide events drop a pending hint.
    gis->installEventFilter(this);
    connect(gis, &GisViewer::mousePressed, this,
            [this](const QPointF &, const QPoint &screen, Qt::MouseButton, Qt::KeyboardModifiers) {
                gisMouseDown(screen);
            });
    connect(gis, &GisViewer::mouseReleased, this,
            [this](const QPointF &, const QPoint &, Qt::MouseButton button, Qt::KeyboardModifiers) {
                gisMouseUp(button);
            });
    connect(gis, &GisViewer::mouseMoved, this,
            [this](const QPointF &map, const QPoint &, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
                gisMouseMove(map, buttons, mods);
            });
    connect(gis, &GisViewer::dragStarted, this, &TFEarth1::gisStartDrag);
    connect(gis, &GisViewer::extentChanged, this, [this] { followView(); });
    connect(gis, &GisViewer::clicked, this, [this] { gisClick(); });

    // Two rows: the device's fields, the zoom and the cursor position, then
    // the location, which may be long, across the whole width. Every text
    // keeps its whole width: on one row they do not fit a map of a 1280 pixel
    // wide screen.
    panelbottom = new QFrame(Panel1);
    panelbottom->setObjectName(QStringLiteral("panelbottom"));
    panelbottom->setAutoFillBackground(true);
    panelbottom->setStyleSheet(QStringLiteral("#panelbottom { background: #eef2f6; border-top: 1px solid #b8c4d2; }"
                                              "#panelbottom QLabel { color: #1d3f6b; }"));
    auto *rows = new QVBoxLayout(panelbottom);
    rows->setContentsMargins(6, 2, 6, 2);
    rows->setSpacing(0);
    auto *bl = new QHBoxLayout;
    bl->setSpacing(8);
    rows->addLayout(bl);
    // The labels pair up by index with the field names in showDeviceInfo: 0 opis (bold), 2 dv
    // (km/h), 3 z (m).
    static const char *const devNames[6] = {"dbopis", "dbCas", "dbdv", "dbz", "dbmsg", "dbidnaprava"};
    for (int i = 0; i < 6; ++i) {
        m_devLabels[i] = makeLabel(QString::fromLatin1(devNames[i]), QString(), panelbottom);
        bl->addWidget(m_devLabels[i]);
    }
    QFont bold = m_devLabels[0]->font();
    bold.setBold(true);
    m_devLabels[0]->setFont(bold);
    bl->addStretch(1);
    ezoom = makeLabel(QStringLiteral("ezoom"), QString(), panelbottom);
    ewx = makeLabel(QStringLiteral("ewx"), QString(), panelbottom);
    ewy = makeLabel(QStringLiteral("ewy"), QString(), panelbottom);
    bl->addWidget(ezoom);
    bl->addWidget(ewx);
    bl->addWidget(ewy);
    dlocation = makeLabel(QStringLiteral("dlocation"), QString(), panelbottom);
    // Ignored horizontally, so a long location neither widens the window nor pushes the first row;
    // the tooltip carries the whole text.
    dlocation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rows->addWidget(dlocation);
    // Two text rows, plus the margins of 2 above and 2 below and one pixel more.
    panelbottom->setFixedHeight(2 * panelbottom->fontMetrics().height() + 5);

    if (Fflotar) {
        TClientDataSet *nap = Fflotar->Cnaprave;
        // Any scroll, row change or change of the device dataset refreshes the six labels.
        connect(nap, &TClientDataSet::scrolled, this, &TFEarth1::showDeviceInfo);
        connect(nap, &TClientDataSet::rowChanged, this, &TFEarth1::showDeviceInfo);
        connect(nap, &TClientDataSet::changed, this, &TFEarth1::showDeviceInfo);
        connect(Fflotar, &TFflotar::CurrentDeviceChanged, this,
                [this](const QString &, const QString &location) {
                    dlocation->setText(location);
                    dlocation->setToolTip(location);
                });
    }
}

void TFEarth1::buildPanelMap()
{
    QWidget *p = PanelMap;
    PanelMap->installEventFilter(this);

    // A 22x22 frame with an 11 pixel radius is drawn as a circle.
    auto roundButton = [p](const QString &name) {
        auto *f = new QFrame(p);
        f->setObjectName(name);
        f->setFixedSize(22, 22);
        f->setStyleSheet(QStringLiteral("#%1 { background: qradialgradient(cx:0.4, cy:0.35, radius:0.7, fx:0.4, "
                                        "fy:0.3, stop:0 #ffffff, stop:1 #8fa7c4); border: 1px solid #5a7597; "
                                        "border-radius: 11px; }").arg(name));
        return f;
    };
    auto centredLabel = [this](QFrame *on, const QString &name, const QString &text) {
        auto *l = makeLabel(name, text, on);
        l->setAlignment(Qt::AlignCenter);
        // The label covers the whole frame, one pixel higher, so the sign sits in the circle's
        // middle.
        l->setGeometry(0, -1, on->width(), on->height());
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        l->setFont(f);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };

    btnd = roundButton(QStringLiteral("btnd"));
    btnd->move(6, 6);
    Label13 = centredLabel(btnd, QStringLiteral("Label13"), QStringLiteral(" -"));
    Egzoom = new QSlider(Qt::Horizontal, p);
    Egzoom->setObjectName(QStringLiteral("Egzoom"));
    // Label12Click, Label13Click and wheelZoom read these limits, so zoom always stays within 1 to
    // 20.
    Egzoom->setRange(1, 20);
    Egzoom->setPageStep(1);
    Egzoom->setValue(5);
    Egzoom->setTickPosition(QSlider::NoTicks);
    Egzoom->setGeometry(31, 7, 100, 20);
    EzRgnBtn1 = roundButton(QStringLiteral("EzRgnBtn1"));
    EzRgnBtn1->move(134, 6);
    Label12 = centredLabel(EzRgnBtn1, QStringLiteral("Label12"), QStringLiteral("+"));
    connect(Egzoom, &QSlider::valueChanged, this, &TFEarth1::EgzoomChange);
    connect(Egzoom, &QSlider::actionTriggered, this, [this](int action) {
        // A click or key on the bar: take the position once the bar has it.
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QTimer::singleShot(0, this, &TFEarth1::EgzoomClick);
    });
    connect(Egzoom, &QSlider::sliderReleased, this, &TFEarth1::EgzoomMouseUp);

    auto toggleWith = [p, this](const QString &name, const QString &labelName, const QString &caption, int x,
                                QLabel **label) {
        auto *t = new chrome::ToggleImage(p);
        t->setObjectName(name);
        t->move(x, 8);
        *label = makeLabel(labelName, caption, p);
        (*label)->move(x + 22, 9);
        (*label)->adjustSize();
        return t;
    };
    // cfix stays at x 166; cdirection and its caption start at 0 and are moved after LmapFix in
    // PanelMapResize.
    cfix = toggleWith(QStringLiteral("cfix"), QStringLiteral("LmapFix"), QStringLiteral("fiksiraj karto"), 166,
                      &LmapFix);
    cdirection = toggleWith(QStringLiteral("cdirection"), QStringLiteral("Label1"), QStringLiteral("smeri"), 0,
                            &Label1);
    connect(cfix, &chrome::ToggleImage::clicked, this, &TFEarth1::cfixClick);
    connect(cdirection, &chrome::ToggleImage::clicked, this, &TFEarth1::cdirectionClick);

    lmaptype = makeLabel(QStringLiteral("lmaptype"), QStringLiteral("karta"), p);
    pp = makeButton(QStringLiteral("pp"), QStringLiteral("map"), p);
    // Wide enough for every map type's caption.
    pp->setFixedSize(pp->fontMetrics().horizontalAdvance(QStringLiteral("openstreet")) + 14, 24);
    btnSearch = makeGlassButton(QStringLiteral("btnSearch"), QString(), p);
    btnSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnSearch->setFixedSize(30, 24);
    btnPOI = makeGlassButton(QStringLiteral("btnPOI"), QStringLiteral("POI"), p);
    btnPOI->setFixedSize(40, 24);
    AdvGlassButton1 = makeGlassButton(QStringLiteral("AdvGlassButton1"), QString(), p);
    AdvGlassButton1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    AdvGlassButton1->setToolTip(QStringLiteral("simulacija vožnje"));
    AdvGlassButton1->setFixedSize(26, 24);

    gif = new chrome::BusySpinner(p);
    gif->setObjectName(QStringLiteral("gif"));
    gif->resize(24, 24);
    gif->hide();
    Lstatus = makeLabel(QStringLiteral("Lstatus"), QString(), p);

    lbw = makeLabel(QStringLiteral("lbw"), QStringLiteral("čb"), p);
    ebw = new chrome::ToggleImage(p);
    ebw->setObjectName(QStringLiteral("ebw"));
    connect(ebw, &chrome::ToggleImage::clicked, this, &TFEarth1::ebwClick);
    btnprint = makeGlassButton(QStringLiteral("btnprint"), QString(), p);
    btnprint->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnscr = makeGlassButton(QStringLiteral("btnscr"), QString(), p);
    btnscr->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    btnw = makeGlassButton(QStringLiteral("btnw"), QString(), p);
    btnw->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    for (chrome::GlassButton *g : {btnprint, btnscr, btnw})
        g->setFixedSize(26, 24);

    // Hidden controls.
    Cdvoklik = new QCheckBox(p);
    Cdvoklik->setObjectName(QStringLiteral("Cdvoklik"));
    Cdvoklik->hide();
    // A hidden checkbox whose state is copied into State.DoubleClick.
    connect(Cdvoklik, &QCheckBox::toggled, this, [this](bool on) { State.DoubleClick = on; });
    b = new QPushButton(QStringLiteral("b"), p);
    b->setObjectName(QStringLiteral("b"));
    b->hide();
    connect(b, &QPushButton::clicked, this, &TFEarth1::bClick);
}

void TFEarth1::Panel1Resize()
{
    WriteDebugLog(QStringLiteral("fearth1...panel1.resize"));
    const int w = Panel1->width(), h = Panel1->height();
    const int bottom = panelbottom->height();
    // For example, a Panel1 of 800x600 with a 40 pixel bottom panel gives a viewer of 800x560 and
    // a browser of 830x590.
    panelbottom->setGeometry(0, h - bottom, w, bottom);
    // At least 0, so a panel smaller than the bottom bar does not give the viewer a negative
    // height.
    gis->setGeometry(0, 0, w, std::max(0, h - bottom));
    // The page is 30 pixels larger than the viewer each way and every grab is
    // cut to the page size minus 30 from its top-left corner: the raster is
    // exactly the viewer's size and is shown one pixel per pixel.
    if (web)
        web->setGeometry(0, 0, gis->width() + 30, gis->height() + 30);
    if (web)
        web->lower();
    // Stacking, bottom to top: browser, viewer, bottom panel.
    gis->raise();
    panelbottom->raise();
}

void TFEarth1::PanelMapResize()
{
    WriteDebugLog(QStringLiteral("fearth1...panelmap.resize"));
    const int w = PanelMap->width();
    ptopo->setMinimumWidth(0);
    ptopo->resize(w, ptopo->height());
    // The captions are as wide as their texts (in any language) and each
    // control of the row is placed after the one before it.
    for (QLabel *l : {LmapFix, Label1, lmaptype, lbw})
        l->adjustSize();
    // Left to right, each control is placed after the end of the one before it, 8 pixels apart.
    cdirection->move(LmapFix->x() + LmapFix->width() + 8, 8);
    Label1->move(cdirection->x() + 22, 9);
    // In the middle, but never over the switches on the left of a narrow bar.
    pp->move(std::max(w / 2, Label1->x() + Label1->width() + 12 + lmaptype->width() + 6), 5);
    lmaptype->move(pp->x() - lmaptype->width() - 6, 9);
    const int ppRight = pp->x() + pp->width();
    btnSearch->move(ppRight + 3, 5);
    btnPOI->move(ppRight + 38, 5);
    // Right end: window buttons, then the black-and-white switch.
    btnw->move(w - 30, 5);
    btnscr->move(w - 58, 5);
    btnprint->move(w - 86, 5);
    lbw->move(btnprint->x() - 8 - lbw->width(), 9);
    ebw->move(lbw->x() - 26, 8);
    AdvGlassButton1->move(btnPOI->x() + btnPOI->width() + 3, 5);
    gif->move(AdvGlassButton1->x() + AdvGlassButton1->width() + 8, 5);
    // The status text fills the gap from just after the spinner to 8 pixels before the
    // black-and-white switch; 0 wide on a bar too narrow for it.
    Lstatus->setGeometry(gif->x() + 28, 9, std::max(0, ebw->x() - gif->x() - 36), 18);
}

bool TFEarth1::event(QEvent *event)
{
    // New texts from the language table: the toolbar's row again.
    if (event->type() == LngTextsChanged())
        PanelMapResize();
    return QWidget::event(event);
}

bool TFEarth1::eventFilter(QObject *watched, QEvent *event)
{
    // A command handled by commandEvent stops the event here; nothing below sees it.
    if (commandEvent(watched, event))
        return true;
    if (event->type() == QEvent::Resize) {
        if (watched == Panel1)
            Panel1Resize();
        else if (watched == PanelMap)
            PanelMapResize();
        else if (watched == gis && m_cycle)
            m_cycle->gisResize();
    } else if (watched == gis && (event->type() == QEvent::Leave || event->type() == QEvent::Hide)) {
        // The mouse is off the map: an address still to come pops up no hint.
        m_hintWait.reset();
    } else if (event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The zoom signs act on release of the left button over their labels.
        if (watched == Label12)
            Label12Click();
        else if (watched == Label13)
            Label13Click();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- hooks of the page bridge and the raster cycle --------------------------

qint64 TFEarth1::tick() const
{
    // The TickCount hook replaces the clock when set (tests).
    if (TickCount)
        return TickCount();
    // Static: milliseconds since the first call without the hook, shared by every window.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

MapWindowHooks TFEarth1::makeHooks()
{
    // The hooks capture this; the bridge and the cycle that keep them are dropped in the
    // destructor before the rest of the window.
    MapWindowHooks h;
    h.log = [](const QString &line) { WriteDebugLog(line); };
    h.setBusy = [this](bool busy) { setBusy(busy); };
    h.setZoomBar = [this](int zoom) { Egzoom->setValue(zoom); };
    h.messageBox = [this](const QString &text) { showMessage(text); };
    h.showError = [this](const MapErrorReport &e) { showMapError(e); };
    h.closeError = [this] { closeMapError(); };
    h.drawHistory = [this] { DrawHistory(); };
    h.drawStates = [this] { DrawStates(); };
    h.drawStops = [this] { DrawStops(); };
    h.drawExtentLayer = [this] { DrawExtentLayer(); };
    h.drawLocalLayers = [this] { DrawLocalLayers(); };
    h.tickCount = [this] { return tick(); };
    h.pageBuilt = [this] { pageBuilt(); };
    return h;
}

void TFEarth1::setBusy(bool busy)
{
    // The viewer takes no mouse input while a build runs.
    gis->setEnabled(!busy);
    // A page build shows the main window's history indicator; the end of the
    // build leaves it to a history fetch that still runs.
    if (!Fflotar)
        return;
    QWidget *spinner = Fflotar->pzgodovina;
    // The end of a build leaves the spinner alone while the main window's t2 still runs.
    if (!busy && Fflotar->t2 && Fflotar->t2->Running())
        return;
    spinner->setEnabled(busy);
    // When not busy the spinner shrinks to 1x1 as well as being hidden.
    spinner->setFixedSize(busy ? QSize(30, 30) : QSize(1, 1));
    spinner->setVisible(busy);
}

void TFEarth1::showMapError(const MapErrorReport &e)
{
    // Cleared first, so closeMapError only ever closes the map_3 text recorded here.
    m_scriptErrorText.clear();
    // With ErrorHook set, the error window is not used at all.
    if (TFflotar::ErrorHook) {
        TFflotar::ErrorHook(e.title, e.message, e.key);
        return;
    }
    Tferr::showerror(e.title, e.message, e.reloadButton, e.spinner, e.key);
    // The shown text is remembered, so closeMapError closes the window only while it still shows
    // this text.
    if (e.key == QLatin1String("map_3") && Ferr)
        m_scriptErrorText = Ferr->Memo1->toPlainText();
}

void TFEarth1::closeMapError()
{
    // A working statement hides the script error shown before it, but never
    // another message the error window shows meanwhile (a message of the
    // service to the user, say, which would be gone unread).
    if (!m_scriptErrorText.isEmpty() && Ferr && Ferr->isVisible()
        && Ferr->Memo1->toPlainText() == m_scriptErrorText)
        Ferr->close();
    m_scriptErrorText.clear();
}

void TFEarth1::showMessage(const QString &text)
{
    if (TFflotar::MessageHook) {
        TFflotar::MessageHook(text);
        return;
    }
    // The box's own event loop runs the grab timer, whose rebuild may report
    // the same missing template again: one box at a time.
    static bool open = false;
    if (open) {
        WriteDebugLog(text);
        return;
    }
    open = true;
    QMessageBox::information(nullptr, QStringLiteral("Flotar"), text);
    open = false;
}

// ---- page and raster ---------------------------------------------------------

bool TFEarth1::HasBrowser() const
{
    // False after the main window has gone, even while a browser exists.
    return !m_orphan && m_browser && m_browser->exists();
}

void TFEarth1::setmap()
{
    if (!HasBrowser())
        return;
    m_cycle->setmap();
}

void TFEarth1::Setmapg()
{
    if (!HasBrowser())
        return;
    m_bridge->Setmapg();
}

void TFEarth1::ExportRaster(int zoom, double lat, double lon)
{
    // Checks only for orphaning, not for a browser.
    if (!m_orphan)
        m_cycle->ExportRaster(zoom, lat, lon);
}

void TFEarth1::bClick()
{
    WriteDebugLog(QStringLiteral("fearth1...bclick"));
    // PageRebuild is set before the bridge is asked to build the page.
    State.PageRebuild = true;
    Setmapg();
}

void TFEarth1::BtInicClick()
{
    // Earlier states are dropped only when the dataset is open.
    if (Cltstanje->Active())
        Cltstanje->EmptyDataSet();
    Setmapg(); // may wait for the page: nothing of the window is touched after it
    FirstState = false;
}

void TFEarth1::HideBusy()
{
    gif->hide();
    Lstatus->clear();
    // Shows the cleared status now; other events run too, and the window may be deleted, so
    // callers check a QPointer afterwards.
    QCoreApplication::processEvents();
}

// ---- projection ----------------------------------------------------------------

void TFEarth1::LatLonToPixel(int zoom, double lat, double lon, double &x, double &y)
{
    flotar::LatLonToPixel(zoom, lat, lon, x, y);
}

void TFEarth1::PixelToLatLon(int zoom, double x, double y, double &lat, double &lon)
{
    flotar::PixelToLatLon(zoom, x, y, lat, lon);
}

QPointF TFEarth1::ToViewer(double lat, double lon) const
{
    double x = 0, y = 0;
    flotar::LatLonToPixel(State.RasterZoom, lat, lon, x, y);
    // The viewer's Y is mirrored around RasterY0: with RasterY0 100, a pixel y of 130 goes to 70,
    // and FromViewer's same formula brings 70 back to 130.
    return QPointF(x, 2 * State.RasterY0 - y);
}

void TFEarth1::FromViewer(const QPointF &p, double &lat, double &lon) const
{
    flotar::PixelToLatLon(State.RasterZoom, p.x(), 2 * State.RasterY0 - p.y(), lat, lon);
}

// ---- state intake ----------------------------------------------------------------

void TFEarth1::tstanjeTimer()
{
    WriteDebugLog(QStringLiteral("stanje timer.."));
    // Stopped first, so each start gives exactly one intake attempt.
    tstanje->stop();
    if (!HasBrowser() || !Fflotar)
        return;
    // Runs only while online or after a refresh request, and never during another intake.
    if (!(Fflotar->Conline->isChecked() || Fflotar->RefreshRequested) || StateIntakeBusy)
        return;
    TClientDataSet *nap = Fflotar->Cnaprave;
    const QString id = Fflotar->DeviceUnderCursor();
    // Set even when empty, so no device under the cursor clears the selection.
    SelectedDevice = id;
    if (id.isEmpty())
        return;
    // wx is the longitude and wy the latitude, both taken in micro-degrees.
    const qint64 lon6 = MicroDegrees(nap->FieldByName(QStringLiteral("wx"))->AsFloat());
    const qint64 lat6 = MicroDegrees(nap->FieldByName(QStringLiteral("wy"))->AsFloat());
    QPointer<TFEarth1> self(this);
    // A failed intake is only logged; ShowStates' guard has already released StateIntakeBusy.
    try {
        ShowStates(nap, lon6, lat6);
    } catch (const std::exception &e) {
        WriteDebugLog(QStringLiteral(" fearth1.. stanje failed: ") + QString::fromUtf8(e.what()));
    }
    // ShowStates processes events, during which this window or the main window may be deleted.
    if (!self || !Fflotar)
        return;
    // The request is used up even when ShowStates returned early.
    Fflotar->RefreshRequested = false;
    if (Fflotar->MapFitPending) {
        Fflotar->FitMapForm();
        Fflotar->MapFitPending = false;
    }
}

void TFEarth1::ShowStates(TClientDataSet *source, qint64 lon6, qint64 lat6)
{
    WriteDebugLog(QStringLiteral(" fearth1.. narisi stanje"));
    // A second call while one runs returns at once; the guard object below releases the flag on
    // every exit, exceptions included.
    if (StateIntakeBusy)
        return;
    StateIntakeBusy = true;
    struct Release
    {
        ~Release() { StateIntakeBusy = false; }
    } release;

    Gpsdata1->CopyFrom(*source);
    if (FirstState) {
        QPointer<TFEarth1> self(this);
        // Only the first intake builds the page; FirstState is cleared afterwards even if
        // BtInicClick has already done so.
        BtInicClick(); // waits for the first page, processing events
        FirstState = false;
        if (!self)
            return;
    }
    TFflotar *main = Fflotar;
    if (!main || !main->Conline->isChecked())
        return;
    // A fixed map keeps its centre and is only redrawn; otherwise, when par's first switch is on,
    // it centres on the device, e.g. lat6 46051234 gives 46.051234.
    if (cfix->Tag() == 1) {
        State.ForceRedraw = true;
    } else if (main->par.checked(0)) {
        State.CenterLat = lat6 / 1000000.0;
        State.CenterLon = lon6 / 1000000.0;
    }
    Cltstanje->CopyFrom(*Gpsdata1);
    // The copy is given the device dataset's filter and filter state.
    Cltstanje->SetFilter(main->Cnaprave->Filter());
    Cltstanje->SetFiltered(main->Cnaprave->Filtered());
    QPointer<TFEarth1> self(this);
    HideBusy();
    if (!self)
        return;
    // Released before setmap rather than at return, so a state intake that starts during setmap is
    // not turned away.
    StateIntakeBusy = false;
    setmap();
}

bool DrawableNumber(const TField *field, double &value)
{
    // For a null field, false, with value left as it was.
    return field && DrawableNumber(field->Def(), field->RawCell(), value);
}

bool DrawableNumber(const TFieldDef &def, const Cell &cell, double &value)
{
    value = 0;
    double v = 0;
    // Null, unconvertible, NaN or infinite cells all give false with value 0.
    if (isNull(cell) || !cellToDouble(def, cell, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString TFEarth1::HistoryCaption() const
{
    if (HistDevice.isEmpty())
        return QString();
    // For example, device A1, day D, number 2 and description tour give "zgodovina D: 2 tour
    // (A1)"; a number of 0 or less and an empty description are left out.
    QString text = QStringLiteral("zgodovina ") + HistDay + QStringLiteral(": ");
    if (HistNumber > 0)
        text += QString::number(HistNumber) + QLatin1Char(' ');
    if (!HistDescription.isEmpty())
        text += HistDescription + QLatin1Char(' ');
    return text + QLatin1Char('(') + HistDevice + QLatin1Char(')');
}

void TFEarth1::ShowHistory(TClientDataSet *source, const QString &device, const QString &description,
                           const QString &day, int number)
{
    HistDevice = device;
    HistDescription = description;
    HistDay = day;
    HistNumber = number;
    const QString caption = HistoryCaption();
    // An empty device leaves the plain caption.
    setWindowTitle(caption.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + caption);

    // Unless the map is fixed, it centres on the first record: y is the latitude and x the
    // longitude. A zero or unreadable value in either keeps the old centre. First() moves the
    // source's cursor.
    if (cfix->Tag() != 1 && source && source->Active() && !source->IsEmpty()) {
        source->First();
        double lat = 0, lon = 0;
        DrawableNumber(source->FindField(QStringLiteral("y")), lat);
        DrawableNumber(source->FindField(QStringLiteral("x")), lon);
        if (lat != 0 && lon != 0) {
            State.CenterLat = lat;
            State.CenterLon = lon;
        }
    }
    setmap();
}

void TFEarth1::showDeviceInfo()
{
    if (!Fflotar)
        return;
    TClientDataSet *nap = Fflotar->Cnaprave;
    static const char *const fields[6] = {"opis", "Cas", "dv", "z", "msg", "idnaprava"};
    for (int i = 0; i < 6; ++i) {
        QString text;
        // An empty dataset or a missing field gives an empty label, with no unit.
        if (!nap->IsEmpty())
            if (const TField *f = nap->FindField(QString::fromLatin1(fields[i])))
                text = f->DisplayText();
        if (i == 2 && !text.isEmpty())
            text += QStringLiteral(" km/h");
        else if (i == 3 && !text.isEmpty())
            text += QStringLiteral(" m");
        m_devLabels[i]->setText(text);
    }
}

// ---- zoom ------------------------------------------------------------------------

void TFEarth1::EgzoomClick()
{
    State.Zoom = Egzoom->value();
    // ForceRedraw makes setmap redraw even when the centre has not changed.
    State.ForceRedraw = true;
    setmap();
}

void TFEarth1::EgzoomMouseUp()
{
    EgzoomClick();
}

void TFEarth1::EgzoomChange()
{
    // Shows State.Zoom: a slider move reaches it only through EgzoomClick, while the zoom signs
    // and wheelZoom set State.Zoom before they move the slider.
    ezoom->setText(QString::number(State.Zoom));
}

void TFEarth1::Label12Click()
{
    // At 20 (or, for the minus sign, at 1), nothing happens.
    if (State.Zoom >= Egzoom->maximum())
        return;
    State.Zoom++;
    Egzoom->setValue(State.Zoom);
    State.ForceRedraw = true;
    setmap();
}

void TFEarth1::Label13Click()
{
    if (State.Zoom <= Egzoom->minimum())
        return;
    State.Zoom--;
    Egzoom->setValue(State.Zoom);
    State.ForceRedraw = true;
    setmap();
}

void TFEarth1::wheelZoom(int step, bool &handled)
{
    // Stopped while State changes; it starts again at the end, so a burst of wheel steps ends in
    // one raster cycle.
    googleTimer->stop();
    // At a limit the zoom stays where it is, but the centre below is still worked out again.
    if (step > 0 && State.Zoom < Egzoom->maximum())
        State.Zoom++;
    else if (step < 0 && State.Zoom > Egzoom->minimum())
        State.Zoom--;
    // The point last under the mouse keeps its offset from the centre in
    // screen pixels (minus: the viewer's Y is mirrored).
    double x = 0, y = 0;
    // MouseDX and MouseDY come from gisMouseMove as the centre minus the mouse point, in viewer
    // pixels. Adding DX and subtracting DY in page pixels at the new zoom puts the point under the
    // mouse back in the same place on screen.
    flotar::LatLonToPixel(State.Zoom, MouseLat, MouseLon, x, y);
    flotar::PixelToLatLon(State.Zoom, x + MouseDX, y - MouseDY, State.CenterLat, State.CenterLon);
    Egzoom->setValue(State.Zoom);
    State.ForceRedraw = true;
    googleTimer->start();
    setmap();
    handled = true;
}

void TFEarth1::WheelZoomIn(bool &handled)
{
    wheelZoom(1, handled);
}

void TFEarth1::WheelZoomOut(bool &handled)
{
    wheelZoom(-1, handled);
}

void TFEarth1::wheelEvent(QWheelEvent *event)
{
    // One step per notch (120); a fine-grained wheel adds up to notches, and
    // a burst of notches delivered as one event gives one step each.
    bool handled = false;
    // Without layers the event is not accepted and goes to the parent. For example, two fine steps
    // of 60 make one zoom step, and a single 240 makes two.
    if (gis->layerCount() > 0) {
        m_wheelDelta += event->angleDelta().y();
        handled = true;
        while (m_wheelDelta >= 120 || m_wheelDelta <= -120) {
            if (m_wheelDelta > 0) {
                m_wheelDelta -= 120;
                WheelZoomIn(handled);
            } else {
                m_wheelDelta += 120;
                WheelZoomOut(handled);
            }
        }
    }
    event->setAccepted(handled);
}

// ---- mouse on the viewer -------------------------------------------------------

void TFEarth1::gisMouseDown(const QPoint &pos)
{
    if (gis->layerCount() == 0)
        return;
    // A press stops the raster timer; the release starts it again.
    googleTimer->stop();
    DownX = pos.x();
    DownY = pos.y();
}

void TFEarth1::gisMouseUp(Qt::MouseButton button)
{
    googleTimer->setInterval(1);
    googleTimer->start();
    // Only a left release within 5000 ms of the last left-button move counts as the end of a drag.
    if (button != Qt::LeftButton || tick() - LeftDragTick >= 5000)
        return;
    // The end of a drag: the viewer's centre becomes the map's.
    if (Fflotar && Tag(Fflotar->LMainBtnTracking) == 1)
        turnTrackingOff();
    double lat = 0, lon = 0;
    FromViewer(gis->center(), lat, lon);
    CursorLat = lat;
    CursorLon = lon;
    State.CenterLat = lat;
    State.CenterLon = lon;
    State.ForceRedraw = true;
    setmap();
}

void TFEarth1::gisMouseMove(const QPointF &map, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // When hoverTakesFocus() says no, the cursor fields, the hint and the wheel anchor keep their
    // old values.
    if (!hoverTakesFocus())
        return;
    // Only the left button held, no shift keys: a drag.
    if (buttons == Qt::LeftButton && modifiers == Qt::NoModifier)
        LeftDragTick = tick();
    if (gis->layerCount() == 0)
        return;
    double lat = 0, lon = 0;
    FromViewer(map, lat, lon);
    // The hint names the place under the mouse now, at any zoom; the cursor
    // position below follows the mouse only near zoom 1.
    hoverHint(map, formatFloat(lat) + QStringLiteral(", ") + formatFloat(lon));
    MouseLat = lat;
    MouseLon = lon;
    const QPointF c = gis->center();
    MouseDX = c.x() - map.x();
    MouseDY = c.y() - map.y();
    // The cursor fields follow the mouse only at viewer zooms between 0.2 and 1.8.
    if (std::abs(gis->zoom() - 1) < 0.8) {
        CursorLat = lat;
        CursorLon = lon;
    }
    // ewx shows the latitude and ewy the longitude, to five decimals.
    ewx->setText(QString::asprintf("%.5f", CursorLat));
    ewy->setText(QString::asprintf("%.5f", CursorLon));
}

void TFEarth1::gisStartDrag()
{
    if (Fflotar && Tag(Fflotar->LMainBtnTracking) == 1)
        turnTrackingOff();
}

void TFEarth1::gisClick()
{
    // Numbers are always written with "." here; nothing to switch.
}

void TFEarth1::turnTrackingOff()
{
    SetTag(Fflotar->LMainBtnTracking, 0);
    Fflotar->par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ZGODOVINA"));
    Fflotar->UpdateTimeCaption();
}

// ---- switches --------------------------------------------------------------------

void TFEarth1::toggle(chrome::ToggleImage *sw)
{
    // Tag 1 means on; the switch is set to the opposite of that.
    sw->setOn(sw->Tag() != 1);
}

void TFEarth1::cfixClick()
{
    toggle(cfix);
    // Only the flag is stored; the next setmap applies it.
    State.MapFixed = cfix->Tag() == 1;
}

void TFEarth1::cdirectionClick()
{
    toggle(cdirection);
    State.ForceRedraw = true;
    // The page's MapRedraw is set as well as State.ForceRedraw.
    m_page->MapRedraw = true;
    setmap();
}

void TFEarth1::ebwClick()
{
    toggle(ebw);
    State.BlackWhite = ebw->Tag() == 1;
    // The raster is exported again at the current zoom and centre instead of going through setmap.
    ExportRaster(State.Zoom, State.CenterLat, State.CenterLon);
}

} // namespace flotar
