/*
 * Shows devices from a TDataSetModel in a table with a flat title row of its own and a delegate
 * that paints every cell from TDeviceGrid::cellAt, not from the view's selection state. cellAt
 * reads the dataset row and picks the text, the colours and the fresh or stale lamp, using
 * GridRowStale, StateImageIndex and SpeedText. The grid's current row and the model's cursor
 * follow each other, with m_syncing keeping each update from echoing back. m_givenWidths and
 * m_titleTexts size the columns against their titles, and m_keepScroll holds the vertical scroll
 * position across a model reset. Wheel, mouse, arrow-key and focus events are passed on as
 * signals.
 */
#include "devicegrid.h"

#include "chrome.h"
#include "columnlayout.h"
#include "datetime.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace flotar {

namespace {

// Compared exactly, case and all, with the columns' field names: the message column gets the state
// lamp, the speed column gets SpeedText, the id is matched against CurrentDeviceId for
// highlighting, and the time decides staleness.
const QString kMsgField = QStringLiteral("msg");
const QString kSpeedField = QStringLiteral("dv");
const QString kIdField = QStringLiteral("idnaprava");
const QString kTimeField = QStringLiteral("Cas");
// Both size hints report this height too, so the layout cannot stretch the title row.
const int kTitleHeight = 17;

QColor winColor(int value)
{
    return chrome::fromWinColor(value);
}

// One state icon: a round lamp, green for a fresh fix and red for a stale
// one; on the current row the lamp sits in a white ring so it stands out
// from the darker highlight.
QPixmap stateImage(bool stale, bool current)
{
    // A square of kStateImageSize with a transparent background; the white ring runs from 0.5 to s
    // - 0.5 and the lamp from 2.5 to s - 2.5, so 2 px of ring show around the lamp.
    const int s = kStateImageSize;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = stale ? QColor(204, 40, 36) : QColor(36, 160, 60);
    if (current) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    }
    const QRectF lamp(2.5, 2.5, s - 5, s - 5);
    // The gradient's centre sits 2 px up and left of the lamp's centre, which gives the lamp a lit
    // spot.
    QRadialGradient g(lamp.center() - QPointF(2, 2), lamp.width() * 0.7);
    g.setColorAt(0, base.lighter(170));
    g.setColorAt(1, base);
    p.setBrush(g);
    p.setPen(QPen(base.darker(160), 1));
    p.drawEllipse(lamp);
    if (stale) {
        // A short bar: the device stands.
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // A horizontal bar through the middle, kept 5.5 px from each side.
        p.drawLine(QPointF(5.5, s / 2.0), QPointF(s - 5.5, s / 2.0));
    } else {
        // A small arrow: the device reports.
        QPainterPath arrow;
        // An upward chevron from lower left, to the top centre at y = 5, to lower right.
        arrow.moveTo(5.5, s / 2.0 + 2.5);
        arrow.lineTo(s / 2.0, 5.0);
        arrow.lineTo(s - 5.5, s / 2.0 + 2.5);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    }
    return pm;
}

// The title's text starts kTitleInset in; a sort marker at the right end
// takes kMarkerWidth and the gap before it.
constexpr int kTitleInset = 3;
constexpr int kMarkerWidth = 7;
constexpr int kMarkerGap = 6;

// Date and time columns get 120 px and every other column gets 64; a missing dataset or an unknown
// field also gets 64.
int defaultWidth(const TClientDataSet *ds, const QString &field)
{
    const TField *f = ds ? ds->FindField(field) : nullptr;
    if (f && (f->DataType() == FieldType::DateTime || f->DataType() == FieldType::Date))
        return 120;
    return 64;
}

class DeviceCellDelegate : public QStyledItemDelegate
{
public:
    explicit DeviceCellDelegate(TDeviceGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // Every colour and offset comes from cellAt. The fill covers the whole cell, and the clip
        // keeps long text and the lamp inside it.
        const DeviceCell c = m_grid->cellAt(index.row(), index.column());
        p->save();
        p->setClipRect(opt.rect);
        p->fillRect(opt.rect, c.background);
        // An image of -1 means no lamp; any other value is used directly as an index into Images.
        if (c.image >= 0 && m_grid->Images)
            p->drawPixmap(opt.rect.topLeft() + c.imageOffset, (*m_grid->Images)[size_t(c.image)]);
        QFont f = opt.font;
        f.setPointSize(8);
        p->setFont(f);
        p->setPen(c.textColor);
        p->drawText(opt.rect.adjusted(c.textOffset.x(), c.textOffset.y(), 0, 0),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, c.text);
        p->restore();
    }

private:
    TDeviceGrid *m_grid;
};

} // namespace

StateImages MakeStateImages()
{
    // The pixmaps come in the order stale, fresh, stale current, fresh current. cellAt's image
    // index from StateImageIndex is looked up in this list, so the Img constants have to follow
    // the same order.
    return {stateImage(true, false), stateImage(false, false), stateImage(true, true), stateImage(false, true)};
}

bool GridRowStale(double cas, double now, int minutes)
{
    // Both times are day counts, so minutes / 1440 turns the limit into days. With 5 minutes the
    // limit is about 0.00347 days, and a fix 6 minutes old is stale. fabs makes a time that far
    // ahead of now stale as well.
    const double age = std::fabs(cas - now);
    // A time that is no number cannot be trusted either.
    return !std::isfinite(age) || age > minutes / 1440.0;
}

int StateImageIndex(bool stale, bool highlighted)
{
    if (stale)
        return highlighted ? ImgStaleCurrent : ImgStale;
    return highlighted ? ImgFreshCurrent : ImgFresh;
}

QString SpeedText(double speed)
{
    // NaN, infinities and magnitudes above 9e15 show "0"; below that bound a double still holds
    // whole numbers exactly. Rounding goes to the even neighbour: 2.5 gives "2" and 3.5 gives "4".
    if (!std::isfinite(speed) || std::fabs(speed) > 9.0e15)
        return QStringLiteral("0");
    // The default rounding mode sends a half to the even neighbour.
    return QString::number(qint64(std::nearbyint(speed)));
}

SortMarker SortMarkerFor(const QString &columnField, const QString &sortField, const QString &sortOrder)
{
    // A column with no field is never marked. Ascending shows Down and any other order shows Up.
    if (columnField.isEmpty() || columnField != sortField)
        return SortMarker::None;
    return sortOrder == QLatin1String("ASC") ? SortMarker::Down : SortMarker::Up;
}

// ---- title row --------------------------------------------------------------

TDeviceGridHeader::TDeviceGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    // Movable sections let the user reorder columns, and columnLayout saves that order.
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setFixedHeight(kTitleHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(kGridFixedColor));
    pal.setColor(QPalette::Base, winColor(kGridFixedColor));
    setPalette(pal);
    setAutoFillBackground(true);
}

QSize TDeviceGridHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), kTitleHeight);
}

QSize TDeviceGridHeader::minimumSizeHint() const
{
    return QSize(QHeaderView::minimumSizeHint().width(), kTitleHeight);
}

void TDeviceGridHeader::paintSection(QPainter *p, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    p->save();
    const QColor fixed = winColor(kGridFixedColor);
    p->fillRect(rect, fixed);
    // A flat title button: a light top-left edge and a dark bottom-right one.
    p->setPen(fixed.lighter(150));
    p->drawLine(rect.topLeft(), rect.topRight());
    p->drawLine(rect.topLeft(), rect.bottomLeft());
    p->setPen(fixed.darker(170));
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->drawLine(rect.topRight(), rect.bottomRight());

    // Without a Marker callback no section shows a sort marker.
    const SortMarker marker = Marker ? Marker(logicalIndex) : SortMarker::None;
    QRect textRect = rect.adjusted(kTitleInset, 0, -2, 0);
    if (marker != SortMarker::None) {
        const int w = kMarkerWidth;
        // The marker is centred 4 + w / 2 px in from the right edge (7.5 px when w is 7), and its
        // triangle is 4 px tall.
        const qreal cx = rect.right() - 4 - w / 2.0, cy = rect.center().y() + 0.5;
        QPolygonF tri;
        if (marker == SortMarker::Down)
            tri << QPointF(cx - w / 2.0, cy - 2) << QPointF(cx + w / 2.0, cy - 2) << QPointF(cx, cy + 2);
        else
            tri << QPointF(cx - w / 2.0, cy + 2) << QPointF(cx + w / 2.0, cy + 2) << QPointF(cx, cy - 2);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(winColor(kGridTitleFontColor));
        p->drawPolygon(tri);
        // With a marker, the text stops kMarkerWidth + kMarkerGap (13 px) short of the right edge
        // so the two never overlap.
        textRect.setRight(rect.right() - w - kMarkerGap);
    }
    p->setClipRect(textRect);
    p->setPen(winColor(kGridTitleFontColor));
    p->setFont(font());
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    p->restore();
}

// ---- grid -----------------------------------------------------------------------

TDeviceGrid::TDeviceGrid(TDataSetModel *model, QWidget *parent)
    : QTableView(parent), m_model(model), m_header(new TDeviceGridHeader(this))
{
    // The custom header is installed before the model, so the model's columns are laid out on it.
    setHorizontalHeader(m_header);
    setModel(model);
    setItemDelegate(new DeviceCellDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_header->setMinimumSectionSize(4);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    setWordWrap(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, winColor(kGridColor));
    pal.setColor(QPalette::Window, winColor(kGridColor));
    setPalette(pal);
    setGridStyle(Qt::SolidLine);

    // Only clicks on a column that has a field emit titleClicked, and they pass the field name,
    // not the index.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        const QString field = fieldAt(logical);
        if (!field.isEmpty())
            emit titleClicked(field);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &) { emit cellClicked(); });
    // A title in another language: a column at its default width makes room for it.
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o != Qt::Horizontal)
            return;
        for (int c = first; c <= last; ++c)
            fitTitle(c, false);
    });

    // The grid's current row and the dataset's cursor follow each other.
    connect(model, &TDataSetModel::currentRowChanged, this, &TDeviceGrid::followCursor);
    // The scroll position is taken before the reset and put back after it; -1 then marks that none
    // is pending.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keepScroll = verticalScrollBar()->value(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_keepScroll >= 0)
            verticalScrollBar()->setValue(m_keepScroll);
        m_keepScroll = -1;
        followCursor(m_model->currentRow());
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) {
                // Skipped while followCursor is moving the selection itself, so the model's cursor
                // is not set back to a row it just announced.
                if (m_syncing || !cur.isValid())
                    return;
                m_model->setCurrentRow(cur.row());
            });
}

void TDeviceGrid::setDeviceColumns(const QList<Column> &columns)
{
    QList<TDataSetModel::Column> cols;
    // Each device column's title becomes the model column's title; the third member is left empty.
    for (const Column &c : columns)
        cols.append({c.field, c.title, QString()});
    m_model->setColumns(cols);
    m_givenWidths.clear();
    m_titleTexts.clear();
    for (int i = 0; i < columns.size(); ++i) {
        // A width of zero or less falls back to defaultWidth for the field's type.
        m_givenWidths.give(*m_header, i, columns[i].field,
                           columns[i].width > 0 ? columns[i].width : defaultWidth(dataSet(), columns[i].field));
        // always is true only here, when the columns are freshly set; retitling passes false.
        fitTitle(i, true);
    }
    followCursor(m_model->currentRow());
}

// Reserves marker space for every column, so a title is never cut when a sort marker appears on it
// later.
int TDeviceGrid::titleRoom(const QString &title) const
{
    // Room for the sort marker too: sorting by the column cuts no letter.
    return m_header->fontMetrics().horizontalAdvance(title) + kTitleInset + kMarkerWidth + kMarkerGap;
}

void TDeviceGrid::fitTitle(int logicalColumn, bool always)
{
    const QString field = fieldAt(logicalColumn);
    if (field.isEmpty())
        return;
    int room = titleRoom(m_model->headerData(logicalColumn, Qt::Horizontal).toString());
    // The widest of the current title and every stored alternative title sets the room, so the
    // column fits whichever text it shows.
    for (const QString &title : m_titleTexts.value(field))
        room = std::max(room, titleRoom(title));
    m_givenWidths.fit(*m_header, logicalColumn, field, room, always);
}

QString TDeviceGrid::fieldAt(int logicalColumn) const
{
    const QList<TDataSetModel::Column> cols = m_model->columns();
    return logicalColumn >= 0 && logicalColumn < cols.size() ? cols[logicalColumn].field : QString();
}

int TDeviceGrid::columnOf(const QString &field) const
{
    const QList<TDataSetModel::Column> cols = m_model->columns();
    // Exact, case-sensitive match, so a saved layout must spell each field just as the column
    // does.
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field == field)
            return i;
    return -1;
}

void TDeviceGrid::setColumnTitle(const QString &field, const QString &title)
{
    const int c = columnOf(field);
    // A field with no column is ignored.
    if (c >= 0)
        m_model->setColumnTitle(c, title);
}

void TDeviceGrid::setColumnTitleTexts(const QString &field, const QStringList &titles)
{
    // Kept even when no column has the field yet; setDeviceColumns clears all stored texts,
    // though.
    m_titleTexts.insert(field, titles);
    const int c = columnOf(field);
    if (c >= 0)
        fitTitle(c, false);
}

DeviceCell TDeviceGrid::cellAt(int row, int logicalColumn) const
{
    DeviceCell cell;
    cell.textColor = Qt::black;
    cell.textOffset = QPoint(2, 4);
    const TClientDataSet *ds = dataSet();
    const QString field = fieldAt(logicalColumn);
    // Highlighting follows the row whose id equals CurrentDeviceId(), not the selection; without
    // the callback no row is highlighted.
    const bool highlighted = ds && CurrentDeviceId
                             && ds->TextAt(row, ds->FieldIndex(kIdField)) == CurrentDeviceId();
    cell.background = winColor(highlighted ? kGridHighlightColor : kGridColor);
    if (!ds || field.isEmpty())
        return cell;
    const QModelIndex index = m_model->index(row, logicalColumn);
    const QString text = m_model->data(index, Qt::DisplayRole).toString();
    if (field == kMsgField) {
        const QVariant cas = ds->ValueAt(row, ds->FieldIndex(kTimeField));
        const QDateTime at = cas.toDateTime();
        // An unreadable time counts as day 0, which puts the fix far in the past and marks it
        // stale.
        const double casDays = at.isValid() ? toDayCount(at) : 0.0;
        // Now and StaleMinutes are optional and fall back to the local clock and 5 minutes.
        const bool stale = GridRowStale(casDays, Now ? Now() : nowDayCount(), StaleMinutes ? StaleMinutes() : 5);
        cell.image = StateImageIndex(stale, highlighted);
        cell.imageOffset = QPoint(2, 2);
        cell.text = text;
        // The text moves 20 px right to make room for the lamp.
        cell.textOffset = QPoint(20, 4);
    } else if (field == kSpeedField) {
        bool ok = false;
        const double v = ds->ValueAt(row, ds->FieldIndex(kSpeedField)).toDouble(&ok);
        // A value that does not convert to a number shows "0".
        cell.text = SpeedText(ok ? v : 0.0);
    } else {
        cell.text = text;
    }
    return cell;
}

QString TDeviceGrid::columnLayout() const
{
    return ColumnLayoutText(*m_header, [this](int logical) { return fieldAt(logical); });
}

void TDeviceGrid::setColumnLayout(const QString &text)
{
    ApplyColumnLayout(*m_header, text, [this](const QString &field) { return columnOf(field); });
}

void TDeviceGrid::followCursor(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // With no current cell, the column shown leftmost, which may not be logical column 0, is
        // used.
        const int column = currentIndex().isValid() ? currentIndex().column() : m_header->logicalIndex(0);
        const QModelIndex idx = m_model->index(row, std::max(0, column));
        if (currentIndex() != idx)
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                                       | (selectionBehavior() == SelectRows
                                                              ? QItemSelectionModel::Rows
                                                              : QItemSelectionModel::NoUpdate));
        scrollTo(idx);
    }
    m_syncing = false;
    // Repaints even when the index is unchanged, because highlight and lamps come from cellAt
    // rather than the selection.
    viewport()->update();
}

void TDeviceGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (selectionBehavior() != SelectRows) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // In row mode, scrolling to a cell keeps the horizontal position, so following the cursor only
    // scrolls vertically.
    const int keep = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(keep);
}

void TDeviceGrid::wheelEvent(QWheelEvent *event)
{
    // The wheel never scrolls a device grid; it only tells that it turned.
    event->accept();
    emit wheelTurned();
}

void TDeviceGrid::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed();
    QTableView::mousePressEvent(event);
}

void TDeviceGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    // Only the final release of Up or Down is reported, so holding the key emits once.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        emit arrowKeyUp();
}

void TDeviceGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // Emitted after the base handler, with the reason focus left.
    emit exited(event->reason());
}

} // namespace flotar
