#pragma once
// The queries of the messages window's three readers, built in the main
// thread from the window's values when a reader starts. Dates are day texts
// ("DD.MM.YYYY") and the upper bound is the day after "do", so the whole "do"
// day counts. Every text value is quoted; device ids that are not plain ids
// are left out of the lists, and an empty list gives no query at all (the
// service refuses "in ()" anyway).
#include "fieldrule.h"

#include <QDate>
#include <QString>

namespace flotar {

// What the filter panels' fields can hold: the days "od" and "do" of either
// panel (a day after "do" is asked for too), the event's input 1 to 6 and the
// input's value. A filter breaking them gives no query.
const FieldRule &MessageFromDayRule();
const FieldRule &MessageToDayRule();
const FieldRule &EventInputRule();
const FieldRule &EventValueRule();

// One filter panel: the period and the single-device condition.
struct MessageFilter
{
    QDate from;              // "od"
    QDate to;                // "do", counted whole
    bool oneDevice = false;  // cnapr / cnapr1 on
    QString deviceId;        // eid / eid1
};

// The events page adds the input condition.
struct EventFilter : MessageFilter
{
    bool inputCondition = false;  // cevent on
    int input = 1;                // einput, 1 to 6
    qint64 value = 1;             // evalue
};

// The message that refuses a filter's value, empty when every one fits.
QString FilterRefusal(const MessageFilter &f);
QString FilterRefusal(const EventFilter &f);

// deviceIds: ids joined by ",". Each query is empty when no id is left or
// the filter breaks a rule.
QString ReceivedQuery(const QString &deviceIds, const MessageFilter &f);
QString SentQuery(const QString &deviceIds, const MessageFilter &f);
// Archived rows of both tables, newest first; a column "box" says which
// (1 received, 2 sent).
QString ArchiveQuery(const QString &deviceIds, const MessageFilter &f);
QString EventsQuery(const QString &deviceIds, const EventFilter &f);

// The GPS log column of an event input (1 "izhod1" ... 6 "anal2"); empty
// outside 1 to 6.
QString EventInputField(int input);

// The date checks of both filter panels, by whole days.
enum class PeriodCheck { Ok, FromAfterTo, FromAfterToday };
PeriodCheck CheckPeriod(const QDate &from, const QDate &to, const QDate &today);
QString PeriodCheckText(PeriodCheck check);

// The "do" date of a filter panel for the day today: today when it stood at
// lastToday (the day when it was last looked at), else as the user set it. A
// window left running past midnight keeps asking up to today.
QDate FollowToday(const QDate &shown, const QDate &lastToday, const QDate &today);

// The kind filter of the sent list: "messages" shows gd 1, "stop messages"
// gd 2; both off shows every row (an empty filter).
QString OutboxFilter(bool messages, bool stopMessages);

} // namespace flotar
