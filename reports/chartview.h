#pragma once
// The four chart panes of the history chart on Qt Charts: stacked in a
// vertical splitter, sharing one time range that the scroll bar under them
// and a drag in any pane move, with a tracker label that names the values
// under the mouse.
//
// The points stay in the ChartModel; each Qt Charts series is fed only the
// points of the shown range (and one on each side), and fed again when the
// range moves. A whole day at one fix a second is 86,400 points a series;
// Qt Charts lays out every point it holds on each repaint, the shown range
// holds a few hundred.
//
//   TChartView view;
//   view.rebuild(model);      // after ChartModel::build
//   view.appended(model);     // after ChartModel::append
//
// The model must outlive the view's use of it (the charts window owns both).
#include "chartmodel.h"

#include <QPointF>
#include <QWidget>

#include <array>
#include <vector>

class QAbstractAxis;
class QLabel;
class QScrollBar;
class QSplitter;
class QXYSeries;
class QChart;
class QChartView;
class QValueAxis;
class QDateTimeAxis;

namespace flotar {

class TChartPaneView;

class TChartView : public QWidget
{
    Q_OBJECT
public:
    explicit TChartView(QWidget *parent = nullptr);
    ~TChartView() override;

    // Makes every series anew from the model (legends, colours, axes, pane
    // heights and legend switches) and shows the model's visible range.
    void rebuild(const ChartModel &model);
    // The model's series gained points at their end: feeds them again and
    // shows the model's visible range.
    void appended(const ChartModel &model);

    // Shows the times from..to (naive ms) in every pane.
    void setVisibleRange(qint64 from, qint64 to);
    ChartRange visibleRange() const { return m_range; }

    // A digital series: a line on the left or right axis, which run from -1 to 1.2.
    void SetupDigitalSerie(QXYSeries *serie, bool rightAxis);

    // Pane heights in percent of the chart's height, and the legends.
    void setPaneHeights(const std::array<int, 4> &percent);
    std::array<int, 4> paneHeights() const;
    void setLegendVisible(int pane, bool on);
    bool legendVisible(int pane) const;

    // The time under a point of a pane's view (naive ms).
    qint64 timeAt(int pane, const QPointF &viewPos) const;
    // The index of pane 0's first series' point nearest to a time; -1 when it has none.
    int nearestPoint(qint64 time) const;
    // The tracker's text for a time: the time and each series' value there.
    QString trackerText(qint64 time) const;

    QChartView *pane(int i) const;
    QChart *chart(int i) const;
    // The series of a pane in model order (an area's upper line).
    std::vector<QXYSeries *> paneSeries(int i) const;
    QSplitter *splitter() const { return m_splitter; }
    QScrollBar *scrollBar() const { return m_scroll; }
    QLabel *tracker() const { return m_tracker; }
    // Points handed to Qt Charts in all panes now.
    int fedPoints() const;

signals:
    // A click (no drag) in a pane: the nearest point of pane 0's first series.
    void pointClicked(int pointIndex);
    // "lastnosti" from a pane's context menu.
    void propertiesRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TChartPaneView;
    struct Pane
    {
        TChartPaneView *view = nullptr;
        QChart *chart = nullptr;
        QDateTimeAxis *x = nullptr;
        QValueAxis *y = nullptr;
        QValueAxis *yRight = nullptr;
        std::vector<QXYSeries *> series;   // one per model series, in model order
    };

    void makeAxes(int pane);
    void alignPlots();
    void feed();
    void updateYRanges();
    void syncScrollBar();
    void scrollTo(int value);
    void panBy(int pane, double dx);
    void hover(int pane, const QPointF &viewPos);

    const ChartModel *m_model = nullptr;
    std::array<Pane, 4> m_panes;
    QSplitter *m_splitter = nullptr;
    QScrollBar *m_scroll = nullptr;
    QLabel *m_tracker = nullptr;
    ChartRange m_range;
    std::array<int, 4> m_heights{{35, 15, 49, 1}};
    bool m_syncing = false;
    bool m_alignPending = false;
};

} // namespace flotar
