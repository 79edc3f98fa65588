#pragma once
// What the windows need from the language table, as hooks that the main
// window sets once the table is loaded. Until then every look-up finds
// nothing, windows keep their built-in texts and the hooks do nothing.
// Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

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

// The class names that stand for the kinds of translatable controls; a
// control of a class derived from one counts as of that class.
namespace lngclass {
inline const QString Label = QStringLiteral("QLabel");
inline const QString GlassButton = QStringLiteral("flotar::chrome::GlassButton");
inline const QString PictureButton = QStringLiteral("flotar::chrome::PictureButton");
inline const QString CheckBox = QStringLiteral("QCheckBox");
inline const QString FlatCheckBox = QStringLiteral("flotar::chrome::FlatCheckBox");
inline const QString FlatButton = QStringLiteral("QToolButton");
inline const QString GroupBox = QStringLiteral("QGroupBox");
inline const QString TabSheet = QStringLiteral("QTabWidget");  // the texts of its pages' tabs
inline const QString DataGrid = QStringLiteral("QTableView");  // the columns of a grid over a TDataSetModel
inline const QString PopupMenu = QStringLiteral("QMenu");
inline const QString RadioGroup = QStringLiteral("flotar::chrome::RadioGroup");
} // namespace lngclass

// One pass of a window's translation: the classes whose controls take the
// texts of property.
struct LngPass
{
    QString property;
    QStringList classes;
};
// What the windows translate, in this order: at their creation and when the
// user switches the language.
extern const std::vector<LngPass> kMainWindowTexts;
extern const std::vector<LngPass> kMapWindowTexts;
extern const std::vector<LngPass> kHistoryDialogTexts;
extern const std::vector<LngPass> kDeviceSettingsTexts;
extern const std::vector<LngPass> kLoginTexts;
extern const std::vector<LngPass> kUpdateTexts;
// The error window's buttons, at every showing (its title and message come
// from the rows of form "err").
extern const std::vector<LngPass> kErrorWindowTexts;
// Runs the passes through TranslateComponentsHook (nothing while it is unset).
void TranslateWindow(QWidget *window, const std::vector<LngPass> &passes);

// A program window placed inside another one (the docked map window): the
// other window's translation and harvest do not reach into it.
void MarkProgramWindow(QWidget *window);
bool IsProgramWindow(const QWidget *widget);

// The row's text when there is one, else nullopt.
std::optional<QString> lngFind(const QString &form, const QString &control, const QString &property,
                               bool exactCase);

// The title of the program's Yes/No questions: the error window's row
// "confirm" (as its messages, letter case counts), else "Potrditev".
QString ConfirmTitle();

// A constant text of form "form", control "const": the row's text, or builtin
// when the table has no row; every "<par>" is then replaced by param when
// param is not empty.
QString lngConst(const QString &form, const QString &name, const QString &param, const QString &builtin);

// What a window says when a query it shows failed (the service's error text
// or the broken connection), so that an outage is not read as "no data".
QString QueryFailedText(const QString &error);

} // namespace flotar
