/*
 * Converts between field definitions with rows of cells and an XML data packet. The packet has a
 * DATAPACKET root, the schema under METADATA/FIELDS, and one ROW element per record under ROWDATA,
 * whose attributes are named after the fields. Encoding maps each field type to an XML type name
 * plus SUBTYPE, WIDTH and DECIMALS attributes, then writes each non-null cell through valueText.
 * Decoding reverses this with fieldFromXml and parseValue: it first turns the bytes into text,
 * drops the declaration, then streams elements while tracking whether it is inside FIELDS or
 * ROWDATA. Date, time and date-time cells hold millisecond counts as qint64.
 */
#include "xmlpacket.h"

#include "datasetvalues.h"

#include "cp1250.h"
#include "numbers.h"
#include "xmlentities.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace flotar {
namespace {

struct XmlType
{
    const char *name;
    FieldType type;
};

// Several field types share one name and are told apart by the SUBTYPE the encoder adds: Integer
// and AutoInc both give "i4", and Memo and Blob both give "bin.hex".
const char *xmlTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::FixedChar: return "string";
    case FieldType::SmallInt: return "i2";
    case FieldType::Integer:
    case FieldType::AutoInc: return "i4";
    case FieldType::LargeInt: return "i8";
    case FieldType::Boolean: return "boolean";
    case FieldType::Float: return "r8";
    case FieldType::BCD: return "fixed";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::DateTime: return "dateTime";
    case FieldType::Memo:
    case FieldType::Blob: return "bin.hex";
    }
    // Reached only for a value outside the listed enum cases.
    return "string";
}

// Pads on the left with zeros, so pad(7, 2) gives "07". A number wider than w is kept whole,
// because rightJustified is not asked to truncate.
QString pad(qint64 v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); }

QString timeText(qint64 ms)
{
    // Milliseconds follow the seconds with no separator, which parseXmlTime accepts. For example,
    // 3723004 gives 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s and 4 ms, so "01:02:03004".
    return pad(ms / 3600000, 2) + QLatin1Char(':') + pad(ms / 60000 % 60, 2) + QLatin1Char(':') + pad(ms / 1000 % 60, 2)
           + pad(ms % 1000, 3);
}

// Produces the separator-free form: a four-digit year, then a two-digit month and day. This
// matches the eight-character form parseXmlDate reads.
QString dateText(const QDate &d) { return pad(d.year(), 4) + pad(d.month(), 2) + pad(d.day(), 2); }

// Reads the cell with std::get, so the variant must hold the alternative the field type implies,
// or std::bad_variant_access is thrown. Memo text is stored as base64 of its CP1250 bytes, and
// Blob bytes are stored as base64 directly.
QString valueText(const TFieldDef &d, const Cell &c)
{
    switch (d.type) {
    case FieldType::Boolean: return std::get<qint64>(c) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Date: return dateText(msToDateTime(std::get<qint64>(c)).date());
    case FieldType::Time: return timeText(std::get<qint64>(c));
    case FieldType::DateTime: {
        const qint64 ms = std::get<qint64>(c);
        // The date and time of day are joined by 'T', the same split that parseValue looks for
        // when reading.
        return dateText(msToDateTime(ms).date()) + QLatin1Char('T') + timeText(timeOfDayMs(ms));
    }
    case FieldType::Memo: return QString::fromLatin1(toCp1250(std::get<QString>(c)).toBase64());
    case FieldType::Blob: return QString::fromLatin1(std::get<QByteArray>(c).toBase64());
    default: return cellToString(d, c);
    }
}

// "hh:mm:ss" with optional milliseconds (digits right after, or after ".").
bool parseXmlTime(QStringView s, qint64 &ms)
{
    // Needs at least "hh:mm:ss" with colons at positions 2 and 5. Anything shorter is rejected
    // before any digits are read.
    if (s.size() < 8 || s[2] != QLatin1Char(':') || s[5] != QLatin1Char(':'))
        return false;
    bool a, b, c;
    const int h = s.mid(0, 2).toInt(&a), m = s.mid(3, 2).toInt(&b), sec = s.mid(6, 2).toInt(&c);
    if (!a || !b || !c || h > 23 || m > 59 || sec > 59)
        return false;
    // The fraction is optional, may start with '.', and has at most three digits. It is scaled to
    // milliseconds, so "5" becomes 500, "05" becomes 50 and "004" stays 4.
    QStringView rest = s.mid(8);
    if (rest.startsWith(QLatin1Char('.')))
        rest = rest.mid(1);
    int frac = 0;
    if (!rest.isEmpty()) {
        if (rest.size() > 3)
            return false;
        bool ok;
        frac = rest.toInt(&ok);
        // The negative check rejects a signed fraction such as "-1", which toInt would otherwise
        // accept.
        if (!ok || frac < 0)
            return false;
        for (qsizetype i = rest.size(); i < 3; ++i)
            frac *= 10;
    }
    // For example, "01:02:03.5" gives ((1*60+2)*60+3)*1000 + 500 = 3723500.
    ms = ((h * 60 + m) * 60 + sec) * 1000LL + frac;
    return true;
}

bool parseXmlDate(QStringView s, qint64 &ms)
{
    // Only the compact YYYYMMDD form is accepted. QDate::isValid then rejects impossible values
    // such as month 13 or a 30 February.
    if (s.size() != 8)
        return false;
    bool a, b, c;
    const QDate d(s.mid(0, 4).toInt(&a), s.mid(4, 2).toInt(&b), s.mid(6, 2).toInt(&c));
    if (!a || !b || !c || !d.isValid())
        return false;
    // The result is midnight UTC of that day, so adding a time-of-day count yields a date-time.
    ms = dateTimeToMs(QDateTime(d, QTime(0, 0), Qt::UTC));
    return true;
}

bool parseValue(const TFieldDef &d, const QString &text, Cell &out)
{
    switch (d.type) {
    case FieldType::Boolean: {
        bool b;
        if (!parseBoolText(text, b))
            return false;
        out = qint64(b);
        return true;
    }
    case FieldType::Date: {
        qint64 ms;
        if (!parseXmlDate(text, ms))
            return false;
        out = ms;
        return true;
    }
    case FieldType::Time: {
        qint64 ms;
        if (!parseXmlTime(text, ms))
            return false;
        out = ms;
        return true;
    }
    case FieldType::DateTime: {
        // The time part is optional. Without a 'T', the whole text is the date and the time stays
        // 0. For example, a date followed by "T01:02:03" adds 3723000 to its midnight value.
        const qsizetype t = text.indexOf(QLatin1Char('T'));
        qint64 dms, tms = 0;
        if (!parseXmlDate(QStringView(text).left(t < 0 ? text.size() : t), dms))
            return false;
        if (t >= 0 && !parseXmlTime(QStringView(text).mid(t + 1), tms))
            return false;
        out = dms + tms;
        return true;
    }
    case FieldType::Memo:
    case FieldType::Blob: {
        // Strict base64 is tried first. If it fails, the text itself is taken as CP1250 bytes, so
        // plain text also loads and this branch never reports an error.
        auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray bytes = r ? *r : toCp1250(text);
        if (d.type == FieldType::Memo)
            out = fromCp1250(bytes);
        else
            out = bytes;
        return true;
    }
    default:
        return cellFromString(d, text, out);
    }
}

// Attribute names are looked up case-sensitively. The fieldtype and SUBTYPE values are lowercased,
// so they match in any case.
bool fieldFromXml(const QXmlStreamAttributes &a, TFieldDef &d, QString *error)
{
    d.name = a.value(QLatin1String("attrname")).toString();
    const QString type = a.value(QLatin1String("fieldtype")).toString().toLower();
    const QString sub = a.value(QLatin1String("SUBTYPE")).toString().toLower();
    const int width = a.value(QLatin1String("WIDTH")).toInt();
    if (d.name.isEmpty()) {
        if (error)
            *error = QStringLiteral("a field without a name");
        return false;
    }
    if (type == QLatin1String("string") || type == QLatin1String("string.uni")) {
        d.type = sub == QLatin1String("fixedchar") ? FieldType::FixedChar : FieldType::String;
        // A missing or non-positive WIDTH falls back to 255 for strings. BCD below falls back to
        // 32, the same default the encoder writes.
        d.size = width > 0 ? width : 255;
    } else if (type == QLatin1String("i1") || type == QLatin1String("i2") || type == QLatin1String("ui1")) {
        d.type = FieldType::SmallInt;
    } else if (type == QLatin1String("i4") || type == QLatin1String("ui2")) {
        d.type = sub == QLatin1String("autoinc") ? FieldType::AutoInc : FieldType::Integer;
    } else if (type == QLatin1String("i8") || type == QLatin1String("ui4") || type == QLatin1String("ui8")) {
        d.type = FieldType::LargeInt;
    } else if (type == QLatin1String("boolean")) {
        d.type = FieldType::Boolean;
    } else if (type == QLatin1String("r8") || type == QLatin1String("r4")) {
        d.type = FieldType::Float;
    } else if (type == QLatin1String("fixed") || type == QLatin1String("fixedfmt")) {
        d.type = FieldType::BCD;
        d.size = width > 0 ? width : 32;
        d.scale = a.value(QLatin1String("DECIMALS")).toInt();
    } else if (type == QLatin1String("date")) {
        d.type = FieldType::Date;
    } else if (type == QLatin1String("time")) {
        d.type = FieldType::Time;
    } else if (type == QLatin1String("datetime") || type == QLatin1String("sqldatetime")) {
        d.type = FieldType::DateTime;
    } else if (type == QLatin1String("bin.hex")) {
        d.type = sub == QLatin1String("text") || sub == QLatin1String("widetext") || sub == QLatin1String("memo")
                     ? FieldType::Memo : FieldType::Blob;
    } else {
        if (error)
            *error = QStringLiteral("field %1: unsupported type '%2'").arg(d.name, type);
        return false;
    }
    // A flag is set only when its attribute equals "true" in any case. AutoInc fields are always
    // read-only, whatever the attribute says.
    d.required = a.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    d.readOnly = d.type == FieldType::AutoInc
                 || a.value(QLatin1String("readonly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return true;
}

} // namespace

QByteArray encodeXmlPacket(const std::vector<TFieldDef> &fields, const std::vector<RowCells> &rows)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const TFieldDef &d : fields) {
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), d.name);
        w.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(xmlTypeName(d.type)));
        // The SUBTYPE values written here are the ones fieldFromXml tests after lowercasing, so
        // these types survive a round trip.
        if (d.type == FieldType::FixedChar)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("FixedChar"));
        if (d.type == FieldType::AutoInc)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Autoinc"));
        if (d.type == FieldType::Memo)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
        if (d.type == FieldType::Blob)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
        if (d.type == FieldType::BCD)
            w.writeAttribute(QStringLiteral("DECIMALS"), QString::number(d.scale));
        if (d.type == FieldType::String || d.type == FieldType::FixedChar || d.type == FieldType::BCD)
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(d.type == FieldType::BCD ? (d.size > 0 ? d.size : 32) : d.width()));
        if (d.required)
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        // readonly is not written for AutoInc because the decoder makes AutoInc fields read-only
        // anyway.
        if (d.readOnly && d.type != FieldType::AutoInc)
            w.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
    }
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    w.writeCharacters(QString()); // "<ROWDATA></ROWDATA>" even without rows
    for (const RowCells &r : rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        // Null cells are left out, and the decoder fills missing attributes with default cells.
        // Each row must have at least fields.size() cells.
        for (size_t f = 0; f < fields.size(); ++f)
            if (!isNull(r[f]))
                w.writeAttribute(fields[f].name, valueText(fields[f], r[f]));
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    // The declaration is prepended by hand because the writer never starts a document. The body
    // bytes are UTF-8, as QXmlStreamWriter writes by default.
    return QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>") + body;
}

bool decodeXmlPacket(const QByteArray &xml, DataPacket &out, QString *error)
{
    // Any failure resets out, so the caller never sees a half-filled packet.
    auto failWith = [&](const QString &t) {
        if (error)
            *error = t;
        out = DataPacket();
        return false;
    };
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The bytes are decoded as UTF-8 first. If that fails, or the first 200 bytes name
    // windows-1250 or cp1250, the text is decoded again as CP1250.
    QString text = utf8(xml);
    const QByteArray head = xml.left(200).toLower();
    if (utf8.hasError() || head.contains("windows-1250") || head.contains("cp1250"))
        text = fromCp1250(xml);
    // The text is decoded already: drop the declaration so its encoding is not applied again.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end > 0)
            text.remove(0, end + 2);
    }
    QXmlStreamReader r(text);
    bool seenPacket = false, inFields = false, inRows = false;
    out = DataPacket();
    RowCells original;
    while (!r.atEnd()) {
        r.readNext();
        // If refusedEntities returns any non-empty text, decoding stops with that text and the
        // current line number.
        const QString refused = refusedEntities(r);
        if (!refused.isEmpty())
            return failWith(QStringLiteral("XML error at line %1: %2").arg(r.lineNumber()).arg(refused));
        if (r.isStartElement()) {
            const auto name = r.name();
            // FIELD elements count only inside FIELDS, and ROW elements only inside ROWDATA. Other
            // elements such as PARAMS are ignored.
            if (name == QLatin1String("DATAPACKET")) {
                seenPacket = true;
            } else if (name == QLatin1String("FIELDS")) {
                inFields = true;
            } else if (name == QLatin1String("ROWDATA")) {
                inRows = true;
            } else if (name == QLatin1String("FIELD") && inFields) {
                TFieldDef d;
                QString err;
                if (!fieldFromXml(r.attributes(), d, &err))
                    return failWith(err);
                out.fields.push_back(d);
            } else if (name == QLatin1String("ROW") && inRows) {
                const QXmlStreamAttributes attrs = r.attributes();
                // A missing RowState reads as 0, which makes the row an ordinary one that is
                // appended.
                const int state = attrs.value(QLatin1String("RowState")).toInt();
                // A changed row follows its original version and carries only what changed.
                RowCells row = (state & 0x08) && original.size() == out.fields.size() ? original : RowCells(out.fields.size());
                for (const QXmlStreamAttribute &a : attrs) {
                    if (a.name() == QLatin1String("RowState"))
                        continue;
                    // An exact name match is tried first, then a case-insensitive one. Attributes
                    // that match no field are skipped without error.
                    size_t f = 0;
                    while (f < out.fields.size() && out.fields[f].name != a.name())
                        ++f;
                    if (f == out.fields.size())
                        for (f = 0; f < out.fields.size(); ++f)
                            if (out.fields[f].name.compare(a.name(), Qt::CaseInsensitive) == 0)
                                break;
                    if (f == out.fields.size())
                        continue;
                    if (!parseValue(out.fields[f], a.value().toString(), row[f]))
                        return failWith(QStringLiteral("row %1: '%2' is not a valid value for field %3")
                                            .arg(out.rows.size() + 1).arg(a.value().toString(), out.fields[f].name));
                }
                // A row with bit 0x01 replaces any earlier held row and is not added to the
                // output. A later row with bit 0x08 starts from it.
                if (state & 0x01) {
                    original = std::move(row);
                    continue;
                }
                // Rows with bit 0x02 or 0x20 are parsed, so bad values still fail the decode, but
                // they are not kept.
                if (state & (0x02 | 0x20))
                    continue;
                out.rows.push_back(std::move(row));
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("FIELDS"))
                inFields = false;
            else if (r.name() == QLatin1String("ROWDATA"))
                inRows = false;
        }
    }
    // Errors from the stream reader are reported only after the loop ends, with the line where
    // reading stopped.
    if (r.hasError())
        return failWith(QStringLiteral("XML error at line %1: %2").arg(r.lineNumber()).arg(r.errorString()));
    if (!seenPacket)
        return failWith(QStringLiteral("not a dataset XML file (no DATAPACKET)"));
    // A packet with a DATAPACKET root but no FIELD elements is rejected, even if it contains rows.
    if (out.fields.empty())
        return failWith(QStringLiteral("dataset XML without fields"));
    return true;
}

} // namespace flotar
