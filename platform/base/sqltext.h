#pragma once
// The one place where values become SQL text. Every quoted value of every
// statement the program builds goes through sqlQuote.
#include <QString>
#include <QStringList>

#include "numbers.h"

namespace flotar {

// 'text' with every ' doubled.
QString sqlQuote(const QString &text);

// A plain id: letters, digits, "_", "-" and "." only, not empty. Device ids
// that come from a user's text are put into SQL only when they are plain.
bool isPlainId(const QString &id);
// The list for an SQL "in (...)": every plain id (blanks around it dropped)
// quoted, joined by ","; the others are left out and named in refused.
// Empty parts are skipped; no plain id gives an empty text.
QString sqlIdList(const QStringList &ids, QStringList *refused = nullptr);

// A number for SQL: "." as decimal separator, the general form.
inline QString sqlNumber(double value) { return formatFloat(value); }
inline QString sqlNumber(qint64 value) { return QString::number(value); }
inline QString sqlNumber(int value) { return QString::number(value); }

} // namespace flotar
