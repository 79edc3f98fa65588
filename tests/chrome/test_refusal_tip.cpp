// The tip that says why a field refused what was typed: it stands beside
// its field inside the field's window (below, above where there is no room
// below, else at a side), lets a click on its spot through to the control
// under it (a field takes the keyboard and the typing, a button its click)
// and goes when the user moves on.
#include "besidefield.h"
#include "refusaltip.h"
#include "ruleedit.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace flotar;

namespace {

// A window as the drivers' list lays out its edits: one under the other,
// "potrdi" under them.
struct Form
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *emso = new QLineEdit(window.get());
    QLineEdit *device = new QLineEdit(window.get());
    QLineEdit *name = new QLineEdit(window.get());
    QPushButton *save = new QPushButton(QStringLiteral("potrdi"), window.get());
    int saved = 0;

    Form()
    {
        auto *lay = new QVBoxLayout(window.get());
        lay->setSpacing(4);
        for (QWidget *w : {static_cast<QWidget *>(emso), static_cast<QWidget *>(device),
                           static_cast<QWidget *>(name), static_cast<QWidget *>(save)})
            lay->addWidget(w);
        BindRule(emso, FieldRule::text("emso", QStringLiteral("EMŠO"), 13));
        BindRule(name, FieldRule::text("name", QStringLiteral("ime"), 5));
        emso->setText(QStringLiteral("0504988500333"));
        QObject::connect(save, &QPushButton::clicked, [this] { ++saved; });
        window->resize(300, 160);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // One more character than the field takes: refused, told beside it.
    void overfill(QLineEdit *field)
    {
        field->setFocus();
        field->end(false);
        QTest::keyClick(field, Qt::Key_4);
    }
    // A click of the user at a spot of the window, as the window system
    // hands it over: to whatever is there.
    void clickAt(const QPoint &inWindow) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow); }
};

} // namespace

TEST(RefusalTip, StandsBesideItsFieldInsideTheWindow)
{
    const struct {
        const char *name;
        QRect field;
        QSize tip, window;
        const char *side;
    } cases[] = {
        {"room below", {10, 40, 120, 24}, {200, 20}, {300, 200}, "below"},
        {"the window's last field", {10, 170, 120, 24}, {200, 20}, {300, 200}, "above"},
        {"a tall tip in a low window", {10, 20, 100, 24}, {150, 40}, {400, 70}, "right"},
        {"a field at the right edge", {280, 20, 100, 24}, {250, 40}, {400, 70}, "left"},
        {"a field near the right edge", {250, 40, 40, 24}, {200, 20}, {300, 200}, "below"},
        {"a tip wider than the window", {10, 40, 120, 24}, {600, 20}, {300, 200}, "below"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect tip = RefusalTipPlace(c.field, c.tip, c.window);
        EXPECT_TRUE(QRect(QPoint(0, 0), c.window).contains(tip)) << tip.x() << "," << tip.y() << " " << tip.width();
        EXPECT_TRUE(beside(tip, c.field));
        const QString side = tip.top() > c.field.bottom()  ? QStringLiteral("below")
                             : tip.bottom() < c.field.top() ? QStringLiteral("above")
                             : tip.left() > c.field.right() ? QStringLiteral("right")
                                                            : QStringLiteral("left");
        EXPECT_EQ(side, QLatin1String(c.side));
    }
}

// The drivers' list: the EMŠO field refuses a 14th digit; its tip covers
// "ID privzete naprave" under it, and the click meant for that field gives
// it the keyboard, so "9999" goes there and EMŠO keeps its number. A tip
// over "potrdi" lets its click through too.
TEST(RefusalTip, AClickOnItsSpotReachesTheControlUnderIt)
{
    ensureApplication("test_refusal_tip");
    Form f;
    f.overfill(f.emso);
    QWidget *tip = ShownRefusalTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->parentWidget(), f.window.get());
    EXPECT_EQ(RefusalTipField(), f.emso);
    EXPECT_TRUE(beside(tip->geometry(), inWindow(f.emso)));
    const QRect over = tip->geometry() & inWindow(f.device);
    ASSERT_FALSE(over.isEmpty()) << "the tip does not cover the next field";
    EXPECT_EQ(QApplication::widgetAt(f.window->mapToGlobal(over.center())), f.device);

    f.clickAt(over.center());
    EXPECT_TRUE(f.device->hasFocus());
    EXPECT_EQ(ShownRefusalTip(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9999"));
    EXPECT_EQ(f.device->text(), QStringLiteral("9999"));
    EXPECT_EQ(f.emso->text(), QStringLiteral("0504988500333"));

    f.name->setText(QStringLiteral("Janez"));
    f.overfill(f.name);
    tip = ShownRefusalTip();
    ASSERT_NE(tip, nullptr);
    const QRect onButton = tip->geometry() & inWindow(f.save);
    ASSERT_FALSE(onButton.isEmpty()) << "the tip does not cover the button";
    f.clickAt(onButton.center());
    EXPECT_EQ(f.saved, 1);
}

TEST(RefusalTip, GoesWhenTheUserMovesOn)
{
    ensureApplication("test_refusal_tip");
    const struct {
        const char *name;
        std::function<void(Form &)> moveOn;
    } cases[] = {
        {"types on", [](Form &f) { QTest::keyClick(f.emso, Qt::Key_Backspace); }},
        {"clicks elsewhere", [](Form &f) { f.clickAt(inWindow(f.name).center()); }},
        {"the field loses the keyboard", [](Form &f) { f.device->setFocus(); }},
        {"the field goes", [](Form &f) { f.emso->hide(); }},
        {"the window goes", [](Form &f) { f.window->hide(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        f.overfill(f.emso);
        ASSERT_NE(ShownRefusalTip(), nullptr);
        c.moveOn(f);
        EXPECT_EQ(ShownRefusalTip(), nullptr);
    }

    // A key refused again is told again; the window moved, the tip stays
    // beside its field.
    Form f;
    f.overfill(f.emso);
    f.overfill(f.emso);
    QWidget *tip = ShownRefusalTip();
    ASSERT_NE(tip, nullptr);
    const QPoint fromField = tip->mapToGlobal(QPoint(0, 0)) - f.emso->mapToGlobal(QPoint(0, 0));
    f.window->move(f.window->pos() + QPoint(40, 30));
    ASSERT_EQ(ShownRefusalTip(), tip);
    EXPECT_EQ(tip->mapToGlobal(QPoint(0, 0)) - f.emso->mapToGlobal(QPoint(0, 0)), fromField);

    // Told as the field is left (the keyboard already elsewhere), it stays
    // to be read, until the next key.
    f.device->setFocus();
    TellRefusal(f.emso, QStringLiteral("EMŠO ima 13 številk."));
    ASSERT_NE(ShownRefusalTip(), nullptr);
    f.name->setFocus();
    EXPECT_NE(ShownRefusalTip(), nullptr);
    QTest::keyClick(f.name, Qt::Key_A);
    EXPECT_EQ(ShownRefusalTip(), nullptr);
}
