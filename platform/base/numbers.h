#pragma once
// Numbers as the program writes them into SQL, page statements, files and
// edits: "." as decimal separator, no thousands separator.
#include <QString>

namespace flotar {

// The general form with up to 15 significant digits: a whole number has no
// decimal part; scientific ("1.5E-7", "1.23456789012346E17") when the decimal
// exponent is above 15 or below -3 in 0.ddd x 10^e form.
QString formatFloat(double value);

// A number by a picture of digit placeholders: "0" a digit always written,
// "#" a digit written only when it matters, "," thousands grouped with ",",
// "." the decimal point ("###0.0000": 46.05123 -> "46.0512"; "#.#####":
// 46.05123 -> "46.05123", 14.5 -> "14.5"). The shortest text that reads back
// as the value is rounded, half away from zero (46.05125 -> "46.0513"); a
// number below 1 keeps its "0" before the point. Not finite: as formatFloat
// writes it.
QString formatNumberMask(double value, const QString &mask);

// Parses a number written with "." (blanks around it allowed). ok=false on anything else.
double parseFloat(const QString &text, bool *ok = nullptr);

} // namespace flotar
