#include "replypacket.h"

#include "binarypacket.h"
#include "dates.h"
#include "numbers.h"

#include <sqlite3.h>

#include <cmath>

namespace flotar::service {

namespace {

FieldType fieldTypeOf(const ColumnType &t, const QString &declared)
{
    switch (t.kind) {
    case ColumnKind::Text:
        return declared.trimmed().startsWith(QLatin1String("char"), Qt::CaseInsensitive)
                       || declared.trimmed().startsWith(QLatin1String("nchar"), Qt::CaseInsensitive)
                   ? FieldType::FixedChar
                   : FieldType::String;
    case ColumnKind::Integer: return FieldType::Integer;
    case ColumnKind::BigInt: return FieldType::LargeInt;
    case ColumnKind::Float: return FieldType::Float;
    case ColumnKind::Decimal: return FieldType::BCD;
    case ColumnKind::DateTime: return FieldType::DateTime;
    }
    return FieldType::String;
}

QString textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return formatFloat(v.toDouble());
    return v.toString();
}

Cell cellOf(const ColumnType &t, double scaleFactor, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::monostate{};
    const bool isText = v.typeId() == QMetaType::QString;
    switch (t.kind) {
    case ColumnKind::Text:
        return isText ? *static_cast<const QString *>(v.constData()) : textOf(v);
    case ColumnKind::Integer:
    case ColumnKind::BigInt: {
        if (isText) {
            bool ok = false;
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            return ok ? Cell(n) : Cell(std::monostate{});
        }
        if (v.typeId() == QMetaType::Double)
            return qint64(std::llround(v.toDouble()));
        return v.toLongLong();
    }
    case ColumnKind::Float:
    case ColumnKind::Decimal: {
        bool ok = true;
        const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble();
        if (!ok || !std::isfinite(d))
            return std::monostate{};
        if (scaleFactor > 0)
            return std::round(d * scaleFactor) / scaleFactor;
        return d;
    }
    case ColumnKind::DateTime: {
        if (isText) {
            const auto d = parseClientDateTime(v.toString());
            return d ? Cell(dayCountToMs(*d)) : Cell(std::monostate{});
        }
        return dayCountToMs(v.toDouble());
    }
    }
    return std::monostate{};
}

// The packet's fields for the columns, and 10^scale of each decimal column (0 for the others).
void fieldsOf(const QVector<ResultColumn> &columns, std::vector<TFieldDef> &fields, std::vector<double> &scale)
{
    fields.reserve(size_t(columns.size()));
    for (const ResultColumn &c : columns) {
        TFieldDef f;
        f.name = c.name;
        f.type = fieldTypeOf(c.type, c.declaredType);
        if (f.type == FieldType::String || f.type == FieldType::FixedChar) {
            f.size = std::max(1, c.type.width);
        } else if (f.type == FieldType::BCD) {
            f.size = c.type.width > 0 ? c.type.width : 18;
            f.scale = c.type.scale;
        }
        fields.push_back(f);
        const ColumnType &t = c.type;
        scale.push_back(t.kind == ColumnKind::Decimal && t.scale >= 0 && t.scale <= 15 ? std::pow(10.0, t.scale) : 0.0);
    }
}

bool isAscii(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

StreamOutcome encodeStatementPacket(sqlite3_stmt *stmt, const QHash<QString, QString> &hints, QByteArray &packet)
{
    const int n = sqlite3_column_count(stmt);
    QVector<ResultColumn> columns(n);
    for (int i = 0; i < n; ++i) {
        ResultColumn &c = columns[i];
        c.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        if (const char *d = sqlite3_column_decltype(stmt, i))
            c.declaredType = QString::fromUtf8(d);
        else
            c.declaredType = hints.value(c.name.toLower());
        if (c.declaredType.isEmpty())
            return StreamOutcome::NeedsAllRows;  // typed by its values
        c.type = parseColumnType(c.declaredType);
        if (!c.type.valid) {
            c.declaredType = QStringLiteral("varchar(255)");
            c.type = parseColumnType(c.declaredType);
        }
    }
    std::vector<TFieldDef> fields;
    std::vector<double> scale;
    fieldsOf(columns, fields, scale);
    BinaryPacketWriter w(fields);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        w.beginRecord();
        for (int i = 0; i < n; ++i) {
            const ColumnType &t = columns[i].type;
            const int type = sqlite3_column_type(stmt, i);
            // The common cases straight from SQLite; the rest as buildReplyPacket converts them.
            if (type == SQLITE_NULL) {
                w.addNull();
                continue;
            }
            if (type == SQLITE_TEXT && t.kind == ColumnKind::Text) {
                const char *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                const int bytes = sqlite3_column_bytes(stmt, i);
                if (isAscii(p, bytes)) {
                    if (!w.addAscii(p, bytes))
                        return StreamOutcome::NeedsAllRows;
                    continue;
                }
            } else if (type == SQLITE_INTEGER && (t.kind == ColumnKind::Integer || t.kind == ColumnKind::BigInt)) {
                w.addInt(sqlite3_column_int64(stmt, i));
                continue;
            } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                const double d = sqlite3_column_double(stmt, i);
                if ((t.kind == ColumnKind::Float || t.kind == ColumnKind::Decimal) && std::isfinite(d)) {
                    w.addDouble(scale[size_t(i)] > 0 ? std::round(d * scale[size_t(i)]) / scale[size_t(i)] : d);
                    continue;
                }
                if (t.kind == ColumnKind::DateTime) {
                    w.addInt(dayCountToMs(d));
                    continue;
                }
            }
            const Cell cell = cellOf(t, scale[size_t(i)], columnValue(stmt, i));
            if (const QString *s = std::get_if<QString>(&cell); s && !w.makeRoom(s->size()))
                return StreamOutcome::NeedsAllRows;
            w.addCell(cell);
        }
    }
    if (rc != SQLITE_DONE)
        return StreamOutcome::Failed;
    packet = w.finish();
    return StreamOutcome::Done;
}

QByteArray buildReplyPacket(const ResultSet &rs)
{
    std::vector<TFieldDef> fields;
    std::vector<double> scale;
    fieldsOf(rs.columns, fields, scale);
    std::vector<RowCells> rows;
    rows.reserve(size_t(rs.rows.size()));
    for (const auto &r : rs.rows) {
        RowCells cells(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            cells[i] = cellOf(rs.columns[int(i)].type, scale[i], r[int(i)]);
            // a text longer than its declared width widens the field rather than losing characters
            if (const QString *s = std::get_if<QString>(&cells[i]); s && s->size() > fields[i].size)
                fields[i].size = int(s->size());
        }
        rows.push_back(std::move(cells));
    }
    return encodeBinaryPacket(fields, rows);
}

} // namespace flotar::service
