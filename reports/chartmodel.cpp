/*
 * Turns a history dataset into the four panes of chart points. build resets all state, sets up
 * each pane's series and legends, then walks the rows through a Reader that resolves field
 * positions once. For each row it calls addRow, and addGap fills zero points up to the next row.
 * DigitalIndex, DigitalCount and m_lastDigital are set by build and read by addRow and addGap, so
 * append only works after a build and reuses its input and series layout. visibleRange and
 * fullRange derive the axis span from pane 0's first series.
 */
#include "chartmodel.h"

#include "chrome.h"
#include "clientdataset.h"
#include "datetime.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace flotar {

namespace {

// One selector item: the texts it shows in cgraf1 and cgraf3, and the field each of those
// selectors reads for it.
struct Channel
{
    const char *cgraf1Item;
    const char *cgraf3Item;
    const char *field1;
    const char *field3;
};

// Index 0 and 1 differ between the two selectors; from 2 on they agree.
const Channel kChannels[] = {
    {"hitrost [km/h] - gps", "višina [m] - gps", "dv", "z"},
    {"višina [m] - gps", "hitrost [km/h] - gps", "z", "dv"},
    {"analogni vhod 1", "analogni vhod 1", "anal1", "anal1"},
    {"analogni vhod 2", "analogni vhod 2", "anal2", "anal2"},
    {"hitrost [km/h] - tc", "hitrost [km/h] - tc", "tcSpeed", "tcSpeed"},
    {"skupna poraba goriva [L] - tc", "skupna poraba goriva [L] - tc", "fuelCons", "fuelCons"},
    {"nivo goriva v rez.[%] - tc", "nivo goriva v rez.[%] - tc", "dashDisplay", "dashDisplay"},
    {"pedal za plin - tc", "pedal za plin - tc", "accpedal", "accpedal"},
    {"obrati motorja - tc", "obrati motorja - tc", "engineSpeed", "engineSpeed"},
    {"teža vozila - tc", "teža vozila - tc", "vehicleWeight", "vehicleWeight"},
    {"delovne ure vozila - tc", "delovne ure vozila - tc", "engineHours", "engineHours"},
    {"skupna prevožena  pot [km] - tc", "skupna prevožena  pot [km] - tc", "totalDistance", "totalDistance"},
    {"čas do servisa - tc", "čas do servisa - tc", "serviceDist", "serviceDist"},
    {"temperatura [st.C] - 1-Wire", "temperatura [st.C] - 1-Wire", "temp", "temp"},
};
// The item count comes from the table itself, so adding a row extends both selectors and both
// field lookups.
constexpr int kChannelCount = int(sizeof kChannels / sizeof *kChannels);

struct DigitalKind
{
    int winColour;       // blue in the high byte
    bool rightAxis;
    const char *field;   // nullptr: a legend without points
    double offset;       // keeps coinciding lines apart
};

// The order must match ChartDigital: four inputs, then two outputs. Inputs 3 and 4 have no field,
// so they get a legend when enabled but never a point.
const DigitalKind kDigital[DigitalSeriesKinds] = {
    {8388736, true, "izhod1", 0},     {0, false, "izhod2", 0.01},
    {32768, false, nullptr, 0},       {16711680, false, nullptr, 0},
    {65535, false, "iizhod1", 0.02},  {128, false, "iizhod2", 0.03},
};

constexpr double kNoDigital = 0.001; // the flat line when no digital series is chosen
const QColor kAreaColour(0xC0, 0xC0, 0xC0);

// A row's time in naive ms; a Float or text CAS is taken as a day count or a date-time text.
qint64 rowTimeMs(const TClientDataSet &ds, int row, int cas, FieldType casType)
{
    // An integer cell is already in ms when CAS is temporal; otherwise it is a day count, e.g. 2
    // becomes 2 x kMsPerDay. A Float 1.5 gives 1.5 days in ms, and a non-finite one gives 0. Text
    // is parsed as a date-time, and a failed parse or any other cell kind gives 0.
    const Cell &c = ds.CellAt(row, cas);
    if (const qint64 *ms = std::get_if<qint64>(&c))
        return isTemporalType(casType) ? *ms : *ms * kMsPerDay;
    if (const double *days = std::get_if<double>(&c))
        return std::isfinite(*days) ? std::llround(*days * double(kMsPerDay)) : 0;
    if (const QString *s = std::get_if<QString>(&c)) {
        bool ok = false;
        const QDateTime dt = parseDateTime(*s, &ok);
        return ok ? std::llround(toDayCount(dt) * double(kMsPerDay)) : 0;
    }
    return 0;
}

QString legendText(const QString &name, const QString &unit)
{
    return name + QStringLiteral(" [") + unit + QLatin1Char(']');
}

bool digitalOn(const DeviceParams &s, int kind)
{
    // Kinds below DigOut1 index the input arrays directly; outputs are shifted, e.g. DigOut2 (5)
    // reads ciz[1] and eiz[1].
    return kind < DigOut1 ? s.cvh[size_t(kind)] : s.ciz[size_t(kind - DigOut1)];
}

QString digitalName(const DeviceParams &s, int kind)
{
    return kind < DigOut1 ? s.evh[size_t(kind)] : s.eiz[size_t(kind - DigOut1)];
}

} // namespace

QStringList Cgraf1Items()
{
    QStringList out;
    for (const Channel &c : kChannels)
        out << QString::fromUtf8(c.cgraf1Item);
    return out;
}

QStringList Cgraf3Items()
{
    QStringList out;
    for (const Channel &c : kChannels)
        out << QString::fromUtf8(c.cgraf3Item);
    return out;
}

int ChartRowAt(const TClientDataSet &ds, qint64 time)
{
    const int cas = ds.FieldIndex(QStringLiteral("cas"));
    if (!ds.Active() || cas < 0)
        return -1;
    const FieldType type = ds.Fields(cas)->DataType();
    // Lower-bound binary search: lo ends on the first row whose time is not below time, or on
    // RecordCount when every row is earlier.
    int lo = 0, hi = ds.RecordCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (rowTimeMs(ds, mid, cas, type) < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Only an exact CAS match counts; a time between two rows gives -1, as does an inactive
    // dataset or one without cas.
    return lo < ds.RecordCount() && rowTimeMs(ds, lo, cas, type) == time ? lo : -1;
}

QString Cgraf1FieldName(int index)
{
    // Any index outside the table, including -1 for no choice, falls back to dv (and z for graph
    // 3).
    return QString::fromLatin1(index >= 0 && index < kChannelCount ? kChannels[index].field1 : "dv");
}

QString Cgraf3FieldName(int index)
{
    return QString::fromLatin1(index >= 0 && index < kChannelCount ? kChannels[index].field3 : "z");
}

// Field positions resolved once per walk; a missing field reads as 0.
struct ChartModel::Reader
{
    const TClientDataSet &ds;
    int cas, device, f1, f3, z, povp, anal2;
    std::array<int, DigitalSeriesKinds> digital{};
    FieldType casType = FieldType::DateTime;

    Reader(const TClientDataSet &d, const ChartInput &in)
        : ds(d), cas(d.FieldIndex(QStringLiteral("cas"))), device(d.FieldIndex(QStringLiteral("uporabnik"))),
          f1(d.FieldIndex(in.f1)), f3(d.FieldIndex(in.f3)), z(d.FieldIndex(QStringLiteral("z"))),
          povp(d.FieldIndex(QStringLiteral("povp"))), anal2(d.FieldIndex(QStringLiteral("anal2")))
    {
        for (int k = 0; k < DigitalSeriesKinds; ++k)
            digital[size_t(k)] = kDigital[k].field ? d.FieldIndex(QString::fromLatin1(kDigital[k].field)) : -1;
        if (cas >= 0)
            casType = d.Fields(cas)->DataType();
    }
    // A missing field and a cell that is no number read as 0.
    double number(int row, int field) const
    {
        double v = 0;
        // A missing field, a failed conversion and a non-finite value all give 0, so a bad cell
        // draws at the axis instead of breaking the series.
        return field >= 0 && cellToDouble(ds.Fields(field)->Def(), ds.CellAt(row, field), v) && std::isfinite(v) ? v
                                                                                                               : 0;
    }
    qint64 time(int row) const { return rowTimeMs(ds, row, cas, casType); }
    QString deviceAt(int row) const { return ds.TextAt(row, device); }
};

void ChartModel::build(const TClientDataSet &ds, const ChartInput &input)
{
    m_input = input;
    const DeviceParams &s = input.settings;
    GapPoints = 0;
    HasLastTime = false;
    LastTime = 0;
    LastDevice.clear();
    // DigitalCount starts at -1 and is pre-incremented, so the first enabled series gets index 0
    // and DigitalCount ends as the count minus one.
    DigitalIndex.fill(-1);
    DigitalCount = -1;
    m_lastDigital.fill(0);
    for (ChartPane &p : panes)
        p.series.clear();

    // Legends: the selectors' texts once "prikaži" asked for them (pane 3
    // takes graph 3's), before that the analog inputs' names and units.
    const QString analog1 = legendText(s.an1, s.anem1);
    const QString analog2 = legendText(s.an2, s.anem2);
    const bool own = input.selectorLegends;
    const auto area = [](const QString &legend) {
        ChartSerie serie;
        serie.legend = legend;
        serie.colour = kAreaColour;
        serie.area = true;
        return serie;
    };
    // Panes 0, 2 and 3 always get one area series at index 0; pane 1 gets only line series. Pane
    // 3's series exists even when it will receive no points.
    panes[0].series.push_back(area(own ? input.cgraf1Text : analog1));
    panes[2].series.push_back(area(own ? input.cgraf3Text : analog1));
    panes[3].series.push_back(area(own ? input.cgraf3Text : analog2));

    const bool twoAnalog = s.ancnt == 2;
    // Both height sets add up to 100. With a single analog input, pane 3 shrinks to 1 and its
    // legend is hidden.
    const std::array<int, 4> heights = twoAnalog ? std::array<int, 4>{35, 10, 30, 25} : std::array<int, 4>{35, 15, 49, 1};
    for (size_t i = 0; i < 4; ++i) {
        panes[i].height = heights[i];
        panes[i].legendVisible = i != 3 || twoAnalog;
    }

    for (int k = 0; k < DigitalSeriesKinds; ++k) {
        if (!digitalOn(s, k))
            continue;
        ChartSerie serie;
        serie.legend = digitalName(s, k) + QStringLiteral(" [dig.] ");
        serie.colour = chrome::fromWinColor(kDigital[k].winColour);
        serie.rightAxis = kDigital[k].rightAxis;
        panes[1].series.push_back(serie);
        DigitalIndex[size_t(k)] = ++DigitalCount;
    }
    // When no digital kind is enabled, one placeholder series named after input 1 is added; addRow
    // and addGap then draw it flat at kNoDigital.
    if (DigitalCount < 0) {
        ChartSerie serie;
        serie.legend = s.evh[0] + QStringLiteral(" [dig.] ");
        serie.colour = chrome::fromWinColor(kDigital[DigIn1].winColour);
        serie.rightAxis = true;
        panes[1].series.push_back(serie);
    }

    if (!ds.Active())
        return;
    const Reader r(ds, m_input);
    const int n = ds.RecordCount();
    for (ChartPane &p : panes)
        for (ChartSerie &serie : p.series) {
            // The reservation adds an eighth beyond one point per row, leaving room for gap
            // points.
            serie.t.reserve(size_t(n) + size_t(n) / 8);
            serie.y.reserve(size_t(n) + size_t(n) / 8);
        }
    // t holds the previous row's time, so each gap is filled before the next row is added and
    // every series stays ascending.
    qint64 t = n > 0 ? r.time(0) : 0;
    for (int row = 0; row < n; ++row) {
        addRow(r, row);
        if (row + 1 < n) {
            const qint64 next = r.time(row + 1);
            addGap(t, next);
            t = next;
        }
    }
    if (n > 0) {
        LastTime = t;
        HasLastTime = true;
        // These three fields are what append checks before it adds rows.
        LastDevice = r.deviceAt(n - 1);
    }
}

void ChartModel::addRow(const Reader &r, int row)
{
    const DeviceParams &s = m_input.settings;
    const qint64 t = r.time(row);
    panes[0].series[0].add(t, r.number(row, r.f1));

    if (DigitalCount < 0) {
        panes[1].series[0].add(t, kNoDigital);
    } else {
        for (int k = 0; k < DigitalSeriesKinds; ++k) {
            const int index = DigitalIndex[size_t(k)];
            if (index < 0 || !kDigital[k].field)
                continue;
            // The raw value is truncated to an integer before the offset is added, e.g. 1.7 on
            // izhod2 plots as 1.01.
            const double v = double(qint64(r.number(row, r.digital[size_t(k)]))) + kDigital[k].offset;
            // Remembered so gap points repeat the last level of each digital line instead of
            // dropping to 0.
            m_lastDigital[size_t(k)] = v;
            panes[1].series[size_t(index)].add(t, v);
        }
    }

    double third;
    // With one analog input and graph 3 on z, pane 2 shows z (or povp when averaging) scaled by
    // anf1. Any other choice is plotted unscaled.
    if (s.ancnt == 1 && m_input.f3.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        third = r.number(row, m_input.averaging ? r.povp : r.z) * s.anf1;
    else
        third = r.number(row, r.f3);
    panes[2].series[0].add(t, third);
    if (s.ancnt != 1)
        panes[3].series[0].add(t, r.number(row, r.anal2) * s.anf2);
}

void ChartModel::addGap(qint64 from, qint64 next)
{
    const bool pane3 = m_input.settings.ancnt != 1;
    // Points are added every 5 s while the rest of the gap exceeds 60 s. From 0 to a next row at
    // 70000 this adds points at 5000 and 10000, then stops because 60000 is not above kGapMs.
    for (qint64 u = from; next - u > kGapMs;) {
        u += kGapStepMs;
        ++GapPoints;
        panes[0].series[0].add(u, 0);
        if (DigitalCount < 0) {
            panes[1].series[0].add(u, kNoDigital);
        } else {
            for (int k = 0; k < DigitalSeriesKinds; ++k) {
                const int index = DigitalIndex[size_t(k)];
                if (index >= 0 && kDigital[k].field)
                    panes[1].series[size_t(index)].add(u, m_lastDigital[size_t(k)]);
            }
        }
        panes[2].series[0].add(u, 0);
        if (pane3)
            panes[3].series[0].add(u, 0);
    }
}

ChartModel::AppendResult ChartModel::append(const TClientDataSet &ds)
{
    // Empty series in pane 0 means no build has run yet.
    if (!ds.Active() || panes[0].series.empty())
        return NeedsBuild;
    const Reader r(ds, m_input);
    const int n = ds.RecordCount();
    const int current = ds.CurrentIndex();
    // The device is read at the dataset's current row but compared with the last row of the build.
    // An empty current index yields an empty device.
    const QString device = current >= 0 ? r.deviceAt(current) : QString();
    if (device != LastDevice || !HasLastTime)
        return NeedsBuild;
    // The newer rows are at the end: look for LastTime from there.
    int found = -1;
    // Scanning from the end stops at the first older time, since the rows are ascending; a
    // newer-only tail without LastTime therefore returns NeedsBuild.
    for (int row = n - 1; row >= 0; --row) {
        const qint64 t = r.time(row);
        if (t == LastTime) {
            found = row;
            break;
        }
        if (t < LastTime)
            break;
    }
    if (found < 0)
        return NeedsBuild;
    // Rows are added without addGap, so gaps in appended data get no zero points and GapPoints
    // stays as the build left it.
    for (int row = found + 1; row < n; ++row)
        addRow(r, row);
    // Appended is returned even when no row is newer; LastTime then stays unchanged.
    if (found + 1 < n)
        LastTime = r.time(n - 1);
    return Appended;
}

ChartRange ChartModel::visibleRange() const
{
    if (panes[0].series.empty() || panes[0].series[0].t.empty())
        return {};
    const ChartSerie &s = panes[0].series[0];
    const int last = s.size() - 1;
    // For 1000 points, first is 750, and the interval is the span of points 750..999 divided by
    // 249. A single point, or equal times, falls back to 10000 ms.
    const int first = std::max(0, s.size() - kShownPoints);
    const qint64 from = s.t[size_t(first)], lastT = s.t[size_t(last)];
    qint64 interval = last > first ? (lastT - from) / (last - first) : 0;
    if (interval <= 0)
        interval = 2 * kGapStepMs;
    return {from, lastT + kRoomPoints * interval};
}

ChartRange ChartModel::fullRange() const
{
    if (panes[0].series.empty() || panes[0].series[0].t.empty())
        return {};
    // Shares visibleRange's end, so the room after the last point is the same in both ranges.
    return {panes[0].series[0].t.front(), visibleRange().to};
}

} // namespace flotar
