#pragma once
// The stand-in tracking service in this process, on an ephemeral loopback
// port, with the demo fleet and a call log the tests read back.
#include "calllog.h"
#include "clientdataset.h"
#include "database.h"
#include "demodata.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// A loopback port on which nothing listens.
inline quint16 unusedLoopbackPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort(); // closed again with s
}

struct StandIn
{
    QTemporaryDir dir;
    flotar::service::Database db;
    std::unique_ptr<flotar::service::CallLog> log;
    std::unique_ptr<flotar::service::TrackingService> svc;
    std::unique_ptr<flotar::service::ServiceHost> host;
    QString accessCode;
    quint16 port = 0;
    qint64 mark = 0; // callLines() reads from here on

    // now: the demo's clock as a day count (0: this machine's).
    explicit StandIn(const QString &code, double now = 0, int historyDays = 1)
        : StandIn(demoOptions(now, historyDays), code)
    {
    }
    StandIn(const flotar::service::DemoOptions &demo, const QString &code) : accessCode(code)
    {
        QString err;
        EXPECT_TRUE(db.open(dir.filePath(QStringLiteral("t.db")), &err)) << err.toStdString();
        EXPECT_TRUE(flotar::service::fillDemo(db, demo, &err)) << err.toStdString();
        flotar::service::ServiceConfig cfg;
        cfg.accessCode = accessCode;
        svc = std::make_unique<flotar::service::TrackingService>(db, cfg);
        log = std::make_unique<flotar::service::CallLog>(logPath());
        svc->setCallLog(log.get());
        host = std::make_unique<flotar::service::ServiceHost>(*svc);
        port = host->listen(QStringLiteral("127.0.0.1"), 0);
    }
    static flotar::service::DemoOptions demoOptions(double now, int historyDays)
    {
        flotar::service::DemoOptions opts;
        opts.now = now;
        opts.historyDays = historyDays;
        return opts;
    }
    ~StandIn() { host->stop(); }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;
    QString logPath() const { return dir.filePath(QStringLiteral("calls.log")); }

    // From here on the call log is read only for the newer calls.
    void startLog() { mark = QFileInfo(logPath()).size(); }
    // Every logged call, a line each: time, operation, parameters, outcome.
    QStringList callLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(mark))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The logged calls of an operation: their parameter text.
    QStringList calls(const QString &operation) const
    {
        QStringList out;
        const QString tag = QLatin1Char(' ') + operation + QLatin1Char(' ');
        for (const QString &line : callLines()) {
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
    void run(const QString &sql, const QVariantList &args = {})
    {
        QString err;
        EXPECT_TRUE(db.run(sql, args, &err)) << err.toStdString() << " for " << sql.toStdString();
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
