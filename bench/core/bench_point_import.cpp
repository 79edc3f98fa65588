// The point import: a file of 20,000 lines (Windows-1250, CR LF, header
// wx;wy;dist;descr1;descr2;address;city) imported by the import window into
// the layer loaded in the layer window: each line appended to its positions
// and posted through the window's post handling (the grid position from wx
// and wy), its grid told once. Offscreen, no browser, a temporary program
// folder.
#include "appdir.h"
#include "clientdataset.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fset.h"
#include "fuvoz.h"
#include "layerfiles.h"
#include "offscreenapp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace flotar;

namespace {

constexpr int kLines = 20000;

QByteArray pointFile()
{
    QByteArray bytes = "wx;wy;dist;descr1;descr2;address;city\r\n";
    for (int i = 0; i < kLines; ++i)
        bytes += QByteArray::number(45.5 + (i % 997) * 0.001, 'f', 6) + ';'
            + QByteArray::number(13.5 + (i % 1009) * 0.002, 'f', 6) + ";150;Skladi\x9a\xe8" "e " + QByteArray::number(i)
            + ";dostava;Dunajska cesta " + QByteArray::number(i % 300) + ";Ljubljana\r\n";
    return bytes;
}

// The main, map, layer and import windows as the program has them, once;
// layer 1 loaded, the file in the import window.
struct Windows
{
    QTemporaryDir home;
    Windows()
    {
        qputenv("FLOTAR_HOME", home.path().toUtf8());
        resetAppDirForTests();
        initAppDir();
        QDir().mkpath(home.filePath(QStringLiteral("layers")));
        TClientDataSet list;
        DeclareLayerFields(list);
        list.CreateDataSet();
        list.Append();
        list.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
        list.FieldByName(QStringLiteral("ime"))->SetAsString(QStringLiteral("Stranke"));
        list.FieldByName(QStringLiteral("prikaz"))->SetAsInteger(1);
        list.Post();
        list.SaveToFile(LayerListFile());
        QFile f(home.filePath(QStringLiteral("tocke.csv")));
        f.open(QIODevice::WriteOnly);
        f.write(pointFile());
        f.close();

        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        TFflotar::ErrorHook = [](const QString &, const QString &, const QString &) {};
        TFflotar::MessageHook = [](const QString &) {};
        Fflotar = new TFflotar;
        FEarth1 = new TFEarth1;
        Fset = new TFset;
        fuvoz = new Tfuvoz;
        fuvoz->edat->setText(f.fileName());
    }
};

Windows &windows()
{
    flotar::bench::ensureOffscreenApp();
    static Windows w;
    return w;
}

void BM_ImportPointFile(benchmark::State &state)
{
    windows();
    TClientDataSet *points = Fset->clayersp;
    for (auto _ : state) {
        state.PauseTiming();
        points->EmptyDataSet();
        fuvoz->show();
        state.ResumeTiming();
        fuvoz->EzRgnBtn4Click();
    }
    if (points->RecordCount() != kLines || fuvoz->isVisible())
        state.SkipWithError("not every line imported");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ImportPointFile)->Unit(benchmark::kMillisecond);

} // namespace
