#pragma once
// Numbers as the program writes them into SQL, page statements, files and
// edits: "." as decimal separator, no thousands separator.
#include <QString>

namespace flotar {

// The general form with up to 15 significant digits: a whole number has no
// decimal part; scientific ("1.5E-7", "1.23456789012346E17") when the decimal
// exponent is above 15 or below -3 in 0.ddd x 10^e form.
QString formatFloat(double value);

// Parses a number written with "." (blanks around it allowed). ok=false on anything else.
double parseFloat(const QString &text, bool *ok = nullptr);

} // namespace flotar
