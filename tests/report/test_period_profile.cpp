// The period profile: the 5-minute samples over a report's days, which of
// them a driving interval covers (the same as the dataset filter over date-
// time fields, also across a month's end), the day marks, the legends, and
// the window's build over cperiod (offscreen).
#include "clientdataset.h"
#include "datetime.h"
#include "fprofil.h"
#include "periodprofile.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QDialog>
#include <QRandomGenerator>

using namespace flotar;

namespace {

// Converts a date and time to whole milliseconds on the scale the sample times use, through the
// library's day count. The random drives below use it to find the first day's midnight.
qint64 ms(const QDate &d, const QTime &t = QTime(0, 0))
{
    // The day count is a double, so the product is rounded to the nearest millisecond rather than
    // truncated. Truncating would turn a value a hair under a whole millisecond into one less.
    return qint64(std::llround(toDayCount(d, t) * kMsPerDay));
}

QString text(qint64 at)
{
    // The inverse of ms: milliseconds back to a day count, then to text. The same text serves in
    // the expected lists and as the literal in the filter expressions, so both sides compare
    // alike.
    return formatDateTime(fromDayCount(double(at) / kMsPerDay));
}

// cperiod as the window declares it.
struct Intervals
{
    TClientDataSet ds;
    // The fields match the window's cperiod: cas is the arrival, start the departure and tip the
    // kind. konec is declared but add leaves it empty.
    Intervals()
    {
        ds.AddField(QStringLiteral("cas"), FieldType::DateTime);
        ds.AddField(QStringLiteral("konec"), FieldType::DateTime);
        ds.AddField(QStringLiteral("tip"), FieldType::Integer);
        ds.AddField(QStringLiteral("start"), FieldType::DateTime);
        ds.CreateDataSet();
    }
    // A drive from start to arrival (either may be empty).
    void add(const QDateTime &start, const QDateTime &arrival)
    {
        // A field left unset stays empty, which is how a drive without a start or without an
        // arrival is built. Each row gets tip 1.
        ds.Append();
        if (arrival.isValid())
            ds.FieldByName(QStringLiteral("cas"))->SetAsDateTime(arrival);
        if (start.isValid())
            ds.FieldByName(QStringLiteral("start"))->SetAsDateTime(start);
        ds.FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
        ds.Post();
    }
    // What the filter of each sample selects.
    std::vector<char> byFilter(const std::vector<qint64> &times)
    {
        // The reference answer. For each sample time t the filter start<='t' and cas>='t' is
        // applied, and the sample counts as covered when any row passes. It compares date-time
        // fields, so month ends, empty fields and reversed drives fall as the dataset decides, and
        // DrivingCoverage is held to the same result.
        std::vector<char> out;
        for (qint64 t : times) {
            const QString h = text(t);
            QString err;
            EXPECT_TRUE(ds.SetFilter(QStringLiteral("start<='") + h + QStringLiteral("' and cas>='") + h
                                         + QLatin1Char('\''),
                                     &err))
                << err.toStdString();
            // Filtered is switched on after each SetFilter, so RecordCount counts only the rows
            // passing this sample's filter.
            ds.SetFiltered(true);
            out.push_back(ds.RecordCount() > 0 ? 1 : 0);
        }
        // The filter is cleared and switched off, so the dataset is left unfiltered for whatever
        // the test does next.
        ds.SetFilter(QString());
        ds.SetFiltered(false);
        return out;
    }
};

// Turns the per-sample flags into the texts of the covered times, so a failure prints readable
// times. tips must be at least as long as times.
std::vector<QString> coveredTimes(const std::vector<qint64> &times, const std::vector<char> &tips)
{
    std::vector<QString> out;
    for (size_t i = 0; i < times.size(); ++i)
        if (tips[i])
            out.push_back(text(times[i]));
    return out;
}

} // namespace

TEST(PeriodProfile, OneDayIs288SamplesFromFivePastMidnightToTheNextMidnightWithOneDayMark)
{
    // A one-day period runs from midnight to 23:59:59 of the same day.
    const ProfilePeriod p = ProfilePeriodOf(QDate(2024, 3, 5), QDate(2024, 3, 5));
    EXPECT_EQ(text(p.end), QStringLiteral("05.03.2024 23:59:59"));
    // 24 hours of 5-minute steps give 288 samples. Each sample stands at the end of its step, so
    // the first is 00:05 and the last is the following midnight.
    const std::vector<qint64> times = ProfileSampleTimes(p);
    ASSERT_EQ(times.size(), 288u);
    EXPECT_EQ(text(times.front()), QStringLiteral("05.03.2024 00:05:00"));
    EXPECT_EQ(text(times.back()), QStringLiteral("06.03.2024 00:00:00"));
    int marks = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        // The comparison is exact, so every sample must sit on start plus a whole number of steps.
        // For example, i = 287 must land on start plus 288 steps, the next midnight.
        EXPECT_EQ(times[i], p.start + qint64(i + 1) * kProfileStepMs); // no drift over the day
        // Only a midnight sample carries a positive mark, so a single day has one mark, on its
        // last sample, of height 1.2.
        if (DayMark(times[i]) > 0) {
            ++marks;
            EXPECT_EQ(i, times.size() - 1);
            EXPECT_DOUBLE_EQ(DayMark(times[i]), 1.2);
        }
    }
    EXPECT_EQ(marks, 1);
    // 31 days: every midnight exact, one mark a day.
    const std::vector<qint64> month = ProfileSampleTimes(ProfilePeriodOf(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    // 31 × 288 = 8928 samples. The last sample of each day is the next midnight, so March has 31
    // marks and the series ends on 1 April.
    EXPECT_EQ(month.size(), 8928u);
    EXPECT_EQ(std::count_if(month.begin(), month.end(), IsMidnight), 31);
    EXPECT_EQ(text(month.back()), QStringLiteral("01.04.2024 00:00:00"));
}

TEST(PeriodProfile, ADriveCoversTheSamplesFromItsStartToItsArrival)
{
    const QDate day(2024, 3, 5);
    Intervals iv;
    // 10:02 to 10:14 covers only the grid samples inside it: 10:05 and 10:10.
    iv.add(naive(day, QTime(10, 2)), naive(day, QTime(10, 14)));
    iv.add(QDateTime(), naive(day, QTime(12, 0)));               // no start: covers nothing
    // Both ends count, so 13:00–14:00 and 14:00–14:10 together cover 13:00 through 14:10. Those
    // are the 15 times the loop adds for m = 0, 5, …, 70.
    iv.add(naive(day, QTime(13, 0)), naive(day, QTime(14, 0)));  // touches both ends...
    iv.add(naive(day, QTime(14, 0)), naive(day, QTime(14, 10))); // ...and this one
    iv.add(naive(day, QTime(16, 0)), naive(day, QTime(15, 0)));  // arrival before start: nothing
    const std::vector<qint64> times = ProfileSampleTimes(ProfilePeriodOf(day, day));
    const std::vector<char> tips = DrivingCoverage(iv.ds, times);
    std::vector<QString> expected = {QStringLiteral("05.03.2024 10:05:00"), QStringLiteral("05.03.2024 10:10:00")};
    for (int m = 0; m <= 70; m += 5)
        expected.push_back(formatDateTime(naive(day, QTime(13, 0).addSecs(m * 60))));
    EXPECT_EQ(coveredTimes(times, tips), expected);
    // Besides matching the expected list, the walk must agree with the filter sample for sample.
    EXPECT_EQ(tips, iv.byFilter(times));
}

TEST(PeriodProfile, DrivesOnBothSidesOfAMonthsEndCoverOnlyTheirOwnSamples)
{
    // As text, "01.04.2024 ..." would sort before "28.03.2024 ...": a drive
    // on 28 March would then seem to reach into April.
    Intervals iv;
    // Expected: 08:00 to 08:20 gives five samples on 28 March. The drive over the month's end
    // gives five more, from 23:50 to 00:10, and 09:00 to 09:05 gives two.
    iv.add(naive(QDate(2024, 3, 28), QTime(8, 0)), naive(QDate(2024, 3, 28), QTime(8, 20)));
    iv.add(naive(QDate(2024, 3, 31), QTime(23, 50)), naive(QDate(2024, 4, 1), QTime(0, 10)));
    iv.add(naive(QDate(2024, 4, 1), QTime(9, 0)), naive(QDate(2024, 4, 1), QTime(9, 5)));
    // This drive starts on 2 April at 23:58, but the period's last sample is 3 April 00:00, so
    // that one sample is all it covers.
    iv.add(naive(QDate(2024, 4, 2), QTime(23, 58)), naive(QDate(2024, 4, 3), QTime(0, 30))); // past the end
    const std::vector<qint64> times = ProfileSampleTimes(ProfilePeriodOf(QDate(2024, 3, 28), QDate(2024, 4, 2)));
    // 28 March to 2 April inclusive is six days of 288 samples.
    ASSERT_EQ(times.size(), 6u * 288);
    const std::vector<char> tips = DrivingCoverage(iv.ds, times);
    const std::vector<QString> expected = {
        QStringLiteral("28.03.2024 08:00:00"), QStringLiteral("28.03.2024 08:05:00"),
        QStringLiteral("28.03.2024 08:10:00"), QStringLiteral("28.03.2024 08:15:00"),
        QStringLiteral("28.03.2024 08:20:00"),
        QStringLiteral("31.03.2024 23:50:00"), QStringLiteral("31.03.2024 23:55:00"),
        QStringLiteral("01.04.2024 00:00:00"), QStringLiteral("01.04.2024 00:05:00"),
        QStringLiteral("01.04.2024 00:10:00"), QStringLiteral("01.04.2024 09:00:00"),
        QStringLiteral("01.04.2024 09:05:00"), QStringLiteral("03.04.2024 00:00:00"),
    };
    EXPECT_EQ(coveredTimes(times, tips), expected);
    EXPECT_EQ(tips, iv.byFilter(times));
}

TEST(PeriodProfile, TheWalkSelectsWhatTheFilterSelects)
{
    // Random drives, overlapping, nested, empty and reversed, over three days.
    QRandomGenerator rng(25);
    // The fixed seed makes the drives the same on every run. The three days from 28 February to 1
    // March 2024 include 29 February.
    const QDate first(2024, 2, 28), last(2024, 3, 1);
    const std::vector<qint64> times = ProfileSampleTimes(ProfilePeriodOf(first, last));
    for (int round = 0; round < 3; ++round) {
        Intervals iv;
        for (int i = 0; i < 40; ++i) {
            // a is a random second within the three days. len runs from −600 to 5399 seconds, so
            // some drives end before they start. kind 0 leaves out the start and kind 1 the
            // arrival, one drive in ten each.
            const qint64 a = ms(first) + qint64(rng.bounded(3 * 86400)) * 1000;
            const qint64 len = qint64(rng.bounded(-600, 5400)) * 1000;
            const int kind = rng.bounded(10);
            const QDateTime from = fromDayCount(double(a) / kMsPerDay);
            const QDateTime to = fromDayCount(double(a + len) / kMsPerDay);
            iv.add(kind == 0 ? QDateTime() : from, kind == 1 ? QDateTime() : to);
        }
        // Each round builds a new dataset while the generator carries on, so the three rounds use
        // different drives.
        EXPECT_EQ(DrivingCoverage(iv.ds, times), iv.byFilter(times)) << round;
    }
}

TEST(PeriodProfile, LegendsAndTheVisibleRange)
{
    const ProfilePeriod p = ProfilePeriodOf(QDate(2024, 3, 5), QDate(2024, 3, 7));
    EXPECT_EQ(ProfilePeriodLegend(p), QStringLiteral("obdobje: 05.03.2024 do 07.03.2024"));
    EXPECT_EQ(ProfileDateLegend(p), QStringLiteral("datum: 05.03.2024 do 07.03.2024"));
    // For 864 samples (three days) the visible range is 864 − 250 = 614 to 864 + 30 = 894, the
    // same numbers the window test expects.
    const ProfileWindow w = ProfileVisibleRange(864);
    EXPECT_EQ(w.first, 614);
    EXPECT_EQ(w.last, 894);
}

// ---- the window -------------------------------------------------------------------------

class ProfileWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The application is made once for the whole suite, before any window is built.
        ensureApplication("test_period_profile");
    }
    // Each test gets a new window, so cperiod starts empty.
    void SetUp() override { w = std::make_unique<TFprofil>(); }
    void drive(const QDateTime &start, const QDateTime &arrival)
    {
        // Rows go straight into the window's cperiod, the dataset that BuildProfile reads.
        TClientDataSet *c = w->cperiod;
        c->Append();
        c->FieldByName(QStringLiteral("start"))->SetAsDateTime(start);
        c->FieldByName(QStringLiteral("cas"))->SetAsDateTime(arrival);
        c->FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
        c->Post();
    }
    std::unique_ptr<TFprofil> w;
};

TEST_F(ProfileWindowTest, ABuildFillsTheSamplesBothSeriesAndTheLegends)
{
    const QDate day(2024, 3, 5);
    drive(naive(day, QTime(10, 2)), naive(day, QTime(10, 14)));
    // A filter left on cperiod is cleared by the build.
    w->cperiod->SetFilter(QStringLiteral("tip=2"));
    // With tip=2 still applied, the tip-1 drive would be hidden from the build.
    w->cperiod->SetFiltered(true);
    w->BuildProfile(day, QDate(2024, 3, 7));
    EXPECT_FALSE(w->cperiod->Filtered());
    // Three days give 3 × 288 rows in cgraf, one per sample, with cas as a date-time field.
    ASSERT_EQ(w->cgraf->RecordCount(), 3 * 288);
    EXPECT_EQ(w->cgraf->FieldByName(QStringLiteral("cas"))->DataType(), FieldType::DateTime);
    w->cgraf->First();
    EXPECT_EQ(w->cgraf->FieldByName(QStringLiteral("cas"))->AsString(), QStringLiteral("05.03.2024 00:05:00"));
    // 10:05 lies inside the 10:02–10:14 drive, so its row carries tip 1.
    ASSERT_TRUE(w->cgraf->Locate(QStringLiteral("cas"), naive(day, QTime(10, 5))));
    EXPECT_EQ(w->cgraf->FieldByName(QStringLiteral("tip"))->AsInteger(), 1);
    // With tip=1 only the 10:05 and 10:10 rows remain.
    w->cgraf->SetFilter(QStringLiteral("tip=1"));
    w->cgraf->SetFiltered(true);
    EXPECT_EQ(w->cgraf->RecordCount(), 2);

    ASSERT_EQ(w->Series0.size(), 3 * 288);
    ASSERT_EQ(w->Series1.size(), 3 * 288);
    // Series0 carries driving: y > 0 on the two covered samples. Series1 carries the day marks:
    // one per midnight, three over three days, the last at 1.2. Both series share each x.
    int marks = 0, driving = 0;
    for (qsizetype i = 0; i < w->Series0.size(); ++i) {
        EXPECT_EQ(w->Series0[i].x(), w->Series1[i].x());
        driving += w->Series0[i].y() > 0;
        marks += w->Series1[i].y() > 0;
    }
    EXPECT_EQ(driving, 2);
    EXPECT_EQ(marks, 3);
    EXPECT_EQ(w->Series1.last().y(), 1.2);
    // X in minutes: 5 minutes apart.
    EXPECT_DOUBLE_EQ(w->Series0[1].x() - w->Series0[0].x(), 5.0);
    EXPECT_EQ(w->Legend0, QStringLiteral("obdobje: 05.03.2024 do 07.03.2024"));
    EXPECT_EQ(w->Legend1, QStringLiteral("datum: 05.03.2024 do 07.03.2024"));
    // The window's range equals what ProfileVisibleRange gives for 864 samples.
    EXPECT_EQ(w->VisibleFirst, 3 * 288 - 250);
    EXPECT_EQ(w->VisibleLast, 3 * 288 + 30);
}

TEST_F(ProfileWindowTest, WithoutIntervalsTheChartIsEmptyAndTheLegendsAreSet)
{
    drive(naive(QDate(2024, 3, 5), QTime(10, 2)), naive(QDate(2024, 3, 5), QTime(10, 14)));
    // A first build fills the series, so the empty result below comes from the second build and
    // not from a fresh window.
    w->BuildProfile(QDate(2024, 3, 5), QDate(2024, 3, 5));
    ASSERT_FALSE(w->Series0.isEmpty());
    // With no intervals left, the build empties cgraf and both series but still sets the legends.
    w->cperiod->EmptyDataSet();
    w->BuildProfile(QDate(2024, 3, 5), QDate(2024, 3, 7));
    EXPECT_TRUE(w->cgraf->IsEmpty());
    EXPECT_TRUE(w->Series0.isEmpty());
    EXPECT_TRUE(w->Series1.isEmpty());
    EXPECT_EQ(w->Legend0, QStringLiteral("obdobje: 05.03.2024 do 07.03.2024"));
    EXPECT_EQ(w->Legend1, QStringLiteral("datum: 05.03.2024 do 07.03.2024"));
    // The chart view must still render when shown with empty series.
    w->show();
    EXPECT_FALSE(w->AdvChartView2->grab().isNull());
}

TEST_F(ProfileWindowTest, TheCaptionStripOpensThePaneDialog)
{
    w->show();
    // The pane dialog does not exist until the middle image is double-clicked; that call makes it
    // and shows it.
    EXPECT_FALSE(w->PaneDialog);
    w->imgmiddleDblClick();
    ASSERT_TRUE(w->PaneDialog);
    EXPECT_TRUE(w->PaneDialog->isVisible());
}
