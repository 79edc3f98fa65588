#pragma once
// The stand-in tracking service in the test's own process: the demo fleet
// (as of a fixed "now" when given), an access code, a call log, and a server
// on an ephemeral loopback port. calls() reads back what the client sent.
#include "calllog.h"
#include "database.h"
#include "demodata.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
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
    QString accessCode;
    qint64 mark = 0;

    StandIn(const service::DemoOptions &demo, const QString &code) : accessCode(code)
    {
        QString err;
        EXPECT_TRUE(db.open(dir.filePath(QStringLiteral("t.db")), &err)) << err.toStdString();
        EXPECT_TRUE(service::fillDemo(db, demo, &err)) << err.toStdString();
        service::ServiceConfig cfg;
        cfg.accessCode = accessCode;
        svc = std::make_unique<service::TrackingService>(db, cfg);
        log = std::make_unique<service::CallLog>(logPath());
        svc->setCallLog(log.get());
        host = std::make_unique<service::ServiceHost>(*svc);
        port = host->listen(QStringLiteral("127.0.0.1"), 0);
    }
    ~StandIn() { host->stop(); }

    QString logPath() const { return dir.filePath(QStringLiteral("calls.log")); }
    // From here on calls() sees only the newer calls.
    void startLog() { mark = QFileInfo(logPath()).size(); }
    // The logged calls of an operation: their parameter text.
    QStringList calls(const QString &operation) const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(mark))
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
};

} // namespace flotar::testsupport
