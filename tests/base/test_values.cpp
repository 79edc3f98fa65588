/*
 * Checks the value helpers one by one: number formatting and parsing, digit masks, SQL literals,
 * Windows-1250 conversion, the fractional day count with its epoch, and date and time texts. Most
 * tests are tables of inputs with expected outputs. Round trips (format then parse, encode then
 * decode, day count there and back) show that each pair of functions agrees.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cp1250.h"
#include "datetime.h"
#include "numbers.h"
#include "sqltext.h"

using namespace flotar;

TEST(Numbers, GeneralForm)
{
    // Up to 15 significant digits are kept. E notation, with no plus sign and no padded exponent,
    // starts at 1E15 and at 1E-5, while 999999999999999 and 0.0001 still print plainly.
    const struct { double v; const char *text; } cases[] = {
        {45, "45"}, {45.5, "45.5"}, {-0.25, "-0.25"}, {1e-05, "1E-5"},
        {123456789012345678.0, "1.23456789012346E17"}, {0.0001, "0.0001"},
        {0, "0"}, {1e15, "1E15"}, {999999999999999.0, "999999999999999"}, {46.0512345, "46.0512345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloat(c.v).toStdString(), c.text) << c.v;
}

TEST(Numbers, DigitPictures)
{
    // '0' forces a digit, '#' prints one only where needed and ',' groups thousands. Rounding is
    // half away from zero: 46.05125 gives 46.0513, -14.125 gives -14.13, 2.5 with '00' gives 03,
    // and 999.99996 carries into 1000.0000. A value that rounds to zero prints without a minus
    // sign.
    const struct { double v; const char *mask, *text; } cases[] = {
        {46.05123, "###0.0000", "46.0512"}, {14.50567, "###0.0000", "14.5057"},
        {46.05123, "#.#####", "46.05123"}, {14.50567, "#.#####", "14.50567"},
        {14.5, "#.#####", "14.5"}, {0, "#.#####", "0"}, {0, "###0.0000", "0.0000"},
        {0.25, "#.##", "0.25"}, {-14.125, "###0.00", "-14.13"}, {-0.00001, "###0.0000", "0.0000"},
        {46.051249999, "###0.0000", "46.0512"}, {46.05125, "###0.0000", "46.0513"}, {-7, "#.#####", "-7"}, {1234567.5, "#,##0.0", "1,234,567.5"},
        {999.99996, "###0.0000", "1000.0000"}, {100, "0", "100"}, {2.5, "00", "03"}, {14.5, "###0.0000", "14.5000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatNumberMask(c.v, QString::fromLatin1(c.mask)).toStdString(), c.text) << c.v << " " << c.mask;
}

TEST(SqlText, QuoteDoublesApostrophes)
{
    // The text is wrapped in apostrophes with each inner apostrophe doubled; an empty text still
    // gives a quoted pair.
    EXPECT_EQ(sqlQuote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(sqlQuote(""), "''");
}

TEST(Cp1250, RoundTripsEveryByte)
{
    // Each of the 256 byte values must decode and encode back to the same byte.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(toCp1250(fromCp1250(all)), all);
    EXPECT_EQ(fromCp1250(QByteArray("\x8A\x9E\xE8")), QString::fromUtf8("Šžč"));
}

TEST(DayCount, RoundTrip)
{
    const QDateTime dt = naive(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    EXPECT_EQ(fromDayCount(toDayCount(dt)), dt);
    // Day 0 is 30.12.1899. Going to -1.25 is one day back and then a quarter day forward, which
    // gives 29.12.1899 06:00.
    EXPECT_DOUBLE_EQ(toDayCount(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(fromDayCount(-1.25), naive(QDate(1899, 12, 29), QTime(6, 0)));
}

TEST(DayCount, Conversions)
{
    // The whole part counts days from 30.12.1899, toward zero for negatives, and the fraction is
    // always the time of day counted forward; so -2.75 is day -2, 28.12.1899, at 18:00.
    const struct { QDate d; QTime t; double days; } cases[] = {
        {QDate(1899, 12, 30), QTime(0, 0), 0.0},
        {QDate(1899, 12, 31), QTime(12, 0), 1.5},
        {QDate(1899, 12, 29), QTime(6, 0), -1.25},          // before the epoch the fraction still counts forward
        {QDate(1899, 12, 28), QTime(18, 0), -2.75},
        {QDate(1900, 1, 1), QTime(0, 0), 2.0},
        {QDate(2000, 1, 1), QTime(0, 0), 36526.0},
        {QDate(2024, 2, 29), QTime(0, 0), 45351.0},          // leap day
        {QDate(2024, 3, 1), QTime(0, 0), 45352.0},
        {QDate(2024, 2, 29), QTime(18, 0), 45351.75},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(toDayCount(c.d, c.t), c.days) << c.d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(fromDayCount(c.days), naive(c.d, c.t)) << c.days;
    }
    // NaN and a value far beyond any date give an invalid QDateTime instead of an overflowed one.
    EXPECT_FALSE(fromDayCount(std::nan("")).isValid());
    EXPECT_FALSE(fromDayCount(1e300).isValid());
}

TEST(DayCount, RoundTripToTheMillisecond)
{
    const QDateTime cases[] = {
        naive(QDate(2024, 2, 29), QTime(0, 0)),
        naive(QDate(2024, 2, 29), QTime(0, 0, 0, 1)),
        naive(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
        naive(QDate(2023, 12, 31), QTime(23, 59, 59, 999)),
        naive(QDate(1899, 12, 29), QTime(23, 59, 59, 999)),
        naive(QDate(1899, 12, 29), QTime(0, 0, 0, 1)),
        naive(QDate(1850, 6, 15), QTime(12, 34, 56, 789)),
        naive(QDate(2099, 12, 31), QTime(23, 59, 59, 999)),
    };
    for (const QDateTime &dt : cases)
        EXPECT_EQ(fromDayCount(toDayCount(dt)), dt) << dt.toString(Qt::ISODateWithMs).toStdString();
    // Every millisecond of one day, both sides of the epoch.
    for (int day : {45351, -3}) {
        // Day 45351 is 29.02.2024 and day -3 is 27.12.1899, one on each side of the epoch.
        const QDate d = QDate(1899, 12, 30).addDays(day);
        // A step of 997 ms makes the last digits of the millisecond vary across the day instead of
        // repeating one pattern.
        for (int ms = 0; ms < kMsPerDay; ms += 997) {
            const QDateTime dt = naive(d, QTime::fromMSecsSinceStartOfDay(ms));
            ASSERT_EQ(fromDayCount(toDayCount(dt)), dt) << day << " " << ms;
        }
    }
}

TEST(DayCount, FractionsRoundedToTheNextMidnight)
{
    // Half a millisecond before midnight rounds up to the next day, on both sides of the epoch.
    const double halfMs = 0.4 / double(kMsPerDay);
    EXPECT_EQ(fromDayCount(45352.0 - halfMs), naive(QDate(2024, 3, 1)));
    // -1.99999... is 29.12.1899 at almost midnight: the next midnight is 30.12.1899.
    EXPECT_EQ(fromDayCount(-1.0 - (1.0 - halfMs)), naive(QDate(1899, 12, 30)));
    // -(1 - halfMs) is just above -1, so its whole part is day 0 (30.12.1899) with a time a hair
    // before midnight, which rounds up to 31.12.1899.
    EXPECT_EQ(fromDayCount(-(1.0 - halfMs)), naive(QDate(1899, 12, 31)));
}

TEST(Formats, FixedTexts)
{
    // The 999 ms are dropped, not rounded, in every seconds text below: 07:05:09.999 prints as
    // 07:05:09.
    const QDateTime dt = naive(QDate(2024, 2, 29), QTime(7, 5, 9, 999));
    EXPECT_EQ(formatDate(dt.date()), "29.02.2024");
    EXPECT_EQ(formatDateShort(dt.date()), "29.02.24");
    EXPECT_EQ(formatDateShort(QDate(2000, 1, 2)), "02.01.00");
    EXPECT_EQ(formatTime(dt.time()), "07:05:09");
    // The short time has no leading zero on the hour but keeps two minute digits.
    EXPECT_EQ(formatTimeShort(dt.time()), "7:05");
    EXPECT_EQ(formatTimeShort(QTime(23, 59)), "23:59");
    EXPECT_EQ(formatDateTime(dt), "29.02.2024 07:05:09");
    EXPECT_EQ(formatDateTime(naive(QDate(2024, 1, 1), QTime(23, 59, 59, 999))), "01.01.2024 23:59:59");
    // The double overload goes through the day count: 45351.75 is 29.02.2024 at 18:00.
    EXPECT_EQ(formatDateTime(45351.75), "29.02.2024 18:00:00");
    // dateTimeToStr leaves the time out when it is exactly midnight and writes it in full
    // otherwise.
    EXPECT_EQ(dateTimeToStr(naive(QDate(2024, 1, 1))), "01.01.2024");
    EXPECT_EQ(dateTimeToStr(naive(QDate(2024, 1, 1), QTime(0, 0, 1))), "01.01.2024 00:00:01");
    EXPECT_EQ(formatTime(QTime(0, 0)), "00:00:00");
}

TEST(Formats, ParseDates)
{
    // Day and month take one or two digits and outer blanks are trimmed. One- or two-digit years
    // land in 2000-2049 or 1950-1999, so '5.6.7' is 05.06.2007.
    const struct { const char *text; QDate d; } good[] = {
        {"29.02.2024", QDate(2024, 2, 29)},
        {"1.2.2024", QDate(2024, 2, 1)},
        {" 01.02.2024 ", QDate(2024, 2, 1)},
        {"31.12.49", QDate(2049, 12, 31)},   // two-digit years: 00-49 -> 20xx
        {"01.01.50", QDate(1950, 1, 1)},     //                  50-99 -> 19xx
        {"29.02.00", QDate(2000, 2, 29)},
        {"5.6.7", QDate(2007, 6, 5)},
    };
    for (const auto &c : good) {
        bool ok = false;
        EXPECT_EQ(parseDate(c.text, &ok), c.d) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    // Impossible calendar days, other separators, missing parts, three- or five-digit years and
    // any trailing text all fail, and ok is set false each time.
    const char *bad[] = {"", "29.02.2023", "32.01.2024", "01.13.2024", "1.1.202", "1-1-2024", "01.01.2024x",
                         "01.01.20245", "a.b.c", "01.01.", "1..2024", "01.01.2024 10:00"};
    for (const char *text : bad) {
        bool ok = true;
        EXPECT_FALSE(parseDate(text, &ok).isValid()) << text;
        EXPECT_FALSE(ok) << text;
    }
}

TEST(Formats, ParseTimesAndDateTimes)
{
    // Hours take one or two digits, minutes and seconds exactly two; digits after the seconds' '.'
    // are a decimal part of a second, so '.5' is 500 ms.
    const struct { const char *text; QTime t; } good[] = {
        {"0:00", QTime(0, 0)},       {"00:00:00", QTime(0, 0)},     {"7:05", QTime(7, 5)},
        {"23:59:59", QTime(23, 59, 59)}, {"23:59:59.999", QTime(23, 59, 59, 999)}, {"12:00:00.5", QTime(12, 0, 0, 500)},
    };
    for (const auto &c : good) {
        bool ok = false;
        EXPECT_EQ(parseTime(c.text, &ok), c.t) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    // 24:00 is out of range, '12:5' has one minute digit and '12.00' uses the wrong separator;
    // each failure also sets ok false.
    const char *bad[] = {"", "24:00", "12:60", "12:5", "12:00:60", "12", "12:00:", "12:00:00.", "-1:00", "12:00 pm", "12.00"};
    for (const char *text : bad) {
        bool ok = true;
        EXPECT_FALSE(parseTime(text, &ok).isValid()) << text;
        EXPECT_FALSE(ok) << text;
    }

    bool ok = false;
    EXPECT_EQ(parseDateTime("29.02.2024 23:59:59", &ok), naive(QDate(2024, 2, 29), QTime(23, 59, 59)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(parseDateTime("29.02.24", &ok), naive(QDate(2024, 2, 29)));
    EXPECT_TRUE(ok);
    // A formatted midnight date time reads back, with '00:00:00' parsed as a real time of day.
    EXPECT_EQ(parseDateTime(formatDateTime(naive(QDate(1999, 12, 31), QTime(0, 0))), &ok),
              naive(QDate(1999, 12, 31), QTime(0, 0)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(parseDateTime(" 29.02.2024 ", &ok), naive(QDate(2024, 2, 29))); // blanks around are ignored
    EXPECT_TRUE(ok);
    // A time alone, a broken time or anything after the time makes the whole date time fail.
    for (const char *text : {"29.02.2024 25:00", "29.02.2024 :", "29.02.2024x10:00", "10:00", "29.02.2024 10:00 x"}) {
        ok = true;
        const QDateTime dt = parseDateTime(text, &ok);
        EXPECT_FALSE(dt.isValid()) << text;
        EXPECT_FALSE(ok) << text;
    }
}

TEST(Numbers, ParseFloat)
{
    const struct { const char *text; bool ok; double v; } cases[] = {
        {"45", true, 45}, {"45.5", true, 45.5}, {"-0.25", true, -0.25}, {" 1E-5 ", true, 1e-5},
        {"1.23456789012346E17", true, 1.23456789012346e17},
        {"45,5", false, 0}, {"", false, 0}, {"abc", false, 0}, {"1.2.3", false, 0}, {"inf", false, 0},
        {"nan", false, 0}, {"0x10", false, 0}, {"1e999", false, 0}, {".", false, 0},
    };
    for (const auto &c : cases) {
        // ok starts opposite to the expected result, so each call must set it. Only '.' is a
        // decimal point; commas, hex, inf, nan, overflow and a lone '.' are rejected and return 0.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(parseFloat(c.text, &ok), c.v) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // What formatFloat writes reads back as the same number (15 significant digits).
    for (double v : {45.0, 45.5, -0.25, 1e-05, 46.0512345, 14.123456789012, 0.1, 1e20})
        EXPECT_DOUBLE_EQ(parseFloat(formatFloat(v)), v) << v;
}

TEST(Cp1250, KnownCharactersAndUnencodable)
{
    // Each pair is checked in both directions and as encodable; the empty text maps to empty
    // bytes.
    const struct { const char *utf8; QByteArray bytes; } cases[] = {
        {"€", "\x80"}, {"Š", "\x8A"}, {"Č", "\xC8"}, {"ć", "\xE6"}, {"đ", "\xF0"}, {"Ž", "\x8E"}, {"ž", "\x9E"},
        {"abc", "abc"}, {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toCp1250(QString::fromUtf8(c.utf8)), c.bytes) << c.utf8;
        EXPECT_EQ(fromCp1250(c.bytes), QString::fromUtf8(c.utf8)) << c.utf8;
        EXPECT_TRUE(isCp1250Encodable(QString::fromUtf8(c.utf8)));
    }
    // Every UTF-16 unit outside the code page becomes one '?', so Ж gives one and the emoji, a
    // surrogate pair, gives two.
    EXPECT_EQ(toCp1250(QString::fromUtf8("aЖ😀")), QByteArray("a???"));
    EXPECT_FALSE(isCp1250Encodable(QString::fromUtf8("Ж")));
    // An embedded zero byte is kept, so the length stays 3 in both directions.
    EXPECT_EQ(fromCp1250(QByteArray("a\0b", 3)), QString::fromUtf8("a\0b", 3));
}

TEST(SqlText, Literals)
{
    // Every apostrophe is doubled wherever it stands, even in a text shaped like an SQL condition;
    // letters outside ASCII pass unchanged.
    const struct { const char *in, *out; } cases[] = {
        {"", "''"}, {"'", "''''"}, {"a'b'c", "'a''b''c'"}, {"x' or '1'='1", "'x'' or ''1''=''1'"}, {"Šentjur", "'Šentjur'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sqlQuote(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(sqlNumber(45.5), "45.5");
    EXPECT_EQ(sqlNumber(-0.25), "-0.25");
    // The 64-bit overload prints all 18 digits of a value that a double could not hold exactly.
    EXPECT_EQ(sqlNumber(qint64(123456789012345678)), "123456789012345678");
    EXPECT_EQ(sqlNumber(7), "7");
}
