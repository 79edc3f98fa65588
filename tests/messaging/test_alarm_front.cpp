// The alarm window under a real window manager (openbox on a virtual X
// display): after a new alarm it ends above the program's other windows and
// visible, the window in use keeps the keyboard and the window asks for the
// user's attention. The main window fills the screen without a frame, which
// the window manager then keeps above every window that is not its own.
// The cases: the first alarm, an alarm after the window was put away, an
// alarm while the new-message window is in use, an alarm that brings back
// the minimized main window. And without a window manager: the start-up's
// message and the alarm window above the main window. Skipped, with a
// message, without Xvfb, openbox, xprop, xwininfo or xdotool; with them
// there, a display or window manager that does not start fails.
#include "programfolder.h"
#include "pumpuntil.h"
#include "xdesktop.h"

#include "falarm.h"
#include "ferr.h"
#include "fflotar.h"
#include "formutils.h"
#include "fsporocilo.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace flotar;
using namespace flotar::xdesktop;

namespace {

// Without a window manager nothing keeps a window on top and a later window
// covers an earlier one: the program raises its own.
struct NoWindowManager : ::testing::Test
{
    static void SetUpTestSuite() { startDesktop(false); }

    QTemporaryDir home;

    void SetUp() override
    {
        FLOTAR_DESKTOP_READY(false);
        useProgramFolder(home);
        Fflotar = new TFflotar;
        Fflotar->setGeometry(0, 0, 1280, 800);
    }
    void TearDown() override
    {
        delete Ferr;
        delete fAlarm;
        fAlarm = nullptr;
        delete Fflotar;
        Fflotar = nullptr;
        resetAppDirForTests();
    }
    static bool above(QWidget *top, QWidget *below)
    {
        const QList<quint64> order = rootStacking();
        const qsizetype t = order.indexOf(windowId(top));
        return t >= 0 && order.indexOf(windowId(below)) >= 0 && order.indexOf(windowId(below)) < t
               && viewable(windowId(top));
    }
};

struct AlarmInFront : ::testing::Test
{
    static void SetUpTestSuite() { startDesktop(true); }
    static void TearDownTestSuite() { desktop->stopWm(); }

    QTemporaryDir home;
    int alarms = 0;

    void SetUp() override
    {
        FLOTAR_DESKTOP_READY(true);
        useProgramFolder(home);
        Fflotar = new TFflotar;
        Fflotar->setGeometry(0, 0, 1280, 800);
        FSporocilo = new TFSporocilo;
        FSporocilo->setGeometry(100, 120, 480, 320);
        fAlarm = new TfAlarm;
        // as the program's start makes them
        MakeToolWindowOf(FSporocilo, Fflotar);
        MakeToolWindowOf(fAlarm, Fflotar);
        fAlarm->timeralarm->stop(); // each test ticks itself
        fAlarm->SoundPlayer = [](const QString &) {};
        Fflotar->show();
        ASSERT_TRUE(pumpUntil([] { return Fflotar->windowHandle() && Fflotar->windowHandle()->isExposed(); }));
        activate(Fflotar);
    }
    void TearDown() override
    {
        delete fAlarm;
        fAlarm = nullptr;
        delete FSporocilo;
        FSporocilo = nullptr;
        delete Fflotar;
        Fflotar = nullptr;
        resetAppDirForTests();
    }

    // As a user clicks the window: through the window manager.
    void activate(QWidget *w)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(windowId(w))});
        ASSERT_TRUE(pumpUntil([w] { return activeWindow() == windowId(w) && w->isActiveWindow(); }))
            << w->objectName().toStdString() << " did not become the active window";
    }
    // An input alarm arrives and the next tick of the alarm window runs.
    void newAlarm()
    {
        ++alarms;
        ASSERT_TRUE(fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:%1").arg(alarms, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("alarm"), QStringLiteral("alarm: 1003")));
        fAlarm->timeralarmTimer();
    }
    // Waits until the alarm window is shown above every window in others,
    // the window inUse has the keyboard and the alarm window asks for
    // attention; on the ceiling, says what was seen.
    void expectInFront(const QList<QWidget *> &others, QWidget *inUse)
    {
        QString seen;
        const bool ok = pumpUntil([&] {
            const QList<quint64> order = stacking();
            const qsizetype alarm = order.indexOf(windowId(fAlarm));
            bool above = alarm >= 0;
            for (QWidget *w : others)
                above = above && order.indexOf(windowId(w)) >= 0 && order.indexOf(windowId(w)) < alarm;
            const QString state = netState(windowId(fAlarm));
            const bool attention = state.contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION"));
            const bool keyboard = !inUse || activeWindow() == windowId(inUse);
            const bool shown = fAlarm->isVisible() && viewable(windowId(fAlarm));
            seen = QStringLiteral("alarm at %1 of %2, above %3, shown %4, keyboard %5, state %6")
                       .arg(alarm)
                       .arg(order.size())
                       .arg(above)
                       .arg(shown)
                       .arg(keyboard)
                       .arg(state.trimmed());
            return above && attention && keyboard && shown;
        });
        EXPECT_TRUE(ok) << seen.toStdString();
        if (inUse) {
            EXPECT_TRUE(inUse->isActiveWindow()) << "the keyboard left " << inUse->objectName().toStdString();
        }
    }
    void putAway()
    {
        fAlarm->hide(); // its hide button
        ASSERT_TRUE(pumpUntil([] { return !stacking().contains(windowId(fAlarm)); }));
    }
};

} // namespace

TEST_F(AlarmInFront, FirstAlarmComesAboveTheActiveMainWindow)
{
    newAlarm();
    expectInFront({Fflotar}, Fflotar);
}

TEST_F(AlarmInFront, AlarmAfterTheWindowWasPutAwayComesAboveAgain)
{
    newAlarm();
    expectInFront({Fflotar}, Fflotar);
    putAway();
    activate(Fflotar);
    newAlarm();
    expectInFront({Fflotar}, Fflotar);
}

TEST_F(AlarmInFront, NewMessageWindowInUseKeepsTheKeyboard)
{
    FSporocilo->show();
    activate(FSporocilo);
    FSporocilo->emsgcontent->setFocus();
    newAlarm();
    expectInFront({Fflotar, FSporocilo}, FSporocilo);
    // the main window's taskbar entry too, as the user is elsewhere
    EXPECT_TRUE(pumpUntil([] { return netState(windowId(Fflotar)).contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION")); }));
    // the user types on into the message
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("abc")});
    EXPECT_TRUE(pumpUntil([] { return FSporocilo->emsgcontent->toPlainText().endsWith(QLatin1String("abc")); }))
        << FSporocilo->emsgcontent->toPlainText().toStdString();
    // and once more after the window was put away
    putAway();
    activate(FSporocilo);
    newAlarm();
    expectInFront({Fflotar, FSporocilo}, FSporocilo);
}

TEST_F(AlarmInFront, AlarmBringsBackTheMinimizedMainWindowBelowIt)
{
    newAlarm();
    expectInFront({Fflotar}, Fflotar);
    putAway();
    MinimizeApplication();
    ASSERT_TRUE(pumpUntil([] { return netState(windowId(Fflotar)).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }));
    newAlarm();
    ASSERT_TRUE(pumpUntil([] { return !netState(windowId(Fflotar)).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }))
        << "the main window stayed minimized";
    expectInFront({Fflotar}, nullptr);
}

// A modal box waits for an answer while the alarm comes: covered, it would
// block the program where the user cannot see it.
TEST_F(AlarmInFront, AnOpenModalBoxStaysAboveTheAlarm)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Informacija"), QStringLiteral("print.bmp"),
                    QMessageBox::Ok, Fflotar);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(pumpUntil([&] { return box.windowHandle() && box.windowHandle()->isExposed(); }));
    activate(&box);
    newAlarm();
    expectInFront({Fflotar}, &box);
    EXPECT_TRUE(pumpUntil([&] {
        const QList<quint64> order = stacking();
        return order.indexOf(windowId(&box)) > order.indexOf(windowId(fAlarm));
    })) << "the alarm window covers the modal box";
}

TEST_F(NoWindowManager, WelcomeAndAlarmComeAboveTheMainWindow)
{
    // The start-up shows the service's welcome before the main window.
    Tferr::showerror(QStringLiteral("Sistemsko sporočilo"), QStringLiteral("Dobrodošli v predstavitvi."), false, false,
                     QStringLiteral("login_x"));
    Fflotar->show();
    Tferr::keepInFront(Fflotar);
    EXPECT_TRUE(pumpUntil([] { return above(Ferr, Fflotar); })) << "the welcome is behind the main window";
    Ferr->close();

    fAlarm = new TfAlarm;
    fAlarm->timeralarm->stop();
    fAlarm->SoundPlayer = [](const QString &) {};
    ASSERT_TRUE(fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:00"), QStringLiteral("alarm"),
                                 QStringLiteral("alarm: 1003")));
    fAlarm->timeralarmTimer();
    EXPECT_TRUE(pumpUntil([] { return above(fAlarm, Fflotar); })) << "the alarm is behind the main window";
}
