/*
 * Builds the SQL texts for a device's history and stops, decides when the stops computation is
 * asked again, and derives the tracking window from a fix's day count. Dates and times pass
 * through the datetime.h helpers, and every value in a statement goes through sqlQuote.
 */
#include "historyfetch.h"

#include "datetime.h"
#include "sqltext.h"

#include <cmath>

namespace flotar {

QString HistoryFrom(const QDate &day, bool append, const QString &from)
{
    return append ? from : formatDateShort(day);
}

QString HistoryStatement(const QString &deviceId, const QDate &day, bool append, const QString &from)
{
    const QString start = HistoryFrom(day, append, from);
    const QString end = formatDateShort(day.addDays(1));
    // An append uses ">" so that the newest fix already loaded, at from, is not fetched twice. A
    // whole day uses ">=" so that the day's first instant is included. The rows come newest first.
    return QStringLiteral("select *,cast(x as float) xf,cast(y as float) yf   from loggps where cas")
           + (append ? QStringLiteral(">") : QStringLiteral(">=")) + sqlQuote(start) + QStringLiteral(" and cas<")
           + sqlQuote(end) + QStringLiteral(" and uporabnik=") + sqlQuote(deviceId)
           + QStringLiteral(" order by cas desc");
}

QString StopsStatement(const QString &deviceId, const QDate &day)
{
    const QString d = sqlQuote(formatDateShort(day));
    // Both bounds are the same day text, so only that day's rows match.
    return QStringLiteral("select * from logpst where datum>=") + d + QStringLiteral(" and datum<=") + d
           + QStringLiteral(" and uporabnik =") + sqlQuote(deviceId) + QStringLiteral(" order by datum ");
}

bool StopsComputationDue(const StopsCache &cache, const QString &deviceId, const QDate &day, double now)
{
    if (deviceId != cache.device || day != cache.day)
        return true;
    // In whole milliseconds: exactly 5 minutes is not yet due.
    return std::llround((now - cache.time) * double(kMsPerDay)) > 5 * 60 * 1000;
}

bool TrackingWindowFor(double cas, const QString &day, const QString &from, TimeWindow *window)
{
    const QDateTime fix = fromDayCount(cas);
    bool dayOk = false, fromOk = false;
    const QDate shownDay = parseDate(day, &dayOk);
    const QTime start = parseTime(from, &fromOk);
    // A fix exactly at day + from counts as inside the window. A day or from that cannot be parsed
    // always moves the window.
    const bool inWindow = dayOk && fromOk && fix.date() == shownDay && !(fix < naive(shownDay, start));
    if (inWindow)
        return false;
    *window = TrackingWindowAt(cas);
    return true;
}

TimeWindow TrackingWindowAt(double cas)
{
    const QDateTime fix = fromDayCount(cas);
    const QDateTime before = fix.addSecs(-1);
    // A fix in the day's first second keeps the window on its own day.
    const QTime t = before.date() == fix.date() ? before.time() : QTime(0, 0);
    // Rebuilding the time drops milliseconds from from.
    return {formatDate(fix.date()), formatTime(QTime(t.hour(), t.minute(), t.second())), QStringLiteral("23:59:59")};
}

} // namespace flotar
