// The speed gauge: the needle's angle for a speed, the odometer text, a call
// before the window exists, and the map's feed reaching it.
#include "fearth1.h"
#include "fstevec.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

using namespace flotar;

namespace {

// Runs once for the whole suite, before any test builds a window.
class Gauge : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication("test_gauge");
    }
    void TearDown() override
    {
        // Deletes the global window and nulls it. The next test can then assert it starts with no
        // window, and SetGauge calls made before construction find none.
        delete Fstevec;
        Fstevec = nullptr;
    }
};

TEST_F(Gauge, BeforeTheWindowExistsNothingHappens)
{
    ASSERT_EQ(Fstevec, nullptr);
    TFstevec::SetGauge(QStringLiteral("1000"), 50);
    Fstevec = new TFstevec;
    // A window made after the call still shows its starting state, -163 and "0", so the earlier
    // call left nothing behind.
    EXPECT_DOUBLE_EQ(Fstevec->NeedleAngle(), -163);
    EXPECT_EQ(Fstevec->Espeed->text(), QStringLiteral("0"));
}

TEST_F(Gauge, NeedleTurnsByTheDialsConstantWithoutLimit)
{
    Fstevec = new TFstevec;
    // The cases follow angle = 48 - speed*211/130. For example, 100 gives 48 - 162.307692 =
    // -114.307692 and 130 gives -163. Nothing clamps, so -10 gives 64.23 and 200 gives -276.62.
    const struct
    {
        double speed, angle;
    } cases[] = {
        {0, 48}, {100, -114.307692}, {130, -162.9999996}, {-10, 64.2307692}, {200, -276.615384},
    };
    for (const auto &c : cases) {
        TFstevec::SetGauge(QStringLiteral("123456"), c.speed);
        EXPECT_NEAR(Fstevec->NeedleAngle(), c.angle, 1e-9) << c.speed;
    }
    EXPECT_EQ(Fstevec->Espeed->text(), QStringLiteral("123456"));
}

TEST_F(Gauge, TheMapFeedsTheGaugeAndTheCloseButtonHidesIt)
{
    Fstevec = new TFstevec;
    Fstevec->show();
    // Asserted first, so an unset hook fails the test instead of calling an empty function.
    ASSERT_TRUE(TFEarth1::GaugeHook);
    TFEarth1::GaugeHook(QStringLiteral("98765"), 100);
    EXPECT_NEAR(Fstevec->NeedleAngle(), -114.307692, 1e-9);
    EXPECT_EQ(Fstevec->Espeed->text(), QStringLiteral("98765"));

    int hidden = 0;
    // Counts hidden signals to show that the close button emits it exactly once.
    QObject::connect(Fstevec, &TFstevec::hidden, [&hidden] { ++hidden; });
    Fstevec->btncloseClick();
    EXPECT_FALSE(Fstevec->isVisible());
    EXPECT_EQ(hidden, 1);
}

} // namespace
