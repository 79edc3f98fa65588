// The history chart of a whole day, one fix a second (86,400 rows) with a
// ten-minute gap every hour, two analog inputs and four digital series: the
// build with the first offscreen paint of all four panes, and an append of
// a minute's rows (60) with its repaint. Offscreen.
#include "appdir.h"
#include "chartview.h"
#include "chrome.h"
#include "clientdataset.h"
#include "datetime.h"
#include "fchart.h"
#include "fflotar.h"
#include "offscreenapp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QPainter>
#include <QTemporaryDir>

using namespace flotar;

namespace {

constexpr int kRows = 86400;
const QDate kDay(2025, 12, 10);

// addRows writes the fields by index, so their order matters here: 0 ID, 1 uporabnik, 2 cas, 3 to
// 6 dv z y x, 7 to 10 the four izhod fields, 11 to 13 anal1, anal2 and povp.
void declare(TClientDataSet &ds)
{
    ds.AddField(QStringLiteral("ID"), FieldType::Integer);
    ds.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    ds.AddField(QStringLiteral("cas"), FieldType::DateTime);
    for (const char *f : {"dv", "z", "y", "x"})
        ds.AddField(QString::fromLatin1(f), FieldType::Float);
    for (const char *f : {"izhod1", "izhod2", "iizhod1", "iizhod2", "anal1", "anal2", "povp"})
        ds.AddField(QString::fromLatin1(f), FieldType::Integer);
    ds.CreateDataSet();
}

// Rows from second `first` on, one a second, ten minutes left out after every hour.
void addRows(TClientDataSet &ds, int first, int count)
{
    const QDateTime day = naive(kDay);
    for (int i = first; i < first + count; ++i) {
        // Every full hour of rows adds 600 seconds, so row 3599 stands at 0:59:59 and row 3600 at
        // 1:10:00.
        const int second = i + (i / 3600) * 600;
        ds.Append();
        ds.Fields(0)->SetAsInteger(i + 1);
        ds.Fields(1)->SetAsString(QStringLiteral("B1"));
        ds.Fields(2)->SetAsDateTime(day.addSecs(second));
        // dv cycles through 20 to 109 and z through 300 to 316.
        ds.Fields(3)->SetAsFloat(20 + i % 90);
        ds.Fields(4)->SetAsFloat(300 + i % 17);
        ds.Fields(5)->SetAsFloat(46.05);
        ds.Fields(6)->SetAsFloat(14.5);
        for (int f = 7; f < 11; ++f)
            ds.Fields(f)->SetAsInteger((i / (60 * (f - 5))) % 2);
        // The analog values cycle through 0 to 499, 0 to 299 and 0 to 399.
        ds.Fields(11)->SetAsInteger(i % 500);
        ds.Fields(12)->SetAsInteger(i % 300);
        ds.Fields(13)->SetAsInteger(i % 400);
        ds.Post();
    }
}

struct Windows
{
    QTemporaryDir home;
    TClientDataSet history;
    int rows = 0;

    Windows()
    {
        // The variable is set before the program folder is reset and set up, so the folder falls
        // inside the temporary directory.
        qputenv("FLOTAR_HOME", home.path().toUtf8());
        resetAppDirForTests();
        initAppDir();
        // Messages are swallowed here so that no dialog stops the benchmark.
        TFflotar::MessageHook = [](const QString &) {};
        Fflotar = new TFflotar;
        TClientDataSet *nap = Fflotar->Cnaprave;
        nap->Append();
        // The device id "B1" is the same as the uporabnik value written into every history row.
        nap->FieldByName(QStringLiteral("idnaprava"))->SetAsString(QStringLiteral("B1"));
        nap->FieldByName(QStringLiteral("params"))->SetAsString(
            QStringLiteral("ancnt=2\r\nan1=obrati\r\nanf1=3.5\r\nanem1=rpm\r\nan2=tlak\r\nanf2=0.1\r\nanem2=bar\r\n"
                           "cvh1=1\r\ncvh2=1\r\nciz1=1\r\nciz2=1\r\nevh1=kontakt\r\nevh2=vrata\r\n"));
        nap->Post();
        Fchart = new TFchart;
        Fchart->resize(1200, 800);
        Fchart->show();
        declare(history);
        addRows(history, 0, kRows);
        rows = kRows;
        Fchart->CopyHistory(history);
        // Pending events run before any timing, so the shown window is laid out before the first
        // measured build.
        QApplication::processEvents();
    }
};

Windows &windows()
{
    // The offscreen application must exist before the static windows make their first widget.
    flotar::bench::ensureOffscreenApp();
    static Windows w;
    return w;
}

// What the screen would show: every pane painted into one picture.
void paintPanes(QImage &picture)
{
    QPainter p(&picture);
    for (int i = 0; i < 4; ++i) {
        QChartView *pane = Fchart->AdvChartView2->pane(i);
        // Each pane is drawn at its offset inside AdvChartView2, so the four panes fill the
        // picture side by side as on screen.
        static_cast<QWidget *>(pane)->render(&p, pane->mapTo(Fchart->AdvChartView2, QPoint(0, 0)));
    }
}

void BM_BuildChart(benchmark::State &state)
{
    Windows &w = windows();
    QImage picture(Fchart->AdvChartView2->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        Fchart->BuildChart(Fchart->cgraf);
        paintPanes(picture);
    }
    // These counters describe the state after the last build.
    state.counters["rows"] = w.rows;
    state.counters["gap_points"] = Fchart->GapPoints();
    state.counters["fed_points"] = Fchart->AdvChartView2->fedPoints();
}
BENCHMARK(BM_BuildChart)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AppendChart(benchmark::State &state)
{
    Windows &w = windows();
    // The cupdate toggle is turned on before the appends if it is off.
    if (!Fchart->cupdate->isOn())
        Fchart->cupdateClick();
    // A full build first gives the timed appends a built chart to extend.
    Fchart->BuildChart(Fchart->cgraf);
    QImage picture(Fchart->AdvChartView2->size(), QImage::Format_ARGB32_Premultiplied);
    TClientDataSet minute;
    declare(minute);
    for (auto _ : state) {
        // Filling the next minute is not timed. Its rows continue from w.rows, so IDs and times
        // follow on from the history.
        state.PauseTiming();
        minute.EmptyDataSet();
        addRows(minute, w.rows, 60);
        // w.rows lives in the shared static, so 20 iterations add 1,200 rows in all.
        w.rows += 60;
        Fchart->cgraf->AppendRowsFrom(minute);
        state.ResumeTiming();
        Fchart->AppendChart(Fchart->cgraf);
        paintPanes(picture);
    }
    state.counters["rows"] = w.rows;
}
BENCHMARK(BM_AppendChart)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
