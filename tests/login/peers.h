#pragma once
// Test helpers: the event pump, a temporary program folder and outside peers
// (python http.server, the SMTP sink) started on loopback with an ephemeral port.
#include "programfolder.h"
#include "pumpuntil.h"
#include "pythonpeer.h"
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
        useProgramFolder(dir);
    }
    ~TempHome() { flotar::resetAppDirForTests(); }
    QString path(const QString &rel = QString()) const { return rel.isEmpty() ? dir.path() : dir.filePath(rel); }
    QTemporaryDir dir;
};

} // namespace testpeers
