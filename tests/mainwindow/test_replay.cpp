// Track replay: the step delay and the timer's interval, a history of one
// row, pause and resume, a new start after the end and after a stop, the
// slider, the messages without a loaded history, and the slider position as
// record count - current row at every step.
#include "mainwindowfixture.h"

#include "formtag.h"
#include "picturebutton.h"
#include "projection.h"

#include <QLabel>
#include <QSlider>

using namespace flotar;

namespace {

// The newest fix of the test track; older fixes lie to the south of it.
const double kLat = 46.05, kLon = 14.5;

class Replay : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        FEarth1 = new TFEarth1;
        FEarth1->gis->resize(400, 300);
        Fzgodovina = new TFzgodovina;
        // Sets the history parameters for the whole demo day, so the history covers the fixes that
        // history() writes.
        f->par.setChecked(1, true);
        f->par.setParam(QStringLiteral("zdatum"), formatDate(fromDayCount(kDemoNow).date()));
        f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("0:00:00"));
        f->par.setParam(QStringLiteral("zurado"), QStringLiteral("23:59:59"));
        // The raster at zoom 17 with the track in its middle.
        double x = 0, y = 0;
        // At zoom 17, the raster origin is moved 200 px left and 150 px up from the track's pixel,
        // so the track sits in the middle of the 400x300 map.
        LatLonToPixel(17, kLat, kLon, x, y);
        FEarth1->State.RasterZoom = 17;
        FEarth1->State.RasterX0 = x - 200;
        FEarth1->State.RasterY0 = y - 150;
    }

    TClientDataSet *czg() const { return FEarth1->czg; }

    // n fixes a minute apart going north, newest first as the loader leaves them.
    void history(int n)
    {
        TClientDataSet *c = czg();
        // The fields and the index are added only on the first call; after that, Close and
        // CreateDataSet just empty the dataset again.
        c->Close();
        if (c->FieldCount() == 0) {
            c->AddField("uporabnik", FieldType::String, 20);
            c->AddField("cas", FieldType::DateTime);
            for (const char *name : {"y", "x", "yf", "xf", "dv", "ds"})
                c->AddField(name, FieldType::Float);
            c->AddIndex("1", "cas", "cas");
        }
        c->CreateDataSet();
        c->SetIndexName("1");
        for (int i = 0; i < n; ++i) {
            c->Append();
            c->FieldByName("uporabnik")->SetAsString("1001");
            // One minute is 60/86400 of a day, so row i lies i minutes before the demo's now, and
            // row 0 is the newest.
            c->FieldByName("cas")->SetAsDateTime(fromDayCount(kDemoNow - i * 60 / 86400.0));
            for (const char *name : {"y", "yf"})
                c->FieldByName(name)->SetAsFloat(kLat - 0.00005 * i);
            for (const char *name : {"x", "xf"})
                c->FieldByName(name)->SetAsFloat(kLon);
            c->FieldByName("dv")->SetAsFloat(30);
            c->FieldByName("ds")->SetAsFloat(10);
            c->Post();
        }
        c->First();
    }

    // The start button's tag is 1 while the replay is running.
    bool running() const { return Tag(f->sstart) == 1; }
    // One tick, and the slider shows the row it reached.
    void tick()
    {
        f->tsimulacijaTimer();
        // The slider must equal record count minus current row; for example, 20 rows with the
        // cursor on row 17 give 3.
        EXPECT_EQ(f->esim->value(), czg()->RecordCount() - czg()->RecNo());
    }
    void release(QWidget *w)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        // The condition never holds, so this runs the event loop for the timeout and lets the
        // release's handling finish.
        pumpUntil([] { return false; }, 30);
    }
};

} // namespace

TEST_F(Replay, StepDelayGivesTheIntervalOfTheNextWait)
{
    history(20);
    click(f->sstart);
    ASSERT_TRUE(running());
    // The delay chosen by the buttons takes effect only at the next tick.
    EXPECT_EQ(f->tsimulacija->interval(), 100); // the first wait is the one left from before
    struct Step
    {
        chrome::PictureButton *button;
        int clicks;
        int v;
        int intervalMs;
    };
    // Each click moves the delay by 5 within 0 to 50. A delay v gives a wait of v×10 ms, for
    // example 45 gives 450, except that 0 gives 1 ms.
    const Step steps[] = {
        {f->sdown, 1, 5, 50},     {f->sdown, 1, 0, 1},     {f->sdown, 1, 0, 1}, // not below 0
        {f->sup, 10, 50, 500},    {f->sup, 1, 50, 500},                         // not above 50
        {f->sdown, 1, 45, 450},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.v);
        for (int i = 0; i < s.clicks; ++i)
            click(s.button);
        EXPECT_EQ(f->sinterval->text(), QString::number(s.v));
        tick();
        EXPECT_EQ(f->tsimulacija->interval(), s.intervalMs);
        EXPECT_TRUE(f->tsimulacija->isActive());
    }
}

TEST_F(Replay, OneRowEndsAtTheFirstTick)
{
    history(1);
    click(f->sstart);
    // A history of one row gives the slider a maximum of 1.
    EXPECT_EQ(f->esim->maximum(), 1);
    EXPECT_TRUE(FEarth1->Replaying);
    EXPECT_EQ(f->sstart->pictureSetName(), QStringLiteral("ipause"));
    // Filled in so the check below can show that the end of the replay clears the time label.
    f->ltime->setText(QStringLiteral("x"));
    tick();
    EXPECT_FALSE(FEarth1->Replaying);
    EXPECT_FALSE(running());
    EXPECT_EQ(f->sstart->pictureSetName(), QStringLiteral("istart"));
    EXPECT_FALSE(f->tsimulacija->isActive());
    EXPECT_TRUE(f->ltime->text().isEmpty());
    EXPECT_NE(layer("Zgodovina"), nullptr); // the whole track again
}

TEST_F(Replay, PauseKeepsTheRowAndResumeGoesOnFromItWithANewMarker)
{
    history(8);
    // Tracking, the ON-LINE kind and the paused flag are set beforehand to show that starting the
    // replay resets all three.
    SetTag(f->LMainBtnTracking, 1);
    f->par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ON-LINE"));
    FEarth1->ReplayPaused = true;
    click(f->sstart);
    // Replay fixes the window: tracking off.
    EXPECT_EQ(Tag(f->LMainBtnTracking), 0);
    EXPECT_EQ(f->slim->idlePicture().cacheKey(), f->slim->downPicture().cacheKey());
    EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QStringLiteral("ZGODOVINA"));
    EXPECT_FALSE(FEarth1->ReplayPaused);
    EXPECT_EQ(czg()->RecNo(), 7); // from the oldest, drawn up to the next one
    // Each tick moves one row toward the newest, so three ticks go from row 7 to row 4 and draw
    // the marker.
    for (int i = 0; i < 3; ++i)
        tick();
    ASSERT_NE(FEarth1->MarkShapeUid, 0);
    const int paused = czg()->RecNo();
    EXPECT_EQ(paused, 4);

    // A second click pauses: the timer stops and the marker is removed, but the row and the replay
    // state stay.
    click(f->sstart);
    EXPECT_FALSE(running());
    EXPECT_FALSE(f->tsimulacija->isActive());
    EXPECT_EQ(FEarth1->MarkShapeUid, 0);
    EXPECT_EQ(czg()->RecNo(), paused);
    EXPECT_TRUE(FEarth1->Replaying);

    // Resuming steps one row on at once without a marker, and the next tick draws a new one.
    click(f->sstart);
    EXPECT_TRUE(running());
    EXPECT_EQ(czg()->RecNo(), paused - 1);
    EXPECT_EQ(FEarth1->MarkShapeUid, 0);
    tick();
    EXPECT_EQ(czg()->RecNo(), paused - 2);
    EXPECT_NE(FEarth1->MarkShapeUid, 0);
}

TEST_F(Replay, StartAfterTheEndOrAStopBeginsAtTheOldestFix)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "after a stop" : "after the end");
        history(4);
        click(f->sstart);
        if (stop) {
            tick();
            click(f->sstop);
            EXPECT_FALSE(running());
            EXPECT_FALSE(f->tsimulacija->isActive());
            // A stop leaves the cursor on row 1 but puts the slider at 0; this is not the rule
            // that tick() checks.
            EXPECT_EQ(czg()->RecNo(), 1);
            EXPECT_EQ(f->esim->value(), 0);
            EXPECT_TRUE(FEarth1->Replaying); // a stop leaves it set
        } else {
            // At most 10 ticks, so a replay that never ends fails the test instead of hanging it.
            for (int i = 0; i < 10 && FEarth1->Replaying; ++i)
                tick();
            ASSERT_FALSE(FEarth1->Replaying);
        }
        click(f->sstart);
        EXPECT_TRUE(running());
        // With 4 rows, a new start begins again at row 3, and one tick gives row 2 and a slider
        // value of 4 - 2 = 2.
        EXPECT_EQ(czg()->RecNo(), 3);
        tick();
        EXPECT_EQ(f->esim->value(), 2);
        click(f->sstop);
    }
}

TEST_F(Replay, SliderReleasedMovesTheReplayAndItsMaximumDoesNothing)
{
    history(10);
    click(f->sstart);
    click(f->sstart); // paused: the slider works all the same
    const int row = czg()->RecNo();
    // A release at the slider's maximum must neither move the cursor nor draw a marker.
    f->esim->setValue(f->esim->maximum());
    release(f->esim);
    EXPECT_EQ(czg()->RecNo(), row);
    EXPECT_EQ(FEarth1->MarkShapeUid, 0);

    f->esim->setValue(3);
    release(f->esim);
    // Row 7 (position 3): drawn up to it, then one step on.
    EXPECT_EQ(czg()->RecNo(), 5);
    EXPECT_NE(FEarth1->MarkShapeUid, 0);
}

TEST_F(Replay, StartAndStopWithoutALoadedHistorySaySo)
{
    const QString main5 = QStringLiteral("Simulacija|Simulacija je mogoča le ob pregledovanju zgodovine|main_5");
    const QString main7 = QStringLiteral("Simulacija|Izbrani gumb je aktiven le ob pregledovanju zgodovine|main_7");
    // The first pass leaves the history dataset unloaded; the second opens it with no rows. Both
    // must give the same two errors.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "no rows" : "not loaded");
        if (open)
            history(0);
        errors.clear();
        click(f->sstart);
        click(f->sstop);
        // Errors are recorded as title, text and key joined by "|"; start gives main_5 and stop
        // gives main_7.
        EXPECT_EQ(errors, (QStringList{main5, main7}));
        EXPECT_FALSE(running());
        EXPECT_FALSE(f->tsimulacija->isActive());
        EXPECT_FALSE(FEarth1->Replaying);
    }
}
