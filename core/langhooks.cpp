#include "langhooks.h"

#include "utils.h"

namespace flotar {

LngLookupFn LngLookup;
WindowTextsFn TranslateComponentsHook;
WindowTextsFn HarvestCaptionsHook;
std::function<void()> ShowLanguageEditorHook;

std::optional<QString> lngFind(const QString &form, const QString &control, const QString &property, bool exactCase)
{
    if (!LngLookup)
        return std::nullopt;
    return LngLookup(form, control, property, exactCase);
}

QString lngConst(const QString &form, const QString &name, const QString &param, const QString &builtin)
{
    QString text = lngFind(form, QStringLiteral("const"), name, false).value_or(builtin);
    if (!param.isEmpty())
        ReplaceAll(QStringLiteral("<par>"), param, text);
    return text;
}

} // namespace flotar
