// The device parameter texts: every key's default, the switch tests, values
// that do not convert, the writer's bytes, round trips and the lines of
// other writers that a save keeps.
#include "deviceparams.h"

#include "datetime.h"

#include <gtest/gtest.h>

using namespace flotar;

namespace {

// Both texts are joined into one list of lines, which is then read into values; an omitted text
// counts as empty.
DeviceParams parse(const QString &params, const QString &smsparams = QString())
{
    return ParseDeviceParams(DeviceParamLines(params, smsparams));
}

struct Texts
{
    QString params, smsparams;
};

// Writes over empty old texts unless old ones are given, and reports the writer's error if it
// refuses.
Texts build(const DeviceParams &v, const QString &oldParams = QString(), const QString &oldSms = QString())
{
    Texts t;
    QString error;
    EXPECT_TRUE(BuildDeviceParamTexts(v, oldParams, oldSms, &t.params, &t.smsparams, &error)) << error.toStdString();
    return t;
}

// The writer's output for defaults: every key in a fixed order, each line, the last one too, ended
// by CR LF, switches as 0 and names empty.
const QString kDefaultParams = QStringLiteral(
    "ancnt=1\r\nan1=višina\r\nanf1=1\r\nanem1=m\r\nan2=višina\r\nanf2=1\r\nanem2=m\r\n"
    "cvh1=0\r\ncvh2=0\r\ncvh3=0\r\ncvh4=0\r\nciz1=0\r\nciz2=0\r\ncal=0\r\ncalvh=0\r\ncalval=0\r\n"
    "calsms=0\r\ncalemail=0\r\ncmove=0\r\ncmovesms=0\r\ncmoveemail=0\r\ncover=0\r\ncoversms=0\r\n"
    "coveremail=0\r\ncfirstmovesms=0\r\ncfirstmoveemail=0\r\ncgeo=0\r\ncbar=0\r\ncgeosms=0\r\n"
    "cgeoemail=0\r\ncgeoa=0\r\ncgeof=0\r\ncgeowx=0\r\ncgeowy=0\r\ncgeod=0\r\ncoverspeed=0\r\n"
    "evh1=\r\nevh2=\r\nevh3=\r\nevh4=\r\neiz1=\r\neiz2=\r\ncolor=65535\r\ncolorf=0\r\n"
    "atel=\r\naemail=\r\n");

// Seven day switches by index, then a time for each day and each of four slots, as t followed by
// the day index and the slot from 1 (t12 is t[1][1]), then the two day counts and their switches.
const QString kDefaultSmsParams = QStringLiteral(
    "0=0\r\n1=0\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=0\r\n"
    "t01=00:00:00\r\nt02=00:00:00\r\nt03=00:00:00\r\nt04=00:00:00\r\n"
    "t11=00:00:00\r\nt12=00:00:00\r\nt13=00:00:00\r\nt14=00:00:00\r\n"
    "t21=00:00:00\r\nt22=00:00:00\r\nt23=00:00:00\r\nt24=00:00:00\r\n"
    "t31=00:00:00\r\nt32=00:00:00\r\nt33=00:00:00\r\nt34=00:00:00\r\n"
    "t41=00:00:00\r\nt42=00:00:00\r\nt43=00:00:00\r\nt44=00:00:00\r\n"
    "t51=00:00:00\r\nt52=00:00:00\r\nt53=00:00:00\r\nt54=00:00:00\r\n"
    "t61=00:00:00\r\nt62=00:00:00\r\nt63=00:00:00\r\nt64=00:00:00\r\n"
    "aod=36526\r\nado=36526\r\naodc=0\r\nadoc=0\r\n");

} // namespace

TEST(DeviceParams, EmptyTextsGiveEveryDefaultAndTheWriterWritesThemSo)
{
    const DeviceParams p = parse(QString(), QString());
    EXPECT_EQ(p.ancnt, 1);
    EXPECT_EQ(p.an1, QStringLiteral("višina"));
    EXPECT_EQ(p.anf1, 1.0);
    EXPECT_EQ(p.anem1, QStringLiteral("m"));
    EXPECT_EQ(p.calvh, 0);
    EXPECT_EQ(p.calval, 0);
    EXPECT_EQ(p.color, 65535);
    EXPECT_EQ(p.colorf, 0);
    EXPECT_EQ(p.cgeowx, QStringLiteral("0"));
    EXPECT_EQ(p.aod, 36526);
    EXPECT_EQ(p.ado, 36526);
    for (const auto &day : p.t)
        for (const QTime &t : day)
            EXPECT_EQ(t, QTime(0, 0));
    // Every switch off, every name empty: the written texts show it whole.
    const Texts t = build(p);
    EXPECT_EQ(t.params, kDefaultParams);
    EXPECT_EQ(t.smsparams, kDefaultSmsParams);
    // A default-constructed value writes the same texts as the parsed empty ones, so both hold the
    // same defaults.
    EXPECT_EQ(build(DeviceParams()).params, kDefaultParams);
}

TEST(DeviceParams, KeysSwitchTestsAndValuesThatDoNotConvert)
{
    const struct {
        const char *params;
        const char *sms;
        std::function<bool(const DeviceParams &)> check;
    } cases[] = {
        // Keys without regard to case.
        {"CALEMAIL=1", "", [](const DeviceParams &p) { return p.calemail; }},
        // Any value but 0 ticks an input; only 1 ticks the alarm.
        {"cvh1=2\r\ncal=2", "", [](const DeviceParams &p) { return p.cvh[0] && !p.cal; }},
        {"cbar=x\r\ncgeo=1", "", [](const DeviceParams &p) { return p.cbar && p.cgeo; }},
        // Day keys are indexes, Sunday first.
        {"", "0=1", [](const DeviceParams &p) { return p.days[0] && !p.days[1] && !p.days[6]; }},
        // Times with or without seconds.
        {"", "t01=00:00\r\nt12=7:30\r\nt64=18:45:10",
         [](const DeviceParams &p) {
             return p.t[0][0] == QTime(0, 0) && p.t[1][1] == QTime(7, 30) && p.t[6][3] == QTime(18, 45, 10);
         }},
        // The second reading of the alarm input decides: a missing key is 0.
        {"calval=1", "", [](const DeviceParams &p) { return p.calvh == 0 && p.calval == 1; }},
        // The first line of a key counts; the value is all after the first "=".
        {"an1=a=b\r\nan1=c", "", [](const DeviceParams &p) { return p.an1 == QLatin1String("a=b"); }},
        // A value that does not convert takes the default, and the rest is
        // still read: nothing of a previous device is left standing.
        {"ancnt=dva\r\nan1=obrati\r\ncalvh=3\r\ncal=1", "aod=x\r\nado=40000",
         [](const DeviceParams &p) {
             return p.ancnt == 1 && p.an1 == QLatin1String("obrati") && p.calvh == 3 && p.cal && p.aod == 36526
                    && p.ado == 40000;
         }},
        {"anf1=0,5\r\nanf2=0.5", "t01=25:00",
         [](const DeviceParams &p) { return p.anf1 == 1.0 && p.anf2 == 0.5 && p.t[0][0] == QTime(0, 0); }},
        {"color=16777215\r\ncolorf=255", "", [](const DeviceParams &p) { return p.color == 16777215 && p.colorf == 255; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.params) + " | " + c.sms);
        // Each check returns true only when every field it looks at came out as expected.
        EXPECT_TRUE(c.check(parse(QString::fromUtf8(c.params), QString::fromUtf8(c.sms))));
    }
}

TEST(DeviceParams, ParseWriteParseKeepsEveryValue)
{
    DeviceParams v;
    v.ancnt = 2;
    v.an1 = QStringLiteral("obrati");
    v.anf1 = 0.125;
    v.anf2 = 3.5;
    v.cvh = {true, false, true, false};
    v.ciz = {false, true};
    v.cal = true;
    v.calvh = 6;
    v.calval = 1;
    v.calemail = v.cmove = v.coversms = v.cfirstmoveemail = v.cgeo = v.cbar = true;
    v.cgeoa = 1;
    v.cgeof = 1;
    v.cgeowx = QStringLiteral(" 14.50 ");
    v.cgeowy = QStringLiteral("46.0512345");
    v.cgeod = QString();
    v.coverspeed = 130;
    v.evh[1] = QStringLiteral("vrata");
    v.eiz[0] = QStringLiteral("sirena");
    v.color = 255;
    v.colorf = 16777215;
    v.atel = QStringLiteral("38641123456");
    v.aemail = QStringLiteral("voznik@example.com");
    v.days = {true, true, false, false, false, false, true};
    v.t[1][0] = QTime(7, 30);
    v.t[6][3] = QTime(23, 59, 59);
    v.aod = 45000;
    v.ado = 45031;
    v.aodc = true;

    const Texts first = build(v);
    EXPECT_TRUE(first.params.contains(QStringLiteral("\r\nanf1=0.125\r\n")));
    // Centre and factors are written in their shortest form without spaces: " 14.50 " becomes
    // 14.5, and an empty diameter is written as 0.
    EXPECT_TRUE(first.params.contains(QStringLiteral("\r\ncgeowx=14.5\r\ncgeowy=46.0512345\r\ncgeod=0\r\n")));
    // t[1][0] is day 1, slot 1, hence the key t11.
    EXPECT_TRUE(first.smsparams.contains(QStringLiteral("\r\nt11=07:30:00\r\n")));

    const DeviceParams back = parse(first.params, first.smsparams);
    EXPECT_EQ(back.anf1, 0.125);
    EXPECT_EQ(back.cvh, v.cvh);
    EXPECT_EQ(back.calvh, 6);
    // coveremail was never set, so it must stay off after the round trip.
    EXPECT_TRUE(back.cfirstmoveemail && back.cbar && back.coversms && !back.coveremail);
    EXPECT_EQ(back.cgeowx, QStringLiteral("14.5"));
    EXPECT_EQ(back.days, v.days);
    EXPECT_EQ(back.t, v.t);
    EXPECT_EQ(back.ado, 45031);
    EXPECT_TRUE(back.aodc && !back.adoc);
    // Writing again with the first texts as the old ones gives the same texts, so nothing is
    // doubled or moved.
    const Texts second = build(back, first.params, first.smsparams);
    EXPECT_EQ(second.params, first.params);
    EXPECT_EQ(second.smsparams, first.smsparams);
}

TEST(DeviceParams, WriterKeepsTheLinesOfOtherWriters)
{
    // Old texts with unknown keys, an upper-case CALEMAIL, an empty line, an LF-only break and
    // t01, which belongs to the other text.
    const QString oldParams = QStringLiteral("ancnt=1\r\nalarm=1\r\nCALEMAIL=1\r\n\r\nt01=05:00\r\nfoo=bar=baz\r\n"
                                             "alarmvhod=2\nalarmvalue=1");
    const QString oldSms = QStringLiteral("0=1\r\nsmsx=7\r\nAOD=40000\r\n");
    DeviceParams v = parse(oldParams, oldSms);
    EXPECT_TRUE(v.calemail);
    v.calemail = false;
    v.an1 = QStringLiteral("a");
    const Texts t = build(v, oldParams, oldSms);

    // The writer's own keys come first in their fixed order.
    EXPECT_TRUE(t.params.startsWith(QStringLiteral("ancnt=1\r\nan1=a\r\n")));
    // Unknown lines follow aemail in their old order, each with CR LF, and the empty line is
    // dropped.
    EXPECT_TRUE(t.params.endsWith(
        QStringLiteral("aemail=\r\nalarm=1\r\nfoo=bar=baz\r\nalarmvhod=2\r\nalarmvalue=1\r\n")))
        << t.params.toStdString();
    // The old CALEMAIL is replaced by the writer's calemail line, counted without regard to case,
    // rather than kept beside it.
    EXPECT_EQ(t.params.count(QStringLiteral("calemail="), Qt::CaseInsensitive), 1);
    EXPECT_TRUE(t.params.contains(QStringLiteral("\r\ncalemail=0\r\n")));
    // t01 is not carried over in params.
    EXPECT_FALSE(t.params.contains(QStringLiteral("t01=")));
    // smsx is kept after the writer's last key, and AOD is written once, as aod.
    EXPECT_TRUE(t.smsparams.endsWith(QStringLiteral("adoc=0\r\nsmsx=7\r\n")));
    EXPECT_EQ(t.smsparams.count(QStringLiteral("aod="), Qt::CaseInsensitive), 1);

    const QStringList lines = DeviceParamLines(t.params, t.smsparams);
    const DeviceParams back = ParseDeviceParams(lines);
    // Reading back shows the new calemail value, not the old line's 1, and the aod the old AOD
    // gave.
    EXPECT_FALSE(back.calemail);
    EXPECT_EQ(back.aod, 40000);
    EXPECT_EQ(back.an1, QStringLiteral("a"));
}

// What a value set in the window can hold, as the texts carry it: the
// geofence on the globe, the numbers in their ranges, the names one line of
// Windows-1250 without the key's "="; anything else is refused with its
// field's name and both texts are left as they were.
TEST(DeviceParams, EveryValueIsHeldToItsRuleBeforeTheTextsAreBuilt)
{
    using Set = std::function<void(DeviceParams &)>;
    const struct {
        const char *name;
        Set set;
        const char *message; // null: written
        // Checked against params and smsparams joined, so a case need not say which text holds the
        // line.
        const char *line = nullptr; // written line of params or smsparams
    } cases[] = {
        {"empty centre", [](DeviceParams &v) { v.cgeowx = v.cgeowy = v.cgeod = QStringLiteral("  "); }, nullptr,
         "cgeowx=0\r\ncgeowy=0\r\ncgeod=0\r\n"},
        {"centre written shortest", [](DeviceParams &v) { v.cgeowy = QStringLiteral("46.050"); v.cgeowx = QStringLiteral("-0.50"); },
         nullptr, "cgeowx=-0.5\r\ncgeowy=46.05\r\n"},
        {"diameter 1e3", [](DeviceParams &v) { v.cgeod = QStringLiteral("1e3"); }, nullptr, "cgeod=1000\r\n"},
        {"latitude 91", [](DeviceParams &v) { v.cgeowy = QStringLiteral("91"); },
         "Zemljepisna širina 91 ni med -90 in 90 stopinj."},
        {"latitude with a comma", [](DeviceParams &v) { v.cgeowy = QStringLiteral("14,5"); },
         "V polju »zemljepisna širina« »14,5« ni število."},
        {"longitude 2147483648", [](DeviceParams &v) { v.cgeowx = QStringLiteral("2147483648"); },
         "Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."},
        {"diameter -1", [](DeviceParams &v) { v.cgeod = QStringLiteral("-1"); },
         "Vrednost -1 v polju »premer/d [m]« ni dovoljena: biti mora med 0 in 1000000."},
        {"diameter abc", [](DeviceParams &v) { v.cgeod = QStringLiteral("abc"); }, "V polju »premer/d [m]« »abc« ni število."},
        {"diameter 1.2.3", [](DeviceParams &v) { v.cgeod = QStringLiteral("1.2.3"); },
         "V polju »premer/d [m]« »1.2.3« ni število."},
        {"three analog inputs", [](DeviceParams &v) { v.ancnt = 3; },
         "Vrednost 3 v polju »Število analognih vhodov« ni dovoljena: biti mora med 1 in 2."},
        {"a factor of 1e9", [](DeviceParams &v) { v.ancnt = 2; v.anf2 = 1e9; },
         "Vrednost 1000000000 v polju »faktor 2. analognega vhoda« ni dovoljena: biti mora med -1000000 in 1000000."},
        {"alarm input 7", [](DeviceParams &v) { v.calvh = 7; },
         "Vrednost 7 v polju »vhod alarma« ni dovoljena: biti mora med 0 in 6."},
        {"alarm value -1", [](DeviceParams &v) { v.calval = -1; },
         "Vrednost -1 v polju »vrednost alarma« ni dovoljena: biti mora med 0 in 1."},
        {"speed 501", [](DeviceParams &v) { v.coverspeed = 501; },
         "Vrednost 501 v polju »prekoračitev hitrosti (km/h)« ni dovoljena: biti mora med 0 in 500."},
        {"a key inside a name", [](DeviceParams &v) { v.an1 = QStringLiteral("a=b"); },
         "Polje »ime 1. analognega vhoda« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"a line of its own inside a name", [](DeviceParams &v) { v.evh[2] = QStringLiteral("a\r\nalarm=0"); },
         "Polje »ime vhoda 3« ne sprejme preloma vrstice."},
        {"an empty analog name", [](DeviceParams &v) { v.ancnt = 2; v.an2 = QString(); },
         "Polje »ime 2. analognega vhoda« ne sme biti prazno."},
        {"the second name empty while unused", [](DeviceParams &v) { v.ancnt = 1; v.an2 = QString(); }, nullptr,
         "an2=\r\n"},
        {"the second factor as stored while unused", [](DeviceParams &v) { v.ancnt = 1; v.anf2 = 1e9; }, nullptr,
         "anf2=1000000000\r\n"},
        {"an empty unit", [](DeviceParams &v) { v.anem1 = QStringLiteral(" "); },
         "Polje »enota 1. analognega vhoda« ne sme biti prazno."},
        {"an emoji", [](DeviceParams &v) { v.anem2 = QStringLiteral("😀"); },
         "Polje »enota 2. analognega vhoda« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"Omega, ñ and a combining caron", [](DeviceParams &v) { v.eiz[1] = QStringLiteral("Ω ñ C\u030C"); },
         "Polje »ime izhoda 2« ne sprejme znakov Ω ñ ◌\u030C: shranjeni bi bili kot »?«."},
        {"a Chinese phone", [](DeviceParams &v) { v.atel = QStringLiteral("中"); },
         "Polje »mobilni tel. za obvestila« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"an address with a key", [](DeviceParams &v) { v.aemail = QStringLiteral("x=y@example.com"); },
         "Polje »email za obvestila o dogodkih« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"Čšž are Windows-1250", [](DeviceParams &v) { v.evh[0] = QStringLiteral("Čšž vrata"); }, nullptr,
         "evh1=Čšž vrata\r\n"},
        {"no time", [](DeviceParams &v) { v.t[3][1] = QTime(); }, "Polje »tabela intervalov« ne sme biti prazno."},
        {"an alarm day of 2100", [](DeviceParams &v) { v.aodc = true; v.aod = int(toDayCount(QDate(2100, 1, 1))); },
         "Vrednost 01.01.2100 v polju »startni datum alarm.« ni dovoljena: biti mora med 30.12.1899 in 31.12.2099."},
        {"a day that does not apply stays", [](DeviceParams &v) { v.ado = int(toDayCount(QDate(2100, 1, 1))); },
         nullptr, "ado=73051\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceParams v;
        c.set(v);
        // Both outputs start as "old", so a refusal can be seen to leave them untouched.
        QString params = QStringLiteral("old"), sms = QStringLiteral("old"), error;
        const bool ok = BuildDeviceParamTexts(v, QString(), QString(), &params, &sms, &error);
        // Success is expected exactly when the case gives no message.
        EXPECT_EQ(ok, c.message == nullptr) << error.toStdString();
        if (ok) {
            EXPECT_TRUE((params + sms).contains(QString::fromUtf8(c.line))) << params.toStdString() << sms.toStdString();
        } else {
            EXPECT_EQ(error, QString::fromUtf8(c.message));
            EXPECT_EQ(params, QStringLiteral("old"));
            EXPECT_EQ(sms, QStringLiteral("old"));
        }
    }
    // Nothing is cut: the service decides what fits.
    DeviceParams v;
    // A 700-character address is still written whole.
    v.aemail = QString(700, QLatin1Char('x'));
    const Texts t = build(v);
    EXPECT_TRUE(t.params.contains(QStringLiteral("aemail=") + v.aemail + QStringLiteral("\r\n")));
}
