#include <gtest/gtest.h>

#include "cp1250.h"
#include "datetime.h"
#include "numbers.h"
#include "sqltext.h"

using namespace flotar;

TEST(Numbers, GeneralForm)
{
    const struct { double v; const char *text; } cases[] = {
        {45, "45"}, {45.5, "45.5"}, {-0.25, "-0.25"}, {1e-05, "1E-5"},
        {123456789012345678.0, "1.23456789012346E17"}, {0.0001, "0.0001"},
        {0, "0"}, {1e15, "1E15"}, {999999999999999.0, "999999999999999"}, {46.0512345, "46.0512345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloat(c.v).toStdString(), c.text) << c.v;
}

TEST(SqlText, QuoteDoublesApostrophes)
{
    EXPECT_EQ(sqlQuote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(sqlQuote(""), "''");
}

TEST(Cp1250, RoundTripsEveryByte)
{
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
    EXPECT_DOUBLE_EQ(toDayCount(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(fromDayCount(-1.25), naive(QDate(1899, 12, 29), QTime(6, 0)));
}
