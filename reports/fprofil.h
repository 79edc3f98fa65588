#pragma once
// Period profile ("aktivnost vozila"): when the vehicle drove over the date
// range of the single-device stops report, in 5-minute samples (1 driving,
// 0 not) drawn as an area, with a bar at every midnight. The packet loader
// fills cperiod with one driving interval per stop row while it loads the
// report's stops; the stops tab's "obdobje" shows this window and builds the
// profile (periodprofile.h does the arithmetic).
//
// The chart shows the last 250 samples and room for 30 more; the scroll bar
// under it moves over the whole period. A double click on the caption strip
// opens the chart's pane dialog (legends, series); the strip carries the
// chart windows' minimise, maximise and hide buttons.
#include "clientdataset.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QDialog;
class QLabel;
class QLineSeries;
class QScrollBar;
class QValueAxis;

namespace flotar {

class TToolStrip;

class TFprofil : public QWidget
{
    Q_OBJECT
public:
    explicit TFprofil(QWidget *parent = nullptr);
    ~TFprofil() override;

    // The profile of the main window's epod..epdo (nothing without it).
    void BuildProfile();
    // The profile of first..last from cperiod.
    void BuildProfile(const QDate &first, const QDate &last);
    // Opens the pane dialog of the chart.
    void imgmiddleDblClick();

    // cas DT (arrival, the end of the drive), konec DT (end of the stop),
    // tip I (1), start DT (start of the drive): one interval per stop row.
    TClientDataSet *cperiod = nullptr;
    // The samples of the last build: cas DT, tip I (0 or 1).
    TClientDataSet *cgraf = nullptr;

    // The two series of the last build, X in minutes since 30.12.1899:
    // series 0 (sample, tip) and series 1 (sample, 1.2 at midnight else 0).
    QList<QPointF> Series0, Series1;
    QString Legend0, Legend1;
    // Sample indexes shown after the build (the scroll bar moves them).
    int VisibleFirst = 0, VisibleLast = 0;

    // ---- controls ------------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QChartView *AdvChartView2 = nullptr;
    QScrollBar *ChartScroll = nullptr;
    QLabel *Tracker = nullptr; // the values under the mouse
    QPointer<QDialog> PaneDialog;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChart();
    void showSamples(int first);
    void updateTicks();
    void showTracker(const QPointF &at);
    void toggleMaximized();

    QChart *m_chart = nullptr;
    QLineSeries *m_line0 = nullptr, *m_line1 = nullptr;
    QAreaSeries *m_area0 = nullptr, *m_area1 = nullptr;
    QCategoryAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    qint64 m_periodStart = 0; // ms of the first day's midnight
    QRect m_normalGeometry;   // before maximising
    bool m_maximized = false;
};

extern TFprofil *Fprofil;

} // namespace flotar
