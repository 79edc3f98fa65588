#pragma once
// Value helpers used inside the dataset library.
#include "datasettypes.h"

#include <QDateTime>

namespace flotar {

QDateTime msToDateTime(qint64 ms);
qint64 dateTimeToMs(const QDateTime &dt);
qint64 timeOfDayMs(qint64 ms);
qint64 dateOnlyMs(qint64 ms);
double roundToScale(double v, int scale);
bool fitsIntegerType(FieldType t, qint64 v);
// A date or date-time the dataset files carry: 01.01.0001 to 31.12.9999
// (a file written with another would not load again).
bool fitsMoment(qint64 ms);
bool parseBoolText(const QString &t, bool &out);

// Ordering of two cells of one field: null first, then by value; text by
// UTF-16 code units, optionally without regard to case.
inline int compareCells(const Cell &a, const Cell &b, bool caseInsensitive)
{
    const size_t ia = a.index(), ib = b.index();
    if (ia == 0 || ib == 0)
        return int(ia != 0) - int(ib != 0);
    if (ia != ib)
        return ia < ib ? -1 : 1;
    switch (ia) {
    case 1: { const qint64 x = *std::get_if<qint64>(&a), y = *std::get_if<qint64>(&b); return x < y ? -1 : (x > y ? 1 : 0); }
    case 2: { const double x = *std::get_if<double>(&a), y = *std::get_if<double>(&b); return x < y ? -1 : (x > y ? 1 : 0); }
    case 3: return QString::compare(*std::get_if<QString>(&a), *std::get_if<QString>(&b),
                                    caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    default: { const int c = std::get<QByteArray>(a).compare(std::get<QByteArray>(b)); return c < 0 ? -1 : (c > 0 ? 1 : 0); }
    }
}

} // namespace flotar
