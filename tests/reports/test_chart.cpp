// The charts window over histories fetched from the stand-in service: the gap
// rule, the digital series, the analog panes and their selectors, follow mode,
// the point click, and the record-detail window.
#include "chartfixture.h"
#include "chartview.h"
#include "chrome.h"
#include "formtag.h"
#include "fstevec.h"
#include "picturebutton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QChart>
#include <QApplication>
#include <QMouseEvent>
#include <QDateTimeAxis>
#include <QChartView>
#include <QXYSeries>

using namespace flotar;
using namespace flotar::testing;

namespace {

// Settings with one analog input and a name for digital input 1 but no digital series switched on.
// The digital pane then holds one flat placeholder series (see the digital test), so tests that
// only look at the analog panes or at clicks use this.
const QString kNoDigital = QStringLiteral("ancnt=1\r\nevh1=kontakt\r\n");

// Returns the series' time vector by value, so EXPECT_EQ compares and prints the whole vector on a
// mismatch.
std::vector<qint64> times(const ChartSerie &s)
{
    return s.t;
}

// An empty subclass, so every test below is reported under the Chart name while sharing the
// fixture's set-up and tear-down.
class Chart : public ChartFixture
{
};

// Gap rule, traced for G90. From 10:00:00 the next row is 90 s away, more than 60, so a point goes
// at 10:00:05. The check repeats from each new point and adds 10:00:10 up to 10:00:30, where it
// stops because 10:01:30 is then exactly 60 s away. G61 gets one point, with 56 s left after it.
// G60 gets none, since exactly a minute is not more than one.
TEST_F(Chart, GapsGetZeroPointsEveryFiveSecondsWhileMoreThanAMinuteIsLeft)
{
    struct Case
    {
        const char *device;
        std::vector<const char *> rows;
        std::vector<const char *> zeros; // the gap points, in order
    };
    const Case cases[] = {
        {"G90", {"10:00:00", "10:01:30"}, {"10:00:05", "10:00:10", "10:00:15", "10:00:20", "10:00:25", "10:00:30"}},
        {"G61", {"10:00:00", "10:01:01"}, {"10:00:05"}},
        {"G60", {"10:00:00", "10:01:00"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        const QString device = QString::fromLatin1(c.device);
        for (const char *t : c.rows)
            addFixes(device, {{t, 50, 300, 1, 0}});
        // Two analog inputs, so pane 2 shows z unscaled and pane 3 shows analog input 2 times anf2
        // (here 0). One digital series is switched on.
        setDevice(device, QStringLiteral("ancnt=2\r\ncvh1=1\r\nanf2=2\r\n"));
        chart(device);
        // GapPoints counts only the inserted points, not the two real rows.
        EXPECT_EQ(Fchart->GapPoints(), int(c.zeros.size()));
        // Expected times: the first row, the gap points in order, then the last row. All four
        // panes share this one time axis.
        std::vector<qint64> expected{ms(c.rows.front())};
        for (const char *z : c.zeros)
            expected.push_back(ms(z));
        expected.push_back(ms(c.rows.back()));
        for (int pane = 0; pane < 4; ++pane)
            EXPECT_EQ(times(serie(pane)), expected) << "pane " << pane;
        // With two rows, every index but the first and the last is a gap point. The analog panes
        // drop to zero there, while the digital series repeats its previous value.
        for (size_t i = 1; i + 1 < expected.size(); ++i) {
            EXPECT_EQ(serie(0).y[i], 0);
            EXPECT_EQ(serie(1).y[i], 1) << "the digital line keeps its last value";
            EXPECT_EQ(serie(2).y[i], 0);
            EXPECT_EQ(serie(3).y[i], 0);
        }
        // After a build the window remembers the newest real row (not a gap point) and its device.
        EXPECT_EQ(Fchart->LastTime(), ms(c.rows.back()));
        EXPECT_EQ(Fchart->LastDevice(), device);
    }
}

// With kNoDigital nothing is switched on, yet pane 1 keeps one series named from evh1, on the
// right axis. It stays flat at 0.001 although the switch fields change between the rows.
// DigitalCount is -1 here and 1 with the two series below, so it holds the last used index.
TEST_F(Chart, DigitalSeriesFollowTheSwitchesWithTheirOffsets)
{
    addFixes(QStringLiteral("D1"), {{"08:00:00", 10, 0, 1, 1, 1, 1}, {"08:00:10", 10, 0, 0, 0, 0, 0}});

    setDevice(QStringLiteral("D1"), kNoDigital);
    chart(QStringLiteral("D1"));
    ASSERT_EQ(Fchart->Chart.panes[1].series.size(), 1u);
    EXPECT_EQ(serie(1).legend, QStringLiteral("kontakt [dig.] "));
    EXPECT_TRUE(serie(1).rightAxis);
    EXPECT_EQ(serie(1).y, (std::vector<double>{0.001, 0.001}));
    EXPECT_EQ(Fchart->Chart.DigitalCount, -1);

    // Rebuild over the already copied rows after switching on digital input 2 and output 1. The
    // indexes go in that order (DigIn2 0, DigOut1 1), and DigIn1 stays -1. Each series is lifted
    // by its own offset: index 0 reads 1.01 when on and index 1 reads 1.02. Off, index 1 reads
    // 0.02, so two lines in the same state never coincide.
    setDevice(QStringLiteral("D1"), QStringLiteral("cvh2=1\r\nciz1=1\r\nevh2=vrata\r\neiz1=rele\r\n"));
    Fchart->BuildChart(Fchart->cgraf);
    const ChartModel &m = Fchart->Chart;
    EXPECT_EQ(m.DigitalIndex[DigIn2], 0);
    EXPECT_EQ(m.DigitalIndex[DigOut1], 1);
    EXPECT_EQ(m.DigitalIndex[DigIn1], -1);
    EXPECT_EQ(m.DigitalCount, 1);
    EXPECT_EQ(serie(1, 0).legend, QStringLiteral("vrata [dig.] "));
    EXPECT_DOUBLE_EQ(serie(1, 0).y[0], 1.01);
    EXPECT_DOUBLE_EQ(serie(1, 1).y[0], 1.02);
    EXPECT_DOUBLE_EQ(serie(1, 1).y[1], 0.02);
    // The view shows the same series on the digital axes.
    const auto shown = Fchart->AdvChartView2->paneSeries(1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->name(), QStringLiteral("rele [dig.] "));
    EXPECT_DOUBLE_EQ(shown[1]->at(0).y(), 1.02);
}

// Rows: z 300/310, averaging field povp 280/290, anal2 22/24, fuel text "12.5" then "nič". Traced:
// anf1=2 doubles z in pane 2 (600, 620). With averaging on, pane 2 doubles povp instead (560,
// 580). cgraf3 index 1 shows speed unscaled. cgraf1 index 5 plots fuel, with 0 for the non-number.
// With two inputs, pane 2 takes z unscaled and pane 3 takes anal2 × 0.5 (11, 12).
TEST_F(Chart, AnalogPanesFollowTheInputCountTheSelectorsAndAveraging)
{
    addFixes(QStringLiteral("A1"), {{"09:00:00", 40, 300, 0, 0, 0, 0, 11, 22, 280, "12.5"},
                                    {"09:00:30", 60, 310, 0, 0, 0, 0, 13, 24, 290, "nič"}});
    struct Case
    {
        const char *params;
        int cgraf1, cgraf3;
        bool averaging;
        std::vector<double> pane0, pane2, pane3;
        // The pane heights add up to 100 in both layouts. With one analog input, pane 3 shrinks to
        // 1.
        std::array<int, 4> heights;
    };
    const Case cases[] = {
        // One analog input, nothing chosen: speed, and z times its factor.
        {"ancnt=1\r\nanf1=2\r\n", -1, -1, false, {40, 60}, {600, 620}, {}, {35, 15, 49, 1}},
        {"ancnt=1\r\nanf1=2\r\n", -1, -1, true, {40, 60}, {560, 580}, {}, {35, 15, 49, 1}},
        // "hitrost [km/h] - gps" on graph 3: speed without the factor.
        {"ancnt=1\r\nanf1=2\r\n", -1, 1, false, {40, 60}, {40, 60}, {}, {35, 15, 49, 1}},
        // Fuel as text: a number plots, anything else 0.
        {"ancnt=1\r\n", 5, 0, false, {12.5, 0}, {300, 310}, {}, {35, 15, 49, 1}},
        // Two analog inputs: z as it is, analog input 2 times its factor below.
        {"ancnt=2\r\nanf1=2\r\nanf2=0.5\r\n", 1, -1, false, {300, 310}, {300, 310}, {11, 12}, {35, 10, 30, 25}},
    };
    // The device row exists before the hand-over, and the rows are copied only once. Each case
    // then rewrites only the settings and the selectors and builds over the same copy.
    setDevice(QStringLiteral("A1"), QString());
    Fchart->CopyHistory(*history(QStringLiteral("A1")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        setDevice(QStringLiteral("A1"), QString::fromLatin1(c.params));
        Fchart->cgraf1->setCurrentIndex(c.cgraf1);
        Fchart->cgraf3->setCurrentIndex(c.cgraf3);
        // BtnpovpClick toggles averaging and builds by itself, so it is clicked only when the
        // state must change. Averaging is switched on in the second case and switched off again in
        // the third.
        if (Fchart->Btnpovp->isOn() != c.averaging)
            Fchart->BtnpovpClick(); // builds
        else
            Fchart->BuildChart(Fchart->cgraf);
        EXPECT_EQ(serie(0).y, c.pane0);
        EXPECT_EQ(serie(2).y, c.pane2);
        EXPECT_EQ(serie(3).y, c.pane3);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Fchart->Chart.panes[size_t(i)].height, c.heights[size_t(i)]);
        // Pane 3's legend shows exactly when the pane holds points, which here means two analog
        // inputs.
        EXPECT_EQ(Fchart->Chart.panes[3].legendVisible, c.pane3.size() > 0);
    }
}

TEST_F(Chart, LegendsComeFromTheSettingsUntilPrikaziThenFromTheSelectors)
{
    addFixes(QStringLiteral("L1"), {{"09:00:00", 40, 300}});
    // Analog names and units from the settings, which the legends show as "name [unit]".
    const QString names = QStringLiteral("an1=obrati\r\nanem1=rpm\r\nan2=tlak\r\nanem2=bar\r\n");
    struct Case
    {
        const char *ancnt;
        bool prikazi;
        const char *pane0, *pane2, *pane3;
    };
    // Pane 3's legend shows only with two analog inputs, but has its text either way.
    const Case cases[] = {
        {"ancnt=2\r\n", false, "obrati [rpm]", "obrati [rpm]", "tlak [bar]"},
        {"ancnt=1\r\n", false, "obrati [rpm]", "obrati [rpm]", "tlak [bar]"},
        {"ancnt=2\r\n", true, "višina [m] - gps", "temperatura [st.C] - 1-Wire", "temperatura [st.C] - 1-Wire"},
        {"ancnt=1\r\n", true, "višina [m] - gps", "temperatura [st.C] - 1-Wire", "temperatura [st.C] - 1-Wire"},
    };
    // Built once, then the selectors are set: index 1 (altitude) on graph 1 and index 13 (a 1-Wire
    // temperature) on graph 3. A plain rebuild keeps the settings' names. Button1Click sets
    // SelectorLegends, and the selector texts take over.
    chart(QStringLiteral("L1"));
    Fchart->cgraf1->setCurrentIndex(1);
    Fchart->cgraf3->setCurrentIndex(13);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ancnt) + (c.prikazi ? " prikaži" : ""));
        // The input count is prefixed to the same names. With one input, pane 3 still carries
        // "tlak [bar]", but its legend is hidden.
        setDevice(QStringLiteral("L1"), QString::fromLatin1(c.ancnt) + names);
        if (c.prikazi)
            Fchart->Button1Click();
        else
            Fchart->BuildChart(Fchart->cgraf);
        EXPECT_EQ(Fchart->SelectorLegends, c.prikazi);
        EXPECT_EQ(serie(0).legend, QString::fromUtf8(c.pane0));
        EXPECT_EQ(serie(2).legend, QString::fromUtf8(c.pane2));
        EXPECT_EQ(serie(3).legend, QString::fromUtf8(c.pane3));
        EXPECT_EQ(Fchart->AdvChartView2->legendVisible(3), QByteArray(c.ancnt) == "ancnt=2\r\n");
        // The widget's first series in pane 0 carries the same name as the model's.
        EXPECT_EQ(Fchart->AdvChartView2->paneSeries(0).at(0)->name(), QString::fromUtf8(c.pane0));
    }
}

// Worked numbers: the rows 07:00:00 and 07:05:00 are 300 s apart. Gap points go every 5 s while
// more than 60 s remain, from 07:00:05 through 07:04:00. That gives 240 / 5 = 48.
TEST_F(Chart, FollowModeAppendsNewerRowsOfTheSameDeviceAndRebuildsForAnother)
{
    setDevice(QStringLiteral("F1"), QStringLiteral("ancnt=2\r\nanf2=10\r\nciz2=1\r\n"));
    addFixes(QStringLiteral("F1"), {{"07:00:00", 30, 200, 0, 0, 0, 1, 0, 5}, {"07:05:00", 40, 210, 0, 0, 0, 1, 0, 6}});
    Fchart->cgraf1->setCurrentIndex(1); // z on graph 1
    chart(QStringLiteral("F1"));
    const int built = serie(0).size();
    EXPECT_EQ(Fchart->GapPoints(), 48);

    // Without follow mode a new history changes nothing on the chart.
    addFixes(QStringLiteral("F1"), {{"07:05:10", 50, 220, 0, 0, 0, 0, 0, 7}, {"07:05:20", 55, 230, 0, 0, 0, 1, 0, 8}});
    // Follow mode is off: the copied history holds the new rows, but the drawn series keep their
    // size.
    Fchart->CopyHistory(*history(QStringLiteral("F1")));
    EXPECT_EQ(serie(0).size(), built);

    Fchart->cupdateClick();
    ASSERT_TRUE(Fchart->cupdate->isOn());
    // With follow mode on, the same hand-over appends only the two rows after the last drawn one.
    // They are 10 s apart, so no gap points are added and GapPoints stays 48.
    Fchart->CopyHistory(*history(QStringLiteral("F1")));
    // Only the two newer rows, each series with the value a build gives it.
    EXPECT_EQ(serie(0).size(), built + 2);
    EXPECT_EQ(serie(0).y.back(), 230);              // z, as graph 1 says
    EXPECT_DOUBLE_EQ(serie(1).y.back(), 1.03);      // output 2
    EXPECT_EQ(serie(2).y.back(), 230);              // z without a factor (two inputs)
    // anal2 of 8 times anf2 of 10.
    EXPECT_EQ(serie(3).y.back(), 80);               // analog input 2 times 10
    EXPECT_EQ(Fchart->LastTime(), ms("07:05:20"));
    EXPECT_EQ(Fchart->GapPoints(), 48);
    // With fewer than 250 points, the visible range starts at the first point and ends beyond the
    // last row, leaving room ahead.
    const ChartRange shown = Fchart->AdvChartView2->visibleRange();
    EXPECT_EQ(shown.from, serie(0).t.front()) << "fewer than 250 points: from the first";
    EXPECT_GT(shown.to, ms("07:05:20"));

    // Another device's history is built anew.
    setDevice(QStringLiteral("F2"), QStringLiteral("ancnt=1\r\n"));
    addFixes(QStringLiteral("F2"), {{"12:00:00", 70, 100}});
    Fchart->CopyHistory(*history(QStringLiteral("F2")));
    EXPECT_EQ(Fchart->LastDevice(), QStringLiteral("F2"));
    EXPECT_EQ(serie(0).size(), 1);
    EXPECT_EQ(Fchart->GapPoints(), 0);
}

TEST_F(Chart, HistoryHandOverCopiesTheMapsHistoryAndKeepsTheGridRow)
{
    addFixes(QStringLiteral("H1"), {{"06:00:00", 5}, {"06:00:10", 6}, {"06:00:20", 7}});
    setDevice(QStringLiteral("H1"), kNoDigital);
    // The detail window is bound to cgraf first, so it follows cgraf's current row.
    Fgraf->SetDataSet(Fchart->cgraf);
    // The reply goes through the main window's loader, which copies it into the map's history and
    // on into the chart's cgraf.
    historyReply(QStringLiteral("H1"));
    TClientDataSet *cgraf = Fchart->cgraf;
    ASSERT_EQ(cgraf->RecordCount(), 3);
    EXPECT_EQ(cgraf->IndexName(), QStringLiteral("1")) << "oldest first";
    EXPECT_EQ(cgraf->FieldByName(QStringLiteral("dv"))->AsFloat(), 5);
    // Every row has its record id, in the grid and in the detail window.
    const int idColumn = 0;
    ASSERT_EQ(Fchart->dgraf->columns().at(idColumn).field, QStringLiteral("ID"));
    QSet<QString> ids;
    for (int row = 0; row < 3; ++row)
        ids << Fchart->dgraf->data(Fchart->dgraf->index(row, idColumn)).toString();
    EXPECT_EQ(ids.size(), 3);
    EXPECT_FALSE(ids.contains(QString()));
    // Record numbers count from 1. Record 2 is the 06:00:10 row (dv 6), which the grid shows as
    // row 1.
    cgraf->SetRecNo(2);
    const QString id = cgraf->FieldByName(QStringLiteral("ID"))->AsString();
    EXPECT_EQ(Fgraf->Edit(QStringLiteral("ID"))->text(), id);

    // A tracking reply brings the newer row; the user's row stays current,
    // with the id it had.
    addFixes(QStringLiteral("H1"), {{"06:00:30", 8}});
    // The tracking reply asks only for rows after 06:00:20. Just the 06:00:30 row arrives, and it
    // is appended as the fourth record.
    historyReply(QStringLiteral("H1"), QStringLiteral("10.03.2026 06:00:20"));
    ASSERT_EQ(cgraf->RecordCount(), 4);
    EXPECT_EQ(cgraf->RecNo(), 2);
    EXPECT_EQ(cgraf->FieldByName(QStringLiteral("ID"))->AsString(), id);
    EXPECT_EQ(cgraf->FieldByName(QStringLiteral("dv"))->AsFloat(), 6);
    EXPECT_EQ(Fchart->griddata->currentIndex().row(), 1);
    EXPECT_EQ(Fgraf->Edit(QStringLiteral("ID"))->text(), id);
    // Tag is back at 0 after the append; 1 marks the rows as being refilled (see the point-click
    // test).
    EXPECT_EQ(cgraf->Tag(), 0);
    for (int row = 0; row < 4; ++row)
        ids << Fchart->dgraf->data(Fchart->dgraf->index(row, idColumn)).toString();
    EXPECT_EQ(ids.size(), 4) << "the old rows keep their ids, the new one has its own";
}

TEST_F(Chart, PointClickShowsTheTimeAndMovesTheCursorUnlessTheRowsAreRefilled)
{
    // Count: 11:00:00 to 11:02:00 is 120 s, giving gap points 11:00:05 through 11:01:00 (12
    // points). The series then has 15 points: index 14 is 11:02:10 and index 1 is the first gap
    // point.
    addFixes(QStringLiteral("C1"), {{"11:00:00", 10, 300}, {"11:02:00", 20, 301}, {"11:02:10", 30, 302}});
    setDevice(QStringLiteral("C1"), kNoDigital);
    chart(QStringLiteral("C1"));
    Fgraf->SetDataSet(Fchart->cgraf);
    TClientDataSet *cgraf = Fchart->cgraf;
    cgraf->First();
    const int last = serie(0).size() - 1; // 11:02:10

    // Tag 1 marks the rows as being refilled. The click still writes the time into Panel1, but it
    // leaves the cursor on record 1.
    cgraf->SetTag(1);
    Fchart->AdvChartView2SerieMouseUp(last);
    EXPECT_EQ(Fchart->Panel1->text(), QStringLiteral("10.03.2026 11:02:10"));
    EXPECT_EQ(cgraf->RecNo(), 1) << "the rows are being refilled: the cursor stays";
    cgraf->SetTag(0);

    // With Tag 0, the click moves cgraf to the matching real row, record 3. The grid (row 2) and
    // the detail window (DV 30) follow it.
    Fchart->AdvChartView2SerieMouseUp(last);
    EXPECT_EQ(cgraf->RecNo(), 3);
    EXPECT_EQ(Fchart->griddata->currentIndex().row(), 2);
    EXPECT_EQ(Fgraf->Edit(QStringLiteral("DV"))->text(), QStringLiteral("30"));

    // A gap point has no row: the caption follows, the cursor does not.
    Fchart->AdvChartView2SerieMouseUp(1);
    EXPECT_EQ(Fchart->Panel1->text(), QStringLiteral("10.03.2026 11:00:05"));
    EXPECT_EQ(cgraf->RecNo(), 3);

    // For an index past the end, the error goes to the message hook with the prefix "Izjemna
    // napaka: " instead of leaving the handler.
    Fchart->AdvChartView2SerieMouseUp(1000);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Izjemna napaka: ")));
}

TEST_F(Chart, AClickedTimeKeepsTheWindowWidthAndARebuildEmptiesItAndTheTracker)
{
    // There are no gaps between the two W1 rows, so index 1 is 11:00:10. The window is shown and
    // events are processed, so the widths measured are real.
    addFixes(QStringLiteral("W1"), {{"11:00:00", 10, 300}, {"11:00:10", 20, 301}});
    addFixes(QStringLiteral("W2"), {{"12:00:00", 70, 100}});
    setDevice(QStringLiteral("W1"), kNoDigital);
    chart(QStringLiteral("W1"));
    Fchart->show();
    QCoreApplication::processEvents();
    const int width = Fchart->width();
    const int least = Fchart->minimumSizeHint().width();
    // The click writes the full time into Panel1 without raising the window's minimum width or
    // resizing the window.
    Fchart->AdvChartView2SerieMouseUp(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Fchart->Panel1->text(), QStringLiteral("10.03.2026 11:00:10"));
    EXPECT_EQ(Fchart->minimumSizeHint().width(), least);
    EXPECT_EQ(Fchart->width(), width);
    EXPECT_GE(Fchart->Panel1->width(), Fchart->Panel1->sizeHint().width()) << "room for the whole time";

    // The time axis names the day as well.
    const auto axes = Fchart->AdvChartView2->chart(0)->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(static_cast<QDateTimeAxis *>(axes.first())->format(), QStringLiteral("dd.MM hh:mm:ss"));

    // The mouse over pane 0 shows the values there; another device's
    // drawing takes them away.
    QChartView *pane = Fchart->AdvChartView2->pane(0);
    // The plot centre is mapped from chart to scene to view coordinates, because the move event is
    // sent to the viewport.
    const QPointF at = pane->mapFromScene(pane->chart()->mapToScene(pane->chart()->plotArea().center()));
    QMouseEvent move(QEvent::MouseMove, at, pane->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &move);
    QLabel *tracker = Fchart->AdvChartView2->tracker();
    ASSERT_TRUE(tracker->isVisible());
    EXPECT_TRUE(tracker->text().startsWith(QStringLiteral("10.03.2026 "))) << tracker->text().toStdString();
    // Rebuilding for W2 hides and empties the tracker and clears Panel1.
    setDevice(QStringLiteral("W2"), kNoDigital);
    chart(QStringLiteral("W2"));
    EXPECT_FALSE(tracker->isVisible());
    EXPECT_TRUE(tracker->text().isEmpty());
    EXPECT_TRUE(Fchart->Panel1->text().isEmpty()) << "the clicked time was a point of the old drawing";
}

TEST_F(Chart, PanesHoldOnlyThePointsAroundTheShownRangeAndScrollTogether)
{
    // 1000 points ten seconds apart in every pane.
    ChartModel m;
    for (ChartPane &p : m.panes) {
        ChartSerie s;
        s.legend = QStringLiteral("v");
        s.area = true;
        for (int k = 0; k < 1000; ++k)
            s.add(ms("08:00:00") + k * 10000, k);
        p.series.push_back(s);
    }
    TChartView view;
    view.resize(800, 600);
    view.rebuild(m);
    // The last 250 points and room for 30 more intervals.
    const ChartRange r = view.visibleRange();
    EXPECT_EQ(r.from, ms("08:00:00") + 750 * 10000);
    EXPECT_EQ(r.to, ms("08:00:00") + (999 + 30) * 10000);
    const auto fed = view.paneSeries(0).front();
    // Each pane is fed only 251 points: 750 to 999, plus 749 before them, so the values begin at
    // 749. Four panes make 1004.
    ASSERT_EQ(fed->count(), 251) << "the shown points and one before them";
    EXPECT_EQ(fed->at(0).y(), 749);
    EXPECT_EQ(view.fedPoints(), 4 * 251);

    // The scroll bar moves every pane to the start; the tracker reads the values there.
    view.scrollBar()->setValue(0);
    EXPECT_EQ(view.visibleRange().from, ms("08:00:00"));
    for (int pane = 0; pane < 4; ++pane) {
        const auto s = view.paneSeries(pane).front();
        EXPECT_EQ(s->at(0).y(), 0) << pane;
        EXPECT_EQ(s->at(s->count() - 1).y(), 280) << "one past the range's end (279)";
    }
    // 08:00:14 is 4 s from point 1 and 6 s from point 2; 08:00:16 is the reverse.
    EXPECT_EQ(view.nearestPoint(ms("08:00:14")), 1);
    EXPECT_EQ(view.nearestPoint(ms("08:00:16")), 2);
    // Midway, at 08:00:25, the tracker's second line reads point 2's value.
    EXPECT_EQ(view.trackerText(ms("08:00:25")).split(QLatin1Char('\n')).value(1), QStringLiteral("v: 2"));
}

TEST_F(Chart, APositionInAnyPaneNamesTheTimeUnderIt)
{
    // Area panes (0, 2, 3) and the digital lines' pane (1), 100 points ten seconds apart.
    ChartModel m;
    for (size_t i = 0; i < m.panes.size(); ++i) {
        ChartSerie s;
        s.legend = QStringLiteral("v");
        // Pane 1 is drawn as lines, the others as areas, so both kinds are checked. The values
        // alternate between 0 and 1.
        s.area = i != 1;
        for (int k = 0; k < 100; ++k)
            s.add(ms("08:00:00") + k * 10000, k % 2);
        m.panes[i].series.push_back(s);
    }
    TChartView view;
    view.resize(800, 600);
    view.rebuild(m);
    view.show();
    QCoreApplication::processEvents();
    const ChartRange r = view.visibleRange();
    ASSERT_FALSE(r.isEmpty());
    for (int pane = 0; pane < 4; ++pane) {
        QChartView *v = view.pane(pane);
        const QRectF plot = v->chart()->plotArea();
        for (double share : {0.25, 0.5, 0.75}) {
            const QPointF at(plot.left() + share * plot.width(), plot.center().y());
            const QPointF viewPos = v->mapFromScene(v->chart()->mapToScene(at));
            // A position at a given share of the plot width maps linearly onto the visible range;
            // 0.5 gives the middle. The tolerance is one fiftieth of the range's width.
            const double expected = double(r.from) + share * double(r.to - r.from);
            EXPECT_NEAR(double(view.timeAt(pane, viewPos)), expected, double(r.to - r.from) / 50)
                << "pane " << pane << " at " << share;
        }
    }
}

TEST_F(Chart, MainWindowTogglesDrawAndShowTheChartAndTheGaugeAndFollowTheirClosing)
{
    addFixes(QStringLiteral("M1"), {{"13:00:00", 33}, {"13:00:10", 44}});
    setDevice(QStringLiteral("M1"), kNoDigital);
    Fchart->CopyHistory(*history(QStringLiteral("M1")));
    // Without follow mode, the hand-over alone draws nothing.
    ASSERT_TRUE(Fchart->Chart.panes[0].series.empty()) << "no follow mode: not drawn yet";
    // The toggle shows the window, draws the copied rows and sets the button's tag to 1. Closing
    // the window resets the tag to 0 and sets the button's picture set back to "checkss".
    main->btngrafClick();
    EXPECT_TRUE(Fchart->isVisible());
    EXPECT_EQ(Tag(main->btngraf), 1);
    EXPECT_EQ(serie(0).y, (std::vector<double>{33, 44}));
    Fchart->close();
    EXPECT_EQ(Tag(main->btngraf), 0);
    EXPECT_EQ(main->btngraf->pictureSetName(), QStringLiteral("checkss"));

    // The gauge window is created here, since SetUp does not create it. The test deletes it and
    // clears Fstevec itself, because TearDown leaves it alone.
    Fstevec = new TFstevec;
    main->BtnStevecClick();
    EXPECT_TRUE(Fstevec->isVisible());
    EXPECT_EQ(Tag(main->BtnStevec), 1);
    Fstevec->btncloseClick();
    EXPECT_EQ(Tag(main->BtnStevec), 0);
    delete Fstevec;
    Fstevec = nullptr;
}

TEST_F(Chart, BuildOverAClosedDatasetOnlyTellsTheUser)
{
    // No history has been copied, so cgraf is still closed. BuildChart posts exactly one message
    // to the user and leaves pane 0 without series.
    Fchart->BuildChart(Fchart->cgraf);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("prikaz grafa je mogoče pri pregledovanju zgodovine ..."));
    EXPECT_TRUE(Fchart->Chart.panes[0].series.empty());
}

} // namespace
