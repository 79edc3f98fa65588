#pragma once
// The stand-in tracking service with the demo fleet, in this process, on an
// ephemeral loopback port, logging every call: for tests that link
// flotar_service. statements() reads back the SQL the client sent.
#include "calllog.h"
#include "clientdataset.h"
#include "database.h"
#include "demodata.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

struct StandIn
{
    QTemporaryDir dir;
    flotar::service::Database db;
    std::unique_ptr<flotar::service::CallLog> log;
    std::unique_ptr<flotar::service::TrackingService> svc;
    std::unique_ptr<flotar::service::ServiceHost> host;
    quint16 port = 0;
    QString accessCode;

    // now: the demo's "now" (day count); history: whole days before today.
    StandIn(double now, const QString &code, int historyDays = 1) : accessCode(code)
    {
        QString err;
        EXPECT_TRUE(db.open(dir.filePath(QStringLiteral("t.db")), &err)) << err.toStdString();
        flotar::service::DemoOptions opts;
        opts.now = now;
        opts.historyDays = historyDays;
        EXPECT_TRUE(flotar::service::fillDemo(db, opts, &err)) << err.toStdString();
        flotar::service::ServiceConfig cfg;
        cfg.accessCode = accessCode;
        svc = std::make_unique<flotar::service::TrackingService>(db, cfg);
        log = std::make_unique<flotar::service::CallLog>(logPath());
        svc->setCallLog(log.get());
        host = std::make_unique<flotar::service::ServiceHost>(*svc);
        port = host->listen(QStringLiteral("127.0.0.1"), 0);
    }
    ~StandIn() { host->stop(); }
    QString logPath() const { return dir.filePath(QStringLiteral("calls.log")); }

    // The logged calls of an operation: their parameter text.
    QStringList calls(const QString &operation) const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        const QString tag = QLatin1Char(' ') + operation + QLatin1Char(' ');
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const int at = line.indexOf(tag);
            if (at < 0)
                continue;
            const int end = line.lastIndexOf(QStringLiteral(" ms="));
            out << line.mid(at + tag.size(), end - at - tag.size());
        }
        return out;
    }
    // The statements of GetSqlDataClt that contain part.
    QStringList statements(const QString &part) const
    {
        QStringList out;
        const QString prefix = QStringLiteral("usr=") + accessCode + QStringLiteral(" sql=");
        for (const QString &c : calls(QStringLiteral("GetSqlDataClt")))
            if (c.contains(part))
                out << c.mid(prefix.size());
        return out;
    }
    void addFix(const QString &device, double cas, double lat = 46.05, double lon = 14.5)
    {
        QString err;
        EXPECT_TRUE(db.run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,y,x,dv,ds,kraj1,kraj2) "
                                          "VALUES (?1,?2,?3,?4,12,40,'Ljubljana','Celovška cesta 1')"),
                           {device, cas, lat, lon}, &err))
            << err.toStdString();
    }
    int fixCount(const QString &device, double from, double to)
    {
        flotar::service::ResultSet rs;
        EXPECT_TRUE(db.select(QStringLiteral("SELECT count(*) FROM loggps WHERE uporabnik=?1 AND cas>=?2 AND cas<?3"),
                              {device, from, to}, rs));
        return rs.rows.value(0).value(0).toInt();
    }
};

// The user record of the demo user "demo" (customer code DEMO01) as a login
// leaves it, on the default service host.
inline void fillDemoUser(flotar::TClientDataSet &cusr)
{
    cusr.EmptyDataSet();
    cusr.Append();
    cusr.FieldByName(QStringLiteral("un"))->SetAsString(QStringLiteral("demo"));
    cusr.FieldByName(QStringLiteral("kodanar"))->SetAsString(QStringLiteral("DEMO01"));
    cusr.FieldByName(QStringLiteral("Ip"))->SetAsString(QStringLiteral("LOCALHOST"));
    cusr.Post();
}
