/*
 * Shared field-type helpers for the datasets: type classes, range checks, and the conversion of
 * time values, which are kept as signed millisecond counts from the day-count epoch. cellToString
 * and cellFromString convert cells to and from text for each type, and cellToDouble reads any cell
 * as a number. EffectiveRule gives the input rule a typed text is held to, either the field's own
 * rule capped to its width or a default built from the type's range.
 */
#include "datasettypes.h"
#include "datasetvalues.h"

#include "cp1250.h"
#include "datetime.h"
#include "numbers.h"

#include <climits>
#include <cmath>
#include <limits>

namespace flotar {

// Everything not text, real or blob is stored as an integer, including Boolean, Date, Time and
// DateTime.
StorageKind storageKind(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return StorageKind::Text;
    case FieldType::Float:
    case FieldType::BCD:
        return StorageKind::Real;
    case FieldType::Blob:
        return StorageKind::Bytes;
    default:
        return StorageKind::Int;
    }
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::AutoInc;
}
bool isNumericType(FieldType t) { return isIntegerType(t) || t == FieldType::Float || t == FieldType::BCD; }
bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo; }
bool isTemporalType(FieldType t) { return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime; }

const char *fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return "String";
    case FieldType::FixedChar: return "FixedChar";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Float: return "Float";
    case FieldType::BCD: return "BCD";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Memo: return "Memo";
    case FieldType::Blob: return "Blob";
    }
    return "?";
}

// ------------------------------------------------------------ time values

static qint64 floorDiv(qint64 a, qint64 b) { qint64 q = a / b; if ((a % b != 0) && ((a < 0) != (b < 0))) --q; return q; }

QDateTime msToDateTime(qint64 ms)
{
    // Flooring keeps the time of day non-negative: ms = -1 gives days = -1 and rem = kMsDay - 1,
    // the last millisecond of the previous day.
    const qint64 days = floorDiv(ms, kMsDay);
    const qint64 rem = ms - days * kMsDay;
    return naive(QDate::fromJulianDay(dayCountEpochJulian() + days), QTime::fromMSecsSinceStartOfDay(int(rem)));
}

qint64 dateTimeToMs(const QDateTime &dt)
{
    // An invalid time counts as midnight.
    return (dt.date().toJulianDay() - dayCountEpochJulian()) * kMsDay + (dt.time().isValid() ? dt.time().msecsSinceStartOfDay() : 0);
}

// For example, -1 gives kMsDay - 1 from timeOfDayMs and -kMsDay from dateOnlyMs, both floored to
// the previous day.
qint64 timeOfDayMs(qint64 ms) { return ms - floorDiv(ms, kMsDay) * kMsDay; }
qint64 dateOnlyMs(qint64 ms) { return floorDiv(ms, kMsDay) * kMsDay; }

double msToDayCount(qint64 ms) { return toDayCount(msToDateTime(ms)); }

qint64 dayCountToMs(double days)
{
    const QDateTime dt = fromDayCount(days);
    // A day count that gives no valid moment maps to 0, the epoch itself.
    return dt.isValid() ? dateTimeToMs(dt) : 0;
}

double roundToScale(double v, int scale)
{
    if (!std::isfinite(v))
        return v;
    // The scale is bounded to 0..15. For example, 1.25 at scale 1 gives round(12.5) = 13, so 1.3.
    // std::round takes halves away from zero.
    const double f = std::pow(10.0, qBound(0, scale, 15));
    return std::round(v * f) / f;
}

bool fitsIntegerType(FieldType t, qint64 v)
{
    switch (t) {
    case FieldType::SmallInt: return v >= -32768 && v <= 32767;
    case FieldType::Integer:
    case FieldType::AutoInc: return v >= INT_MIN && v <= INT_MAX;
    // LargeInt and any non-integer type accept every qint64.
    default: return true;
    }
}

bool fitsMoment(qint64 ms)
{
    // Days counted from 01.01.0001 as day 1; 30.12.1899 is day 693594.
    constexpr qint64 first = (1 - 693594) * kMsDay;
    constexpr qint64 end = (3652059 + 1 - 693594) * kMsDay; // the day after 31.12.9999
    return ms >= first && ms < end;
}

// ------------------------------------------------------------ text forms

bool cellToDouble(const TFieldDef &def, const Cell &c, double &out)
{
    // Cell index 0 (null) and blank text both read as 0 and succeed. Integer cells of temporal
    // fields become day counts, not raw milliseconds.
    switch (c.index()) {
    case 0: out = 0; return true;
    case 1:
        out = isTemporalType(def.type) ? msToDayCount(std::get<qint64>(c)) : double(std::get<qint64>(c));
        return true;
    case 2: out = std::get<double>(c); return true;
    case 3: {
        const QString s = std::get<QString>(c).trimmed();
        if (s.isEmpty()) {
            out = 0;
            return true;
        }
        bool ok = false;
        out = parseFloat(s, &ok);
        return ok;
    }
    default: return false;
    }
}

QString cellToString(const TFieldDef &def, const Cell &c)
{
    if (isNull(c))
        return QString();
    switch (def.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return std::get<QString>(c);
    case FieldType::Boolean:
        // Any non-zero integer reads as "True".
        return std::get<qint64>(c) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
    case FieldType::BCD:
        return formatFloat(std::get<double>(c));
    case FieldType::Date:
        return formatDate(msToDateTime(std::get<qint64>(c)).date());
    case FieldType::Time:
        return formatTime(msToDateTime(std::get<qint64>(c)).time());
    case FieldType::DateTime: {
        // the day and the time of day straight from the milliseconds
        const qint64 ms = std::get<qint64>(c);
        const qint64 days = floorDiv(ms, kMsDay);
        return dateTimeToStr(QDate::fromJulianDay(dayCountEpochJulian() + days),
                             QTime::fromMSecsSinceStartOfDay(int(ms - days * kMsDay)));
    }
    case FieldType::Blob:
        // Blob bytes are read as CP1250 text.
        return fromCp1250(std::get<QByteArray>(c));
    default:
        // This covers the integer types, whose cells hold qint64.
        return QString::number(std::get<qint64>(c));
    }
}

bool parseBoolText(const QString &t, bool &out)
{
    const QString s = t.trimmed();
    // The accepted forms are true, t and 1, or false, f and 0, in any case and with outer spaces.
    // Anything else returns false and leaves out unchanged.
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0
        || s == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0
        || s == QLatin1String("0")) {
        out = false;
        return true;
    }
    return false;
}

bool cellFromString(const TFieldDef &def, const QString &text, Cell &out)
{
    switch (def.type) {
    case FieldType::String:
    case FieldType::FixedChar:
        // Text types never fail. Sized ones are cut to width, and empty text stays empty text
        // rather than null.
        out = text.left(def.width());
        return true;
    case FieldType::Memo:
        out = text;
        return true;
    case FieldType::Blob:
        out = toCp1250(text);
        return true;
    default:
        break;
    }
    const QString s = text.trimmed();
    // For every other type, a blank text stores null.
    if (s.isEmpty()) {
        out = std::monostate();
        return true;
    }
    bool ok = false;
    switch (def.type) {
    case FieldType::Boolean: {
        bool b;
        if (!parseBoolText(s, b))
            return false;
        out = qint64(b);
        return true;
    }
    case FieldType::Float:
    case FieldType::BCD: {
        const double d = parseFloat(s, &ok);
        if (!ok)
            return false;
        out = def.type == FieldType::BCD ? roundToScale(d, def.scale) : d;
        return true;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        QDateTime dt;
        // A Time field tries a bare time first. Failing that, it takes a full date and time and
        // keeps only its time of day.
        if (def.type == FieldType::Time) {
            const QTime t = parseTime(s, &ok);
            if (ok) {
                out = qint64(t.msecsSinceStartOfDay());
                return true;
            }
            dt = parseDateTime(s, &ok);
            if (!ok)
                return false;
            out = qint64(dt.time().msecsSinceStartOfDay());
            return true;
        }
        dt = parseDateTime(s, &ok);
        // A DateTime field also accepts a time alone, placed on the fixed day built in the next
        // line.
        if (!ok && def.type == FieldType::DateTime) {
            const QTime t = parseTime(s, &ok);
            if (ok)
                dt = naive(QDate(1899, 12, 30), t);
        }
        if (!ok)
            return false;
        const qint64 ms = dateTimeToMs(dt);
        // Moments outside the range that fitsMoment accepts are refused rather than stored.
        if (!fitsMoment(ms))
            return false;
        // A Date field drops any time of day.
        out = def.type == FieldType::Date ? dateOnlyMs(ms) : ms;
        return true;
    }
    default: {
        // toLongLong takes plain integers only, so "12.0" or "1e3" fail. The result is then
        // range-checked for SmallInt, Integer and AutoInc.
        const qint64 v = s.toLongLong(&ok);
        if (!ok || !fitsIntegerType(def.type, v))
            return false;
        out = v;
        return true;
    }
    }
}

FieldRule EffectiveRule(const TFieldDef &def)
{
    const bool sized = def.type == FieldType::String || def.type == FieldType::FixedChar;
    if (def.rule) {
        FieldRule r = *def.rule;
        // For example, at width 20 a rule maximum of 0 or 50 becomes 20, while a maximum of 10
        // stays 10.
        if (sized && (r.maxLength <= 0 || r.maxLength > def.width()))
            r.maxLength = def.width();
        return r;
    }
    // Types without a case below, such as Boolean, keep this text rule with no length limit. A
    // text it passes can still fail the field's parser.
    FieldRule r = FieldRule::text("", def.name, sized ? def.width() : 0);
    switch (def.type) {
    case FieldType::SmallInt: r = FieldRule::integer("", def.name, -32768, 32767); break;
    case FieldType::Integer:
    case FieldType::AutoInc: r = FieldRule::integer("", def.name, INT_MIN, INT_MAX); break;
    // These bounds lie just inside the qint64 range.
    case FieldType::LargeInt: r = FieldRule::integer("", def.name, -9.2e18, 9.2e18); break;
    case FieldType::Float:
    case FieldType::BCD: r = FieldRule::number("", def.name, -std::numeric_limits<double>::max(),
                                               std::numeric_limits<double>::max()); break;
    case FieldType::Date: r = FieldRule::date("", def.name, QDate(1, 1, 1), QDate(9999, 12, 31)); break;
    case FieldType::DateTime: r = FieldRule::dateTime("", def.name, QDate(1, 1, 1), QDate(9999, 12, 31)); break;
    case FieldType::Time: r = FieldRule::time("", def.name); break;
    case FieldType::Memo: r.lineBreaks = true; break;
    case FieldType::Blob: r.unicode = true; r.lineBreaks = true; break;
    default: break;
    }
    return r;
}

} // namespace flotar
