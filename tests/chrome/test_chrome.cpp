// The picture button draws the picture of its state and repaints on every
// change of its pictures or its Tag; the two-picture toggle keeps its state
// in the Tag that SetTag writes; the radio group's choice by index and the
// flat check box.
#include <gtest/gtest.h>

#include "chrome.h"
#include "formtag.h"
#include "flatcheckbox.h"
#include "picturebutton.h"
#include "radiogroup.h"
#include "testapp.h"

#include <QMouseEvent>
#include <QRadioButton>

#include <QApplication>

using namespace flotar;

namespace {

struct Chrome : ::testing::Test
{
    static void SetUpTestSuite()
    {
        ensureApplication("test_chrome");
    }
    // A solid 16 x 16 picture lets a test tell which picture was drawn from the colour of a single
    // pixel.
    static QPixmap filled(const QColor &c)
    {
        QPixmap p(16, 16);
        p.fill(c);
        return p;
    }
    // Renders the widget with grab and samples (8, 8), the centre of a 16 x 16 button.
    static QColor shown(QWidget *w) { return w->grab().toImage().pixelColor(8, 8); }
};

} // namespace

TEST_F(Chrome, PictureButtonDrawsThePictureOfItsState)
{
    chrome::PictureButton b;
    // The set carries a name and three pictures; the cases show red when up, green when pressed
    // and blue whenever disabled, pressed or not.
    b.setPictureSet({QStringLiteral("istart"), filled(Qt::red), filled(Qt::green), filled(Qt::blue)});
    b.resize(16, 16);
    EXPECT_EQ(b.pictureSetName(), QStringLiteral("istart"));
    struct Case
    {
        bool enabled, down;
        QColor colour;
    };
    for (const Case &c : {Case{true, false, Qt::red}, Case{true, true, Qt::green}, Case{false, false, Qt::blue},
                          Case{false, true, Qt::blue}}) {
        b.setEnabled(c.enabled);
        b.setDown(c.down);
        EXPECT_EQ(shown(&b), c.colour) << c.enabled << c.down;
    }
    // A window swaps the idle picture to show a state.
    b.setEnabled(true);
    b.setDown(false);
    // With the pressed picture set as idle, the enabled button that is up shows green.
    b.setIdlePicture(b.downPicture());
    EXPECT_EQ(shown(&b), QColor(Qt::green));

    // Without pictures: the drawn face and the caption.
    chrome::PictureButton caption;
    caption.setText(QStringLiteral("brez"));
    caption.resize(caption.sizeHint());
    // sizeHint leaves room for the whole caption, and a face is drawn even without pictures.
    EXPECT_GE(caption.width(), caption.fontMetrics().horizontalAdvance(QStringLiteral("brez")));
    EXPECT_NE(shown(&caption), QColor(Qt::transparent));
}

TEST_F(Chrome, TagsSwitchTogglesAndAreAnnouncedByPictureButtons)
{
    chrome::ToggleImage t;
    EXPECT_FALSE(t.isOn());
    // SetTag(1) turns the toggle on, and setOn(false) writes 0 back into the Tag, so either side
    // reflects the other.
    SetTag(&t, 1);
    EXPECT_TRUE(t.isOn());
    t.setOn(false);
    EXPECT_EQ(Tag(&t), 0);

    chrome::PictureButton b;
    QList<int> tags;
    QObject::connect(&b, &chrome::PictureButton::tagChanged, [&](int tag) { tags << tag; });
    // Each SetTag on a picture button is announced once with the new value, in order.
    SetTag(&b, 1);
    SetTag(&b, 0);
    EXPECT_EQ(tags, (QList<int>{1, 0}));
}

TEST_F(Chrome, MaskPictureShapesTheWindowWithoutItsMaskColour)
{
    // Yellow outside a 20 x 10 body at (5, 5).
    QImage picture(30, 20, QImage::Format_RGB32);
    // Yellow is the mask colour, so the shape keeps only the dark body from (5, 5) to (24, 14).
    picture.fill(QColor(255, 255, 0));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 25; ++x)
            picture.setPixelColor(x, y, QColor(20, 40, 80));
    QWidget window;
    window.resize(30, 20);
    chrome::Shaper shaper(&window);
    shaper.setMaskImage(picture, QColor(255, 255, 0));
    // The widget mask and the outline's polygon are each checked at a point inside the body and at
    // two yellow corners.
    for (const QRegion &shape : {window.mask(), QRegion(shaper.outline().toFillPolygon().toPolygon())}) {
        EXPECT_TRUE(shape.contains(QPoint(10, 10)));
        EXPECT_FALSE(shape.contains(QPoint(1, 1)));
        EXPECT_FALSE(shape.contains(QPoint(27, 17)));
    }
}

TEST_F(Chrome, RadioGroupIsChosenByIndexAndRenamedWithoutLosingTheChoice)
{
    chrome::RadioGroup g(QStringLiteral("oblika"));
    g.setItems({QStringLiteral("krog"), QStringLiteral("kvadrat")});
    // A fresh group has no choice, which reads as -1.
    EXPECT_EQ(g.itemIndex(), -1);
    QList<int> chosen;
    QObject::connect(&g, &chrome::RadioGroup::itemIndexChanged, [&](int i) { chosen << i; });
    g.setItemIndex(1);
    g.setItemText(1, QStringLiteral("square"));
    // Renaming an index beyond the items is ignored.
    g.setItemText(2, QStringLiteral("none such"));
    EXPECT_EQ(g.items(), (QStringList{QStringLiteral("krog"), QStringLiteral("square")}));
    EXPECT_EQ(g.itemIndex(), 1);
    // The user's click emits itemIndexChanged, while the earlier setItemIndex(1) did not, so the
    // list holds only 0.
    g.findChildren<QRadioButton *>().at(0)->click(); // the user
    EXPECT_EQ(g.itemIndex(), 0);
    EXPECT_EQ(chosen, QList<int>{0}); // setItemIndex tells nobody
    g.setItemIndex(-1);
    EXPECT_EQ(g.itemIndex(), -1);
    // Replacing the items clears the choice, and itemText out of range gives an empty text.
    g.setItems({QStringLiteral("vstop")});
    EXPECT_EQ(g.count(), 1);
    EXPECT_EQ(g.itemIndex(), -1);
    EXPECT_EQ(g.itemText(5), QString());
}

TEST_F(Chrome, FlatCheckBoxTogglesOnAClickOnItsTextAndShowsItsTick)
{
    chrome::FlatCheckBox c(QStringLiteral("vhod 1"));
    c.resize(c.sizeHint());
    const QImage off = c.grab().toImage();
    // The point is 3 pixels from the right edge on the caption, so the press and release below
    // test a click on the text.
    const QPointF onText(c.width() - 3, c.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, onText, c.mapToGlobal(onText), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onText, c.mapToGlobal(onText), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&c, &press);
    QApplication::sendEvent(&c, &release);
    EXPECT_TRUE(c.isChecked());
    // The checked state changes the drawn image, so the tick is visible.
    EXPECT_NE(c.grab().toImage(), off);
}
