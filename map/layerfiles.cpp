#include "layerfiles.h"

#include "appdir.h"
#include "cp1250.h"
#include "utils.h"

#include <climits>

namespace flotar {

void DeclareLayerFields(TClientDataSet &ds)
{
    static const FieldRule layerId =
        FieldRule::integer("layerId", QStringLiteral("ID"), INT_MIN, INT_MAX)
            .notEmpty()
            .saying(RuleBreak::What::Empty, "Fset", "layerIdEmpty",
                    QStringLiteral("vpišite ID plasti: plast brez ID ne more imeti pozicij"));
    ds.AddField(QStringLiteral("ID"), FieldType::Integer)->SetRule(layerId);
    ds.AddField(QStringLiteral("cas"), FieldType::DateTime);
    ds.AddField(QStringLiteral("ime"), FieldType::String, 20);
    ds.AddField(QStringLiteral("prikaz"), FieldType::SmallInt);
    ds.AddField(QStringLiteral("tip"), FieldType::Integer);
}

void DeclarePointFields(TClientDataSet &ds)
{
    ds.AddField(QStringLiteral("wx"), FieldType::Float);
    ds.AddField(QStringLiteral("wy"), FieldType::Float);
    ds.AddField(QStringLiteral("dist"), FieldType::Float);
    ds.AddField(QStringLiteral("descr1"), FieldType::String, 200);
    ds.AddField(QStringLiteral("descr2"), FieldType::String, 200);
    ds.AddField(QStringLiteral("descr3"), FieldType::String, 200);
    ds.AddField(QStringLiteral("gkx"), FieldType::Integer);
    ds.AddField(QStringLiteral("gky"), FieldType::Integer);
    ds.AddField(QStringLiteral("address"), FieldType::String, 200);
    ds.AddField(QStringLiteral("post"), FieldType::String, 20);
    ds.AddField(QStringLiteral("city"), FieldType::String, 100);
}

QString LayerListFile()
{
    return appPath(QStringLiteral("layers.cds"));
}

int LayerIdRows(const TClientDataSet &layers, const QString &id, int skipRow)
{
    if (id.isEmpty())
        return 0;
    const int fId = layers.FieldIndex(QStringLiteral("ID"));
    int n = 0;
    for (int row = 0; row < layers.RecordCount(); ++row)
        n += row != skipRow && layers.TextAt(row, fId) == id;
    return n;
}

QString LayerPointsFile(const QString &id)
{
    return id.isEmpty() ? QString() : appPath(QStringLiteral("layers/") + id + QStringLiteral(".lay"));
}

QString LayerStyleFile(const QString &name, QString *reason)
{
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("plast nima imena");
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        why = QStringLiteral("ime plasti \"") + name + QStringLiteral("\" ne sme vsebovati znakov / in \\");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        why = QStringLiteral("ime plasti \"") + name + QStringLiteral("\" ni ime datoteke");
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return QString();
    }
    return appPath(QStringLiteral("layers/") + name + QStringLiteral(".ini"));
}

QString LayerCsvFile(const QString &prtId)
{
    return appPath(prtId + QStringLiteral("_lay.csv"));
}

void SetGridFromLatLon(TClientDataSet &points)
{
    qint32 x = 0, y = 0;
    Wgs84ToGaussKrueger(points.FieldByName(QStringLiteral("wx"))->AsFloat(),
                        points.FieldByName(QStringLiteral("wy"))->AsFloat(), 0, x, y);
    points.FieldByName(QStringLiteral("gkx"))->SetAsInteger(x);
    points.FieldByName(QStringLiteral("gky"))->SetAsInteger(y);
}

QString CsvValue(const QString &text)
{
    QString v = text;
    v.replace(QLatin1Char(';'), QLatin1Char(','));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

QByteArray LayerCsv(const QString &prtId, const QString &layerId, const QString &layerName,
                    const TClientDataSet &points)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString prt = CsvValue(prtId), id = CsvValue(layerId);
    QString out = QStringLiteral("prtID;groupID;barcode;gkx;gky;posta_n;posta;naslov;kraj;wx;wy;dist;opis1;par1;par2;"
                                 "par3;$$id=")
                  + id + QStringLiteral("$ime=") + CsvValue(layerName) + QLatin1Char(';') + crlf;
    auto column = [&points](const char *name) { return points.FieldIndex(QString::fromLatin1(name)); };
    const int city = column("city"), post = column("post"), address = column("address"), wx = column("wx"),
              wy = column("wy"), dist = column("dist"), d1 = column("descr1"), d2 = column("descr2"),
              d3 = column("descr3");
    auto text = [&points](int row, int field) {
        return field < 0 ? QString() : CsvValue(points.TextAt(row, field));
    };
    for (int row = 0; row < points.RecordCount(); ++row) {
        out += prt + QLatin1Char(';') + id + QStringLiteral(";;;;") + text(row, city) + QLatin1Char(';')
               + text(row, post) + QLatin1Char(';') + text(row, address) + QStringLiteral(";;") + text(row, wx)
               + QLatin1Char(';') + text(row, wy) + QLatin1Char(';') + text(row, dist) + QLatin1Char(';')
               + text(row, d1) + QLatin1Char(';') + text(row, d2) + QLatin1Char(';') + text(row, d3)
               + QStringLiteral(";;") + crlf;
    }
    return toCp1250(out);
}

} // namespace flotar
