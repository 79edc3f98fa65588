#include <gtest/gtest.h>

#include "database.h"
#include "datetime.h"
#include "replypacket.h"
#include "sqldialect.h"

#include <QTemporaryDir>

using namespace flotar;
using namespace flotar::service;

namespace {

QString days(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0)
{
    return QString::number(toDayCount(naive(QDate(y, m, d), QTime(hh, mi, ss))), 'g', 17);
}

} // namespace

TEST(Dialect, Translations)
{
    const struct { QString in, out; } cases[] = {
        // top n, also with distinct and parentheses; the limit goes after order by
        {"select top 70 datum from statusr where skupaj>0 order by datum desc",
         "select datum from statusr where skupaj>0 order by datum desc LIMIT 70"},
        {"SELECT DISTINCT TOP (5) uporabnik FROM loggps", "SELECT DISTINCT uporabnik FROM loggps LIMIT 5"},
        // top in each arm of a union; the final order by stays on the whole union
        {"select top 100 id,msgtime from msgin where 1=1 union select top 100 id,msgtime from msgout "
         "where 1=1 order by msgtime desc",
         "SELECT * FROM (select id,msgtime from msgin where 1=1 LIMIT 100) union SELECT * FROM (select id,msgtime "
         "from msgout where 1=1 LIMIT 100) order by msgtime desc"},
        // top inside a sub-select
        {"select * from naprave where idnaprava in (select top 2 uporabnik from loggps)",
         "select * from naprave where idnaprava in (select uporabnik from loggps LIMIT 2)"},
        // day-first date literals with date-time columns, both sides, every form
        {"select * from loggps where cas>'10.12.26' and cas<='11.12.26'",
         "select * from loggps where cas>" + days(2026, 12, 10) + " and cas<=" + days(2026, 12, 11)},
        {"select * from loggps where cas>'10.12.2026 14:03:20'",
         "select * from loggps where cas>" + days(2026, 12, 10, 14, 3, 20)},
        {"select * from logpst where '5.3.2024' <= datum", "select * from logpst where " + days(2024, 3, 5) + " <= datum"},
        {"delete from statusr where uporabnik='12' and datum='05.03.2024'",
         "delete from statusr where uporabnik='12' and datum=" + days(2024, 3, 5)},
        {"select * from loggps where loggps.cas >= '1.1.2010'", "select * from loggps where loggps.cas >= " + days(2010, 1, 1)},
        // a text column compared with a date-looking text is left alone
        {"select * from loggps where uporabnik='01.02.03'", "select * from loggps where uporabnik='01.02.03'"},
        // a date-time column of another table does not count
        {"select * from web where cas='10.12.26'", "select * from web where cas='10.12.26'"},
        // date parts become texts for the registered functions
        {"select * from loggps where datepart(hh,cas)>=16", "select * from loggps where datepart('hh',cas)>=16"},
        {"select cast(dateadd(ss,ptrajanje,cas) as float) from logpst",
         "select cast(dateadd('ss',ptrajanje,cas) as float) from logpst"},
        // cast to a text of n characters
        {"select * from web where cast(email as varchar(50)) = 'a@b.si' ",
         "select * from web where substr(CAST(email AS TEXT),1,50) = 'a@b.si'"},
        {"select cast(x as datetime) d from loggps", "select flotar_todate(x) d from loggps"},
        // bracketed identifiers, one trailing semicolon
        {"select [opis] from naprave;", "select \"opis\" from naprave"},
        // quotes inside a literal survive
        {"update web set opis='O''Brien' where un='x'", "update web set opis='O''Brien' where un='x'"},
    };
    for (const auto &c : cases) {
        const Translation t = translateSql(c.in);
        EXPECT_TRUE(t.ok()) << c.in.toStdString() << " -> " << t.error.toStdString();
        EXPECT_EQ(t.sql.toStdString(), c.out.toStdString());
    }
}

TEST(Dialect, Refusals)
{
    const char *cases[] = {
        "select * from loggps where cas>'32.13.26'",                   // no such date
        "select * from loggps where cas>'yesterday'",                  // not a date
        "select * from msgin where msgdevice in () ",                  // empty list
        "select * from naprave; delete from naprave",                   // second statement
        "select * from naprave where (opis='a'",                        // unbalanced
        "select * from naprave where opis='a",                          // unclosed quote
        "select top 10 percent * from naprave",                         // percent
        "select top x * from naprave",                                  // no number
        "   ",                                                           // nothing
    };
    for (const char *c : cases) {
        const Translation t = translateSql(QString::fromLatin1(c));
        EXPECT_FALSE(t.ok()) << c << " -> " << t.sql.toStdString();
        EXPECT_TRUE(t.sql.isEmpty());
    }
}

TEST(Dialect, ComputedColumnTypes)
{
    const Translation t = translateSql(
        "select *, (konec-start) as trajanje, dv*3.5 as dvf, cast(x as float) xf, cast(email as varchar(50)) em, "
        "dateadd(ss,10,cas) t2 from pst2");
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    EXPECT_EQ(t.columnTypes.value("trajanje"), "datetime");
    EXPECT_EQ(t.columnTypes.value("xf"), "float");
    EXPECT_EQ(t.columnTypes.value("em"), "varchar(50)");
    EXPECT_EQ(t.columnTypes.value("t2"), "datetime");
    EXPECT_FALSE(t.columnTypes.contains("dvf"));  // typed from its values
}

TEST(Dialect, LikeFunction)
{
    // through a database: the registered like() ignores case for every letter
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.filePath("l.db")));
    const struct { const char *text, *pattern; bool match; } cases[] = {
        {"Dunajska cesta 1", "%dunajska%", true}, {"ČRNUČE", "črn%", true}, {"abc", "a_c", true},
        {"abc", "a_", false}, {"", "%", true}, {"aaa", "%a%a%a%a%", false}, {"50% off", "50!%%", true},
    };
    for (const auto &c : cases) {
        ResultSet rs;
        const QString sql = QString::fromUtf8(c.pattern).contains('!') ? "SELECT ?1 LIKE ?2 ESCAPE '!'" : "SELECT ?1 LIKE ?2";
        ASSERT_TRUE(db.select(sql, {QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)}, rs));
        EXPECT_EQ(rs.rows[0][0].toInt(), c.match ? 1 : 0) << c.text << " like " << c.pattern;
    }
    // a long text against many wildcards: a backtracking matcher would never
    // finish here (the test's time limit catches it)
    ResultSet rs;
    ASSERT_TRUE(db.select("SELECT ?1 LIKE ?2", {QString(20000, 'a'), QString("%a").repeated(200) + "b"}, rs));
    EXPECT_EQ(rs.rows[0][0].toInt(), 0);
}

TEST(Dialect, ClientStatementsStayInsideTheDatabase)
{
    // what a client sends may read and change rows, not reach other files
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.filePath("s.db")));
    const QString other = dir.filePath("other.db");
    for (const QString &sql : {"attach database '" + other + "' as x", "vacuum into '" + other + "'",
                               QString("pragma writable_schema=1"), QString("detach database main")}) {
        QString err;
        EXPECT_FALSE(db.execute(sql, &err)) << sql.toStdString();
        EXPECT_FALSE(err.isEmpty()) << sql.toStdString();
        EXPECT_FALSE(QFile::exists(other)) << sql.toStdString();
    }
    ResultSet rs;
    EXPECT_FALSE(db.query("pragma table_info(web)", rs));
    EXPECT_TRUE(db.execute("update web set opis='x' where un='nobody'"));
    EXPECT_TRUE(db.query("select count(*) n from web", rs));
}

TEST(Dialect, DateAddFarOutOfRangeIsAnError)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.filePath("d.db")));
    for (const char *sql : {"select dateadd(yy, 9000000000, 45000.5) x", "select dateadd(mm, -3000000000, 45000.5) x",
                            "select dateadd(qq, 1000, 1e12) x"}) {
        ResultSet rs;
        QString err;
        EXPECT_FALSE(db.query(QString::fromLatin1(sql), rs, &err)) << sql;
        EXPECT_TRUE(err.contains("out of range")) << sql << ": " << err.toStdString();
    }
    ResultSet rs;
    ASSERT_TRUE(db.query("select dateadd(yy, 1, 45000.5) x", rs));
    EXPECT_GT(rs.rows[0][0].toDouble(), 45365.0);
}

// A query's reply is written straight from the statement, a long one on two
// threads: the packet is byte for byte the one built from the whole result,
// also when a late row holds a text too wide for its column's length prefix
// (the reply is then built the slow way) and for columns typed by their values.
TEST(Dialect, StreamedRepliesAreTheSameBytes)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.filePath("s.db")));
    ASSERT_TRUE(db.transaction([&] {
        for (int i = 0; i < 5000; ++i)
            if (!db.run("INSERT INTO loggps (uporabnik,cas,y,x,dv,kraj1,kraj2,izhod1) VALUES ('B1',?1,?2,14.5,?3,?4,?5,?6)",
                        {46000 + i / 86400.0, 46.05 + i * 1e-6, i % 150, QString(100, QChar('a' + i % 26)),
                         i % 7 ? QString::fromUtf8("Celovška cesta %1").arg(i) : QString(), i % 3 ? QVariant(i) : QVariant()}))
                return false;
        return true;
    }));
    const char *const statements[] = {
        "select *,cast(x as float) xf,cast(y as float) yf from loggps where uporabnik='B1' order by cas desc",
        "select top 10 * from loggps order by cas",
        "select cast(kraj1 as varchar(5)) k, dv from loggps",
        "select case when id > 4000 then cast(kraj1||kraj1||kraj1 as varchar(5)) else 'a' end k, dv from loggps",
        "select uporabnik, count(*) n, max(dv) m from loggps group by uporabnik",
        "select id from loggps where 1=0",
    };
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        QByteArray streamed;
        ResultSet rs;
        QString err;
        ASSERT_TRUE(db.queryPacket(sql, streamed, &err)) << err.toStdString();
        ASSERT_TRUE(db.query(sql, rs, &err)) << err.toStdString();
        EXPECT_TRUE(streamed == buildReplyPacket(rs));
    }
}
