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

#include "falarm.h"
#include "ferr.h"
#include "fflotar.h"
#include "formutils.h"
#include "fsporocilo.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace flotar;

namespace {

// Standard output of a tool run on the test's display; empty when it fails.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A process that dies with this one: the display and its window manager
// outlive no crash or sanitizer abort that skips the teardown.
std::unique_ptr<QProcess> startChild(const QString &program, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    const pid_t parent = ::getpid();
    p->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This process may have ended before the line above.
        if (::getppid() != parent)
            ::_exit(1);
    });
    p->start(program, args);
    return p;
}

// Why a helper started for the display does not run, with what it said.
QString whyNot(const QString &name, QProcess &p)
{
    QString out = name + QStringLiteral(" did not start: ");
    if (p.error() == QProcess::FailedToStart)
        out += p.errorString();
    else if (p.state() == QProcess::NotRunning)
        out += QStringLiteral("it ended with code %1").arg(p.exitCode());
    else
        out += QStringLiteral("no answer within the minute");
    const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return said.isEmpty() ? out : out + QStringLiteral(": ") + said;
}

// Xvfb with its own display number and openbox on it; stopped at the end.
struct Desktop
{
    std::unique_ptr<QProcess> xvfb, wm;
    QString why;          // empty when the display runs
    QString wmWhy;        // empty when its window manager runs
    bool missing = false; // why: a tool is not installed (a skip, not a fault)

    bool startDisplay()
    {
        if (xvfb || missing)
            return why.isEmpty();
        for (const char *tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                why = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
                missing = true;
                return false;
            }
        }
        xvfb = startChild(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray out;
        while (xvfb->waitForStarted(60000) && !out.contains('\n') && xvfb->waitForReadyRead(60000))
            out += xvfb->readAllStandardOutput();
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (!ok) {
            why = whyNot(QStringLiteral("Xvfb"), *xvfb);
            return false;
        }
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(n));
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "test_alarm_front";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        return true;
    }
    static bool managed()
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QLatin1String("window id"));
    }
    bool startWm()
    {
        if (!startDisplay())
            return false;
        wmWhy.clear();
        wm = startChild(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The window manager runs once it names itself on the root window.
        pumpUntil([this] { return managed() || wm->state() == QProcess::NotRunning; });
        if (!managed()) {
            wmWhy = whyNot(QStringLiteral("openbox"), *wm);
            return false;
        }
        return true;
    }
    void stopWm()
    {
        stop(wm);
        // openbox leaves its mark on the root window
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    }
    static void stop(std::unique_ptr<QProcess> &p)
    {
        if (!p)
            return;
        p->terminate();
        if (!p->waitForFinished(10000))
            p->kill();
        p->waitForFinished(10000);
        p.reset();
    }
    ~Desktop()
    {
        stop(wm);
        stop(xvfb);
    }
};

Desktop *desktop = nullptr;

// The display lives as long as the program (its application is connected to it).
struct DesktopEnd : ::testing::Environment
{
    void TearDown() override
    {
        delete desktop;
        desktop = nullptr;
    }
};
const auto *const desktopEnd = ::testing::AddGlobalTestEnvironment(new DesktopEnd);

// Top-level windows on the display, bottom first (the stacking order
// without a window manager).
QList<quint64> rootStacking()
{
    QList<quint64> out;
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) "));
    // xwininfo lists the top-most first
    for (const QString &line : run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")})
                                   .split(QLatin1Char('\n'))) {
        const auto m = child.match(line);
        if (m.hasMatch())
            out.prepend(m.captured(1).toULongLong(nullptr, 16));
    }
    return out;
}

QList<quint64> ids(const QString &text)
{
    QList<quint64> out;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text.section(QLatin1Char('#'), 1)); it.hasNext();)
        out << it.next().captured().toULongLong(nullptr, 16);
    return out;
}

// The managed windows, bottom first, as the window manager stacks them.
QList<quint64> stacking()
{
    return ids(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

quint64 activeWindow()
{
    const QList<quint64> a = ids(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return a.isEmpty() ? 0 : a.first();
}

QString netState(quint64 id)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_STATE")});
}

bool viewable(quint64 id)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)})
        .contains(QLatin1String("Map State: IsViewable"));
}

quint64 windowId(QWidget *w)
{
    return quint64(w->winId());
}

// Without a window manager nothing keeps a window on top and a later window
// covers an earlier one: the program raises its own.
struct NoWindowManager : ::testing::Test
{
    static void SetUpTestSuite()
    {
        if (!desktop)
            desktop = new Desktop;
        desktop->startDisplay();
    }

    QTemporaryDir home;

    void SetUp() override
    {
        if (desktop->missing)
            GTEST_SKIP() << "no display to check against: " << desktop->why.toStdString();
        ASSERT_TRUE(desktop->why.isEmpty()) << desktop->why.toStdString();
        ASSERT_FALSE(Desktop::managed()) << "a window manager still runs on the display";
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
    static void SetUpTestSuite()
    {
        if (!desktop)
            desktop = new Desktop;
        desktop->startWm();
    }
    static void TearDownTestSuite() { desktop->stopWm(); }

    QTemporaryDir home;
    int alarms = 0;

    void SetUp() override
    {
        if (desktop->missing)
            GTEST_SKIP() << "no window manager to check against: " << desktop->why.toStdString();
        ASSERT_TRUE(desktop->why.isEmpty()) << desktop->why.toStdString();
        ASSERT_TRUE(desktop->wmWhy.isEmpty()) << desktop->wmWhy.toStdString();
        useProgramFolder(home);
        Fflotar = new TFflotar;
        Fflotar->setGeometry(0, 0, 1280, 800);
        FSporocilo = new TFSporocilo;
        FSporocilo->setGeometry(100, 120, 480, 320);
        fAlarm = new TfAlarm;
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

    static quint64 id(QWidget *w) { return quint64(w->winId()); }
    // As a user clicks the window: through the window manager.
    void activate(QWidget *w)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(id(w))});
        ASSERT_TRUE(pumpUntil([w] { return activeWindow() == id(w) && w->isActiveWindow(); }))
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
            const qsizetype alarm = order.indexOf(id(fAlarm));
            bool above = alarm >= 0;
            for (QWidget *w : others)
                above = above && order.indexOf(id(w)) >= 0 && order.indexOf(id(w)) < alarm;
            const QString state = netState(id(fAlarm));
            const bool attention = state.contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION"));
            const bool keyboard = !inUse || activeWindow() == id(inUse);
            const bool shown = fAlarm->isVisible() && viewable(id(fAlarm));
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
        ASSERT_TRUE(pumpUntil([] { return !stacking().contains(id(fAlarm)); }));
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
    EXPECT_TRUE(pumpUntil([] { return netState(id(Fflotar)).contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION")); }));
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
    ASSERT_TRUE(pumpUntil([] { return netState(id(Fflotar)).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }));
    newAlarm();
    ASSERT_TRUE(pumpUntil([] { return !netState(id(Fflotar)).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }))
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
        return order.indexOf(id(&box)) > order.indexOf(id(fAlarm));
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
