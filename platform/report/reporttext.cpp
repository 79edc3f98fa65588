/*
 * Returns TextHook's text when a hook is set, otherwise the built-in text with "<par>" replaced by
 * any non-empty parameter.
 */
#include "reporttext.h"

namespace flotar::report {

TextFn TextHook;

QString uiText(const QString &form, const QString &name, const QString &param, const QString &builtin)
{
    if (TextHook)
        return TextHook(form, name, param, builtin);
    QString out = builtin;
    if (!param.isEmpty())
        out.replace(QStringLiteral("<par>"), param);
    return out;
}

} // namespace flotar::report
