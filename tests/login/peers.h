#pragma once
// Test helpers: the event pump, a temporary program folder and outside peers
// (python http.server, the SMTP sink) started on loopback with an ephemeral port.
#include "pumpuntil.h"
#include "appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace testpeers {


inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// A fresh program folder (FLOTAR_HOME) for one test.
class TempHome
{
public:
    TempHome()
    {
        qputenv("FLOTAR_HOME", dir.path().toUtf8());
        flotar::resetAppDirForTests();
        flotar::initAppDir();
    }
    ~TempHome() { flotar::resetAppDirForTests(); }
    QString path(const QString &rel = QString()) const { return rel.isEmpty() ? dir.path() : dir.filePath(rel); }
    QTemporaryDir dir;
};

// A python3 program that prints its port; stopped with the object.
class PythonPeer
{
public:
    // pattern: a regular expression whose first group is the port.
    bool start(const QStringList &args, const QString &pattern)
    {
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QStringLiteral(FLOTAR_PYTHON), QStringList{QStringLiteral("-u")} + args);
        if (!proc.waitForStarted(10000))
            return false;
        const QRegularExpression re(pattern);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            proc.waitForReadyRead(200);
            output += QString::fromUtf8(proc.readAll());
            const auto m = re.match(output);
            if (m.hasMatch()) {
                port = m.captured(1).toUShort();
                return true;
            }
            if (proc.state() != QProcess::Running)
                return false;
        }
        return false;
    }
    ~PythonPeer()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    QProcess proc;
    QString output;
    quint16 port = 0;
};

} // namespace testpeers
