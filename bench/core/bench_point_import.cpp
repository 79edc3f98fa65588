// The point import: a file of 20,000 lines (Windows-1250, CR LF, header
// wx;wy;dist;descr1;descr2;address;city) read into a layer's positions, each
// line appended and posted through the post handling that sets the grid
// position from wx and wy.
#include "clientdataset.h"
#include "pointimport.h"
#include "utils.h"

#include <benchmark/benchmark.h>

#include <QFile>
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

void layerPositions(TClientDataSet &ds)
{
    for (const char *name : {"wx", "wy", "dist"})
        ds.AddField(QString::fromLatin1(name), FieldType::Float);
    for (const char *name : {"descr1", "descr2", "descr3"})
        ds.AddField(QString::fromLatin1(name), FieldType::String, 200);
    ds.AddField(QStringLiteral("gkx"), FieldType::Integer);
    ds.AddField(QStringLiteral("gky"), FieldType::Integer);
    ds.AddField(QStringLiteral("address"), FieldType::String, 200);
    ds.AddField(QStringLiteral("post"), FieldType::String, 20);
    ds.AddField(QStringLiteral("city"), FieldType::String, 100);
    ds.CreateDataSet();
    ds.BeforePost = [](TClientDataSet &d, DataSetState) {
        qint32 e = 0, n = 0;
        Wgs84ToGaussKrueger(d.Fields(0)->AsFloat(), d.Fields(1)->AsFloat(), 0, e, n);
        d.Fields(6)->SetAsInteger(e);
        d.Fields(7)->SetAsInteger(n);
    };
}

void BM_ImportPointFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tocke.csv"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pointFile());
    f.close();
    TClientDataSet points;
    layerPositions(points);
    for (auto _ : state) {
        state.PauseTiming();
        points.EmptyDataSet();
        state.ResumeTiming();
        const PointImportResult r = ImportPointFile(path, points);
        if (r.added != kLines || !r.skipped.isEmpty())
            state.SkipWithError("not every line imported");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ImportPointFile)->Unit(benchmark::kMillisecond);

} // namespace
