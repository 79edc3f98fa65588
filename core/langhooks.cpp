/*
 * Holds the hooks, which stay empty until the main window sets them, and each window's ordered
 * list of translation passes. TranslateWindow runs a window's passes through
 * TranslateComponentsHook in order. lngFind, lngConst, ConfirmTitle and QueryFailedText look up
 * texts and fall back to their built-in strings while LngLookup is unset. A dynamic property marks
 * the program windows placed inside others.
 */
#include "langhooks.h"

#include "utils.h"

#include <QWidget>

namespace flotar {

LngLookupFn LngLookup;
WindowTextsFn TranslateComponentsHook;
WindowTextsFn HarvestCaptionsHook;
std::function<void()> ShowLanguageEditorHook;

namespace {

const QString kCaption = QStringLiteral("Caption");
// A widget without this property reads an invalid QVariant, which converts to false.
const char *const kProgramWindow = "flotarProgramWindow";

} // namespace

// Three passes in this order: label captions, grid column titles, then the captions of the
// remaining kinds.
const std::vector<LngPass> kMainWindowTexts = {
    {kCaption, {lngclass::Label}},
    {QStringLiteral("ColumnTitle"), {lngclass::DataGrid}},
    {kCaption, {lngclass::GroupBox, lngclass::PictureButton, lngclass::CheckBox, lngclass::PopupMenu,
                lngclass::GlassButton}},
};
const std::vector<LngPass> kMapWindowTexts = {{kCaption, {lngclass::Label, lngclass::PopupMenu}}};
const std::vector<LngPass> kHistoryDialogTexts = {
    {kCaption, {lngclass::GlassButton, lngclass::GroupBox, lngclass::Label}}};
// RadioGroup appears in two passes: it takes "Items" first and "Caption" after.
const std::vector<LngPass> kDeviceSettingsTexts = {
    // Every check box, the plain "omogoči dogodke", "sms" and "email" too.
    {kCaption, {lngclass::Label, lngclass::GroupBox, lngclass::GlassButton, lngclass::CheckBox}},
    {QStringLiteral("Items"), {lngclass::RadioGroup}},
    {kCaption, {lngclass::RadioGroup, lngclass::TabSheet}},
};
const std::vector<LngPass> kLoginTexts = {{kCaption, {lngclass::Label, lngclass::GlassButton}}};
const std::vector<LngPass> kUpdateTexts = {{kCaption, {lngclass::Label, lngclass::GlassButton}}};
const std::vector<LngPass> kErrorWindowTexts = {{kCaption, {lngclass::GlassButton}}};

void TranslateWindow(QWidget *window, const std::vector<LngPass> &passes)
{
    // With no hook or a null window the call does nothing.
    if (!TranslateComponentsHook || !window)
        return;
    for (const LngPass &pass : passes)
        TranslateComponentsHook(window, pass.property, pass.classes);
}

void MarkProgramWindow(QWidget *window)
{
    // The window must not be null, because it is dereferenced.
    window->setProperty(kProgramWindow, true);
}

bool IsProgramWindow(const QWidget *widget)
{
    return widget->property(kProgramWindow).toBool();
}

std::optional<QString> lngFind(const QString &form, const QString &control, const QString &property, bool exactCase)
{
    if (!LngLookup)
        return std::nullopt;
    return LngLookup(form, control, property, exactCase);
}

QString ConfirmTitle()
{
    return lngFind(QStringLiteral("err"), QStringLiteral("confirm"), QStringLiteral("Caption"), true)
        .value_or(QStringLiteral("Potrditev"));
}

QString lngConst(const QString &form, const QString &name, const QString &param, const QString &builtin)
{
    QString text = lngFind(form, QStringLiteral("const"), name, false).value_or(builtin);
    // With an empty param any "<par>" stays in the text unchanged.
    if (!param.isEmpty())
        ReplaceAll(QStringLiteral("<par>"), param, text);
    return text;
}

QString QueryFailedText(const QString &error)
{
    // An empty error becomes "?", so the placeholder is always replaced.
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("queryFailed"),
                    error.isEmpty() ? QStringLiteral("?") : error,
                    QStringLiteral("Podatkov s strežnika ni bilo mogoče prebrati, prikaz ni osvežen: <par>"));
}

} // namespace flotar
