/*
 * Reads and writes a little-endian binary dataset packet: a 24-byte header, field descriptors with
 * named properties, dataset properties (of which only a change log is used), then records, each a
 * status byte, two status bits per field and the values of the fields that have one. decode walks
 * that layout with a Reader. It turns each descriptor into a Column that says how the field's
 * values are decoded and what TFieldDef they become, and throws Fail on any inconsistency;
 * decodeBinaryPacket turns that into an error text and an empty DataPacket. Large packets without
 * a change log are decoded on several threads; with a change log, the versions of a record fold
 * into their newest one. BinaryPacketWriter writes the same layout through a growing Writer:
 * header and descriptors in its constructor, then beginRecord and one add call per field in field
 * order, then finish, which patches in the record count.
 */
#include "binarypacket.h"

#include "cp1250.h"

#include <QStringDecoder>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace flotar {
namespace {

// The first four bytes of every packet, compared by isBinaryPacket and by decode.
const unsigned char kSignature[4] = {0x96, 0x19, 0xE0, 0xBD};
// Signature 4, version u32 at 4, a u32 at 8, field count u16 at 12, record count u32 at 14, a u32
// at 18, header size u16 at 22: 24 bytes, the offsets that finish and the constructor patch.
constexpr int kHeaderSize = 24;
// A type word holds the base type in its low six bits (kTypeMask), plus 0x40 for a value behind a
// length prefix and 0x80 for an array.
constexpr quint16 kVarying = 0x40;
constexpr quint16 kArray = 0x80;
constexpr quint16 kTypeMask = 0x3F;
enum : quint16 {
    kInt = 1, kUInt = 2, kBool = 3, kDouble = 4, kBcd = 5, kDate = 6, kTime = 7,
    kDateTime = 8, kStr = 9, kWStr = 10, kBytes = 11,
};
// Two bits per field in a record's status bytes; the value 3 is rejected wherever it is read.
enum : quint8 { kFieldValue = 0, kFieldNull = 1, kFieldUnchanged = 2 };
// Record status flags. A record with any of these three set is not output, except as the change
// log loop below allows.
enum : quint8 { kRecOriginal = 0x01, kRecDeleted = 0x02, kRecUnused = 0x20 };
// Day number of 30.12.1899 when 1 January of year 1 is day 1.
constexpr qint64 kDateDelta = 693594;
constexpr qint64 kMaxDay = 3652059; // 31.12.9999

// ---------------------------------------------------------------- reading

class Reader
{
public:
    // Holds pointers into b's data, so b must outlive the Reader. Copies of a Reader share the
    // same bytes.
    Reader(const QByteArray &b)
        : m_begin(reinterpret_cast<const uchar *>(b.constData())), m_p(m_begin), m_end(m_begin + b.size()) {}
    qint64 left() const { return m_end - m_p; }
    qint64 offset() const { return m_p - m_begin; }
    // A negative count is refused as well, so a length decoded from corrupt data cannot move the
    // pointer backwards.
    bool has(qint64 n) const { return n >= 0 && n <= left(); }
    // No bounds check here: every caller proves the count with has() (or with an earlier pass over
    // the same bytes) first.
    const uchar *take(qint64 n) { const uchar *r = m_p; m_p += n; return r; }
    void seek(qint64 offset) { m_p = m_begin + offset; }
    quint8 u8() { return *m_p++; }
    quint16 u16() { quint16 v = quint16(m_p[0] | (m_p[1] << 8)); m_p += 2; return v; }
    quint32 u32() { quint32 v = le32(m_p); m_p += 4; return v; }
    static quint32 le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
    // Unsigned little-endian value of n bytes, n from 0 to 8; bytes 0x34 0x12 give 0x1234.
    static quint64 le(const uchar *p, int n)
    {
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }

private:
    const uchar *m_begin;
    const uchar *m_p;
    const uchar *m_end;
};

// Thrown anywhere inside decode and caught only in decodeBinaryPacket, so the helpers never return
// a failure value.
struct Fail
{
    QString text;
};

[[noreturn]] void fail(const QString &text) { throw Fail{text}; }

// A named property, as it follows a field descriptor or the dataset's property count.
struct Property
{
    QString name;
    quint16 size = 0;
    quint16 type = 0;
    QByteArray data;  // the value bytes (for arrays: count x size)
    quint32 count = 0; // array element count
};

// Layout: name length byte, name in Windows-1250, size u16, type u16. An array adds a u32 count
// and holds count x size bytes; a varying value has a size-byte length prefix; anything else has
// exactly size bytes.
Property readProperty(Reader &r, const QString &owner)
{
    Property p;
    if (!r.has(1))
        fail(QStringLiteral("%1: property truncated").arg(owner));
    const int len = r.u8();
    if (!r.has(len + 4))
        fail(QStringLiteral("%1: property truncated").arg(owner));
    p.name = fromCp1250(reinterpret_cast<const char *>(r.take(len)), len);
    p.size = r.u16();
    p.type = r.u16();
    qint64 n = 0;
    if (p.type & kArray) {
        if (!r.has(4))
            fail(QStringLiteral("%1: property %2 truncated").arg(owner, p.name));
        p.count = r.u32();
        // Computed in 64 bits: at most 2^32 elements of 2^16 bytes each, which cannot overflow
        // before has() compares it with what is left.
        n = qint64(p.count) * p.size;
    } else if (p.type & kVarying) {
        if (p.size != 1 && p.size != 2 && p.size != 4)
            fail(QStringLiteral("%1: property %2 has a length prefix of %3 bytes").arg(owner, p.name).arg(p.size));
        if (!r.has(p.size))
            fail(QStringLiteral("%1: property %2 truncated").arg(owner, p.name));
        n = qint64(Reader::le(r.take(p.size), p.size));
    } else {
        n = p.size;
    }
    if (!r.has(n))
        fail(QStringLiteral("%1: property %2 claims %3 bytes, %4 left").arg(owner, p.name).arg(n).arg(r.left()));
    p.data = QByteArray(reinterpret_cast<const char *>(r.take(n)), n);
    return p;
}

// Reads at most the first 8 bytes as unsigned, so a 2-byte 0xFFFF is 65535, not -1.
qint64 propInt(const Property &p)
{
    const int n = int(qMin<qsizetype>(p.data.size(), 8));
    return qint64(Reader::le(reinterpret_cast<const uchar *>(p.data.constData()), n));
}

// Stops at the first zero byte, matching writeTextProp, which stores its terminating zero.
QString propText(const Property &p)
{
    QByteArray d = p.data;
    const int z = d.indexOf('\0');
    if (z >= 0)
        d.truncate(z);
    return fromCp1250(d);
}

// How the record loop decodes one field.
enum class Dec { Int, UInt, Bool, Double, Bcd, Date, Time, DateTime, Str, WStr, FixedStr, FixedWStr, Bytes, MemoBytes, WMemoBytes, FixedBytes };

// One field's decoding state. decode keeps a vector of these, and each parallel worker gets its
// own copy, because readValue writes to the cache fields and decodeBcd writes to def.scale.
struct Column
{
    Dec dec;
    int size;       // value bytes or prefix bytes
    TFieldDef def;
    // Repeated texts (a device id on every row) share one QString.
    const char *lastRaw = nullptr; // points into the packet being decoded
    qint64 lastLen = -1;
    QString lastText;
    // A decimal field without a DECIMALS property: its scale is the most
    // places its values carry, and they are not rounded.
    bool scaleFromValues = false;
};

// Descriptor layout: name length byte, name, then size, type, attributes and property count as u16
// each, so at least 9 bytes; then the properties. Properties other than WIDTH, DECIMALS and
// SUBTYPE are read and dropped.
Column readField(Reader &r, int index)
{
    const QString owner = QStringLiteral("field %1").arg(index + 1);
    if (!r.has(1))
        fail(owner + QStringLiteral(": descriptor truncated"));
    const int len = r.u8();
    if (!r.has(len + 8))
        fail(owner + QStringLiteral(": descriptor truncated"));
    Column c;
    c.def.name = fromCp1250(reinterpret_cast<const char *>(r.take(len)), len);
    const QString who = QStringLiteral("field %1").arg(c.def.name.isEmpty() ? QString::number(index + 1) : c.def.name);
    const int size = r.u16();
    const quint16 type = r.u16();
    const quint16 attrs = r.u16();
    const int nprops = r.u16();
    int width = -1, decimals = -1;
    QString subtype;
    for (int i = 0; i < nprops; ++i) {
        const Property p = readProperty(r, who);
        if (p.name.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0)
            width = int(propInt(p));
        else if (p.name.compare(QLatin1String("DECIMALS"), Qt::CaseInsensitive) == 0)
            decimals = int(propInt(p));
        else if (p.name.compare(QLatin1String("SUBTYPE"), Qt::CaseInsensitive) == 0)
            subtype = propText(p);
    }
    // The same three attribute bits writeField sets.
    c.def.hidden = attrs & 0x01;
    c.def.readOnly = attrs & 0x02;
    c.def.required = attrs & 0x04;
    c.size = size;
    const quint16 base = type & kTypeMask;
    const bool varying = type & kVarying;
    // Throws the common size error; the switch cases call it where a size cannot hold their type.
    auto badSize = [&] { fail(QStringLiteral("%1: size %2 does not fit its type %3").arg(who).arg(size).arg(type)); };
    if (type & kArray)
        fail(QStringLiteral("%1: array fields are not supported").arg(who));
    if (varying && base != kStr && base != kWStr && base != kBytes)
        fail(QStringLiteral("%1: unsupported field type %2").arg(who).arg(type));
    if (varying && size != 1 && size != 2 && size != 4)
        fail(QStringLiteral("%1: length prefix of %2 bytes").arg(who).arg(size));
    switch (base) {
    case kInt:
    case kUInt:
        c.dec = base == kInt ? Dec::Int : Dec::UInt;
        // Signed 1 or 2 bytes gives SmallInt; unsigned 1 byte gives SmallInt as well; unsigned 2
        // or signed 4 gives Integer or, with SUBTYPE Autoinc, AutoInc; unsigned 4 or any 8 gives
        // LargeInt.
        if (size == 1 || (size == 2 && base == kInt))
            c.def.type = FieldType::SmallInt;
        else if (size == 2 || (size == 4 && base == kInt))
            c.def.type = subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0 ? FieldType::AutoInc : FieldType::Integer;
        else if (size == 4 || size == 8)
            c.def.type = FieldType::LargeInt;
        else
            badSize();
        // An AutoInc field is read-only whatever its attribute bits say.
        if (c.def.type == FieldType::AutoInc)
            c.def.readOnly = true;
        break;
    case kBool:
        if (size < 1 || size > 8)
            badSize();
        c.dec = Dec::Bool;
        c.def.type = FieldType::Boolean;
        break;
    case kDouble:
        if (size != 8)
            badSize();
        c.dec = Dec::Double;
        c.def.type = FieldType::Float;
        break;
    case kBcd:
        if (size < 2)
            badSize();
        c.dec = Dec::Bcd;
        c.def.type = FieldType::BCD;
        // Without a positive WIDTH, a decimal is taken to have 32 digits, the same default
        // writeField and writeBcd use.
        c.def.size = width > 0 ? width : 32;
        // A negative DECIMALS (or none) gives scale 0 here; scaleFromValues then lets decodeBcd
        // raise it.
        c.def.scale = qBound(0, decimals, 15); // a double holds no more
        c.scaleFromValues = decimals < 0;
        break;
    case kDate:
    case kTime:
        if (size != 4)
            badSize();
        c.dec = base == kDate ? Dec::Date : Dec::Time;
        c.def.type = base == kDate ? FieldType::Date : FieldType::Time;
        break;
    case kDateTime:
        if (size != 8)
            badSize();
        c.dec = Dec::DateTime;
        c.def.type = FieldType::DateTime;
        break;
    case kStr:
    case kWStr:
        if (varying) {
            c.dec = base == kStr ? Dec::Str : Dec::WStr;
            c.def.type = FieldType::String;
            // A varying text without WIDTH is taken as 255 characters behind a 1-byte prefix, 8192
            // behind a 2- or 4-byte prefix.
            c.def.size = width > 0 ? width : (size == 1 ? 255 : 8192);
        } else {
            if (size < 1)
                badSize();
            c.dec = base == kStr ? Dec::FixedStr : Dec::FixedWStr;
            c.def.type = FieldType::FixedChar;
            // A wide fixed field holds two bytes per character; size 10 gives 5 characters.
            c.def.size = base == kStr ? size : qMax(1, size / 2);
        }
        break;
    case kBytes:
        // SUBTYPE Text or Memo gives single-byte text, WideText gives UTF-16 text, and any other
        // subtype or none gives a Blob. writeField writes Text and Binary, so its packets read
        // back as Memo and Blob.
        if (!varying) {
            c.dec = Dec::FixedBytes;
            c.def.type = FieldType::Blob;
            c.def.size = size;
        } else if (subtype.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0
                   || subtype.compare(QLatin1String("Memo"), Qt::CaseInsensitive) == 0) {
            c.dec = Dec::MemoBytes;
            c.def.type = FieldType::Memo;
        } else if (subtype.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0) {
            c.dec = Dec::WMemoBytes;
            c.def.type = FieldType::Memo;
        } else {
            c.dec = Dec::Bytes;
            c.def.type = FieldType::Blob;
        }
        break;
    default:
        fail(QStringLiteral("%1: unsupported field type %2").arg(who).arg(type));
    }
    return c;
}

// 10^n; a table for the places a decimal usually has (exact: every power up
// to 10^22 is a double), std::pow beyond.
double powerOfTen(int n)
{
    static const double table[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // A negative n goes to std::pow as well, giving 10^-n as a fraction.
    return n >= 0 && n < 16 ? table[n] : std::pow(10.0, n);
}

// Layout: precision byte, then places in the low 6 bits and the sign in 0x80, then one digit per
// nibble, high nibble first. Example: precision 4, places 2, digit bytes 0x12 0x34 give 1234 / 100
// = 12.34. The precision check keeps every digit inside the size bytes.
double decodeBcd(const uchar *p, int size, Column &c)
{
    const int precision = p[0];
    const int places = p[1] & 0x3F;
    const bool negative = p[1] & 0x80;
    if (precision > 2 * (size - 2) || places > precision)
        fail(QStringLiteral("field %1: malformed decimal (precision %2, places %3)").arg(c.def.name).arg(precision).arg(places));
    // Digits gathered in an integer while it is exact in a double too (the
    // same value the double sum has), then on in the double.
    quint64 whole = 0;
    double v = 0;
    bool inDouble = false;
    int first = 0;
    // Whole zero bytes are skipped two digits at a time; the last digit is always read.
    while (first + 1 < precision && p[2 + first / 2] == 0)  // leading zero pairs add nothing
        first += 2;
    for (int i = first; i < precision; ++i) {
        const uchar byte = p[2 + i / 2];
        const int digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        if (digit > 9)
            fail(QStringLiteral("field %1: malformed decimal digit").arg(c.def.name));
        // Below 2^49, whole * 10 + 9 stays under 2^53, so the integer is still a value a double
        // holds exactly and switching to the double later changes no result.
        if (!inDouble && whole < (quint64(1) << 49)) {
            whole = whole * 10 + quint64(digit);
            continue;
        }
        if (!inDouble) {
            v = double(whole);
            inDouble = true;
        }
        v = v * 10 + digit;
    }
    if (!inDouble)
        v = double(whole);
    v /= powerOfTen(places);
    if (negative)
        v = -v;
    // Such a field's scale becomes the most places any value has shown, up to 15, and the value is
    // returned unrounded.
    if (c.scaleFromValues) {
        c.def.scale = qMax(c.def.scale, qMin(places, 15));
        return v;
    }
    // Otherwise the value is rounded to the field's scale: with scale 2, 1.2345 becomes
    // round(123.45) / 100 = 1.23.
    const double f = powerOfTen(c.def.scale);
    return std::round(v * f) / f;
}

// UTF-16 little-endian; an odd trailing byte is dropped, so n = 5 gives 2 characters.
QString wideText(const uchar *p, qint64 n)
{
    QString s(n / 2, Qt::Uninitialized);
    for (qint64 i = 0; i < n / 2; ++i)
        s[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    return s;
}

// Consumes exactly the bytes of one value and stores it in out as qint64, double, QString or
// QByteArray, depending on the column's Dec; skipValue consumes the same bytes without decoding
// them.
void readValue(Reader &r, Column &c, Cell &out)
{
    const QString &name = c.def.name;
    auto need = [&](qint64 n) {
        if (!r.has(n))
            fail(QStringLiteral("field %1: value truncated at offset %2").arg(name).arg(r.offset()));
    };
    auto prefixed = [&]() -> qint64 {
        need(c.size);
        const qint64 n = qint64(Reader::le(r.take(c.size), c.size));
        if (!r.has(n))
            fail(QStringLiteral("field %1: length %2 runs past the end of the data").arg(name).arg(n));
        return n;
    };
    switch (c.dec) {
    case Dec::Int: {
        need(c.size);
        const quint64 raw = Reader::le(r.take(c.size), c.size);
        // Sign extension by shifting: size 2, raw 0xFFFE, shift 48 moves the sign bit to bit 63,
        // and the arithmetic shift back gives -2. Size 8 has shift 0 and is taken as it is.
        const int shift = 64 - 8 * c.size;
        out = shift ? qint64(raw << shift) >> shift : qint64(raw);
        break;
    }
    case Dec::UInt:
        need(c.size);
        out = qint64(Reader::le(r.take(c.size), c.size));
        break;
    case Dec::Bool:
        need(c.size);
        // Any nonzero byte pattern of the field's size is true and is stored as 1.
        out = qint64(Reader::le(r.take(c.size), c.size) != 0 ? 1 : 0);
        break;
    case Dec::Double: {
        need(8);
        double d;
        std::memcpy(&d, r.take(8), 8);
        out = d;
        break;
    }
    case Dec::Bcd:
        need(c.size);
        out = decodeBcd(r.take(c.size), c.size, c);
        break;
    case Dec::Date: {
        need(4);
        // Stored as a signed day number from 1 January of year 1 as day 1; the cell holds
        // milliseconds from day kDateDelta, so day kDateDelta + 1 becomes kMsDay.
        const qint64 day = qint32(r.u32());
        if (day < 1 || day > kMaxDay)
            fail(QStringLiteral("field %1: date %2 out of range").arg(name).arg(day));
        out = (day - kDateDelta) * kMsDay;
        break;
    }
    case Dec::Time: {
        need(4);
        // Milliseconds since midnight, one full day excluded.
        const qint64 ms = qint32(r.u32());
        if (ms < 0 || ms >= kMsDay)
            fail(QStringLiteral("field %1: time %2 out of range").arg(name).arg(ms));
        out = ms;
        break;
    }
    case Dec::DateTime: {
        need(8);
        double d;
        std::memcpy(&d, r.take(8), 8);
        // A double of milliseconds on the same day count as Date, moved to the same origin and
        // rounded to a whole millisecond.
        if (!std::isfinite(d) || d < 0 || d > double(kMaxDay + 1) * kMsDay)
            fail(QStringLiteral("field %1: date-time out of range").arg(name));
        out = qint64(std::llround(d)) - kDateDelta * kMsDay;
        break;
    }
    case Dec::Str: {
        const qint64 n = prefixed();
        const char *p = reinterpret_cast<const char *>(r.take(n));
        // The length is compared first, so the first value (lastLen -1) never reaches memcmp with
        // a null lastRaw. Equal bytes reuse the QString decoded last time instead of converting
        // again.
        if (c.lastLen != n || std::memcmp(c.lastRaw, p, size_t(n)) != 0) {
            c.lastRaw = p;
            c.lastLen = n;
            c.lastText = fromCp1250(p, n);
        }
        out = c.lastText;
        break;
    }
    case Dec::WStr:
    case Dec::WMemoBytes: {
        const qint64 n = prefixed();
        out = wideText(r.take(n), n);
        break;
    }
    case Dec::FixedStr: {
        need(c.size);
        const char *p = reinterpret_cast<const char *>(r.take(c.size));
        // A fixed text ends at its first zero byte, or fills the field when it has none.
        const void *z = std::memchr(p, 0, size_t(c.size));
        out = fromCp1250(p, z ? static_cast<const char *>(z) - p : c.size);
        break;
    }
    case Dec::FixedWStr: {
        need(c.size);
        QString s = wideText(r.take(c.size), c.size);
        const int z = s.indexOf(QChar(0));
        if (z >= 0)
            s.truncate(z);
        out = s;
        break;
    }
    case Dec::MemoBytes: {
        const qint64 n = prefixed();
        out = fromCp1250(reinterpret_cast<const char *>(r.take(n)), n);
        break;
    }
    case Dec::Bytes: {
        const qint64 n = prefixed();
        out = QByteArray(reinterpret_cast<const char *>(r.take(n)), n);
        break;
    }
    case Dec::FixedBytes:
        need(c.size);
        out = QByteArray(reinterpret_cast<const char *>(r.take(c.size)), c.size);
        break;
    }
}

// A record as decoded before the change log is applied.
struct RawRecord
{
    quint8 status = 0;
    RowCells cells;
    // Empty for most records; filled with kFieldValue and the unchanged marks when the first
    // unchanged field appears.
    std::vector<quint8> fieldStatus; // only kept when some field is "unchanged"
};

// Where a record's value of the column ends: its bytes are skipped, not
// read. False when the record runs past the data.
bool skipValue(Reader &r, const Column &c)
{
    // Must consume what readValue consumes for the same column: a prefixed length and its bytes
    // for the varying kinds, c.size bytes for the rest (Double, Date and Time have sizes 8, 4 and
    // 4 by readField's checks).
    switch (c.dec) {
    case Dec::Str:
    case Dec::WStr:
    case Dec::MemoBytes:
    case Dec::WMemoBytes:
    case Dec::Bytes: {
        if (!r.has(c.size))
            return false;
        const qint64 n = qint64(Reader::le(r.take(c.size), c.size));
        if (!r.has(n))
            return false;
        r.take(n);
        return true;
    }
    default:
        if (!r.has(c.size))
            return false;
        r.take(c.size);
        return true;
    }
}

// A packet of many records without a change log (every service reply) is
// decoded by several threads, each from its own first record on; a first
// pass finds where the records start. False (out untouched) when the
// packet is small, holds anything else than plain values and nulls, or a
// thread finds a fault: the one-thread decoding then runs and names it.
bool decodeInParallel(Reader &r, const std::vector<Column> &cols, quint32 recordCount, DataPacket &out)
{
    // Below this many records, or with one hardware thread, the one-thread loop in decode runs
    // instead.
    constexpr quint32 kMinRecords = 20000;
    // Between 2 and 4 threads when it goes on; a hardware_concurrency of 0 counts as 1.
    const int threads = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    if (recordCount < kMinRecords || threads < 2)
        return false;
    const int fieldCount = int(cols.size());
    // Two bits per field, four fields per byte: 5 fields need 2 status bytes.
    const int statusBytes = (fieldCount + 3) / 4;
    const qint64 start = r.offset();
    // The first pass records where each record starts, so a thread can jump to its first record
    // without reading the ones before it.
    std::vector<qint64> at(recordCount);
    for (quint32 i = 0; i < recordCount; ++i) {
        at[i] = r.offset();
        if (!r.has(1 + statusBytes))
            return false;
        r.u8();
        const uchar *bits = r.take(statusBytes);
        for (int f = 0; f < fieldCount; ++f) {
            // Field f's bits sit in byte f / 4 at bit 2 * (f % 4): field 5 (f = 4) is bits 0 and 1
            // of the second byte.
            const quint8 st = (bits[f / 4] >> (2 * (f % 4))) & 3;
            if (st == kFieldValue) {
                if (!skipValue(r, cols[size_t(f)]))
                    return false;
            } else if (st != kFieldNull) {
                return false;
            }
        }
    }

    std::vector<RowCells> rows(recordCount);
    std::vector<quint8> status(recordCount);
    // Each thread has its own Column copies, so the text cache and the learnt decimal scale are
    // never written by two threads.
    std::vector<std::vector<Column>> own(size_t(threads), cols);  // texts shared per thread
    std::atomic<bool> failed{false};
    auto work = [&](int t) {
        // Contiguous ranges: 20000 records on 4 threads give 0-4999, 5000-9999, 10000-14999 and
        // 15000-19999.
        const quint32 from = quint32(quint64(recordCount) * quint64(t) / quint64(threads));
        const quint32 to = quint32(quint64(recordCount) * quint64(t + 1) / quint64(threads));
        Reader rr = r;
        std::vector<Column> &cs = own[size_t(t)];
        try {
            // The first pass has shown every record's status byte and status bytes lie in the
            // data; readValue still checks each value.
            rr.seek(at[from]);
            // Once any thread fails, the others stop at their next record.
            for (quint32 i = from; i < to && !failed; ++i) {
                status[i] = rr.u8();
                const uchar *bits = rr.take(statusBytes);
                RowCells &cells = rows[i];
                cells.resize(size_t(fieldCount));
                for (int f = 0; f < fieldCount; ++f)
                    if (((bits[f / 4] >> (2 * (f % 4))) & 3) == kFieldValue)
                        readValue(rr, cs[size_t(f)], cells[size_t(f)]);
            }
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::thread> pool;
    // Threads 1 and up run on new threads; if one cannot be created, no more are started and the
    // result is discarded.
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work, t);
        } catch (const std::system_error &) {
            failed = true;
            break;
        }
    }
    // Thread 0's range runs on the calling thread, and all workers are joined before any result is
    // read.
    work(0);
    for (std::thread &th : pool)
        th.join();
    // The reader goes back to the first record so that decode's one-thread loop starts where the
    // records start.
    if (failed) {
        r.seek(start);
        return false;
    }

    out.fields.clear();
    for (int f = 0; f < fieldCount; ++f) {
        TFieldDef def = cols[size_t(f)].def;
        // A decimal field takes the largest scale any thread learnt from its values.
        for (const auto &cs : own)
            def.scale = qMax(def.scale, cs[size_t(f)].def.scale);  // decimals learnt from the values
        out.fields.push_back(def);
    }
    out.changeCount = 0;
    out.rows.clear();
    out.rows.reserve(rows.size());
    for (quint32 i = 0; i < recordCount; ++i)
        if (!(status[i] & (kRecOriginal | kRecDeleted | kRecUnused)))
            out.rows.push_back(std::move(rows[i]));
    return true;
}

// Fills out from bytes or throws Fail. out may be partly filled when it throws; decodeBinaryPacket
// clears it.
void decode(const QByteArray &bytes, DataPacket &out)
{
    Reader r(bytes);
    if (!r.has(kHeaderSize))
        fail(QStringLiteral("packet too short (%1 bytes)").arg(bytes.size()));
    if (std::memcmp(r.take(4), kSignature, 4) != 0)
        fail(QStringLiteral("not a dataset packet (wrong signature)"));
    const quint32 version = r.u32();
    // Only versions 1 and 2 are read; the writer writes 1.
    if (version != 1 && version != 2)
        fail(QStringLiteral("unsupported packet version %1").arg(version));
    r.u32(); // header constant
    const int fieldCount = r.u16();
    const quint32 recordCount = r.u32();
    r.u32(); // constant
    r.u16(); // header size

    // Each descriptor takes at least 9 bytes and each record 1 + ceil(n/4):
    // counts beyond what the bytes can hold are rejected before allocating.
    if (qint64(fieldCount) * 9 > r.left())
        fail(QStringLiteral("field count %1 exceeds the data").arg(fieldCount));
    std::vector<Column> cols;
    cols.reserve(size_t(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        cols.push_back(readField(r, i));

    if (!r.has(2))
        fail(QStringLiteral("dataset properties truncated"));
    // Only a CHANGE_LOG property is used; any other dataset property is read and dropped.
    const int nprops = r.u16();
    std::vector<quint32> changeLog;
    for (int i = 0; i < nprops; ++i) {
        const Property p = readProperty(r, QStringLiteral("dataset"));
        if (p.name.compare(QLatin1String("CHANGE_LOG"), Qt::CaseInsensitive) == 0) {
            // An array of u32 triples; the first two of each triple are read below, the third is
            // not.
            if (!(p.type & kArray) || p.size != 4 || p.count % 3 != 0)
                fail(QStringLiteral("malformed change log"));
            changeLog.resize(p.count);
            for (quint32 k = 0; k < p.count; ++k)
                changeLog[k] = Reader::le32(reinterpret_cast<const uchar *>(p.data.constData()) + 4 * k);
        }
    }

    const int statusBytes = (fieldCount + 3) / 4;
    // Each record takes at least 1 + statusBytes bytes: with 10 fields that is 4, so a claim of a
    // million records with 100 bytes left fails before recs is allocated.
    if (qint64(recordCount) * (1 + statusBytes) > r.left())
        fail(QStringLiteral("record count %1 exceeds the data").arg(recordCount));

    // With a change log, versions must be linked, which the parallel path does not do.
    if (changeLog.empty() && decodeInParallel(r, cols, recordCount, out))
        return;

    std::vector<RawRecord> recs(recordCount);
    bool anyUnchanged = false;
    for (quint32 i = 0; i < recordCount; ++i) {
        RawRecord &rec = recs[i];
        if (!r.has(1 + statusBytes))
            fail(QStringLiteral("record %1 truncated").arg(i + 1));
        rec.status = r.u8();
        const uchar *bits = r.take(statusBytes);
        rec.cells.resize(size_t(fieldCount));
        for (int f = 0; f < fieldCount; ++f) {
            const quint8 st = (bits[f / 4] >> (2 * (f % 4))) & 3;
            if (st == kFieldValue) {
                readValue(r, cols[size_t(f)], rec.cells[size_t(f)]);
            } else if (st == kFieldUnchanged) {
                // Every field starts as having a value, so a field already decoded stays so and
                // only the unchanged ones are marked.
                if (rec.fieldStatus.empty())
                    rec.fieldStatus.assign(size_t(fieldCount), kFieldValue);
                rec.fieldStatus[size_t(f)] = kFieldUnchanged;
                anyUnchanged = true;
            } else if (st != kFieldNull) {
                fail(QStringLiteral("record %1: field %2 has status %3").arg(i + 1).arg(cols[size_t(f)].def.name).arg(st));
            }
        }
    }

    out.fields.clear();
    for (const Column &c : cols)
        out.fields.push_back(c.def);
    // One change per triple in the log.
    out.changeCount = int(changeLog.size() / 3);
    out.rows.clear();

    if (changeLog.empty()) {
        // An unchanged field can only be resolved through the log, so without one the packet is
        // refused.
        if (anyUnchanged)
            fail(QStringLiteral("a record refers to an original version, but the packet has no change log"));
        out.rows.reserve(recs.size());
        for (RawRecord &rec : recs)
            if (!(rec.status & (kRecOriginal | kRecDeleted | kRecUnused)))
                out.rows.push_back(std::move(rec.cells));
        return;
    }

    // The change log links each newer version (record number) to the version
    // it replaced. The newest version of every chain takes the place of the
    // chain's first record; a chain ending in a deletion disappears.
    const qint64 n = qint64(recs.size());
    // orig[i] is the version record i replaced, succ[i] the version that replaced it; -1 where
    // there is none.
    std::vector<qint64> orig(size_t(n), -1), succ(size_t(n), -1);
    for (size_t k = 0; k + 2 < changeLog.size(); k += 3) {
        // Log numbers count from 1; a 0 in the original place becomes -1 and marks an insertion.
        const qint64 rec = qint64(changeLog[k]) - 1;
        const qint64 org = qint64(changeLog[k + 1]) - 1;
        if (rec < 0 || rec >= n)
            fail(QStringLiteral("change log refers to record %1 of %2").arg(changeLog[k]).arg(n));
        if (org == -1 || org == rec)
            continue; // an insertion has no original
        if (org < 0 || org >= n)
            fail(QStringLiteral("change log refers to record %1 of %2").arg(changeLog[k + 1]).arg(n));
        orig[size_t(rec)] = org;
        succ[size_t(org)] = rec;
    }
    // Resolve "unchanged" fields from the original versions (oldest first so
    // a chain resolves in one pass; a cycle would never end, so bound it).
    if (anyUnchanged) {
        for (qint64 i = 0; i < n; ++i) {
            RawRecord &rec = recs[size_t(i)];
            if (rec.fieldStatus.empty())
                continue;
            for (int f = 0; f < fieldCount; ++f) {
                if (rec.fieldStatus[size_t(f)] != kFieldUnchanged)
                    continue;
                // Walks back through older versions until one holds its own value or null for this
                // field; a field marked unchanged in every older version fails below.
                qint64 o = orig[size_t(i)];
                qint64 steps = 0;
                while (o >= 0 && !recs[size_t(o)].fieldStatus.empty()
                       && recs[size_t(o)].fieldStatus[size_t(f)] == kFieldUnchanged) {
                    o = orig[size_t(o)];
                    if (++steps > n)
                        fail(QStringLiteral("change log has a cycle"));
                }
                if (o < 0)
                    fail(QStringLiteral("record %1: field %2 refers to an original version that is not in the change log")
                             .arg(i + 1).arg(cols[size_t(f)].def.name));
                // The value (or null) found is copied, so later versions in the same chain that
                // also say unchanged get it through this record.
                rec.cells[size_t(f)] = recs[size_t(o)].cells[size_t(f)];
            }
        }
    }
    out.rows.reserve(recs.size());
    std::vector<char> taken(size_t(n), 0);
    // Only chain heads are visited. Example: log triples (3,1,·) and (5,3,·) chain records 1, 3
    // and 5; at record 1 the walk ends at record 5, whose cells are output in record 1's place,
    // and records 3 and 5 are skipped as they are reached.
    for (qint64 i = 0; i < n; ++i) {
        if (orig[size_t(i)] >= 0)
            continue; // emitted with its chain's first record
        qint64 last = i, steps = 0;
        while (succ[size_t(last)] >= 0) {
            last = succ[size_t(last)];
            if (++steps > n)
                fail(QStringLiteral("change log has a cycle"));
        }
        const quint8 st = recs[size_t(last)].status;
        if (st & (kRecDeleted | kRecUnused))
            continue;
        // A chain longer than its head whose newest version is marked original is dropped; a head
        // alone is output even when marked original.
        if ((st & kRecOriginal) && last != i)
            continue;
        // Two chains ending in one record: a log that contradicts itself.
        if (taken[size_t(last)]++)
            fail(QStringLiteral("change log links two records to record %1").arg(last + 1));
        out.rows.push_back(std::move(recs[size_t(last)].cells));
    }
}

// ---------------------------------------------------------------- writing

// A growing byte buffer written through a pointer: a packet is written a
// few bytes at a time, millions of times for a large reply.
class Writer
{
public:
    // The capacity is m_buf's size; m_size counts the bytes written. Pointers from grow or at()
    // are good only until the next grow, so callers keep offsets across writes.
    qsizetype size() const { return m_size; }
    char *at(qsizetype offset) { return m_buf.data() + offset; }
    void reserve(qsizetype n)
    {
        if (n > m_buf.size())
            m_buf.resize(n);
    }
    // n more bytes at the end, to be written by the caller.
    char *grow(qsizetype n)
    {
        // Grows to at least twice the capacity plus 1024: capacity 1024 with 1020 written and
        // grow(8) resizes to 3072.
        if (m_size + n > m_buf.size())
            m_buf.resize(std::max(m_size + n, m_buf.size() * 2 + 1024));
        char *p = m_buf.data() + m_size;
        m_size += n;
        return p;
    }
    void append(const char *p, qsizetype n)
    {
        if (n > 0)
            std::memcpy(grow(n), p, size_t(n));
    }
    void zeros(qsizetype n)
    {
        if (n > 0)
            std::memset(grow(n), 0, size_t(n));
    }
    // Hands over the written bytes and leaves the Writer empty, so it is called once at the end.
    QByteArray take()
    {
        m_buf.truncate(m_size);
        m_size = 0;
        return std::move(m_buf);
    }

    void u8(quint8 v) { *grow(1) = char(v); }
    void u16(quint16 v) { le(v, 2); }
    void u32(quint32 v) { le(v, 4); }
    void le(quint64 v, int n)
    {
        char *p = grow(n);
        for (int i = 0; i < n; ++i)
            p[i] = char(v >> (8 * i));
    }
    void bytes(const QByteArray &b) { append(b.constData(), b.size()); }
    // A length byte and at most 255 bytes of Windows-1250, the form readField and readProperty
    // read.
    void name(const QString &s)
    {
        QByteArray b = toCp1250(s).left(255);
        u8(quint8(b.size()));
        bytes(b);
    }

private:
    QByteArray m_buf;  // its size is the capacity; m_size bytes are written
    qsizetype m_size = 0;
};

// Returns the offset of the value.
qsizetype writeIntProp(Writer &w, const char *name, int value)
{
    w.name(QLatin1String(name));
    w.u16(2);
    w.u16(kUInt);
    const qsizetype at = w.size();
    w.u16(quint16(value));
    return at;
}

void writeTextProp(Writer &w, const char *name, const char *value)
{
    w.name(QLatin1String(name));
    // The length counts the terminating zero, and the zero is written too.
    const quint16 n = quint16(std::strlen(value) + 1);
    w.u16(n);
    w.u16(kStr);
    w.append(value, n); // with the terminating zero
}

struct OutColumn
{
    quint16 size;
    quint16 type;
    qsizetype widthAt = -1; // offset of the WIDTH property's value (String fields)
};

// Writes one descriptor in the layout readField reads, and returns the size and type the values of
// the field are written with.
OutColumn writeField(Writer &w, const TFieldDef &d)
{
    OutColumn c{0, 0};
    std::vector<std::pair<const char *, int>> ints;
    const char *subtype = nullptr;
    switch (d.type) {
    case FieldType::String:
        // A width over 255 needs a 2-byte length prefix; up to 255 a single byte holds it.
        c = {quint16(d.width() > 255 ? 2 : 1), quint16(kStr | kVarying)};
        ints.push_back({"WIDTH", d.width()});
        break;
    case FieldType::FixedChar: c = {quint16(d.width()), kStr}; break;
    case FieldType::SmallInt: c = {2, kInt}; break;
    case FieldType::Integer: c = {4, kInt}; break;
    case FieldType::AutoInc: c = {4, kInt}; subtype = "Autoinc"; break;
    case FieldType::LargeInt: c = {8, kInt}; break;
    // Two bytes, read back as Boolean since readField accepts sizes 1 to 8.
    case FieldType::Boolean: c = {2, kBool}; break;
    case FieldType::Float: c = {8, kDouble}; break;
    case FieldType::BCD:
        // 34 bytes: precision and places bytes plus 32 bytes of digit nibbles, room for 64 digits.
        c = {34, kBcd};
        ints.push_back({"WIDTH", d.size > 0 ? d.size : 32});
        ints.push_back({"DECIMALS", d.scale});
        break;
    case FieldType::Date: c = {4, kDate}; break;
    case FieldType::Time: c = {4, kTime}; break;
    case FieldType::DateTime: c = {8, kDateTime}; break;
    case FieldType::Memo: c = {4, quint16(kBytes | kVarying)}; subtype = "Text"; break;
    case FieldType::Blob: c = {4, quint16(kBytes | kVarying)}; subtype = "Binary"; break;
    }
    w.name(d.name);
    w.u16(c.size);
    w.u16(c.type);
    quint16 attrs = 0;
    if (d.hidden) attrs |= 0x01;
    if (d.readOnly) attrs |= 0x02;
    if (d.required) attrs |= 0x04;
    w.u16(attrs);
    // The count must match the properties written just below: the integers plus one for SUBTYPE.
    w.u16(quint16(ints.size() + (subtype ? 1 : 0)));
    for (const auto &p : ints) {
        const qsizetype at = writeIntProp(w, p.first, p.second);
        // Only a String field records the offset, and it has just one integer property, WIDTH.
        if (d.type == FieldType::String)
            c.widthAt = at;
    }
    if (subtype)
        writeTextProp(w, "SUBTYPE", subtype);
    return c;
}

// Writes the 34-byte record decodeBcd reads; a non-finite value is written as zero.
void writeBcd(Writer &w, const TFieldDef &d, double v)
{
    // Digits of |v| x 10^scale, precision digits in all (more when the value needs them).
    // 64 digits at most: places give way to the whole part when both do not fit.
    if (!std::isfinite(v))
        v = 0;
    if (d.scale >= 0 && d.scale <= 15) {
        // The usual value: its scaled digits fit an integer exactly, so no
        // logarithm and no text are needed (the same digits as below).
        const double scaled = std::round(std::fabs(v) * powerOfTen(d.scale));
        // Below 9e15 the scaled value is under 2^53, so the double converts to the exact integer.
        if (scaled < 9e15) {
            quint64 n = quint64(scaled);
            int ndigits = 1;
            for (quint64 k = n; k >= 10; k /= 10)
                ++ndigits;
            // At least the field's width (32 by default, 1 to 64), more when the value has more
            // digits, and never fewer than the places.
            const int precision = qMax(qMax(qBound(1, d.size > 0 ? d.size : 32, 64), ndigits), d.scale);
            uchar rec[34] = {};
            rec[0] = uchar(precision);
            // The sign is set only for a nonzero digit string, so -0.001 at scale 2 is written as
            // plain 0.
            rec[1] = uchar(d.scale | (v < 0 && n != 0 ? 0x80 : 0));
            // Digits fill from the right: -12.34 with scale 2 and width 10 gives n 1234, precision
            // 10, rec[1] 0x82, and digit bytes 00 00 00 12 34, which decodeBcd reads back as
            // -12.34.
            for (int i = precision - 1; i >= 0 && n; --i, n /= 10) {
                const int digit = int(n % 10);
                rec[2 + i / 2] |= uchar(i % 2 == 0 ? digit << 4 : digit);
            }
            w.append(reinterpret_cast<const char *>(rec), 34);
            return;
        }
    }
    // Large values or scales outside 0 to 15 go through decimal text. The whole part's digit count
    // decides how many places still fit in 64 digits.
    const int intDigits = std::fabs(v) < 1 ? 1 : int(std::floor(std::log10(std::fabs(v)))) + 1;
    // A value with 60 whole digits keeps at most 4 places, whatever the field's scale; the scale
    // is also kept between 0 and 63.
    const int scale = qBound(0, qMin(d.scale, 64 - intDigits), 63);
    const double scaled = std::round(std::fabs(v) * powerOfTen(scale));
    QByteArray digits = QByteArray::number(scaled, 'f', 0);
    int precision = qBound(1, d.size > 0 ? d.size : 32, 64);
    precision = qMin(64, qMax(precision, int(digits.size())));
    precision = qMax(precision, scale);
    // Digits beyond the precision are cut from the left; fewer digits are padded with leading
    // zeros.
    digits = digits.right(precision).rightJustified(precision, '0');
    uchar rec[34] = {};
    rec[0] = uchar(precision);
    rec[1] = uchar(scale | (v < 0 && scaled != 0 ? 0x80 : 0));
    for (int i = 0; i < precision; ++i) {
        const int digit = digits[i] - '0';
        rec[2 + i / 2] |= uchar(i % 2 == 0 ? digit << 4 : digit);
    }
    w.append(reinterpret_cast<const char *>(rec), 34);
}

// Text in Windows-1250 behind a length prefix, at most maxLen characters
// (one byte each); ASCII, the common case, is copied without a temporary.
void writeText(Writer &w, const QString &s, qsizetype maxLen, int prefix)
{
    // n characters behind an optional prefix of prefix bytes (0 for a fixed field, whose caller
    // pads it).
    const qsizetype n = qMin(s.size(), maxLen);
    if (prefix)
        w.le(quint64(n), prefix);
    char *d = w.grow(n);
    const QChar *src = s.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i].unicode();
        if (u >= 0x80) {
            // At the first non-ASCII character, the n characters are converted as a whole and
            // copied over the n bytes grown above, including those already copied.
            const QByteArray b = toCp1250(s.left(n));
            std::memcpy(d, b.constData(), size_t(n));
            return;
        }
        d[i] = char(u);
    }
}

void writePrefixed(Writer &w, const QByteArray &b, int prefix)
{
    w.le(quint64(b.size()), prefix);
    w.bytes(b);
}

// The cell's alternative must match the field type: std::get throws bad_variant_access otherwise.
void writeValue(Writer &w, const TFieldDef &d, const OutColumn &oc, const Cell &c)
{
    switch (d.type) {
    case FieldType::String:
        // A 1-byte prefix allows 255 characters, a 2-byte prefix 65535; a longer text is cut.
        writeText(w, std::get<QString>(c), oc.size == 1 ? 255 : 65535, oc.size);
        break;
    case FieldType::FixedChar: {
        const qsizetype at = w.size();
        writeText(w, std::get<QString>(c), oc.size, 0);
        // A fixed field is padded with zeros to its full size, which is also how readValue finds
        // its end.
        w.zeros(oc.size - (w.size() - at));
        break;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
    case FieldType::Boolean:
        w.le(quint64(std::get<qint64>(c)), oc.size);
        break;
    case FieldType::Float: {
        const double v = std::get<double>(c);
        char b[8];
        std::memcpy(b, &v, 8);
        w.append(b, 8);
        break;
    }
    case FieldType::BCD:
        writeBcd(w, d, std::get<double>(c));
        break;
    case FieldType::Date:
        // The inverse of reading a date: the milliseconds are divided down to whole days and moved
        // back onto the day count from year 1.
        w.u32(quint32(qint32(std::get<qint64>(c) / kMsDay + kDateDelta)));
        break;
    case FieldType::Time:
        w.u32(quint32(qint32(std::get<qint64>(c))));
        break;
    case FieldType::DateTime: {
        // The inverse of reading a date-time: the milliseconds are moved back to the day-count
        // origin and stored as a double.
        const double v = double(std::get<qint64>(c) + kDateDelta * kMsDay);
        char b[8];
        std::memcpy(b, &v, 8);
        w.append(b, 8);
        break;
    }
    case FieldType::Memo:
        writeText(w, std::get<QString>(c), std::numeric_limits<qint32>::max(), 4);
        break;
    case FieldType::Blob:
        writePrefixed(w, std::get<QByteArray>(c), 4);
        break;
    }
}

} // namespace

// Looks only at the signature; decodeBinaryPacket still checks everything else.
bool isBinaryPacket(const QByteArray &bytes)
{
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), kSignature, 4) == 0;
}

// Fail gives its own text; an allocation failure, possible from counts that pass the size checks,
// is reported as too large.
bool decodeBinaryPacket(const QByteArray &bytes, DataPacket &out, QString *error)
{
    try {
        decode(bytes, out);
        return true;
    } catch (const Fail &f) {
        if (error)
            *error = f.text;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("packet too large");
    }
    // decode may have filled part of out before failing, so a failure always leaves out empty.
    out = DataPacket();
    return false;
}

// Writer state between calls: the field list (whose String widths makeRoom may change), each
// field's output layout, and the current record's null bits.
struct BinaryPacketWriter::Impl
{
    std::vector<TFieldDef> fields;
    std::vector<OutColumn> oc;
    Writer w;
    quint32 records = 0;
    qsizetype bitsAt = -1;     // where the current record's null bits go
    // Kept apart from the buffer because values are appended after the bit slot, and a grow may
    // move the buffer.
    std::vector<char> bits;    // ... kept here until the record is complete
    size_t next = 0;           // the current record's next field

    // Copies the finished record's bits into its reserved slot by offset; with no open record
    // there is nothing to copy.
    void flushBits()
    {
        if (bitsAt >= 0)
            std::memcpy(w.at(bitsAt), bits.data(), bits.size());
        bitsAt = -1;
    }
};

// Writes the header and the descriptors at once, so the field list is fixed from here on, apart
// from String widths.
BinaryPacketWriter::BinaryPacketWriter(std::vector<TFieldDef> fields, qsizetype expectedBytes)
    : d(std::make_unique<Impl>())
{
    d->fields = std::move(fields);
    Writer &w = d->w;
    // Space is reserved ahead for expectedBytes (at least 1024) so that large outputs resize less
    // often.
    w.reserve(qMax<qsizetype>(expectedBytes, 1024));
    w.append(reinterpret_cast<const char *>(kSignature), 4);
    w.u32(1);
    w.u32(18);
    w.u16(quint16(d->fields.size()));
    w.u32(0); // record count, set by finish()
    w.u32(3);
    w.u16(0); // header size, set below
    d->oc.reserve(d->fields.size());
    for (const TFieldDef &f : d->fields)
        d->oc.push_back(writeField(w, f));
    w.u16(0); // no dataset properties
    // The header size is what has been written so far, patched into its u16 at offset 22, low byte
    // first.
    const int headerSize = int(w.size());
    *w.at(22) = char(headerSize & 0xFF);
    *w.at(23) = char((headerSize >> 8) & 0xFF);
}

BinaryPacketWriter::~BinaryPacketWriter() = default;

const std::vector<TFieldDef> &BinaryPacketWriter::fields() const
{
    return d->fields;
}

// Closes the previous record and opens a new one; each record must then get exactly one add call
// per field, in field order.
void BinaryPacketWriter::beginRecord()
{
    // the record status (unmodified) and a null bit pair per field
    d->flushBits();
    d->bits.assign((d->fields.size() + 3) / 4, 0);
    // The status byte comes first and stays 0, a plain record, which the reader keeps; the bit
    // slot follows it.
    d->bitsAt = d->w.size() + 1;
    d->w.zeros(qsizetype(1 + d->bits.size()));
    d->next = 0;
    ++d->records;
}

void BinaryPacketWriter::addNull()
{
    const size_t f = d->next++;
    // Field 6 (f = 5) sets bit 2 of the second byte: kFieldNull shifted by 2 * (5 % 4).
    d->bits[f / 4] = char(d->bits[f / 4] | (kFieldNull << (2 * (f % 4))));
}

// For the next field: true when a text of length bytes can be written. A varying String is widened
// up to its prefix's limit by raising def.size and rewriting the WIDTH value already in the
// header.
bool BinaryPacketWriter::makeRoom(qsizetype length)
{
    const size_t f = d->next;
    TFieldDef &def = d->fields[f];
    if (def.type != FieldType::String && def.type != FieldType::FixedChar)
        return true;
    if (length <= def.width())
        return true;
    // A longer text widens a varying field as far as its length prefix allows.
    const OutColumn &oc = d->oc[f];
    // A fixed field cannot grow, and a field without a WIDTH offset has nothing to rewrite.
    if (def.type == FieldType::FixedChar || oc.widthAt < 0 || length > (oc.size == 1 ? 255 : 65535))
        return false;
    def.size = int(length);
    *d->w.at(oc.widthAt) = char(length & 0xFF);
    *d->w.at(oc.widthAt + 1) = char((length >> 8) & 0xFF);
    return true;
}

// A null cell only sets the field's status bits; a value is written at once behind the record's
// bit slot.
void BinaryPacketWriter::addCell(const Cell &c)
{
    if (isNull(c)) {
        addNull();
        return;
    }
    const size_t f = d->next++;
    writeValue(d->w, d->fields[f], d->oc[f], c);
}

// Writes the bytes as they are, with no conversion, for a text field; String and Memo get a length
// prefix, FixedChar is padded with zeros.
bool BinaryPacketWriter::addAscii(const char *text, qsizetype length)
{
    const size_t f = d->next;
    const TFieldDef &def = d->fields[f];
    // On false the field is not used up, so the caller can still write it another way.
    if (!isTextType(def.type) || !makeRoom(length))
        return false;
    const OutColumn &oc = d->oc[f];
    Writer &w = d->w;
    switch (def.type) {
    case FieldType::String:
        w.le(quint64(length), oc.size);
        w.append(text, length);
        break;
    case FieldType::FixedChar:
        w.append(text, length);
        w.zeros(oc.size - length);
        break;
    default: // Memo
        w.le(quint64(length), 4);
        w.append(text, length);
        break;
    }
    ++d->next;
    return true;
}

// The field type decides how the value is stored, as in writeValue.
void BinaryPacketWriter::addInt(qint64 v)
{
    const size_t f = d->next++;
    writeValue(d->w, d->fields[f], d->oc[f], Cell(v));
}

void BinaryPacketWriter::addDouble(double v)
{
    const size_t f = d->next++;
    writeValue(d->w, d->fields[f], d->oc[f], Cell(v));
}

// Closes the last record, stores the record count at offset 14, and hands over the bytes; the
// writer is empty afterwards.
QByteArray BinaryPacketWriter::finish()
{
    d->flushBits();
    char *p = d->w.at(14);
    for (int i = 0; i < 4; ++i)
        p[i] = char((d->records >> (8 * i)) & 0xFF);
    return d->w.take();
}

QByteArray encodeBinaryPacket(const std::vector<TFieldDef> &fields, const std::vector<RowCells> &rows)
{
    // An estimate of 12 bytes per cell and per status: 1000 rows of 5 fields reserve 64 + 1000 x 6
    // x 12 = 72064 bytes.
    BinaryPacketWriter w(fields, 64 + qsizetype(rows.size()) * qsizetype(fields.size() + 1) * 12);
    // Each row must hold one cell per field, in field order, as addCell expects.
    for (const RowCells &row : rows) {
        w.beginRecord();
        for (const Cell &c : row)
            w.addCell(c);
    }
    return w.finish();
}

} // namespace flotar
