#pragma once
// The rule of a number, date or time box (ruleedit.h) where the user types:
// what the box keeps when it is left, how a date is typed into it, what it
// says of a text it cannot take. Main thread only.
#include "fieldrule.h"

#include <QString>

class QAbstractSpinBox;

namespace flotar {

// Puts the rule's typing and leaving on the box (its range is set apart);
// a rule bound again replaces the earlier one.
void BindBoxTyping(QAbstractSpinBox *box, const FieldRule &rule);
// Whether the box shows its value, not a text it cannot take (yet).
bool BoxShowsValue(const QAbstractSpinBox *box);
// The text the box shows, without its prefix and suffix.
QString BoxShownText(const QAbstractSpinBox *box);
// What the box says of a text it cannot take (as shown, prefix and suffix
// included): the rule's message, naming the field and the text.
QString BoxRefusal(const FieldRule &rule, const QAbstractSpinBox *box, const QString &text);

} // namespace flotar
