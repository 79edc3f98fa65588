#pragma once
// What the windows need from the language table, as hooks that the main
// window sets once the table is loaded. Until then every look-up finds
// nothing, windows keep their built-in texts and the hooks do nothing.
// Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace flotar {

// The current-language text of the row (form, control, property); nullopt
// when the table has no such row. exactCase: letter case counts in all three
// (the error window's look-up); otherwise case is ignored.
using LngLookupFn = std::function<std::optional<QString>(const QString &form, const QString &control,
                                                         const QString &property, bool exactCase)>;
extern LngLookupFn LngLookup;

// Translates (TranslateComponents) or harvests (HarvestCaptions) the texts of
// the window's controls of the named classes (Qt class names, e.g. "QLabel",
// "flotar::chrome::GlassButton") for property ("Caption").
using WindowTextsFn = std::function<void(QWidget *window, const QString &property, const QStringList &classNames)>;
extern WindowTextsFn TranslateComponentsHook;
extern WindowTextsFn HarvestCaptionsHook;

// Opens the language editor.
extern std::function<void()> ShowLanguageEditorHook;

// The row's text when there is one, else nullopt.
std::optional<QString> lngFind(const QString &form, const QString &control, const QString &property,
                               bool exactCase);

// A constant text of form "form", control "const": the row's text, or builtin
// when the table has no row; every "<par>" is then replaced by param when
// param is not empty.
QString lngConst(const QString &form, const QString &name, const QString &param, const QString &builtin);

} // namespace flotar
