// The alarm window's logic without a window or a service: which device
// watches which input, and what each 5000 ms tick does.
#include <gtest/gtest.h>

#include "alarmrules.h"
#include "alarmtick.h"
#include "clientdataset.h"

using namespace flotar;

namespace {

// ---- rules -------------------------------------------------------------------------

TEST(AlarmRules, KeysOfEitherTextGiveTheInputColumnAndValue)
{
    const struct
    {
        const char *params, *smsparams;
        const char *rule; // "field=value", "" for none
    } cases[] = {
        {"alarm=1", "", "izhod1=1"},                                           // defaults
        {"alarm=1\r\nalarmvhod=3", "", "IIzhod1=1"},
        {"cal=1\r\nalarm=1\r\nalarmvhod=4\r\nalarmvalue=0\r\n", "", "IIzhod2=0"},
        {"alarm=1\r\nalarmvhod=2\r\nalarmvalue=", "", "izhod2=1"},              // empty: the default
        {"alarm=1\r\nalarmvhod=7", "", ""},                                      // no such input
        {"alarm=1\r\nalarmvhod=izhod2", "", ""},
        {"color=255\r\n", "aod=36526\r\nALARM=1\r\nAlarmVhod=2\r\nalarmvalue=1", "izhod2=1"},
        {"alarm=0\r\nalarmvhod=2", "", ""},
        {"alarm=10", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const auto rule = DeviceAlarmRule(QString::fromLatin1(c.params), QString::fromLatin1(c.smsparams));
        EXPECT_EQ(rule ? rule->field + QLatin1Char('=') + rule->value : QString(), QString::fromLatin1(c.rule))
            << c.params << " | " << c.smsparams;
    }
}

// A device with a bad input between two good ones watches nothing (never the
// previous device's input); the rules follow the list as it is filtered and
// ordered, are built anew each time, and the list's cursor stays put.
TEST(AlarmRules, EveryShownDeviceWithARuleOnceAndTheCursorStays)
{
    TClientDataSet devices;
    devices.AddField(QStringLiteral("idnaprava"), FieldType::String, 30);
    devices.AddField(QStringLiteral("params"), FieldType::String, 600);
    devices.AddField(QStringLiteral("smsparams"), FieldType::String, 600);
    devices.CreateDataSet();
    const char *rows[][3] = {
        {"1001", "alarm=1\r\nalarmvhod=2\r\nalarmvalue=0", ""},
        {"1002", "alarm=1\r\nalarmvhod=9", ""},
        {"1003", "color=1", "alarm=1"},
        {"1004", "alarm=0", ""},
        {"1005", "alarm=1\r\nalarmvhod=4", ""},
    };
    for (const auto &r : rows) {
        devices.Append();
        devices.FieldByName(QStringLiteral("idnaprava"))->SetAsString(QString::fromLatin1(r[0]));
        devices.FieldByName(QStringLiteral("params"))->SetAsString(QString::fromLatin1(r[1]));
        devices.FieldByName(QStringLiteral("smsparams"))->SetAsString(QString::fromLatin1(r[2]));
        devices.Post();
    }
    devices.SetFilterFunction([](const TRecordRef &r) { return r.asString(0) != QLatin1String("1005"); });
    devices.SetFiltered(true);
    devices.AddIndex(QStringLiteral("1"), QStringLiteral("idnaprava"), QStringLiteral("idnaprava"));
    devices.SetIndexName(QStringLiteral("1"));
    devices.SetRecNo(3);

    TClientDataSet rules;
    rules.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    rules.AddField(QStringLiteral("field"), FieldType::String, 20);
    rules.AddField(QStringLiteral("value"), FieldType::String, 5);
    rules.CreateDataSet();
    auto ruleRows = [&rules] {
        QStringList out;
        for (int i = 0; i < rules.RecordCount(); ++i)
            out << rules.TextAt(i, 0) + QLatin1Char(' ') + rules.TextAt(i, 1) + QLatin1Char('=') + rules.TextAt(i, 2);
        return out.join(QLatin1Char(','));
    };

    for (int pass = 0; pass < 2; ++pass) {
        BuildAlarmRuleRows(devices, rules);
        EXPECT_EQ(ruleRows(), QStringLiteral("1003 izhod1=1,1001 izhod2=0"));
        EXPECT_EQ(devices.RecNo(), 3);
        EXPECT_EQ(rules.RecNo(), 1);
    }
}

// ---- tick ----------------------------------------------------------------------------

// Each tick as letters: Q the alarm query, M the messages window's first
// refresh with the rules, A front, sound and window.
TEST(AlarmTick, QueryFromTheSecondTickRulesOnceWithTheDevicesAlertOncePerNewRow)
{
    struct Tick
    {
        bool alarmsOn, devicesLoaded, newAlarm;
        const char *steps;
    };
    const struct
    {
        const char *name;
        std::vector<Tick> ticks;
    } cases[] = {
        {"alarms off: nothing, even with devices and a new row",
         {{false, true, true, ""}, {false, true, false, ""}, {false, true, false, ""}}},
        {"no devices yet: the query from the second tick",
         {{true, false, false, ""}, {true, false, false, "Q"}, {true, false, false, "Q"}}},
        {"devices at once: the tick after the rules skips the query",
         {{true, true, false, "M"}, {true, true, false, ""}, {true, true, false, "Q"}, {true, true, false, "Q"}}},
        {"devices later",
         {{true, false, false, ""}, {true, false, false, "Q"}, {true, true, false, "QM"}, {true, true, false, ""},
          {true, true, false, "Q"}}},
        {"a new row alerts once",
         {{true, false, true, "A"}, {true, false, false, "Q"}, {true, true, true, "QMA"}, {true, true, false, ""}}},
        {"alarms switched on again alert a row added while off",
         {{true, false, false, ""}, {false, false, true, ""}, {true, false, false, "QA"}}},
    };
    for (const auto &c : cases) {
        AlarmTickState state;
        QStringList seen, expected;
        for (const Tick &t : c.ticks) {
            state.NewAlarm = state.NewAlarm || t.newAlarm;
            const AlarmTickSteps s = NextAlarmTick(state, t.alarmsOn, t.devicesLoaded);
            seen << QString::fromLatin1(s.checkAlarms ? "Q" : "") + (s.startMessages ? "M" : "") + (s.alert ? "A" : "");
            expected << QString::fromLatin1(t.steps);
        }
        EXPECT_EQ(seen, expected) << c.name;
    }

    // Off changes nothing; a device-settings save asks for the rules again.
    AlarmTickState state;
    state.NewAlarm = true;
    NextAlarmTick(state, false, true);
    EXPECT_TRUE(state.FirstTick);
    EXPECT_TRUE(state.NewAlarm);
    EXPECT_EQ(state.TickCount, 0);
    NextAlarmTick(state, true, true);
    NextAlarmTick(state, true, true);
    EXPECT_FALSE(state.FirstTick);
    state.FirstTick = true;
    const AlarmTickSteps again = NextAlarmTick(state, true, true);
    EXPECT_TRUE(again.checkAlarms);
    EXPECT_TRUE(again.startMessages);
    EXPECT_FALSE(NextAlarmTick(state, true, true).checkAlarms);
}

} // namespace
