// The demo's look-up of controls by name: a click in the middle of what it
// answers reaches the named control (not a namesake in a docked program
// window or in another window), a control out of sight is refused, and the
// socket answers only when the demo names one.
#include "demoprobe.h"

#include "formtag.h"
#include "langhooks.h"
#include "pumpuntil.h"
#include "testapp.h"

#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace flotar;

namespace {

// The look-up's answer taken apart: whether it began with "ok", the window it names and the
// rectangle in that window's coordinates.
struct Place
{
    bool ok = false;
    WId window = 0;
    QRect rect;
};

// Splits the answer at spaces; window and rectangle are filled only when there are exactly six
// words, so "ok 42 10 20 80 30" gives window 42 and an 80x30 rectangle at (10,20), while an "ok"
// of another length keeps ok true with window 0, which hit() then refuses.
Place ask(const QString &request)
{
    const QStringList a = DemoProbeAnswer(request).split(QLatin1Char(' '));
    Place p;
    p.ok = a.value(0) == QLatin1String("ok");
    if (p.ok && a.size() == 6)
        p = {true, WId(a[1].toULongLong()), QRect(a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toInt())};
    return p;
}

// A window with a control "ok" of its own, a docked program window that has
// one of that name too (made first, so found first), two tab pages, a grid,
// a tree, a toggle, and a tool window of its own.
struct ProbeWindow
{
    QWidget win;
    QWidget *docked, *dockedOk, *ok, *pageA, *pageB, *toggle;
    QLineEdit *editA, *editB;
    QTabWidget *tabs;
    QTableWidget *grid;
    QTreeWidget *tree;
    // A Qt::Tool child is a top-level window of its own, so its "toolOnly" button lies outside Win
    // and a look-up through Win must refuse it.
    QWidget tool;

    ProbeWindow()
    {
        win.setObjectName(QStringLiteral("Win"));
        win.setGeometry(20, 20, 700, 520);
        docked = named(new QWidget(&win), "Docked");
        // Docked is created before Win's own "ok", so a plain search would meet its "ok" first;
        // "rect Win ok" must still reach Win's button, and the docked one is reached only as "Win
        // Docked/ok" or through "Docked".
        MarkProgramWindow(docked);
        docked->setGeometry(400, 10, 200, 60);
        dockedOk = named(new QPushButton(QStringLiteral("docked"), docked), "ok");
        dockedOk->setGeometry(10, 10, 80, 30);
        ok = named(new QPushButton(QStringLiteral("ok"), &win), "ok");
        ok->setGeometry(10, 10, 80, 30);
        tabs = named(new QTabWidget(&win), "tabs");
        tabs->setGeometry(10, 60, 300, 150);
        pageA = named(new QWidget, "PageA");
        pageB = named(new QWidget, "PageB");
        editA = named(new QLineEdit(pageA), "editA");
        editB = named(new QLineEdit(pageB), "editB");
        tabs->addTab(pageA, QStringLiteral("first"));
        tabs->addTab(pageB, QStringLiteral("a much longer second"));
        grid = named(new QTableWidget(3, 2, &win), "grid");
        grid->setGeometry(10, 230, 300, 150);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        tree = named(new QTreeWidget(&win), "tree");
        tree->setGeometry(330, 230, 200, 200);
        auto *a = new QTreeWidgetItem(tree, {QStringLiteral("a")});
        new QTreeWidgetItem(a, {QStringLiteral("a1")});
        new QTreeWidgetItem(a, {QStringLiteral("a2")});
        new QTreeWidgetItem(tree, {QStringLiteral("b")});
        tree->expandAll();
        toggle = named(new QWidget(&win), "toggle");
        toggle->setGeometry(10, 400, 20, 20);
        // Read back by "tag Win toggle" as "ok 1".
        SetTag(toggle, 1);
        tool.setParent(&win, Qt::Tool);
        tool.setObjectName(QStringLiteral("Tool"));
        named(new QPushButton(QStringLiteral("tool"), &tool), "toolOnly");
        win.show();
        tool.show();
    }

    // Returns the pointer with its own type, so a widget is made, named and kept in one
    // expression.
    template <class W>
    static W *named(W *w, const char *name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // The widget of the window under the middle of p, and that point in it.
    QWidget *hit(const Place &p, QPoint *at = nullptr) const
    {
        // Answers for another window or refused answers give no widget; childAt gives the deepest
        // child under the middle, and mapFrom turns that point into the child's coordinates for
        // tabAt and itemAt.
        if (!p.ok || p.window != win.winId())
            return nullptr;
        const QPoint mid = p.rect.center();
        QWidget *w = win.childAt(mid);
        if (w && at)
            *at = w->mapFrom(&win, mid);
        return w;
    }
};

} // namespace

TEST(DemoProbe, AnswersTheNamedControlsPlaceAndRefusesWhatIsOutOfSight)
{
    ensureApplication("test_demo_probe");
    ProbeWindow f;
    // Controls out of sight are refused, so the cases run only once both windows are shown.
    ASSERT_TRUE(pumpUntil([&] { return f.win.isVisible() && f.tool.isVisible(); }));

    // A click reaches a control when it lands on the control itself or on any of its children,
    // such as a line edit's inner parts.
    const auto inside = [](QWidget *w, QWidget *target) { return w && (w == target || target->isAncestorOf(w)); };
    const struct
    {
        const char *request;
        std::function<bool(const Place &)> check;
    } cases[] = {
        {"window Win", [&](const Place &p) { return p.window == f.win.winId() && p.rect.size() == f.win.size(); }},
        {"rect Win ok", [&](const Place &p) { return inside(f.hit(p), f.ok); }},
        {"rect Win Docked/ok", [&](const Place &p) { return inside(f.hit(p), f.dockedOk); }},
        {"rect Docked ok", [&](const Place &p) { return inside(f.hit(p), f.dockedOk); }},
        {"rect Win editA", [&](const Place &p) { return inside(f.hit(p), f.editA); }},
        {"tab Win PageB",
         [&](const Place &p) {
             QPoint at;
             auto *bar = qobject_cast<QTabBar *>(f.hit(p, &at));
             // The middle of the answer must lie on the tab bar and on tab index 1, which is
             // PageB.
             return bar && bar->tabAt(at) == 1;
         }},
        {"cell Win grid r2c1",
         [&](const Place &p) {
             QPoint at;
             // r2c1 is row 2, column 1; the point is in viewport coordinates, which itemAt
             // expects.
             return f.hit(p, &at) == f.grid->viewport() && f.grid->itemAt(at) == f.grid->item(2, 1);
         }},
        {"line Win tree 2",
         [&](const Place &p) {
             QPoint at;
             return f.hit(p, &at) == f.tree->viewport() && f.tree->itemAt(at)->text(0) == QLatin1String("a2");
         }},
        {"rect Win editB", [](const Place &p) { return !p.ok; }},    // its page is not shown
        {"rect Win toolOnly", [](const Place &p) { return !p.ok; }}, // another window's
        {"line Win tree 4", [](const Place &p) { return !p.ok; }},
        {"cell Win grid nothing", [](const Place &p) { return !p.ok; }},
        {"window Nobody", [](const Place &p) { return !p.ok; }},
    };
    for (const auto &c : cases) {
        const QString request = QString::fromLatin1(c.request);
        // On a failure the raw answer is printed beside the request.
        EXPECT_TRUE(c.check(ask(request))) << c.request << ": " << DemoProbeAnswer(request).toStdString();
    }

    EXPECT_EQ(DemoProbeAnswer(QStringLiteral("tag Win toggle")), QStringLiteral("ok 1"));
    f.editA->setText(QStringLiteral("typed text"));
    EXPECT_EQ(DemoProbeAnswer(QStringLiteral("text Win editA")), QStringLiteral("ok typed text"));

    // The keyboard: in the field it was given to, not in another.
    QApplication::setActiveWindow(&f.win);
    f.editA->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == f.editA; }));
    // editA holds the keyboard, so naming it answers "ok"; tabs contains it and answers with an
    // "ok" start, while the button "ok" does not.
    EXPECT_EQ(DemoProbeAnswer(QStringLiteral("focus Win editA")), QStringLiteral("ok"));
    EXPECT_TRUE(DemoProbeAnswer(QStringLiteral("focus Win tabs")).startsWith(QLatin1String("ok")));
    EXPECT_FALSE(DemoProbeAnswer(QStringLiteral("focus Win ok")).startsWith(QLatin1String("ok")));

    // A popup menu's item, by the menu's name or in any shown menu; none
    // once the menu is gone.
    QMenu menu;
    menu.setObjectName(QStringLiteral("menu"));
    menu.addAction(QStringLiteral("first"));
    QAction *second = menu.addAction(QStringLiteral("second"));
    second->setObjectName(QStringLiteral("act"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(pumpUntil([&] { return menu.isVisible(); }));
    // "-" in place of a menu name searches every shown menu; both forms must give the menu's own
    // window and the action "act".
    for (const char *request : {"item menu act", "item - act"}) {
        const Place p = ask(QString::fromLatin1(request));
        ASSERT_TRUE(p.ok && p.window == menu.winId()) << request;
        EXPECT_EQ(menu.actionAt(p.rect.center()), second) << request;
    }
    menu.hide();
    // Once the menu is hidden its items are out of sight and refused.
    EXPECT_FALSE(ask(QStringLiteral("item menu act")).ok);
}

TEST(DemoProbe, ListensOnlyOnTheSocketTheDemoNames)
{
    ensureApplication("test_demo_probe");
    qunsetenv("FLOTAR_DEMO_PROBE");
    // Without the variable no socket is opened.
    EXPECT_FALSE(DemoProbe().listening());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("probe"));
    qputenv("FLOTAR_DEMO_PROBE", name.toLocal8Bit());
    DemoProbe probe;
    // The name is read when the probe is made: it keeps listening after the variable is removed.
    qunsetenv("FLOTAR_DEMO_PROBE");
    ASSERT_TRUE(probe.listening());

    QWidget win;
    win.setObjectName(QStringLiteral("Win"));
    win.show();
    QLocalSocket s;
    s.connectToServer(name);
    ASSERT_TRUE(pumpUntil([&] { return s.state() == QLocalSocket::ConnectedState; }));
    s.write("window Win\n");
    ASSERT_TRUE(pumpUntil([&] { return s.canReadLine(); }));
    // A window's own rectangle starts at 0 0 and has its full size, so the reply is "ok <window
    // id> 0 0 <width> <height>".
    EXPECT_EQ(QString::fromUtf8(s.readLine()).trimmed(),
              QStringLiteral("ok %1 0 0 %2 %3").arg(win.winId()).arg(win.width()).arg(win.height()));
}
