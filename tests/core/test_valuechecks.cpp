// The checks of values a field's type takes but the field cannot hold: the
// device ids of the device list, latitudes and longitudes, the days a
// two-digit-year query names; each refused value with its message.
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datetime.h"
#include "valuechecks.h"

#include <cmath>

using namespace flotar;

TEST(ValueChecks, OnlyADeviceOfTheListIsTaken)
{
    const QString list = QStringLiteral("1001,1002, 1003 ,A-7");
    const struct
    {
        const char *id;
        const char *message; // nullptr: taken
    } cases[] = {
        {"1001", nullptr},
        {"1003", nullptr},
        {"A-7", nullptr},
        {"1e308", "Naprave z ID 1e308 ni na seznamu naprav."},
        {"1011NaN", "Naprave z ID 1011NaN ni na seznamu naprav."},
        {"100", "Naprave z ID 100 ni na seznamu naprav."},
        {"1001,1002", "Naprave z ID 1001,1002 ni na seznamu naprav."},
        {" 1001", "Naprave z ID  1001 ni na seznamu naprav."},
        {"a-7", "Naprave z ID a-7 ni na seznamu naprav."},
        {"", "Izberite napravo s seznama naprav."},
        {"  ", "Izberite napravo s seznama naprav."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromUtf8(c.id);
        EXPECT_EQ(IsListedDevice(id, list), c.message == nullptr);
        EXPECT_EQ(DeviceIdRefusal(id, list), c.message ? QString::fromUtf8(c.message) : QString());
    }
    EXPECT_FALSE(IsListedDevice(QString(), QStringLiteral("1001,,1002"))); // an empty part names no device
    EXPECT_FALSE(IsListedDevice(QStringLiteral("1001"), QString()));
}

TEST(ValueChecks, LatitudeAndLongitudeStayOnTheGlobe)
{
    const struct
    {
        const char *text;
        bool latitude, longitude; // taken as each
    } cases[] = {
        {"46.05", true, true},     {"-90", true, true},        {"90", true, true},
        {"90.0001", false, true},  {"-90.5", false, true},     {"180", false, true},
        {"-180", false, true},     {"180.01", false, false},   {"-181", false, false},
        {"2147483648", false, false}, {"-2147483648", false, false}, {"1e308", false, false},
        {"", true, true},          {"  ", true, true},          // no position yet
        {"sever", true, true},     // no number: the field refuses it itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(LatitudeTextRefusal(text).isEmpty(), c.latitude);
        EXPECT_EQ(LongitudeTextRefusal(text).isEmpty(), c.longitude);
    }
    EXPECT_EQ(LatitudeTextRefusal(QStringLiteral(" 2147483648 ")),
              QStringLiteral("Zemljepisna širina 2147483648 ni med -90 in 90 stopinj."));
    EXPECT_EQ(LongitudeTextRefusal(QStringLiteral("2147483648")),
              QStringLiteral("Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."));
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_FALSE(ValidLatitude(v));
        EXPECT_FALSE(ValidLongitude(v));
    }

    // The record: empty fields pass, the latitude is told first.
    TClientDataSet points;
    points.AddField(QStringLiteral("wx"), FieldType::Float);
    points.AddField(QStringLiteral("wy"), FieldType::Float);
    points.CreateDataSet();
    points.Append();
    EXPECT_TRUE(PositionRefusal(points, "wx", "wy").isEmpty());
    points.FieldByName(QStringLiteral("wy"))->SetAsFloat(2147483648.0);
    EXPECT_EQ(PositionRefusal(points, "wx", "wy"),
              QStringLiteral("Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."));
    points.FieldByName(QStringLiteral("wx"))->SetAsFloat(-91);
    EXPECT_EQ(PositionRefusal(points, "wx", "wy"), QStringLiteral("Zemljepisna širina -91 ni med -90 in 90 stopinj."));
    points.FieldByName(QStringLiteral("wx"))->SetAsFloat(46.05);
    points.FieldByName(QStringLiteral("wy"))->SetAsFloat(14.5);
    EXPECT_TRUE(PositionRefusal(points, "wx", "wy").isEmpty());
}

TEST(ValueChecks, OnlyDaysTheTwoDigitYearNamesWithoutDoubt)
{
    EXPECT_EQ(shortDateFirst(), QDate(1950, 1, 1));
    EXPECT_EQ(shortDateLast(), QDate(2049, 12, 30));
    const struct
    {
        QDate day;
        bool fits;
    } cases[] = {
        {QDate(1950, 1, 1), true},     {QDate(2025, 12, 10), true}, {QDate(2049, 12, 30), true},
        {QDate(1949, 12, 31), false},  {QDate(2049, 12, 31), false}, {QDate(4836, 12, 31), false},
        {QDate(9999, 12, 31), false},  {QDate(-4714, 11, 24), false}, {QDate(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(fitsShortDate(c.day), c.fits);
        EXPECT_EQ(ShortDateRefusal(c.day).isEmpty(), c.fits);
        // What fits comes back as itself, and so does its next day (the
        // history's end); of a day that does not fit, one of them comes back
        // as another day.
        auto roundTrip = [](const QDate &d) { return parseDate(formatDateShort(d)) == d; };
        if (c.day.isValid() && c.day.year() > 0)
            EXPECT_EQ(roundTrip(c.day) && roundTrip(c.day.addDays(1)), c.fits);
    }
    EXPECT_EQ(ShortDateRefusal(QDate(4836, 12, 31)),
              QStringLiteral("Datum 31.12.4836 je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049)."));
}
