#pragma once
// Which file of a report template to load: the language's own copy when the
// program folder has one, else the template itself.
#include <QString>

namespace flotar::report {

// appDir + lngCode + "_" + name when that file exists, else appDir + name.
// appDir may end with a separator or not.
QString templateFile(const QString &appDir, const QString &lngCode, const QString &name);

} // namespace flotar::report
