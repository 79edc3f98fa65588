/*
 * Gives service tests one TrackingService shared by the whole suite, backed by a temporary
 * database holding a day of demo data and the hand-made fleet of devices 9001 to 9003. The
 * database, service and host are made once in SetUpTestSuite and torn down in reverse order. Each
 * test gets a fresh channel and proxy, and its injected faults are cleared first. The query and
 * exec helpers call through that proxy as a client would, so results pass over the wire format.
 */
#pragma once
// A service on an ephemeral loopback port with the demo fleet plus a small
// hand-made fixture whose expected results are known, and a proxy on it.
#include "clientdataset.h"
#include "database.h"
#include "datetime.h"
#include "demodata.h"
#include "service0.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace flotar::service::testing {

// The fixture's day: Tuesday 10 March 2026.
inline QDate fixtureDay() { return QDate(2026, 3, 10); }
// The fixture day as a day count, the same unit as loggps.cas and naprave.Cas.
inline double fixtureDayCount() { return toDayCount(fixtureDay()); }

// One GPS row of device 9001 on the fixture day.
struct FixRow
{
    // Time of day as hh:mm:ss; the row is stored on fixtureDay at this time.
    const char *time;
    double dv, ds;
    int izhod1, izhod2, anal1, fakt2;
    double temp;
};

// Stops: START 07:00 (standing until 07:10), POSTANEK 07:30-08:00, a short
// standstill 08:20-08:22 that is no stop, KONEC 08:40 (standing until 09:00).
inline const FixRow kFixRows[] = {
    {"07:00:00", 0, 0, 0, 0, 0, 0, 5},      {"07:05:00", 0, 0, 0, 0, 230, 0, 5},
    {"07:10:00", 50, 400, 1, 0, 500, 1, 6}, {"07:15:00", 60, 4000, 1, 0, 520, 0, 6},
    {"07:20:00", 55, 4500, 1, 0, 510, 0, 6}, {"07:25:00", 40, 4200, 1, 0, 480, 0, 7},
    {"07:30:00", 0, 300, 0, 0, 0, 1, 7},     {"07:40:00", 0, 0, 0, 1, 0, 2, 7},
    {"07:50:00", 0, 0, 0, 0, 0, 2, 8},       {"08:00:00", 45, 600, 1, 0, 450, 1, 8},
    {"08:10:00", 70, 9000, 1, 0, 600, 0, 8}, {"08:20:00", 0, 800, 1, 0, 230, 0, 9},
    {"08:22:00", 30, 200, 1, 0, 400, 0, 9},  {"08:30:00", 50, 3000, 1, 0, 470, 0, 9},
    {"08:40:00", 0, 500, 0, 0, 0, 1, 10},    {"08:50:00", 0, 0, 0, 0, 0, 0, 10},
    {"09:00:00", 0, 0, 0, 0, 0, 0, 10},
};

class ServiceFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_db = new Database;
        QString err;
        ASSERT_TRUE(s_db->open(s_dir->filePath("t.db"), &err)) << err.toStdString();
        DemoOptions demo;
        // Demo data runs up to noon of the day after the fixture day, with one day of history.
        demo.now = toDayCount(naive(QDate(2026, 3, 11), QTime(12, 0)));
        demo.historyDays = 1;
        ASSERT_TRUE(fillDemo(*s_db, demo, &err)) << err.toStdString();
        ASSERT_TRUE(addFixture(*s_db, &err)) << err.toStdString();
        ServiceConfig cfg;
        cfg.uploadDir = s_dir->filePath("uploads");
        cfg.controlOperation = true;
        // The service holds the database and the host holds the service, so TearDownTestSuite
        // deletes the host first and the directory last.
        s_service = new TrackingService(*s_db, cfg);
        s_host = new ServiceHost(*s_service);
        s_port = s_host->listen();
    }
    static void TearDownTestSuite()
    {
        delete s_host;
        delete s_service;
        delete s_db;
        delete s_dir;
        s_host = nullptr;
    }

    void SetUp() override
    {
        // Clears faults left by an earlier test, so an injected fault only hits the test that
        // added it.
        s_service->faults().clear();
        m_channel = std::make_unique<remoting::TcpChannel>(QStringLiteral("127.0.0.1"), s_port);
        m_channel->setReadTimeout(60000); // a hang guard
        // The proxy is made over this test's message and channel. Declaring it after both means it
        // is destroyed before them.
        m_proxy = remoting::CoService0::Create(m_message, *m_channel);
    }

    static bool addFixture(Database &db, QString *err)
    {
        const double day = fixtureDayCount();
        // The inserts are chained with &&, so the first failure skips the rest and leaves its text
        // in err. Device 9001's Cas is day + 9/24, which is 09:00, the time of the last GPS row.
        // Device 9002 belongs to FIX only through kodanar1.
        bool ok = db.run("INSERT INTO naprave (idnaprava,kodanar,opis,tipnaprave,Cas,wx,wy,dv,stopduration,params) "
                         "VALUES ('9001','FIX','Fiksno vozilo','TELTFM40',?1,14.5,46.05,0,5,'color=255')",
                         {day + 9.0 / 24}, err)
                  && db.run("INSERT INTO naprave (idnaprava,kodanar,kodanar1,opis,tipnaprave) VALUES "
                            "('9002','DRUGI','FIX','Drugo vozilo','TELTFM40')",
                            {}, err)
                  && db.run("INSERT INTO naprave (idnaprava,kodanar,opis,tipnaprave) VALUES "
                            "('9003','FIX','Navigacija','TELTFM42GARMIN')",
                            {}, err)
                  && db.run("INSERT INTO web (opis,un,pw,kodanar,email,status,prtID,goupDrivers) VALUES "
                            "('Fiksni uporabnik','fix','Geslo1','FIX','o''brien@example.com',0,1,'1')",
                            {}, err);
        // Only x moves, by ds/77000 per row: 4000 adds about 0.052 and 0 leaves x in place, so
        // standing rows repeat their position.
        double x = 14.50, y = 46.05;
        for (const FixRow &r : kFixRows) {
            const QTime t = QTime::fromString(QString::fromLatin1(r.time), "hh:mm:ss");
            x += r.ds / 77000.0;
            int gkx, gky;
            // Grid coordinates are derived from the same shifted position, so gkx/gky stay
            // consistent with x and y.
            gridFromWgs84(y, x, gkx, gky);
            // ok && keeps any earlier failure and skips the remaining inserts.
            ok = ok && db.run("INSERT INTO loggps (uporabnik,cas,x,y,dv,ds,izhod1,izhod2,anal1,fakt2,temp,kraj1,kraj2,"
                              "gkx,gky,driverID,driverName,dt) VALUES ('9001',?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,"
                              "'Ljubljana','Dunajska cesta 1',?11,?12,'D901','Janez Novak',300)",
                              {toDayCount(fixtureDay(), t), x, y, r.dv, r.ds, r.izhod1, r.izhod2, r.anal1, r.fakt2,
                               r.temp, gkx, gky},
                              err);
        }
        return ok;
    }

    // GetSqlDataClt through the proxy, loaded as the client loads it.
    std::unique_ptr<TClientDataSet> query(const QString &sql, QString *err = nullptr)
    {
        QByteArray data;
        QString e;
        m_proxy->GetSqlDataClt(QStringLiteral("accesscode"), sql, data, e);
        if (err)
            *err = e;
        // A service error returns null with the text in *err. Otherwise a packet that fails to
        // load is a non-fatal failure, and the partly loaded set is still returned.
        if (!e.isEmpty())
            return nullptr;
        auto ds = std::make_unique<TClientDataSet>();
        QString loadError;
        EXPECT_TRUE(ds->LoadFromPacket(data, &loadError)) << loadError.toStdString() << " for " << sql.toStdString();
        return ds;
    }
    int exec(const QString &sql, const QString &usr = QStringLiteral("accesscode"))
    {
        // Returns ExecSQL's result as it is.
        return m_proxy->ExecSQL(usr, sql);
    }

    // Shared by every test in the suite; set in SetUpTestSuite.
    static inline QTemporaryDir *s_dir = nullptr;
    static inline Database *s_db = nullptr;
    static inline TrackingService *s_service = nullptr;
    static inline ServiceHost *s_host = nullptr;
    static inline quint16 s_port = 0;

    remoting::BinMessage m_message;
    std::unique_ptr<remoting::TcpChannel> m_channel;
    remoting::IService0Ptr m_proxy;
};

} // namespace flotar::service::testing
