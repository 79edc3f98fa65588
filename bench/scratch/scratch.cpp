/*
 * Standalone timing program with its own main: it fills a database file in a temporary folder with
 * 86,400 loggps rows of device B1 for one day, prints the translated history query, its query plan
 * and two whole-result scans, then runs one measuring mode. Environment variables choose that mode
 * in this order: LOAD (decode a packet and copy it into an indexed dataset), NET (a compressed
 * request through a loopback service host), RAW (direct sqlite3 stepping), ONLY_STREAM (packet
 * streaming alone). The first mode that is set returns. When none is set, three rounds time the
 * query, packet building, streaming, framing, decoding, loading and zlib levels. Every result is
 * printed to stdout in milliseconds.
 */
#include "binarypacket.h"
#include "clientdataset.h"
#include "database.h"
#include "datetime.h"
#include "historyfetch.h"
#include "replypacket.h"
#include "sqldialect.h"
#include "service0.h"
#include "trackingservice.h"
#include "wire.h"
#include "binarypacket.h"
#include "channel.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <zlib.h>
#include <sqlite3.h>
using namespace flotar;
int main() {
    QTemporaryDir dir;
    service::Database db;
    db.open(dir.filePath("b.db"));
    const QDate kDay(2025, 12, 10);
    // One row for each second of the day, so row i is stamped i seconds after midnight.
    const int kRows = 86400;
    const double day = toDayCount(kDay);
    // All inserts run inside a single transaction call; its lambda returns true once the loop
    // ends.
    db.transaction([&] {
        for (int i = 0; i < kRows; ++i) {
            // The position spirals out as i grows: at i = 43,200, a is 14.4 and the radius factor
            // 0.3 + 0.5 gives 0.8 of the 0.05 and 0.07 degree amplitudes.
            const double a = i / 3000.0;
            const double lat = 46.05 + 0.05 * std::sin(a) * (0.3 + i / double(kRows));
            const double lon = 14.5 + 0.07 * std::cos(a) * (0.3 + i / double(kRows));
            // Only cas, y, x and dv vary; dv runs 20 to 169 through i % 150, and every other
            // column is the same literal on each row.
            db.run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,y,x,dv,ds,dt,kraj1,kraj2,z,gkx,gky,izhod1,"
                                  "izhod2,stsat) VALUES ('B1',?1,?2,?3,?4,10,1,'Ljubljana','Celovška cesta 12',"
                                  "300,460000,100000,1,0,9)"),
                   {day + i / 86400.0, lat, lon, 20 + (i % 150)});
        }
        return true;
    });
    // The history statement for B1 on the filled day; every mode below runs this same text.
    const QString sql = HistoryStatement(QStringLiteral("B1"), kDay, false, QString());
    { auto tr = service::translateSql(sql); std::printf("%s\n", qPrintable(tr.sql));
      // The last column of each EXPLAIN QUERY PLAN row is SQLite's detail text, so one line is
      // printed for each plan step.
      service::ResultSet rs; db.select("EXPLAIN QUERY PLAN " + tr.sql, {}, rs);
      for (auto &r : rs.rows) std::printf("plan: %s\n", qPrintable(r.last().toString()));
      // count(*) over the subquery times the query without handing back its rows;
      // sum(length(kraj1)) below must also read a text column of each row.
      QElapsedTimer t; t.start(); db.select("SELECT count(*) FROM (" + tr.sql + ")", {}, rs); std::printf("count %.0f ms\n", t.nsecsElapsed()/1e6);
      t.restart(); db.select("SELECT sum(length(kraj1)) FROM (" + tr.sql + ")", {}, rs); std::printf("sum %.0f ms\n", t.nsecsElapsed()/1e6);
    }
    if (qEnvironmentVariableIsSet("LOAD")) {
        // LOAD: the packet is produced once, then four passes time decoding, loading into src,
        // preparing czg and copying the rows.
        QByteArray pkt; QString err; db.queryPacket(sql, pkt, &err);
        TClientDataSet src, czg;
        for (int k = 0; k < 4; ++k) {
            QElapsedTimer t; t.start();
            // The decoded DataPacket is only timed; nothing else reads it.
            DataPacket p; decodeBinaryPacket(pkt, p, &err);
            qint64 a = t.nsecsElapsed(); t.restart();
            src.Close(); src.LoadFromPacket(pkt);
            qint64 b = t.nsecsElapsed(); t.restart();
            // Structure and the cas index are set up only while czg is inactive, so the first
            // pass's "empty" figure also holds this setup.
            if (!czg.Active()) { czg.CopyStructure(src); czg.AddIndex("1", "cas", "cas"); czg.SetIndexName("1"); }
            // With OLD set, czg is emptied and its change log merged before rows are appended;
            // without it, ReplaceRowsFrom takes the rows straight in.
            if (qEnvironmentVariableIsSet("OLD")) { czg.EmptyDataSet(); czg.MergeChangeLog(); }
            qint64 c = t.nsecsElapsed(); t.restart();
            if (qEnvironmentVariableIsSet("OLD")) czg.AppendRowsFrom(src, 0); else czg.ReplaceRowsFrom(src, 0);
            qint64 d = t.nsecsElapsed(); t.restart();
            std::printf("decode %.0f load %.0f empty %.0f append %.0f\n", a/1e6, b/1e6, c/1e6, d/1e6);
        }
        return 0;
    }
    if (qEnvironmentVariableIsSet("NET")) {
        // NET: the service wraps the filled database and the host listens on the port that each
        // pass's new channel connects to.
        service::TrackingService svc(db); service::ServiceHost host(svc); host.listen();
        for (int k = 0; k < 4; ++k) {
            remoting::TcpChannel ch("127.0.0.1", host.port());
            remoting::Message m; m.operation = "GetSqlDataClt"; m.params = {{"Usr", QString("a")}, {"Sql", sql}, {"Data", QByteArray()}};
            QElapsedTimer t; t.start();
            // The first figure covers encoding the compressed request and the whole dispatch; the
            // reply frame is decoded separately.
            QByteArray rf = remoting::encodeFrame(m, true);
            QByteArray frame = ch.dispatch(rf);
            qint64 a = t.nsecsElapsed(); t.restart();
            remoting::Message r = remoting::decodeFrame(frame);
            qint64 b = t.nsecsElapsed(); t.restart();
            // Assigning an empty Message releases the decoded reply, and the third figure times
            // that release.
            r = remoting::Message();
            qint64 c = t.nsecsElapsed();
            std::printf("dispatch %.0f decode %.0f free %.0f\n", a/1e6, b/1e6, c/1e6);
        }
        return 0;
    }
    if (qEnvironmentVariableIsSet("RAW")) {
        // RAW opens the same database file directly through the sqlite3 C API, bypassing the
        // service layer.
        sqlite3 *h = nullptr; sqlite3_open_v2(dir.filePath("b.db").toUtf8(), &h, SQLITE_OPEN_READWRITE, nullptr);
        // mmap_size is 1 GiB; a negative cache_size is read by SQLite as KiB, so -65536 is 64 MiB
        // of cache.
        if (qEnvironmentVariableIsSet("MMAP")) sqlite3_exec(h, "PRAGMA mmap_size=1073741824", 0, 0, 0);
        if (qEnvironmentVariableIsSet("CACHE")) sqlite3_exec(h, "PRAGMA cache_size=-65536", 0, 0, 0);
        auto tr = service::translateSql(sql);
        // SEQ and NOSTAR replace the translated history SQL: one scans all of loggps by rowid with
        // two float casts, the other selects only id.
        if (qEnvironmentVariableIsSet("SEQ")) tr.sql = "select *,cast(x as float) xf,cast(y as float) yf from loggps where rowid > 0 order by rowid desc";
        if (qEnvironmentVariableIsSet("NOSTAR")) tr.sql = "select id from loggps where cas>=46001 and cas<46002 and uporabnik='B1' order by cas desc";
        // The four passes add work per row: k = 0 only steps, k = 1 adds column types, k = 2 reads
        // sqlite3_value types, and k = 3 also adds the float values.
        for (int k = 0; k < 4; ++k) {
            // Each pass prepares its own statement and finalizes it after printing, so no pass
            // reuses another's cursor state.
            sqlite3_stmt *st; sqlite3_prepare_v2(h, tr.sql.toUtf8(), -1, &st, nullptr);
            QElapsedTimer t; t.start(); long sum = 0; int nc = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) { if (k >= 1) for (int i = 0; i < nc; ++i) { if (k == 1) sum += sqlite3_column_type(st, i); else { sqlite3_value *v = sqlite3_column_value(st, i); sum += sqlite3_value_type(v); if (k==3 && sqlite3_value_type(v) == SQLITE_FLOAT) sum += (long)sqlite3_value_double(v);} } }
            std::printf("raw k=%d %.0f ms %ld\n", k, t.nsecsElapsed()/1e6, sum); sqlite3_finalize(st);
        }
        return 0;
    }
    // ONLY_STREAM times eight streamed queryPacket calls and nothing else.
    if (qEnvironmentVariableIsSet("ONLY_STREAM")) { for (int k = 0; k < 8; ++k) { QElapsedTimer t; t.start(); QByteArray pkt; QString err; db.queryPacket(sql, pkt, &err); std::printf("stream %.0f\n", t.nsecsElapsed()/1e6);} return 0; }
    // Default mode: three rounds, each timing the query into a ResultSet, building a packet from
    // it and streaming a packet directly.
    for (int rep = 0; rep < 3; ++rep) {
        QElapsedTimer t; t.start();
        service::ResultSet rs; QString err;
        db.query(sql, rs, &err);
        qint64 tq = t.nsecsElapsed(); t.restart();
        QByteArray pkt0 = service::buildReplyPacket(rs);
        qint64 tp = t.nsecsElapsed(); t.restart();
        QByteArray pkt; db.queryPacket(sql, pkt, &err);
        qint64 ts = t.nsecsElapsed(); t.restart();
        // same=1 means the streamed packet is byte for byte equal to the one built from the
        // ResultSet.
        std::printf("stream %.0f ms same=%d\n", ts/1e6, int(pkt == pkt0));
        remoting::Message m; m.kind = remoting::MessageKind::Reply; m.operation = "GetSqlDataClt";
        m.params = {{"Data", pkt}, {"err", QString()}};
        // encodeBody and the compressed encodeFrame are timed separately, so framing cost shows
        // apart from body encoding.
        QByteArray body = remoting::encodeBody(m);
        qint64 tb = t.nsecsElapsed(); t.restart();
        QByteArray frame = remoting::encodeFrame(m, true);
        qint64 tf = t.nsecsElapsed(); t.restart();
        remoting::Message back = remoting::decodeFrame(frame);
        qint64 td = t.nsecsElapsed(); t.restart();
        TClientDataSet ds; ds.LoadFromPacket(pkt);
        qint64 tl = t.nsecsElapsed();
        // compressBound gives the largest output zlib can produce; compress2 shrinks cap to the
        // real compressed length, printed in units of 1,000 bytes for levels 1 to 3.
        for (int lvl : {1, 2, 3}) { t.restart(); uLongf cap = compressBound(pkt.size()); QByteArray o(cap, Qt::Uninitialized);
          compress2((Bytef*)o.data(), &cap, (const Bytef*)pkt.constData(), pkt.size(), lvl); std::printf("lvl%d %.0f ms %lu KB\n", lvl, t.nsecsElapsed()/1e6, cap/1000); }
        // Sizes are divided by 1,000,000, so a packet under 1 MB prints as 0 MB.
        std::printf("rows=%d query %.0f ms, packet %.0f ms (%lld MB), body %.0f ms, frame(deflate) %.0f ms (%lld MB), decodeFrame %.0f ms, load %.0f\n",
            int(rs.rows.size()), tq/1e6, tp/1e6, (long long)pkt.size()/1000000, tb/1e6, tf/1e6, (long long)frame.size()/1000000, td/1e6, tl/1e6);
    }
}
