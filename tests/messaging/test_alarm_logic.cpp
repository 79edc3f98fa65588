// The alarm window's logic without a window or a service: which device
// watches which input, what each 5000 ms tick does, and what the alarm list
// takes, keeps away and keeps on disk.
#include <gtest/gtest.h>

#include "alarmlist.h"
#include "alarmrules.h"
#include "alarmtick.h"
#include "clientdataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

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

// ---- the list ------------------------------------------------------------------------

const QDate kToday(2026, 3, 11);

struct AlarmListFiles
{
    QTemporaryDir dir;
    QObject owner;
    std::unique_ptr<TAlarmList> list;
    std::vector<TAlarmList::KeptAside> kept;

    AlarmListFiles() { restart(); }
    // A new run: the list as the files have it.
    void restart(const QDate &today = kToday)
    {
        list = std::make_unique<TAlarmList>(dir.path(), &owner);
        kept = list->Load(today);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    void write(const QString &name, const QByteArray &data) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list->calarmi->RecordCount(); ++i)
            out << list->calarmi->TextAt(i, 0) + QLatin1Char('|') + list->calarmi->TextAt(i, 2) + QLatin1Char('|')
                       + list->calarmi->TextAt(i, 3);
        return out;
    }
    bool select(const QString &cas)
    {
        return list->calarmi->Locate(QStringLiteral("cas"), cas);
    }
};

AlarmKey input(const char *cas, const char *device = "1003")
{
    return {QString::fromLatin1(cas), QStringLiteral("alarm"), QStringLiteral("alarm: ") + QLatin1String(device)};
}

AlarmKey message(const char *cas, const char *device = "1001")
{
    return {QString::fromLatin1(cas), QStringLiteral("gd-in"), QStringLiteral("garmin sporočilo: ") + QLatin1String(device)};
}

// Both writers find what they raised again: the query every tick for two
// days, the messages window every refresh and at every start.
TEST(AlarmList, ARowTheUserDeletedStaysDeletedAcrossTicksAndARestart)
{
    const struct
    {
        const char *name;
        AlarmKey key, next;
        std::function<bool(TAlarmList &, const AlarmKey &)> raise;
    } cases[] = {
        {"input alarm", input("11.03.2026 10:00:00"), input("11.03.2026 10:05:00"),
         [](TAlarmList &l, const AlarmKey &k) { return l.Add(k); }},
        {"new message", message("11.03.2026 10:00:00"), message("11.03.2026 10:05:00"),
         [](TAlarmList &l, const AlarmKey &k) { return l.AddNewest({k}, 1); }},
    };
    for (const auto &c : cases) {
        AlarmListFiles f;
        const AlarmKey other = input("11.03.2026 09:00:00", "1004");
        ASSERT_TRUE(c.raise(*f.list, c.key)) << c.name;
        ASSERT_TRUE(f.list->Add(other));
        EXPECT_FALSE(c.raise(*f.list, c.key)) << c.name << ": the next tick";
        ASSERT_TRUE(f.select(c.key.cas));
        ASSERT_TRUE(f.list->DeleteCurrent());
        EXPECT_EQ(f.rows(), QStringList{QStringLiteral("11.03.2026 09:00:00|alarm: 1004|")}) << c.name;
        EXPECT_FALSE(c.raise(*f.list, c.key)) << c.name << ": the next tick";
        f.restart();
        EXPECT_EQ(f.rows(), QStringList{QStringLiteral("11.03.2026 09:00:00|alarm: 1004|")}) << c.name;
        EXPECT_FALSE(c.raise(*f.list, c.key)) << c.name << ": after a restart";
        // A new event of the same device is a new alarm.
        EXPECT_TRUE(c.raise(*f.list, c.next)) << c.name;
        EXPECT_EQ(f.rows().size(), 2) << c.name;
    }

    // Deleted input alarms are kept as long as the query can find them
    // (from the start of yesterday, a day more for the clocks); messages stay.
    AlarmListFiles f;
    ASSERT_TRUE(f.list->Add(input("09.03.2026 23:59:59")));
    ASSERT_TRUE(f.list->AddNewest({message("01.03.2026 08:00:00")}, 1));
    while (!f.list->calarmi->IsEmpty())
        ASSERT_TRUE(f.list->DeleteCurrent());
    f.restart(QDate(2026, 3, 11));
    EXPECT_FALSE(f.list->Add(input("09.03.2026 23:59:59")));
    f.restart(QDate(2026, 3, 12));
    EXPECT_FALSE(f.list->AddNewest({message("01.03.2026 08:00:00")}, 1));
    EXPECT_TRUE(f.list->Add(input("09.03.2026 23:59:59")));
}

// Unread messages come all at once at the first start and again at every
// start: one row stands for them, the newest's.
TEST(AlarmList, NewMessagesRaiseOneRowForTheNewestOnce)
{
    AlarmListFiles f;
    const QList<AlarmKey> three{message("11.03.2026 08:03:00", "1002"), message("11.03.2026 08:02:00"),
                                message("11.03.2026 08:01:00")};
    EXPECT_TRUE(f.list->AddNewest(three, 1));
    EXPECT_EQ(f.rows(), QStringList{QStringLiteral("11.03.2026 08:03:00|garmin sporočilo: 1002|1")});
    EXPECT_FALSE(f.list->AddNewest(three, 1));
    // The newest read meanwhile: the older ones had their alarm.
    EXPECT_FALSE(f.list->AddNewest(three.mid(1), 1));
    f.restart();
    EXPECT_FALSE(f.list->AddNewest(three.mid(1), 1));
    // A new one raises its row; two of the same second are one.
    const AlarmKey fourth = message("11.03.2026 08:04:00");
    EXPECT_TRUE(f.list->AddNewest(QList<AlarmKey>{fourth, fourth} + three, 1));
    EXPECT_EQ(f.rows(), (QStringList{QStringLiteral("11.03.2026 08:04:00|garmin sporočilo: 1001|1"),
                                     QStringLiteral("11.03.2026 08:03:00|garmin sporočilo: 1002|1")}));
    // An input alarm of the same moment is another row.
    EXPECT_TRUE(f.list->Add(input("11.03.2026 08:04:00", "1001")));
}

// A file that does not load is moved aside before anything is written over
// it, and a second one does not replace the first.
TEST(AlarmList, ADamagedFileIsKeptAsideAndNeverWrittenOver)
{
    for (const QString &name : {kAlarmListFile, kHiddenAlarmFile}) {
        AlarmListFiles f;
        ASSERT_TRUE(f.list->Add(input("11.03.2026 10:00:00")));
        ASSERT_TRUE(f.select(QStringLiteral("11.03.2026 10:00:00")));
        ASSERT_TRUE(f.list->DeleteCurrent());
        ASSERT_TRUE(f.list->Add(input("11.03.2026 10:01:00")));
        const QByteArray whole = f.bytes(name);
        const QByteArray cut = whole.left(whole.size() * 2 / 3);
        f.write(name, cut);
        // Damaged over three starts: told each time, one copy.
        for (int start = 0; start < 3; ++start) {
            f.restart();
            ASSERT_EQ(f.kept.size(), 1u) << name.toStdString();
            EXPECT_EQ(f.kept[0].aside, f.path(name + QStringLiteral(".bak")));
            EXPECT_FALSE(f.kept[0].error.isEmpty());
        }
        EXPECT_EQ(f.bytes(name + QStringLiteral(".bak")), cut);
        EXPECT_FALSE(QFileInfo::exists(f.path(name + QStringLiteral(".1.bak"))));
        if (name == kAlarmListFile)
            EXPECT_TRUE(f.rows().isEmpty());
        else
            EXPECT_EQ(f.rows(), QStringList{QStringLiteral("11.03.2026 10:01:00|alarm: 1003|")});

        // The next writes make a new file; the damaged one stays as it was.
        EXPECT_TRUE(f.list->Add(input("11.03.2026 10:02:00")));
        ASSERT_TRUE(f.select(QStringLiteral("11.03.2026 10:02:00")));
        ASSERT_TRUE(f.list->DeleteCurrent());
        EXPECT_EQ(f.bytes(name + QStringLiteral(".bak")), cut);
        f.restart();
        EXPECT_TRUE(f.kept.empty()) << name.toStdString();
        EXPECT_FALSE(f.list->Add(input("11.03.2026 10:02:00")));

        f.write(name, "not a dataset");
        f.restart();
        ASSERT_EQ(f.kept.size(), 1u);
        EXPECT_EQ(f.kept[0].aside, f.path(name + QStringLiteral(".1.bak")));
        EXPECT_EQ(f.bytes(name + QStringLiteral(".1.bak")), QByteArray("not a dataset"));
        EXPECT_EQ(f.bytes(name + QStringLiteral(".bak")), cut);
    }
}

} // namespace
