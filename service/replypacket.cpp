#include "replypacket.h"

#include "binarypacket.h"
#include "dates.h"
#include "numbers.h"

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

} // namespace

QByteArray buildReplyPacket(const ResultSet &rs)
{
    std::vector<TFieldDef> fields;
    std::vector<double> scale;  // 10^scale of decimal columns, 0 for the others
    fields.reserve(size_t(rs.columns.size()));
    for (const ResultColumn &c : rs.columns) {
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
