// The tool windows under a real window manager (openbox on a virtual X
// display): opened while the main window is the active window and fills the
// screen without a frame (which the window manager then keeps above every
// window that is not its own), each ends above the main window, shown, with
// the keyboard; the main window's "_" and its restore bring it back above
// the main window. Without a window manager an opened tool window covers the
// main window too. The windows are made tool windows of the main window as
// the program's start does. Skipped, with a message, without Xvfb, openbox,
// xprop, xwininfo or xdotool; with them there, a display or window manager
// that does not start fails.
#include "programfolder.h"
#include "pumpuntil.h"
#include "xdesktop.h"

#include "fchart.h"
#include "fcounter.h"
#include "fflotar.h"
#include "ffilters.h"
#include "fnaprava.h"
#include "formutils.h"
#include "fprofil.h"
#include "fset.h"
#include "fsporocila.h"
#include "fsporocilo.h"
#include "fzgodovina.h"
#include "radvance.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace flotar;
using namespace flotar::xdesktop;

namespace {

// A tool window: made as the program's start makes it, opened as the main
// window opens it.
struct ToolCase
{
    const char *name;
    std::function<QWidget *()> make; // sets the window's variable
    std::function<void()> open;
    std::function<void()> release;
};

template <class W>
ToolCase toolCase(const char *name, W *&var, std::function<void()> open = {})
{
    return {name,
            [&var] { return var = new W; },
            open ? open : [&var] { var->show(); var->raise(); },
            [&var] {
                delete var;
                var = nullptr;
            }};
}

// As the user clicks the control: a mouse click on the display.
void clickOn(QWidget *w)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
}

const std::vector<ToolCase> &toolCases()
{
    static const std::vector<ToolCase> cases = {
        toolCase("chart", Fchart),
        toolCase("messages", Fsporocila, [] {
            ASSERT_TRUE(Fflotar->btnSporocila->isVisible());
            clickOn(Fflotar->btnSporocila);
            ASSERT_TRUE(pumpUntil([] { return Fsporocila->isVisible(); })) << "the click opened nothing";
        }),
        toolCase("fleetbook", fCounter),
        toolCase("specialreports", radvance),
        // shown modal, as its dialog runs
        toolCase("devicesettings", Fnaprava, [] {
            Fnaprava->setModal(true);
            Fnaprava->show();
        }),
        toolCase("periodprofile", Fprofil),
        toolCase("devicegroups", FFilters),
        toolCase("layers", Fset),
        toolCase("historyquery", Fzgodovina),
        toolCase("newmessage", FSporocilo),
    };
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<size_t> &info)
{
    return toolCases()[info.param].name;
}

struct ToolWindowInFront : ::testing::TestWithParam<size_t>
{
    static void SetUpTestSuite() { startDesktop(true); }
    static void TearDownTestSuite() { desktop->stopWm(); }

    QTemporaryDir home;
    const ToolCase &c = toolCases()[GetParam()];
    QWidget *tool = nullptr;

    void SetUp() override
    {
        FLOTAR_DESKTOP_READY(true);
        useProgramFolder(home);
        Fflotar = new TFflotar;
        Fflotar->setGeometry(0, 0, 1280, 800);
        tool = c.make();
        MakeToolWindowOf(tool, Fflotar);
        Fflotar->show();
        ASSERT_TRUE(pumpUntil([] { return Fflotar->windowHandle() && Fflotar->windowHandle()->isExposed(); }));
        activate(Fflotar);
    }
    void TearDown() override
    {
        if (tool)
            c.release();
        delete Fflotar;
        Fflotar = nullptr;
        resetAppDirForTests();
    }

    // As a user clicks the window: through the window manager.
    static void activate(QWidget *w)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(windowId(w))});
        ASSERT_TRUE(pumpUntil([w] { return activeWindow() == windowId(w) && w->isActiveWindow(); }))
            << w->objectName().toStdString() << " did not become the active window";
    }
    // Waits until the tool window is shown above the main window with the
    // keyboard; on the ceiling, says what was seen.
    void expectInFront()
    {
        QString seen;
        const bool ok = pumpUntil([&] {
            const QList<quint64> order = stacking();
            const qsizetype t = order.indexOf(windowId(tool));
            const qsizetype m = order.indexOf(windowId(Fflotar));
            const bool shown = tool->isVisible() && viewable(windowId(tool));
            const bool keyboard = activeWindow() == windowId(tool) && tool->isActiveWindow();
            seen = QStringLiteral("%1 at %2, main window at %3 of %4, shown %5, keyboard %6 (active 0x%7)")
                       .arg(tool->objectName())
                       .arg(t)
                       .arg(m)
                       .arg(order.size())
                       .arg(shown)
                       .arg(keyboard)
                       .arg(activeWindow(), 0, 16);
            return t >= 0 && m >= 0 && m < t && shown && keyboard;
        });
        EXPECT_TRUE(ok) << seen.toStdString();
    }
};

// Without a window manager a later window covers an earlier one.
struct ToolWindowNoWindowManager : ::testing::TestWithParam<size_t>
{
    static void SetUpTestSuite() { startDesktop(false); }

    QTemporaryDir home;
    const ToolCase &c = toolCases()[GetParam()];
    QWidget *tool = nullptr;

    void SetUp() override
    {
        FLOTAR_DESKTOP_READY(false);
        useProgramFolder(home);
        Fflotar = new TFflotar;
        Fflotar->setGeometry(0, 0, 1280, 800);
        tool = c.make();
        MakeToolWindowOf(tool, Fflotar);
    }
    void TearDown() override
    {
        if (tool)
            c.release();
        delete Fflotar;
        Fflotar = nullptr;
        resetAppDirForTests();
    }
};

} // namespace

TEST_P(ToolWindowInFront, OpenedFromTheActiveFullScreenMainWindowComesAboveIt)
{
    c.open();
    expectInFront();
    // The user goes back to the main window: the window he opened stays in
    // sight (a modal one keeps the main window from him).
    QString seen;
    if (!tool->isModal())
        activate(Fflotar);
    EXPECT_TRUE(pumpUntil([&] {
        const QList<quint64> order = stacking();
        seen = QStringLiteral("tool at %1, main at %2 of %3")
                   .arg(order.indexOf(windowId(tool)))
                   .arg(order.indexOf(windowId(Fflotar)))
                   .arg(order.size());
        return order.indexOf(windowId(Fflotar)) >= 0 && order.indexOf(windowId(Fflotar)) < order.indexOf(windowId(tool))
               && viewable(windowId(tool));
    })) << "behind the active main window: " << seen.toStdString();
    // Put away and opened again.
    tool->hide();
    ASSERT_TRUE(pumpUntil([this] { return !stacking().contains(windowId(tool)); }));
    activate(Fflotar);
    c.open();
    expectInFront();
}

TEST_P(ToolWindowInFront, ComesBackAboveTheMainWindowAfterTheMinimize)
{
    c.open();
    expectInFront();
    MinimizeApplication(); // the main window's "_"
    ASSERT_TRUE(pumpUntil([] { return netState(windowId(Fflotar)).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }));
    EXPECT_TRUE(pumpUntil([this] { return !viewable(windowId(tool)); })) << "the tool window stayed on the screen";
    // from the taskbar
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(windowId(Fflotar))});
    ASSERT_TRUE(pumpUntil([] { return !netState(windowId(Fflotar)).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }))
        << "the main window stayed minimized";
    QString seen;
    EXPECT_TRUE(pumpUntil([&] {
        const QList<quint64> order = stacking();
        seen = QStringLiteral("tool at %1, main at %2, viewable %3, minimized %4")
                   .arg(order.indexOf(windowId(tool)))
                   .arg(order.indexOf(windowId(Fflotar)))
                   .arg(viewable(windowId(tool)))
                   .arg(tool->isMinimized());
        return order.indexOf(windowId(Fflotar)) >= 0 && order.indexOf(windowId(Fflotar)) < order.indexOf(windowId(tool))
               && viewable(windowId(tool)) && !tool->isMinimized();
    })) << seen.toStdString();
}

TEST_P(ToolWindowNoWindowManager, OpenedToolWindowCoversTheMainWindow)
{
    Fflotar->show();
    ASSERT_TRUE(pumpUntil([] { return Fflotar->windowHandle() && Fflotar->windowHandle()->isExposed(); }));
    c.open();
    EXPECT_TRUE(pumpUntil([this] {
        const QList<quint64> order = rootStacking();
        const qsizetype t = order.indexOf(windowId(tool));
        return t >= 0 && order.indexOf(windowId(Fflotar)) >= 0 && order.indexOf(windowId(Fflotar)) < t && viewable(windowId(tool));
    })) << tool->objectName().toStdString() << " is behind the main window";
}

INSTANTIATE_TEST_SUITE_P(Windows, ToolWindowInFront, ::testing::Range<size_t>(0, 10), caseName);
INSTANTIATE_TEST_SUITE_P(Windows, ToolWindowNoWindowManager, ::testing::Range<size_t>(0, 10), caseName);
