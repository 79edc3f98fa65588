#pragma once
// Date-times as the service and the dataset files carry them: a day count
// since 30.12.1899 whose fraction is the time of day. Date-times are naive
// wall-clock values: the QDateTime forms below use Qt::UTC only as a spec
// that never shifts (no daylight-saving gaps), never as a real zone.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace flotar {

constexpr qint64 kMsPerDay = 86400000;

// Days of 30.12.1899 as a Julian day number.
qint64 dayCountEpochJulian();

// A day count whose date part is the whole days and whose fraction is the time
// of day; before the epoch the fraction still counts forward from midnight
// (-1.25 is 29.12.1899 06:00). Rounded to the millisecond.
double toDayCount(const QDate &date, const QTime &time = QTime(0, 0));
double toDayCount(const QDateTime &dt);
QDateTime fromDayCount(double days);

// The naive wall-clock "now" of this machine, as a day count and as a QDateTime.
QDateTime nowLocal();
double nowDayCount();

// Same instant from a local QDateTime, kept as naive wall-clock fields.
inline QDateTime naive(const QDate &d, const QTime &t = QTime(0, 0)) { return QDateTime(d, t, Qt::UTC); }

// Fixed formats, independent of the system locale.
QString formatDate(const QDate &d);            // "DD.MM.YYYY"
QString formatDateShort(const QDate &d);       // "DD.MM.YY"
QString formatTimeShort(const QTime &t);       // "h:mm"
QString formatTime(const QTime &t);            // "hh:mm:ss"
QString formatDateTime(const QDateTime &dt);   // "DD.MM.YYYY hh:mm:ss"
inline QString formatDateTime(double days) { return formatDateTime(fromDayCount(days)); }

// The platform's text of a date-time: the date, and " hh:mm:ss" only when the
// time of day is not midnight.
QString dateTimeToStr(const QDateTime &dt);
QString dateTimeToStr(const QDate &date, const QTime &time);
inline QString dateTimeToStr(double days) { return dateTimeToStr(fromDayCount(days)); }

// The days a query may name as "DD.MM.YY": the service reads a two-digit
// year 00-49 as 20xx and 50-99 as 19xx, so only 1950-2049 come back as the
// same day. The history's query also names the day after, hence the 30th.
QDate shortDateFirst(); // 01.01.1950
QDate shortDateLast();  // 30.12.2049
bool fitsShortDate(const QDate &d);

// Parsers. Dates are day.month.year with one or two digits for day and month;
// a two-digit year 00-49 is 20xx and 50-99 is 19xx. Times are h:mm, h:mm:ss or
// h:mm:ss.zzz. Surrounding blanks are ignored; anything else fails (ok=false,
// invalid result).
QDate parseDate(const QString &text, bool *ok = nullptr);
QTime parseTime(const QString &text, bool *ok = nullptr);
// A date, optionally followed by a blank and a time.
QDateTime parseDateTime(const QString &text, bool *ok = nullptr);

} // namespace flotar
