// The period profile of a 31-day single-device report (8,928 samples) with
// 620 driving intervals: the whole build (samples, coverage, the samples'
// dataset, both series) and the first paint of the chart; then the coverage
// walk alone. Offscreen.
#include "clientdataset.h"
#include "datetime.h"
#include "fprofil.h"
#include "periodprofile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QPixmap>

#include <memory>

using namespace flotar;

namespace {

// 31 days of 20 drives gives the 620 intervals.
constexpr int kDays = 31, kDrivesPerDay = 20;
const QDate kFirst(2024, 3, 1), kLast(2024, 3, 31);

// Creates the application on first call and keeps it for the life of the program; the window below
// needs it.
QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_profile";
    static char *argv[] = {name, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// 20 drives a day of 6 to 40 minutes between 06:00 and 19:00.
void fillDrives(TClientDataSet &cperiod)
{
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kFirst.addDays(d);
        for (int k = 0; k < kDrivesPerDay; ++k) {
            // Start is 06:00 plus k * 39 minutes plus a day shift of (d * 7) % 11 minutes: for d =
            // 3, k = 19 that is 741 + 10 minutes, so 18:31.
            const QTime start = QTime(6, 0).addSecs(k * 39 * 60 + (d * 7 % 11) * 60);
            const QDateTime from = naive(day, start);
            // Length is 6 to 40 minutes: for k = 19, d = 3, (247 + 3) % 35 is 5, giving 11
            // minutes.
            const QDateTime to = from.addSecs((6 + (k * 13 + d) % 35) * 60);
            cperiod.Append();
            cperiod.FieldByName(QStringLiteral("start"))->SetAsDateTime(from);
            cperiod.FieldByName(QStringLiteral("cas"))->SetAsDateTime(to);
            // konec falls ten minutes after cas, and every row has tip 1.
            cperiod.FieldByName(QStringLiteral("konec"))->SetAsDateTime(to.addSecs(600));
            cperiod.FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
            cperiod.Post();
        }
    }
}

// The window is shown and its cperiod filled once; each iteration rebuilds the whole period and
// grabs the chart view, which forces its paint.
void BM_BuildProfileWithChart(benchmark::State &state)
{
    app();
    TFprofil window;
    window.resize(920, 380);
    window.show();
    fillDrives(*window.cperiod);
    for (auto _ : state) {
        window.BuildProfile(kFirst, kLast);
        QPixmap shot = window.AdvChartView2->grab();
        benchmark::DoNotOptimize(shot);
    }
    state.counters["samples"] = double(window.cgraf->RecordCount());
    state.counters["intervals"] = double(window.cperiod->RecordCount());
}
BENCHMARK(BM_BuildProfileWithChart)->Unit(benchmark::kMillisecond);

// A bare dataset with only the four columns fillDrives writes. Sample times are computed once
// outside the loop, so only the coverage walk is timed.
void BM_DrivingCoverage(benchmark::State &state)
{
    TClientDataSet cperiod;
    for (const char *f : {"cas", "konec", "start"})
        cperiod.AddField(QString::fromLatin1(f), FieldType::DateTime);
    cperiod.AddField(QStringLiteral("tip"), FieldType::Integer);
    cperiod.CreateDataSet();
    fillDrives(cperiod);
    const std::vector<qint64> times = ProfileSampleTimes(ProfilePeriodOf(kFirst, kLast));
    for (auto _ : state) {
        std::vector<char> tips = DrivingCoverage(cperiod, times);
        benchmark::DoNotOptimize(tips);
    }
}
BENCHMARK(BM_DrivingCoverage)->Unit(benchmark::kMicrosecond);

} // namespace
