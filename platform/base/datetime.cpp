/*
 * Converts naive date-times to and from the day count, writes dates and times in fixed digit
 * forms, and parses them back. The day count's epoch is worked out once and shared by both
 * conversion directions. Each parser walks the trimmed text with one position index that its
 * helpers move forward. finish then accepts the result only if nothing but blanks is left after
 * that position.
 */
#include "datetime.h"

#include <cmath>
#include <cstdio>

namespace flotar {

qint64 dayCountEpochJulian()
{
    // A function-local static, so the Julian day is computed on the first call only, and that
    // first initialisation is thread-safe.
    static const qint64 j = QDate(1899, 12, 30).toJulianDay();
    return j;
}

double toDayCount(const QDate &date, const QTime &time)
{
    // The whole days and the time-of-day fraction are kept apart so that a negative count still
    // has its fraction counting forward from midnight. For 29.12.1899 06:00, days is -1 and frac
    // is 0.25, which gives -1 - 0.25 = -1.25.
    const qint64 days = date.toJulianDay() - dayCountEpochJulian();
    const double frac = double(time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(kMsPerDay);
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

double toDayCount(const QDateTime &dt)
{
    return toDayCount(dt.date(), dt.time());
}

QDateTime fromDayCount(double days)
{
    // Counts that are not finite, or more than 3e6 days from the epoch, give an invalid QDateTime
    // rather than a date far outside the calendar.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    // trunc rounds toward zero and the fraction is taken as an absolute value. So -1.25 gives
    // whole -1 and ms 21600000, which is 29.12.1899 06:00, matching toDayCount.
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        // Rounded up to the next midnight: the next calendar day on both sides
        // of the epoch (before it the fraction still counts forward).
        ms -= kMsPerDay;
        whole += 1;
    }
    const QDate d = QDate::fromJulianDay(dayCountEpochJulian() + qint64(whole));
    return naive(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime nowLocal()
{
    // Local wall-clock fields are re-tagged as UTC by naive(), so later arithmetic never shifts
    // them across daylight-saving changes.
    const QDateTime now = QDateTime::currentDateTime();
    return naive(now.date(), now.time());
}

double nowDayCount()
{
    return toDayCount(nowLocal());
}

namespace {
// Only the slow path of joined3 and formatTimeShort use this. Three ints at most fit the 32-byte
// buffer.
QString fmt(const char *pattern, int a, int b, int c)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return QString::fromLatin1(buf);
}

// a, b and c with at least two, two and cWidth digits, joined by sep: what
// fmt("%02d<sep>%02d<sep>%0<cWidth>d") gives, written digit by digit for the
// usual values (dates and times are formatted for every row of a history).
QString joined3(int a, int b, int c, char sep, int cWidth)
{
    // Values that do not fit the fixed widths go to snprintf instead, for example a negative year
    // or year 12345. snprintf widens the field or adds a sign rather than cutting digits.
    if (a < 0 || a > 99 || b < 0 || b > 99 || c < 0 || c >= (cWidth == 4 ? 10000 : 100)) {
        const char *pattern = sep == ':' ? "%02d:%02d:%02d" : cWidth == 4 ? "%02d.%02d.%04d" : "%02d.%02d.%02d";
        return fmt(pattern, a, b, c);
    }
    // Two digits, separator, two digits, separator, then cWidth digits: 5, 3, 2024 with '.' and
    // width 4 gives "05.03.2024", which is 10 characters.
    QString s(6 + cWidth, Qt::Uninitialized);
    QChar *p = s.data();
    auto two = [&p](int v) {
        *p++ = QLatin1Char(char('0' + v / 10));
        *p++ = QLatin1Char(char('0' + v % 10));
    };
    two(a);
    *p++ = QLatin1Char(sep);
    two(b);
    *p++ = QLatin1Char(sep);
    if (cWidth == 4)
        two(c / 100);
    two(c % 100);
    return s;
}
} // namespace

QString formatDate(const QDate &d)
{
    return joined3(d.day(), d.month(), d.year(), '.', 4);
}

QString formatDateShort(const QDate &d)
{
    // The double modulo keeps the two digits non-negative for years before 1 AD: year -1 gives 99,
    // not -1.
    return joined3(d.day(), d.month(), ((d.year() % 100) + 100) % 100, '.', 2);
}

QDate shortDateFirst()
{
    return QDate(1950, 1, 1);
}

QDate shortDateLast()
{
    return QDate(2049, 12, 30);
}

bool fitsShortDate(const QDate &d)
{
    return d.isValid() && d >= shortDateFirst() && d <= shortDateLast();
}

QString formatTimeShort(const QTime &t)
{
    // Hours are not padded, so 9:05 is written as "9:05". The third argument is not used by the
    // pattern.
    return fmt("%d:%02d", t.hour(), t.minute(), 0);
}

QString formatTime(const QTime &t)
{
    return joined3(t.hour(), t.minute(), t.second(), ':', 2);
}

QString formatDateTime(const QDateTime &dt)
{
    return formatDate(dt.date()) + QLatin1Char(' ') + formatTime(dt.time());
}

QString dateTimeToStr(const QDateTime &dt)
{
    return dateTimeToStr(dt.date(), dt.time());
}

QString dateTimeToStr(const QDate &date, const QTime &time)
{
    if (time.msecsSinceStartOfDay() == 0)
        return formatDate(date);
    return formatDate(date) + QLatin1Char(' ') + formatTime(time);
}

namespace {

// Reads up to maxDigits decimal digits at pos; false when none.
bool readNumber(const QString &s, int &pos, int maxDigits, int &value, int *digits = nullptr)
{
    int n = 0;
    value = 0;
    // Only ASCII digits are accepted: QChar::isDigit is also true for digits of other scripts,
    // which would give wrong values here.
    while (pos < s.size() && n < maxDigits && s.at(pos).isDigit() && s.at(pos).unicode() < 128) {
        value = value * 10 + (s.at(pos).unicode() - '0');
        ++pos;
        ++n;
    }
    if (digits)
        *digits = n;
    return n > 0;
}

bool expect(const QString &s, int &pos, QChar c)
{
    if (pos < s.size() && s.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

bool parseDateAt(const QString &s, int &pos, QDate &out)
{
    int d, m, y, yDigits;
    if (!readNumber(s, pos, 2, d) || !expect(s, pos, QLatin1Char('.')) || !readNumber(s, pos, 2, m)
        || !expect(s, pos, QLatin1Char('.')) || !readNumber(s, pos, 4, y, &yDigits))
        return false;
    // One or two year digits pivot at 50: "49" becomes 2049 and "50" becomes 1950. Three digits
    // are refused, and four are taken as written.
    if (yDigits <= 2)
        y += y < 50 ? 2000 : 1900;
    else if (yDigits != 4)
        return false;
    out = QDate(y, m, d);
    return out.isValid();
}

bool parseTimeAt(const QString &s, int &pos, QTime &out)
{
    int h, m, sec = 0, ms = 0;
    if (!readNumber(s, pos, 2, h) || !expect(s, pos, QLatin1Char(':')))
        return false;
    int digits;
    // Minutes and seconds need exactly two digits ("9:5" fails), while the hour may have one or
    // two.
    if (!readNumber(s, pos, 2, m, &digits) || digits != 2)
        return false;
    if (expect(s, pos, QLatin1Char(':'))) {
        if (!readNumber(s, pos, 2, sec, &digits) || digits != 2)
            return false;
        if (expect(s, pos, QLatin1Char('.'))) {
            if (!readNumber(s, pos, 3, ms, &digits))
                return false;
            // A shorter fraction is scaled to milliseconds: ".5" becomes 500 and ".05" becomes 50.
            for (; digits < 3; ++digits)
                ms *= 10;
        }
    }
    out = QTime(h, m, sec, ms);
    return out.isValid();
}

template <typename T>
T finish(bool good, const QString &s, int pos, T value, bool *ok)
{
    // Trailing blanks are allowed, but any other leftover makes the parse fail. The value is then
    // replaced by a default-constructed, invalid T.
    good = good && s.mid(pos).trimmed().isEmpty();
    if (ok)
        *ok = good;
    return good ? value : T();
}

} // namespace

QDate parseDate(const QString &text, bool *ok)
{
    const QString s = text.trimmed();
    int pos = 0;
    QDate d;
    const bool good = parseDateAt(s, pos, d);
    return finish(good, s, pos, d, ok);
}

QTime parseTime(const QString &text, bool *ok)
{
    const QString s = text.trimmed();
    int pos = 0;
    QTime t;
    const bool good = parseTimeAt(s, pos, t);
    return finish(good, s, pos, t, ok);
}

QDateTime parseDateTime(const QString &text, bool *ok)
{
    const QString s = text.trimmed();
    int pos = 0;
    QDate d;
    // Starts at midnight, so a date with no time after it parses as that day at 00:00.
    QTime t(0, 0);
    bool good = parseDateAt(s, pos, d);
    // Once the date is read, any remaining text must be blanks followed by a valid time:
    // "1.2.2020x" fails in parseTimeAt.
    if (good && pos < s.size()) {
        while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
            ++pos;
        good = parseTimeAt(s, pos, t);
    }
    return finish(good, s, pos, good ? naive(d, t) : QDateTime(), ok);
}

} // namespace flotar
