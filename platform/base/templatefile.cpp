/*
 * Picks a report template path: the language-prefixed file in dir when it exists as a regular
 * file, else the plain name in dir.
 */
#include "templatefile.h"

#include <QFileInfo>

namespace flotar {

QString templateFile(const QString &dir, const QString &lngCode, const QString &name)
{
    QString folder = dir;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (!lngCode.isEmpty()) {
        const QString own = folder + lngCode + QLatin1Char('_') + name;
        if (QFileInfo(own).isFile())
            return own;
    }
    return folder + name;
}

} // namespace flotar
