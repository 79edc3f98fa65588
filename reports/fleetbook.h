#pragma once
// The fleet book's consumption overview as plain functions: the two queries
// for one vehicle and period, the overview dataset Ccons (fields, display
// formats, newest day first, the totals) and the two merges that fill it from
// the replies, in whichever order they arrive. The window (fcounter.h) runs
// the queries and shows the result.
#include <QDate>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace flotar {

class TClientDataSet;

// A distance or fuel reading the service did not have that day.
constexpr qint64 kNoReading = 9999999999LL;

// The day statistics of the vehicle from the first to the last day.
QString DayStatusQuery(const QString &deviceId, const QDate &from, const QDate &to);
// The fuel fills of the vehicle on the whole days from the first to the last
// (datum >= the first day, < the day after the last).
QString FuelFillsQuery(const QString &deviceId, const QDate &from, const QDate &to);

// Declares and opens Ccons: the fields with their display formats, the index
// "CconsIndex4" on datum descending (active) and the totals sgorivo, spot1,
// spot2, spot3, sporaba, spot1r, st and sporabalit.
void SetupConsDataSet(TClientDataSet &ccons);

// Merges the day statistics (rows by datum) into ccons by vehicle and day,
// carrying the previous day's highest distance and fuel readings: a day's
// distance counts from the previous day's last reading when that is lower.
void MergeDayStatus(TClientDataSet &ccons, TClientDataSet &reply);
// Adds each fuel fill to the gorivo of its vehicle and day (appending the day
// when it is not there yet): two fills on one day make that day's fuel.
void MergeFuelFills(TClientDataSet &ccons, TClientDataSet &reply);

// The print's variables in the order they are set (texts): lpartner, datod,
// datdo, vozilo and poraba: the total consumption per 100 km (the aggregate
// sporabalit) as ",##0.00", 0 when there is none (no rows, no distance).
std::vector<std::pair<QString, QString>> ConsPrintVariables(const QString &partner, const QDate &from,
                                                            const QDate &to, const QString &deviceId,
                                                            const QVariant &consumption);

} // namespace flotar
