/*
 * Builds the SQL texts of the messages window's readers and checks the filter values they come
 * from. Each query function first turns the device ids into a list and asks FilterRefusal. If
 * either step fails, the result is an empty text and no query is built. The received and sent
 * queries share the period, archive-state and single-device conditions; the archive query repeats
 * one condition for both tables.
 */
#include "messagesql.h"

#include "datetime.h"
#include "sqltext.h"

namespace flotar {

namespace {

QString idList(const QString &deviceIds)
{
    return sqlIdList(deviceIds.split(QLatin1Char(',')));
}

QString day(const QDate &d)
{
    return sqlQuote(formatDate(d));
}

// The period of a message query and the single-device condition.
QString messagePeriod(const MessageFilter &f)
{
    // The upper bound is the day after "do", compared with <=, so for "do" on day D rows up to the
    // text of D+1 pass and all of D counts.
    return QStringLiteral(" and msgtime>=") + day(f.from) + QStringLiteral(" and  msgtime<=") + day(f.to.addDays(1));
}

QString oneDevice(const MessageFilter &f, const char *column)
{
    // Off means every listed device. The column is passed in because the events table keeps the
    // device in "uporabnik".
    if (!f.oneDevice)
        return QString();
    return QStringLiteral(" and ") + QLatin1String(column) + QLatin1Char('=') + sqlQuote(f.deviceId);
}

QString activeCondition(const MessageFilter &f)
{
    // A null arhsta counts as not archived, so rows the archive write never touched show here;
    // rows with arhsta=1 appear only through ArchiveQuery.
    return messagePeriod(f) + QStringLiteral(" and (arhsta<>1 or arhsta is null) ") + oneDevice(f, "msgdevice");
}

QString activeQuery(const char *head, const QString &deviceIds, const MessageFilter &f)
{
    const QString ids = idList(deviceIds);
    // No id left, or any refused filter value, gives an empty text instead of a query.
    if (ids.isEmpty() || !FilterRefusal(f).isEmpty())
        return QString();
    return QLatin1String(head) + ids + QStringLiteral(") ") + activeCondition(f) + QStringLiteral(" order by id desc ");
}

// The days the service is asked about: none before the program's time, and
// "do" leaves a day after it.
const QDate kFirstDay(1990, 1, 1);
const QDate kLastDay(2099, 12, 31);

} // namespace

const FieldRule &MessageFromDayRule()
{
    // A static local: built on the first call and shared by every later one.
    static const FieldRule rule = FieldRule::date("ruleMsgFrom", QStringLiteral("od"), kFirstDay, kLastDay);
    return rule;
}

const FieldRule &MessageToDayRule()
{
    static const FieldRule rule = FieldRule::date("ruleMsgTo", QStringLiteral("do"), kFirstDay, kLastDay);
    return rule;
}

const FieldRule &EventInputRule()
{
    static const FieldRule rule = FieldRule::integer("ruleEventInput", QStringLiteral("vhod"), 1, 6);
    return rule;
}

const FieldRule &EventValueRule()
{
    // An input's value: digital 0 or 1, analog a reading well inside this.
    static const FieldRule rule = FieldRule::integer("ruleEventValue", QStringLiteral("vrednost"), -9999999, 9999999);
    return rule;
}

QString FilterRefusal(const MessageFilter &f)
{
    // "od" is checked before "do"; the first day that breaks its rule gives the refusal, and the
    // other day is not looked at.
    for (const auto &[rule, day] : {std::pair{&MessageFromDayRule(), f.from}, std::pair{&MessageToDayRule(), f.to}})
        if (RuleBreak why = CheckDay(*rule, day)) {
            // An empty detail becomes "?", so the detail passed to RefusalText is never empty.
            if (why.detail.isEmpty())
                why.detail = QStringLiteral("?");
            return RefusalText(*rule, why);
        }
    return QString();
}

QString FilterRefusal(const EventFilter &f)
{
    // The order is period, then input, then value, and only the first refusal is returned. The
    // input is checked even with inputCondition off, so an input outside 1 to 6 refuses the whole
    // events query.
    QString why = FilterRefusal(static_cast<const MessageFilter &>(f));
    if (why.isEmpty())
        if (const RuleBreak b = CheckNumber(EventInputRule(), f.input))
            why = RefusalText(EventInputRule(), b);
    if (why.isEmpty())
        if (const RuleBreak b = CheckNumber(EventValueRule(), double(f.value)))
            why = RefusalText(EventValueRule(), b);
    return why;
}

QString ReceivedQuery(const QString &deviceIds, const MessageFilter &f)
{
    return activeQuery("select top 100 * from msgin where  msgdevice in (", deviceIds, f);
}

QString SentQuery(const QString &deviceIds, const MessageFilter &f)
{
    return activeQuery("select top 100 * from msgout where msgdevice in (", deviceIds, f);
}

QString ArchiveQuery(const QString &deviceIds, const MessageFilter &f)
{
    const QString ids = idList(deviceIds);
    if (ids.isEmpty() || !FilterRefusal(f).isEmpty())
        return QString();
    // Both halves use the same condition. Each half takes at most 100 rows, so the union can hold
    // 200, sorted together by msgtime.
    const QString cond = messagePeriod(f) + QStringLiteral(" and arhsta=1 ") + oneDevice(f, "msgdevice");
    return QStringLiteral("select top 100 id,msgdevice,msgtime,msgcontent,status,1 as box from msgin where  msgdevice in (")
           + ids + QStringLiteral(") ") + cond + QStringLiteral("  ")
           + QStringLiteral(" union select top 100 id,msgdevice,msgtime,msgcontent,status,2 as box from msgout where  "
                            "msgdevice in (")
           + ids + QStringLiteral(") ") + cond + QStringLiteral(" order by msgtime desc ");
}

QString EventInputField(int input)
{
    static const char *const fields[] = {"izhod1", "izhod2", "IIzhod1", "IIzhod2", "anal1", "anal2"};
    // The input is 1-based: 3 gives "IIzhod1"; 0 or 7 give an empty text.
    return input >= 1 && input <= 6 ? QLatin1String(fields[input - 1]) : QString();
}

QString EventsQuery(const QString &deviceIds, const EventFilter &f)
{
    const QString ids = idList(deviceIds);
    if (ids.isEmpty() || !FilterRefusal(f).isEmpty())
        return QString();
    QString cond = QStringLiteral("  cas>=") + day(f.from) + QStringLiteral(" and  cas<=") + day(f.to.addDays(1))
                   + QStringLiteral(" and uporabnik in (") + ids + QStringLiteral(") and fakt2<>0")
                   + oneDevice(f, "uporabnik");
    const QString field = EventInputField(f.input);
    // The input's column is compared only while the event condition is on; the value goes in as a
    // number, unquoted.
    if (f.inputCondition && !field.isEmpty())
        cond += QStringLiteral(" and ") + field + QLatin1Char('=') + sqlNumber(f.value);
    return QStringLiteral("select top 100 * from loggps where  ") + cond
           + QStringLiteral("  order by cas desc,uporabnik,fakt2");
}

PeriodCheck CheckPeriod(const QDate &from, const QDate &to, const QDate &today)
{
    // From after to is reported first: from the 10th, to the 5th, today the 3rd gives FromAfterTo.
    // A "to" later than today is accepted.
    if (from > to)
        return PeriodCheck::FromAfterTo;
    if (from > today)
        return PeriodCheck::FromAfterToday;
    return PeriodCheck::Ok;
}

QString PeriodCheckText(PeriodCheck check)
{
    switch (check) {
    case PeriodCheck::FromAfterTo:
        return QStringLiteral("Datum OD mora biti manjši od datuma DO ... Popravite obdobje.");
    case PeriodCheck::FromAfterToday:
        return QStringLiteral("Datum OD je lahko manjši ali enak trenutnemu datumu ....");
    case PeriodCheck::Ok:
        break;
    }
    return QString();
}

QDate FollowToday(const QDate &shown, const QDate &lastToday, const QDate &today)
{
    // A date that showed the 4th, last looked at on the 4th, becomes the 5th on the 5th; a date
    // the user set to another day stays.
    return shown == lastToday ? today : shown;
}

QString OutboxFilter(bool messages, bool stopMessages)
{
    QString filter;
    if (messages)
        filter = QStringLiteral(" gd=1 ");
    // Both on give " gd=1  or gd=2 "; stop messages alone give "gd=2 ".
    if (stopMessages)
        filter = filter.isEmpty() ? QStringLiteral("gd=2 ") : filter + QStringLiteral(" or gd=2 ");
    return filter;
}

} // namespace flotar
