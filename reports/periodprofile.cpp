/*
 * Turns a report's day range into 5-minute sample times on the datasets' millisecond scale and
 * marks which samples lie inside driving intervals. ProfilePeriodOf fixes the range and
 * ProfileSampleTimes expands it into samples. DrivingCoverage checks those samples against a
 * dataset in one sorted sweep. The remaining functions derive day marks, legends and the first
 * view from the same values.
 */
#include "periodprofile.h"

#include "clientdataset.h"
#include "datetime.h"

#include <algorithm>
#include <utility>

namespace flotar {

namespace {

qint64 dayMs(const QDate &d)
{
    return (d.toJulianDay() - dayCountEpochJulian()) * kMsPerDay;
}

QString dayText(qint64 ms)
{
    // Rounds toward negative infinity, so a time before the epoch still names its own day: -1 ms
    // gives day -1, not 0.
    const qint64 days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    return formatDate(QDate::fromJulianDay(days + dayCountEpochJulian()));
}

// A date-time cell as milliseconds; false for an empty one.
bool cellMs(const Cell &c, qint64 &out)
{
    if (const qint64 *v = std::get_if<qint64>(&c)) {
        out = *v;
        return true;
    }
    return false;
}

} // namespace

ProfilePeriod ProfilePeriodOf(const QDate &first, const QDate &last)
{
    ProfilePeriod p;
    p.start = dayMs(first);
    // Taking 1000 ms off the next midnight lands on 23:59:59 of the last day; for a single day,
    // end minus start is 86399000.
    p.end = dayMs(last) + kMsPerDay - 1000;
    return p;
}

std::vector<qint64> ProfileSampleTimes(const ProfilePeriod &period)
{
    std::vector<qint64> times;
    if (period.end > period.start)
        times.reserve(size_t((period.end - period.start) / kProfileStepMs + 1));
    // For one day, k 288 has previous at start + 86100000, below end, and pushes the next
    // midnight; k 289 has previous at start + 86400000 and stops, giving 288 samples. When end is
    // not after start, the list is empty.
    for (qint64 k = 1;; ++k) {
        const qint64 previous = period.start + (k - 1) * kProfileStepMs;
        if (previous >= period.end)
            break;
        times.push_back(period.start + k * kProfileStepMs);
    }
    return times;
}

std::vector<char> DrivingCoverage(const TClientDataSet &cperiod, const std::vector<qint64> &times)
{
    std::vector<char> covered(times.size(), 0);
    if (!cperiod.Active() || times.empty())
        return covered;
    const int fStart = cperiod.FieldIndex(QStringLiteral("start"));
    const int fCas = cperiod.FieldIndex(QStringLiteral("cas"));
    if (fStart < 0 || fCas < 0)
        return covered;
    // The intervals as closed ranges, merged where they meet or overlap.
    std::vector<std::pair<qint64, qint64>> spans;
    spans.reserve(size_t(cperiod.RecordCount()));
    for (int i = 0; i < cperiod.RecordCount(); ++i) {
        qint64 from, to;
        if (cellMs(cperiod.CellAt(i, fStart), from) && cellMs(cperiod.CellAt(i, fCas), to) && from <= to)
            spans.emplace_back(from, to);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<qint64, qint64>> merged;
    for (const auto &s : spans) {
        // Spans are sorted by start, so one starting at or before the running end extends it:
        // [10,20] and [20,30] become [10,30].
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    size_t j = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        const qint64 t = times[i];
        // Times ascend, so spans ending before t are never needed again and j only moves forward.
        while (j < merged.size() && merged[j].second < t)
            ++j;
        // Past the last span nothing can cover the later samples, so they stay 0.
        if (j == merged.size())
            break;
        covered[i] = merged[j].first <= t ? 1 : 0;
    }
    return covered;
}

bool IsMidnight(qint64 ms)
{
    return ms % kMsPerDay == 0;
}

double DayMark(qint64 ms)
{
    return IsMidnight(ms) ? 1.2 : 0.0;
}

QString ProfilePeriodLegend(const ProfilePeriod &period)
{
    return QStringLiteral("obdobje: ") + dayText(period.start) + QStringLiteral(" do ") + dayText(period.end);
}

QString ProfileDateLegend(const ProfilePeriod &period)
{
    return QStringLiteral("datum: ") + dayText(period.start) + QStringLiteral(" do ") + dayText(period.end);
}

ProfileWindow ProfileVisibleRange(int samples)
{
    // 288 samples give 38 to 318; with fewer than 250 samples, first is negative.
    return ProfileWindow{samples - 250, samples + 30};
}

} // namespace flotar
