// The map window's commands: the map-type menu and the traffic switch, the
// context menu with the position under the mouse for other windows, the
// buttons of the bar (search, points of interest, print, dock, window mode)
// and the label gestures and hover effects.
#include "fearth1.h"

#include "appdir.h"
#include "chrome.h"
#include "fflotar.h"
#include "formtag.h"
#include "fsearch.h"
#include "fset.h"
#include "fsporocila.h"
#include "fsporocilo.h"
#include "gisviewer.h"
#include "mappagebridge.h"
#include "numbers.h"
#include "pagebuilder.h"
#include "positiontext.h"
#include "radvance.h"
#include "weblink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

namespace flotar {

namespace {

// Black is the hover colour of the "+" and " -" labels, and the grey of 0x64 is their idle colour.
const QColor kLabelHover(0x00, 0x00, 0x00);
const QColor kLabelIdle(0x64, 0x64, 0x64);
// Two glass-button shines: the print, search and points-of-interest buttons use the dark one under
// the mouse and the light one at rest, and the dock and window-mode buttons use them the other way
// round.
const QColor kShineDark(0x80, 0x80, 0x80);
const QColor kShineLight(0xC0, 0xC0, 0xC0);

// A style sheet of its own on the label wins over the colour the bar's rules would give it.
void setFontColour(QLabel *label, const QColor &colour)
{
    // Over the bar's own rule for its labels.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void setShine(chrome::GlassButton *button, const QColor &hovered, const QColor &idle)
{
    button->setHoverShine(hovered);
    button->setNormalShine(idle);
}

// Only a double click with the left button counts, so a right double click on a label still
// reaches the context menu path.
bool leftDoubleClick(QEvent *event)
{
    return event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

void TFEarth1::buildCommands()
{
    // Makes a menu entry named like its field, connects its triggered signal to a slot without
    // arguments, and returns it so the caller can keep it in that field.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TFEarth1::*slot)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    // The map-type menu; the layer entries follow below N1 (fearth1_layers.cpp).
    pmap = new QMenu(this);
    pmap->setObjectName(QStringLiteral("pmap"));
    google1 = new QMenu(QStringLiteral("google"), pmap);
    google1->setObjectName(QStringLiteral("google1"));
    // The submenu and its entry in pmap both carry the name google1, so a lookup by that name
    // finds either.
    google1->menuAction()->setObjectName(QStringLiteral("google1"));
    pmap->addMenu(google1);
    brez1 = item(google1, "brez1", QStringLiteral("map"), &TFEarth1::brez1Click);
    oznaka1 = item(google1, "oznaka1", QStringLiteral("satellite"), &TFEarth1::oznaka1Click);
    opis1 = item(google1, "opis1", QStringLiteral("hybrid"), &TFEarth1::opis1Click);
    openstreez1 = item(pmap, "openstreez1", QStringLiteral("openstreet"), &TFEarth1::openstreez1Click);
    yahoo1 = item(pmap, "yahoo1", QStringLiteral("yahoo"), &TFEarth1::yahoo1Click);
    // The traffic switch is built by hand because its triggered handler has to undo Qt's own
    // toggle first.
    promet1 = pmap->addAction(QStringLiteral("promet"));
    promet1->setObjectName(QStringLiteral("promet1"));
    promet1->setCheckable(true);
    connect(promet1, &QAction::triggered, this, [this] {
        // The handler decides by the mark as it was before the click.
        promet1->setChecked(!promet1->isChecked());
        promet1Click();
    });
    connect(pp, &QToolButton::clicked, this, &TFEarth1::ppClick);

    // The context menu of the viewer and of "karta".
    p = new QMenu(this);
    p->setObjectName(QStringLiteral("p"));
    Hitrost1 = item(p, "Hitrost1", QStringLiteral("pozicija v odlagališče"), &TFEarth1::Hitrost1Click);
    plastiinpozvodlag1 = item(p, "plastiinpozvodlag1", QStringLiteral("plasti in poz.v odlag."),
                              &TFEarth1::plastiinpozvodlag1Click);
    sporoilo1 = item(p, "sporoilo1", QStringLiteral("sporočilo Garmin"), &TFEarth1::sporoilo1Click);
    isipostankenatejlokaciji1 = item(p, "isipostankenatejlokaciji1", QStringLiteral("isči postanke na tej lokaciji"),
                                     &TFEarth1::isipostankenatejlokaciji1Click);
    pokaikrajnaslov1 = item(p, "pokaikrajnaslov1", QStringLiteral("pokaži kraj, naslov"), &TFEarth1::gisDblClick);
    // The viewer and the "karta" label share one context menu, popped up at the click point mapped
    // to screen coordinates.
    for (QWidget *w : {static_cast<QWidget *>(gis), static_cast<QWidget *>(lmaptype)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &pos) {
            p->popup(w->mapToGlobal(pos));
        });
    }
    // Only a left double click opens the place search; the menu's "pokaži kraj, naslov" reaches
    // the same slot without this check.
    connect(gis, &GisViewer::doubleClicked, this, [this](const QPointF &, const QPoint &, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            gisDblClick();
    });

    // Buttons.
    connect(btnSearch, &QAbstractButton::clicked, this, &TFEarth1::btnSearchClick);
    connect(btnPOI, &QAbstractButton::clicked, this, &TFEarth1::btnPOIClick);
    connect(btnprint, &QAbstractButton::clicked, this, &TFEarth1::btnscrClick);
    connect(btnscr, &QAbstractButton::clicked, this, &TFEarth1::btnscree);
    connect(btnw, &QAbstractButton::clicked, this, &TFEarth1::btnwClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TFEarth1::AdvGlassButton1Click);

    // Hover effects: the shines of the glass buttons, the "+"/" -" labels
    // dark under the mouse, and repainted whenever their round button is touched.
    for (chrome::GlassButton *b : {btnprint, btnSearch, btnPOI})
        setShine(b, kShineDark, kShineLight);
    // The dock and window-mode buttons get the light shine under the mouse and the dark one at
    // rest.
    for (chrome::GlassButton *b : {btnscr, btnw})
        setShine(b, kShineLight, kShineDark);
    setFontColour(Label12, kLabelIdle);
    setFontColour(Label13, kLabelIdle);
    for (QWidget *w : {static_cast<QWidget *>(EzRgnBtn1), static_cast<QWidget *>(btnd)}) {
        // Mouse tracking lets move events arrive without a button held, so the label over the
        // round button is repainted while the mouse merely crosses it.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    for (QLabel *l : {LmapFix, lbw, lmaptype})
        l->installEventFilter(this);
}

// Returns true only for the double clicks it turns into commands. Those are then swallowed, while
// hover and repaint handling leave every other event to go on to its widget.
bool TFEarth1::commandEvent(QObject *watched, QEvent *event)
{
    if (leftDoubleClick(event)) {
        // "fiksiraj karto" and "čb" share the same gesture of stopping the page load.
        if (watched == LmapFix || watched == lbw) {
            LmapFixDblClick();
            return true;
        }
        if (watched == lmaptype) {
            lmaptypeDblClick();
            return true;
        }
    }
    const QEvent::Type type = event->type();
    if (watched == Label12 || watched == Label13) {
        if (type == QEvent::Enter)
            setFontColour(static_cast<QLabel *>(watched), kLabelHover);
        else if (type == QEvent::Leave)
            setFontColour(static_cast<QLabel *>(watched), kLabelIdle);
    } else if (watched == EzRgnBtn1 || watched == btnd) {
        switch (type) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            (watched == EzRgnBtn1 ? Label12 : Label13)->update();
            break;
        default:
            break;
        }
    }
    return false;
}

// ---- map types ------------------------------------------------------------------

void TFEarth1::ppClick()
{
    // Opens at the mouse's screen position rather than aligned to the button.
    pmap->popup(QCursor::pos());
}

void TFEarth1::chooseMapType(const QString &caption, const QString &provider, const QString &mapType,
                             const QString &latLngClass)
{
    pp->setText(caption);
    // The provider fields are set before Setmapg, which builds the page anew from them and from
    // the page's LatLngClass.
    State.ForceRedraw = true;
    State.Provider = provider;
    State.MapType = mapType;
    m_page->LatLngClass = latLngClass;
    // Setmapg can leave the window destroyed, and the guard then skips setmap on a dead object.
    QPointer<TFEarth1> self(this);
    Setmapg();
    // The new page shows the old zoom until it is told the centre: tell it
    // at once, so that the next raster is placed at zoom 13.
    if (self)
        setmap();
}

void TFEarth1::brez1Click()
{
    chooseMapType(QStringLiteral("map"), QStringLiteral("google"), QStringLiteral("ROADMAP"), QStringLiteral("google"));
}

void TFEarth1::oznaka1Click()
{
    chooseMapType(QStringLiteral("satellite"), QStringLiteral("google"), QStringLiteral("SATELLITE"),
                  QStringLiteral("google"));
}

void TFEarth1::opis1Click()
{
    chooseMapType(QStringLiteral("hybrid"), QStringLiteral("google"), QStringLiteral("HYBRID"),
                  QStringLiteral("google"));
}

void TFEarth1::openstreez1Click()
{
    // OpenStreetMap has no map type of its own here: MapType is emptied and the provider is
    // mapnik.
    chooseMapType(QStringLiteral("openstreet"), QStringLiteral("mapnik"), QString(), QStringLiteral("OpenStreetMaps"));
}

void TFEarth1::yahoo1Click()
{
    chooseMapType(QStringLiteral("yahoo"), QStringLiteral("yahoo"), QStringLiteral("YAHOO_MAP_REG"),
                  QStringLiteral("OpenLayers.LonLat"));
}

void TFEarth1::promet1Click()
{
    // The wanted state is the opposite of the mark as it was before the click; the mark follows it
    // even when the window is orphaned and no script runs.
    const bool on = !promet1->isChecked();
    if (!m_orphan)
        m_bridge->RunScript(trafficScript(on));
    promet1->setChecked(on);
}

void TFEarth1::pageBuilt()
{
    // Called after a page build, because a fresh page starts without the traffic overlay.
    if (promet1->isChecked())
        m_bridge->RunScript(trafficScript(true));
}

// ---- the position under the mouse --------------------------------------------

void TFEarth1::Hitrost1Click()
{
    // Before the mouse has been over the map, this copies the position 0, 0.
    QApplication::clipboard()->setText(ClipboardPositionText(CursorLat, CursorLon));
}

void TFEarth1::plastiinpozvodlag1Click()
{
    Hitrost1Click();
    // Conline is switched off before the layer window appears.
    if (Fflotar)
        Fflotar->Conline->setChecked(false);
    if (Fset)
        Fset->show();
}

void TFEarth1::sporoilo1Click()
{
    // Without the new-message window, nothing is written.
    if (!FSporocilo)
        return;
    // The new-message window encodes the position latitude first, from elng.
    FSporocilo->elng->setText(formatFloat(CursorLat));
    FSporocilo->elat->setText(formatFloat(CursorLon));
    FSporocilo->ReplaceText(QString()); // emptied, but a typed text stays one undo away
    // The "dodaj lokacijo" box is checked so that the message carries the position just filled in.
    FSporocilo->clok->setChecked(true);
    if (Fsporocila)
        Fsporocila->btndClick();
}

void TFEarth1::isipostankenatejlokaciji1Click()
{
    // The stop search runs only while the special reports window exists.
    if (radvance)
        radvance->ShowAtPosition(CursorLat, CursorLon);
}

void TFEarth1::gisDblClick()
{
    if (!Fsearch)
        return;
    // Eloc gets whatever address or place is known for the position, or an empty text when none
    // is.
    Fsearch->Eloc->setText(ReverseGeocode(GeocodePositionText(CursorLat, CursorLon)));
    // Epos gets the position in the search window's own text form, separate from the geocoder's
    // form above.
    Fsearch->Epos->setText(SearchPositionText(CursorLat, CursorLon));
    Fsearch->show();
}

// ---- buttons --------------------------------------------------------------------

void TFEarth1::btnSearchClick()
{
    if (Fsearch)
        Fsearch->show();
}

void TFEarth1::btnPOIClick()
{
    if (Fflotar)
        Fflotar->LoadPoiGroups();
    if (Fset)
        Fset->show();
}

void TFEarth1::btnscrClick()
{
    // The file sits in the program folder and is overwritten at each print.
    const QString path = appPath(QStringLiteral("print.bmp"));
    QImageWriter writer(path, "bmp");
    // A viewer of zero size is reported as an error without anything being written; otherwise the
    // rendered viewer, raster and overlays together, is written as BMP.
    if (gis->size().isEmpty() || !writer.write(gis->renderToImage())) {
        showMessage(QStringLiteral("napaka: ") + path + QStringLiteral(": ") + writer.errorString());
        return;
    }
    // Problems opening the written file are shown in the same message box.
    OpenWrittenFile(path, [this](const QString &m) { showMessage(m); });
}

void TFEarth1::btnscree()
{
    if (!Fflotar)
        return;
    // The window's Tag tells the two dock states apart: nonzero calls DockFloatingMap, and zero
    // calls the main window's LMainStopsDblClick.
    if (Tag(this) != 0)
        Fflotar->DockFloatingMap();
    else
        Fflotar->LMainStopsDblClick();
}

void TFEarth1::btnwClick()
{
    if (!isWindow())
        return; // docked: the main window has the window state
    // A minimized or full-screen window is made normal as well, just like a maximised one.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        setWindowState(Qt::WindowNoState);
    else
        setWindowState(Qt::WindowMaximized);
    SetWindowGlyph();
}

void TFEarth1::SetWindowGlyph()
{
    // The button is shown even when no picture is chosen or found, and it then keeps its current
    // icon.
    btnw->show();
    QString file;
    // A minimized or full-screen window leaves file empty, so the icon is not changed.
    if (windowState() & Qt::WindowMaximized)
        file = QStringLiteral("scrnormal.bmp");
    else if (!(windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        file = QStringLiteral("scrmax.bmp");
    const QString path = appPath(file);
    if (file.isEmpty() || !QFileInfo::exists(path))
        return;
    // A picture that fails to load is ignored rather than clearing the icon.
    const QPixmap picture(path);
    if (!picture.isNull())
        btnw->setIcon(QIcon(picture));
}

void TFEarth1::AdvGlassButton1Click()
{
    showMessage(QStringLiteral("Funkcija simulacija vožnje v pripravi"));
}

// ---- labels ---------------------------------------------------------------------

void TFEarth1::LmapFixDblClick()
{
    // Once the main window is gone, the browser is no longer touched.
    if (!m_orphan)
        m_browser->stop();
}

void TFEarth1::lmaptypeDblClick()
{
    // Sends the page the statement built by klopScript, unless the window is orphaned.
    if (!m_orphan)
        m_bridge->RunScript(klopScript());
}

} // namespace flotar
