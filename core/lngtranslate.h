#pragma once
// Setting a window's control texts from the language table, and collecting
// them for it (the translator's harvest).
//
// A window's controls are its descendants in creation order, without another
// program window placed inside it (MarkProgramWindow: the docked map belongs
// to "FEarth1", not to the main window) and without Qt's own popups; which of
// them are taken is said by a class name (lngclass in langhooks.h), derived
// classes included. Per control, keyed by its objectName:
//   label, button (glass, picture, flat), check box: its text;
//   group box: its title; radio group: its title, or with the property
//     "Items" its items by index (name + "0", name + "1", ...);
//   tab widget: each page's tab text (the page's name);
//   grid over a TDataSetModel: each column's title (name + the column's field);
//   popup menu: each named item's text (name + the action's name).
// Controls without a name are left alone. A label or button placed by hand
// grows to a longer text, and what stands right of it on its row moves along
// by the room it lacks. Main thread only.
#include <QEvent>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace flotar {

// No layout of its parent sizes the control (a child placed by hand).
bool PlacedByHand(const QWidget *w);

// The event a window gets once its texts were changed by TranslateControls.
QEvent::Type LngTextsChanged();

// The controls of className on window, in creation order.
QList<QObject *> LngControls(QWidget *window, const QString &className);

// The text of (control name, property) on the window in the current
// language; nullopt when the table has no row.
using LngControlText = std::function<std::optional<QString>(const QString &control, const QString &property)>;

// Gives the window's controls of className the texts the table has for them;
// a control without a row keeps its text. When a text changed, the window
// is then sent an event of type LngTextsChanged().
void TranslateControls(QWidget *window, const QString &property, const QString &className,
                       const LngControlText &find);

// One text as the harvest writes it: the control's class, the control's
// (or composed) name, the text it shows.
struct LngCaption
{
    QString type;
    QString name;
    QString text;
};
QList<LngCaption> CollectCaptions(QWidget *window, const QString &property, const QString &className);

} // namespace flotar
