#pragma once
// Test helpers: the event pump, a temporary program folder and outside peers
// (python http.server, the SMTP sink) started on loopback with an ephemeral port.
#include "programfolder.h"
#include "pumpuntil.h"
#include "pythonpeer.h"
#include "appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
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

// An address of this machine that is not its loopback (a server the client
// must treat as remote); empty when it has none.
inline QString outsideAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            return a.toString();
    return QString();
}

// A fresh program folder (FLOTAR_HOME) for one test.
class TempHome
{
public:
    TempHome()
    {
        useProgramFolder(dir);
    }
    ~TempHome() { flotar::resetAppDirForTests(); }
    QString path(const QString &rel = QString()) const { return rel.isEmpty() ? dir.path() : dir.filePath(rel); }
    QTemporaryDir dir;
};

} // namespace testpeers
