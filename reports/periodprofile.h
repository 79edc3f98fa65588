#pragma once
// The period profile's arithmetic: the 5-minute samples over the first to the
// last day of a report, which of them fall inside a driving interval, the day
// marks and the legend texts. Plain functions over values and a dataset, so
// the window (fprofil.h) only draws what they give.
//
// Times are milliseconds since 30.12.1899 00:00, the way the datasets hold
// date-times: sample k lies at start + k x 300 s exactly, so every midnight
// sample is a whole day and compares equal to a stored midnight.
#include <QDate>
#include <QString>

#include <vector>

namespace flotar {

class TClientDataSet;

constexpr qint64 kProfileStepMs = 300000; // 5 minutes

struct ProfilePeriod
{
    qint64 start = 0; // midnight of the first day
    qint64 end = 0;   // the last day at 23:59:59
};

// The period from the first day's midnight to the last day's 23:59:59.
ProfilePeriod ProfilePeriodOf(const QDate &first, const QDate &last);

// The sample times: from start + 5 min while the previous sample lay before
// end, so the last one is the midnight after the last day (288 a day).
std::vector<qint64> ProfileSampleTimes(const ProfilePeriod &period);

// 1 for every sample covered by a driving interval of cperiod (a row whose
// start <= t and whose cas >= t; rows with either empty cover nothing), else
// 0: what the filter "start<='t' and cas>='t'" selects, found in one walk.
// times must be ascending. cperiod's cursor and filter are not touched; the
// rows in its current view are read.
std::vector<char> DrivingCoverage(const TClientDataSet &cperiod, const std::vector<qint64> &times);

// A sample exactly at midnight carries a day mark.
bool IsMidnight(qint64 ms);
// The height of a day mark at t: 1.2 at midnight, else 0.
double DayMark(qint64 ms);

// "obdobje: 05.03.2024 do 07.03.2024" and "datum: 05.03.2024 do 07.03.2024".
QString ProfilePeriodLegend(const ProfilePeriod &period);
QString ProfileDateLegend(const ProfilePeriod &period);

// The visible sample indexes after a build: the last 250 and room for 30.
struct ProfileWindow
{
    int first = 0; // may be negative for short periods
    int last = 0;
};
ProfileWindow ProfileVisibleRange(int samples);

} // namespace flotar
