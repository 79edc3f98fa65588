#pragma once
// The rule of a number, date or time box (ruleedit.h) where the user types:
// what the box keeps when it is left, how a date is typed into it, what it
// says of a text it cannot take; and what the validators of a line edit's
// rule and a box's rule share. Main thread only.
#include "fieldrule.h"

#include <QPointer>
#include <QString>
#include <QValidator>

#include <functional>

class QAbstractSpinBox;
class QLineEdit;

namespace flotar {

// A rule's validator on a line edit, asked before the validator the line
// edit had (which it still asks); a rule bound again replaces the earlier
// one, not asks it. The line edit asks with the changed text already in
// place: what it showed before is kept here.
class RuleValidator : public QValidator
{
public:
    explicit RuleValidator(QLineEdit *edit);
    // The text put in place without the line edit's signals.
    void shown(const QString &text) { m_shown = text; }

protected:
    QPointer<const QValidator> m_inner; // the one the line edit had
    QString m_shown;                    // what the line edit showed before the edit asked about
};

// Puts the rule's typing and leaving on the box (its range is set apart);
// a rule bound again replaces the earlier one.
void BindBoxTyping(QAbstractSpinBox *box, const FieldRule &rule);
// Runs a change of a bound box's text from elsewhere (a paste, its menu's
// actions) as the box's typing runs: a date box's own handling of the
// cursor kept away from a text it cannot take.
void EditBox(QAbstractSpinBox *box, const std::function<void()> &change);
// The text the box shows, without its prefix and suffix.
QString BoxShownText(const QAbstractSpinBox *box);
// What the box says of a text it cannot take (as shown, prefix and suffix
// included): the rule's message, naming the field and the text.
QString BoxRefusal(const FieldRule &rule, const QAbstractSpinBox *box, QString text);

} // namespace flotar
