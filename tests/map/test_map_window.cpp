// The map window with the main window and a stand-in browser: the state and
// history intake, the zoom bar, labels and wheel, drag re-centring, the
// switches, and the docking into the main window's map panel.
#include <gtest/gtest.h>

#include "appdir.h"
#include "bmdthread.h"
#include "browserhost.h"
#include "chrome.h"
#include "mapwindowfixture.h"
#include "fearth1.h"
#include "fflotar.h"
#include "formtag.h"
#include "gisviewer.h"
#include "mappagebridge.h"
#include "mappagestate.h"
#include "maprastercycle.h"
#include "projection.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <limits>

using namespace flotar;

namespace {

// The centre statement of the google form, as the page gets it.
QString centre(double lat, double lon, int zoom)
{
    return QStringLiteral("map.setCenter(new google.maps.LatLng(%1, %2) );map.setZoom(%3);")
        .arg(QString::number(lat, 'g', 15), QString::number(lon, 'g', 15))
        .arg(zoom);
}

struct Device
{
    QString id;
    double lat, lon;
};

class MapWindow : public MapWindowFixture
{
protected:
    qint64 now = 100000;
    TFEarth1 *w = nullptr;

    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        f->par.setChecked(0, true);
    }

    TFEarth1 *create()
    {
        w = FEarth1 = new TFEarth1;
        w->TickCount = [this] { return now; };
        return w;
    }

    void devices(const std::vector<Device> &list)
    {
        TClientDataSet *n = f->Cnaprave;
        n->EmptyDataSet();
        for (const Device &d : list) {
            n->Append();
            n->FieldByName("idnaprava")->SetAsString(d.id);
            n->FieldByName("opis")->SetAsString("vozilo " + d.id);
            n->FieldByName("wy")->SetAsFloat(d.lat);
            n->FieldByName("wx")->SetAsFloat(d.lon);
            n->Post();
        }
        n->First();
    }

    void exportRaster(double lat, double lon) { grabAt(w, lat, lon); }
};

} // namespace

// ---- state intake ----------------------------------------------------------

TEST_F(MapWindow, StateIntakeBuildsThePageFirstAndCentresOnlyWhenOnline)
{
    create();
    EXPECT_TRUE(MapReady);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(';').toStdString();
    // exact halves of a millionth: rounded to even
    devices({{"1001", 46.0078125, 14.0234375}, {"1002", 45.5, 13.7}});
    f->Cnaprave->SetFilter("idnaprava = '1001'");
    f->Cnaprave->SetFiltered(false);

    // "ON LINE" off, an intake requested: the first tick builds the page and
    // refreshes Gpsdata1, and leaves the states, the centre and the map alone.
    f->Conline->setChecked(false);
    f->RefreshRequested = true;
    f->MapFitPending = true;
    w->tstanjeTimer();
    EXPECT_EQ(browser->navigated.size(), 1);
    EXPECT_FALSE(FirstState);
    EXPECT_EQ(w->Gpsdata1->RecordCount(), 2);
    EXPECT_FALSE(w->Cltstanje->Active() && w->Cltstanje->RecordCount() > 0);
    EXPECT_EQ(w->State.CenterLat, 0);
    EXPECT_TRUE(browser->scripts.isEmpty());
    EXPECT_EQ(w->SelectedDevice, "1001");
    EXPECT_FALSE(f->RefreshRequested);
    EXPECT_FALSE(f->MapFitPending);
    EXPECT_FALSE(StateIntakeBusy);
    // Without "ON LINE" and without a request the tick does nothing.
    w->tstanjeTimer();
    EXPECT_EQ(browser->navigated.size(), 1);

    // "ON LINE": the selected device's position, in whole millionths, becomes
    // the centre and is sent at the zoom the build left (13).
    f->Conline->setChecked(true);
    f->Cnaprave->SetFiltered(true);
    w->tstanjeTimer();
    EXPECT_EQ(browser->navigated.size(), 1); // no second build
    EXPECT_EQ(w->State.CenterLat, 46.007812);
    EXPECT_EQ(w->State.CenterLon, 14.023438);
    ASSERT_EQ(browser->scripts.size(), 1);
    EXPECT_TRUE(browser->scripts[0].contains(centre(46.007812, 14.023438, 13))) << browser->scripts[0].toStdString();
    EXPECT_EQ(w->Cltstanje->Filter(), "idnaprava = '1001'");
    EXPECT_TRUE(w->Cltstanje->Filtered());
    EXPECT_EQ(w->Cltstanje->RecordCount(), 1);
    EXPECT_TRUE(w->googleTimer->isActive()); // the sending centring starts the grabs

    // States layer off in the view list: the states follow, the centre stays.
    f->par.setChecked(0, false);
    devices({{"1001", 40, 10}, {"1003", 41, 11}, {"1004", 42, 12}});
    f->Cnaprave->SetFiltered(false);
    w->tstanjeTimer();
    EXPECT_EQ(w->State.CenterLat, 46.007812);
    EXPECT_EQ(w->Cltstanje->RecordCount(), 3);
    EXPECT_EQ(browser->scripts.size(), 1);

    // A fixed map: the centre stays, and the unchanged centre is sent again.
    f->par.setChecked(0, true);
    w->cfixClick();
    EXPECT_TRUE(w->State.MapFixed);
    w->tstanjeTimer();
    EXPECT_EQ(w->State.CenterLat, 46.007812);
    ASSERT_EQ(browser->scripts.size(), 2);
    EXPECT_TRUE(browser->scripts[1].contains(centre(46.007812, 14.023438, 13)));

    // A second intake while one runs does nothing.
    StateIntakeBusy = true;
    w->ShowStates(f->Cnaprave, 1, 1);
    EXPECT_EQ(w->Gpsdata1->RecordCount(), 3);
    StateIntakeBusy = false;

    // A device row without id: remembered, nothing else.
    devices({{"", 45, 15}});
    w->tstanjeTimer();
    EXPECT_EQ(w->SelectedDevice, "");
    EXPECT_EQ(w->Gpsdata1->RecordCount(), 3);
}

TEST_F(MapWindow, HistoryIsNamedInTheCaptionAndCentresOnItsNewestPositionUnlessZeroOrFixed)
{
    create();
    w->State.Zoom = 13;
    TClientDataSet *czg = w->czg;
    czg->AddField("cas", FieldType::DateTime);
    czg->AddField("y", FieldType::Float);
    czg->AddField("x", FieldType::Float);
    czg->CreateDataSet();
    auto row = [czg](double lat, double lon) {
        czg->Append();
        czg->FieldByName("y")->SetAsFloat(lat);
        czg->FieldByName("x")->SetAsFloat(lon);
        czg->Post();
    };
    row(46.1, 14.6); // newest first
    row(45, 13);
    czg->Last();
    // The main window hands over the history with its device and day, which
    // the window's caption names.
    f->HistDevice = "1011";
    f->HistDescription = "Najem LJ NA-011";
    f->HistDay = "12.12.2026";
    f->HistNumber = 11;
    f->HistoryToChart();
    EXPECT_EQ(w->windowTitle(), "Flotar karta - zgodovina 12.12.2026: 11 Najem LJ NA-011 (1011)");
    EXPECT_EQ(w->State.CenterLat, 46.1);
    EXPECT_EQ(w->State.CenterLon, 14.6);
    ASSERT_EQ(browser->scripts.size(), 1);
    EXPECT_TRUE(browser->scripts[0].contains(centre(46.1, 14.6, 13)));

    // A zero coordinate, or one that is no number, does not move the map.
    const std::pair<double, double> still[] = {
        {0.0, 14.9}, {45.2, 0.0}, {std::nan(""), 14.9}, {45.9, std::numeric_limits<double>::infinity()}};
    for (const auto &[lat, lon] : still) {
        czg->First();
        czg->Edit();
        czg->FieldByName("y")->SetAsFloat(lat);
        czg->FieldByName("x")->SetAsFloat(lon);
        czg->Post();
        w->ShowHistory(czg, "1011", QString(), "12.12.2026", 0);
        EXPECT_EQ(w->State.CenterLat, 46.1) << lat << ' ' << lon;
        EXPECT_EQ(w->State.CenterLon, 14.6) << lat << ' ' << lon;
    }
    EXPECT_EQ(browser->scripts.size(), 1);
    EXPECT_EQ(w->windowTitle(), "Flotar karta - zgodovina 12.12.2026: (1011)");
    // A fixed map stays; every intake still centres (here: nothing new to send).
    czg->First();
    czg->Edit();
    czg->FieldByName("y")->SetAsFloat(44);
    czg->FieldByName("x")->SetAsFloat(12);
    czg->Post();
    w->cfixClick();
    w->State.ForceRedraw = true;
    w->ShowHistory(czg, QString(), QString(), QString(), 0);
    EXPECT_EQ(w->State.CenterLat, 46.1);
    EXPECT_EQ(browser->scripts.size(), 2);
    // Without a device, no history to name.
    EXPECT_EQ(w->windowTitle(), "Flotar karta");
}

TEST_F(MapWindow, PageBuildShowsTheMainWindowsHistoryIndicator)
{
    create();
    bool indicatorShown = false, ownShown = false, viewerEnabled = true;
    browser->onNavigate = [&] {
        indicatorShown = !f->pzgodovina->isHidden() && f->pzgodovina->isEnabled()
                         && f->pzgodovina->size() == QSize(30, 30);
        ownShown = !w->gif->isHidden();
        viewerEnabled = w->gis->isEnabled();
    };
    w->Setmapg();
    ASSERT_EQ(browser->navigated.size(), 1);
    EXPECT_TRUE(indicatorShown);
    EXPECT_FALSE(ownShown);
    EXPECT_FALSE(viewerEnabled);
    EXPECT_TRUE(f->pzgodovina->isHidden());
    EXPECT_FALSE(f->pzgodovina->isEnabled());
    EXPECT_TRUE(w->gis->isEnabled());

    // A build that ends while the history fetch runs leaves the indicator to it.
    f->t2->OnExecute = [](auto &&, auto &&worker, auto &&...) {
        while (!worker->Terminated())
            QThread::msleep(5);
    };
    f->t2->Start();
    ASSERT_FALSE(f->pzgodovina->isHidden());
    w->Setmapg();
    EXPECT_FALSE(f->pzgodovina->isHidden());
    f->t2->Stop();
}

TEST_F(MapWindow, MainWindowGoingDuringThePageWaitLeavesTheMapItsOwnFlags)
{
    create();
    // The page does not announce itself: the build waits out its time while
    // the main window, whose flags the wait reads, goes away.
    f->PageState.PageLoaded = false;
    w->TickCount = [this] { return now += 500; };
    const MapPageState *mainFlags = &f->PageState;
    QTimer::singleShot(0, [this] {
        delete f;
        f = Fflotar = nullptr;
    });
    w->Setmapg();
    ASSERT_FALSE(Fflotar);
    EXPECT_FALSE(w->Bridge()->isWaiting());
    EXPECT_FALSE(w->State.PageBuilding);
    // The page announces itself and answers late: into the map's own flags.
    ASSERT_NE(browser->page, mainFlags);
    TMyExternal::HandlePageText(*browser->page, "LoadEcho");
    TMyExternal::HandlePageText(*browser->page, "point(46.05,14.51);");
}

// ---- zoom --------------------------------------------------------------------

TEST_F(MapWindow, ZoomBarLabelsAndWheel)
{
    create();
    w->resize(600, 450);
    w->show();
    w->Setmapg();
    EXPECT_EQ(w->Egzoom->value(), 13);
    EXPECT_EQ(w->ezoom->text(), "13");
    exportRaster(46.05, 14.5);
    browser->scripts.clear();

    // The bar: its position is the zoom, sent even when the centre is unchanged.
    w->Egzoom->setValue(7);
    w->EgzoomClick();
    EXPECT_EQ(w->State.Zoom, 7);
    ASSERT_EQ(browser->scripts.size(), 1);
    EXPECT_TRUE(browser->scripts[0].contains(centre(46.05, 14.5, 7)));

    // "+" and " -" move one step and stop at the bar's ends.
    struct Case
    {
        int from;
        bool plus;
        int to;
        bool sent;
    } cases[] = {{7, true, 8, true}, {20, true, 20, false}, {2, false, 1, true}, {1, false, 1, false}};
    for (const Case &c : cases) {
        w->State.Zoom = c.from;
        browser->scripts.clear();
        if (c.plus)
            w->Label12Click();
        else
            w->Label13Click();
        EXPECT_EQ(w->State.Zoom, c.to) << c.from << c.plus;
        EXPECT_EQ(browser->scripts.size(), c.sent ? 1 : 0) << c.from << c.plus;
        if (c.sent) {
            EXPECT_EQ(w->Egzoom->value(), c.to);
        }
    }

    // The wheel: the position last under the mouse keeps its screen offset
    // from the centre at the new zoom; at the bar's end the zoom stays but the
    // centre is still recomputed and sent.
    w->State.Zoom = 13;
    exportRaster(46.05, 14.5);
    const QPointF c = w->gis->center();
    const QPointF mouse(c.x() + 40, c.y() - 25); // right of and below the centre on screen
    w->gisMouseMove(mouse, Qt::NoButton);
    double mlat, mlon;
    w->FromViewer(mouse, mlat, mlon);
    EXPECT_DOUBLE_EQ(w->MouseLat, mlat);
    EXPECT_EQ(w->ewx->text(), QString::asprintf("%.5f", mlat));
    for (int start : {13, 20}) {
        w->State.Zoom = start;
        browser->scripts.clear();
        QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &up); // the viewer leaves the wheel to the window
        EXPECT_TRUE(up.isAccepted());
        const int z = std::min(start + 1, 20);
        EXPECT_EQ(w->State.Zoom, z);
        EXPECT_EQ(w->Egzoom->value(), z);
        double mx, my, cx, cy;
        LatLonToPixel(z, mlat, mlon, mx, my);
        LatLonToPixel(z, w->State.CenterLat, w->State.CenterLon, cx, cy);
        EXPECT_NEAR(mx - cx, 40, 1e-6) << start;
        EXPECT_NEAR(my - cy, 25, 1e-6) << start; // global Y grows downwards
        EXPECT_EQ(browser->scripts.size(), 1) << start;
        EXPECT_TRUE(w->googleTimer->isActive());
    }
    // Down: one step out per notch; two notches in one event are two steps,
    // half notches add up.
    const std::pair<int, int> downs[] = {{-120, 9}, {-240, 8}, {-60, 10}, {-60, 9}}; // from zoom 10
    for (const auto &[delta, zoom] : downs) {
        QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        w->State.Zoom = 10;
        QApplication::sendEvent(w, &down);
        EXPECT_TRUE(down.isAccepted());
        EXPECT_EQ(w->State.Zoom, zoom) << delta;
    }

    // Without a raster in the viewer the wheel is left to others.
    w->gis->clearLayers();
    w->State.Zoom = 9;
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &up);
    EXPECT_FALSE(up.isAccepted());
    EXPECT_EQ(w->State.Zoom, 9);
}

// ---- dragging -----------------------------------------------------------------

TEST_F(MapWindow, DragRecentresOnTheViewersCentreAndTurnsTrackingOff)
{
    create();
    w->resize(600, 450);
    w->show();
    w->Setmapg();
    exportRaster(46.05, 14.5);
    SetTag(f->LMainBtnTracking, 1);
    browser->scripts.clear();

    auto send = [this](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, w->gis->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w->gis, &e);
    };
    const QPointF before = w->gis->center();
    send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(w->googleTimer->isActive()); // no grabs while the button is down
    EXPECT_EQ(w->DownX, 200);
    send(QEvent::MouseMove, {230, 160}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {260, 170}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Tag(f->LMainBtnTracking), 0); // the drag started: tracking off
    EXPECT_EQ(f->par.param("zvrsta"), "ZGODOVINA");
    EXPECT_EQ(w->LeftDragTick, now);
    now += 4999;
    send(QEvent::MouseButtonRelease, {260, 170}, Qt::LeftButton, Qt::NoButton);
    const QPointF after = w->gis->center();
    ASSERT_NE(after, before);
    double lat, lon;
    PixelToLatLon(w->State.RasterZoom, after.x(), 2 * w->State.RasterY0 - after.y(), lat, lon);
    EXPECT_DOUBLE_EQ(w->State.CenterLat, lat);
    EXPECT_DOUBLE_EQ(w->CursorLat, lat);
    EXPECT_DOUBLE_EQ(w->State.CenterLon, lon);
    EXPECT_LT(lon, 14.5); // the map was pulled right: the centre moved west
    EXPECT_GT(lat, 46.05); // and down: north
    ASSERT_EQ(browser->scripts.size(), 1);
    EXPECT_TRUE(browser->scripts[0].contains(centre(lat, lon, 13)));
    EXPECT_TRUE(w->googleTimer->isActive());
    EXPECT_EQ(w->googleTimer->interval(), 1);

    // A click long after the last drag move does not re-centre.
    now += 5001;
    browser->scripts.clear();
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(browser->scripts.isEmpty());
    EXPECT_TRUE(w->googleTimer->isActive());
}

// ---- switches -------------------------------------------------------------------

TEST_F(MapWindow, SwitchesToggleTheirTags)
{
    create();
    w->Setmapg();
    exportRaster(46.05, 14.5);
    browser->scripts.clear();
    // direction arrows: redraw and send the centre again
    w->cdirectionClick();
    EXPECT_EQ(w->cdirection->Tag(), 1);
    EXPECT_EQ(browser->scripts.size(), 1);
    EXPECT_FALSE(f->PageState.MapRedraw); // the sending centring redrew everything
    w->cdirectionClick();
    EXPECT_EQ(w->cdirection->Tag(), 0);
    // black and white: the latest grab is written again, in grayscale
    browser->picture.fill(QColor(200, 30, 30));
    w->Cycle()->googleTimerTimer();
    w->googleTimer->stop();
    EXPECT_FALSE(QImage(home.filePath("image1.jpg")).isGrayscale());
    w->ebwClick();
    EXPECT_EQ(w->ebw->Tag(), 1);
    EXPECT_TRUE(QImage(home.filePath("image1.jpg")).isGrayscale());
    EXPECT_FALSE(QImage(home.filePath("image1.bmp")).isGrayscale());
    // fix: toggles the cycle's switch only
    w->cfixClick();
    w->cfixClick();
    EXPECT_EQ(w->cfix->Tag(), 0);
    EXPECT_FALSE(w->State.MapFixed);
}

// ---- docking -----------------------------------------------------------------------

TEST_F(MapWindow, FirstTimerTickAfterReadyDocksAndStartsThePoll)
{
    QImage(16, 16, QImage::Format_RGB32).save(home.filePath("maximize.bmp"));
    int polls = 0;
    f->t1->OnStart = [&polls](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { ++polls; };
    f->t1->OnExecute = [](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {};
    f->resize(1000, 700);
    f->show();
    f->TimerTimer(); // no map window yet
    EXPECT_EQ(polls, 0);

    create();
    EXPECT_TRUE(MapReady);
    EXPECT_FALSE(MapDocked); // not ready yet while it was being created
    EXPECT_EQ(w->parentWidget(), nullptr);
    w->SavedSelectWidth = 240;
    f->TimerTimer();
    EXPECT_TRUE(MapDocked);
    EXPECT_EQ(polls, 1); // the same tick polls
    EXPECT_EQ(w->parentWidget(), f->PanelMap);
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_FALSE(w->btnw->isVisibleTo(w));
    EXPECT_FALSE(w->btnscr->icon().isNull());
    EXPECT_EQ(f->PanelSelectWidth(), 240);
    EXPECT_TRUE(f->MapFitPending);
    f->DockMapForm(); // docks once
    EXPECT_EQ(w->parentWidget(), f->PanelMap);

    // The next state tick fits it once.
    devices({{"1001", 46, 14}});
    w->tstanjeTimer();
    EXPECT_FALSE(f->MapFitPending);
    EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), f->PanelMap->size()));

    // A resize of the map panel refits it while docked ...
    f->MapSplitter->setSizes({300, 500});
    f->PanelMap->resize(f->PanelMap->width() - 37, f->PanelMap->height() - 11);
    EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), f->PanelMap->size()));
    // ... and leaves it alone while it floats.
    w->setParent(nullptr, Qt::Window);
    w->resize(321, 234);
    f->PanelMap->resize(f->PanelMap->width() + 20, f->PanelMap->height());
    EXPECT_EQ(w->size(), QSize(321, 234));
    EXPECT_EQ(w->parentWidget(), nullptr);

    // The main window goes first (the end of the program): the floating map
    // stays usable but no longer touches its page or raster.
    delete Fflotar;
    Fflotar = nullptr;
    f = nullptr;
    EXPECT_FALSE(w->HasBrowser());
    w->gisMouseUp(Qt::LeftButton);
    w->tstanje->start();
    bool handled = false;
    w->WheelZoomIn(handled);
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(w->tstanje->isActive());
}

TEST_F(MapWindow, MissingWorldTemplateIsReportedAtCreation)
{
    QFile::remove(home.filePath("def.jgw"));
    create();
    EXPECT_EQ(errors, QStringList{"Napaka|image1.jgw datoteka ne obstaja|map_1"});
    EXPECT_TRUE(w->State.WorldTemplate.isEmpty());
    EXPECT_TRUE(MapReady);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(MapWindow, BottomStripShowsItsTextsWhole)
{
    f->SetPanelSelectWidth(420); // the demo's
    f->show();
    create();
    f->TimerTimer();
    ASSERT_TRUE(MapDocked);
    // the demo fleet's longest texts, the cursor far south-west
    TClientDataSet *n = f->Cnaprave;
    n->EmptyDataSet();
    n->Append();
    n->FieldByName("idnaprava")->SetAsString("1011");
    n->FieldByName("opis")->SetAsString("Hladilnik LJ HL-500");
    n->FieldByName("Cas")->SetValue(QDateTime(QDate(2026, 12, 12), QTime(15, 32, 10)));
    n->FieldByName("dv")->SetAsFloat(123.45);
    n->FieldByName("z")->SetAsFloat(1234);
    n->FieldByName("msg")->SetAsInteger(11);
    n->FieldByName("kraj1")->SetAsString("Dol pri Ljubljani");
    n->FieldByName("kraj2")->SetAsString("Industrijska cesta 97");
    n->Post();
    n->First();
    f->DnapraveDataChange();
    w->tstanjeTimer();
    w->ewx->setText("-33.86880");
    w->ewy->setText("-151.20930");
    // a screen of 1280 x 800, and the window's size at start
    for (const QSize size : {QSize(1280, 800), QSize(1100, 720)}) {
        f->resize(size);
        f->SetPanelSelectWidth(420);
        QApplication::processEvents();
        const QList<QLabel *> labels = w->panelbottom->findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 10);
        for (QLabel *l : labels) {
            EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\" at " << size.width();
            EXPECT_LE(l->geometry().right(), w->panelbottom->width()) << l->objectName().toStdString();
        }
        EXPECT_EQ(w->dlocation->text(), "Dol pri Ljubljani, Industrijska cesta 97");
        // the viewer ends where the strip begins
        EXPECT_EQ(w->gis->geometry().bottom() + 1, w->panelbottom->y());
    }
}
