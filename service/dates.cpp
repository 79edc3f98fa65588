/*
 * Turns a client's date-time text into a day count. It first tries the shared parser, then a fixed
 * list of ISO layouts rebuilt as naive date-times, then a bare ISO date. dayCountText formats a
 * day count back.
 */
#include "dates.h"

#include "datetime.h"

#include <QDateTime>

namespace flotar::service {

std::optional<double> parseClientDateTime(const QString &text)
{
    const QString s = text.trimmed();
    // Blank or all-space text gives no value rather than reaching the parsers.
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    const QDateTime dt = parseDateTime(s, &ok);
    if (ok && dt.isValid())
        return toDayCount(dt);
    // The layouts are tried in this order and the first valid one wins.
    for (const char *f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss.zzz"}) {
        const QDateTime iso = QDateTime::fromString(s, QLatin1String(f));
        if (iso.isValid())
            return toDayCount(naive(iso.date(), iso.time()));
    }
    const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        return toDayCount(d);
    return std::nullopt;
}

QString dayCountText(double days)
{
    return formatDateTime(days);
}

} // namespace flotar::service
