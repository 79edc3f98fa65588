/*
 * Builds SQL literal text. sqlQuote wraps a value in single quotes and doubles each quote inside
 * it. sqlIdList trims each id, checks it with isPlainId and quotes only the ones that pass, for an
 * "in (...)" list.
 */
#include "sqltext.h"

#include <QRegularExpression>

namespace flotar {

QString sqlQuote(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        out += c;
        // Each quote is doubled right after it is copied, so it's becomes 'it''s'.
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
    }
    out += QLatin1Char('\'');
    return out;
}

bool isPlainId(const QString &id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    return plain.match(id).hasMatch();
}

QString sqlIdList(const QStringList &ids, QStringList *refused)
{
    QStringList quoted;
    for (const QString &part : ids) {
        const QString id = part.trimmed();
        if (id.isEmpty())
            continue;
        if (isPlainId(id))
            quoted << sqlQuote(id);
        else if (refused)
            *refused << id;
    }
    return quoted.join(QLatin1Char(','));
}

} // namespace flotar
