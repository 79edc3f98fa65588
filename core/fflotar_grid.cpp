// The main window's device list: the two grids over the device states, the
// sort by a title click, the choice of a device and GridSelect's own
// scroll bar. Every handler here runs from a mouse or key event: none of
// them lets an error out; a failure is written to the debug log and the
// list stays as it was.
#include "fflotar.h"

#include "controlsoff.h"
#include "datasetmodel.h"
#include "debuglog.h"
#include "devicegrid.h"
#include "fearth1.h"
#include "formtag.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QTimer>

#include <exception>

namespace flotar {

namespace {

// Name of the one index that a title click replaces: each click deletes the index of this name and
// adds it again.
const QString kSortIndex = QStringLiteral("1");
// Field that identifies a device; DeviceUnderCursor reads it, and a sort uses it to find the same
// row again.
const QString kIdField = QStringLiteral("idnaprava");

// Runs a callback on every resize of the watched widget.
class ResizeWatch : public QObject
{
public:
    // Parented to the watched widget, so the watch is deleted with it and needs no other owner.
    ResizeWatch(QWidget *watched, std::function<void()> onResize)
        : QObject(watched), m_onResize(std::move(onResize))
    {
        watched->installEventFilter(this);
    }

protected:
    // Always returns false, so the resize still reaches the watched widget itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        return false;
    }

private:
    std::function<void()> m_onResize;
};

// Runs f and catches every exception, so nothing leaves a mouse or key handler; with what "setscr"
// the log line reads " flotar.setscr failed: " plus the message.
template <class F>
void guarded(const char *what, F f)
{
    try {
        f();
    } catch (const std::exception &e) {
        WriteDebugLog(QStringLiteral(" flotar.") + QLatin1String(what) + QStringLiteral(" failed: ")
                      + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteDebugLog(QStringLiteral(" flotar.") + QLatin1String(what) + QStringLiteral(" failed"));
    }
}

} // namespace

// An empty string when Cnaprave is inactive or has no rows; callers take empty as "no device".
QString TFflotar::DeviceUnderCursor() const
{
    return !Cnaprave->Active() || Cnaprave->IsEmpty() ? QString() : Cnaprave->FieldByName(kIdField)->AsString();
}

// Both models are built over Cnaprave, so a sort or a move of the dataset's cursor concerns both
// grids at once.
void TFflotar::setupDeviceGrids()
{
    imglist = MakeStateImages();
    // Index 0 holds the stale-state picture, index 1 the fresh one.
    SelectorImages[0] = QIcon(imglist[ImgStale]);
    SelectorImages[1] = QIcon(imglist[ImgFresh]);

    Dnaprave = new TDataSetModel(Cnaprave, this);
    DnapraveAll = new TDataSetModel(Cnaprave, this);

    // Side panel of the map tab: a strip above the grid, the grid wider and
    // taller than the panel so its own scroll bars lie outside, and escr in
    // the place of its vertical one.
    paneltopgrid = new QFrame(PanelSelect);
    paneltopgrid->setObjectName(QStringLiteral("paneltopgrid"));
    GridSelect = new TDeviceGrid(Dnaprave, PanelSelect);
    GridSelect->setObjectName(QStringLiteral("GridSelect"));
    GridSelect->setSelectionBehavior(QAbstractItemView::SelectRows);
    using C = TDeviceGrid::Column;
    auto s = [](const char *t) { return QString::fromUtf8(t); };
    GridSelect->setDeviceColumns({
        C{s("msg"), s("ozn."), 38}, C{s("Cas"), s("čas"), 127}, C{s("opis"), {}, 100},
        C{s("idnaprava"), s("id"), 70}, C{s("dv"), s("hitrost"), 30}, C{s("krajds"), s("odd."), 30},
        C{s("kraj1"), s("kraj"), 200}, C{s("kraj2"), s("naslov"), 200}, C{s("modestr"), s("garmin"), 0},
        C{s("wx"), s("lon"), 0}, C{s("wy"), s("lat"), 0}, C{s("z"), s("višina"), 50}, C{s("gkx"), {}, 0},
        C{s("gky"), {}, 0}, C{s("iizhod2"), s("vhod2"), 0}, C{s("iizhod1"), s("vhod1"), 0},
        C{s("izhod2"), {}, 0}, C{s("izhod1"), {}, 0}, C{s("recID"), {}, 0}, C{s("usr"), {}, 0},
    });
    // Hidden until setscr finds more rows than the grid shows.
    escr = new QScrollBar(Qt::Vertical, PanelSelect);
    escr->setObjectName(QStringLiteral("escr"));
    escr->hide();
    // setscr blocks this signal while it sets range and position, so only a user's move reaches
    // escrChange.
    connect(escr, &QScrollBar::valueChanged, this, &TFflotar::escrChange);
    // On each resize of PanelSelect the grid and strip are laid out again before the scroll bar is
    // recomputed for the new height.
    new ResizeWatch(PanelSelect, [this] {
        PanelSelectCanResize(PanelSelect->width(), PanelSelect->height());
        setscr();
    });
    // handle(1) exists only when the splitter holds at least two widgets.
    if (MapSplitter->count() > 1)
        MapSplitter->handle(1)->setObjectName(QStringLiteral("Asplit"));
    connect(MapSplitter, &QSplitter::splitterMoved, this, &TFflotar::AsplitMoved);

    // Devices tab: the whole list.
    RXGridnaprave = new TDeviceGrid(DnapraveAll, TabNaprave);
    RXGridnaprave->setObjectName(QStringLiteral("RXGridnaprave"));
    RXGridnaprave->setSelectionBehavior(QAbstractItemView::SelectItems);
    RXGridnaprave->setDeviceColumns({
        C{s("msg"), s("ozn."), 52}, C{s("Cas"), s("čas"), 90}, C{s("idnaprava"), s("id"), 50},
        C{s("opis"), {}, 100}, C{s("dv"), s("hitrost"), 50}, C{s("krajds"), s("odd."), 50},
        C{s("kraj1"), s("kraj"), 200}, C{s("kraj2"), s("naslov"), 200}, C{s("wx"), s("lon"), 70},
        C{s("wy"), s("lat"), 70}, C{s("z"), s("višina"), 70}, C{s("gkx"), {}, 0}, C{s("gky"), {}, 0},
        C{s("iizhod2"), s("vhod2"), 40}, C{s("iizhod1"), s("vhod1"), 40}, C{s("izhod2"), {}, 40},
        C{s("izhod1"), {}, 40}, C{s("recID"), {}, 40}, C{s("usr"), {}, 40}, C{s("login"), s("prijava"), 0},
        C{s("modestr"), s("garmin"), 10}, C{s("reportTime"), {}, 0}, C{s("vehicleCounter"), {}, 0},
        C{s("currentDS"), {}, 0}, C{s("currentStart"), {}, 0}, C{s("currentDriveDT"), {}, 0},
        C{s("currentStopDT"), {}, 0}, C{s("driverID"), {}, 0}, C{s("driverName"), {}, 0},
    });
    if (QLayout *lay = TabNaprave->layout())
        lay->addWidget(RXGridnaprave);

    // The hooks are lambdas that read members when the grid paints, so later changes to
    // CurrentDeviceId or the sort show at the next repaint.
    for (TDeviceGrid *grid : {GridSelect, RXGridnaprave}) {
        grid->CurrentDeviceId = [this] { return CurrentDeviceId; };
        grid->Now = [this] { return Now(); };
        grid->StaleMinutes = [this] { return StaleMinutes(); };
        grid->Images = &imglist;
        grid->titleRow()->Marker = [this, grid](int logical) {
            return SortMarkerFor(grid->fieldAt(logical), SortField, SortOrder);
        };
        connect(grid, &TDeviceGrid::titleClicked, this, &TFflotar::GridSelectTitleBtnClick);
        connect(grid, &TDeviceGrid::wheelTurned, this, &TFflotar::GridSelectMouseWheel);
        connect(grid, &TDeviceGrid::mousePressed, this, &TFflotar::GridSelectMouseDown);
        connect(grid, &TDeviceGrid::exited, this, &TFflotar::GridSelectExit);
        const QString name = grid->objectName();
        // Stored under the grid's object name, e.g. "GridSelect.Columns", with a getter and setter
        // over the column layout.
        fs.addProperty(
            name + QStringLiteral(".Columns"), [grid] { return grid->columnLayout(); },
            [grid](const QString &v) { grid->setColumnLayout(v); });
    }
    // Only the map tab's grid chooses a device; the devices tab's grid gets just the shared
    // connections above.
    connect(GridSelect, &TDeviceGrid::cellClicked, this, &TFflotar::GridSelectCellClick);
    connect(GridSelect, &TDeviceGrid::arrowKeyUp, this, &TFflotar::GridSelectKeyUp);

    // Cursor moves, data changes and row changes of Cnaprave all take the same path.
    connect(Cnaprave, &TClientDataSet::scrolled, this, &TFflotar::DnapraveDataChange);
    connect(Cnaprave, &TClientDataSet::changed, this, &TFflotar::DnapraveDataChange);
    connect(Cnaprave, &TClientDataSet::rowChanged, this, &TFflotar::DnapraveDataChange);
}

// ---- sort -------------------------------------------------------------------------

void TFflotar::GridSelectTitleBtnClick(const QString &field)
{
    // Kept so a failed sort can put the old field, order and index back.
    const QString oldField = SortField, oldOrder = SortOrder;
    const TIndexDef *had = Cnaprave->IndexDef(kSortIndex);
    // Without an earlier index, a failure falls back to an index on "Cas" under the same name.
    const TIndexDef oldIndex = had ? *had : TIndexDef{kSortIndex, QStringLiteral("Cas"), {}, {}, false, false, {}};
    try {
        // Its scope ends with the try block, so it is gone before the catch rebuilds the index.
        ControlsOff off(Cnaprave);
        // Read before the index is replaced, so the same device can be found again in the new
        // order.
        const QString id = DeviceUnderCursor();
        SortField = field;
        Cnaprave->DeleteIndex(kSortIndex);
        // The order flips on every click, whatever the field: with SortOrder "ASC", a click on
        // "opis" adds the index with "opis" passed three times and sets SortOrder to "DESC".
        if (SortOrder == QLatin1String("ASC")) {
            Cnaprave->AddIndex(kSortIndex, SortField, SortField, SortField);
            SortOrder = QStringLiteral("DESC");
        } else {
            Cnaprave->AddIndex(kSortIndex, SortField);
            SortOrder = QStringLiteral("ASC");
        }
        Cnaprave->SetIndexName(kSortIndex);
        // With no row under the cursor there is nothing to find again.
        if (!id.isEmpty())
            Cnaprave->Locate(kIdField, id);
    } catch (const std::exception &e) {
        // A field the list cannot sort by: the old sort stays.
        WriteDebugLog(QStringLiteral(" flotar.sort failed: ") + QString::fromUtf8(e.what()));
        SortField = oldField;
        SortOrder = oldOrder;
        // Rebuilding the old index can fail as well; guarded only logs it.
        guarded("sort restore", [&] {
            Cnaprave->AddIndex(oldIndex);
            Cnaprave->SetIndexName(kSortIndex);
        });
    }
    // Runs after success and failure alike, so the title markers follow the restored or new
    // SortField and SortOrder.
    for (TDeviceGrid *grid : {GridSelect, RXGridnaprave})
        grid->titleRow()->viewport()->update();
}

// ---- choosing a device ---------------------------------------------------------------

void TFflotar::GridSelectCellClick()
{
    guarded("GridSelectCellClick", [this] {
        // Cleared even when the grid has no focus and the click chooses nothing.
        ltime->clear();
        if (!GridSelect->hasFocus())
            return;
        SelectedDeviceId = DeviceUnderCursor();
        PageState.SelectionChanged = true;
        PageState.GrabBackoff = 0;
        ShowSelectedDevice();
        // The chosen row may have moved, so the scroll bar's position is computed again.
        setscr();
    });
}

void TFflotar::GridSelectKeyUp()
{
    guarded("GridSelectKeyUp", [this] {
        SelectedDeviceId = DeviceUnderCursor();
        ShowSelectedDevice();
    });
}

void TFflotar::ShowSelectedDevice()
{
    // After a wheel turn over a grid no choice is shown until a mouse press clears GridWheelUsed.
    if (GridWheelUsed)
        return;
    RefreshRequested = true;
    if (PageControl->currentWidget() == TabMap)
        GridSelect->setFocus(Qt::OtherFocusReason);
    // Moves the dataset's cursor back to the chosen device; an empty choice leaves the cursor
    // where it is.
    if (DeviceUnderCursor() != SelectedDeviceId && !SelectedDeviceId.isEmpty())
        Cnaprave->Locate(kIdField, SelectedDeviceId);
    // With option 1 checked, the history is fetched (and the tracking window moved when its
    // button's tag is 1); otherwise the map's tstanje timer is started.
    if (par.checked(1)) {
        if (Tag(LMainBtnTracking) == 1)
            MoveTrackingWindow();
        StartHistoryFetch();
    } else if (FEarth1)
        FEarth1->tstanje->start();
    UpdateTimeCaption();
    emit DeviceSelected(SelectedDeviceId);
}

void TFflotar::GridSelectExit(Qt::FocusReason reason)
{
    // Leaving the window or opening a popup is not leaving the grid.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (PageControl->currentWidget() != TabMap)
        return;
    // Deferred by one pass of the event loop so focusWidget already names the new focus; the tab
    // is checked again because it may have changed meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (PageControl->currentWidget() != TabMap)
            return;
        QWidget *now = QApplication::focusWidget();
        // The focus went back to a grid, to another window or into a field
        // the user types in (the map's position edit among them): it stays.
        if (now && (qobject_cast<TDeviceGrid *>(now) || now->window() != window()
                    || now->testAttribute(Qt::WA_InputMethodEnabled)))
            return;
        // Any other focus on this window goes to Efocus.
        Efocus->setFocus(Qt::OtherFocusReason);
    });
}

void TFflotar::GridSelectMouseWheel()
{
    GridWheelUsed = true;
}

void TFflotar::GridSelectMouseDown()
{
    GridWheelUsed = false;
}

void TFflotar::DnapraveDataChange()
{
    guarded("DnapraveDataChange", [this] {
        // Follows the dataset's cursor, unlike SelectedDeviceId, which changes only on a choice.
        CurrentDeviceId = DeviceUnderCursor();
        QString location;
        // For a row with kraj1 "A" and kraj2 "B" the text is "A, B"; with no rows it stays empty.
        if (!Cnaprave->IsEmpty())
            location = Cnaprave->FieldByName(QStringLiteral("kraj1"))->AsString() + QStringLiteral(", ")
                       + Cnaprave->FieldByName(QStringLiteral("kraj2"))->AsString();
        // The grids read CurrentDeviceId while painting, so both are repainted.
        for (TDeviceGrid *grid : {GridSelect, RXGridnaprave})
            grid->viewport()->update();
        emit CurrentDeviceChanged(CurrentDeviceId, location);
    });
}

// ---- side panel and scroll bar ----------------------------------------------------------

void TFflotar::PanelSelectCanResize(int width, int height)
{
    // A panel of 200 by 400 gives a grid from x -2 to 228 and y 10 to 420, so the grid's own
    // scroll bars lie past the panel's right and bottom edges, and a strip of 200 by 10 above it.
    GridSelect->setGeometry(-2, 10, width + 30, height + 10);
    paneltopgrid->setGeometry(0, 0, width, 10);
}

void TFflotar::AsplitMoved()
{
    setscr();
}

void TFflotar::setscr()
{
    guarded("setscr", [this] {
        WriteDebugLog(QStringLiteral(" flotar.setscr"));
        // The bar shows only when all rows need more than the grid's height less 50: 30 rows of 20
        // pixels are 600, over 450 for a grid 500 high. The product is taken in 64 bits so it
        // cannot overflow.
        const int count = Cnaprave->RecordCount();
        const int rowHeight = GridSelect->verticalHeader()->defaultSectionSize();
        if (qint64(count) * rowHeight <= GridSelect->height() - 50) {
            escr->hide();
            WriteDebugLog(QStringLiteral(" flotar.setscr...escr:false"));
            return;
        }
        escr->show();
        escr->raise();
        WriteDebugLog(QStringLiteral(" flotar.setscr...escr:true"));
        // The splitter's left edge is the panel's right edge.
        escr->setGeometry(PanelSelect->width() - 25, 27, 25, std::max(0, PanelSelect->height() - 27));
        // Setting the range and position is not the user moving the bar.
        const QSignalBlocker block(escr);
        escr->setRange(1, count);
        // Rows that fit in one page: (500 - 50) / 20 gives 22; both divisor and result are at
        // least 1.
        escr->setPageStep(std::max(1, (GridSelect->height() - 50) / std::max(1, rowHeight)));
        // The bar runs opposite to the record numbers: with 30 rows, record 1 is position 30 and
        // record 30 is position 1.
        const int position = count - Cnaprave->RecNo() + 1;
        if (escr->value() != position)
            escr->setValue(position);
        WriteDebugLog(QStringLiteral(" flotar.setscr...completes"));
    });
}

void TFflotar::escrChange(int position)
{
    guarded("escrChange", [this, position] {
        // The reverse of setscr's mapping: with 30 rows, position 30 gives record 1; positions
        // outside 1 to the row count are ignored.
        const int count = Cnaprave->RecordCount();
        if (count < position || position < 1)
            return;
        const int recNo = count - position + 1;
        // The record is set only when it differs, so the cursor does not move when it is already
        // on that record.
        if (Cnaprave->RecNo() != recNo)
            Cnaprave->SetRecNo(recNo);
    });
}

} // namespace flotar
