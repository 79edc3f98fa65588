/*
 * Shows a ChartModel in four stacked Qt Charts panes inside a vertical splitter, with a horizontal
 * scroll bar and a tracker label above them. rebuild creates one Qt series per model series and
 * fresh axes, then sets the pane heights, the y ranges and the visible range. setVisibleRange
 * stores m_range, feed copies into the series only the points inside it plus one on each side, the
 * x axes take the range, and syncScrollBar mirrors it in seconds. TChartPaneView forwards drags to
 * panBy, moves to hover and clicks to nearestPoint on its owner. Model times are naive
 * milliseconds counted from kEpochMs; axisMs and naiveMs convert them to and from the axes'
 * local-time milliseconds.
 */
#include "chartview.h"

#include "datasettypes.h"
#include "datetime.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace flotar {

namespace {

// 30.12.1899 to 1.1.1970.
constexpr qint64 kEpochMs = 25569LL * kMsPerDay;
// The digital pane's fixed y range, used on both of its axes.
constexpr double kDigitalMin = -1, kDigitalMax = 1.2;
// The side margin in pixels that alignPlots adds its padding to.
constexpr int kMargin = 2;

// The axes count local-time milliseconds since 1970; the model keeps naive
// wall-clock times. Both forms name the same wall clock.
qint64 axisMs(qint64 naive)
{
    // Subtracting the epoch gives milliseconds since 1970, read as UTC so that its date and time
    // are the wall clock itself. Rebuilding that same date and time as local time gives the axis
    // value. For example, naive 1.1.1970 00:00 gives 0 ms UTC; in a zone at UTC+1, local midnight
    // is -3,600,000 ms.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(naive - kEpochMs, Qt::UTC);
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch();
}

qint64 naiveMs(qint64 axis)
{
    // The inverse of axisMs: the local date and time, read as UTC, plus the epoch offset.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(axis, Qt::LocalTime);
    return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch() + kEpochMs;
}

// The points of a series between from and to, with one more on each side so
// the lines run on to the edges.
std::pair<size_t, size_t> shownPoints(const ChartSerie &s, qint64 from, qint64 to)
{
    // s.t must be sorted ascending. For example, with t = {10,20,30,40,50}, from 25 and to 35, lo
    // is index 2 and hi is index 3; widening gives a = 1 and b = 4, so the points at 20, 30 and
    // 40.
    const auto lo = std::lower_bound(s.t.begin(), s.t.end(), from);
    const auto hi = std::upper_bound(lo, s.t.end(), to);
    size_t a = size_t(lo - s.t.begin()), b = size_t(hi - s.t.begin());
    if (a > 0)
        --a;
    if (b < s.t.size())
        ++b;
    return {a, b};
}

QString valueText(double v)
{
    // Values within 1e-9 of a whole number print with no decimals and all others with two: 3.0
    // gives "3", 2.5 gives "2.50".
    return QString::number(v, 'f', std::fabs(v - std::round(v)) < 1e-9 ? 0 : 2);
}

} // namespace

// One pane: pans on a drag, reports a click, follows the mouse for the
// tracker and offers "lastnosti".
class TChartPaneView : public QChartView
{
public:
    TChartPaneView(TChartView *owner, int index, QChart *chart) : QChartView(chart), m_owner(owner), m_index(index)
    {
        setRenderHint(QPainter::Antialiasing, false);
        // Tracking delivers moves without a button held, so the tracker follows the mouse.
        setMouseTracking(true);
        setMinimumHeight(0);
        setFrameShape(QFrame::NoFrame);
    }

    // A pane may be squeezed to a line (the unused analog pane); Qt Charts
    // would keep room for its legend and axes.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QChartView::resizeEvent(e);
        // Reset after the base handler, so the pane's minimum stays zero and the splitter can keep
        // squeezing it.
        setMinimumSize(0, 0);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Only the left button starts a possible drag; m_last holds the previous position, so each
        // move pans by its own step.
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragged = false;
            m_press = m_last = e->position();
        }
        QChartView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_pressed) {
            // Moves of up to 3 pixels (Manhattan length) from the press still count as a click.
            // Once past that, the rest of the press is a drag, even if the mouse comes back.
            if ((e->position() - m_press).manhattanLength() > 3)
                m_dragged = true;
            if (m_dragged) {
                // The pixel step since the last move; panBy turns it into time.
                m_owner->panBy(m_index, e->position().x() - m_last.x());
                m_last = e->position();
            }
        }
        // Called on every move, pressed or not, so the tracker also updates during a drag.
        m_owner->hover(m_index, e->position());
        QChartView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release with no drag is a click. The time under the mouse picks the nearest index of
        // pane 0's first series, whichever pane was clicked.
        if (e->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            if (!m_dragged) {
                const int index = m_owner->nearestPoint(m_owner->timeAt(m_index, e->position()));
                if (index >= 0)
                    emit m_owner->pointClicked(index);
            }
        }
        QChartView::mouseReleaseEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        QMenu menu(this);
        QAction *properties = menu.addAction(QStringLiteral("lastnosti"));
        properties->setObjectName(QStringLiteral("Properties1"));
        // exec blocks until the menu closes; only the properties action emits.
        if (menu.exec(e->globalPos()) == properties)
            emit m_owner->propertiesRequested();
    }

private:
    TChartView *m_owner;
    // This pane's position in the owner's m_panes, from 0 to 3.
    int m_index;
    bool m_pressed = false, m_dragged = false;
    QPointF m_press, m_last;
};

TChartView::TChartView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvChartView2"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("panes"));
    // Handles cannot drag a pane down to nothing; setPaneHeights also keeps each pane at least 1
    // pixel high.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(3);
    layout->addWidget(m_splitter, 1);
    // The panes keep their shares when the window grows or shrinks; a drag
    // of a handle sets new shares.
    m_splitter->installEventFilter(this);
    // The new percentages become m_heights, which the event filter reapplies on each resize.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_heights = paneHeights(); });
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    layout->addWidget(m_scroll);
    // syncScrollBar sets m_syncing around its own changes, so scrollTo ignores them.
    connect(m_scroll, &QScrollBar::valueChanged, this, &TChartView::scrollTo);

    for (int i = 0; i < 4; ++i) {
        Pane &p = m_panes[size_t(i)];
        p.chart = new QChart;
        // No top or bottom margin; alignPlots later widens the left and right ones to line the
        // plots up.
        p.chart->setMargins(QMargins(kMargin, 0, kMargin, 0));
        p.chart->setBackgroundRoundness(0);
        p.chart->layout()->setContentsMargins(0, 0, 0, 0);
        p.chart->setAnimationOptions(QChart::NoAnimation);
        p.chart->legend()->setAlignment(Qt::AlignTop);
        QFont small = p.chart->legend()->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        p.chart->legend()->setFont(small);
        makeAxes(i);
        // Plot areas change in bursts, one per pane on each layout. m_alignPending collapses them
        // into one alignPlots, queued until control returns to the event loop.
        connect(p.chart, &QChart::plotAreaChanged, this, [this] {
            if (!m_alignPending) {
                m_alignPending = true;
                QTimer::singleShot(0, this, &TChartView::alignPlots);
            }
        });
        p.view = new TChartPaneView(this, i, p.chart);
        p.view->setObjectName(QStringLiteral("pane%1").arg(i));
        m_splitter->addWidget(p.view);
    }

    m_tracker = new QLabel(this);
    m_tracker->setObjectName(QStringLiteral("tracker"));
    m_tracker->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,255,225,230); border: 1px solid gray; "
                                            "padding: 2px; }"));
    // The label passes mouse events through, so the pane beneath it keeps getting the moves that
    // drive hover.
    m_tracker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tracker->hide();
    // Applies the default shares {35,15,49,1} until a model or a drag sets others.
    setPaneHeights(m_heights);
}

TChartView::~TChartView() = default;

void TChartView::makeAxes(int i)
{
    // Qt Charts leaves an axis undrawn when it was laid out before any series
    // was attached to it, so every build gets new axes after its series.
    Pane &p = m_panes[size_t(i)];
    // The comma expression detaches each old axis and then deletes it.
    for (QAbstractAxis *a : p.chart->axes())
        p.chart->removeAxis(a), delete a;
    QFont small = p.chart->legend()->font();
    p.x = new QDateTimeAxis;
    p.x->setFormat(QStringLiteral("dd.MM hh:mm:ss"));
    p.x->setTickCount(7);
    p.x->setLabelsFont(small);
    // The digital pane shows no x labels; its y labels are hidden below as well.
    p.x->setLabelsVisible(i != 1);
    p.chart->addAxis(p.x, Qt::AlignBottom);
    p.y = new QValueAxis;
    p.y->setLabelFormat(QStringLiteral("%.4g"));
    p.y->setLabelsFont(small);
    p.chart->addAxis(p.y, Qt::AlignLeft);
    p.yRight = nullptr;
    if (i == 1) {
        p.yRight = new QValueAxis;
        p.yRight->setLabelsFont(small);
        p.chart->addAxis(p.yRight, Qt::AlignRight);
        // Both digital axes share the fixed range, with ticks anchored at -1 every 0.2: twelve
        // lines from -1 to 1.2.
        for (QValueAxis *a : {p.y, p.yRight}) {
            a->setRange(kDigitalMin, kDigitalMax);
            a->setTickType(QValueAxis::TicksDynamic);
            a->setTickAnchor(kDigitalMin);
            a->setTickInterval(0.2);
            a->setLabelsVisible(false);
        }
    }
}

QChartView *TChartView::pane(int i) const
{
    return m_panes[size_t(i)].view;
}

QChart *TChartView::chart(int i) const
{
    return m_panes[size_t(i)].chart;
}

std::vector<QXYSeries *> TChartView::paneSeries(int i) const
{
    return m_panes[size_t(i)].series;
}

void TChartView::SetupDigitalSerie(QXYSeries *serie, bool rightAxis)
{
    // Only pane 1 has a yRight (see makeAxes), so this always adds to pane 1's chart.
    Pane &p = m_panes[1];
    p.chart->addSeries(serie);
    serie->attachAxis(p.x);
    serie->attachAxis(rightAxis ? p.yRight : p.y);
}

void TChartView::rebuild(const ChartModel &model)
{
    // Only the pointer is kept; feed, hover and the scroll bar read the model later.
    m_model = &model;
    // Its values were the old drawing's; the next hover fills it anew.
    m_tracker->clear();
    m_tracker->hide();
    for (size_t i = 0; i < 4; ++i) {
        Pane &p = m_panes[i];
        // removeAllSeries deletes the old series, so the stored pointers must be dropped next.
        p.chart->removeAllSeries();
        p.series.clear();
        // New axes come after the old series are gone and before the new ones attach to them.
        makeAxes(int(i));
        for (const ChartSerie &s : model.panes[i].series) {
            auto *line = new QLineSeries;
            line->setName(s.legend);
            if (s.area) {
                auto *area = new QAreaSeries(line);
                line->setParent(area); // the area does not own its line
                area->setName(s.legend);
                area->setColor(s.colour);
                area->setBorderColor(s.colour.darker(130));
                p.chart->addSeries(area);
                area->attachAxis(p.x);
                area->attachAxis(p.y);
            } else {
                QPen pen(s.colour);
                pen.setWidthF(1.5);
                line->setPen(pen);
                SetupDigitalSerie(line, s.rightAxis);
            }
            // The line is stored even for an area, so feed's replace fills the area's upper line.
            p.series.push_back(line);
        }
        p.chart->legend()->setVisible(model.panes[i].legendVisible);
    }
    // The model's heights replace any shares set by dragging a handle.
    std::array<int, 4> heights;
    for (size_t i = 0; i < 4; ++i)
        heights[i] = model.panes[i].height;
    setPaneHeights(heights);
    updateYRanges();
    const ChartRange r = model.visibleRange();
    if (r.isEmpty())
        setVisibleRange(0, 0);
    else
        setVisibleRange(r.from, r.to);
}

void TChartView::appended(const ChartModel &model)
{
    m_model = &model;
    // Series and axes stay; only the y ranges, the fed points and the scroll bar are redone.
    updateYRanges();
    const ChartRange r = model.visibleRange();
    setVisibleRange(r.from, r.to);
}

void TChartView::alignPlots()
{
    // The panes' plots start and end at the same x, so one time is one
    // vertical line through all of them: each pane's margins take up the
    // difference of its axis labels to the widest.
    m_alignPending = false;
    // ownLeft and ownRight are each pane's label widths, found by taking away the padding added by
    // an earlier run. For example, with ownLeft 40 and 55, the left margins become 2 + 15 = 17 and
    // 2 + 0 = 2.
    double left = 0, right = 0;
    std::array<double, 4> ownLeft{}, ownRight{};
    for (size_t i = 0; i < 4; ++i) {
        const Pane &p = m_panes[i];
        const QRectF plot = p.chart->plotArea();
        const QMargins m = p.chart->margins();
        ownLeft[i] = plot.left() - (m.left() - kMargin);
        ownRight[i] = p.chart->size().width() - plot.right() - (m.right() - kMargin);
        left = std::max(left, ownLeft[i]);
        right = std::max(right, ownRight[i]);
    }
    for (size_t i = 0; i < 4; ++i) {
        const QMargins wanted(kMargin + int(std::lround(left - ownLeft[i])), 0,
                              kMargin + int(std::lround(right - ownRight[i])), 0);
        // Margins are set only when they change. setMargins moves the plot area, which queues
        // another run, and equal margins end that loop.
        if (m_panes[i].chart->margins() != wanted)
            m_panes[i].chart->setMargins(wanted);
    }
}

void TChartView::updateYRanges()
{
    if (!m_model)
        return;
    // Pane 1 is skipped because its digital range is fixed.
    for (size_t i : {size_t(0), size_t(2), size_t(3)}) {
        // Both bounds start at 0, so every range includes zero.
        double lo = 0, hi = 0;
        for (const ChartSerie &s : m_model->panes[i].series)
            if (!s.y.empty()) {
                const auto mm = std::minmax_element(s.y.begin(), s.y.end());
                lo = std::min(lo, *mm.first);
                hi = std::max(hi, *mm.second);
            }
        // Flat data gets a span of one: all zeros give 0..1.
        if (hi - lo < 1e-9)
            hi = lo + 1;
        // Five percent of padding goes on top, and at the bottom only when the data goes below
        // zero. For example, lo -10 and hi 30 give a pad of 2 and a range of -12..32 before nice
        // numbers.
        const double pad = (hi - lo) * 0.05;
        m_panes[i].y->setRange(lo < 0 ? lo - pad : lo, hi + pad);
        m_panes[i].y->applyNiceNumbers();
    }
}

void TChartView::setVisibleRange(qint64 from, qint64 to)
{
    // Stored first, because feed reads m_range.
    m_range = {from, to};
    feed();
    if (!m_range.isEmpty()) {
        // The axes count local-time milliseconds, so both ends go through axisMs.
        const QDateTime a = QDateTime::fromMSecsSinceEpoch(axisMs(from)), b = QDateTime::fromMSecsSinceEpoch(axisMs(to));
        for (Pane &p : m_panes)
            p.x->setRange(a, b);
    }
    syncScrollBar();
}

void TChartView::feed()
{
    if (!m_model)
        return;
    // One zone offset for the whole range unless a clock change falls inside it.
    const qint64 offFrom = axisMs(m_range.from) - (m_range.from - kEpochMs);
    const qint64 offTo = axisMs(m_range.to) - (m_range.to - kEpochMs);
    for (size_t i = 0; i < 4; ++i) {
        const auto &series = m_model->panes[i].series;
        // Bounded by both counts, so a model with more series than the chart holds feeds only the
        // series that exist.
        for (size_t k = 0; k < series.size() && k < m_panes[i].series.size(); ++k) {
            const ChartSerie &s = series[k];
            QList<QPointF> points;
            if (!m_range.isEmpty()) {
                const auto [a, b] = shownPoints(s, m_range.from, m_range.to);
                points.reserve(qsizetype(b - a));
                for (size_t j = a; j < b; ++j) {
                    const qint64 x = offFrom == offTo ? s.t[j] - kEpochMs + offFrom : axisMs(s.t[j]);
                    points.append(QPointF(double(x), s.y[j]));
                }
            }
            // With an empty range the list stays empty and the series is cleared.
            m_panes[i].series[k]->replace(points);
        }
    }
}

int TChartView::fedPoints() const
{
    int n = 0;
    for (const Pane &p : m_panes)
        for (const QXYSeries *s : p.series)
            n += int(s->count());
    return n;
}

void TChartView::syncScrollBar()
{
    // Setting the range and value below emits valueChanged; the flag makes scrollTo skip it.
    m_syncing = true;
    const ChartRange full = m_model ? m_model->fullRange() : ChartRange();
    const qint64 width = m_range.to - m_range.from;
    // When everything fits on one screen there is nothing to scroll.
    if (full.isEmpty() || m_range.isEmpty() || full.to - full.from <= width) {
        m_scroll->setRange(0, 0);
    } else {
        // The scroll bar counts seconds. For example, a full hour with 600 s shown gives a range
        // of 0..3000, a page of 600, a single step of 60, and a value equal to the seconds from
        // the start.
        m_scroll->setRange(0, int((full.to - full.from - width) / 1000));
        m_scroll->setPageStep(int(std::max<qint64>(1, width / 1000)));
        m_scroll->setSingleStep(std::max(1, m_scroll->pageStep() / 10));
        m_scroll->setValue(int((m_range.from - full.from) / 1000));
    }
    m_syncing = false;
}

void TChartView::scrollTo(int value)
{
    if (m_syncing || !m_model)
        return;
    const ChartRange full = m_model->fullRange();
    const qint64 width = m_range.to - m_range.from;
    // The value is seconds from the full range's start; the shown width stays the same.
    const qint64 from = full.from + qint64(value) * 1000;
    setVisibleRange(from, from + width);
}

void TChartView::panBy(int pane, double dx)
{
    if (!m_model || m_range.isEmpty())
        return;
    const double plotWidth = m_panes[size_t(pane)].chart->plotArea().width();
    if (plotWidth <= 0)
        return;
    const qint64 width = m_range.to - m_range.from;
    const ChartRange full = m_model->fullRange();
    // A drag to the right moves to earlier times. For example, 600,000 ms shown on a 300 px plot
    // with dx 30 moves from back by 60,000 ms.
    qint64 from = m_range.from - qint64(dx * double(width) / plotWidth);
    // Not past either end when there is more than one screen of points.
    if (full.to - full.from > width)
        from = std::clamp(from, full.from, full.to - width);
    else
        from = m_range.from;
    // When clamping leaves the start where it was, nothing is redrawn.
    if (from != m_range.from)
        setVisibleRange(from, from + width);
}

qint64 TChartView::timeAt(int pane, const QPointF &viewPos) const
{
    const Pane &p = m_panes[size_t(pane)];
    const QPointF scenePos = p.view->mapToScene(viewPos.toPoint());
    const QPointF chartPos = p.chart->mapFromScene(scenePos);
    // Mapped through a series the chart holds: an area's upper line is not
    // one of them, and maps every position to the epoch.
    const QList<QAbstractSeries *> shown = p.chart->series();
    const QPointF value = p.chart->mapToValue(chartPos, shown.isEmpty() ? nullptr : shown.front());
    // The axis value is local-time milliseconds, which go back to naive time.
    return naiveMs(qint64(value.x()));
}

int TChartView::nearestPoint(qint64 time) const
{
    // Clicks resolve only against pane 0's first series.
    if (!m_model || m_model->panes[0].series.empty())
        return -1;
    const std::vector<qint64> &t = m_model->panes[0].series[0].t;
    if (t.empty())
        return -1;
    const auto it = std::lower_bound(t.begin(), t.end(), time);
    // A time after the last point picks the last point.
    if (it == t.end())
        return int(t.size()) - 1;
    const int i = int(it - t.begin());
    // A tie goes to the earlier point. For example, with t {10,20}, time 15 gives index 0.
    if (i > 0 && time - t[size_t(i - 1)] <= *it - time)
        return i - 1;
    return i;
}

QString TChartView::trackerText(qint64 time) const
{
    if (!m_model)
        return QString();
    QStringList lines;
    lines << formatDateTime(msToDayCount(time));
    for (size_t i = 0; i < 4; ++i) {
        // Pane 3's series are listed only while its legend shows; the other panes are always
        // listed.
        if (i == 3 && !m_model->panes[i].legendVisible)
            continue;
        for (const ChartSerie &s : m_model->panes[i].series) {
            // The value of the last point at or before the time.
            const auto it = std::upper_bound(s.t.begin(), s.t.end(), time);
            // A series whose first point comes after the time adds no line.
            if (it == s.t.begin())
                continue;
            lines << s.legend.trimmed() + QStringLiteral(": ") + valueText(s.y[size_t(it - s.t.begin()) - 1]);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void TChartView::hover(int pane, const QPointF &viewPos)
{
    const Pane &p = m_panes[size_t(pane)];
    // Outside the plot area, or with nothing shown, the tracker hides.
    if (!m_model || m_range.isEmpty() || !p.chart->plotArea().contains(p.chart->mapFromScene(p.view->mapToScene(viewPos.toPoint())))) {
        m_tracker->hide();
        return;
    }
    m_tracker->setText(trackerText(timeAt(pane, viewPos)));
    m_tracker->adjustSize();
    // The label's left edge sits two label widths in from the right edge, 2 px from the top.
    m_tracker->move(width() - 2 * m_tracker->width(), 2);
    // Raised above the splitter, which was added first.
    m_tracker->raise();
    m_tracker->show();
}

void TChartView::setPaneHeights(const std::array<int, 4> &percent)
{
    m_heights = percent;
    // Before layout the splitter can be tiny, so 400 px is the floor. For example, 35 % of 400
    // gives 140 px, 1 % gives 4, and 0 % gives 1.
    const int total = std::max(m_splitter->height(), 400);
    QList<int> sizes;
    for (int h : percent)
        sizes << std::max(1, total * h / 100);
    m_splitter->setSizes(sizes);
}

bool TChartView::eventFilter(QObject *watched, QEvent *event)
{
    // After the splitter's own share-out of the new height.
    if (watched == m_splitter && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { setPaneHeights(m_heights); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

std::array<int, 4> TChartView::paneHeights() const
{
    const QList<int> sizes = m_splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    // Before layout every size is zero, so the stored shares stand.
    if (total <= 0)
        return m_heights;
    std::array<int, 4> out{};
    for (size_t i = 0; i < 4 && i < size_t(sizes.size()); ++i)
        out[i] = int(std::lround(100.0 * sizes[qsizetype(i)] / total));
    return out;
}

void TChartView::setLegendVisible(int pane, bool on)
{
    // Only the chart's legend changes; trackerText reads the model's legendVisible.
    m_panes[size_t(pane)].chart->legend()->setVisible(on);
}

bool TChartView::legendVisible(int pane) const
{
    return m_panes[size_t(pane)].chart->legend()->isVisible();
}

} // namespace flotar
