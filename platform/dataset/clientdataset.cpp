/*
 * An in-memory table of typed cells that can be filled from binary or XML packets, from declared
 * fields, or from another dataset, and saved back as either format. It is browsed through a
 * cursor, edited through a one-row buffer, sorted by index keys, filtered, searched and
 * aggregated. Rows stay in `m_rows` in physical order. `m_order` lists physical numbers sorted by
 * the current keys, `m_pass` marks the rows the filter accepts, and `m_view` is `m_order` without
 * the rejected rows, so the cursor `m_cur` is a position in `m_view`. Loads rebuild all of these
 * through `applyRows`, while `Post` and `Delete` patch them in place. `TField` reads the cursor's
 * row (or the edit buffer during Edit/Insert) and writes only into the buffer, which `Post` then
 * moves into `m_rows`.
 */
#include "clientdataset.h"

#include "binarypacket.h"
#include "xmlpacket.h"
#include "datasetvalues.h"
#include "displayformat.h"
#include "expression.h"

#include "cp1250.h"
#include "datetime.h"
#include "numbers.h"
#include "savefile.h"

#include <QAtomicInteger>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

namespace flotar {

namespace {
// A process-wide counter: each structure change takes the next id, so a memo keyed by structure id
// cannot match a different field layout, even one in another dataset.
QAtomicInteger<quint64> g_structureIds(1);

// Runs work(from, to) over [0, n) in a few slices on threads of their own
// when n is large (a whole day of history), else at once here.
template <class Work>
void inSlices(size_t n, const Work &work)
{
    // Below this many items the work runs on the calling thread, with no thread start-up cost.
    constexpr size_t kLarge = 20000;
    // At most four slices. The max with 1 covers a `hardware_concurrency()` of 0, and with one
    // core everything runs inline.
    const size_t slices = std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    if (n < kLarge || slices < 2) {
        work(size_t(0), n);
        return;
    }
    std::vector<std::thread> threads;
    // Starts as the end of the caller's own slice. If no thread starts, the caller later covers
    // `[n/slices, n)` as well.
    size_t rest = n / slices;  // where the slices no thread took begin
    for (size_t s = 1; s < slices; ++s) {
        // For n=100000 and 4 slices, the threads get [25000,50000), [50000,75000) and
        // [75000,100000), while the caller keeps [0,25000).
        const size_t from = n * s / slices, to = n * (s + 1) / slices;
        try {
            // `std::thread` throws `std::system_error` when it cannot start. `rest` advances only
            // past slices that really got a thread.
            threads.emplace_back(work, from, to);
            rest = to;
        } catch (const std::system_error &) {
            break;  // no more threads: this one does the rest
        }
    }
    // The caller's own first slice runs while the started threads work on theirs.
    work(size_t(0), n / slices);
    for (std::thread &t : threads)
        t.join();
    // If thread creation stopped early, the slices it did not reach are done here, after the join,
    // from the last covered end to n.
    if (rest < n)
        work(rest, n);
}

// Frees rows: a large set in slices on several threads.
void freeRows(std::vector<RowCells> &rows)
{
    // Each row is swapped with an empty vector, so its cells are freed inside the slice. The final
    // `clear` then only drops empty vectors.
    inSlices(rows.size(), [&rows](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            RowCells().swap(rows[i]);
    });
    rows.clear();
}

// Splits a semicolon list into trimmed, non-empty names: "A; ;B;" gives [A, B].
QStringList splitFields(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(QLatin1Char(';'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Case-insensitive membership test used for the per-field index options.
bool listHas(const QStringList &list, const QString &name)
{
    for (const QString &s : list)
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The moment a day-first date-time text names, as milliseconds; none for a
// null, a number or a text that is no date.
std::optional<qint64> textMoment(const Cell &c)
{
    // Only text cells can name a moment; every other kind yields none.
    const QString *text = std::get_if<QString>(&c);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const QDateTime dt = parseDateTime(*text, &ok);
    if (!ok)
        return std::nullopt;
    return dt.toMSecsSinceEpoch();
}

// Orders cells by the moment they name when both parse. A cell that parses sorts after one that
// does not (text, number or null): a date text against "x" gives 1. When neither parses, the
// ordinary cell comparison decides.
int compareTextMoments(const Cell &a, const Cell &b)
{
    const std::optional<qint64> ma = textMoment(a), mb = textMoment(b);
    if (ma && mb)
        return *ma < *mb ? -1 : (*ma > *mb ? 1 : 0);
    if (ma || mb)
        return ma ? 1 : -1;
    return compareCells(a, b, false);
}

// Keys for the locate cache. Each kind gets its own prefix, so the integer 5 ("i5") and the double
// 5 ("d5") never share a bucket. With `ci`, text is case-folded so "ABC" and "abc" share one.
QString cacheKey(const Cell &c, bool ci)
{
    switch (c.index()) {
    // Null gets a one-character key of its own, distinct from the letter-prefixed keys of values.
    case 0: return QStringLiteral("\x01");
    case 1: return QLatin1Char('i') + QString::number(std::get<qint64>(c));
    // Seventeen significant digits write a double exactly, so two different doubles never share a
    // key.
    case 2: return QLatin1Char('d') + QString::number(std::get<double>(c), 'g', 17);
    case 3: return QLatin1Char('s') + (ci ? std::get<QString>(c).toCaseFolded() : std::get<QString>(c));
    default: return QLatin1Char('b') + QString::fromLatin1(std::get<QByteArray>(c).toHex());
    }
}

// All dataset errors leave through this throw of `EDatabaseError`.
[[noreturn]] void raise(const QString &msg) { throw EDatabaseError(msg); }

// A QVariant as a cell of a field; false when it is no value of that type.
bool variantToCell(const TFieldDef &def, const QVariant &v, Cell &out)
{
    // An invalid or null variant becomes a null cell and is accepted by every field type.
    if (!v.isValid() || v.isNull()) {
        out = std::monostate();
        return true;
    }
    const int id = v.metaType().id();
    // Strings, and byte arrays aimed at any non-Blob field, go through the field's own text
    // parser, so they obey the same rules as `SetAsString`.
    if (id == QMetaType::QString || (id == QMetaType::QByteArray && def.type != FieldType::Blob))
        return cellFromString(def, v.toString(), out);
    // Text storage turns dates, times and floating values into their text forms; anything else is
    // parsed as text.
    switch (storageKind(def.type)) {
    case StorageKind::Text:
        if (id == QMetaType::QDateTime) { out = dateTimeToStr(v.toDateTime()); return true; }
        if (id == QMetaType::QDate) { out = formatDate(v.toDate()); return true; }
        if (id == QMetaType::QTime) { out = formatTime(v.toTime()); return true; }
        if (id == QMetaType::Double || id == QMetaType::Float) { out = formatFloat(v.toDouble()); return true; }
        return cellFromString(def, v.toString(), out);
    case StorageKind::Bytes:
        out = v.toByteArray();
        return true;
    // A BCD value is rounded to the field's scale when stored, so stored BCD cells always carry
    // that scale.
    case StorageKind::Real: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return false;
        out = def.type == FieldType::BCD ? roundToScale(d, def.scale) : d;
        return true;
    }
    case StorageKind::Int:
        break;
    }
    // Temporal fields store milliseconds. Date keeps only the date part and Time only the time of
    // day (see the assignment below).
    if (isTemporalType(def.type)) {
        qint64 ms;
        if (id == QMetaType::QDateTime || id == QMetaType::QDate) {
            const QDateTime dt = id == QMetaType::QDate ? naive(v.toDate()) : v.toDateTime();
            const int year = dt.date().year();
            // A Time field takes just the time of a date-time; a date with no valid time counts as
            // midnight (0 ms).
            if (def.type == FieldType::Time)
                ms = dt.time().isValid() ? dt.time().msecsSinceStartOfDay() : 0;
            else if (year < 1 || year > 9999)
                return false; // no file carries it (and far years overflow the milliseconds)
            else
                ms = dateTimeToMs(dt);
        } else if (id == QMetaType::QTime)
            ms = v.toTime().msecsSinceStartOfDay();
        else {
            // A plain number is read as a day count. It must give a valid date through
            // `fromDayCount` before `dayCountToMs` converts it.
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok || !fromDayCount(d).isValid())
                return false;
            ms = dayCountToMs(d);
        }
        // The moment range is checked only for Date and DateTime; a Time value is always reduced
        // to the time of day.
        if (def.type != FieldType::Time && !fitsMoment(ms))
            return false;
        out = def.type == FieldType::Date ? dateOnlyMs(ms) : def.type == FieldType::Time ? timeOfDayMs(ms) : ms;
        return true;
    }
    // A Boolean field takes any variant's `toBool()`, stored as 0 or 1.
    if (def.type == FieldType::Boolean) {
        out = qint64(v.toBool() ? 1 : 0);
        return true;
    }
    bool ok = false;
    qint64 i;
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = v.toDouble();
        // 9.2e18 lies just under the largest qint64 (about 9.223e18), so the cast after rounding
        // cannot overflow. NaN and infinities are refused.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return false;
        // Rounded to the nearest integer: 2.5 gives 2 in the default rounding mode.
        i = qint64(std::nearbyint(d));
        ok = true;
    } else {
        i = v.toLongLong(&ok);
    }
    // The value must also fit the width of the field's integer type.
    if (!ok || !fitsIntegerType(def.type, i))
        return false;
    out = i;
    return true;
}

// A cell as the QVariant of its field's type (null: invalid).
QVariant cellToVariant(const TFieldDef &def, const Cell &c)
{
    // Reads the cell through the alternative its field type stores. Every type not listed here is
    // read as a stored integer.
    if (isNull(c))
        return QVariant();
    switch (def.type) {
    case FieldType::Boolean: return QVariant(std::get<qint64>(c) != 0);
    case FieldType::Date: return QVariant(msToDateTime(std::get<qint64>(c)).date());
    case FieldType::Time: return QVariant(msToDateTime(std::get<qint64>(c)).time());
    case FieldType::DateTime: return QVariant(msToDateTime(std::get<qint64>(c)));
    case FieldType::Float:
    case FieldType::BCD: return QVariant(std::get<double>(c));
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: return QVariant(std::get<QString>(c));
    case FieldType::Blob: return QVariant(std::get<QByteArray>(c));
    default: return QVariant(qlonglong(std::get<qint64>(c)));
    }
}

} // namespace

// One cache per (key field, case mode), built on first use by `findLocated`. Each list holds
// physical row numbers in ascending order. Loads, deletes and mid-table inserts drop all caches;
// appends and edits in `Post` keep them in step.
struct TClientDataSet::LocateCache
{
    int field;
    bool ci;
    QHash<QString, std::vector<int>> rows; // key -> rows in natural order
};

// ====================================================================== TField

bool TField::IsNull() const { return isNull(RawCell()); }

// During Edit/Insert `activeRow` returns the edit buffer, so readers see unposted values. With a
// closed or empty view, every reader gets a shared null cell.
const Cell &TField::RawCell() const
{
    static const Cell null;
    const RowCells *row = m_ds->activeRow();
    return row ? (*row)[size_t(m_index)] : null;
}

QString TField::AsString() const { return cellToString(m_def, RawCell()); }

// Temporal milliseconds are turned into whole days with floor, so a moment 1.5 days from the base
// reads as 1. Doubles are rounded within the same qint64 bound as `variantToCell`. Blank text
// reads as 0; other text must parse as an integer or the call throws.
qint64 TField::AsLargeInt() const
{
    const Cell &c = RawCell();
    switch (c.index()) {
    case 0: return 0;
    case 1:
        if (isTemporalType(m_def.type))
            return qint64(std::floor(msToDayCount(std::get<qint64>(c))));
        return std::get<qint64>(c);
    case 2: {
        const double d = std::get<double>(c);
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            raise(QStringLiteral("'%1' is not a valid integer value").arg(formatFloat(d)));
        return qint64(std::nearbyint(d));
    }
    case 3: {
        const QString s = std::get<QString>(c).trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        if (!ok)
            raise(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return v;
    }
    default:
        raise(QStringLiteral("Field '%1' cannot be read as an integer").arg(m_def.name));
    }
}

// `cellToDouble` decides first. When it refuses, the message quotes the text for a text cell and
// names the field for any other kind.
double TField::AsFloat() const
{
    const Cell &c = RawCell();
    double v = 0;
    if (cellToDouble(m_def, c, v))
        return v;
    if (c.index() == 3)
        raise(QStringLiteral("'%1' is not a valid floating point value").arg(std::get<QString>(c).trimmed()));
    raise(QStringLiteral("Field '%1' cannot be read as a number").arg(m_def.name));
}

// An integer in a non-temporal field, and any double, are read as day counts. Text is tried as a
// date-time, then as a bare time placed on 1899-12-30. Blank text gives an invalid date-time.
QDateTime TField::AsDateTime() const
{
    const Cell &c = RawCell();
    switch (c.index()) {
    case 0: return QDateTime();
    case 1:
        if (isTemporalType(m_def.type))
            return msToDateTime(std::get<qint64>(c));
        return fromDayCount(double(std::get<qint64>(c)));
    case 2: return fromDayCount(std::get<double>(c));
    case 3: {
        const QString s = std::get<QString>(c).trimmed();
        if (s.isEmpty())
            return QDateTime();
        bool ok = false;
        QDateTime dt = parseDateTime(s, &ok);
        if (!ok) {
            const QTime t = parseTime(s, &ok);
            dt = naive(QDate(1899, 12, 30), t);
        }
        if (!ok)
            raise(QStringLiteral("'%1' is not a valid date and time").arg(s));
        return dt;
    }
    default:
        raise(QStringLiteral("Field '%1' cannot be read as a date-time").arg(m_def.name));
    }
}

// Null and blank text read as false. Other text must satisfy `parseBoolText` or the call throws.
bool TField::AsBoolean() const
{
    const Cell &c = RawCell();
    switch (c.index()) {
    case 0: return false;
    case 1: return std::get<qint64>(c) != 0;
    case 2: return std::get<double>(c) != 0;
    case 3: {
        bool b = false;
        const QString s = std::get<QString>(c);
        if (s.trimmed().isEmpty())
            return false;
        if (!parseBoolText(s, b))
            raise(QStringLiteral("'%1' is not a valid boolean value").arg(s));
        return b;
    }
    default:
        raise(QStringLiteral("Field '%1' cannot be read as a boolean").arg(m_def.name));
    }
}

// A blob's bytes come back unchanged; every other kind is its string form encoded by `toCp1250`.
QByteArray TField::AsBytes() const
{
    const Cell &c = RawCell();
    if (c.index() == 4)
        return std::get<QByteArray>(c);
    return toCp1250(AsString());
}

QVariant TField::Value() const { return cellToVariant(m_def, RawCell()); }

QString TField::DisplayText() const { return formatCell(m_def, RawCell(), m_def.displayFormat); }

// Every setter passes through here. It checks the state and the read-only flag, then marks the
// buffer modified before handing out the cell. The reference points into `m_buffer` and is only
// good until the buffer is replaced, as by `Post` or `Cancel`.
Cell &TField::writable()
{
    TClientDataSet *ds = m_ds;
    if (ds->m_state != DataSetState::Edit && ds->m_state != DataSetState::Insert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_def.readOnly)
        raise(QStringLiteral("Field '%1' cannot be modified").arg(m_def.name));
    ds->m_modified = true;
    return ds->m_buffer[size_t(m_index)];
}

void TField::Clear() { writable() = std::monostate(); }

// The effective rule is built once on first use and kept in the mutable shared pointer. Later
// calls reuse it.
QString TField::Refusal(const QString &text) const
{
    if (!m_effective)
        m_effective = std::make_shared<const FieldRule>(EffectiveRule(m_def));
    return flotar::Refusal(*m_effective, text);
}

// Parsing happens before `writable()`, so a refused text leaves both the buffer and the modified
// flag untouched.
void TField::SetAsString(const QString &text)
{
    Cell c;
    if (!cellFromString(m_def, text, c))
        raise(QStringLiteral("'%1' is not a valid value for field '%2'").arg(text, m_def.name));
    writable() = std::move(c);
}

// For temporal fields the integer is a day count. Date and DateTime store value times `kMsDay` (2
// becomes two days of milliseconds). Time stores 0, since a whole number of days has no time of
// day.
void TField::SetAsInteger(qint64 value)
{
    Cell c;
    switch (storageKind(m_def.type)) {
    case StorageKind::Text: c = QString::number(value); break;
    case StorageKind::Real: c = double(value); break;
    case StorageKind::Bytes: raise(QStringLiteral("Field '%1' cannot take an integer").arg(m_def.name));
    case StorageKind::Int:
        if (isTemporalType(m_def.type)
            && (!fromDayCount(double(value)).isValid()
                || (m_def.type != FieldType::Time && !fitsMoment(value * kMsDay))))
            raise(QStringLiteral("%1 is not a valid value for field '%2'").arg(value).arg(m_def.name));
        else if (isTemporalType(m_def.type))
            c = m_def.type == FieldType::Time ? qint64(0) : value * kMsDay;
        else if (m_def.type == FieldType::Boolean)
            c = qint64(value != 0);
        else if (!fitsIntegerType(m_def.type, value))
            raise(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is exceeded").arg(value).arg(m_def.name));
        else
            c = value;
        break;
    }
    writable() = std::move(c);
}

// Goes through the same conversion as a double variant, so integer fields round the value and BCD
// fields round it to their scale.
void TField::SetAsFloat(double value)
{
    Cell c;
    if (!variantToCell(m_def, QVariant(value), c))
        raise(QStringLiteral("%1 is not a valid value for field '%2'").arg(formatFloat(value), m_def.name));
    writable() = std::move(c);
}

void TField::SetAsDateTime(const QDateTime &value)
{
    Cell c;
    // An invalid date-time skips the conversion and stores null, as `c` starts out null.
    if (value.isValid() && !variantToCell(m_def, QVariant(value), c))
        raise(QStringLiteral("Field '%1' cannot take a date-time").arg(m_def.name));
    writable() = std::move(c);
}

void TField::SetAsBoolean(bool value)
{
    Cell c;
    // Text fields get the words "True" or "False"; `AsBoolean` reads them back through
    // `parseBoolText`.
    if (isTextType(m_def.type))
        c = value ? QStringLiteral("True") : QStringLiteral("False");
    else if (!variantToCell(m_def, QVariant(value), c))
        raise(QStringLiteral("Field '%1' cannot take a boolean").arg(m_def.name));
    writable() = std::move(c);
}

// Any field other than Blob takes the bytes as CP1250 text, checked by its text parser.
void TField::SetAsBytes(const QByteArray &value)
{
    if (m_def.type == FieldType::Blob)
        writable() = value;
    else
        SetAsString(fromCp1250(value));
}

void TField::SetValue(const QVariant &value)
{
    Cell c;
    if (!variantToCell(m_def, value, c))
        raise(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), m_def.name));
    writable() = std::move(c);
}

// Stores a cell without conversion. The checks only ensure the alternative matches the field's
// storage, which is what the typed readers assume.
void TField::SetRawCell(const Cell &c)
{
    // Only cells of the field's storage (or null) are accepted.
    static const size_t kIndex[] = {1, 2, 3, 4};
    // `kIndex` maps each storage kind's enum value to the variant alternative that stores it; a
    // null cell passes for any field.
    if (!isNull(c) && c.index() != kIndex[int(storageKind(m_def.type))])
        raise(QStringLiteral("Field '%1': value of the wrong kind").arg(m_def.name));
    writable() = c;
}

// ================================================================= TRecordRef

bool TRecordRef::isNull(int field) const { return flotar::isNull(cell(field)); }
// The `TRecordRef` readers do not throw: a cell they cannot read gives 0, and text that does not
// parse as an integer gives 0 from `toLongLong`.
QString TRecordRef::asString(int field) const { return cellToString(m_ds.Fields(field)->Def(), cell(field)); }
qint64 TRecordRef::asInteger(int field) const
{
    const Cell &c = cell(field);
    if (c.index() == 1) return std::get<qint64>(c);
    if (c.index() == 2) return qint64(std::nearbyint(std::get<double>(c)));
    if (c.index() == 3) return std::get<QString>(c).trimmed().toLongLong();
    return 0;
}
double TRecordRef::asFloat(int field) const
{
    const Cell &c = cell(field);
    if (c.index() == 1) return double(std::get<qint64>(c));
    if (c.index() == 2) return std::get<double>(c);
    if (c.index() == 3) return parseFloat(std::get<QString>(c));
    return 0;
}

// ============================================================ TClientDataSet

TClientDataSet::TClientDataSet(QObject *parent) : QObject(parent) {}
TClientDataSet::TClientDataSet(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }
TClientDataSet::~TClientDataSet() = default;

// The guard at the start of cursor and editing calls; a closed dataset throws, naming the dataset.
void TClientDataSet::checkActive() const
{
    if (m_state == DataSetState::Inactive)
        raise(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

TField *TClientDataSet::AddField(const QString &name, FieldType type, int size, int scale, bool required)
{
    TFieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.scale = scale;
    d.required = required;
    return AddField(d);
}

// Fields can be added only while the dataset is closed. The first declared field drops fields that
// came from an earlier packet and marks the structure as declared, so later loads adopt packets by
// name. Names are unique case-insensitively.
TField *TClientDataSet::AddField(const TFieldDef &def)
{
    if (Active())
        raise(QStringLiteral("%1: fields can only be added while the dataset is closed").arg(objectName()));
    if (!m_declared) {
        m_fields.clear(); // fields of an earlier packet give way to declared ones
        m_declared = true;
    }
    if (def.name.isEmpty() || FindField(def.name))
        raise(QStringLiteral("%1: duplicate or empty field name '%2'").arg(objectName(), def.name));
    TFieldDef d = def;
    // A String or FixedChar field with no size gets a width of 20.
    if ((d.type == FieldType::String || d.type == FieldType::FixedChar) && d.size <= 0)
        d.size = 20;
    // AutoInc fields are read-only, so their values come only from `Post` and the bulk numbering.
    if (d.type == FieldType::AutoInc)
        d.readOnly = true;
    m_fields.emplace_back(new TField(this, int(m_fields.size()), d));
    fieldsChanged();
    return m_fields.back().get();
}

// Keeps each field's index equal to its position and rebuilds the case-folded name map. A new
// structure id invalidates the filter memo, and the locate caches go because they are keyed by
// field index.
void TClientDataSet::fieldsChanged()
{
    m_fieldByName.clear();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        m_fields[i]->m_foldedName = m_fields[i]->m_def.name.toCaseFolded();
        m_fieldByName.insert(m_fields[i]->m_foldedName, int(i));
    }
    m_structureId = g_structureIds.fetchAndAddRelaxed(1);
    m_locateCaches.clear();
}

// Replaces every field with the given definitions without marking them declared. Packet loads,
// `CopyStructure` and `Close` use it.
void TClientDataSet::setStructure(const std::vector<TFieldDef> &defs)
{
    m_fields.clear();
    for (const TFieldDef &d : defs)
        m_fields.emplace_back(new TField(this, int(m_fields.size()), d));
    fieldsChanged();
}

// Lookup is by case-folded name, so "Name" and "NAME" find the same field.
TField *TClientDataSet::FindField(const QString &name) const
{
    auto it = m_fieldByName.constFind(name.toCaseFolded());
    return it == m_fieldByName.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

TField *TClientDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        raise(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

int TClientDataSet::FieldIndex(const QString &name) const
{
    TField *f = FindField(name);
    return f ? f->Index() : -1;
}

QStringList TClientDataSet::FieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->FieldName();
    return out;
}

std::vector<TFieldDef> TClientDataSet::FieldDefs() const
{
    std::vector<TFieldDef> out;
    out.reserve(m_fields.size());
    for (const auto &f : m_fields)
        out.push_back(f->Def());
    return out;
}

// Opens the dataset with its current fields and no rows; without fields it throws.
void TClientDataSet::CreateDataSet()
{
    if (m_fields.empty())
        raise(QStringLiteral("%1: no fields defined").arg(objectName()));
    applyRows({}, 0);
}

// The rows version is bumped so a filter memo from before `Close` cannot match. Fields taken from
// a packet are cleared, while declared fields survive for the next load.
void TClientDataSet::Close()
{
    m_state = DataSetState::Inactive;
    freeRows(m_rows);
    ++m_rowsVersion;
    m_serial.clear();
    m_order.clear();
    m_pass.clear();
    m_view.clear();
    m_buffer.clear();
    m_cur = 0;
    m_bof = m_eof = true;
    m_changeCount = 0;
    if (!m_declared)
        setStructure({});
    m_locateCaches.clear();
    notifyChanged();
}

// ---------------------------------------------------------------- ordering

bool TClientDataSet::rowLess(int a, int b) const
{
    // The keys compare in order and the first difference decides; `desc` flips that key alone.
    // Equal keys fall back to physical number, so the order is total and stable.
    const RowCells &ra = m_rows[size_t(a)], &rb = m_rows[size_t(b)];
    for (const KeyPart &k : m_keys) {
        const Cell &ca = ra[size_t(k.field)], &cb = rb[size_t(k.field)];
        const int c = k.dateText ? compareTextMoments(ca, cb) : compareCells(ca, cb, k.ci);
        if (c != 0)
            return k.desc ? c > 0 : c < 0;
    }
    return a < b;
}

// With filtering on, a row must satisfy both the compiled expression and the filter function,
// whichever of them are set.
bool TClientDataSet::passes(int phys) const
{
    if (!m_filtered)
        return true;
    const RowCells &row = m_rows[size_t(phys)];
    if (m_filterExpr && !m_filterExpr->test(row))
        return false;
    if (m_filterFunc && !m_filterFunc(TRecordRef(*this, row)))
        return false;
    return true;
}

// Without keys, `m_order` is the physical order.
void TClientDataSet::rebuildOrder()
{
    const int n = int(m_rows.size());
    m_order.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_order[size_t(i)] = i;
    if (m_keys.empty())
        return;
    // A single case-sensitive key over integer storage takes the fast path below; text, real and
    // multi-key orders use `rowLess`.
    if (m_keys.size() == 1 && !m_keys[0].ci) {
        // One key: sort (key, row) pairs, far fewer cache misses than the general comparator.
        const KeyPart k = m_keys[0];
        if (storageKind(m_fields[size_t(k.field)]->DataType()) == StorageKind::Int) {
            std::vector<std::pair<qint64, int>> keys(static_cast<size_t>(n));
            // Nulls first: below every value.
            for (int i = 0; i < n; ++i) {
                const Cell &c = m_rows[size_t(i)][size_t(k.field)];
                // Nulls get 0 here, but the `null` flags keep them apart from real zeros in the
                // comparison.
                keys[size_t(i)] = {c.index() == 1 ? std::get<qint64>(c) : 0, i};
            }
            std::vector<char> null(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                null[size_t(i)] = isNull(m_rows[size_t(i)][size_t(k.field)]);
            // Ascending puts nulls first, and descending puts them last. For descending with a
            // non-null `a` and a null `b`, the lambda returns `nb` (true), so `a` comes first.
            // Ties fall back to physical number, as in `rowLess`.
            const auto less = [&](const auto &a, const auto &b) {
                const bool na = null[size_t(a.second)], nb = null[size_t(b.second)];
                if (na != nb)
                    return k.desc ? nb : na;
                if (a.first != b.first)
                    return k.desc ? a.first > b.first : a.first < b.first;
                return a.second < b.second;
            };
            // Rows often come in the index's order already (a history reply).
            if (!std::is_sorted(keys.begin(), keys.end(), less))
                std::stable_sort(keys.begin(), keys.end(), less);
            for (int i = 0; i < n; ++i)
                m_order[size_t(i)] = keys[size_t(i)].second;
            return;
        }
    }
    // The general path compares through `rowLess`, including descending, case-insensitive and
    // date-text keys.
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return rowLess(a, b); });
}

void TClientDataSet::rebuildPass()
{
    const int n = int(m_rows.size());
    // Only a pure expression filter is memoised; a filter function's answer can change without the
    // dataset knowing.
    const bool memo = m_filtered && m_filterExpr && !m_filterFunc;
    // The memo counts only when filter text, structure id, rows version and row count all match.
    // Turning Filtered off and on without touching rows therefore reuses the stored marks.
    if (memo && m_passMemo.valid && m_passMemo.text == m_filterText && m_passMemo.structure == m_structureId
        && m_passMemo.rows == m_rowsVersion && m_passMemo.pass.size() == size_t(n)) {
        m_pass = m_passMemo.pass;
        return;
    }
    m_pass.assign(size_t(n), 1);
    // Without an active filter every row passes.
    if (!m_filtered || (!m_filterExpr && !m_filterFunc))
        return;
    for (int i = 0; i < n; ++i) {
        // Rows lie apart in memory: ask for the start of one a little ahead now.
        if (i + 16 < n) {
            // `__builtin_prefetch` is a GCC/Clang hint. It asks for the first two 64-byte lines of
            // the row 16 places ahead, so that row is likely cached when `passes` reaches it.
            const char *ahead = reinterpret_cast<const char *>(m_rows[size_t(i) + 16].data());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        m_pass[size_t(i)] = passes(i);
    }
    if (memo)
        m_passMemo = {true, m_filterText, m_structureId, m_rowsVersion, m_pass};
}

// `m_order` is taken with rejected rows dropped, so `m_view` stays sorted by `rowLess`.
void TClientDataSet::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_order.size());
    for (int r : m_order)
        if (m_pass[size_t(r)])
            m_view.push_back(r);
}

// Returns the row's position in the view, or -1 if it is out of range or filtered out. Binary
// search works because the view is sorted by `rowLess`. If that does not land on the row, a linear
// scan has the last word.
int TClientDataSet::viewPos(int phys) const
{
    if (phys < 0 || phys >= int(m_rows.size()) || !m_pass[size_t(phys)])
        return -1;
    auto it = std::lower_bound(m_view.begin(), m_view.end(), phys, [this](int a, int b) { return rowLess(a, b); });
    if (it != m_view.end() && *it == phys)
        return int(it - m_view.begin());
    auto lin = std::find(m_view.begin(), m_view.end(), phys);
    return lin == m_view.end() ? -1 : int(lin - m_view.begin());
}

// Inserts at the `rowLess` position and returns it; the vector must already be sorted by
// `rowLess`.
int TClientDataSet::insertSorted(std::vector<int> &v, int phys) const
{
    auto it = std::lower_bound(v.begin(), v.end(), phys, [this](int a, int b) { return rowLess(a, b); });
    return int(v.insert(it, phys) - v.begin());
}

// The binary search looks first and a linear scan follows if that misses; a row not present leaves
// the vector unchanged.
void TClientDataSet::removeSorted(std::vector<int> &v, int phys) const
{
    auto it = std::lower_bound(v.begin(), v.end(), phys, [this](int a, int b) { return rowLess(a, b); });
    if (it == v.end() || *it != phys)
        it = std::find(v.begin(), v.end(), phys);
    if (it != v.end())
        v.erase(it);
}

// A named index takes precedence over `m_indexFieldNames`. An unknown index name leaves no keys
// (natural order) without throwing. An unknown field throws before `m_keys` is assigned, so the
// keys stay empty after a throw.
void TClientDataSet::compileIndex()
{
    m_keys.clear();
    QStringList fields, desc, ci, dateText;
    bool allDesc = false, allCi = false;
    if (!m_indexName.isEmpty()) {
        const TIndexDef *d = IndexDef(m_indexName);
        if (!d)
            return;
        fields = splitFields(d->fields);
        desc = splitFields(d->descFields);
        ci = splitFields(d->caseInsFields);
        dateText = splitFields(d->dateTextFields);
        allDesc = d->descending;
        allCi = d->caseInsensitive;
    } else {
        fields = splitFields(m_indexFieldNames);
    }
    std::vector<KeyPart> keys;
    for (const QString &f : fields) {
        const int idx = FieldIndex(f);
        if (idx < 0)
            raise(QStringLiteral("%1: Field '%2' not found").arg(objectName(), f));
        // Each key is descending, or case-insensitive, when its index says so for all fields or
        // lists this field. Date-text ordering applies only to listed fields.
        keys.push_back({idx, allDesc || listHas(desc, f), allCi || listHas(ci, f), listHas(dateText, f)});
    }
    m_keys = std::move(keys);
}

void TClientDataSet::clearCaches() { m_locateCaches.clear(); }

// ------------------------------------------------------------------ loading

void TClientDataSet::applyRows(std::vector<RowCells> &&rows, int changeCount)
{
    freeRows(m_rows);
    m_rows = std::move(rows);
    ++m_rowsVersion;
    m_serial.resize(m_rows.size());
    // Every row gets a fresh serial, used as its bookmark. `m_nextSerial` only grows, so a
    // bookmark from an earlier load never finds a row here.
    for (auto &s : m_serial)
        s = m_nextSerial++;
    m_state = DataSetState::Browse;
    m_buffer.clear();
    m_modified = false;
    m_changeCount = changeCount;
    m_locateCaches.clear();
    // The next AutoInc value is one past the largest stored: values 3 and 7 give 8, and no rows
    // give 1.
    m_autoIncNext = 1;
    for (size_t f = 0; f < m_fields.size(); ++f)
        if (m_fields[f]->DataType() == FieldType::AutoInc)
            for (const RowCells &r : m_rows)
                if (r[f].index() == 1)
                    m_autoIncNext = qMax(m_autoIncNext, std::get<qint64>(r[f]) + 1);
    // Index and filter follow the (maybe new) fields; one that no longer fits is dropped.
    try {
        // A stored index that names fields the new structure lacks is dropped, rather than failing
        // the load.
        compileIndex();
    } catch (const EDatabaseError &) {
        m_indexName.clear();
        m_indexFieldNames.clear();
        m_keys.clear();
    }
    m_filterExpr.reset();
    if (!m_filterText.trimmed().isEmpty()) {
        QString err;
        // The filter is recompiled against the new fields. A compile error leaves `m_filterExpr`
        // empty and the message in `m_filterError`.
        m_filterExpr = CompiledExpr::compileFilter(m_filterText, FieldDefs(), &err);
        m_filterError = err;
    }
    rebuildOrder();
    rebuildPass();
    rebuildView();
    m_cur = 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyChanged();
    notifyScroll();
}

// Fills declared fields from a packet. Each target field takes the first packet column whose name
// matches case-insensitively; targets with no match stay null. The packet's cells are moved out,
// so `p.rows` is left spent.
static bool adoptPacket(const std::vector<TFieldDef> &target, DataPacket &p, std::vector<RowCells> &rows, QString *error)
{
    // Declared fields take the packet's columns by name; missing ones stay null.
    std::vector<int> src(target.size(), -1);
    for (size_t i = 0; i < target.size(); ++i)
        for (size_t j = 0; j < p.fields.size(); ++j)
            if (p.fields[j].name.compare(target[i].name, Qt::CaseInsensitive) == 0) {
                src[i] = int(j);
                break;
            }
    rows.clear();
    rows.reserve(p.rows.size());
    for (size_t r = 0; r < p.rows.size(); ++r) {
        RowCells out(target.size());
        for (size_t i = 0; i < target.size(); ++i) {
            if (src[i] < 0)
                continue;
            const TFieldDef &sd = p.fields[size_t(src[i])];
            Cell &c = p.rows[r][size_t(src[i])];
            if (isNull(c))
                continue;
            // A cell moves as it is when the types are equal, or when both store the same kind and
            // neither is temporal nor Boolean. Otherwise it travels as text through `cellToString`
            // and `cellFromString`.
            if (sd.type == target[i].type || (storageKind(sd.type) == storageKind(target[i].type)
                                              && !isTemporalType(sd.type) && !isTemporalType(target[i].type)
                                              && sd.type != FieldType::Boolean && target[i].type != FieldType::Boolean)) {
                out[i] = std::move(c);
                // Text longer than the target width is cut to that width, and BCD is rounded to
                // the target scale. An integer that does not fit the target type fails the whole
                // load, reporting the 1-based record number.
                if (target[i].type == FieldType::String || target[i].type == FieldType::FixedChar) {
                    QString &s = std::get<QString>(out[i]);
                    if (s.size() > target[i].width())
                        s.truncate(target[i].width());
                } else if (target[i].type == FieldType::BCD) {
                    out[i] = roundToScale(std::get<double>(out[i]), target[i].scale);
                } else if (out[i].index() == 1 && !fitsIntegerType(target[i].type, std::get<qint64>(out[i]))) {
                    if (error)
                        *error = QStringLiteral("record %1: the value '%2' does not fit field %3")
                                     .arg(r + 1).arg(std::get<qint64>(out[i])).arg(target[i].name);
                    return false;
                }
            } else if (!cellFromString(target[i], cellToString(sd, c), out[i])) {
                if (error)
                    *error = QStringLiteral("record %1: the value '%2' does not fit field %3")
                                 .arg(r + 1).arg(cellToString(sd, c), target[i].name);
                return false;
            }
        }
        rows.push_back(std::move(out));
    }
    return true;
}

// Declared fields adopt the packet by name. Otherwise the packet's own fields become the structure
// and its rows are taken over unchanged.
bool TClientDataSet::loadDataPacket(DataPacket &p, QString *error)
{
    if (m_declared) {
        std::vector<RowCells> rows;
        if (!adoptPacket(FieldDefs(), p, rows, error))
            return false;
        applyRows(std::move(rows), p.changeCount);
    } else {
        setStructure(p.fields);
        applyRows(std::move(p.rows), p.changeCount);
    }
    return true;
}

bool TClientDataSet::LoadFromPacket(const QByteArray &packet, QString *error)
{
    DataPacket p;
    // Packets of three bytes or fewer are refused before decoding.
    if (packet.size() <= 3) {
        if (error)
            *error = QStringLiteral("no packet (%1 bytes)").arg(packet.size());
        return false;
    }
    if (!decodeBinaryPacket(packet, p, error))
        return false;
    return loadDataPacket(p, error);
}

bool TClientDataSet::LoadFromXml(const QByteArray &xml, QString *error)
{
    DataPacket p;
    if (!decodeXmlPacket(xml, p, error))
        return false;
    return loadDataPacket(p, error);
}

// Both savers write every physical row in physical order, ignoring index and filter.
QByteArray TClientDataSet::SaveToXml() const { return encodeXmlPacket(FieldDefs(), m_rows); }

QByteArray TClientDataSet::SaveToPacket() const { return encodeBinaryPacket(FieldDefs(), m_rows); }

// Declared fields are kept. Otherwise the source's fields are copied, and either way the dataset
// opens empty.
void TClientDataSet::CopyStructure(const TClientDataSet &src)
{
    if (!m_declared)
        setStructure(src.FieldDefs());
    applyRows({}, 0);
}

// Copies every physical row of the source, filtered-out ones included, through the packet path, so
// declared fields take the source's columns by name. An adoption failure throws.
void TClientDataSet::CopyFrom(const TClientDataSet &src)
{
    if (&src == this)
        return;
    DataPacket p;
    p.fields = src.FieldDefs();
    p.rows = src.m_rows;
    QString err;
    if (!loadDataPacket(p, &err))
        raise(objectName() + QStringLiteral(": ") + err);
}

// The structures must match in count and in case-sensitive names. Type and size must also match,
// except for the skipped field.
bool TClientDataSet::sameFieldsAs(const TClientDataSet &src, int skipField) const
{
    if (src.m_fields.size() != m_fields.size())
        return false;
    for (size_t f = 0; f < m_fields.size(); ++f) {
        const TField &a = *m_fields[f], &b = *src.m_fields[f];
        if (a.FieldName() != b.FieldName())
            return false;
        // The skipped field's values are not taken: its type may differ.
        if (int(f) != skipField && (a.DataType() != b.DataType() || a.Size() != b.Size()))
            return false;
    }
    return true;
}

// Numbers the skipped field of rows `[first, end)` from `m_autoIncNext` upward, but only when that
// field is AutoInc.
void TClientDataSet::numberSkipped(size_t first, int skipField)
{
    if (skipField < 0 || size_t(skipField) >= m_fields.size()
        || m_fields[size_t(skipField)]->DataType() != FieldType::AutoInc)
        return;
    for (size_t i = first; i < m_rows.size(); ++i)
        m_rows[i][size_t(skipField)] = m_autoIncNext++;
}

// Appends copies of the source rows at the physical end. It returns false, changing nothing, when
// the structures differ or the source is this dataset; a pending edit or insert is discarded.
bool TClientDataSet::AppendRowsFrom(const TClientDataSet &src, int skipField)
{
    checkActive();
    if (&src == this || !sameFieldsAs(src, skipField))
        return false;
    Cancel();
    if (src.m_rows.empty())
        return true;
    const size_t first = m_rows.size();
    m_rows.reserve(first + src.m_rows.size());
    for (const RowCells &r : src.m_rows) {
        m_rows.push_back(r);
        // The skipped field is cleared so `numberSkipped` can give it fresh AutoInc values.
        if (skipField >= 0 && size_t(skipField) < m_fields.size())
            m_rows.back()[size_t(skipField)] = Cell();
    }
    numberSkipped(first, skipField);
    afterBulkRows(first);
    return true;
}

bool TClientDataSet::ReplaceRowsFrom(const TClientDataSet &src, int skipField)
{
    checkActive();
    if (&src == this || !sameFieldsAs(src, skipField))
        return false;
    // An empty source empties this dataset and merges the change log.
    if (src.m_rows.empty()) {
        EmptyDataSet();
        MergeChangeLog();
        return true;
    }
    // Discards any pending edit or insert before the rows are replaced.
    Cancel();
    // Rows of the same width are copied into the old rows' memory; a null
    // or a number over a cell of its own kind is copied in place.
    m_rows.resize(src.m_rows.size());
    const size_t width = m_fields.size();
    inSlices(m_rows.size(), [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            RowCells &to = m_rows[i];
            const RowCells &from = src.m_rows[i];
            // A row of a different width (a newly added one is empty) is copied whole.
            if (to.size() != width) {
                to = from;
            } else {
                for (size_t f = 0; f < width; ++f) {
                    Cell &a = to[f];
                    const Cell &b = from[f];
                    // The alternative changes, or text and bytes, are assigned whole. Equal nulls
                    // need nothing. An integer or double over the same kind is overwritten in
                    // place.
                    if (a.index() != b.index() || b.index() > 2)
                        a = b;
                    else if (const qint64 *n = std::get_if<qint64>(&b))
                        *std::get_if<qint64>(&a) = *n;
                    else if (const double *d = std::get_if<double>(&b))
                        *std::get_if<double>(&a) = *d;
                }
            }
            if (skipField >= 0 && size_t(skipField) < width)
                to[size_t(skipField)] = Cell();
        }
    });
    // Clearing the serials gives every row a fresh one in `afterBulkRows`, so bookmarks into the
    // old rows stop working.
    m_serial.clear();
    // The change count restarts, then `afterBulkRows` adds one per row, since `first` is 0.
    m_changeCount = 0;
    numberSkipped(0, skipField);
    afterBulkRows(0);
    return true;
}

// Common tail of the bulk copies. Rows without a serial get new ones, each row from `first` counts
// as a change, and AutoInc moves past any value in the new rows. Order, filter and view are
// rebuilt, and the cursor goes to the last physical row if it is visible, else to the first.
void TClientDataSet::afterBulkRows(size_t first)
{
    ++m_rowsVersion;
    m_serial.reserve(m_rows.size());
    while (m_serial.size() < m_rows.size())
        m_serial.push_back(m_nextSerial++);
    m_changeCount += int(m_rows.size() - first);
    for (size_t f = 0; f < m_fields.size(); ++f)
        if (m_fields[f]->DataType() == FieldType::AutoInc)
            for (size_t i = first; i < m_rows.size(); ++i)
                if (m_rows[i][f].index() == 1)
                    m_autoIncNext = qMax(m_autoIncNext, std::get<qint64>(m_rows[i][f]) + 1);
    clearCaches();
    rebuildOrder();
    rebuildPass();
    rebuildView();
    const int pos = viewPos(int(m_rows.size()) - 1);
    m_cur = pos >= 0 ? pos : 0;
    m_bof = false;
    m_eof = m_view.empty();
    notifyChanged();
    notifyScroll();
}

bool TClientDataSet::LoadFromFile(const QString &path, QString *error)
{
    QFile f(path);
    // A failure to open or decode is reported with the path in front.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    QString err;
    const bool ok = LoadFromFileBytes(f.readAll(), &err);
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(path, err);
    return ok;
}

bool TClientDataSet::LoadFromFileBytes(const QByteArray &bytes, QString *error)
{
    // Binary packets are recognised by their signature. Otherwise the first 64 bytes, trimmed of
    // whitespace, must start with '<' or the three bytes listed for XML to be tried.
    if (isBinaryPacket(bytes))
        return LoadFromPacket(bytes, error);
    const QByteArray head = bytes.left(64).trimmed();
    if (head.startsWith('<') || head.startsWith("\xEF\xBB\xBF"))
        return LoadFromXml(bytes, error);
    if (error)
        *error = QStringLiteral("not a dataset file");
    return false;
}

bool TClientDataSet::SaveToFile(const QString &path, QString *error) const
{
    // A ".xml" ending, in any case, selects XML; any other path gets the binary packet.
    return SaveToFile(path, path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive), error);
}

bool TClientDataSet::SaveToFile(const QString &path, bool xml, QString *error) const
{
    SaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = xml ? SaveToXml() : SaveToPacket();
    // The file counts as saved only when every byte was written and `commit` succeeded. Otherwise
    // `cancelWriting` is called and the error is returned.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

// ------------------------------------------------------------------- cursor

const RowCells *TClientDataSet::activeRow() const
{
    // While editing or inserting, the buffer is the active row.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return &m_buffer;
    if (m_view.empty())
        return nullptr;
    return &m_rows[size_t(m_view[size_t(m_cur)])];
}

// A modified buffer is posted, which may throw on rules or required fields; an unmodified one is
// simply dropped.
void TClientDataSet::CheckBrowseMode()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TClientDataSet::setCursor(int pos, bool scrolledSignal)
{
    // Clamps to the view: with 5 rows, 9 becomes 4 and -2 becomes 0.
    m_cur = m_view.empty() ? 0 : qBound(0, pos, int(m_view.size()) - 1);
    if (scrolledSignal)
        finishMove();
}

// The `scrolled` signal comes first (possibly deferred), then the `AfterScroll` callback with the
// current state.
void TClientDataSet::finishMove()
{
    notifyScroll();
    if (AfterScroll)
        AfterScroll(*this, m_state);
}

void TClientDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    // Bof is always set. Eof is set too when there are no rows.
    m_bof = true;
    m_eof = m_view.empty();
    setCursor(0);
}

void TClientDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    m_eof = true;
    m_bof = m_view.empty();
    setCursor(int(m_view.size()) - 1);
}

void TClientDataSet::Next() { MoveBy(1); }
void TClientDataSet::Prior() { MoveBy(-1); }

// Bof and Eof record whether the move tried to leave the view; the cursor is clamped. With 5 rows
// at position 3, `MoveBy(4)` aims at 7, sets Eof and stops at 4. A zero distance only clears the
// flags and moves nothing.
void TClientDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (m_view.empty()) {
        m_bof = m_eof = true;
        return;
    }
    const int target = m_cur + distance;
    m_bof = m_eof = false;
    if (target >= int(m_view.size()))
        m_eof = true;
    if (target < 0)
        m_bof = true;
    if (distance != 0)
        setCursor(target);
}

// 1-based position in the view; 0 when empty and -1 while inserting.
int TClientDataSet::RecNo() const
{
    if (m_state == DataSetState::Insert)
        return -1;
    return m_view.empty() ? 0 : m_cur + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkActive();
    // An out-of-range number is ignored before any pending edit is posted.
    if (recNo < 1 || recNo > int(m_view.size()))
        return;
    CheckBrowseMode();
    m_bof = m_eof = false;
    setCursor(recNo - 1);
}

// The bookmark is the current row's serial; 0 stands for no row.
TClientDataSet::Bookmark TClientDataSet::GetBookmark() const
{
    if (m_view.empty() || !Active())
        return 0;
    return m_serial[size_t(m_view[size_t(m_cur)])];
}

// Linear search of the serials: a bookmark stays valid while its row exists, whatever the index or
// filter.
bool TClientDataSet::BookmarkValid(Bookmark b) const
{
    return b != 0 && std::find(m_serial.begin(), m_serial.end(), b) != m_serial.end();
}

bool TClientDataSet::GotoBookmark(Bookmark b)
{
    auto it = std::find(m_serial.begin(), m_serial.end(), b);
    if (b == 0 || it == m_serial.end())
        return false;
    // A row that exists but is filtered out returns false without posting any pending edit.
    const int pos = viewPos(int(it - m_serial.begin()));
    if (pos < 0)
        return false;
    CheckBrowseMode();
    m_bof = m_eof = false;
    setCursor(pos);
    return true;
}

// ------------------------------------------------------------------ editing

void TClientDataSet::Append()
{
    checkActive();
    CheckBrowseMode();
    // The buffer starts all null. An `m_insertAt` of -1 puts the row at the physical end when
    // posted.
    m_buffer.assign(m_fields.size(), Cell());
    m_insertAt = -1;
    m_editPhys = -1;
    m_modified = false;
    ++m_editSerial;
    m_state = DataSetState::Insert;
    notifyEditStarted();
}

void TClientDataSet::Insert()
{
    checkActive();
    CheckBrowseMode();
    m_buffer.assign(m_fields.size(), Cell());
    // `Insert` places the new row physically before the current one; on an empty view it appends.
    m_insertAt = m_view.empty() ? -1 : m_view[size_t(m_cur)];
    m_editPhys = -1;
    m_modified = false;
    ++m_editSerial;
    m_state = DataSetState::Insert;
    notifyEditStarted();
}

// The view position where the pending insert shows: that of the row it goes before, else past the
// end.
int TClientDataSet::InsertRow() const
{
    if (m_state != DataSetState::Insert)
        return -1;
    const int pos = m_insertAt < 0 ? -1 : viewPos(m_insertAt);
    return pos < 0 ? int(m_view.size()) : pos;
}

void TClientDataSet::Edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing an empty view turns into an append.
    if (m_view.empty()) {
        Append();
        return;
    }
    // The buffer is a copy of the current row, so `Cancel` only needs to drop it.
    m_editPhys = m_view[size_t(m_cur)];
    m_buffer = m_rows[size_t(m_editPhys)];
    m_modified = false;
    ++m_editSerial;
    m_state = DataSetState::Edit;
    notifyEditStarted();
}

void TClientDataSet::Cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    m_state = DataSetState::Browse;
    m_buffer.clear();
    m_modified = false;
    // Views are told the cursor row again, so they stop showing the buffer's values.
    notifyScroll();
}

namespace {

// A stored cell as its field's rule reads it.
RuleBreak checkCell(const FieldRule &rule, const TFieldDef &def, const Cell &c)
{
    // A null cell breaks only a required rule. Temporal values are checked by their day, and only
    // under date rules. Booleans and blobs are never checked as numbers; whatever else is not
    // numeric is checked as its text.
    if (isNull(c))
        return rule.required ? RuleBreak{RuleBreak::What::Empty, QString()} : RuleBreak{};
    switch (c.index()) {
    case 1:
        if (isTemporalType(def.type)) {
            if (rule.kind == FieldRule::Kind::Date || rule.kind == FieldRule::Kind::DateTime)
                return CheckDay(rule, msToDateTime(std::get<qint64>(c)).date());
            return {};
        }
        if (def.type != FieldType::Boolean && rule.isNumeric())
            return CheckNumber(rule, double(std::get<qint64>(c)));
        break;
    case 2:
        if (rule.isNumeric())
            return CheckNumber(rule, std::get<double>(c));
        break;
    case 4:
        return {};
    default:
        break;
    }
    return CheckText(rule, cellToString(def, c));
}

} // namespace

void TClientDataSet::checkRules(DataSetState was) const
{
    // Rules run only when rule checking is switched on.
    if (!m_rulesChecked)
        return;
    for (size_t f = 0; f < m_fields.size(); ++f) {
        const TFieldDef &def = m_fields[f]->Def();
        if (!def.rule)
            continue;
        const Cell &now = m_buffer[f];
        // In Edit, a cell equal to the stored one is skipped, so a stored value that breaks a rule
        // does not block edits to other fields.
        if (was == DataSetState::Edit) {
            const Cell &stored = m_rows[size_t(m_editPhys)][f];
            if (stored.index() == now.index() && compareCells(stored, now, false) == 0)
                continue;
        }
        const RuleBreak why = checkCell(*def.rule, def, now);
        // The first breaking field in field order throws, leaving the buffer and state as they
        // were.
        if (why)
            throw EFieldRefused(*def.rule, RefusalText(*def.rule, why));
    }
}

void TClientDataSet::Post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // A slot of `aboutToPost` may post or cancel by itself, so the state is checked again.
    emit aboutToPost();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    const DataSetState was = m_state;
    // Rules and `BeforePost` run before anything is changed, so a throw from either leaves the
    // buffer in place for correction.
    checkRules(was);
    if (BeforePost)
        BeforePost(*this, was);
    for (size_t f = 0; f < m_fields.size(); ++f) {
        const TField &fd = *m_fields[f];
        // AutoInc gets its number before the required check, so an empty AutoInc on insert never
        // counts as missing.
        if (fd.DataType() == FieldType::AutoInc && was == DataSetState::Insert && isNull(m_buffer[f]))
            m_buffer[f] = m_autoIncNext;
        if (fd.Required() && isNull(m_buffer[f]))
            raise(QStringLiteral("Field '%1' must have a value").arg(fd.FieldName()));
    }
    // `m_autoIncNext` moves past any AutoInc value in the buffer, including one set by hand.
    for (size_t f = 0; f < m_fields.size(); ++f)
        if (m_fields[f]->DataType() == FieldType::AutoInc && m_buffer[f].index() == 1)
            m_autoIncNext = qMax(m_autoIncNext, std::get<qint64>(m_buffer[f]) + 1);

    const bool filterOn = m_filtered && (m_filterExpr || m_filterFunc);
    bool reordered = true;
    int phys;
    if (was == DataSetState::Insert) {
        const int n = int(m_rows.size());
        // An insert position outside the rows becomes an append at the end.
        phys = (m_insertAt < 0 || m_insertAt > n) ? n : m_insertAt;
        if (phys < n) {
            // A row in the middle shifts the numbers of the rows after it.
            for (int &r : m_order)
                if (r >= phys)
                    ++r;
            for (int &r : m_view)
                if (r >= phys)
                    ++r;
            clearCaches();
        } else {
            // An append takes the highest physical number, so pushing it keeps each cache list
            // ascending.
            for (auto &c : m_locateCaches)
                c->rows[cacheKey(m_buffer[size_t(c->field)], c->ci)].push_back(phys);
        }
        // The row must be in `m_rows` before `passes` and `insertSorted` read it by physical
        // number.
        m_rows.insert(m_rows.begin() + phys, std::move(m_buffer));
        m_serial.insert(m_serial.begin() + phys, m_nextSerial++);
        m_pass.insert(m_pass.begin() + phys, 1);
        m_pass[size_t(phys)] = filterOn ? passes(phys) : 1;
        insertSorted(m_order, phys);
        if (m_pass[size_t(phys)])
            insertSorted(m_view, phys);
    } else {
        phys = m_editPhys;
        RowCells &row = m_rows[size_t(phys)];
        bool keysChanged = false;
        // The key compare uses exact, case-sensitive equality, so even a change in letter case
        // moves the row.
        for (const KeyPart &k : m_keys)
            if (compareCells(row[size_t(k.field)], m_buffer[size_t(k.field)], false) != 0)
                keysChanged = true;
        // Caches are patched only for changed cells. The row number leaves its old key's list and
        // is inserted in ascending place in the new key's list.
        for (auto &c : m_locateCaches) {
            const Cell &oldC = row[size_t(c->field)], &newC = m_buffer[size_t(c->field)];
            if (oldC.index() == newC.index() && compareCells(oldC, newC, false) == 0)
                continue;
            auto &oldList = c->rows[cacheKey(oldC, c->ci)];
            oldList.erase(std::remove(oldList.begin(), oldList.end(), phys), oldList.end());
            auto &newList = c->rows[cacheKey(newC, c->ci)];
            newList.insert(std::lower_bound(newList.begin(), newList.end(), phys), phys);
        }
        const char oldPass = m_pass[size_t(phys)];
        // A row whose keys change is removed while it still holds its old values, since
        // `removeSorted` searches by `rowLess` on the stored row.
        if (keysChanged) {
            removeSorted(m_order, phys);
            if (oldPass)
                removeSorted(m_view, phys);
        }
        // After the swap the row holds the new values and the buffer the old ones, which the
        // `clear` below discards.
        row.swap(m_buffer);
        const char newPass = filterOn ? passes(phys) : 1;
        m_pass[size_t(phys)] = newPass;
        if (keysChanged) {
            insertSorted(m_order, phys);
            if (newPass)
                insertSorted(m_view, phys);
        } else if (oldPass != newPass) {
            if (newPass)
                insertSorted(m_view, phys);
            else
                removeSorted(m_view, phys);
        } else {
            // Same keys and same filter result: the view is untouched, so only this row is
            // announced, not a full change.
            reordered = false;
        }
    }
    m_buffer.clear();
    ++m_rowsVersion;
    m_state = DataSetState::Browse;
    m_modified = false;
    ++m_changeCount;
    // The cursor follows the posted row when it is visible. Otherwise it stays where it was,
    // clamped to the view.
    const int pos = viewPos(phys);
    if (pos >= 0)
        m_cur = pos;
    else
        m_cur = m_view.empty() ? 0 : qMin(m_cur, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    if (reordered)
        notifyChanged();
    else
        notifyRow(m_cur);
    notifyScroll();
    if (AfterPost)
        AfterPost(*this, was);
}

void TClientDataSet::Delete()
{
    checkActive();
    // Deleting during an insert just drops the unposted row; during an edit the edit is dropped
    // and the current row deleted.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        Cancel();
    if (m_view.empty())
        raise(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
    // `BeforeDelete` runs before anything is removed, so a throw there keeps the row.
    if (BeforeDelete)
        BeforeDelete(*this, m_state);
    const int phys = m_view[size_t(m_cur)];
    m_view.erase(m_view.begin() + m_cur);
    removeSorted(m_order, phys);
    m_rows.erase(m_rows.begin() + phys);
    ++m_rowsVersion;
    m_serial.erase(m_serial.begin() + phys);
    m_pass.erase(m_pass.begin() + phys);
    // Physical numbers above the deleted row shift down by one in both order and view.
    for (int &r : m_order)
        if (r > phys)
            --r;
    for (int &r : m_view)
        if (r > phys)
            --r;
    clearCaches();
    ++m_changeCount;
    // The next row slides into the cursor's position; after the last row, the cursor steps back
    // one.
    if (m_cur >= int(m_view.size()))
        m_cur = qMax(0, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    notifyChanged();
    finishMove();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    Cancel();
    // Every removed row counts as one change.
    m_changeCount += int(m_rows.size());
    freeRows(m_rows);
    ++m_rowsVersion;
    m_serial.clear();
    m_order.clear();
    m_pass.clear();
    m_view.clear();
    clearCaches();
    m_cur = 0;
    m_bof = m_eof = true;
    notifyChanged();
    notifyScroll();
}

// ------------------------------------------------------------ notifications

void TClientDataSet::DisableControls() { ++m_disableCount; }

// An unmatched call is ignored. Only the outermost call sends the deferred signals, each once:
// `changed` first, then `scrolled`.
void TClientDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_pendingChange) {
        m_pendingChange = false;
        emit changed();
    }
    if (m_pendingScroll) {
        m_pendingScroll = false;
        emit scrolled(CurrentIndex());
    }
}

void TClientDataSet::notifyChanged()
{
    if (m_disableCount > 0)
        m_pendingChange = true;
    else
        emit changed();
}

void TClientDataSet::notifyEditStarted()
{
    // Batched: an insert still pending at the last EnableControls is told
    // by its changed(); an edit is told by its post.
    if (m_disableCount == 0)
        emit editStarted();
    else if (m_state == DataSetState::Insert)
        m_pendingChange = true;
}

// While signals are held back, a single-row change is folded into one deferred `changed`.
void TClientDataSet::notifyRow(int viewRow)
{
    if (m_disableCount > 0)
        m_pendingChange = true;
    else
        emit rowChanged(viewRow);
}

void TClientDataSet::notifyScroll()
{
    if (m_disableCount > 0)
        m_pendingScroll = true;
    else
        emit scrolled(CurrentIndex());
}

// ------------------------------------------------------------------- locate

bool TClientDataSet::Locate(const QString &keyField, const QVariant &value, TLocateOptions opts)
{
    return Locate(keyField, QVariantList{value}, opts);
}

// The cursor moves only on a match. A value that cannot be the field's type returns false without
// touching a pending edit.
bool TClientDataSet::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions opts)
{
    checkActive();
    LocateQuery q;
    if (!prepareLocate(keyFields, values, opts, q))
        return false;
    CheckBrowseMode();
    const int pos = viewPos(findLocated(q, false));
    if (pos < 0)
        return false;
    m_bof = m_eof = false;
    setCursor(pos);
    return true;
}

// Searches without moving the cursor. `hiddenRowsToo` also searches filtered-out rows, and an
// unknown result field throws before the search.
std::optional<QString> TClientDataSet::LookupText(const QString &keyFields, const QVariantList &values,
                                                  const QString &resultField, TLocateOptions opts,
                                                  bool hiddenRowsToo) const
{
    checkActive();
    const TField *result = FieldByName(resultField);
    LocateQuery q;
    if (!prepareLocate(keyFields, values, opts, q))
        return std::nullopt;
    const int phys = findLocated(q, hiddenRowsToo);
    if (phys < 0)
        return std::nullopt;
    return cellToString(result->Def(), m_rows[size_t(phys)][size_t(result->Index())]);
}

// Builds one wanted cell per key field; a count mismatch throws. A value that cannot be the
// field's type returns false, since no row could match it. Case-insensitive and partial options
// apply only to text fields.
bool TClientDataSet::prepareLocate(const QString &keyFields, const QVariantList &values, TLocateOptions opts,
                                   LocateQuery &q) const
{
    const QStringList names = splitFields(keyFields);
    if (names.isEmpty() || names.size() != values.size())
        raise(QStringLiteral("%1: Locate needs one value per key field").arg(objectName()));
    for (int i = 0; i < names.size(); ++i) {
        const TField *f = FieldByName(names[i]);
        Cell c;
        const bool text = isTextType(f->DataType());
        if (text && values[i].isValid() && !values[i].isNull())
            c = values[i].toString(); // no truncation for a search value
        else if (!variantToCell(f->Def(), values[i], c))
            return false;
        q.idx.push_back(f->Index());
        q.want.push_back(std::move(c));
        q.ci.push_back(text && opts.caseInsensitive);
        q.prefix.push_back(text && opts.partialKey);
    }
    return true;
}

int TClientDataSet::findLocated(const LocateQuery &q, bool hiddenRowsToo) const
{
    const std::vector<int> &idx = q.idx;
    const std::vector<Cell> &want = q.want;
    const std::vector<bool> &ci = q.ci, &prefix = q.prefix;
    // Partial keys match a text prefix. Every other key needs the same alternative and an equal
    // comparison, so null matches only null.
    auto matches = [&](int phys) {
        const RowCells &row = m_rows[size_t(phys)];
        for (size_t k = 0; k < idx.size(); ++k) {
            const Cell &have = row[size_t(idx[k])];
            if (prefix[k] && !isNull(want[k])) {
                if (have.index() != 3 || !std::get<QString>(have).startsWith(std::get<QString>(want[k]),
                                                                           ci[k] ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (have.index() != want[k].index() || compareCells(have, want[k], ci[k]) != 0) {
                return false;
            }
        }
        return true;
    };
    // A partial first key cannot use the hash, so the rows are scanned in current order and the
    // first match wins.
    if (prefix[0]) {
        for (int phys : hiddenRowsToo ? m_order : m_view)
            if (matches(phys))
                return phys;
        return -1;
    }
    LocateCache *cache = nullptr;
    for (auto &c : m_locateCaches)
        if (c->field == idx[0] && c->ci == ci[0])
            cache = c.get();
    // The cache is built once per (first field, case mode) over all physical rows. `mutable`
    // caches let const lookups fill it.
    if (!cache) {
        m_locateCaches.emplace_back(new LocateCache{idx[0], ci[0], {}});
        cache = m_locateCaches.back().get();
        cache->rows.reserve(qsizetype(m_rows.size()));
        for (int r = 0; r < int(m_rows.size()); ++r)
            cache->rows[cacheKey(m_rows[size_t(r)][size_t(idx[0])], ci[0])].push_back(r);
    }
    // The first match in the current order.
    int best = -1;
    auto it = cache->rows.constFind(cacheKey(want[0], ci[0]));
    if (it != cache->rows.constEnd())
        for (int r : *it)
            if ((hiddenRowsToo || m_pass[size_t(r)]) && matches(r) && (best < 0 || rowLess(r, best)))
                best = r;
    return best;
}

// ------------------------------------------------------------------ indexes

void TClientDataSet::AddIndex(const TIndexDef &def)
{
    // Key fields are checked only while open; a closed dataset may hold indexes for fields added
    // later.
    for (const QString &f : splitFields(def.fields))
        if (Active() && !FindField(f))
            raise(QStringLiteral("%1: Field '%2' not found").arg(objectName(), f));
    auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                           [&](const TIndexDef &d) { return d.name.compare(def.name, Qt::CaseInsensitive) == 0; });
    // A name already present, in any case, is replaced. If it is the current index, `SetIndexName`
    // re-sorts by the new definition.
    if (it != m_indexes.end())
        *it = def;
    else
        m_indexes.push_back(def);
    if (!m_indexName.isEmpty() && m_indexName.compare(def.name, Qt::CaseInsensitive) == 0)
        SetIndexName(m_indexName);
}

void TClientDataSet::AddIndex(const QString &name, const QString &fields, const QString &descFields, const QString &caseInsFields)
{
    TIndexDef d;
    d.name = name;
    d.fields = fields;
    d.descFields = descFields;
    d.caseInsFields = caseInsFields;
    AddIndex(d);
}

void TClientDataSet::DeleteIndex(const QString &name)
{
    auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                           [&](const TIndexDef &d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_indexes.end())
        return;
    m_indexes.erase(it);
    // Removing the current index falls back to the natural order.
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
        SetIndexName(QString());
}

bool TClientDataSet::HasIndex(const QString &name) const { return IndexDef(name) != nullptr; }

const TIndexDef *TClientDataSet::IndexDef(const QString &name) const
{
    for (const TIndexDef &d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList TClientDataSet::IndexNames() const
{
    QStringList out;
    for (const TIndexDef &d : m_indexes)
        out << d.name;
    return out;
}

void TClientDataSet::SetIndexName(const QString &name)
{
    // An unknown name throws before any state changes.
    if (!name.isEmpty() && !IndexDef(name))
        raise(QStringLiteral("%1: Index '%2' not found").arg(objectName(), name));
    if (Active())
        CheckBrowseMode();
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    // The index's own spelling is kept. Field names are cleared because a named index and a field
    // list never apply together.
    m_indexName = name.isEmpty() ? QString() : IndexDef(name)->name;
    m_indexFieldNames.clear();
    if (Active())
        reorder(oldName, oldFields);
}

// The order changed: compile it (or go back to the old one and throw) and
// keep the current row.
void TClientDataSet::reorder(const QString &oldName, const QString &oldFields)
{
    // If compiling fails, the previous name and fields are restored and recompiled, and the error
    // is rethrown, so the order is unchanged.
    try {
        compileIndex();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        compileIndex();
        throw;
    }
    // The physical row under the cursor is remembered so the cursor follows it into the new order;
    // if it has none, it goes to the first row.
    const int phys = m_view.empty() ? -1 : m_view[size_t(m_cur)];
    rebuildOrder();
    rebuildView();
    const int pos = viewPos(phys);
    m_cur = pos >= 0 ? pos : 0;
    notifyChanged();
    notifyScroll();
}

void TClientDataSet::SetIndexFieldNames(const QString &fields)
{
    if (Active())
        CheckBrowseMode();
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    m_indexName.clear();
    m_indexFieldNames = fields;
    if (Active())
        reorder(oldName, oldFields);
}

// With a named index active, the field list comes from its definition.
QString TClientDataSet::IndexFieldNames() const
{
    if (!m_indexName.isEmpty())
        return IndexDef(m_indexName)->fields;
    return m_indexFieldNames;
}

// ------------------------------------------------------------------ filters

bool TClientDataSet::SetFilter(const QString &text, QString *error)
{
    m_filterText = text;
    m_filterError.clear();
    m_filterExpr.reset();
    bool ok = true;
    // The expression is compiled only when fields exist, and blank text clears the filter. A
    // compile error is kept in `m_filterError` and makes the call return false.
    if (!text.trimmed().isEmpty() && !m_fields.empty()) {
        QString err;
        m_filterExpr = CompiledExpr::compileFilter(text, FieldDefs(), &err);
        if (!m_filterExpr) {
            m_filterError = err;
            ok = false;
        }
    }
    if (error)
        *error = m_filterError;
    if (m_filtered)
        Refilter();
    return ok;
}

void TClientDataSet::SetFiltered(bool on)
{
    // Setting the same value again does not re-filter.
    if (m_filtered == on)
        return;
    m_filtered = on;
    Refilter();
}

void TClientDataSet::SetFilterFunction(RecordFilter f)
{
    m_filterFunc = std::move(f);
    if (m_filtered)
        Refilter();
}

// Re-evaluates the filter, posting or cancelling a pending edit first, and returns the cursor to
// the first visible row.
void TClientDataSet::Refilter()
{
    if (!Active())
        return;
    CheckBrowseMode();
    rebuildPass();
    rebuildView();
    m_cur = 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyChanged();
    finishMove();
}

// --------------------------------------------------------------- aggregates

QVariant TClientDataSet::Aggregate(const QString &expression) const
{
    // Compiled on every call and computed over the visible rows only.
    QString err;
    auto e = CompiledExpr::compileAggregate(expression, FieldDefs(), &err);
    if (!e)
        raise(QStringLiteral("%1: %2").arg(objectName(), err));
    return e->aggregate(m_rows, m_view);
}

void TClientDataSet::AddAggregate(const TAggregate &a)
{
    // An aggregate with the same name, in any case, is replaced.
    for (TAggregate &x : m_aggregates)
        if (x.name.compare(a.name, Qt::CaseInsensitive) == 0) {
            x = a;
            return;
        }
    m_aggregates.push_back(a);
}

QVariant TClientDataSet::AggregateValue(const QString &name) const
{
    for (const TAggregate &x : m_aggregates)
        if (x.name.compare(name, Qt::CaseInsensitive) == 0)
            return Aggregate(x.expression);
    raise(QStringLiteral("%1: aggregate '%2' not found").arg(objectName(), name));
}

QString TClientDataSet::AggregateText(const QString &name) const
{
    for (const TAggregate &x : m_aggregates)
        if (x.name.compare(name, Qt::CaseInsensitive) == 0) {
            const QVariant v = Aggregate(x.expression);
            // An invalid aggregate value shows as empty text. Without a display format the value
            // is formatted by `formatFloat`.
            if (!v.isValid())
                return QString();
            if (x.displayFormat.isEmpty())
                return formatFloat(v.toDouble());
            return formatNumberMask(x.displayFormat, v.toDouble());
        }
    raise(QStringLiteral("%1: aggregate '%2' not found").arg(objectName(), name));
}

// --------------------------------------------------------------- row access

const Cell &TClientDataSet::CellAt(int viewRow, int field) const
{
    static const Cell null;
    // Positions outside the view or the fields give a shared null cell rather than throwing.
    if (viewRow < 0 || viewRow >= int(m_view.size()) || field < 0 || field >= int(m_fields.size()))
        return null;
    return m_rows[size_t(m_view[size_t(viewRow)])][size_t(field)];
}

QString TClientDataSet::TextAt(int viewRow, int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        return QString();
    return cellToString(m_fields[size_t(field)]->Def(), CellAt(viewRow, field));
}

QString TClientDataSet::DisplayTextAt(int viewRow, int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        return QString();
    const TFieldDef &d = m_fields[size_t(field)]->Def();
    return formatCell(d, CellAt(viewRow, field), d.displayFormat);
}

QVariant TClientDataSet::ValueAt(int viewRow, int field) const
{
    const Cell &c = CellAt(viewRow, field);
    // A null, including the one for an out-of-range position, returns before `m_fields` is
    // indexed.
    if (isNull(c))
        return QVariant();
    return cellToVariant(m_fields[size_t(field)]->Def(), c);
}

} // namespace flotar
