/*
 * Keeps the language table's field list, each field with its rule, and builds on it: declaring the
 * fields on a dataset, checking and setting a text, turning language codes into columns, finding a
 * row by its three-field key, and reading the text source into the table. The list is built once,
 * on first use, and the rule pointers LngFieldRule hands out point into it. LngSetText,
 * LngHarvestRow and ReadLngSource check a value against its field's rule before the dataset
 * changes, so a refused value leaves nothing half written.
 */
#include "lngtable.h"

#include "fieldrule.h"
#include "utils.h"

#include <QHash>

#include <utility>
#include <vector>

namespace flotar {

namespace {

const QString kFormName = QStringLiteral("FormName");
const QString kControlName = QStringLiteral("ControlName");
const QString kProperty = QStringLiteral("Controlproperty");
// ControlName first: it tells rows apart best, and the look-up's hash is on
// the first key field.
const QString kKey = QStringLiteral("ControlName;FormName;Controlproperty");

struct LngField
{
    QString name;
    int width; // 0: Status, a small integer
    FieldRule rule;
};

// The table's fields in their order, each with its rule.
const std::vector<LngField> &lngFields()
{
    // Built on the first call and kept for the program's life, so LngFieldRule's pointers stay
    // valid. The sixteen fields, in this order, are FormName, ControlType, ControlName,
    // ControlCaption, Status, Lng1 to Lng10 and Controlproperty. The key fields are single-line at
    // their width; the texts are 255 wide and allow line breaks.
    static const std::vector<LngField> fields = [] {
        std::vector<LngField> out;
        auto key = [&out](const char *rule, const QString &name, int width) {
            out.push_back({name, width, FieldRule::text(rule, name, width)});
        };
        auto text = [&out](const char *rule, const QString &name) {
            out.push_back({name, 255, FieldRule::text(rule, name, 255).multiLine()});
        };
        key("ruleLngForm", kFormName, 50);
        key("ruleLngType", QStringLiteral("ControlType"), 50);
        key("ruleLngControl", kControlName, 50);
        text("ruleLngCaption", kLngBuiltinColumn);
        out.push_back({QStringLiteral("Status"), 0,
                       FieldRule::integer("ruleLngStatus", QStringLiteral("Status"), -32768, 32767)});
        static const char *const translations[] = {"ruleLng1", "ruleLng2", "ruleLng3", "ruleLng4", "ruleLng5",
                                                   "ruleLng6", "ruleLng7", "ruleLng8", "ruleLng9", "ruleLng10"};
        for (int i = 1; i <= 10; ++i)
            text(translations[i - 1], QStringLiteral("Lng%1").arg(i));
        key("ruleLngProperty", kProperty, 20);
        return out;
    }();
    return fields;
}

void requireFits(const TField &field, const QString &text)
{
    // An empty refusal means the text fits. Otherwise the field's effective rule and the reason go
    // into the exception, before the caller has written anything.
    const QString why = field.Refusal(text);
    if (!why.isEmpty())
        throw EFieldRefused(EffectiveRule(field.Def()), why);
}

} // namespace

void DefineLngFields(TClientDataSet &lng)
{
    for (const LngField &f : lngFields()) {
        // Width 0 marks Status, which is added as SmallInt; every other field is a String of its
        // width.
        lng.AddField(f.name, f.width ? FieldType::String : FieldType::SmallInt, f.width);
        lng.FieldByName(f.name)->SetRule(f.rule);
    }
}

const FieldRule *LngFieldRule(const QString &field)
{
    for (const LngField &f : lngFields())
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return &f.rule;
    return nullptr;
}

void LngSetText(TField &field, const QString &text)
{
    requireFits(field, text);
    field.SetAsString(text);
}

bool IsBuiltinLngCode(const QString &code)
{
    return code.isEmpty() || code.compare(QLatin1String("LNG0"), Qt::CaseInsensitive) == 0;
}

int LngCodeIndex(const QString &code)
{
    // Examples: "" gives 0, "lng12" gives 12, "LNG0" gives 0 like the empty code, and "LNG" and
    // "LNG1a" give -1.
    if (code.isEmpty())
        return 0;
    if (!code.startsWith(QLatin1String("LNG"), Qt::CaseInsensitive) || code.size() == 3)
        return -1;
    int n = 0;
    for (qsizetype i = 3; i < code.size(); ++i) {
        const char16_t c = code.at(i).unicode();
        // Once n passes 100000, a further digit is refused, so n * 10 stays far inside int. For
        // example, "LNG1234567" reaches 123456 after six digits and gives -1 at the seventh.
        if (c < u'0' || c > u'9' || n > 100000)
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

QString LngCodeOf(int index)
{
    return QStringLiteral("LNG%1").arg(index);
}

int LngColumn(const TClientDataSet &lng, const QString &code)
{
    // The empty code goes straight to ControlCaption, and so does a code that names no field, such
    // as "LNG11". The result is -1 only when ControlCaption is missing too.
    const int f = code.isEmpty() ? -1 : lng.FieldIndex(code);
    return f >= 0 ? f : lng.FieldIndex(kLngBuiltinColumn);
}

bool LngLocate(TClientDataSet &lng, const QString &form, const QString &control, const QString &property,
               bool exactCase)
{
    // Without an open dataset holding all three key fields there is nothing to locate. The values
    // follow kKey's order, ControlName first.
    if (!lng.Active() || lng.FieldIndex(kFormName) < 0 || lng.FieldIndex(kControlName) < 0
        || lng.FieldIndex(kProperty) < 0)
        return false;
    TLocateOptions opts;
    opts.caseInsensitive = !exactCase;
    return lng.Locate(kKey, QVariantList{control, form, property}, opts);
}

std::optional<QString> LngFind(TClientDataSet &lng, const QString &code, const QString &form,
                               const QString &control, const QString &property, bool exactCase)
{
    if (!lng.Active() || lng.FieldIndex(kFormName) < 0 || lng.FieldIndex(kControlName) < 0
        || lng.FieldIndex(kProperty) < 0)
        return std::nullopt;
    // With no usable column (f < 0), FormName is read only to learn whether the row exists; a
    // found row then gives an empty text.
    const int f = LngColumn(lng, code);
    TLocateOptions opts;
    opts.caseInsensitive = !exactCase;
    // Neither the translator's filter nor a row being edited in the editor
    // may hide a text or be posted or dropped by the look-up.
    const auto text = lng.LookupText(kKey, QVariantList{control, form, property},
                                     f < 0 ? kFormName : lng.Fields(f)->FieldName(), opts, true);
    if (!text)
        return std::nullopt;
    return f < 0 ? QString() : *text;
}

QString LngConstant(TClientDataSet &lng, const QString &code, const QString &form, const QString &control,
                    const QString &property, const QString &param)
{
    QString text = LngFind(lng, code, form, control, property, false).value_or(QStringLiteral("not defined"));
    // One pass: a parameter that itself holds "<par>" stays as it is.
    if (!param.isEmpty())
        ReplaceAll(QStringLiteral("<par>"), param, text);
    return text;
}

void LngHarvestRow(TClientDataSet &lng, const QString &form, const QString &type, const QString &name,
                   const QString &caption, const QString &property)
{
    // A pending edit or insert is dropped, not posted, so that Edit or Append below starts from a
    // browsing cursor.
    if (lng.State() == DataSetState::Edit || lng.State() == DataSetState::Insert)
        lng.Cancel();
    const std::pair<QString, const QString *> values[] = {
        {kFormName, &form}, {QStringLiteral("ControlType"), &type}, {kControlName, &name},
        {kLngBuiltinColumn, &caption}, {kProperty, &property}};
    // Every value is asked before the table changes: a refused one leaves no row half written.
    for (const auto &[field, value] : values)
        requireFits(*lng.FieldByName(field), *value);
    // The match uses exact case, so names that differ only in case get their own row. A found row
    // already holds this FormName, so only an appended row sets it. The translations and Status
    // are never written here.
    if (LngLocate(lng, form, name, property, true)) {
        lng.Edit();
    } else {
        lng.Append();
        lng.FieldByName(kFormName)->SetAsString(form);
    }
    lng.FieldByName(QStringLiteral("ControlType"))->SetAsString(type);
    lng.FieldByName(kControlName)->SetAsString(name);
    lng.FieldByName(kLngBuiltinColumn)->SetAsString(caption);
    lng.FieldByName(kProperty)->SetAsString(property);
    lng.Post();
}

bool ReadLngSource(const QByteArray &source, TClientDataSet &lng, QString *error)
{
    // Writes the reason with its line number when the caller asked for it, and returns false for
    // the caller to pass on.
    auto fail = [error](int line, const QString &why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return false;
    };
    const QList<QByteArray> lines = source.split('\n');
    QList<int> columns; // field of each source column
    // Holds the positions, among the source's columns, of FormName, ControlName and
    // Controlproperty, in that order; they are filled from the header.
    int keyCols[3] = {-1, -1, -1};
    struct Row
    {
        int line;
        QStringList texts;
    };
    std::vector<Row> rows;
    QHash<QString, int> seen; // folded key -> line
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QByteArray raw = lines[i];
        // A CR LF ending loses its CR, so the last field of such a line carries no trailing CR.
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty() || raw.startsWith('#'))
            continue;
        const QString text = QString::fromUtf8(raw);
        // fromUtf8 turns invalid bytes into U+FFFD, so its presence marks a line that is not
        // UTF-8.
        if (text.contains(QChar::ReplacementCharacter))
            return fail(lineNo, QStringLiteral("not UTF-8 text"));
        const QStringList parts = text.split(QLatin1Char('\t'));
        // The first kept line is the header. Each name, trimmed of blanks, must be a field of lng
        // and may appear only once.
        if (columns.isEmpty()) {
            for (const QString &name : parts) {
                const int f = lng.FieldIndex(name.trimmed());
                if (f < 0)
                    return fail(lineNo, QStringLiteral("\"%1\" is not a field of the language table").arg(name));
                if (columns.contains(f))
                    return fail(lineNo, QStringLiteral("column \"%1\" named twice").arg(name));
                columns << f;
            }
            const QString key[3] = {kFormName, kControlName, kProperty};
            for (int k = 0; k < 3; ++k) {
                // keyCols holds the source column, not the field index, because rows are read by
                // position.
                keyCols[k] = int(columns.indexOf(lng.FieldIndex(key[k])));
                if (keyCols[k] < 0)
                    return fail(lineNo, QStringLiteral("the header has no column %1").arg(key[k]));
            }
            continue;
        }
        if (parts.size() != columns.size())
            return fail(lineNo, QStringLiteral("%1 fields where the header has %2").arg(parts.size()).arg(columns.size()));
        // Texts are checked as they stand, untrimmed, against their field's rule; the first
        // refusal ends the read.
        for (int c = 0; c < parts.size(); ++c)
            if (const QString why = lng.Fields(columns[c])->Refusal(parts[c]); !why.isEmpty())
                return fail(lineNo, why);
        for (int k : keyCols)
            if (parts[k].isEmpty())
                return fail(lineNo, QStringLiteral("an empty key field"));
        // A part can hold no tab, so joining the three keys with tabs keeps them from running
        // together. Case folding makes "Form1" and "FORM1" one key, as a case-blind look-up sees
        // them.
        const QString folded = (parts[keyCols[0]] + QLatin1Char('\t') + parts[keyCols[1]] + QLatin1Char('\t')
                                + parts[keyCols[2]])
                                   .toCaseFolded();
        if (seen.contains(folded))
            return fail(lineNo, QStringLiteral("the row of line %1 again").arg(seen.value(folded)));
        seen.insert(folded, lineNo);
        rows.push_back({lineNo, parts});
    }
    // A source of only blank or comment lines fails, and the error names the count of split lines.
    if (columns.isEmpty())
        return fail(int(lines.size()), QStringLiteral("no header"));
    // Into a copy first, so that a value the table refuses appends nothing.
    TClientDataSet scratch;
    scratch.CopyStructure(lng);
    for (const Row &r : rows) {
        try {
            scratch.Append();
            for (int c = 0; c < columns.size(); ++c)
                scratch.Fields(columns[c])->SetAsString(r.texts[c]);
            scratch.Post();
        } catch (const EDatabaseError &e) {
            // A value refused while appending or posting stops the read at that row's line.
            // scratch is then dropped, and lng has not changed.
            return fail(r.line, QString::fromUtf8(e.what()));
        }
    }
    if (!lng.AppendRowsFrom(scratch))
        return fail(0, QStringLiteral("the table's layout changed"));
    return true;
}

} // namespace flotar
