/*
 * Draws a vehicle's driving over a date range as 5-minute samples, with a day-mark bar at each
 * midnight. Other code fills cperiod with driving intervals. BuildProfile turns those into sample
 * rows in cgraf and into the two chart series, using the periodprofile helpers. The horizontal
 * scroll bar picks which 280 samples the X axis shows, and updateTicks relabels the axis after
 * each move. The event filter handles a double click on the caption strip, the tracker that
 * follows the mouse and wheel scrolling. buildChart runs in the constructor, so the chart objects
 * exist before any build.
 */
#include "fprofil.h"

#include "appdir.h"
#include "controlsoff.h"
#include "datetime.h"
#include "fflotar.h"
#include "formutils.h"
#include "langhooks.h"
#include "periodprofile.h"
#include "picturebutton.h"
#include "toolstrip.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QScrollBar>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace flotar {

TFprofil *Fprofil = nullptr;

namespace {

// Minutes are the X unit, so X values are milliseconds divided by 60000.
constexpr double kMsPerMinute = 60000.0;
constexpr int kShownSamples = 280; // the last 250 and room for 30
constexpr int kTrackerWidth = 170;

// The translation entry for the window's caption, passed to TranslateWindow.
const std::vector<LngPass> kProfileTexts = {{QStringLiteral("Caption"), {lngclass::Label}}};

double minutesOf(qint64 ms)
{
    return double(ms) / kMsPerMinute;
}

// Divides by 1440 to turn minutes into the day count that fromDayCount takes; it reverses
// minutesOf on that scale.
QDateTime timeOfMinutes(double minutes)
{
    return fromDayCount(minutes / 1440.0);
}

// A sample index as X: sample i lies at start + (i + 1) x 5 min.
double sampleX(qint64 start, int index)
{
    // Example: sampleX(start, 280) is start plus 281 × 5 minutes, in minutes.
    return minutesOf(start + qint64(index + 1) * kProfileStepMs);
}

// The pane dialog: the legend, the series' legend texts and whether each is
// drawn. Edits the chart when confirmed.
QDialog *paneDialog(QChart *chart, const QList<QAbstractSeries *> &series, QWidget *parent)
{
    // WA_DeleteOnClose deletes the dialog on close, and the PaneDialog QPointer then becomes null.
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("ProfilePanes"));
    dlg->setWindowTitle(QStringLiteral("lastnosti"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto *form = new QFormLayout(dlg);
    auto *legend = MakeNamed<QCheckBox>("CPaneLegend", QStringLiteral("legenda"), dlg);
    legend->setChecked(chart->legend()->isVisible());
    form->addRow(legend);
    QList<QLineEdit *> names;
    QList<QCheckBox *> shown;
    int n = 0;
    // names[n] and shown[n] line up with series[n]; the accept handler depends on this.
    for (QAbstractSeries *s : series) {
        auto *name = new QLineEdit(s->name(), dlg);
        name->setObjectName(QStringLiteral("EPaneSeries%1").arg(n));
        auto *on = new QCheckBox(QStringLiteral("prikaži"), dlg);
        on->setObjectName(QStringLiteral("CPaneSeries%1").arg(n));
        on->setChecked(s->isVisible());
        auto *row = new QHBoxLayout;
        row->addWidget(name, 1);
        row->addWidget(on);
        auto *caption = new QLabel(QStringLiteral("serija %1").arg(n), dlg);
        caption->setObjectName(QStringLiteral("LPaneSeries%1").arg(n));
        form->addRow(caption, row);
        names << name;
        shown << on;
        ++n;
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    // Changes reach the chart only on OK; Cancel closes the dialog and leaves legend, names and
    // visibility as they were.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [=] {
        chart->legend()->setVisible(legend->isChecked());
        for (int i = 0; i < series.size(); ++i) {
            series[i]->setName(names[i]->text());
            series[i]->setVisible(shown[i]->isChecked());
        }
        dlg->accept();
    });
    return dlg;
}

} // namespace

TFprofil::TFprofil(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fprofil"));
    setWindowTitle(QStringLiteral("aktivnost vozila"));
    resize(920, 380);
    cperiod = new TClientDataSet(QStringLiteral("cperiod"), this);
    cperiod->AddField(QStringLiteral("cas"), FieldType::DateTime);
    cperiod->AddField(QStringLiteral("konec"), FieldType::DateTime);
    cperiod->AddField(QStringLiteral("tip"), FieldType::Integer);
    cperiod->AddField(QStringLiteral("start"), FieldType::DateTime);
    cperiod->CreateDataSet();
    cgraf = new TClientDataSet(QStringLiteral("cgraf"), this);
    cgraf->AddField(QStringLiteral("cas"), FieldType::DateTime);
    cgraf->AddField(QStringLiteral("tip"), FieldType::Integer);
    cgraf->CreateDataSet();

    TopStrip = new TToolStrip(QStringLiteral("aktivnost vozila"), this);
    TopStrip->addWindowButtons();
    TopStrip->setMarksDeactivation(true);
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);
    // Minimising also minimises the main window when it exists.
    connect(TopStrip, &TToolStrip::minimizeClicked, this, [this] {
        if (Fflotar)
            Fflotar->showMinimized();
        showMinimized();
    });
    connect(TopStrip, &TToolStrip::maximizeClicked, this, &TFprofil::toggleMaximized);
    // The logo image and the caption label send their double clicks through eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(TopStrip->imgmiddle), static_cast<QWidget *>(TopStrip->Lcaption)})
        w->installEventFilter(this);

    // Must run before the layout is built, because it creates AdvChartView2 and ChartScroll.
    buildChart();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(TopStrip);
    root->addWidget(AdvChartView2, 1);
    root->addWidget(ChartScroll);
    HideCaptionBar(this);
    TranslateWindow(this, kProfileTexts);
}

TFprofil::~TFprofil()
{
    // Clears the global only when it points to this window, so code using Fprofil does not reach a
    // deleted window.
    if (Fprofil == this)
        Fprofil = nullptr;
}

void TFprofil::buildChart()
{
    m_chart = new QChart;
    m_chart->setObjectName(QStringLiteral("ChartPane 0"));
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->setBackgroundRoundness(0);

    // Each area series fills under its line series; m_line1 receives the day-mark bars, not
    // Series1.
    m_line0 = new QLineSeries(m_chart);
    m_area0 = new QAreaSeries(m_line0);
    m_area0->setColor(QColor(0xC0, 0xC0, 0xC0)); // silver
    m_area0->setBorderColor(QColor(0x90, 0x90, 0x90));
    m_line1 = new QLineSeries(m_chart);
    m_area1 = new QAreaSeries(m_line1);
    const QColor dayMark(0x99, 0xCC, 0x00); // 52377
    m_area1->setColor(dayMark);
    m_area1->setBorderColor(dayMark);
    m_chart->addSeries(m_area0);
    m_chart->addSeries(m_area1);

    m_axisX = new QCategoryAxis(m_chart);
    m_axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QFont small = m_axisX->labelsFont();
    // One point smaller than the default font, but never below 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    m_axisX->setLabelsFont(small);
    m_axisY = new QValueAxis(m_chart);
    // The range 0–1.3 leaves room above both the driving value 1 and the day marks.
    m_axisY->setRange(0, 1.3);
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    m_axisY->setTickAnchor(0);
    m_axisY->setTickInterval(0.5);
    m_axisY->setLabelFormat(QStringLiteral("%.1f"));
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignRight);
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(m_area0), static_cast<QAbstractSeries *>(m_area1)}) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }

    AdvChartView2 = new QChartView(m_chart, this);
    AdvChartView2->setObjectName(QStringLiteral("AdvChartView2"));
    AdvChartView2->setRenderHint(QPainter::Antialiasing, false);
    AdvChartView2->setMouseTracking(true);
    // Mouse moves, leaves and wheel events on the viewport go to eventFilter.
    AdvChartView2->viewport()->installEventFilter(this);
    Tracker = MakeNamed<QLabel>("Tracker", AdvChartView2);
    Tracker->setStyleSheet(QStringLiteral("background:rgba(255,255,225,230); border:1px solid #a0a0a0; padding:1px 4px;"));
    Tracker->setFixedWidth(kTrackerWidth);
    Tracker->hide();
    ChartScroll = MakeNamed<QScrollBar>("ChartScroll", Qt::Horizontal, this);
    // An empty range until the first build.
    ChartScroll->setRange(0, 0);
    connect(ChartScroll, &QScrollBar::valueChanged, this, [this](int first) { showSamples(first); });
}

void TFprofil::BuildProfile()
{
    // Needs the main window and both of its date edits; otherwise nothing is built.
    if (!Fflotar || !Fflotar->epod || !Fflotar->epdo)
        return;
    BuildProfile(Fflotar->epod->date(), Fflotar->epdo->date());
}

void TFprofil::BuildProfile(const QDate &first, const QDate &last)
{
    // 1
    cgraf->EmptyDataSet();
    const ProfilePeriod period = ProfilePeriodOf(first, last);
    // 2 - 4
    cperiod->SetFilter(QString());
    cperiod->SetFiltered(false);
    std::vector<qint64> times;
    std::vector<char> tips;
    if (!cperiod->IsEmpty()) {
        times = ProfileSampleTimes(period);
        // tips has one value per sample time; tips[i] belongs to times[i].
        tips = DrivingCoverage(*cperiod, times);
        ControlsOff off(cgraf);
        TField *cas = cgraf->FieldByName(QStringLiteral("cas"));
        TField *tip = cgraf->FieldByName(QStringLiteral("tip"));
        for (size_t i = 0; i < times.size(); ++i) {
            cgraf->Append();
            cas->SetRawCell(Cell(times[i]));
            tip->SetAsInteger(tips[i]);
            cgraf->Post();
        }
    }
    // 5, 6
    Legend0 = ProfilePeriodLegend(period);
    Legend1 = ProfileDateLegend(period);
    Series0.clear();
    Series1.clear();
    Series0.reserve(qsizetype(times.size()));
    Series1.reserve(qsizetype(times.size()));
    QList<QPointF> bars; // a narrow bar around each day mark
    // Half a step is 2.5 minutes. A mark at x = 1000 becomes the bar (997.5, 0), (997.5, mark),
    // (1002.5, mark), (1002.5, 0), and the area drops back to 0 between bars.
    const double half = minutesOf(kProfileStepMs) / 2;
    for (size_t i = 0; i < times.size(); ++i) {
        const double x = minutesOf(times[i]);
        Series0.append(QPointF(x, tips[i]));
        const double mark = DayMark(times[i]);
        Series1.append(QPointF(x, mark));
        if (mark > 0)
            bars << QPointF(x - half, 0) << QPointF(x - half, mark) << QPointF(x + half, mark) << QPointF(x + half, 0);
    }
    m_area0->setName(Legend0);
    m_area1->setName(Legend1);
    m_line0->replace(Series0);
    m_line1->replace(bars);
    // 7
    const ProfileWindow shown = ProfileVisibleRange(int(times.size()));
    m_periodStart = period.start;
    // With signals blocked, setValue cannot call showSamples; the explicit call below then runs
    // exactly once, even when the value does not change.
    const QSignalBlocker quiet(ChartScroll);
    ChartScroll->setRange(std::min(0, shown.first), std::max(0, shown.first));
    // One page is one full window of samples.
    ChartScroll->setPageStep(kShownSamples);
    ChartScroll->setSingleStep(12);
    ChartScroll->setValue(shown.first);
    showSamples(shown.first);
}

void TFprofil::showSamples(int first)
{
    VisibleFirst = first;
    VisibleLast = first + kShownSamples;
    // Example: first = 0 gives X from start + 5 minutes to start + 1405 minutes, a span of 1400
    // minutes.
    m_axisX->setRange(sampleX(m_periodStart, VisibleFirst), sampleX(m_periodStart, VisibleLast));
    updateTicks();
}

void TFprofil::updateTicks()
{
    // Labels at whole hours, as many as fit: the date and the time of day.
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    const double from = m_axisX->min(), to = m_axisX->max();
    const double span = to - from;
    const int steps[] = {60, 120, 180, 360, 720, 1440, 2880};
    int step = steps[std::size(steps) - 1];
    // Takes the first step that gives at most 8 labels. For a span of 1400 minutes, 60 gives 23.3
    // and 120 gives 11.7, so 180 (7.8) is chosen; when no step fits, 2880 is used.
    for (int s : steps)
        if (span / s <= 8) {
            step = s;
            break;
        }
    m_axisX->setStartValue(from);
    // Starts at the first multiple of step at or after from. Every step is a whole number of
    // hours, so each label falls on a whole hour.
    for (double t = std::ceil(from / step) * step; t <= to; t += step) {
        const QDateTime at = timeOfMinutes(t);
        m_axisX->append(at.toString(QStringLiteral("dd.MM")) + QLatin1Char(' ')
                            + at.toString(QStringLiteral("hh:mm:ss")),
                        t);
    }
}

// ---- chrome -------------------------------------------------------------------------

void TFprofil::imgmiddleDblClick()
{
    // Any open dialog is closed, and so deleted, before a new one opens; only one exists at a
    // time.
    if (PaneDialog)
        PaneDialog->close();
    PaneDialog = paneDialog(m_chart, {m_area0, m_area1}, this);
    PaneDialog->show();
}

void TFprofil::toggleMaximized()
{
    if (m_maximized) {
        setGeometry(m_normalGeometry);
    } else {
        // The normal geometry is saved before maximising, so the next toggle restores it.
        m_normalGeometry = geometry();
        // The free area less 30 pixels, as the chart windows maximise.
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        QRect free = s ? s->availableGeometry() : geometry();
        free.setHeight(free.height() - 30);
        setGeometry(free);
    }
    m_maximized = !m_maximized;
    TopStrip->setMaximizedLook(m_maximized);
}

void TFprofil::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the tracker near the top right, with at least one tracker width of margin on the
    // right: x = width − 340, and never less than 0.
    if (Tracker)
        Tracker->move(std::max(0, width() - 2 * kTrackerWidth), 4);
}

void TFprofil::showTracker(const QPointF &at)
{
    // Turns the scene point into chart values on the axes of m_area0.
    const QPointF value = m_chart->mapToValue(at, m_area0);
    if (Series0.isEmpty() || value.x() < Series0.first().x() || value.x() > Series0.last().x()) {
        Tracker->hide();
        return;
    }
    const double step = minutesOf(kProfileStepMs);
    // Rounds to the nearest sample: 12 minutes past the first sample gives 12 / 5 = 2.4, so index
    // 2; the clamp keeps the index inside Series0.
    const int i = std::clamp(int(std::lround((value.x() - Series0.first().x()) / step)), 0, int(Series0.size()) - 1);
    const QPointF p = Series0[i];
    Tracker->setText(formatDateTime(timeOfMinutes(p.x())) + QStringLiteral("   ")
                     + (p.y() > 0 ? QStringLiteral("vožnja") : QStringLiteral("mirovanje")));
    Tracker->show();
}

bool TFprofil::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the strip's image or caption opens the pane dialog and is consumed.
    if (event->type() == QEvent::MouseButtonDblClick && TopStrip
        && (watched == TopStrip->imgmiddle || watched == TopStrip->Lcaption)) {
        imgmiddleDblClick();
        return true;
    }
    if (AdvChartView2 && watched == AdvChartView2->viewport()) {
        if (event->type() == QEvent::MouseMove)
            showTracker(AdvChartView2->mapToScene(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            Tracker->hide();
        else if (event->type() == QEvent::Wheel) {
            // The wheel scrolls the period.
            const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
            // One notch (a delta of 120) scrolls 12 samples, one hour, backward when the wheel
            // turns forward. Integer division drops deltas smaller than 120, and the scroll bar
            // clamps the value and calls showSamples.
            ChartScroll->setValue(ChartScroll->value() - delta / 120 * ChartScroll->singleStep());
            return true;
        }
    }
    // All other events go to the base class.
    return QWidget::eventFilter(watched, event);
}

} // namespace flotar
