/*
 * Picks appDir's lngCode_name when that path is a file, otherwise appDir's plain name;
 * QDir::filePath supplies any separator.
 */
#include "templatefile.h"

#include <QDir>
#include <QFileInfo>

namespace flotar::report {

QString templateFile(const QString &appDir, const QString &lngCode, const QString &name)
{
    const QDir dir(appDir);
    const QString own = dir.filePath(lngCode + QLatin1Char('_') + name);
    return QFileInfo(own).isFile() ? own : dir.filePath(name);
}

} // namespace flotar::report
