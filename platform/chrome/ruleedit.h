#pragma once
// A field's rule (fieldrule.h) on the editor the user types it into, so he
// is told where he types:
//  - a line edit, an editable combo box and a memo refuse at once what more
//    typing cannot mend (a character the field never takes, a line break, a
//    text longer than it holds), whole, whether typed, pasted or dropped, and
//    say why beside the editor; nothing is cut;
//  - a number box keeps to the rule's range and says why a keystroke it
//    cannot take is refused ("1e308" is no number for it, not 1308); a date
//    or time box is typed part after part, also over a date selected whole,
//    and never moves a typed day (31.02.) to another;
//  - a number or date box left (or confirmed with Enter) with a text it
//    cannot take yet (below its minimum, half a year, 31.02.) keeps that
//    text shown and says why beside it, once;
//  - before a save the window asks CheckEditors: the first editor whose
//    value breaks its rule gets the keyboard (its page shown) and the
//    message says why; a box is asked for the text it shows, not for its
//    last value; nothing typed is lost.
// The rule is copied into the editor. Main thread only.
#include "fieldrule.h"

#include <QList>
#include <QString>

#include <functional>

class QAbstractSpinBox;
class QWidget;

namespace flotar {

// Binds the rule to editor: a QLineEdit, a QComboBox (editable), a
// QAbstractSpinBox (QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit,
// QDateTimeEdit) or a QPlainTextEdit. A line edit loses its length limit:
// the rule refuses a longer text whole instead of cutting it.
void BindRule(QWidget *editor, const FieldRule &rule);
// The rule bound to editor (nullptr: none).
const FieldRule *BoundRule(const QWidget *editor);
// A bound box whose value takes effect as it changes, with no action that
// asks it (a setting): left with a text it cannot take, it goes back to its
// value and says why, rather than show a text nothing will take.
void GoBackOnLeave(QAbstractSpinBox *box);
// Whether a bound box shows its value, not a text it cannot take (yet):
// what sets the box from the program leaves such a text to the user.
bool ShowsItsValue(const QAbstractSpinBox *box);
// Shows a stored number in a number box (QSpinBox, QDoubleSpinBox) as it is,
// also one its rule refuses: the box widens for it instead of clamping, so a
// save refuses it by name rather than store another number unasked.
void ShowStoredNumber(QAbstractSpinBox *box, double value);

// The editor's value as the rule reads it: a line edit's or combo box's
// text, a number box's number with ".", a date "DD.MM.YYYY", a time
// "hh:mm:ss", a memo's text; a box showing a text it cannot take, that text.
QString EditorText(const QWidget *editor);
// The message that refuses the editor's value by its rule; empty when it
// fits or no rule is bound.
QString EditorRefusal(const QWidget *editor);

struct EditorCheck
{
    QWidget *editor = nullptr; // the first that breaks its rule (null: none)
    QString message;
};
// Checks every bound editor under root that takes typing (enabled, not read
// only), in the order they were made; the first that breaks its rule is
// shown (its tab page brought up) and given the keyboard.
EditorCheck CheckEditors(QWidget *root);
// The same for the editors an action reads, in their order.
EditorCheck CheckEditors(const QList<QWidget *> &editors);
// Brings editor's page up and gives it the keyboard.
void ShowEditor(QWidget *editor);

// Says message beside editor without taking the keyboard or a click
// (refusaltip.h).
void TellRefusal(QWidget *editor, const QString &message);
// Sees every refusal told beside an editor (tests).
extern std::function<void(QWidget *editor, const QString &message)> RefusalToldHook;

// Whether the widget takes the user's typing: a line edit, memo, number box
// or date edit that is not read-only, an editable combo box (the line edits
// inside a number box or combo box are the box's).
bool TakesTyping(const QWidget *widget);

// Before an action runs: the first of the editors it reads that breaks its
// rule is shown with the keyboard (CheckEditors) and say gets the message;
// true then, and the action runs nothing.
bool RefuseFirst(const QList<QWidget *> &editors, const std::function<void(const QString &message)> &say);

} // namespace flotar
