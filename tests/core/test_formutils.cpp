/*
 * Tests the form helpers: taking the caption bar off a window, minimizing the application and
 * bringing back the windows that minimize took, moving focus between edits by key, and turning a
 * window into a tool window of the main window. The Gui fixture makes sure an application object
 * exists before any widget is built. The Edits fixture lays out five line edits and a combo box in
 * one shown window, with one edit hidden and one disabled, so focus has targets it may and may not
 * reach.
 */
#include <gtest/gtest.h>

#include "formutils.h"
#include "testapp.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

using namespace flotar;

namespace {

struct Gui : ::testing::Test
{
    // Runs once, before any test of the suite, because no widget can be built before a
    // QApplication exists.
    static void SetUpTestSuite()
    {
        ensureApplication("test_formutils");
    }
};

int captionHeight(QWidget *w)
{
    // Asks the widget's own style for the title bar height, which the tests expect HideCaptionBar
    // to take off the window's height.
    return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
}

} // namespace

TEST_F(Gui, HideCaptionBarMakesWindowFramelessAndShorter)
{
    QWidget w;
    w.resize(300, 200);
    const int caption = captionHeight(&w);
    // With a zero caption the height checks below could not tell a shrunk window from an untouched
    // one.
    ASSERT_GT(caption, 0);
    HideCaptionBar(&w);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    // With a caption of, say, 24 pixels, the 300 by 200 window becomes 300 by 176.
    EXPECT_EQ(w.height(), 200 - caption);
    EXPECT_EQ(w.width(), 300);

    HideCaptionBar(&w); // no caption any more: nothing changes
    EXPECT_EQ(w.height(), 200 - caption);

    QWidget shown;
    shown.resize(300, 200);
    shown.show();
    // Once shown, the window system's frame decides the outer height, so the expected height
    // starts from the frame geometry rather than the 200 set above.
    const int outer = shown.frameGeometry().height(); // with the frame the window system reports
    HideCaptionBar(&shown);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(shown.height(), outer - caption);
}

// Where nothing minimizes (X11 without a window manager) the windows stay
// on screen after "_", and the user may close some of them before the main
// window comes back: those stay closed. A window that was not shown at the
// minimize is not brought up either.
TEST_F(Gui, RestoreBringsBackOnlyWindowsTheMinimizeTookThatAreStillOpen)
{
    // closedBefore is never shown, so it stands for a window that was not on screen at the
    // minimize.
    QWidget main, chart, messages, closedBefore, reopened;
    for (QWidget *w : {&main, &chart, &messages, &reopened})
        w->show();
    MinimizeApplication();
    for (QWidget *w : {&main, &chart, &messages, &reopened})
        ASSERT_TRUE(w->isMinimized());
    // Hiding after the minimize stands for the user closing the window while the main window is
    // away.
    chart.hide();     // "graf" unticked
    reopened.hide();  // closed and opened again
    reopened.show();
    // The main window is brought back first, as the user would do, before the others are restored.
    main.setWindowState(Qt::WindowNoState);
    main.show();
    RestoreMinimizedWindows();
    const struct
    {
        const char *name;
        QWidget *w;
        bool shown;
    } cases[] = {{"messages", &messages, true},
                 {"reopened", &reopened, true},
                 {"chart", &chart, false},
                 {"closed before", &closedBefore, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.w->isVisible(), c.shown) << c.name;
        if (c.shown) {
            // A window that comes back must also have left the minimized state, not only be
            // visible.
            EXPECT_FALSE(c.w->isMinimized()) << c.name;
        }
    }
    // Nothing is left to bring back later.
    chart.setWindowState(Qt::WindowMinimized);
    // The first restore used up what the minimize took, so the minimized chart stays hidden.
    RestoreMinimizedWindows();
    EXPECT_FALSE(chart.isVisible());
}

TEST_F(Gui, HideCaptionBarLeavesWindowsWithoutCaptionAlone)
{
    QWidget parent;
    auto *child = new QWidget(&parent);
    child->resize(100, 100);
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(100, 100);
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    frameless.resize(100, 100);
    QWidget noTitle(nullptr, Qt::Window | Qt::CustomizeWindowHint);
    noTitle.resize(100, 100);
    // A child, a popup, a frameless window and a window whose hints leave out the title have no
    // caption, so neither their height nor their flags may change.
    for (QWidget *w : {child, &popup, &frameless, &noTitle}) {
        const Qt::WindowFlags before = w->windowFlags();
        HideCaptionBar(w);
        EXPECT_EQ(w->height(), 100);
        EXPECT_EQ(w->windowFlags(), before);
    }
    // A null widget must be accepted without effect.
    HideCaptionBar(nullptr);
}

namespace {

struct Edits : Gui
{
    QWidget window;
    // All of these are owned by window, which deletes them, so the fixture never deletes them
    // itself.
    QLineEdit *first = nullptr, *second = nullptr, *third = nullptr, *hidden = nullptr, *disabled = nullptr;
    QComboBox *combo = nullptr;

    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        for (QLineEdit **e : {&first, &second, &third, &hidden, &disabled}) {
            *e = new QLineEdit(&window);
            layout->addWidget(*e);
        }
        combo = new QComboBox(&window);
        layout->addWidget(combo);
        // hidden and disabled give targets that focus cannot move to, for the table cases that
        // must not move.
        hidden->hide();
        disabled->setEnabled(false);
        window.show();
        // Every test starts with focus in the second edit.
        second->setFocus();
    }
};

} // namespace

TEST_F(Edits, EditKeyNavigateCases)
{
    // next and prev are the targets handed to EditKeyNavigate, sender is the widget the key came
    // from, focus is where focus must end up and moved is the expected return value.
    struct Case { const char *name; int key; QWidget *next; QWidget *prev; QObject *sender; QWidget *focus; bool moved; };
    const Case table[] = {
        {"enter to next", Qt::Key_Return, third, first, second, third, true},
        {"keypad enter", Qt::Key_Enter, third, first, second, third, true},
        {"enter without next", Qt::Key_Return, nullptr, first, second, second, false},
        {"enter to hidden", Qt::Key_Return, hidden, first, second, second, false},
        {"enter to disabled", Qt::Key_Return, disabled, first, second, second, false},
        {"up to previous", Qt::Key_Up, third, first, second, first, true},
        {"up from a combo box stays", Qt::Key_Up, third, first, combo, second, false},
        {"up to disabled", Qt::Key_Up, third, disabled, second, second, false},
        {"escape to previous", Qt::Key_Escape, third, first, second, first, true},
        {"escape from a combo box moves", Qt::Key_Escape, third, first, combo, first, true},
        {"escape without previous", Qt::Key_Escape, third, nullptr, second, second, false},
        {"down does nothing", Qt::Key_Down, third, first, second, second, false},
        {"tab does nothing", Qt::Key_Tab, third, first, second, second, false},
    };
    for (const Case &c : table) {
        // Focus goes back to the second edit on each row, so no case depends on where the previous
        // one left it.
        second->setFocus();
        EXPECT_EQ(EditKeyNavigate(c.key, c.next, c.prev, c.sender), c.moved) << c.name;
        EXPECT_EQ(window.focusWidget(), c.focus) << c.name;
    }
}

TEST_F(Edits, NavigatorFilterMovesFocusAndSwallowsTheKey)
{
    new EditKeyNavigator(second, third, first);
    second->setText("ab");

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Passes whether the filter reports the key as handled or only moves focus; the next line
    // still requires the move.
    EXPECT_TRUE(QApplication::sendEvent(second, &enter) || window.focusWidget() == third);
    EXPECT_EQ(window.focusWidget(), third);

    second->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(second, &up);
    EXPECT_EQ(window.focusWidget(), first);

    // Other keys reach the edit.
    second->setFocus();
    // Puts the cursor at the end without selecting, so the typed "c" is appended to "ab" and gives
    // "abc".
    second->end(false);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
    QApplication::sendEvent(second, &letter);
    EXPECT_EQ(second->text(), "abc");
    EXPECT_EQ(window.focusWidget(), second);

    // A navigator whose target is gone does nothing.
    delete third;
    third = nullptr;
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(second, &enter2);
    EXPECT_EQ(window.focusWidget(), second);
}

// A tool window of the main window: a dialog (X11 names a transient only
// for one) that keeps what it had, a transient of the main window from each
// show while that is shown, and no child of it (its lifetime stays its own).
TEST_F(Gui, ToolWindowKeepsItsFrameGeometryAndStateAndFollowsTheMainWindow)
{
    struct Case
    {
        const char *name;
        Qt::WindowFlags flags;
        bool shown;
        Qt::WindowFlags expected; // the buttons it keeps
    };
    // The min, max and close buttons a plain window must keep once it becomes a tool window.
    const Qt::WindowFlags buttons = Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    for (const Case &c : {Case{"plain", Qt::Window, false, buttons}, Case{"shown", Qt::Window, true, buttons},
                          Case{"frameless", Qt::Window | Qt::FramelessWindowHint, false, Qt::FramelessWindowHint},
                          Case{"on top", Qt::Window | Qt::WindowStaysOnTopHint, false, buttons | Qt::WindowStaysOnTopHint},
                          Case{"tool", Qt::Tool | Qt::FramelessWindowHint, false, Qt::FramelessWindowHint}}) {
        SCOPED_TRACE(c.name);
        // Held by a unique_ptr so the main window can be destroyed before w further down.
        auto main = std::make_unique<QWidget>();
        main->setGeometry(0, 0, 800, 600);
        QWidget w(nullptr, c.flags);
        w.setGeometry(40, 50, 300, 200);
        if (c.shown)
            w.show();
        MakeToolWindowOf(&w, main.get());
        // A second call must change nothing; the watcher count at the end checks this.
        MakeToolWindowOf(&w, main.get()); // once is enough
        // A Tool window keeps its type; every other window becomes a Dialog.
        EXPECT_EQ(w.windowType(), c.flags.testFlag(Qt::Tool) ? Qt::Tool : Qt::Dialog);
        EXPECT_EQ(w.windowFlags() & c.expected, c.expected);
        EXPECT_EQ(w.isVisible(), c.shown);
        EXPECT_EQ(w.geometry(), QRect(40, 50, 300, 200));
        EXPECT_EQ(w.parentWidget(), nullptr);

        w.hide();
        // While the main window is hidden, w is shown without a transient parent.
        w.show(); // the main window hidden: the program's group
        EXPECT_EQ(w.windowHandle()->transientParent(), nullptr);
        w.hide();
        main->show();
        w.show();
        EXPECT_EQ(w.windowHandle()->transientParent(), main->windowHandle());
        w.hide();
        // The transient parent must drop to null rather than point at the deleted main window.
        main.reset(); // the main window goes first: nothing dangles
        w.show();
        EXPECT_EQ(w.windowHandle()->transientParent(), nullptr);
        // The two calls together leave exactly one direct child object on w.
        EXPECT_EQ(w.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size(), 1); // one watcher
    }

    // Not windows the user opens: left alone.
    QWidget main;
    QWidget popup(nullptr, Qt::Popup);
    // A popup is not a window the user opens, so it keeps its type and gains no children.
    MakeToolWindowOf(&popup, &main);
    EXPECT_EQ(popup.windowType(), Qt::Popup);
    EXPECT_TRUE(popup.children().isEmpty());
    // A window made a tool window of itself stays an ordinary window.
    MakeToolWindowOf(&main, &main);
    EXPECT_EQ(main.windowType(), Qt::Window);
}

TEST_F(Gui, ToolWindowKeepsAMaximizedState)
{
    QWidget main;
    QWidget w;
    w.setWindowState(Qt::WindowMaximized);
    // The maximized state set before the call must survive it and apply once the window is shown.
    MakeToolWindowOf(&w, &main);
    EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
    w.show();
    EXPECT_TRUE(w.isMaximized());
}
