/*
 * Checks the dataset's field objects. It covers lookup by name without regard to case, converting
 * text to values and back for every scalar type, typed reads and writes, the edit state that
 * writing needs, the read-only and required rules, display formats, and the range of dates and day
 * counts a field accepts. Each test declares its fields, calls CreateDataSet, and then Append so
 * that writes are allowed. Refused writes must throw EDatabaseError and leave the stored value as
 * it was, and several tests set a known value first so they can prove that.
 */
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datetime.h"

#include <functional>

using namespace flotar;

TEST(Fields, LookUpWithoutRegardToCase)
{
    TClientDataSet ds;
    ds.AddField("idnaprava", FieldType::String, 30);
    ds.AddField("Cas", FieldType::DateTime);
    ds.CreateDataSet();
    // "IDNAPRAVA" finds the field declared as "idnaprava", and "cas" finds "Cas" at index 1, so
    // lookup ignores case.
    EXPECT_EQ(ds.FindField("IDNAPRAVA"), ds.Fields(0));
    EXPECT_EQ(ds.FieldByName("cas")->Index(), 1);
    EXPECT_EQ(ds.FindField("nope"), nullptr);
    EXPECT_THROW(ds.FieldByName("nope"), EDatabaseError);
    // Fields can only be added while the dataset is closed, so adding one after CreateDataSet
    // throws.
    EXPECT_THROW(ds.AddField("x", FieldType::Integer), EDatabaseError); // only while closed
}

TEST(Fields, TextConversionsInBothDirections)
{
    TClientDataSet ds;
    ds.AddField("s", FieldType::String, 5);
    ds.AddField("i", FieldType::SmallInt);
    ds.AddField("f", FieldType::Float);
    ds.AddField("bcd", FieldType::BCD, 15, 2);
    ds.AddField("d", FieldType::Date);
    ds.AddField("t", FieldType::Time);
    ds.AddField("dt", FieldType::DateTime);
    ds.AddField("b", FieldType::Boolean);
    ds.CreateDataSet();
    ds.Append();
    // Each case writes the text in through SetAsString and expects the text out from AsString. For
    // example, "abcdefg" into the 5-wide "s" reads back "abcde", and "10.005" into a BCD of scale
    // 2 reads back "10.01". Dates read back as dd.MM.yyyy, and a date-time with a zero time shows
    // only its date.
    const struct { const char *field, *in, *out; } cases[] = {
        {"s", "abcdefg", "abcde"},               // cut to the width
        {"i", " 123 ", "123"},
        {"f", "1.5", "1.5"},
        {"f", "-0.000012", "-1.2E-5"},
        {"bcd", "10.005", "10.01"},              // rounded to the scale
        {"d", "1.2.24", "01.02.2024"},
        {"d", "01.02.2024 13:00:00", "01.02.2024"},
        {"t", "8:05", "08:05:00"},
        {"dt", "01.02.2024 00:00:00", "01.02.2024"},
        {"dt", "01.02.2024 13:14:15", "01.02.2024 13:14:15"},
        {"b", "true", "True"},
        {"b", "0", "False"},
        {"i", "", ""},                          // empty text is null
    };
    // All cases share one appended record, so each case overwrites the value that the case before
    // it left in the same field.
    for (const auto &c : cases) {
        ds.FieldByName(c.field)->SetAsString(c.in);
        EXPECT_EQ(ds.FieldByName(c.field)->AsString(), c.out) << c.field << " " << c.in;
    }
    EXPECT_TRUE(ds.FieldByName("i")->IsNull());
    // Each of these is refused: "40000" is outside the SmallInt range, "1,5" uses a comma as the
    // decimal mark, day 32 and hour 25 do not exist, and "maybe" is not a boolean.
    const struct { const char *field, *in; } bad[] = {
        {"i", "abc"}, {"i", "40000"}, {"f", "1,5"}, {"d", "32.01.2024"}, {"t", "25:00"}, {"b", "maybe"},
    };
    ds.FieldByName("i")->SetAsInteger(5);
    for (const auto &c : bad)
        EXPECT_THROW(ds.FieldByName(c.field)->SetAsString(c.in), EDatabaseError) << c.field << " " << c.in;
    EXPECT_EQ(ds.FieldByName("i")->AsInteger(), 5); // a refused text changes nothing
}

TEST(Fields, TypedReadsAndWrites)
{
    TClientDataSet ds;
    ds.AddField("dt", FieldType::DateTime);
    ds.AddField("f", FieldType::Float);
    ds.AddField("s", FieldType::String, 30);
    ds.AddField("i", FieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    const QDateTime when = naive(QDate(2024, 5, 6), QTime(12, 0));
    ds.FieldByName("dt")->SetAsDateTime(when);
    // A date-time read as a float gives its day count, the same value that toDayCount computes
    // from the QDateTime.
    EXPECT_DOUBLE_EQ(ds.FieldByName("dt")->AsFloat(), toDayCount(when));
    ds.FieldByName("f")->SetAsFloat(2.5);
    EXPECT_EQ(ds.FieldByName("f")->AsInteger(), 2); // rounds half to even
    // A float written into a string field is stored as its shortest text, so 0.1 reads back as
    // "0.1".
    ds.FieldByName("s")->SetAsFloat(0.1);
    EXPECT_EQ(ds.FieldByName("s")->AsString(), "0.1");
    ds.FieldByName("s")->SetAsString("06.05.2024 12:00:00");
    EXPECT_EQ(ds.FieldByName("s")->AsDateTime(), when);
    // A QVariant holding text is parsed into the integer field, which then gives its value back as
    // a qlonglong.
    ds.FieldByName("i")->SetValue(QVariant(QStringLiteral("77")));
    EXPECT_EQ(ds.FieldByName("i")->Value(), QVariant(qlonglong(77)));
    // 1e12 does not fit an Integer field, so the write throws; it is not cut down to fit.
    EXPECT_THROW(ds.FieldByName("i")->SetAsFloat(1e12), EDatabaseError);
    EXPECT_FALSE(ds.FieldByName("f")->IsNull());
    ds.FieldByName("f")->Clear();
    EXPECT_TRUE(ds.FieldByName("f")->IsNull());
    // A cleared field is null but reads 0.0 as a float.
    EXPECT_EQ(ds.FieldByName("f")->AsFloat(), 0.0);
}

TEST(Fields, WritesNeedEditStateAndRespectReadOnlyAndRequired)
{
    TClientDataSet ds;
    ds.AddField("id", FieldType::AutoInc);
    ds.AddField("name", FieldType::String, 10, 0, true);
    ds.CreateDataSet();
    // Before Append or Edit the dataset is not in an editing state, so every write throws.
    EXPECT_THROW(ds.FieldByName("name")->SetAsString("x"), EDatabaseError);
    ds.Append();
    // An AutoInc field refuses direct writes even in Insert state.
    EXPECT_THROW(ds.FieldByName("id")->SetAsInteger(5), EDatabaseError);
    EXPECT_THROW(ds.Post(), EDatabaseError); // name required
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    ds.FieldByName("name")->SetAsString("a");
    ds.Post();
    ds.Append();
    ds.FieldByName("name")->SetAsString("b");
    ds.Post();
    // The AutoInc values count 1 and then 2, one per posted row. The second row, which is current,
    // reads 2.
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 2);
}

TEST(Fields, DisplayFormats)
{
    TClientDataSet ds;
    ds.AddField("n", FieldType::Float)->SetDisplayFormat(",##0.00");
    ds.AddField("t", FieldType::DateTime)->SetDisplayFormat("hh:nn:ss");
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("n")->SetAsFloat(1234567.891);
    ds.FieldByName("t")->SetAsString("01.02.2024 08:05:09");
    // ",##0.00" groups thousands with commas and rounds to two places, so 1234567.891 shows as
    // "1,234,567.89". The stored value keeps its full precision.
    EXPECT_EQ(ds.FieldByName("n")->DisplayText(), "1,234,567.89");
    EXPECT_EQ(ds.FieldByName("t")->DisplayText(), "08:05:09");
}

// A day count outside the calendar is refused, not stored as 30.12.1899.
TEST(Fields, DayCountsOutsideTheCalendarAreRefused)
{
    TClientDataSet ds;
    ds.AddField("dt", FieldType::DateTime);
    ds.AddField("d", FieldType::Date);
    ds.CreateDataSet();
    ds.Append();
    for (const char *f : {"dt", "d"}) {
        // 1e9 days and 1e12 days are outside the calendar, whether they come in as a float or as
        // an integer. Both throw.
        EXPECT_THROW(ds.FieldByName(f)->SetAsFloat(1e9), EDatabaseError) << f;
        EXPECT_THROW(ds.FieldByName(f)->SetAsInteger(1000000000000LL), EDatabaseError) << f;
        // Nothing was stored before the refused writes, so the field stays null.
        EXPECT_TRUE(ds.FieldByName(f)->IsNull()) << f;
        // 45352.5 is noon on 01.02.2024 plus the days up to 01.03.2024. The date part reads
        // 01.03.2024, and the .5 becomes the time of day.
        ds.FieldByName(f)->SetAsFloat(45352.5);
        EXPECT_EQ(ds.FieldByName(f)->AsDateTime().date(), QDate(2024, 3, 1)) << f;
        // Day -1 is the day before the 30.12.1899 base, so it reads 29.12.1899.
        ds.FieldByName(f)->SetAsInteger(-1);
        EXPECT_EQ(ds.FieldByName(f)->AsDateTime().date(), QDate(1899, 12, 29)) << f;
    }
}

// A date the dataset files cannot carry (before 01.01.0001 or after
// 31.12.9999) is refused by every way of writing it; the edges are taken, and
// what was taken comes back from both file forms as it was.
TEST(Fields, DatesTheFilesCannotCarryAreRefused)
{
    TClientDataSet ds;
    ds.AddField("dt", FieldType::DateTime);
    ds.AddField("d", FieldType::Date);
    ds.AddField("t", FieldType::Time);
    ds.CreateDataSet();
    const QDate first(1, 1, 1), last(9999, 12, 31);
    // 01.01.0001 and 31.12.9999 as day counts since 30.12.1899.
    const qint64 firstDay = -693593, lastDay = 2958465;
    using Write = std::function<void(TField *)>;
    struct Case { const char *what; Write write; };
    // The same out-of-range date arrives in every form a caller could use: a QDate, a date-time,
    // an integer or float day count, and a variant double. Every one of them must be refused.
    const Case refused[] = {
        {"QDate year -1", [](TField *f) { f->SetValue(QDate(-1, 12, 31)); }},
        {"QDate year 10000", [](TField *f) { f->SetValue(QDate(10000, 1, 1)); }},
        {"QDate year 2e9", [](TField *f) { f->SetValue(QDate(2000000000, 1, 1)); }},
        {"date-time year 10000", [](TField *f) { f->SetAsDateTime(naive(QDate(10000, 1, 1), QTime(0, 0))); }},
        {"date-time year 0", [](TField *f) { f->SetAsDateTime(naive(QDate(-1, 12, 31), QTime(23, 59))); }},
        {"day count after 9999", [=](TField *f) { f->SetAsInteger(lastDay + 1); }},
        {"day count before 0001", [=](TField *f) { f->SetAsInteger(firstDay - 1); }},
        {"day count 3e6 as float", [](TField *f) { f->SetAsFloat(3.0e6); }},
        {"day count -3e6 as variant", [](TField *f) { f->SetValue(-3.0e6); }},
    };
    ds.Append();
    for (const char *name : {"dt", "d"}) {
        TField *f = ds.FieldByName(name);
        // Stores a valid value first so the loop can compare each refused write against it.
        f->SetAsDateTime(naive(QDate(2024, 3, 1), QTime(12, 0)));
        const QString before = f->AsString();
        for (const Case &c : refused) {
            EXPECT_THROW(c.write(f), EDatabaseError) << name << ": " << c.what;
            EXPECT_EQ(f->AsString(), before) << name << ": " << c.what;
        }
    }
    // A time field takes the time of any date-time.
    ds.FieldByName("t")->SetAsDateTime(naive(QDate(2024, 1, 1), QTime(7, 8, 9)));
    EXPECT_EQ(ds.FieldByName("t")->AsString(), "07:08:09");
    // Posts row 1, which holds the ordinary values. The first and last dates the files can hold
    // follow as rows 2 and 3, and row 4 reaches the same two edges through day counts.
    ds.Post();

    const struct { QDateTime dt; QDate d; } kept[] = {
        {naive(first, QTime(0, 0)), first},
        {naive(last, QTime(23, 59, 59, 999)), last},
    };
    for (const auto &k : kept) {
        ds.Append();
        ds.FieldByName("dt")->SetAsDateTime(k.dt);
        ds.FieldByName("d")->SetValue(k.d);
        ds.Post();
    }
    ds.Append();
    ds.FieldByName("dt")->SetAsInteger(firstDay);
    ds.FieldByName("d")->SetAsInteger(lastDay);
    ds.Post();

    TClientDataSet binary, xml;
    QString error;
    ASSERT_TRUE(binary.LoadFromPacket(ds.SaveToPacket(), &error)) << error.toStdString();
    ASSERT_TRUE(xml.LoadFromXml(ds.SaveToXml(), &error)) << error.toStdString();
    for (TClientDataSet *back : {&binary, &xml}) {
        ASSERT_EQ(back->RecordCount(), 4);
        back->SetRecNo(2);
        // Row 2 holds 01.01.0001 at midnight, so the whole date-time must come back unchanged. For
        // rows 3 and 4 only the dates are compared.
        EXPECT_EQ(back->FieldByName("dt")->AsDateTime(), kept[0].dt);
        EXPECT_EQ(back->FieldByName("d")->AsDateTime().date(), first);
        back->SetRecNo(3);
        EXPECT_EQ(back->FieldByName("dt")->AsDateTime().date(), last);
        EXPECT_EQ(back->FieldByName("d")->AsDateTime().date(), last);
        back->SetRecNo(4);
        EXPECT_EQ(back->FieldByName("dt")->AsDateTime().date(), first);
        EXPECT_EQ(back->FieldByName("d")->AsDateTime().date(), last);
    }
}
