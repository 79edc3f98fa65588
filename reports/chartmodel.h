#pragma once
// The points of the history chart, kept apart from the chart widgets so the
// build and the append can be checked without a window.
//
// A build walks a history dataset (ordered by CAS, oldest first) and fills
// four panes: 0 a chosen value, 1 the digital inputs and outputs, 2 a second
// chosen value, 3 analog input 2. Where two fixes lie more than 60 s apart,
// zero points every 5 s bring the areas down to the axis; an append adds the
// newer rows the same way, without those gap points.
//
//   ChartModel m;
//   m.build(cgraf, input);              // input: device settings, channels
//   if (m.append(cgraf) == ChartModel::NeedsBuild) m.build(cgraf, input);
//   ChartRange r = m.visibleRange();    // the last 250 points and room for 30
//
// Times are naive wall-clock milliseconds since 30.12.1899, as the dataset
// keeps them; the rows are read in place, the dataset's cursor never moves.
#include "deviceparams.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace flotar {

class TClientDataSet;

// The channel selectors: item texts of "prikaz na grafu 1" (cgraf1) and
// "prikaz na grafu 3" (cgraf3), and the field each index stands for
// (-1, nothing chosen, gives dv and z).
QStringList Cgraf1Items();
QStringList Cgraf3Items();
QString Cgraf1FieldName(int index);
QString Cgraf3FieldName(int index);

// The row (0-based, in the dataset's order) whose CAS is time exactly; -1
// when none. The rows are taken to be ordered by CAS.
int ChartRowAt(const TClientDataSet &ds, qint64 time);

// What a build reads besides the rows.
struct ChartInput
{
    DeviceParams settings;              // ancnt, an*, anem*, anf*, cvh, ciz, evh, eiz
    QString f1 = QStringLiteral("dv");  // pane 0's field (Cgraf1FieldName)
    QString f3 = QStringLiteral("z");   // pane 2's field (Cgraf3FieldName)
    bool averaging = false;             // "povprečenje": povp instead of z
    bool selectorLegends = false;       // legends from the selector texts
    QString cgraf1Text, cgraf3Text;     // the selectors' texts
};

struct ChartSerie
{
    QString legend;
    QColor colour;
    bool rightAxis = false;
    bool area = false;           // drawn as an area down to 0
    std::vector<qint64> t;       // naive ms since 30.12.1899, ascending
    std::vector<double> y;

    void add(qint64 time, double value)
    {
        t.push_back(time);
        y.push_back(value);
    }
    int size() const { return int(t.size()); }
};

struct ChartPane
{
    std::vector<ChartSerie> series;
    int height = 25;             // share of the chart's height, in percent
    bool legendVisible = true;
};

struct ChartRange
{
    qint64 from = 0, to = 0;     // naive ms; empty when from >= to
    bool isEmpty() const { return from >= to; }
};

// The digital series of pane 1 in their fixed order: inputs 1 to 4, outputs 1, 2.
enum ChartDigital { DigIn1, DigIn2, DigIn3, DigIn4, DigOut1, DigOut2, DigitalSeriesKinds };

class ChartModel
{
public:
    enum AppendResult { Appended, NeedsBuild };

    // Replaces every point; the input is kept for the appends that follow.
    void build(const TClientDataSet &ds, const ChartInput &input);
    // The rows after LastTime, with the last build's input. NeedsBuild (and
    // nothing changed) when the rows are another device's or no row has
    // LastTime exactly.
    AppendResult append(const TClientDataSet &ds);

    // From point max(0, n - 250) of pane 0 to its last point plus 30 mean
    // intervals of the points shown.
    ChartRange visibleRange() const;
    // The whole span of the points (and the room after the last one).
    ChartRange fullRange() const;

    const ChartInput &input() const { return m_input; }

    std::array<ChartPane, 4> panes;
    int GapPoints = 0;                 // zero points added across gaps by the last build
    qint64 LastTime = 0;               // CAS of the last drawn row
    bool HasLastTime = false;
    QString LastDevice;                // uporabnik of the rows last drawn by a build
    // Index in pane 1 of each kind's series (ChartDigital), -1 when none.
    std::array<int, DigitalSeriesKinds> DigitalIndex{{-1, -1, -1, -1, -1, -1}};
    int DigitalCount = -1;             // index of the last digital series added, -1 when none

    static constexpr int kShownPoints = 250;
    static constexpr int kRoomPoints = 30;
    static constexpr qint64 kGapMs = 60000;      // a gap is strictly longer than this
    static constexpr qint64 kGapStepMs = 5000;   // one zero point every 5 s

private:
    struct Reader;
    void addRow(const Reader &r, int row);
    void addGap(qint64 from, qint64 next);

    ChartInput m_input;
    // Last plotted value of each digital series kind (integer plus offset).
    std::array<double, DigitalSeriesKinds> m_lastDigital{};
};

} // namespace flotar
