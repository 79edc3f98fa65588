#pragma once
// The stand-in tracking service with the demo fleet, in this process, on an
// ephemeral loopback port, every call written to its call log file. Stopped
// and removed with the object.
#include "calllog.h"
#include "database.h"
#include "demodata.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace flotar::testsupport {

struct StandIn
{
    QTemporaryDir dir;
    service::Database db;
    std::unique_ptr<service::CallLog> log;
    std::unique_ptr<service::TrackingService> svc;
    std::unique_ptr<service::ServiceHost> host;
    quint16 port = 0;

    // now: the demo fleet's "now" (day count); accessCode: the only user text
    // the service takes.
    StandIn(double now, const QString &accessCode, int historyDays = 1)
    {
        QString err;
        EXPECT_TRUE(db.open(dir.filePath(QStringLiteral("t.db")), &err)) << err.toStdString();
        service::DemoOptions opts;
        opts.now = now;
        opts.historyDays = historyDays;
        EXPECT_TRUE(service::fillDemo(db, opts, &err)) << err.toStdString();
        service::ServiceConfig cfg;
        cfg.accessCode = accessCode;
        svc = std::make_unique<service::TrackingService>(db, cfg);
        log = std::make_unique<service::CallLog>(logPath());
        svc->setCallLog(log.get());
        host = std::make_unique<service::ServiceHost>(*svc);
        port = host->listen(QStringLiteral("127.0.0.1"), 0);
    }
    ~StandIn() { host->stop(); }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    QString logPath() const { return dir.filePath(QStringLiteral("calls.log")); }

    // Every logged call, a line each: time, operation, parameters, outcome.
    QStringList callLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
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
};

} // namespace flotar::testsupport
