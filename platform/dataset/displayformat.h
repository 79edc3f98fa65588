#pragma once
// Display formats of grid columns and report totals, in the masks the program
// uses: numbers ",##0", ",##0.00", ",##0.", ",##0.##" ("," = thousands
// groups, "0" a digit always shown, "#" a digit shown when needed, "." the
// decimal point; the groups are separated by "," and the decimals by ".");
// dates and times "dd.mm.yyyy", "hh:nn:ss", "hh:nn" (d, dd, m, mm, yy, yyyy,
// h, hh, n, nn, s, ss, z, zzz; "m" right after an hour means minutes; text in
// quotes is copied).
#include "datasettypes.h"

#include <QDateTime>

namespace flotar {

QString formatNumberMask(const QString &mask, double value);
QString formatDateTimeMask(const QString &mask, const QDateTime &value);
// A cell of a field with a mask (the field's text when the mask is empty).
QString formatCell(const TFieldDef &def, const Cell &c, const QString &mask);

} // namespace flotar
