// The map window's commands with the main window and a stand-in browser:
// map types and the traffic switch, the context menu's position commands,
// print, window mode, the label gestures and hover effects; then, against
// the stand-in service, docking a floating map again with the poll going on,
// the points-of-interest button and a new message with the map's position.
#include <gtest/gtest.h>

#include "appdir.h"
#include "bmdthread.h"
#include "datetime.h"
#include "devicegrid.h"
#include "chrome.h"
#include "fearth1.h"
#include "fflotar.h"
#include "formtag.h"
#include "fsearch.h"
#include "fset.h"
#include "fsporocila.h"
#include "fsporocilo.h"
#include "gdprefix.h"
#include "gisviewer.h"
#include "maprastercycle.h"
#include "mapwindowfixture.h"
#include "pagebuilder.h"
#include "pumpuntil.h"
#include "radvance.h"
#include "standin.h"
#include "weblink.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

using namespace flotar;

namespace {

// Ljubljana's centre; the worked example of the position texts.
constexpr double kLat = 46.05123, kLon = 14.50567;

void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void hover(QWidget *w, bool in)
{
    if (in) {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

// The statements the page was sent, out of the guard they travel in.
QStringList statements(const FakeBrowser *browser)
{
    QStringList out;
    for (const QString &script : browser->scripts) {
        const qsizetype from = script.indexOf(QLatin1String("(0,eval)(")) + 9;
        const qsizetype to = script.indexOf(QLatin1String(");return '';"));
        const QByteArray literal = '[' + script.mid(from, to - from).toUtf8() + ']';
        out << QJsonDocument::fromJson(literal).array().at(0).toString();
    }
    return out;
}

class MapCommands : public MapWindowFixture
{
protected:
    TFEarth1 *w = nullptr;
    QStringList opened; // files the print opened
    bool opens = true;  // the desktop has an opener for them
    const decltype(DesktopOpen) desktopOpen = DesktopOpen;

    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::copy(FLOTAR_SOURCE_DIR "/tests/map/fixtures/fixture.htm", home.filePath("mapgdl.htm")));
        DesktopOpen = [this](const QUrl &url, const std::function<void()> &) {
            opened << url.toLocalFile();
            return opens;
        };
        w = openMap(kLat, kLon);
        ASSERT_GT(w->State.RasterZoom, 0);
    }
    void TearDown() override
    {
        delete Fset;
        Fset = nullptr;
        delete Fsearch;
        Fsearch = nullptr;
        delete radvance;
        radvance = nullptr;
        DesktopOpen = desktopOpen;
        MapWindowFixture::TearDown();
    }

    QString pageFile() const
    {
        QFile f(home.filePath("mapg.htm"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

// ---- map types and traffic -----------------------------------------------------------

TEST_F(MapCommands, EveryMapTypeSetsItsProviderRowAndBuildsThePageAnewAtZoomThirteen)
{
    const struct
    {
        QAction *item;
        const char *caption, *provider, *mapType, *latLngClass, *options;
    } cases[] = {
        {w->oznaka1, "satellite", "google", "SATELLITE", "google", "opts { mapTypeId: google.maps.MapTypeId.SATELLITE }"},
        {w->oznaka1, "satellite", "google", "SATELLITE", "google", "opts { mapTypeId: google.maps.MapTypeId.SATELLITE }"},
        {w->opis1, "hybrid", "google", "HYBRID", "google", "opts { mapTypeId: google.maps.MapTypeId.HYBRID }"},
        {w->yahoo1, "yahoo", "yahoo", "YAHOO_MAP_REG", "OpenLayers.LonLat", "opts { yahoo.type=YAHOO_MAP_REG; }"},
        {w->openstreez1, "openstreet", "mapnik", "", "OpenStreetMaps", "add(mapnik)"},
        {w->brez1, "map", "google", "ROADMAP", "google", "opts { mapTypeId: google.maps.MapTypeId.ROADMAP }"},
    };
    // Every item sits where the user finds it: the three google types in
    // their submenu, the rest above the layer entries.
    EXPECT_EQ(w->google1->actions(), (QList<QAction *>{w->brez1, w->oznaka1, w->opis1}));
    EXPECT_EQ(w->pmap->actions().mid(0, 5),
              (QList<QAction *>{w->google1->menuAction(), w->openstreez1, w->yahoo1, w->promet1, w->N1}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        w->State.Zoom = 7;
        w->Egzoom->setValue(7);
        const int built = browser->navigated.size();
        browser->scripts.clear();
        c.item->trigger();
        EXPECT_EQ(w->pp->text(), c.caption);
        EXPECT_EQ(w->State.Provider, c.provider);
        EXPECT_EQ(w->State.MapType, c.mapType);
        EXPECT_EQ(f->PageState.LatLngClass, c.latLngClass);
        EXPECT_EQ(browser->navigated.size(), built + 1);
        EXPECT_TRUE(pageFile().contains(c.options)) << pageFile().toStdString();
        EXPECT_EQ(w->State.Zoom, 13);
        EXPECT_EQ(w->Egzoom->value(), 13);
        // The new page is told the centre at once, in its own form.
        EXPECT_EQ(statements(browser), QStringList{centerScript(c.latLngClass, 13, kLat, kLon)});
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(MapCommands, TrafficAddsThenRemovesAndItsMarkFollowsEveryClick)
{
    EXPECT_FALSE(w->promet1->isChecked());
    browser->scripts.clear();
    w->promet1->trigger();
    EXPECT_TRUE(w->promet1->isChecked());
    w->promet1->trigger();
    EXPECT_FALSE(w->promet1->isChecked());
    EXPECT_EQ(statements(browser), (QStringList{"map.addOverlay(trafficInfo);", "map.removeOverlay(trafficInfo);"}));

    // A page that refuses the statement (a script error), or none ready at all.
    browser->answer = [](const QString &) { return QVariant(QStringLiteral("Etraffic is not there")); };
    w->promet1->trigger();
    EXPECT_TRUE(w->promet1->isChecked());
    EXPECT_EQ(errors.size(), 1);
    browser->answer = nullptr;
    f->PageState.PageLoaded = false;
    browser->scripts.clear();
    w->promet1->trigger();
    w->promet1->trigger();
    EXPECT_TRUE(w->promet1->isChecked());
    EXPECT_TRUE(browser->scripts.isEmpty());

    // A new page gets the overlay again while the mark is on, and not after.
    f->PageState.PageLoaded = true;
    w->oznaka1->trigger();
    EXPECT_TRUE(statements(browser).contains("map.addOverlay(trafficInfo);"));
    w->promet1->trigger();
    browser->scripts.clear();
    w->brez1->trigger();
    EXPECT_FALSE(statements(browser).join(' ').contains("Overlay"));
}

// ---- the position under the mouse ------------------------------------------------------

TEST_F(MapCommands, PositionCommandsHandThePositionOnLatitudeFirst)
{
    Fset = new TFset;
    Fsearch = new TFsearch;
    radvance = new Tradvance;
    radvance->Elocation->setText("BTC");

    struct Case
    {
        double lat, lon;
        const char *clipboard, *stops, *search;
    };
    // Before the mouse has pointed anywhere the commands act at 0, 0.
    for (const Case &c : {Case{0, 0, "0;0", "0.0000;0.0000", "0, 0"},
                          Case{kLat, kLon, "46.05123;14.50567", "46.0512;14.5057", "46.05123, 14.50567"},
                          Case{-33.8688197, 151.2092955, "-33.8688197;151.2092955", "-33.8688;151.2093",
                               "-33.86882, 151.2093"}}) {
        SCOPED_TRACE(c.clipboard);
        w->CursorLat = c.lat;
        w->CursorLon = c.lon;
        QApplication::clipboard()->clear();
        w->Hitrost1->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard);

        QApplication::clipboard()->clear();
        f->Conline->setChecked(true);
        w->plastiinpozvodlag1->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard);
        EXPECT_FALSE(f->Conline->isChecked());
        EXPECT_TRUE(Fset->isVisible());

        w->isipostankenatejlokaciji1->trigger();
        EXPECT_EQ(radvance->Epos->text(), c.stops);
        EXPECT_EQ(radvance->Elocation->text(), "");
        EXPECT_EQ(radvance->PageControl1->currentWidget(), radvance->TabLokacije);
        EXPECT_TRUE(radvance->isVisible());

        // The context item and a double click on the viewer. Offline and
        // without the gazetteer the place is empty.
        Fsearch->hide();
        w->pokaikrajnaslov1->trigger();
        EXPECT_EQ(Fsearch->Epos->text(), c.search);
        EXPECT_EQ(Fsearch->Eloc->text(), "");
        EXPECT_TRUE(Fsearch->isVisible());
        Fsearch->hide();
        sendMouse(w->gis, QEvent::MouseButtonDblClick);
        EXPECT_TRUE(Fsearch->isVisible());
        Fset->hide();
        radvance->hide();
        Fsearch->hide();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MapCommands, PlaceSearchWindowGetsTheNearestPlaceOfTheGazetteer)
{
    ASSERT_TRUE(QFile::copy(FLOTAR_BINARY_DIR "/app/places.js", home.filePath("places.js")));
    delete FEarth1; // the map reads the gazetteer's file when it is created
    w = FEarth1 = new TFEarth1;
    Fsearch = new TFsearch;
    w->CursorLat = kLat;
    w->CursorLon = kLon;
    w->gisDblClick();
    EXPECT_EQ(Fsearch->Eloc->text(), "Ljubljana");
    EXPECT_EQ(Fsearch->Epos->text(), "46.05123, 14.50567");
    // Out at sea nothing is named.
    w->CursorLat = 43.5;
    w->CursorLon = 15.0;
    w->gisDblClick();
    EXPECT_EQ(Fsearch->Eloc->text(), "");
}

// ---- buttons -------------------------------------------------------------------------

TEST_F(MapCommands, PrintWritesTheViewerAsShownAndOpensItAtEveryPress)
{
    const QString file = home.filePath("print.bmp");
    w->btnprint->click();
    ASSERT_EQ(opened, QStringList{file});
    QImageReader first(file);
    EXPECT_EQ(first.format(), "bmp");
    const QImage before = first.read();
    EXPECT_EQ(before.size(), w->gis->size());
    // the raster under the overlays: the page's white, not the viewer's grey
    EXPECT_EQ(before.pixel(before.width() / 2, before.height() / 2) & 0xFFFFFF, 0xFFFFFFu);

    // A marker later: the next press writes the file anew and opens it again.
    w->SearchLat = kLat;
    w->SearchLon = kLon;
    w->GoToPosition(QStringLiteral("46.05123;14.50567"), QStringLiteral("tu"));
    w->btnprint->click();
    EXPECT_EQ(opened, (QStringList{file, file}));
    const QImage after(file);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);

    // Without a program that opens it, the user is told where the file is.
    opens = false;
    w->btnprint->click();
    EXPECT_EQ(opened, (QStringList{file, file, file}));
    EXPECT_EQ(messages, QStringList{"Datoteke ni mogoče odpreti, shranjena je: " + file});
    messages.clear();
    opened.removeLast();

    // A print that cannot be written says so and opens nothing.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir(home.path()).mkdir("print.bmp"));
    w->btnprint->click();
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("napaka: " + file)) << messages[0].toStdString();
}

TEST_F(MapCommands, WindowButtonMaximisesAndRestoresAFloatingMapWithOrWithoutItsPictures)
{
    f->resize(1200, 800);
    f->show();
    f->DockMapForm();
    w->btnscr->click(); // floating
    ASSERT_TRUE(w->isWindow());
    EXPECT_TRUE(w->btnw->isVisibleTo(w));
    const qint64 own = w->btnw->icon().cacheKey();
    // Without the pictures the button keeps its own.
    w->btnw->click();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    w->btnw->click();
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
    EXPECT_EQ(w->btnw->icon().cacheKey(), own);

    // With them: a normal window offers to maximise, a maximised one to restore.
    QImage red(12, 12, QImage::Format_RGB32), blue(12, 12, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(home.filePath("scrmax.bmp")));
    ASSERT_TRUE(blue.save(home.filePath("scrnormal.bmp")));
    auto shown = [this] { return w->btnw->icon().pixmap(12, 12).toImage().pixel(6, 6) & 0xFFFFFF; };
    w->btnw->click();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(shown(), 0x0000FFu);
    w->btnw->click();
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
    EXPECT_EQ(shown(), 0xFF0000u);
    w->btnw->hide();
    w->SetWindowGlyph();
    EXPECT_TRUE(w->btnw->isVisibleTo(w));
}

TEST_F(MapCommands, LabelGesturesHoverEffectsAndTheSimulationButton)
{
    // A double click on "fiksiraj karto" or "čb" stops the page's loading,
    // one on "karta" sends "klop;".
    browser->scripts.clear();
    for (QLabel *l : {w->LmapFix, w->lbw})
        sendMouse(l, QEvent::MouseButtonDblClick);
    EXPECT_EQ(browser->stops, 2);
    sendMouse(w->lmaptype, QEvent::MouseButtonDblClick);
    EXPECT_EQ(statements(browser), QStringList{"klop;"});

    // "+" and " -" darken under the mouse.
    for (QLabel *l : {w->Label12, w->Label13}) {
        SCOPED_TRACE(l->objectName().toStdString());
        auto colour = [l] {
            l->ensurePolished();
            return l->palette().color(l->foregroundRole()).rgb() & 0xFFFFFF;
        };
        EXPECT_EQ(colour(), 0x646464u);
        hover(l, true);
        EXPECT_EQ(colour(), 0x000000u);
        hover(l, false);
        EXPECT_EQ(colour(), 0x646464u);
    }
    // The glass buttons' shines: print, search and POI grey under the mouse,
    // the dock and window buttons the other way round.
    const struct
    {
        chrome::GlassButton *button;
        QRgb hovered, idle;
    } shines[] = {{w->btnprint, 0x808080, 0xC0C0C0}, {w->btnSearch, 0x808080, 0xC0C0C0},
                  {w->btnPOI, 0x808080, 0xC0C0C0},   {w->btnscr, 0xC0C0C0, 0x808080},
                  {w->btnw, 0xC0C0C0, 0x808080}};
    for (const auto &s : shines) {
        SCOPED_TRACE(s.button->objectName().toStdString());
        EXPECT_EQ(s.button->currentShine().rgb() & 0xFFFFFF, s.idle);
        hover(s.button, true);
        EXPECT_EQ(s.button->currentShine().rgb() & 0xFFFFFF, s.hovered);
        hover(s.button, false);
        EXPECT_EQ(s.button->currentShine().rgb() & 0xFFFFFF, s.idle);
    }

    w->AdvGlassButton1->click();
    EXPECT_EQ(messages, QStringList{"Funkcija simulacija vožnje v pripravi"});
}

// ---- against the stand-in service --------------------------------------------------------

namespace {

class MapCommandsService : public MapWindowFixture
{
protected:
    std::unique_ptr<StandIn> service;
    TFEarth1 *w = nullptr;

    void SetUp() override
    {
        service = std::make_unique<StandIn>(QStringLiteral("testaccess"), toDayCount(QDate(2025, 12, 10), QTime(15, 0)));
        AppConfig cfg = appConfig();
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = service->port;
        cfg.accessCode = QStringLiteral("testaccess");
        setAppConfig(cfg);
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        f->Cusr->Append();
        f->Cusr->FieldByName("un")->SetAsString("demo");
        f->Cusr->FieldByName("kodanar")->SetAsString("DEMO01");
        f->Cusr->FieldByName("Ip")->SetAsString("LOCALHOST");
        f->Cusr->FieldByName("prtID")->SetAsString("1");
        f->Cusr->Post();
        f->resize(1200, 800);
        f->show();
        w = FEarth1 = new TFEarth1;
    }
    void TearDown() override
    {
        delete FSporocilo;
        FSporocilo = nullptr;
        delete Fsporocila;
        delete Fset;
        Fset = nullptr;
        MapWindowFixture::TearDown();
        service.reset();
    }

    // One tick of the main timer, and the poll it starts until its reply is in.
    bool tickAndPoll()
    {
        if (!pumpUntil([this] { return !f->t1->Running(); }))
            return false;
        f->DevicesLoaded = false;
        f->TimerTimer();
        return pumpUntil([this] { return f->DevicesLoaded && !f->t1->Running(); });
    }
};

} // namespace

TEST_F(MapCommandsService, FloatingMapDocksAgainAsAfterTheFirstDockingAndThePollGoesOn)
{
    ASSERT_TRUE(tickAndPoll()); // docks and polls
    ASSERT_EQ(w->parentWidget(), f->PanelMap);
    pumpUntil([] { return false; }, 50);
    const int side = f->PanelSelectWidth();
    const int mapWidth = f->PanelMap->width();
    ASSERT_GT(mapWidth, 100);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Out: the dock button of the docked map.
        w->btnscr->click();
        EXPECT_EQ(Tag(w), 1);
        EXPECT_TRUE(w->isWindow());
        EXPECT_TRUE(w->btnw->isVisibleTo(w));
        EXPECT_EQ(w->SavedSelectWidth, side);
        EXPECT_EQ(f->PanelSelectWidth(), side + mapWidth);
        EXPECT_TRUE(MapDocked);
        ASSERT_TRUE(tickAndPoll()); // the timer does not dock it by itself ...
        EXPECT_TRUE(w->isWindow()); // ... and the poll goes on

        // In again: the same button of the floating map, maximised even.
        w->btnw->click();
        f->MapFitPending = false;
        w->btnscr->click();
        EXPECT_EQ(w->parentWidget(), f->PanelMap);
        EXPECT_FALSE(w->isWindow());
        EXPECT_EQ(Tag(w), 0);
        EXPECT_EQ(w->windowState(), Qt::WindowNoState);
        EXPECT_FALSE(w->btnw->isVisibleTo(w));
        EXPECT_EQ(f->PanelSelectWidth(), side);
        EXPECT_TRUE(f->GridSelect->isEnabled());
        EXPECT_TRUE(f->MapFitPending);
        ASSERT_TRUE(tickAndPoll());
        // The next state tick fits it to the panel once.
        w->tstanjeTimer();
        EXPECT_FALSE(f->MapFitPending);
        pumpUntil([] { return false; }, 50);
        EXPECT_EQ(f->PanelMap->width(), mapWidth);
        EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), f->PanelMap->size()));
    }
    // A docked map's dock request, and the main timer, leave it where it is.
    f->DockFloatingMap();
    ASSERT_TRUE(tickAndPoll());
    EXPECT_EQ(w->parentWidget(), f->PanelMap);
    EXPECT_EQ(f->PanelSelectWidth(), side);
}

TEST_F(MapCommandsService, PoiButtonLoadsThePartnersGroupsAndShowsTheLayerWindow)
{
    Fset = new TFset;
    ASSERT_TRUE(f->Cpoih->IsEmpty());
    w->btnPOI->click();
    EXPECT_TRUE(Fset->isVisible());
    ASSERT_TRUE(pumpUntil([this] { return !f->Cpoih->IsEmpty(); }));
    EXPECT_TRUE(f->Cpoih->Locate("groupID", 1));
}

TEST_F(MapCommandsService, NewMessageFromTheMapCarriesTheLatitudeFirst)
{
    ASSERT_TRUE(tickAndPoll());
    QStringList shown;
    Fsporocila = new TFsporocila;
    Fsporocila->Timer1->stop();
    Fsporocila->ShowMessage = [&shown](const QString &t) { shown << t; };
    FSporocilo = new TFSporocilo;
    FSporocilo->ShowMessage = [&shown](const QString &t) { shown << t; };
    FSporocilo->emsgcontent->setPlainText("prejšnje besedilo");
    FSporocilo->clok->setChecked(false);

    w->CursorLat = kLat;
    w->CursorLon = kLon;
    w->sporoilo1->trigger();
    EXPECT_TRUE(FSporocilo->isVisible());
    EXPECT_EQ(FSporocilo->elng->text(), "46.05123");
    EXPECT_EQ(FSporocilo->elat->text(), "14.50567");
    EXPECT_TRUE(FSporocilo->emsgcontent->toPlainText().isEmpty());
    // Emptied as one step of its undo: a text written before is not lost.
    FSporocilo->emsgcontent->undo();
    EXPECT_EQ(FSporocilo->emsgcontent->toPlainText(), "prejšnje besedilo");
    FSporocilo->emsgcontent->redo();
    EXPECT_TRUE(FSporocilo->emsgcontent->toPlainText().isEmpty());
    EXPECT_TRUE(FSporocilo->clok->isChecked());

    // The user picks a device, writes and sends.
    FSporocilo->EMsgDevice->setText("1001");
    FSporocilo->emsgcontent->setPlainText("Pridi sem");
    FSporocilo->AdvGlassButton1Click();
    ASSERT_TRUE(pumpUntil([this] {
        service::ResultSet rs;
        return service->db.select("SELECT gdprefix FROM msgout WHERE msgcontent='Pridi sem'", {}, rs)
            && !rs.rows.isEmpty();
    }));
    service::ResultSet rs;
    ASSERT_TRUE(service->db.select("SELECT gdprefix FROM msgout WHERE msgcontent='Pridi sem'", {}, rs));
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), GdPrefix(46.05123L, 14.50567L));
    EXPECT_NE(GdPrefix(46.05123L, 14.50567L), GdPrefix(14.50567L, 46.05123L));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    // The writer's follow-up ends before the window goes.
    ASSERT_TRUE(pumpUntil([] {
        return !Fsporocila->t1->Running() && !Fsporocila->t2->Running() && !Fsporocila->t3->Running()
            && !Fsporocila->t4->Running() && !Fsporocila->Writes.hasWaiting();
    }));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
