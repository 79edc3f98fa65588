/*
 * Defines the field rules of the layer list and the position files, and the helpers that use them.
 * Each rule is a function-local static built on the first call and shared after that. The declare
 * functions attach the rules to a dataset's fields so typed values are checked. The other helpers
 * read a pasted position, build paths under the program folder and write a layer's positions as
 * the service's CSV, with every text passed through CsvValue and the whole text encoded as
 * Windows-1250 at the end.
 */
#include "layerfiles.h"

#include "appdir.h"
#include "cp1250.h"
#include "fieldrules.h"
#include "utils.h"

#include <QDate>

#include <climits>
#include <utility>

namespace flotar {

namespace layerrules {

const FieldRule &Id()
{
    // notEmpty matters because LayerPointsFile gives no file for an empty ID, so a layer without
    // one could store no positions.
    static const FieldRule rule =
        FieldRule::integer("layerId", QStringLiteral("ID"), 1, INT_MAX)
            .notEmpty()
            .saying(RuleBreak::What::Empty, "Fset", "layerIdEmpty",
                    QStringLiteral("vpišite ID plasti: plast brez ID ne more imeti pozicij"));
    return rule;
}

const FieldRule &Time()
{
    static const FieldRule rule =
        FieldRule::dateTime("layerTime", QStringLiteral("cas"), QDate(1900, 1, 1), QDate(2099, 12, 31));
    return rule;
}

// Of the forbidden characters, ";" and "$" would break the CSV header's "$ime=...;" field, and the
// rest cannot appear in Windows file names.
const FieldRule &Name()
{
    // The name is the style file's ("layers/<ime>.ini", also on Windows) and
    // stands in the CSV's header between "$ime=" and ";".
    static const FieldRule rule =
        FieldRule::text("layerName", QStringLiteral("ime"), 20)
            .without(QStringLiteral(";$/\\:*?\"<>|"))
            .saying(RuleBreak::What::Separator, "Fset", "layerNameChars",
                    QStringLiteral("Ime plasti ne sme vsebovati znakov <par>: ime plasti je ime datoteke njenega "
                                   "sloga in del glave izvoza za strežnik."));
    return rule;
}

const FieldRule &Shown()
{
    static const FieldRule rule = FieldRule::integer("layerShown", QStringLiteral("prikaz"), 0, 1);
    return rule;
}

const FieldRule &Kind()
{
    static const FieldRule rule = FieldRule::integer("layerKind", QStringLiteral("tip"), 0, 1);
    return rule;
}

const FieldRule &Radius()
{
    // A stop takes the position's name within this many grid metres; no
    // stop place is 100 km wide.
    static const FieldRule rule = FieldRule::number("pointRadius", QStringLiteral("dist"), 0, 100000);
    return rule;
}

// n outside 1..3 is clamped by qBound, so Descr(0) returns descr1's rule and Descr(7) returns
// descr3's. Each description refuses ";" because it becomes one CSV field.
const FieldRule &Descr(int n)
{
    static const FieldRule rules[] = {
        FieldRule::text("pointDescr1", QStringLiteral("descr1"), 200).without(QStringLiteral(";")),
        FieldRule::text("pointDescr2", QStringLiteral("descr2"), 200).without(QStringLiteral(";")),
        FieldRule::text("pointDescr3", QStringLiteral("descr3"), 200).without(QStringLiteral(";")),
    };
    return rules[qBound(1, n, 3) - 1];
}

const FieldRule &Address()
{
    static const FieldRule rule = FieldRule::text("pointAddress", QStringLiteral("address"), 200).without(QStringLiteral(";"));
    return rule;
}

const FieldRule &Post()
{
    static const FieldRule rule = FieldRule::text("pointPost", QStringLiteral("post"), 20).without(QStringLiteral(";"));
    return rule;
}

const FieldRule &City()
{
    static const FieldRule rule = FieldRule::text("pointCity", QStringLiteral("city"), 100).without(QStringLiteral(";"));
    return rule;
}

} // namespace layerrules

void DeclareLayerFields(TClientDataSet &ds)
{
    ds.AddField(QStringLiteral("ID"), FieldType::Integer)->SetRule(layerrules::Id());
    ds.AddField(QStringLiteral("cas"), FieldType::DateTime)->SetRule(layerrules::Time());
    ds.AddField(QStringLiteral("ime"), FieldType::String, 20)->SetRule(layerrules::Name());
    ds.AddField(QStringLiteral("prikaz"), FieldType::SmallInt)->SetRule(layerrules::Shown());
    ds.AddField(QStringLiteral("tip"), FieldType::Integer)->SetRule(layerrules::Kind());
}

// gkx and gky get no rule because they are not typed: SetGridFromLatLon computes them from wx and
// wy.
void DeclarePointFields(TClientDataSet &ds)
{
    // wx is the latitude, wy the longitude.
    ds.AddField(QStringLiteral("wx"), FieldType::Float)->SetRule(rules::Latitude());
    ds.AddField(QStringLiteral("wy"), FieldType::Float)->SetRule(rules::Longitude());
    ds.AddField(QStringLiteral("dist"), FieldType::Float)->SetRule(layerrules::Radius());
    ds.AddField(QStringLiteral("descr1"), FieldType::String, 200)->SetRule(layerrules::Descr(1));
    ds.AddField(QStringLiteral("descr2"), FieldType::String, 200)->SetRule(layerrules::Descr(2));
    ds.AddField(QStringLiteral("descr3"), FieldType::String, 200)->SetRule(layerrules::Descr(3));
    ds.AddField(QStringLiteral("gkx"), FieldType::Integer);
    ds.AddField(QStringLiteral("gky"), FieldType::Integer);
    ds.AddField(QStringLiteral("address"), FieldType::String, 200)->SetRule(layerrules::Address());
    ds.AddField(QStringLiteral("post"), FieldType::String, 20)->SetRule(layerrules::Post());
    ds.AddField(QStringLiteral("city"), FieldType::String, 100)->SetRule(layerrules::City());
}

// Splits only at the first ";". For "46.05;14.5;x" the longitude text is "14.5;x", which goes to
// the longitude rule as it is. Latitude is checked before longitude, and the first refusal is
// returned with found still false.
PastedPosition ReadPastedPosition(const QString &clipboard)
{
    PastedPosition p;
    const int at = clipboard.indexOf(QLatin1Char(';'));
    if (at < 0)
        return p;
    p.lat = clipboard.left(at).trimmed();
    p.lon = clipboard.mid(at + 1).trimmed();
    // Both parts, whole: a digit dropped would move the position.
    for (const auto &[rule, text] : {std::pair<const FieldRule &, const QString &>{rules::Latitude(), p.lat},
                                     {rules::Longitude(), p.lon}}) {
        // An empty part never reaches Refusal; it gets the rule's empty-value text instead, so
        // "46.05;" is refused for a missing longitude.
        p.refusal = text.isEmpty() ? RefusalText(rule, {RuleBreak::What::Empty, QString()}) : Refusal(rule, text);
        if (!p.refusal.isEmpty())
            return p;
    }
    p.found = true;
    return p;
}

QString LayerListFile()
{
    return appPath(QStringLiteral("layers.cds"));
}

// Compares the displayed text of the ID field. With skipRow set to the row being edited, a result
// above 0 means another row already uses the ID.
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

// Checks only for names that could leave the folder "layers" or name no file; "a:b" passes here
// and gives "layers/a:b.ini".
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

// Works on the current record. x and y start at 0, and that value stays when the conversion gives
// no grid position.
void SetGridFromLatLon(TClientDataSet &points)
{
    qint32 x = 0, y = 0;
    Wgs84ToGaussKrueger(points.FieldByName(QStringLiteral("wx"))->AsFloat(),
                        points.FieldByName(QStringLiteral("wy"))->AsFloat(), 0, x, y);
    points.FieldByName(QStringLiteral("gkx"))->SetAsInteger(x);
    points.FieldByName(QStringLiteral("gky"))->SetAsInteger(y);
}

// For example, "a;b\r\nc" becomes "a,b  c".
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
    // The header names 16 columns, then carries "$$id=<ID>$ime=<name>;" as a seventeenth field.
    QString out = QStringLiteral("prtID;groupID;barcode;gkx;gky;posta_n;posta;naslov;kraj;wx;wy;dist;opis1;par1;par2;"
                                 "par3;$$id=")
                  + id + QStringLiteral("$ime=") + CsvValue(layerName) + QLatin1Char(';') + crlf;
    // Columns are looked up by name. A missing one gives -1, and text() then writes an empty
    // value, so the line still has all its fields.
    auto column = [&points](const char *name) { return points.FieldIndex(QString::fromLatin1(name)); };
    const int city = column("city"), post = column("post"), address = column("address"), wx = column("wx"),
              wy = column("wy"), dist = column("dist"), d1 = column("descr1"), d2 = column("descr2"),
              d3 = column("descr3");
    auto text = [&points](int row, int field) {
        return field < 0 ? QString() : CsvValue(points.TextAt(row, field));
    };
    for (int row = 0; row < points.RecordCount(); ++row) {
        // The separators are fixed text, so empty values keep every field in place. The three
        // fields after the ID and the one after address are always left empty.
        out += prt + QLatin1Char(';') + id + QStringLiteral(";;;;") + text(row, city) + QLatin1Char(';')
               + text(row, post) + QLatin1Char(';') + text(row, address) + QStringLiteral(";;") + text(row, wx)
               + QLatin1Char(';') + text(row, wy) + QLatin1Char(';') + text(row, dist) + QLatin1Char(';')
               + text(row, d1) + QLatin1Char(';') + text(row, d2) + QLatin1Char(';') + text(row, d3)
               + QStringLiteral(";;") + crlf;
    }
    return toCp1250(out);
}

} // namespace flotar
