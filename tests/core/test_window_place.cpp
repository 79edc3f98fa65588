// Frameless windows under a real window manager (openbox on a virtual X
// display): wherever the window manager puts one, shown again and again, and
// after it is moved (by the window manager, by a drag of the window itself),
// the program knows the place the X server reports: a control's point on the
// screen is where the control is, and a drop-down list opens at its combo
// box. The windows are made tool windows of a main window that fills the
// screen, as the program's start makes them. Skipped, with a message, without
// Xvfb, openbox, xprop, xwininfo or xdotool.
#include "programfolder.h"
#include "pumpuntil.h"
#include "xdesktop.h"

#include "chrome.h"
#include "fgeslo.h"
#include "formutils.h"
#include "toolstrip.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace flotar;
using namespace flotar::xdesktop;

namespace {

// The window's inside on the screen as the X server has it.
QRect placeOnDisplay(QWidget *w)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(windowId(w))});
    const auto value = [&info](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        const auto m = re.match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -100000;
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
}

// The control as the program places it on the screen, and where the X
// server has it (the window's place and the control's place in the window).
QRect placeByProgram(QWidget *control)
{
    return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
}
QRect placeOnDisplay(QWidget *control, QWidget *window)
{
    return QRect(placeOnDisplay(window).topLeft() + control->mapTo(window, QPoint(0, 0)), control->size());
}

std::string text(const QRect &r)
{
    return QStringLiteral("(%1, %2) %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

void mouse(const QStringList &args)
{
    run(QStringLiteral("xdotool"), args);
}
void mouseTo(const QPoint &p)
{
    mouse({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// Whether a mouse press has reached the window (the program has handled it).
struct PressHeard : QObject
{
    explicit PressHeard(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress && w && w->window() == m_window)
            heard = true;
        return false;
    }
    QWidget *m_window;
    bool heard = false;
};

// Shown and mapped by the window manager, as the program has heard.
bool comesUp(QWidget *w)
{
    return pumpUntil([w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); });
}

// Hidden and shown again within one call the window stays exposed to the
// program until it hears it went: up again once it has heard it went and
// came back.
struct ExposedAgain : QObject
{
    explicit ExposedAgain(QWindow *window) : m_window(window) { window->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose) {
            gone = gone || !m_window->isExposed();
            back = gone && m_window->isExposed();
        }
        return false;
    }
    QWindow *m_window;
    bool gone = false, back = false;
};

// A frameless window of the program with a control inside it.
struct WindowCase
{
    const char *name;
    std::function<QWidget *()> make;
    std::function<QWidget *(QWidget *)> control;   // the control checked
    std::function<QComboBox *(QWidget *)> combo;  // its drop-down, if it has one
    std::function<QPoint(QWidget *)> dragSpot;     // a spot that moves the window, in it
    std::function<bool(QWidget *)> show;           // true once it is up
};

// A window with a combo box below a free band (the spot to drag it by).
QWidget *windowWithCombo(QWidget *w)
{
    w->resize(360, 200);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(20, 60, 20, 20);
    auto *box = new QComboBox(w);
    box->setObjectName(QStringLiteral("box"));
    box->addItems({QStringLiteral("prvi"), QStringLiteral("drugi"), QStringLiteral("tretji")});
    layout->addWidget(box);
    layout->addStretch();
    return w;
}

QComboBox *comboOf(QWidget *w)
{
    return w->findChild<QComboBox *>(QStringLiteral("box"));
}

const std::vector<WindowCase> &windowCases()
{
    static const std::vector<WindowCase> cases = {
        // Frameless from its making, centred on the screen as it shows,
        // modal; moved by its top strip.
        {"password",
         [] { return static_cast<QWidget *>(new TFgeslo); },
         [](QWidget *w) { return static_cast<QWidget *>(static_cast<TFgeslo *>(w)->g2); },
         [](QWidget *) { return static_cast<QComboBox *>(nullptr); },
         [](QWidget *w) {
             const TToolStrip *strip = static_cast<TFgeslo *>(w)->TopStrip;
             return strip->Lcaption->mapTo(w, QPoint(20, strip->height() / 2));
         },
         [](QWidget *w) {
             static_cast<QDialog *>(w)->setModal(true);
             w->show();
             return comesUp(w);
         }},
        // Its caption taken while it is shown (hidden and shown again).
        {"captiontaken",
         [] { return windowWithCombo(new QWidget(nullptr, Qt::Window)); },
         [](QWidget *w) { return static_cast<QWidget *>(comboOf(w)); },
         comboOf,
         {},
         [](QWidget *w) {
             w->move(300, 200);
             w->show();
             if (!comesUp(w))
                 return false;
             if (w->windowFlags().testFlag(Qt::FramelessWindowHint)) // taken at an earlier showing
                 return true;
             ExposedAgain again(w->windowHandle());
             HideCaptionBar(w);
             return pumpUntil([&again] { return again.back; });
         }},
        // Shaped by the window chrome, put where the window manager likes;
        // moved by a free spot.
        {"chrome",
         [] {
             QWidget *w = windowWithCombo(new QWidget(nullptr, Qt::Window));
             new chrome::Shaper(w);
             return w;
         },
         [](QWidget *w) { return static_cast<QWidget *>(comboOf(w)); },
         comboOf,
         [](QWidget *w) { return QPoint(w->width() / 2, 30); },
         [](QWidget *w) {
             w->show();
             return comesUp(w);
         }},
    };
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<size_t> &info)
{
    return windowCases()[info.param].name;
}

struct FramelessWindowPlace : ::testing::TestWithParam<size_t>
{
    static void SetUpTestSuite() { startDesktop(true); }
    static void TearDownTestSuite() { desktop->stopWm(); }

    QTemporaryDir home;
    const WindowCase &c = windowCases()[GetParam()];
    std::unique_ptr<QWidget> main;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        FLOTAR_DESKTOP_READY(true);
        useProgramFolder(home);
        main = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        main->setGeometry(0, 0, 1280, 800);
        main->show();
        ASSERT_TRUE(pumpUntil([this] { return main->windowHandle()->isExposed(); }));
        window.reset(c.make());
        MakeToolWindowOf(window.get(), main.get());
    }
    void TearDown() override
    {
        window.reset();
        main.reset();
        resetAppDirForTests();
    }

    // Shown and mapped by the window manager: from then on the program and
    // the display agree where the control is (at the latest once the
    // program has heard what the display says).
    void expectControlWhereTheDisplayHasIt(const char *when)
    {
        QWidget *control = c.control(window.get());
        QRect program, display;
        const bool agree = pumpUntil([&] {
            program = placeByProgram(control);
            display = placeOnDisplay(control, window.get());
            return program == display;
        });
        EXPECT_TRUE(agree) << when << ": the program has the control at " << text(program)
                           << ", the display at " << text(display);
    }

    void showAndWait()
    {
        ASSERT_TRUE(c.show(window.get())) << "the window did not come up";
        ASSERT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    }
};

} // namespace

// The window manager maps the window anew at every showing.
TEST_P(FramelessWindowPlace, ShownAgainAndAgainTheProgramKnowsWhereItIs)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        showAndWait();
        expectControlWhereTheDisplayHasIt("shown");
        if (HasFailure())
            return;
        if (QComboBox *box = c.combo(window.get())) {
            // The list opens at its box: over it or right below it.
            box->showPopup();
            QWidget *list = box->view()->window();
            ASSERT_TRUE(pumpUntil([list] { return list->windowHandle() && list->windowHandle()->isExposed(); }));
            const QRect at = placeOnDisplay(list);
            const QRect boxAt = placeOnDisplay(box, window.get());
            EXPECT_TRUE(at.intersects(boxAt.adjusted(-4, -4, 4, 4)))
                << "the list opened at " << text(at) << ", its box is at " << text(boxAt);
            box->hidePopup();
            ASSERT_TRUE(pumpUntil([list] { return !list->windowHandle()->isExposed(); }));
        }
        // Gone, as the program has heard: the next showing starts afresh.
        window->hide();
        ASSERT_TRUE(pumpUntil([this] { return !window->windowHandle()->isExposed(); }));
    }
}

TEST_P(FramelessWindowPlace, MovedTheProgramKnowsWhereItIs)
{
    showAndWait();
    expectControlWhereTheDisplayHasIt("shown");

    if (c.dragSpot) {
        // Dragged by the user: pressed on its spot, the window follows the
        // mouse by as much as the mouse moves, and the program learns where
        // it ends.
        const QPoint start = placeOnDisplay(window.get()).topLeft();
        const QPoint press = start + c.dragSpot(window.get());
        const QPoint by(230, 150);
        PressHeard heard(window.get());
        mouseTo(press);
        mouse({QStringLiteral("mousedown"), QStringLiteral("1")});
        const bool pressed = pumpUntil([&] { return heard.heard; });
        // Small steps that do not reach the end, until the window manager
        // has taken the move.
        int step = 0;
        const bool following = pressed && pumpUntil([&] {
            mouseTo(press + QPoint(5 + step++ % 10, 5));
            return placeOnDisplay(window.get()).topLeft() != start;
        });
        mouseTo(press + by);
        mouse({QStringLiteral("mouseup"), QStringLiteral("1")});
        ASSERT_TRUE(pressed) << "the press did not reach the window";
        ASSERT_TRUE(following) << "the window did not follow the mouse";
        QPoint now;
        EXPECT_TRUE(pumpUntil([&] { return (now = placeOnDisplay(window.get()).topLeft()) == start + by; }))
            << "dragged by " << by.x() << ", " << by.y() << " from " << start.x() << ", " << start.y()
            << " the window ended at " << now.x() << ", " << now.y();
        expectControlWhereTheDisplayHasIt("dragged");
    }

    // Moved by the window manager (as a user's tool would).
    const QPoint to(210, 160);
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QString::number(windowId(window.get())), QString::number(to.x()),
         QString::number(to.y())});
    ASSERT_TRUE(pumpUntil([&] { return placeOnDisplay(window.get()).topLeft() == to; })) << "the window did not move";
    expectControlWhereTheDisplayHasIt("moved by the window manager");
}

INSTANTIATE_TEST_SUITE_P(Windows, FramelessWindowPlace, ::testing::Range<size_t>(0, 3), caseName);
