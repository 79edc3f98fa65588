#pragma once
// The texts the report windows show the user. The program points TextHook at
// its language table (a window's constant texts: form, name, a parameter for
// "<par>", the built-in text); without it the built-in text is shown with the
// parameter in place. Main thread only.
#include <QString>

#include <functional>

namespace flotar::report {

using TextFn = std::function<QString(const QString &form, const QString &name, const QString &param,
                                     const QString &builtin)>;
extern TextFn TextHook;

QString uiText(const QString &form, const QString &name, const QString &param, const QString &builtin);

} // namespace flotar::report
