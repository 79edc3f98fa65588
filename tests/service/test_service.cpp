// The stand-in service driven through the project's own proxy on loopback.
#include "servicefixture.h"

#include "dates.h"
#include "datetime.h"
#include "numbers.h"
#include "sqltext.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace flotar;
using namespace flotar::service;
using namespace flotar::service::testing;

namespace {

// A customer-code filter that matches 'FIX' in any of the six kodanar columns, padded with spaces
// so it can be pasted after "where" or inside a sub-select. Every query that uses it on its own
// expects three devices, 9001, 9002 and 9003.
const QString F = " (kodanar='FIX' or  kodanar1='FIX' or  kodanar2='FIX' or  kodanar3='FIX' or  kodanar4='FIX' or "
                  " kodanar5='FIX') ";
// D is two-digit and DL four-digit, and the cases below use both. Both must be read as the same
// fixture day as fixtureDayCount(), or the date-bounded queries would find nothing.
const QString D = "10.03.26";     // "DD.MM.YY" of the fixture day
const QString DL = "10.03.2026";  // "DD.MM.YYYY"
// SCOPE starts with "and", so it can only follow an existing condition. It narrows a query to
// device 9001 by comparing with a quoted text.
const QString SCOPE = "  and uporabnik ='9001' ";

// Walks the dataset from First to Eof and joins the field's AsString values with commas in row
// order, so one EXPECT checks both the values and their order. An empty dataset gives an empty
// string. The cursor is left at Eof.
QString rowsText(TClientDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field)->AsString();
    return out.join(",");
}

} // namespace

// An empty subclass, so these tests get their own suite name while using the fixture's proxy,
// database, directory and query and exec helpers.
class ServiceTemplates : public ServiceFixture
{
};

// Every statement the client builds, with realistic values, in the order a
// session would send them (later ones see what earlier ones wrote).
TEST_F(ServiceTemplates, EveryClientStatement)
{
    // The computations run before the query table. The stop, efficiency and input queries further
    // down expect rows for 9001 on the fixture day, and they only pass if these calls succeed
    // first.
    QString err;
    ASSERT_TRUE(m_proxy->GetPostanki("9001", fixtureDayCount(), fixtureDayCount(), err)) << err.toStdString();
    // The parameters are CRLF-separated key=value lines. The faktor 3.5000 is the same factor the
    // efficiency queries below multiply dv by.
    ASSERT_TRUE(m_proxy->GetEfektivnost("9001", fixtureDayCount(), "prelom=1180\r\nfaktor=3.5000\r\nn=10\r\navg=FALSE",
                                        err))
        << err.toStdString();
    // The input argument "1" is accepted here. ComputationsRefuseWhatTheyCannotDo shows that "3"
    // is refused.
    ASSERT_TRUE(m_proxy->GetDigitalIN("9001", fixtureDayCount(), "1", "", err)) << err.toStdString();

    // Times of day as fractions of a day: 7.5/24 = 0.3125 is 07:30 and 8.5/24 ≈ 0.3542 is 08:30.
    // The "05 time of day" case compares them with the fractional part of a stop's end time.
    const QString tod = formatFloat(7.5 / 24), tdo = formatFloat(8.5 / 24);
    int e = 0, n = 0;
    // Converts latitude 46.05 and longitude 14.5 into the integer grid e and n. The radius text
    // then builds a Euclidean distance on gkx and gky, and each case appends its own limit: 100000
    // keeps all three stops, while 10 keeps only START.
    gridFromWgs84(46.05, 14.5, e, n);
    const QString radius = " and SQRT(square(gkx-" + QString::number(e) + ")+square(gky-" + QString::number(n) + "))< ";
    const QString msgIds = "1001,1002";
    // msgCond keeps messages that are not archived, with a null arhsta counting as not archived.
    // arhCond keeps only archived ones. The inbox and outbox cases use the first and the union
    // archive case uses the second, so the two sets never overlap.
    const QString msgCond = " and msgtime>='01.03.2026' and  msgtime<='12.03.2026' and (arhsta<>1 or arhsta is null) ";
    const QString arhCond = " and msgtime>='01.03.2026' and  msgtime<='12.03.2026' and arhsta=1 ";
    // Restricts a query to the devices of customer DEMO01 through a sub-select on naprave. The
    // ioevents cases use it.
    const QString demoScope = " and uporabnik in (select idnaprava from naprave where "
                              " (kodanar='DEMO01' or  kodanar1='DEMO01' or  kodanar2='DEMO01' or  kodanar3='DEMO01' or "
                              " kodanar4='DEMO01' or  kodanar5='DEMO01') ) ";

    // Each entry holds a label, the statement, the expected row count and, optionally, a field
    // whose comma-joined values must match in row order. A null field means only the count is
    // checked. The cases are ordered because some of them read what the computations above wrote.
    const struct { const char *what; QString sql; int rows; const char *field; QString values; } queries[] = {
        // device-state poll: customer code, explicit list, both
        {"poll kodanar", "select naprave.* from naprave where " + F, 3, "idnaprava", "9001,9002,9003"},
        {"poll both", "select naprave.* from naprave where " + F + " or idnaprava in (1001,1002) ", 5, nullptr, {}},
        {"poll list", "select naprave.* from naprave where  idnaprava in (9001,9003) ", 2, "idnaprava", "9001,9003"},
        // history: whole day, then appending after the newest loaded row
        {"history day", "select *,cast(x as float) xf,cast(y as float) yf   from loggps where cas>'" + D
                            + "' and cas<='11.03.26' and uporabnik='9001' order by cas desc", 17, nullptr, {}},
        {"history append", "select *,cast(x as float) xf,cast(y as float) yf   from loggps where cas>'10.03.2026 "
                           "08:40:00' and cas<='11.03.26' and uporabnik='9001' order by cas desc",
         2, "cas", "10.03.2026 09:00:00,10.03.2026 08:50:00"},
        {"stops", "select * from logpst where datum>='" + D + "' and datum<='" + D + "' and uporabnik ='9001' order by datum ",
         3, "tipopis", "START,POSTANEK,KONEC"},
        // alarm query
        {"alarm", "select top 50 * from loggps where  cas>'09.03.2026' and  fakt2 in (1,2,3) and uporabnik in (9001)  "
                  "order by cas desc,uporabnik,fakt2", 6, "fakt2", "1,1,2,2,1,1"},
        {"alarm top", "select top 3 * from loggps where  cas>'09.03.2026' and  fakt2 in (1,2,3) and uporabnik in (9001)  "
                      "order by cas desc,uporabnik,fakt2", 3, nullptr, {}},
        // password reminder, the address quoted by the SQL literal helper
        {"reminder", "select * from web where cast(email as varchar(50)) = " + sqlQuote("o'brien@example.com") + " ", 1,
         "un", "fix"},
        // master data
        {"drivers", "select * from driverList where groupId in (1,2)", 6, nullptr, {}},
        {"partner", "select * from partner where id in (1)", 1, "smsUN", "demosms"},
        {"poi groups", "select * from poih where prtID=1", 2, nullptr, {}},
        {"pois", "select * from poi where prtID=1 and groupID=1", 4, nullptr, {}},
        {"pois no partner", "select * from poi where prtID=-1 and groupID=1", 0, nullptr, {}},
        // stops report, one device and all devices
        {"report days", " select * from statusr where datum>='" + D + "' and datum<='" + D
                            + "' and uporabnik ='9001' order by datum, uporabnik ", 1, "skupaj", "27500"},
        {"report stops", "select * from logpst where datum>='" + D + "' and datum<='" + D
                             + "' and uporabnik ='9001' order by datum , uporabnik ", 3, nullptr, {}},
        {"report hours", "select * from statusrp where id in (select id from statusr where datum>='" + D
                             + "' and datum<='" + D + "' and uporabnik ='9001') order by ura ", 3, "ura", "7,8,9"},
        {"all days", " select * from statusr where datum>='" + D + "' and datum<='" + D + "'"
                         + " and uporabnik in (select idnaprava from naprave where " + F + ") order by datum , uporabnik ",
         1, nullptr, {}},
        {"all stops", "select * from logpst where datum>='" + D + "' and datum<='" + D + "'"
                          + " and uporabnik in (select idnaprava from naprave where " + F + ")  order by datum , uporabnik ",
         3, nullptr, {}},
        {"all hours", "select * from statusrp where id in (select id from statusr where datum>='" + D + "' and datum<='" + D
                          + "' and uporabnik in (select idnaprava from naprave where " + F + ") )  order by ura ", 3,
         nullptr, {}},
        // special reports
        {"08 events", "select * from ioevents where   1=1 " + demoScope + " and cas>='10.03.26' and cas<='12.03.26'  order "
                      "by cas desc ", 11, nullptr, {}},
        {"08 event 501", "select * from ioevents where    eventio=501 " + demoScope + " and cas>='10.03.26' and "
                         "cas<='12.03.26'  order by cas desc ", 2, nullptr, {}},
        {"07 temperature", "select * from loggps where 1=1 " + SCOPE + " and cas>='" + D
                               + "' and datepart(hh,cas)>=8 and cas<='11.03.26' and datepart(hh,cas)<=24  and temp>=9 "
                                 "and temp<=300", 6, nullptr, {}},
        {"00 place and radius", "select * from logpst where datum>='" + D + "' and datum<='" + D + "' " + SCOPE
                                    + "  and lokacija like '%dunajska%' " + radius + "100000 order by datum , uporabnik ",
         3, nullptr, {}},
        {"00 small radius", "select * from logpst where datum>='" + D + "' and datum<='" + D + "' " + SCOPE + radius
                                + "10 order by datum , uporabnik ", 1, "tipopis", "START"},
        {"01 driver", "select * from logpst where datum>='" + D + "' and datum<='" + D + "'   and driverID ='D901' ", 3,
         nullptr, {}},
        {"03 duration", "select * from logpst where datum>='" + D + "' and datum<='" + D + "' " + SCOPE
                            + " and ptrajanje>=1200 and ptrajanje<=1800", 2, "tipopis", "POSTANEK,KONEC"},
        {"04 speed", "select * from logpst where datum>='" + D + "' and datum<='" + D + "' " + SCOPE
                         + " and maxhitrost>=10 and maxhitrost<=300", 2, "maxhitrost", "60,70"},
        {"05 time of day", "select * from logpst where datum>='" + D + "' and datum<='" + D + "' " + SCOPE
                               + " and (cast(dateadd(ss,ptrajanje,cas) as float)-floor(cast(dateadd(ss,ptrajanje,cas) as "
                                 "float)))>" + tod + " and (cast(dateadd(ss,ptrajanje,cas) as float)-floor(cast(dateadd(ss,"
                                 "ptrajanje,cas) as float)))<" + tdo, 1, "tipopis", "POSTANEK"},
        {"06 weekly", "select * from statusr where uporabnik=9001 and teden>=1 and teden<=53 ", 1, "teden", "11"},
        {"22 distance", "select * from loggps where cas>='" + D + "' and cas<='11.03.26' " + SCOPE + " and ds>4000", 3,
         nullptr, {}},
        // efficiency and digital inputs
        {"efficiency", "select *, (konec-start) as trajanje, dv*3.5000 as dvf from pst2 where uporabnik='9001' and datum='"
                           + DL + "'  ", 8, "tip", "0,1,2,0,2,1,2,0"},
        {"input on", "select *, (konec-start) as trajanje, dv*3.5000 as dvf from  in1  where uporabnik='9001' and datum='"
                         + DL + "'   and tip=2", 2, "trajanje", "30.12.1899 00:20:00,30.12.1899 00:40:00"},
        {"input off", "select *, (konec-start) as trajanje, dv*3.5000 as dvf from  in1  where uporabnik='9001' and datum='"
                          + DL + "'   and tip=1", 3, nullptr, {}},
        // history query window, fleet book
        {"days with data", "select top 70 datum,uporabnik, skupaj,casmax,mincas  from statusr where uporabnik='9001' and "
                           "skupaj>0 order by datum desc", 1, "datum", "10.03.2026"},
        {"fleet book days", "select * from statusr where uporabnik='9001' and datum>='01.03.2026' and datum<='" + DL
                                + "' order by datum ", 1, "pot1r", "800"},
        // messages window
        {"inbox", "select top 100 * from msgin where  msgdevice in (" + msgIds + ") " + msgCond + " order by id desc ", 7,
         "msgtype", "05,04,03,02,01,01,01"},
        {"outbox", "select top 100 * from msgout where msgdevice in (" + msgIds + ") " + msgCond + " order by id desc ", 2,
         nullptr, {}},
        {"archive", "select top 100 id,msgdevice,msgtime,msgcontent,status,1 as box from msgin where  msgdevice in ("
                        + msgIds + ") " + arhCond + "  " + " union select top 100 id,msgdevice,msgtime,msgcontent,status,2 "
                        "as box from msgout where  msgdevice in (" + msgIds + ") " + arhCond + " order by msgtime desc ",
         2, "box", "1,2"},
        {"events", "select top 100 * from loggps where    cas>='" + DL + "' and  cas<='11.03.2026' and uporabnik in (9001) "
                   "and fakt2<>0  order by cas desc,uporabnik,fakt2", 6, nullptr, {}},
        {"events input", "select top 100 * from loggps where    cas>='" + DL + "' and  cas<='11.03.2026' and uporabnik in "
                         "(9001) and fakt2<>0 and izhod2=1  order by cas desc,uporabnik,fakt2", 1, "cas",
         "10.03.2026 07:40:00"},
    };
    // ASSERT_TRUE stops the whole test at the first statement that returns no dataset. The label
    // and the service's error text go into the failure message.
    for (const auto &q : queries) {
        QString qerr;
        auto ds = query(q.sql, &qerr);
        ASSERT_TRUE(ds) << q.what << ": " << qerr.toStdString();
        EXPECT_EQ(ds->RecordCount(), q.rows) << q.what;
        // Values are compared only when a field is named. The text comes from rowsText, so dates
        // appear in the day-first form the client shows.
        if (q.field) {
            EXPECT_EQ(rowsText(*ds, q.field).toStdString(), q.values.toStdString()) << q.what;
        }
    }

    // Each entry holds a label, a statement, the user passed to exec and the expected code: 0 when
    // the change is accepted and -1 when it is refused. The 700-character params exceeds the
    // 600-character size that ReplyFieldsAreTypedFromTheSchema checks for that column. The
    // "35.03.2026" date and the malformed update are also refused. The "id in (-1)" deletes match
    // nothing and still answer 0.
    const struct { const char *what; QString sql; const char *usr; int code; } statements[] = {
        {"device settings", "update naprave set opis='Fiksno vozilo 2',stopduration=5,params='color=255\r\ncolorf=0\r\n',"
                            "smsparams='0=1\r\n',posttype='',swevents=1,firstmove=0,firstmovedate='1.1.2010',opomba="
                                + sqlQuote("O'Brien") + ",serdat='05.03.2026 10:00:00',sercounter='12000',serper='12',"
                                "serdist='',repdays='14',repdist='1000',repemail='a@b.si' where idnaprava=9001",
         "accesscode", 0},
        {"params too long", "update naprave set params='" + QString(700, 'x') + "' where idnaprava=9001", "accesscode", -1},
        {"odometer", "insert into voziladat (tip,uporabnik,datum,stevec,timest) values(1,9001,'05.03.2026',12345,"
                     "'10.03.2026') ", "accesscode", 0},
        {"fuel 1", "insert into voziladat (tip,uporabnik,datum,gorivo,timest) values(2,9001,'06.03.2026',45.5,'10.03.2026') ",
         "accesscode", 0},
        {"fuel 2", "insert into voziladat (tip,uporabnik,datum,gorivo,timest) values(2,9001,'08.03.2026',30,'10.03.2026') ",
         "accesscode", 0},
        {"fuel 3", "insert into voziladat (tip,uporabnik,datum,gorivo,timest) values(2,9001,'10.03.2026',20,'10.03.2026') ",
         "accesscode", 0},
        {"bad date", "insert into voziladat (tip,uporabnik,datum,stevec,timest) values(1,9001,'35.03.2026',1,'10.03.2026') ",
         "accesscode", -1},
        {"poi group", "insert into poih (prtID,groupID,description) values(1,3,'Nova skupina') ", "accesscode", 0},
        {"poi group edit", "update poih set description='Preimenovana' where id=3", "accesscode", 0},
        {"poi", "insert into poi (prtID,groupID,barcode,gkx,gky,posta_n,posta,naslov,kraj,wx,wy,dist,opis1,par1,par2,par3,"
                "prtkey) values(1,1,'',0,0,'','','','',0,0,100,'Nova točka','','','','') ", "accesscode", 0},
        {"poi edit", "update poi set barcode='1',gkx=0,gky=0,posta_n='',posta='',naslov='',kraj='',wx=46.1,wy=14.5,dist=100,"
                     "opis1='Točka',par1='',par2='',par3='',prtkey='' where id=1", "accesscode", 0},
        {"driver", " update driverList set driverDescr='Janez N.',timeinput='10.03.2026 12:00:00',  emso='123', "
                   "uporabnik='9001' where id=1", "accesscode", 0},
        {"sms account", "update partner set smsUN='novi', smsPW='x' where id=1", "accesscode", 0},
        {"groups", "update web set filters='Skupina;9001,9002\r\n' where un='fix'", "accesscode", 0},
        {"profile", "update web set opis='Fix d.o.o.',naslov='Cesta 1',posta='1000 Ljubljana',email='fix@example.com' "
                    "where un='fix'", "accesscode", 0},
        {"message", "insert into msgout (msgdevice,msgtime,msgcontent,status,dat_sp,gd,gdprefix) values('1001','11.03.2026 "
                    "12:30:00','Pridi ob 13h',0,'11.03.2026 12:30:00',2,'GD0100000000000000')", "accesscode", 0},
        {"archive in", "update msgin set arhsta=1 where id in (1) ", "accesscode", 0},
        {"read", "update msgin set readsta=1 where id=2", "accesscode", 0},
        {"delete in", "delete from msgin where id in (-1) ", "accesscode", 0},
        {"delete out", "delete from msgout where id in (-1,3) ", "accesscode", 0},
        {"recompute request", "delete from statusr where uporabnik='9001' and datum='" + DL + "'", "flotar", 0},
        {"malformed", "update naprave set where", "accesscode", -1},
    };
    // EXPECT_EQ rather than ASSERT lets every statement run even after a mismatch. The order
    // matters, because the checks below read the combined result of all of them.
    for (const auto &s : statements)
        EXPECT_EQ(exec(s.sql, s.usr), s.code) << s.what;

    // what the statements left behind
    auto dev = query("select firstmovedate, serdat, serdist, opomba, params from naprave where idnaprava='9001'");
    ASSERT_TRUE(dev);
    // The literal '1.1.2010' comes back padded as "01.01.2010", so it was stored as a date and is
    // formatted day-first.
    EXPECT_EQ(dev->FieldByName("firstmovedate")->AsString(), "01.01.2010");
    EXPECT_EQ(dev->FieldByName("serdat")->AsString(), "05.03.2026 10:00:00");
    // The empty serdist text reads back as integer 0.
    EXPECT_EQ(dev->FieldByName("serdist")->AsInteger(), 0);
    // The quote that sqlQuote doubled arrives as a single one.
    EXPECT_EQ(dev->FieldByName("opomba")->AsString(), "O'Brien");
    // params still holds the settings value, with its CRLFs intact. This shows the 700-character
    // update that followed it changed nothing.
    EXPECT_EQ(dev->FieldByName("params")->AsString(), "color=255\r\ncolorf=0\r\n");
    // Follow-up checks on the inserted rows. tip=1 has one row because the "35.03.2026" insert was
    // refused. The three fuel rows come back in insert order. The strict bounds (06.03, 10.03)
    // keep only the 08.03 fill of 30. statusr for 9001 is empty after the flotar delete of the
    // fixture day.
    const struct { QString sql; int rows; const char *field; const char *values; } after[] = {
        {"select * from voziladat where uporabnik in (9001,9002) and tip=1", 1, "datum", "05.03.2026"},
        {"select * from voziladat where uporabnik in (9001,9002) and tip=2", 3, "gorivo", "45.5,30,20"},
        {"select * from voziladat where tip=2 and uporabnik='9001' and datum>'06.03.2026' and datum<'" + DL + "'", 1,
         "gorivo", "30"},
        {"select top 100 * from msgout where msgdevice in (1001,1002) " + msgCond + " order by id desc ", 3, nullptr, ""},
        {"select * from statusr where uporabnik='9001'", 0, nullptr, ""},
    };
    // Same shape as the query loop above, with the expected values kept as plain C strings.
    for (const auto &a : after) {
        auto ds = query(a.sql);
        ASSERT_TRUE(ds) << a.sql.toStdString();
        EXPECT_EQ(ds->RecordCount(), a.rows) << a.sql.toStdString();
        if (a.field) {
            EXPECT_EQ(rowsText(*ds, a.field).toStdString(), a.values) << a.sql.toStdString();
        }
    }
}

// The user "flotar" is the client's recomputation request and nothing more,
// also where the service asks everyone else for the access code.
TEST_F(ServiceTemplates, FlotarMayOnlyDeleteOneDevicesDayStatistics)
{
    // A second service on the shared database with an access code set. It gets its own call log
    // and its own host, so the refusal lines can be counted in a fresh file. listen() supplies the
    // port the channel connects to.
    ServiceConfig cfg;
    cfg.accessCode = "abcdefghij";
    TrackingService coded(*s_db, cfg);
    CallLog log(s_dir->filePath("flotar.log"));
    coded.setCallLog(&log);
    ServiceHost host(coded);
    remoting::TcpChannel channel(QStringLiteral("127.0.0.1"), host.listen());
    channel.setReadTimeout(20000);
    remoting::BinMessage message;
    const remoting::IService0Ptr proxy = remoting::CoService0::Create(message, channel);
    // Reads straight from the fixture database, not through the service, and returns the first
    // cell as text. An empty result yields an empty string because of value()'s defaults.
    const auto count = [](const QString &sql) {
        ResultSet rs;
        EXPECT_TRUE(s_db->select(sql, {}, rs)) << sql.toStdString();
        return rs.rows.value(0).value(0).toString();
    };
    // The only statement shape flotar may send: one device, one day, compared as the literal the
    // client writes.
    const QString day = "uporabnik='1001' and datum='" + DL + "'";
    // Joins the password with the row count, so a single value changes if either the password of
    // 'fix' changes or the row disappears.
    const QString web = "select pw || count(*) from web where un='fix'";
    const QString stats = "select count(*) from statusr";
    // Precondition: device 1001 has statistics on the fixture day, matched by its stored day
    // number. Without them, the accepted delete below would prove nothing.
    ASSERT_NE(count("select count(*) from statusr where uporabnik='1001' and datum=" + formatFloat(fixtureDayCount())),
              "0");
    const QString webBefore = count(web), statsBefore = count(stats);

    // Seven statements that go outside that shape. They touch another table, leave out the where
    // clause, widen it with "or 1=1" in either position, append a second statement, or aim at
    // statusrp.
    const QString refused[] = {
        "update web set pw='x' where un='fix'",
        "delete from web where un='fix'",
        "delete from statusr",
        "delete from statusr where uporabnik='1001' or 1=1 and datum='" + DL + "'",
        "delete from statusr where " + day + " or 1=1",
        "delete from statusr where " + day + "; update web set pw='x' where un='fix'",
        "delete from statusrp where " + day,
    };
    // Each refusal answers -1, and the snapshots show that neither table changed.
    for (const QString &sql : refused)
        EXPECT_EQ(proxy->ExecSQL("flotar", sql), -1) << sql.toStdString();
    EXPECT_EQ(count(web), webBefore);
    EXPECT_EQ(count(stats), statsBefore);
    QFile f(s_dir->filePath("flotar.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log gets one refusal line per refused call, seven in all.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count("Dostop zavrnjen: uporabnik \"flotar\""), 7);

    // The statement the client sends: that one day of that one device.
    EXPECT_EQ(proxy->ExecSQL("flotar", "delete from statusr where " + day), 0);
    EXPECT_EQ(count("select count(*) from statusr where uporabnik='1001' and datum=" + formatFloat(fixtureDayCount())),
              "0");
    EXPECT_NE(count(stats), "0");
    // Stops the listener explicitly before the host, service and log locals go out of scope.
    host.stop();
}

// The program started again on the database it filled adds only what is
// missing: the bulk customer's devices are there, the demo fleet is not yet.
// The client's calendars offer the days whose "DD.MM.YY" the service reads
// back as the same day (and the next day, the history's end); the days just
// outside would be read a century away.
TEST(ServiceDates, TheClientsShortDateRangeIsReadAsShown)
{
    // The first and last day of the range, and the day after the last, each survive formatting as
    // "DD.MM.YY" and parsing back to the same day count.
    for (const QDate &d : {shortDateFirst(), shortDateLast(), shortDateLast().addDays(1)})
        EXPECT_EQ(parseClientDateTime(formatDateShort(d)), toDayCount(d)) << formatDate(d).toStdString();
    // The day before the range and the second day after it parse to a different day count, so the
    // range ends exactly where the two-digit year stops mapping back correctly.
    for (const QDate &d : {shortDateFirst().addDays(-1), shortDateLast().addDays(2)})
        EXPECT_NE(parseClientDateTime(formatDateShort(d)), toDayCount(d)) << formatDate(d).toStdString();
}

TEST(ServiceProgram, RestartsOnItsOwnBulkDatabase)
{
    // A fresh directory so that the first run creates the database file.
    QTemporaryDir dir;
    const QString file = dir.filePath("bulk.db");
    // Starts the built service program on port 0 with a bulk count of 5 and reads its merged
    // output. It stops when "listening on" appears, the process exits, or 60 s pass. It then
    // terminates the process and expects the banner. Each run therefore ends right after startup,
    // without waiting for clients.
    const auto run = [&](const QStringList &more) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TRACKING_SERVICE),
                QStringList{"--port", "0", "--quiet", "--db", file, "--bulk", "5"} + more);
        QByteArray out;
        const QDeadlineTimer ceiling(60000);
        while (!out.contains("listening on") && p.state() != QProcess::NotRunning && !ceiling.hasExpired()) {
            p.waitForReadyRead(1000);
            out += p.readAll();
        }
        p.terminate();
        p.waitForFinished(60000);
        out += p.readAll();
        EXPECT_TRUE(out.contains("listening on")) << more.join(' ').toStdString() << ": " << out.toStdString();
    };
    // Opens the file with a separate connection on each call and counts naprave rows under the
    // given condition. A missing row gives 0.
    const auto devices = [&](const char *where) {
        Database db;
        ResultSet rs;
        EXPECT_TRUE(db.open(file));
        EXPECT_TRUE(db.select(QStringLiteral("SELECT count(*) FROM naprave WHERE ") + where, {}, rs));
        return rs.rows.value(0).value(0).toInt();
    };
    // Running twice without --demo must leave exactly five BULK devices and nothing else, so a
    // restart adds no duplicates.
    run({});
    run({});
    EXPECT_EQ(devices("kodanar='BULK'"), 5);
    EXPECT_EQ(devices("kodanar<>'BULK'"), 0);
    // Two --demo runs add the demo fleet, while the five bulk devices stay at five.
    run({"--demo"});
    run({"--demo"});
    EXPECT_EQ(devices("kodanar='BULK'"), 5);
    EXPECT_GT(devices("kodanar<>'BULK'"), 0);
}

// Field types and sizes come from the column schema, not from the values.
TEST_F(ServiceTemplates, ReplyFieldsAreTypedFromTheSchema)
{
    auto ds = query("select naprave.* from naprave where idnaprava in (9001)");
    ASSERT_TRUE(ds);
    // A size of 0 means the size is not checked for that field.
    const struct { const char *field; FieldType type; int size; } cases[] = {
        {"idnaprava", FieldType::String, 30}, {"Cas", FieldType::DateTime, 0}, {"dv", FieldType::BCD, 15},
        {"wx", FieldType::Float, 0},          {"gkx", FieldType::Integer, 0},  {"params", FieldType::String, 600},
    };
    for (const auto &c : cases) {
        TField *f = ds->FindField(c.field);
        ASSERT_TRUE(f) << c.field;
        EXPECT_EQ(f->DataType(), c.type) << c.field;
        if (c.size) {
            EXPECT_EQ(f->Size(), c.size) << c.field;
        }
    }
    // Cas, a DateTime field, formats as day-first date and time.
    EXPECT_EQ(ds->FieldByName("Cas")->AsString(), "10.03.2026 09:00:00");
    // cast(x as float) produces a Float field, while the uncast y keeps its BCD type.
    auto h = query("select *,cast(x as float) xf from loggps where uporabnik='9001' and cas>='" + DL + "'");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->FieldByName("xf")->DataType(), FieldType::Float);
    EXPECT_EQ(h->FieldByName("y")->DataType(), FieldType::BCD);
}

// Each statement must give no dataset and a non-empty error text. The poll afterwards still
// returns the three FIX devices, so naprave survives the drop attempt and the service keeps
// answering.
TEST_F(ServiceTemplates, MalformedStatementsAnswerAnErrorAndTheServiceGoesOn)
{
    const char *bad[] = {
        "select naprave.* from naprave where ",             // both filters empty
        "select * from nosuchtable",
        "select * from loggps where cas>'not a date'",
        "select top 100 id from msgin where  msgdevice in () ",
        "delete from naprave",                              // not a query
        "select * from naprave; drop table naprave",
    };
    for (const char *sql : bad) {
        QString err;
        EXPECT_FALSE(query(QString::fromLatin1(sql), &err)) << sql;
        EXPECT_FALSE(err.isEmpty()) << sql;
    }
    auto ds = query("select naprave.* from naprave where " + F);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 3);
}

// Login answers a packet rather than an error, also for bad credentials. Success is one user row
// and failure is an empty dataset.
TEST_F(ServiceTemplates, LoginAndFileUpload)
{
    QByteArray data;
    QString err;
    m_proxy->LoginFlotar("demo", "demo", "FlotarVer=1\r\nComputerName=test\r\n", data, err);
    ASSERT_TRUE(err.isEmpty());
    TClientDataSet user;
    ASSERT_TRUE(user.LoadFromPacket(data));
    ASSERT_EQ(user.RecordCount(), 1);
    EXPECT_EQ(user.FieldByName("kodanar")->AsString(), "DEMO01");
    EXPECT_EQ(user.FieldByName("prtID")->AsInteger(), 1);
    // The t field comes back as FixedChar.
    EXPECT_EQ(user.FieldByName("t")->DataType(), FieldType::FixedChar);
    // A wrong password, an empty password, empty credentials and an unknown user all give an empty
    // error and zero rows.
    for (const auto &[un, pw] : {std::pair{"demo", "wrong"}, {"demo", ""}, {"", ""}, {"nobody", "demo"}}) {
        m_proxy->LoginFlotar(un, pw, "", data, err);
        ASSERT_TRUE(err.isEmpty());
        TClientDataSet none;
        ASSERT_TRUE(none.LoadFromPacket(data));
        EXPECT_EQ(none.RecordCount(), 0) << un << "/" << pw;
    }

    // An upload answers "" on success and stores the bytes unchanged as the only file in uploads.
    // The partner "-1" and an empty body each answer a non-empty message.
    const QByteArray file = "opis;naslov\r\nTočka;Cesta 1\r\n";
    EXPECT_EQ(m_proxy->PostFile(file, "1"), "");
    const QStringList stored = QDir(s_dir->filePath("uploads")).entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    QFile f(QDir(s_dir->filePath("uploads")).filePath(stored[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), file);
    EXPECT_FALSE(m_proxy->PostFile(file, "-1").isEmpty());
    EXPECT_FALSE(m_proxy->PostFile(QByteArray(), "1").isEmpty());
}

// Refused computations answer false with an error text: an unknown device, input "3", and a prelom
// that is not a number.
TEST_F(ServiceTemplates, ComputationsRefuseWhatTheyCannotDo)
{
    QString err;
    EXPECT_FALSE(m_proxy->GetPostanki("nosuch", fixtureDayCount(), fixtureDayCount(), err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(m_proxy->GetDigitalIN("9001", fixtureDayCount(), "3", "", err));
    EXPECT_FALSE(m_proxy->GetEfektivnost("9001", fixtureDayCount(), "prelom=abc", err));
    // a day without data computes to nothing, successfully
    EXPECT_TRUE(m_proxy->GetPostanki("9003", fixtureDayCount(), fixtureDayCount(), err));
    auto ds = query("select * from logpst where uporabnik='9003'");
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 0);
    // operations the client never calls
    EXPECT_THROW(m_proxy->ChangeIdName("1", "2"), remoting::ServiceError);
}

// The rules injected into the running service, and how each one reaches the client.
TEST_F(ServiceTemplates, InjectedFaultsReachTheClient)
{
    FaultPlan &faults = s_service->faults();
    QByteArray data;
    QString err;
    const QString poll = "select naprave.* from naprave where " + F;

    // The text after "error=" becomes the client's error string, and @1 limits the rule to one
    // call.
    ASSERT_TRUE(faults.add("GetSqlDataClt:error=Timeout expired@1"));
    m_proxy->GetSqlDataClt("x", poll, data, err);
    EXPECT_EQ(err, "Timeout expired");

    // "short=3" cuts the reply packet to 3 bytes without an error.
    ASSERT_TRUE(faults.add("GetSqlDataClt:short=3@1"));
    m_proxy->GetSqlDataClt("x", poll, data, err);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(data.size(), 3);

    // "code=7" replaces ExecSQL's result once, and the next call answers 0 again.
    ASSERT_TRUE(faults.add("ExecSQL:code=7@1"));
    EXPECT_EQ(exec("update web set opis='x' where un='nobody'"), 7);
    EXPECT_EQ(exec("update web set opis='x' where un='nobody'"), 0);

    // "exception=" is raised on the client as ServiceError.
    ASSERT_TRUE(faults.add("GetPostanki:exception=Server busy@1"));
    EXPECT_THROW(m_proxy->GetPostanki("9001", fixtureDayCount(), fixtureDayCount(), err), remoting::ServiceError);

    // The part after ~ ties the rule to the statement, here one reading loggps. The read timeout
    // is cut to 150 ms so the client gives up with TimeoutError. endDelays then frees the server's
    // call, which is still waiting.
    ASSERT_TRUE(faults.add("GetSqlDataClt~loggps:delay=600000@1")); // answered only after the time-out
    m_channel->setReadTimeout(150);
    EXPECT_THROW(m_proxy->GetSqlDataClt("x", "select top 1 * from loggps", data, err), remoting::TimeoutError);
    m_channel->setReadTimeout(60000);
    faults.endDelays();

    // A "drop" rule without @ stays in force until clear(), and the client sees TransportError.
    // Once the rules are cleared, the full reply is longer than the 3 bytes above.
    ASSERT_TRUE(faults.add("GetSqlDataClt:drop"));
    EXPECT_THROW(m_proxy->GetSqlDataClt("x", poll, data, err), remoting::TransportError);
    faults.clear();
    m_proxy->GetSqlDataClt("x", poll, data, err);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_GT(data.size(), 3);
    // The update still runs although its answer is lost, so the row with opis='dropped' exists
    // afterwards.
    ASSERT_TRUE(faults.add("ExecSQL:drop@1"));   // the statement runs, its answer is lost
    EXPECT_THROW(exec("update web set opis='dropped' where un='demo'"), remoting::TransportError);
    auto dropped = query("select * from web where opis='dropped'");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->RecordCount(), 1);

    // the control request of a loopback service sets the same rules
    remoting::TService0_Proxy raw(m_message, *m_channel);
    remoting::OperationInfo setFault{"SetFault", {{"Spec", remoting::TypeTag::String, remoting::ParamDir::In}},
                                     remoting::TypeTag::String};
    EXPECT_EQ(std::get<QString>(raw.call(setFault, {QString("ExecSQL:code=-5@1")})[0]), "");
    EXPECT_EQ(exec("update web set opis='x' where un='nobody'"), -5);
    EXPECT_FALSE(std::get<QString>(raw.call(setFault, {QString("nonsense")})[0]).isEmpty());
}

// A held answer carries the data as it was when the query ran, not as it is when the answer is
// released.
TEST_F(ServiceTemplates, AHeldAnswerTellsOfTheDataBeforeWhatCameMeanwhile)
{
    FaultPlan &faults = s_service->faults();
    const QString sql = "select opis from naprave where idnaprava='9002'";
    // Sets a known value before the query runs.
    ASSERT_EQ(exec("update naprave set opis='prej' where idnaprava='9002'"), 0);
    ASSERT_TRUE(faults.add("GetSqlDataClt~idnaprava='9002':hold=600000@1"));
    QByteArray held;
    QString heldErr;
    // The held call runs on its own thread and connection, so this thread can keep working while
    // that call is blocked.
    std::thread late([&] {
        remoting::BinMessage message(false);
        remoting::TcpChannel channel("127.0.0.1", s_port);
        channel.setReadTimeout(60000);
        remoting::CoService0::Create(message, channel)->GetSqlDataClt("x", sql, held, heldErr);
    });
    // The query has run when its answer is held; the write comes after it.
    QDeadlineTimer ceiling(60000);
    // Polls until the service reports one held answer. That is when the query has already read
    // 'prej'.
    while (faults.held() == 0 && !ceiling.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(faults.held(), 1);
    // The write and a fresh query go through while the held one waits. The held count stays at 1,
    // so the hold blocks only the call that took the rule.
    EXPECT_EQ(exec("update naprave set opis='potem' where idnaprava='9002'"), 0);
    auto now = query(sql);
    ASSERT_TRUE(now);
    EXPECT_EQ(rowsText(*now, "opis"), "potem");
    EXPECT_EQ(faults.held(), 1);
    // Releasing the hold lets the thread finish. Its packet still shows 'prej', the value from
    // before the update.
    faults.endHolds();
    late.join();
    EXPECT_EQ(faults.held(), 0);
    ASSERT_TRUE(heldErr.isEmpty()) << heldErr.toStdString();
    TClientDataSet before;
    ASSERT_TRUE(before.LoadFromPacket(held));
    EXPECT_EQ(rowsText(before, "opis"), "prej");
    // The rule was used once; the next call answers at once.
    now = query(sql);
    ASSERT_TRUE(now);
    EXPECT_EQ(rowsText(*now, "opis"), "potem");
    // A negative hold time is rejected by the parser.
    EXPECT_FALSE(FaultPlan().add("GetSqlDataClt:hold=-1"));
}

// A test lets a delayed or held call go once it sees the rule taken; the
// call's thread may not be waiting yet. The gap between the take and the wait
// is held open here until the release has come: the wait still ends at once.
TEST_F(ServiceTemplates, AReleaseBetweenTheTakeAndTheWaitEndsIt)
{
    // Each case pairs a rule with the FaultPlan member function that releases it.
    FaultPlan &faults = s_service->faults();
    const struct { const char *rule; void (FaultPlan::*release)(); } cases[] = {
        {"GetSqlDataClt~idnaprava='9003':delay=600000@1", &FaultPlan::endDelays},
        {"GetSqlDataClt~idnaprava='9003':hold=600000@1", &FaultPlan::endHolds},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        std::mutex m;
        std::condition_variable cv;
        bool taken = false, released = false;
        // The hook runs after a call takes a rule. A plan left empty by the @1 rule marks the
        // taking call, and any other call returns at once. The taking call then blocks, so the
        // release lands in the gap before it starts waiting.
        faults.setAfterTake([&] {
            std::unique_lock<std::mutex> l(m);
            if (!faults.isEmpty() || taken)
                return; // not the call that took the rule
            taken = true;
            cv.notify_all();
            cv.wait(l, [&] { return released; });
        });
        ASSERT_TRUE(faults.add(c.rule));
        QByteArray data;
        QString err;
        std::atomic<bool> answered{false};
        // The call runs on its own connection with a read timeout far beyond the generous ceiling
        // below.
        std::thread call([&] {
            remoting::BinMessage message(false);
            remoting::TcpChannel channel("127.0.0.1", s_port);
            channel.setReadTimeout(120000);
            remoting::CoService0::Create(message, channel)
                ->GetSqlDataClt("x", "select opis from naprave where idnaprava='9003'", data, err);
            answered = true;
        });
        {
            // Waits up to 60 s for the hook to report that the rule was taken.
            std::unique_lock<std::mutex> l(m);
            ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(60), [&] { return taken; }));
        }
        (faults.*c.release)();
        {
            std::lock_guard<std::mutex> l(m);
            released = true;
        }
        cv.notify_all();
        // Not the rule's 600 s: a generous ceiling, then the call must be answered.
        QDeadlineTimer ceiling(60000);
        // Polls for the answer well within the rule's 600 s.
        while (!answered && !ceiling.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(answered);
        // A second release in case the first was missed, so join() does not hang.
        if (!answered) // let the thread go before it is joined
            (faults.*c.release)();
        call.join();
        // Removes the hook before the next case or test.
        faults.setAfterTake({});
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
}

TEST(ServiceDemo, SimulatorMovesTheFleet)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.filePath("d.db")));
    DemoOptions demo;
    // Demo data is filled up to 11.03.2026 10:00.
    demo.now = toDayCount(naive(QDate(2026, 3, 11), QTime(10, 0)));
    ASSERT_TRUE(fillDemo(db, demo));
    ResultSet before, after;
    ASSERT_TRUE(db.select("SELECT count(*), max(cas) FROM loggps", {}, before));
    Simulator sim(db);
    // The demo's alarm rule (1003, input 2 at 1) fires at once: the input
    // rises with event code 3 at the first step, and only then.
    const double second = 1.0 / 86400;
    // stepTo returns the number of rows it wrote, which is checked against the table's growth
    // below.
    int written = sim.stepTo(demo.now + 5 * second);
    ResultSet rise;
    ASSERT_TRUE(db.select("SELECT count(*) FROM loggps WHERE uporabnik='1003' AND fakt2=3 AND izhod2=1 AND cas>?1",
                          {demo.now + 4.5 * second}, rise));
    EXPECT_EQ(rise.rows[0][0].toInt(), 1);
    // Steps on to ten minutes after the start, 10/1440 of a day. There is still only one rise
    // between 4.5 s and 60 s, so the rule fires once.
    written += sim.stepTo(demo.now + 10.0 / 1440);
    ASSERT_TRUE(db.select("SELECT count(*) FROM loggps WHERE uporabnik='1003' AND fakt2=3 AND cas>?1 AND cas<?2",
                          {demo.now + 4.5 * second, demo.now + 60 * second}, rise));
    EXPECT_EQ(rise.rows[0][0].toInt(), 1);
    EXPECT_GT(written, 20);
    ASSERT_TRUE(db.select("SELECT count(*) FROM loggps", {}, after));
    EXPECT_EQ(after.rows[0][0].toLongLong(), before.rows[0][0].toLongLong() + written);
    ResultSet states;
    // Counts the devices whose state time moved past the start.
    ASSERT_TRUE(db.select("SELECT count(*) FROM naprave WHERE Cas > ?1", {demo.now}, states));
    EXPECT_GE(states.rows[0][0].toLongLong(), 9);  // all but the reserve, the silent bus and the stale one
    ResultSet history;
    // Twelve devices have history, each with over 100 fixes and an earliest fix at least a day
    // before the start.
    ASSERT_TRUE(db.select("SELECT uporabnik, count(*), min(cas) FROM loggps GROUP BY uporabnik", {}, history));
    ASSERT_EQ(history.rows.size(), 12);
    for (const auto &r : history.rows) {
        EXPECT_GT(r[1].toLongLong(), 100) << r[0].toString().toStdString();  // a full day and more of fixes
        EXPECT_LE(r[2].toDouble(), demo.now - 1);
    }
}

// Four clients on their own connections. Threads 0 to 2 poll and thread 3 writes.
TEST_F(ServiceTemplates, ConcurrentClientsAreServedSafely)
{
    // connection threads of the server share the database with a writer
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Even threads build their message with true and odd threads with false.
            remoting::BinMessage message(t % 2 == 0);
            remoting::TcpChannel channel("127.0.0.1", s_port);
            auto proxy = remoting::CoService0::Create(message, channel);
            for (int i = 0; i < 15; ++i) {
                QByteArray data;
                QString err;
                // The writer changes only dv of 9002, which leaves the FIX filter's three rows
                // unchanged. Each poll can therefore expect exactly 3 rows whatever the timing.
                if (t == 3) {
                    if (proxy->ExecSQL("x", "update naprave set dv=" + QString::number(i) + " where idnaprava='9002'") != 0)
                        ++failures;
                    continue;
                }
                proxy->GetSqlDataClt("x", "select naprave.* from naprave where " + F, data, err);
                TClientDataSet ds;
                // A failure is an error text, a packet that does not load, or a row count other
                // than 3.
                if (!err.isEmpty() || !ds.LoadFromPacket(data) || ds.RecordCount() != 3)
                    ++failures;
            }
        });
    }
    // All threads are joined before the shared counter is read.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
