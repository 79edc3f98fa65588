#pragma once
// A test's own program folder: FLOTAR_HOME points at it and the program
// decides and seeds its folder afresh, as at a start.
#include "appdir.h"

#include <QString>
#include <QTemporaryDir>

inline QString useProgramFolder(const QTemporaryDir &dir)
{
    qputenv("FLOTAR_HOME", dir.path().toUtf8());
    flotar::resetAppDirForTests();
    return flotar::initAppDir();
}
