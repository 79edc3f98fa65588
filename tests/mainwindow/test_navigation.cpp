// Navigation and chrome of the main window: the left menu, the window
// buttons with their pictures and the restore height, minimizing the
// application, the drag areas, activation after a tool window, the
// restricted demo user, the wheel, undocking the map, the layer window and
// the tool toggles, and the link labels.
#include "mainwindowfixture.h"
#include "pumpuntil.h"

#include "appflags.h"
#include "chrome.h"
#include "clicklabel.h"
#include "devicegrid.h"
#include "fchart.h"
#include "fdriverlist.h"
#include "flogin.h"
#include "formtag.h"
#include "fset.h"
#include "fsporocila.h"
#include "fstevec.h"
#include "fupdate.h"
#include "picturebutton.h"
#include "radvance.h"
#include "weblink.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QResizeEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

using namespace flotar;

namespace {

// An environment variable set for a test, as it was afterwards.
class EnvSet
{
public:
    // Remembers whether the variable existed and its old value before overwriting it, so the
    // destructor can tell a variable that was absent from one that held a value.
    EnvSet(const char *name, const QByteArray &value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // Puts the environment back as it was: the old value if the variable existed, otherwise
    // removes it. Nested EnvSets of the same name restore in reverse order of construction.
    ~EnvSet()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Keeps the caller's pointer, not a copy, so the name must outlive this object; every use in
    // this file passes a string literal.
    const char *m_name;
    bool m_was;
    QByteArray m_old;
};

// Adds helpers that compare pictures by cache key, send wheel events and wait for activation, on
// top of the main window fixture.
class Navigation : public MainWindowFixture
{
protected:
    // Two pixmaps share a cache key only when they share the same data, so equal keys mean the
    // button shows that very picture, not a look-alike.
    qint64 idle(chrome::PictureButton *b) const { return b->idlePicture().cacheKey(); }
    // The tests expect index 3 when the window is normal and not hovered, 2 when normal and
    // hovered, 1 when maximized and not hovered, and 0 when maximized and hovered.
    qint64 maxPicture(int i) const { return f->ImageList1[i].cacheKey(); }
    static bool bold(QLabel *l) { return l->font().bold(); }
    void wheel(QWidget *w, int delta)
    {
        const QPointF at = QRectF(w->rect()).center();
        // The angle delta carries the turn (120 is one usual notch) and the pixel delta is left
        // empty.
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    void activate(QWidget *w)
    {
        w->activateWindow();
        // The wait's result is not checked here; tests that depend on activation assert it
        // afterwards.
        pumpUntil([w] { return QApplication::activeWindow() == w; });
    }
};

} // namespace

// Each menu label must switch the page, show or hide the filter and the state controls, and be the
// only bold label.
TEST_F(Navigation, MenuEntriesChooseTheirPageWithTheFilterAndStateControls)
{
    EXPECT_FALSE(f->PageControl->tabBar()->isVisibleTo(f->PageControl));
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabMap);
    EXPECT_TRUE(bold(f->LMenuMap));
    struct Entry
    {
        chrome::ClickLabel *label;
        QWidget *page;
        bool filter, state;
    };
    // Each row gives the label to click, the page it must select, and whether the filter and the
    // state controls are visible. The map entry comes again last to show that coming back restores
    // its controls.
    const Entry entries[] = {
        {f->LMenuDevices, f->TabNaprave, true, false},  {f->LMenuMap, f->TabMap, true, true},
        {f->LMenuReports, f->TabPostanki, true, false}, {f->LMenuSettings, f->Tabnastavitve, false, false},
        {f->LMenuInfo, f->TabInfo, false, false},       {f->LMenuMap, f->TabMap, true, true},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.label->objectName().toStdString());
        click(e.label);
        EXPECT_EQ(f->PageControl->currentWidget(), e.page);
        // isHidden reads the widget's own hidden flag, so this works while the main window itself
        // has not been shown; isVisible would be false for every widget here.
        EXPECT_EQ(!f->lfilter->isHidden(), e.filter);
        EXPECT_EQ(!f->pfilter->isHidden(), e.filter);
        for (QWidget *w : std::initializer_list<QWidget *>{f->cn, f->LMainState, f->sp})
            EXPECT_EQ(!w->isHidden(), e.state) << w->objectName().toStdString();
        // Only the clicked label may be bold, so this also checks that the previous entry's bold
        // is taken away.
        for (QLabel *l : {f->LMenuDevices, f->LMenuMap, f->LMenuReports, f->LMenuSettings, f->LMenuInfo})
            EXPECT_EQ(bold(l), l == e.label) << l->objectName().toStdString();
    }
    // Hovered silver, white again when left.
    hover(f->LMenuInfo, true);
    // The expected colour goes through the same conversion from a Windows colour value that the
    // chrome uses.
    EXPECT_EQ(f->LMenuInfo->palette().color(QPalette::WindowText), chrome::fromWinColor(12632256));
    hover(f->LMenuInfo, false);
    EXPECT_EQ(f->LMenuInfo->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// The minimize and close buttons swap their idle picture on hover, and the maximize button has
// four pictures, chosen by window state and hover.
TEST_F(Navigation, WindowButtonsShowTheirHoverPicturesAndMaximizeLeavesThirtyPixels)
{
    f->setGeometry(20, 20, 900, 600);
    f->show();
    for (chrome::PictureButton *b : {f->btnMin, f->btnclose}) {
        SCOPED_TRACE(b->objectName().toStdString());
        hover(b, true);
        // On hover the idle picture becomes the button's down picture, and when the mouse leaves
        // it becomes the disabled picture.
        EXPECT_EQ(idle(b), b->downPicture().cacheKey());
        hover(b, false);
        EXPECT_EQ(idle(b), b->disabledPicture().cacheKey());
    }
    struct Step
    {
        bool hovered;
        int picture;
    };
    auto hovering = [&](std::initializer_list<Step> steps) {
        for (const Step &s : steps) {
            hover(f->BtnMax, s.hovered);
            EXPECT_EQ(idle(f->BtnMax), maxPicture(s.picture)) << s.hovered;
        }
    };
    EXPECT_EQ(idle(f->BtnMax), maxPicture(3));
    hovering({{true, 2}, {false, 3}});

    click(f->BtnMax);
    ASSERT_TRUE(f->isMaximized());
    // The remembered height is the screen's available height less 30; for example, an available
    // height of 1040 gives 1010.
    EXPECT_EQ(f->RestoreHeight, f->screen()->availableGeometry().height() - 30);
    EXPECT_EQ(idle(f->BtnMax), maxPicture(1));
    hovering({{true, 0}, {false, 1}});

    // A restore from the taskbar: the next resize while the map is docked
    // takes the height remembered when the command came.
    FEarth1 = new TFEarth1;
    f->DockMapForm();
    // The idle picture is cleared so that the check below proves the resize handler set the
    // picture again.
    f->BtnMax->setIdlePicture(QPixmap());
    // These two lines set up the state of a pending restore, with 520 as the height to use.
    f->RestorePending = true;
    f->RestoreHeight = 520;
    // The old and new sizes are the same, so the handler has to act on RestorePending alone and
    // not on a change of size.
    QResizeEvent restored(f->size(), f->size());
    QApplication::sendEvent(f, &restored);
    EXPECT_FALSE(f->RestorePending);
    EXPECT_EQ(f->height(), 520);
    EXPECT_EQ(idle(f->BtnMax), maxPicture(1));
    // After the height changes, the docked map form must still fill its panel.
    EXPECT_EQ(FEarth1->size(), f->PanelMap->size());

    // The window is maximized again so that the button's click takes the restore path.
    f->showMaximized();
    click(f->BtnMax);
    EXPECT_FALSE(f->isMaximized());
    EXPECT_EQ(idle(f->BtnMax), maxPicture(3));
}

TEST_F(Navigation, MinimizeTakesEveryShownWindowDownAndTheRestoreBringsThemBack)
{
    f->setGeometry(20, 20, 900, 600);
    f->show();
    Fsporocila = new TFsporocila;
    Fchart = new TFchart;
    Fstevec = new TFstevec;
    Fsporocila->show();
    Fchart->show();
    // Fchart is left maximized to check that the restore brings it back maximized, not just shown.
    Fchart->showMaximized();
    click(f->btnMin);
    for (QWidget *w : std::initializer_list<QWidget *>{f, Fsporocila, Fchart}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isMinimized());
    }
    // Fstevec was created but never shown, and minimizing must not make it appear.
    EXPECT_FALSE(Fstevec->isVisible()); // not shown: it stays so

    // Only the main window is restored, and the windows it took down must come back with it.
    f->showNormal(); // from the taskbar
    for (QWidget *w : std::initializer_list<QWidget *>{f, Fsporocila, Fchart}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->isMinimized());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(Fchart->isMaximized());
    EXPECT_FALSE(Fstevec->isVisible());
}

TEST_F(Navigation, TheWindowIsDraggedOnlyFromItsDragAreas)
{
    f->setGeometry(20, 20, 1100, 720);
    f->show();
    // Switches to the reports page so that Image16 is shown when it is pressed.
    f->LMenuReportsClick(); // Image16 is on the reports page
    int moves = 0;
    // Stands in for the window move and only counts the attempts, so each press shows whether a
    // drag would start.
    f->StartWindowMove = [&moves] {
        ++moves;
        return true;
    };
    // A press where the widget itself is, not one of its controls.
    auto press = [](QWidget *w) {
        // Scans a grid with a 2-pixel step for the first point not covered by a child control, so
        // the press lands on the widget itself. It returns false if children cover every grid
        // point, which fails the ASSERT below.
        for (int y = 0; y < w->height(); y += 2)
            for (int x = 0; x < w->width(); x += 2)
                if (!w->childAt(x, y)) {
                    const QPointF at(x, y);
                    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                    QApplication::sendEvent(w, &e);
                    return true;
                }
        return false;
    };
    struct Case
    {
        QWidget *pressed;
        bool drags;
    };
    for (const Case &c : {Case{f->Image3, true}, Case{f->lrefresh, true}, Case{f->lver, true}, Case{f->imlogo, true},
                          Case{f->Image1, true}, Case{f->Image16, true}, Case{f->Panel13, false},
                          Case{f->Lpartner, false}, Case{f->TabPostanki, false}}) {
        SCOPED_TRACE(c.pressed->objectName().toStdString());
        // The counter is reset for each case so that a drag from an earlier case cannot be counted
        // again.
        moves = 0;
        ASSERT_TRUE(press(c.pressed));
        EXPECT_EQ(moves, c.drags ? 1 : 0);
    }
}

TEST_F(Navigation, ActivationAfterAToolWindowLostTheFocusIsSkippedOnce)
{
    QWidget tool;
    tool.setWindowTitle(QStringLiteral("tool"));
    tool.show();
    f->show();
    activate(&tool);
    // Sets the flag that makes the next activation be skipped, as if a tool window had just lost
    // the focus.
    SkipActivate = true;
    // The idle picture is cleared; it stays null only if the activation handler did nothing.
    f->BtnMax->setIdlePicture(QPixmap());
    activate(f);
    ASSERT_EQ(QApplication::activeWindow(), f);
    // The skipped activation uses up the flag, so the next activation runs in full.
    EXPECT_FALSE(SkipActivate);
    EXPECT_TRUE(f->BtnMax->idlePicture().isNull()); // this one did nothing
    // A second round of activation, with the flag now clear, runs the handler and sets the picture
    // for the normal, not-hovered window.
    activate(&tool);
    activate(f);
    EXPECT_EQ(idle(f->BtnMax), maxPicture(3));
}

TEST_F(Navigation, RestrictedDemoUserGetsNoDeviceSettingsPasswordOrGroupEditor)
{
    struct User
    {
        const char *name;
        bool restricted;
    };
    for (const User &u : {User{"omejen", true}, User{"demo", false}}) {
        SCOPED_TRACE(u.name);
        // A new main window for each user, so buttons hidden for the first user cannot carry over
        // to the second.
        delete Fflotar;
        f = Fflotar = new TFflotar;
        {
            // The login dialog lives only in this block. Its callback applies the user status to
            // the new window, and the dialog is destroyed before the checks.
            TFlogin login(f->Cusr, [this] { f->ApplyUserStatus(); });
            login.Eusr->setText(QString::fromLatin1(u.name));
            login.Epw->setText(QString::fromLatin1(u.name));
            login.btnok1Click();
            // The login runs asynchronously, so the test waits for it to finish before reading
            // Cusr.
            ASSERT_TRUE(pumpUntil([&login] { return !login.LoginRunning(); }));
        }
        // This confirms that the login actually took this user, so the visibility checks refer to
        // the right account.
        ASSERT_EQ(f->Cusr->FieldByName(QStringLiteral("un"))->AsString(), QString::fromLatin1(u.name));
        EXPECT_EQ(f->BtnSetDevice->isHidden(), u.restricted);
        EXPECT_EQ(f->BtnPwChange->isHidden(), u.restricted);
        EXPECT_EQ(f->BtnFIlters->isEnabled(), !u.restricted);
    }
}

TEST_F(Navigation, WheelOverTheWindowZoomsOnlyAMapThatShowsSomething)
{
    FEarth1 = new TFEarth1;
    FEarth1->gis->resize(400, 300);
    const int zoom = FEarth1->State.Zoom;
    // With no layer, the map shows nothing, so the wheel must leave the zoom alone.
    ASSERT_EQ(FEarth1->gis->layerCount(), 0);
    wheel(f, 120);
    wheel(f, -240);
    EXPECT_EQ(FEarth1->State.Zoom, zoom);

    FEarth1->resize(600, 450);
    FEarth1->show();
    // These steps set a centre, force a redraw and take one grab, so the map gets layers and the
    // wheel has an effect.
    FEarth1->Setmapg();
    FEarth1->State.CenterLat = 46.05;
    FEarth1->State.CenterLon = 14.5;
    FEarth1->State.ForceRedraw = true;
    FEarth1->setmap();
    grab();
    ASSERT_GT(FEarth1->gis->layerCount(), 0);
    const int shown = FEarth1->State.Zoom;
    struct Turn
    {
        int delta, zoom;
    };
    // Turns add up to whole notches: 120 gives +1, a first 60 changes nothing, a second 60
    // completes a notch and gives +2, and -240 takes two notches back to the starting zoom.
    for (const Turn &t : {Turn{120, shown + 1}, Turn{60, shown + 1}, Turn{60, shown + 2}, Turn{-240, shown}}) {
        wheel(f, t.delta);
        EXPECT_EQ(FEarth1->State.Zoom, t.zoom) << t.delta;
    }
}

TEST_F(Navigation, UndockingLeavesAFloatingMapAtFiftyFiftyAndTheSidePanelInItsPlace)
{
    // Writes an 8x8 picture by this name into the program directory (AppDir is home) before
    // undocking; the check on the screen button's icon below expects the icon to change.
    ASSERT_TRUE(QPixmap(8, 8).save(home.filePath(QStringLiteral("maximize1.bmp"))));
    f->resize(1200, 800);
    f->show();
    FEarth1 = new TFEarth1;
    f->DockMapForm();
    // The condition never holds, so this just runs the event loop for the given timeout to let the
    // layout settle.
    pumpUntil([] { return false; }, 50);
    const QSize mapSize = f->PanelMap->size();
    // The side panel's width before undocking, used to check how much it grows.
    const int side = f->PanelSelectWidth();
    const qint64 screenIcon = FEarth1->btnscr->icon().cacheKey();
    ASSERT_GT(mapSize.width(), 100);

    // A double-click on the stops label is what undocks the map.
    doubleClick(f->LMainStops);
    EXPECT_EQ(FEarth1->parentWidget(), nullptr);
    EXPECT_TRUE(FEarth1->isWindow());
    EXPECT_TRUE(FEarth1->isVisible());
    EXPECT_EQ(FEarth1->geometry(), QRect(QPoint(50, 50), mapSize));
    EXPECT_EQ(Tag(FEarth1), 1);
    EXPECT_TRUE(FEarth1->btnw->isVisibleTo(FEarth1));
    EXPECT_NE(FEarth1->btnscr->icon().cacheKey(), screenIcon);
    // The map keeps the side width it had before. The side panel grows by the map's width; for
    // example, 250 and 900 give 1150.
    EXPECT_EQ(FEarth1->SavedSelectWidth, side);
    EXPECT_EQ(f->PanelSelectWidth(), side + mapSize.width());
    EXPECT_TRUE(f->GridSelect->isEnabled());
    EXPECT_TRUE(MapDocked); // the poll goes on

    // A floating map stays as it is; the remembered width too.
    FEarth1->move(300, 200);
    doubleClick(f->ltime);
    doubleClick(f->lhist);
    EXPECT_EQ(FEarth1->pos(), QPoint(300, 200));
    EXPECT_EQ(FEarth1->SavedSelectWidth, side);
    EXPECT_EQ(f->PanelSelectWidth(), side + mapSize.width());
    // "zgodovina naprave" makes no second map.
    doubleClick(f->LMainHistory);
    EXPECT_EQ(FEarth1->pos(), QPoint(300, 200));
}

// Each button shows its own window; the layer window also controls the online check box.
TEST_F(Navigation, ButtonsShowTheirWindowsAndTheLayerWindowLetsStatesInWhenLeft)
{
    Fset = new TFset;
    fdriverList = new TfdriverList;
    radvance = new Tradvance;
    struct Case
    {
        QAbstractButton *button;
        QWidget *window;
    };
    for (const Case &c : {Case{f->BtnLayers, Fset}, Case{f->AdvGlassButton3, fdriverList},
                          Case{f->BtnAdvanced, radvance}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        click(c.button);
        EXPECT_TRUE(c.window->isVisible());
    }
    // While the layer window is shown, the online box stays unchecked, and hiding the window
    // checks it again.
    EXPECT_FALSE(f->Conline->isChecked());
    Fset->hide();
    EXPECT_TRUE(f->Conline->isChecked());

    click(f->BtnUpgrade);
    // The update window is found as a child of the main window, and exactly one must have been
    // made.
    const auto updates = f->findChildren<TFUpdate *>();
    ASSERT_EQ(updates.size(), 1);
    EXPECT_TRUE(updates[0]->isVisible());
    EXPECT_FALSE(updates[0]->pr->isEnabled());
}

TEST_F(Navigation, ToolTogglesShowAndHideTheirWindows)
{
    Fstevec = new TFstevec;
    Fsporocila = new TFsporocila;
    Fchart = new TFchart;
    struct Case
    {
        chrome::PictureButton *toggle;
        QWidget *window;
    };
    // Each toggle keeps its state in its tag (1 for on), shows it with the "checkss" or "checkss1"
    // picture set, and shows or hides its window to match.
    for (const Case &c : {Case{f->BtnStevec, Fstevec}, Case{f->btnSporocila, Fsporocila}, Case{f->btngraf, Fchart}}) {
        SCOPED_TRACE(c.toggle->objectName().toStdString());
        EXPECT_EQ(c.toggle->pictureSetName(), QStringLiteral("checkss"));
        click(c.toggle);
        EXPECT_EQ(Tag(c.toggle), 1);
        EXPECT_EQ(c.toggle->pictureSetName(), QStringLiteral("checkss1"));
        EXPECT_TRUE(c.window->isVisible());
        click(c.toggle);
        EXPECT_EQ(Tag(c.toggle), 0);
        EXPECT_EQ(c.toggle->pictureSetName(), QStringLiteral("checkss"));
        EXPECT_FALSE(c.window->isVisible());
    }
    // The messages window losing the focus puts its toggle off; it stays shown.
    click(f->btnSporocila);
    ASSERT_EQ(Tag(f->btnSporocila), 1);
    // FormDeactivate is called directly instead of through a real loss of focus, so the result
    // does not depend on the window manager.
    Fsporocila->FormDeactivate();
    EXPECT_EQ(Tag(f->btnSporocila), 0);
    EXPECT_EQ(f->btnSporocila->pictureSetName(), QStringLiteral("checkss"));
    EXPECT_TRUE(Fsporocila->isVisible());
}

TEST_F(Navigation, LinkLabelsOpenOnlyWebAddresses)
{
    struct Case
    {
        const char *caption;
        const char *opens; // nullptr: nothing
    };
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {" https://flota.example.si/pomoc ", "https://flota.example.si/pomoc"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"", nullptr},
        {"file:///etc/passwd", nullptr},
        {"C:\\Windows\\system32\\cmd.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"mailto:info@example.com", nullptr},
        {"http://", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        const QString caption = QString::fromLatin1(c.caption);
        // An empty QUrl stands for "nothing opens", which is also what WebAddress must return for
        // a refused caption.
        const QUrl expected = c.opens ? QUrl(QString::fromLatin1(c.opens)) : QUrl();
        EXPECT_EQ(WebAddress(caption), expected);
        // Both link labels must follow the same rule as WebAddress.
        for (QLabel *label : std::initializer_list<QLabel *>{f->LInfoWeb1, f->Lpage}) {
            opened.clear();
            messages.clear();
            label->setText(caption);
            click(label);
            EXPECT_EQ(opened, c.opens ? QList<QUrl>{expected} : QList<QUrl>{});
            // A link that is no web address is refused in so many words.
            const bool refused = !c.opens && !caption.isEmpty();
            EXPECT_EQ(messages, refused ? QStringList{LinkRefusedText(caption)} : QStringList{});
        }
    }
    opened.clear();
    click(f->BtnNews);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://novosti.example.com/flotar"))});
}

// With no program on the desktop to open an address, every link says so and
// names the address; the real opener runs the browser the environment names
// and tells the same when it fails.
TEST_F(Navigation, ALinkNothingOpensTellsTheAddress)
{
    f->LInfoWeb1->setText(QStringLiteral("www.example.com/a"));
    f->LInfoWeb2->setText(QStringLiteral("https://flota.example.si/b"));
    f->Lpage->setText(QStringLiteral("partner.example.com"));
    struct Case
    {
        QWidget *link;
        const char *address;
    };
    const Case cases[] = {
        {f->LInfoWeb1, "http://www.example.com/a"},
        {f->LInfoWeb2, "https://flota.example.si/b"},
        {f->Lpage, "http://partner.example.com"},
        {f->BtnNews, "http://novosti.example.com/flotar"},
    };
    opens = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        opened.clear();
        messages.clear();
        click(c.link);
        const QUrl url(QString::fromLatin1(c.address));
        EXPECT_EQ(opened, QList<QUrl>{url});
        ASSERT_EQ(messages, QStringList{UrlNotOpenedText(url)});
        // The message must end with the address itself, so the user can copy it.
        EXPECT_TRUE(messages[0].endsWith(QString::fromLatin1(c.address))) << messages[0].toStdString();
    }

    // The program's own opener runs the browser the environment names with
    // the address: nothing is told when it opens it; a browser that ends with
    // an error (or is killed) is told as one that nothing opens. So is the
    // desktop's opener of a written file.
    DesktopOpen = desktopOpen;
    QTemporaryDir bin;
    // Writes a shell script, makes it executable for the owner only, and returns its path.
    auto script = [&](const QString &name, const QByteArray &text) {
        QFile f(bin.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + text);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return bin.filePath(name);
    };
    const QString record = bin.filePath("opened");
    // printf '%s' writes the first argument with no trailing newline, so the recorded file can be
    // compared exactly with the encoded address.
    const QByteArray recordArgument = "printf '%s' \"$1\" > '" + QFile::encodeName(record) + "'\n";
    // A missing file reads as "<missing>", so an opener that never ran fails the comparison
    // instead of matching an empty result.
    auto readAll = [](const QString &name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // DEFAULT_BROWSER is set to an empty value, so the browser comes from BROWSER in each case
    // below.
    const EnvSet noDefault("DEFAULT_BROWSER", QByteArray());
    const EnvSet path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));   // the opener of files first
    const QUrl url(QStringLiteral("https://flota.example.si/b"));
    const QString written = bin.filePath("porocilo.pdf");
    struct Opener
    {
        const char *what;
        QByteArray browser;       // $BROWSER
        QByteArray xdgOpen;       // the script of "xdg-open"
        bool fails;
    };
    // The three cases are a script that records its argument, a program that exits with an error,
    // and a shell that kills itself.
    const Opener openers[] = {
        {"opens", script("browser", recordArgument).toLocal8Bit(), recordArgument, false},
        {"ends with an error", "/bin/false", "exit 4\n", true},
        {"is killed", "/bin/sh -c 'kill -9 $$'", "kill -9 $$\n", true},
    };
    for (const Opener &o : openers) {
        SCOPED_TRACE(o.what);
        // Scoped to one case, so BROWSER goes back to its previous value before the next case; the
        // xdg-open script in bin is rewritten for each case.
        const EnvSet browser("BROWSER", o.browser);
        script("xdg-open", o.xdgOpen);
        // A link goes to the BROWSER command, while a written file reaches the xdg-open script, as
        // the recorded argument shows in the success case.
        for (const bool file : {false, true}) {
            SCOPED_TRACE(file ? "a written file" : "a link");
            // The record is removed first, so a file left by an earlier case cannot pass for this
            // one.
            QFile::remove(record);
            messages.clear();
            if (file)
                OpenWrittenFile(written, [this](const QString &m) { messages << m; });
            else
                click(f->LInfoWeb2);
            if (o.fails) {
                // The failure is reported only after the opener process ends, so the test waits
                // for the message.
                ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
                EXPECT_EQ(messages, QStringList{file ? WrittenFileText(written) : UrlNotOpenedText(url)});
            } else {
                // Success is only known once every opener process has finished and written its
                // record.
                ASSERT_TRUE(pumpUntil([&] { return OpenersRunning() == 0; }));
                EXPECT_EQ(readAll(record), file ? QFile::encodeName(written) : url.toEncoded());
                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            }
            // No opener from this case may still run when the next case changes the scripts.
            EXPECT_TRUE(pumpUntil([&] { return OpenersRunning() == 0; }));
        }
    }

    // What waits for the browser holds none of the program's files and
    // connections, only its way back (0 to 3).
    const QString fds = bin.filePath("fds");
    // $PPID is the process that started the browser command, so the listing shows the descriptors
    // held by whatever waits for it.
    const EnvSet lister("BROWSER", script("lister", "ls /proc/$PPID/fd > '" + QFile::encodeName(fds) + "'\n").toLocal8Bit());
    // An open file held by the test process; if it were handed on to the waiting process, it would
    // show up as a descriptor of 4 or more.
    QTemporaryFile held;
    ASSERT_TRUE(held.open());
    messages.clear();
    click(f->LInfoWeb2);
    ASSERT_TRUE(pumpUntil([&] { return OpenersRunning() == 0; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QByteArray listed = readAll(fds);
    // Every listed descriptor must be below 4.
    for (const QByteArray &fd : listed.trimmed().split('\n'))
        EXPECT_LT(fd.toInt(), 4) << listed.toStdString();
}

