#pragma once
// The one place where values become SQL text. Every quoted value of every
// statement the program builds goes through sqlQuote.
#include <QString>

#include "numbers.h"

namespace flotar {

// 'text' with every ' doubled.
QString sqlQuote(const QString &text);

// A number for SQL: "." as decimal separator, the general form.
inline QString sqlNumber(double value) { return formatFloat(value); }
inline QString sqlNumber(qint64 value) { return QString::number(value); }
inline QString sqlNumber(int value) { return QString::number(value); }

} // namespace flotar
