// Translating the windows the user waits on, at start and at the language
// button: the main window, the map window and the history period dialog,
// with a language table of 3,000 rows (the demo table and rows of forty other
// windows whose control names repeat, as a grown table's do). Each iteration
// switches between English and the built-in texts, so every text changes.
// Offscreen, no browser.
#include "appdir.h"
#include "clicklabel.h"
#include "clientdataset.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fzgodovina.h"
#include "langhooks.h"
#include "lngtable.h"
#include "offscreenapp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace flotar;

namespace {

constexpr int kRows = 3000;

struct Windows
{
    QTemporaryDir home;
    bool ok = false;

    Windows()
    {
        qputenv("FLOTAR_HOME", home.path().toUtf8());
        resetAppDirForTests();
        initAppDir();
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        TFflotar::ErrorHook = [](const QString &, const QString &, const QString &) {};
        TFflotar::MessageHook = [](const QString &) {};
        Fflotar = new TFflotar;
        FEarth1 = new TFEarth1;
        Fzgodovina = new TFzgodovina;

        TClientDataSet &lng = *Fflotar->LNG;
        QFile source(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/language/lng.tsv"));
        QString err;
        if (!source.open(QIODevice::ReadOnly) || !ReadLngSource(source.readAll(), lng, &err))
            return;
        for (int i = 0; lng.RecordCount() < kRows; ++i) {
            const int form = i % 40, control = (i / 40) % 60;
            lng.Append();
            lng.FieldByName(QStringLiteral("FormName"))->SetAsString(QStringLiteral("Fokno%1").arg(form));
            lng.FieldByName(QStringLiteral("ControlName"))
                ->SetAsString(control < 50 ? QStringLiteral("Label%1").arg(control) : QStringLiteral("const"));
            lng.FieldByName(QStringLiteral("Controlproperty"))
                ->SetAsString(control < 50 ? QStringLiteral("Caption") : QStringLiteral("c%1").arg(i));
            lng.FieldByName(QStringLiteral("ControlCaption"))->SetAsString(QStringLiteral("besedilo %1").arg(i));
            lng.FieldByName(QStringLiteral("Lng1"))->SetAsString(QStringLiteral("text %1").arg(i));
            lng.Post();
        }
        lng.MergeChangeLog();
        ok = lng.RecordCount() == kRows;
    }
};

Windows &windows()
{
    flotar::bench::ensureOffscreenApp();
    static Windows w;
    return w;
}

void translateAll(const QString &code)
{
    LngCode = code;
    Fflotar->TranslateMainForm();
    for (const LngPass &pass : kMapWindowTexts)
        Fflotar->TranslateComponents(FEarth1, pass.property, pass.classes);
    for (const LngPass &pass : kHistoryDialogTexts)
        Fflotar->TranslateComponents(Fzgodovina, pass.property, pass.classes);
}

void BM_TranslateWindows(benchmark::State &state)
{
    Windows &w = windows();
    if (!w.ok) {
        state.SkipWithError("the language table could not be built");
        return;
    }
    bool english = false;
    for (auto _ : state) {
        english = !english;
        translateAll(english ? QStringLiteral("LNG1") : QStringLiteral("LNG0"));
        if (Fflotar->LMenuMap->text() != (english ? QLatin1String("map") : QLatin1String("zemljevid"))) {
            state.SkipWithError("the main window was not translated");
            break;
        }
    }
}
BENCHMARK(BM_TranslateWindows)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

// One look-up of a constant text in the same table.
void BM_LngText(benchmark::State &state)
{
    Windows &w = windows();
    if (!w.ok) {
        state.SkipWithError("the language table could not be built");
        return;
    }
    LngCode = QStringLiteral("LNG1");
    for (auto _ : state)
        benchmark::DoNotOptimize(Fflotar->LngText(QStringLiteral("Fzgodovina"), QStringLiteral("const"), QStringLiteral("from")));
}
BENCHMARK(BM_LngText)->Unit(benchmark::kMicrosecond);

} // namespace
