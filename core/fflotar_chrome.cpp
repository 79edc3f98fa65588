// Navigation and chrome of the main window: the left menu and its pages,
// the window buttons, resize and activation, the link labels, the buttons of
// the settings and reports pages, the tool-window toggles, the wheel over
// the window, the undocking of the map and the restricted user.
//
// The window is dragged by its drag areas only (the menu strip picture
// Image3, lrefresh, lver, imlogo, the window buttons' picture Image1 and the
// reports page's Image16): a press there that no control takes goes on to
// the window's own press handler, which moves the window through the window
// system. Minimizing minimizes the application, every shown window with it.
#include "fflotar.h"

#include "appconfig.h"
#include "appflags.h"
#include "chrome.h"
#include "clicklabel.h"
#include "debuglog.h"
#include "devicegrid.h"
#include "fchart.h"
#include "fdriverlist.h"
#include "fearth1.h"
#include "formtag.h"
#include "formutils.h"
#include "fset.h"
#include "fsporocila.h"
#include "fstevec.h"
#include "fupdate.h"
#include "gisviewer.h"
#include "radvance.h"
#include "weblink.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

namespace flotar {

// ---- left menu ----------------------------------------------------------------

void TFflotar::menuClick(chrome::ClickLabel *entry, QWidget *page, bool filterShown, bool stateShown)
{
    lfilter->setVisible(filterShown);
    pfilter->setVisible(filterShown);
    if (stateShown)
        ShowStateControls();
    else
        HideStateControls();
    ClearMenuBold();
    PageControl->setCurrentWidget(page);
    QFont f = entry->font();
    f.setBold(true);
    entry->setFont(f);
}

void TFflotar::LMenuDevicesClick()
{
    menuClick(LMenuDevices, TabNaprave, true, false);
}

void TFflotar::LMenuMapClick()
{
    menuClick(LMenuMap, TabMap, true, true);
}

void TFflotar::LMenuReportsClick()
{
    menuClick(LMenuReports, TabPostanki, true, false);
}

void TFflotar::LMenuSettingsClick()
{
    menuClick(LMenuSettings, Tabnastavitve, false, false);
}

void TFflotar::LMenuInfoClick()
{
    menuClick(LMenuInfo, TabInfo, false, false);
}

void TFflotar::ClearMenuBold()
{
    for (QLabel *l : {LMenuDevices, LMenuMap, LMenuReports, LMenuSettings, LMenuInfo}) {
        QFont f = l->font();
        f.setBold(false);
        l->setFont(f);
    }
}

void TFflotar::HideStateControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{cn, LMainState, sp})
        w->hide();
}

void TFflotar::ShowStateControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{cn, LMainState, sp})
        w->show();
}

// ---- window buttons, resize, activation -----------------------------------------------

void TFflotar::btnMinClick()
{
    MinimizeApplication();
}

void TFflotar::BtnMaxClick()
{
    if (windowState() & Qt::WindowMaximized) {
        showNormal();
        BtnMax->setIdlePicture(ImageList1[3]);
        return;
    }
    showMaximized();
    // The maximized window fills the screen's free area: resizing it would
    // make it normal again. The height 30 pixels lower is remembered for
    // the resize after a restore from the taskbar.
    const QRect free = screen() ? screen()->availableGeometry() : geometry();
    RestoreHeight = free.height() - 30;
    BtnMax->setIdlePicture(ImageList1[1]);
}

void TFflotar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!FEarth1 || FEarth1->parentWidget() != PanelMap)
        return;
    if (RestorePending) {
        RestorePending = false;
        resize(width(), RestoreHeight);
        BtnMax->setIdlePicture(ImageList1[1]);
    }
    FEarth1->resize(PanelMap->size());
    setscr();
}

void TFflotar::FormActivate()
{
    WriteDebugLog(QStringLiteral("begin fflotar.activate..."));
    if (SkipActivate) {
        // A tool window gave the focus back: this activation only clears the flag.
        SkipActivate = false;
        return;
    }
    show();
    Panel13->update();
    Panel10->update();
    RefreshBtnMax();
    if (MapReady && FEarth1 && FEarth1->web)
        FEarth1->web->lower();
}

// ---- wheel ----------------------------------------------------------------------------

void TFflotar::wheelEvent(QWheelEvent *event)
{
    // A fine-grained wheel adds up to whole notches of 120.
    m_wheelDelta += event->angleDelta().y();
    const int notches = m_wheelDelta / 120;
    m_wheelDelta -= notches * 120;
    FormMouseWheel(notches);
    event->accept();
}

void TFflotar::FormMouseWheel(int notches)
{
    if (!FEarth1 || FEarth1->gis->layerCount() == 0 || FEarth1->gis->fullExtent().isEmpty())
        return;
    bool handled = false;
    for (; notches > 0; --notches)
        FEarth1->WheelZoomIn(handled);
    for (; notches < 0; ++notches)
        FEarth1->WheelZoomOut(handled);
}

// ---- undocking the map -------------------------------------------------------------------

void TFflotar::LMainStopsDblClick()
{
    // Only a docked map: a floating one already has its window, and taking
    // it out again would lose the side panel's remembered width.
    if (!FEarth1 || FEarth1->parentWidget() != PanelMap)
        return;
    GridSelect->setEnabled(false);
    const QSize mapSize = PanelMap->size();
    FEarth1->close();
    FEarth1->btnw->show();
    FEarth1->setParent(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetScreenButtonPicture(QStringLiteral("maximize1.bmp"));
    SetTag(FEarth1, 1);
    FEarth1->setWindowState(Qt::WindowNoState);
    FEarth1->setGeometry(50, 50, mapSize.width(), mapSize.height());
    FEarth1->show();
    FEarth1->SavedSelectWidth = PanelSelectWidth();
    // The device side panel fills the map's place.
    m_panelSelectWidth = PanelSelectWidth() + mapSize.width();
    MapSplitter->setSizes({m_panelSelectWidth, 0});
    GridSelect->setEnabled(true);
}

void TFflotar::DockFloatingMap()
{
    if (!FEarth1 || Tag(FEarth1) == 0 || FEarth1->parentWidget() == PanelMap)
        return;
    GridSelect->setEnabled(false);
    FEarth1->hide();
    FEarth1->setWindowState(Qt::WindowNoState);
    FEarth1->setParent(PanelMap, Qt::Widget);
    FEarth1->btnw->hide();
    SetScreenButtonPicture(QStringLiteral("maximize.bmp"));
    SetTag(FEarth1, 0);
    // The side panel gives the map its place back. MapDocked was never
    // cleared, so the poll went on all the while.
    if (FEarth1->SavedSelectWidth > 0)
        SetPanelSelectWidth(FEarth1->SavedSelectWidth);
    FEarth1->move(0, 0);
    FEarth1->show();
    MapFitPending = true;
    GridSelect->setEnabled(true);
}

void TFflotar::SetScreenButtonPicture(const QString &file)
{
    const QString picture = AppDir + file;
    if (!QFileInfo::exists(picture))
        return;
    const QPixmap pm(picture);
    if (!pm.isNull())
        FEarth1->btnscr->setIcon(QIcon(pm));
}

// ---- link labels ----------------------------------------------------------------------------

void TFflotar::openWebLink(const QString &caption)
{
    const QUrl url = WebAddress(caption);
    if (!url.isValid()) {
        if (!caption.trimmed().isEmpty()) {
            WriteDebugLog(QStringLiteral(" flotar.link not a web address: ") + caption);
            showMessage(LinkRefusedText(caption));
        }
        return;
    }
    OpenWebAddress(url, [this](const QString &m) { showMessage(m); });
}

void TFflotar::LpageClick()
{
    openWebLink(Lpage->text());
}

void TFflotar::Dnevniksprpememb1Click()
{
    openWebLink(appConfig().newsUrl);
}

// ---- buttons ---------------------------------------------------------------------------------

void TFflotar::dxButton5Click()
{
    auto *update = new TFUpdate(this);
    MakeToolWindowOf(update, this);
    update->setAttribute(Qt::WA_DeleteOnClose);
    update->pr->setEnabled(false);
    update->show();
}

void TFflotar::BtnLayersClick()
{
    // The map takes no device states while the layer window is open; the
    // window lets them in again when it is left.
    Conline->setChecked(false);
    if (Fset)
        Fset->show();
}

void TFflotar::AdvGlassButton3Click()
{
    LoadDrivers();
    if (fdriverList)
        fdriverList->show();
}

void TFflotar::BtnAdvancedClick()
{
    LoadDrivers();
    if (radvance)
        radvance->show();
}

void TFflotar::toolToggle(chrome::PictureButton *toggle, QWidget *window)
{
    const bool on = Tag(toggle) != 1;
    toggle->setPictureSet(on ? checkss1 : checkss);
    SetTag(toggle, on ? 1 : 0);
    if (window)
        window->setVisible(on);
}

void TFflotar::BtnStevecClick()
{
    toolToggle(BtnStevec, Fstevec);
}

void TFflotar::btnSporocilaClick()
{
    toolToggle(btnSporocila, Fsporocila);
}

void TFflotar::btngrafClick()
{
    if (Tag(btngraf) != 1 && Fchart)
        Fchart->BuildChart(Fchart->cgraf);
    toolToggle(btngraf, Fchart);
}

void TFflotar::ToolWindowClosed(chrome::PictureButton *toggle)
{
    if (!toggle)
        return;
    toggle->setPictureSet(checkss);
    SetTag(toggle, 0);
}

void TFflotar::ApplyUserStatus()
{
    if (Cusr->IsEmpty() || Cusr->FieldByName(QStringLiteral("status"))->AsString() != QLatin1String("1"))
        return;
    BtnSetDevice->hide();
    BtnFIlters->setEnabled(false);
    BtnPwChange->hide();
}

} // namespace flotar
