/*
 * Paints the messages window's pictures and shows one message list in a read-only table.
 * MakeMessageImages paints the picture list once, and each grid reads it through Images. The
 * grid's delegate paints every cell from cellAt, which picks colour, boldness, picture and text
 * from the row's fields and the grid's kind. setMessageColumns sets the model's columns and sizes
 * each one from a sample text. The grid's current index and the model's current row follow each
 * other through followCursor, and m_syncing stops the two from calling each other in a loop.
 */
#include "messagegrid.h"

#include "chrome.h"
#include "devicegrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace flotar {

namespace {

constexpr int kMarkedTextColor = 255; // red

// The grids' text face: a sans face every Debian desktop has, at 8 points.
QFont gridFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    return f;
}

// A transparent picture, so the corners no mark covers show the cell's background.
QPixmap blank()
{
    QPixmap pm(kMessageImageSize, kMessageImageSize);
    pm.fill(Qt::transparent);
    return pm;
}

// An envelope in the picture's middle; the marks of the kinds go on it.
void envelope(QPainter &p, const QColor &paper, const QColor &line)
{
    // Half-pixel coordinates put the one-pixel antialiased lines on pixel centres, so they stay
    // sharp.
    const QRectF r(1.5, 4.5, 14, 9);
    p.setPen(QPen(line, 1));
    p.setBrush(paper);
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    // The flap's tip sits at the envelope's middle, 5 pixels below its top.
    flap.lineTo(r.center().x(), r.top() + 5);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// An envelope with the mark of its kind drawn over it.
template <class Mark>
QPixmap envelopeImage(Mark mark)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    envelope(p, QColor(0xfd, 0xfd, 0xf4), QColor(0x2b, 0x4f, 0x81));
    mark(p);
    return pm;
}

QPixmap textImage()
{
    // With no mark, the plain envelope is the text-message picture.
    return envelopeImage([](QPainter &) {});
}

QPixmap receivedImage()
{
    return envelopeImage([](QPainter &p) {
        // an arrow coming in at the corner
        p.setPen(QPen(QColor(0x1f, 0x8a, 0x3b), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 7.5));
        p.drawLine(QPointF(10, 5.5), QPointF(12.5, 8));
        p.drawLine(QPointF(15, 5.5), QPointF(12.5, 8));
    });
}

QPixmap positionImage()
{
    return envelopeImage([](QPainter &p) {
        // a map pin over the envelope
        QPainterPath pin;
        pin.addEllipse(QPointF(12, 4.5), 3.5, 3.5);
        pin.moveTo(9.2, 6.5);
        pin.lineTo(12, 11.5);
        pin.lineTo(14.8, 6.5);
        p.setPen(QPen(QColor(0x8b, 0x10, 0x10), 1));
        p.setBrush(QColor(0xd9, 0x2b, 0x2b));
        // simplified() merges the circle and the triangle into one outline, so no edge is drawn
        // where they overlap.
        p.drawPath(pin.simplified());
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // The white dot is the pin's hole.
        p.drawEllipse(QPointF(12, 4.5), 1.2, 1.2);
    });
}

QPixmap archivedImage()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x5a, 0x43, 0x1e), 1));
    p.setBrush(QColor(0xc9, 0xa2, 0x63));
    p.drawRect(QRectF(2.5, 6.5, 12, 8));
    p.setBrush(QColor(0xb0, 0x86, 0x47));
    p.drawRect(QRectF(1.5, 3.5, 14, 3));
    p.drawLine(QPointF(6.5, 9), QPointF(10.5, 9));
    return pm;
}

QPixmap eventsImage()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x8a, 0x4b, 0x00), 1));
    p.setBrush(QColor(0xf2, 0x9d, 0x1c));
    p.drawEllipse(QRectF(1.5, 1.5, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 4.5), QPointF(8.5, 9.5));
    p.drawPoint(QPointF(8.5, 12.5));
    return pm;
}

// Reads from the data set, not the model, so fields not shown as columns (delsta, readsta, gd,
// msgbox) can still decide a cell.
QString textOf(const TClientDataSet *ds, int row, const char *field)
{
    return ds->TextAt(row, ds->FieldIndex(QLatin1String(field)));
}

class MessageCellDelegate : public QStyledItemDelegate
{
public:
    explicit MessageCellDelegate(TMessageGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // Everything drawn comes from cellAt; the delegate adds only the current-row highlight and
        // the font.
        const MessageCell c = m_grid->cellAt(index.row(), index.column());
        p->save();
        // The clip keeps long texts and the picture inside the cell.
        p->setClipRect(opt.rect);
        // The current row stands out, so the user sees what a button acts on.
        const bool current = m_grid->dataModel()->currentRow() == index.row();
        p->fillRect(opt.rect, current ? chrome::fromWinColor(kGridHighlightColor) : c.background);
        // cellAt gives only the picture's index; the picture is drawn only when the grid has a
        // picture list.
        if (c.image >= 0 && m_grid->Images)
            p->drawPixmap(opt.rect.topLeft() + c.imageOffset, (*m_grid->Images)[size_t(c.image)]);
        QFont f = gridFont();
        f.setBold(c.bold);
        p->setFont(f);
        p->setPen(c.textColor);
        const QVariant align = index.data(Qt::TextAlignmentRole);
        // Only right alignment is taken from the model; every text is drawn top-aligned on one
        // line.
        const int h = align.isValid() && (align.toInt() & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
        // The right edge is pulled in 2 pixels. The left and top come from the cell's text offset,
        // which is 18 in the message column so the text clears the picture.
        p->drawText(opt.rect.adjusted(c.textOffset.x(), c.textOffset.y(), -2, 0),
                    h | Qt::AlignTop | Qt::TextSingleLine, c.text);
        p->restore();
    }

private:
    TMessageGrid *m_grid;
};

} // namespace

// Indexes 2 to 8 are left as null pixmaps.
MessageImages MakeMessageImages()
{
    MessageImages images;
    images[ImgEvents] = eventsImage();
    images[ImgArchived] = archivedImage();
    images[ImgText] = textImage();
    images[ImgReceived] = receivedImage();
    images[ImgPosition] = positionImage();
    return images;
}

TMessageGrid::TMessageGrid(MessageGridKind kind, TDataSetModel *model, QWidget *parent)
    : QTableView(parent), m_kind(kind), m_model(model)
{
    setModel(model);
    setItemDelegate(new MessageCellDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setFont(gridFont());
    verticalHeader()->setVisible(false);
    // Rows are a fixed 19 pixels, enough for a 17-pixel picture at offset 1 (1 + 17 = 18).
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(19);
    QHeaderView *titles = horizontalHeader();
    // Movable sections: the order the user sets is part of what columnLayout stores.
    titles->setSectionsMovable(true);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(4);
    titles->setFont(gridFont());
    titles->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; border: none;"
                                         " border-right: 1px solid %3; padding: 2px 4px; }")
                              .arg(chrome::fromWinColor(kGridFixedColor).name(), chrome::fromWinColor(kGridTitleFontColor).name(),
                                   chrome::fromWinColor(kGridColor).name()));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, chrome::fromWinColor(kGridColor));
    pal.setColor(QPalette::Window, chrome::fromWinColor(kGridColor));
    setPalette(pal);

    // The grid's current row and the list's cursor follow each other.
    connect(model, &TDataSetModel::currentRowChanged, this, &TMessageGrid::followCursor);
    // A reset clears the selection, so the model's current row is selected again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followCursor(m_model->currentRow()); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) {
                // m_syncing stops a selection made by followCursor from being written back into
                // the model.
                if (!m_syncing && cur.isValid())
                    m_model->setCurrentRow(cur.row());
            });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &) { emit cellClicked(); });
}

void TMessageGrid::setMessageColumns(const QList<TDataSetModel::Column> &columns)
{
    m_model->setColumns(columns);
    // Wide enough for the longest value of its kind in bold (unread
    // messages) and for its title; free texts get a fixed share.
    QFont bold = gridFont();
    bold.setBold(true);
    const QFontMetrics values(bold), titles(horizontalHeader()->font());
    const int padding = 2 + 2 + 4; // the text's offset, its right margin, a little air
    for (int i = 0; i < columns.size(); ++i) {
        const QString &f = columns[i].field;
        const TField *field = dataSet()->FindField(f);
        const FieldType type = field ? field->DataType() : FieldType::String;
        QString sample;
        int width = 0;
        // The message text gets 260 pixels and delsta 18, whatever they hold; most other fields
        // are measured from a sample of 8s or n's.
        if (f.compare(QLatin1String("MSGCONTENT"), Qt::CaseInsensitive) == 0)
            width = 260;
        else if (f == QLatin1String("delsta"))
            width = 18;
        else if (type == FieldType::DateTime)
            sample = QStringLiteral("88.88.8888 88:88:88");
        else if (type == FieldType::Float) // degrees with their ten decimals
            sample = QStringLiteral("-888.8888888888");
        else if (type == FieldType::BCD)
            sample = QString(std::min(field->Def().size - field->Def().scale, 6), QLatin1Char('8')) + QLatin1Char('.')
                     + QString(field->Def().scale, QLatin1Char('8'));
        else if (f.compare(QLatin1String("MSGDEVICE"), Qt::CaseInsensitive) == 0 || f == QLatin1String("uporabnik"))
            sample = QStringLiteral("8888888888"); // a device id
        else if (type == FieldType::String && field && field->Size() <= 20)
            sample = QString(field->Size(), QLatin1Char('n'));
        else if (type == FieldType::String)
            width = 120;
        else
            sample = QStringLiteral("88888888");
        if (!sample.isEmpty())
            width = values.horizontalAdvance(sample) + padding;
        const QString title = m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // The title with its padding on both sides and its border.
        setColumnWidth(i, std::max(width, titles.horizontalAdvance(title) + 2 * 4 + 2));
    }
    // Setting the columns may have cleared the current index, so the cursor's row is selected
    // again.
    followCursor(m_model->currentRow());
}

QString TMessageGrid::fieldAt(int logicalColumn) const
{
    const QList<TDataSetModel::Column> cols = m_model->columns();
    // A logical column keeps its field after the user moves it. A column out of range gives an
    // empty name, which cellAt turns into a blank cell.
    return logicalColumn >= 0 && logicalColumn < cols.size() ? cols[logicalColumn].field : QString();
}

MessageCell TMessageGrid::cellAt(int row, int logicalColumn) const
{
    MessageCell cell;
    cell.background = chrome::fromWinColor(kGridColor);
    cell.textColor = Qt::black;
    cell.textOffset = QPoint(2, 2);
    const TClientDataSet *ds = dataSet();
    const QString field = fieldAt(logicalColumn);
    // A missing data set, an unknown column or a row past the end gives a plain cell in the grid
    // colour with no text.
    if (!ds || field.isEmpty() || row < 0 || row >= ds->RecordCount())
        return cell;
    cell.text = m_model->data(m_model->index(row, logicalColumn), Qt::DisplayRole).toString();
    // A delsta of "*" paints the row's text in the marked colour; the All and Events grids do not
    // check delsta.
    const bool marked = m_kind != MessageGridKind::All && m_kind != MessageGridKind::Events
                        && textOf(ds, row, "delsta") == QLatin1String("*");
    if (marked)
        cell.textColor = chrome::fromWinColor(kMarkedTextColor);
    if (m_kind == MessageGridKind::Received)
        cell.bold = textOf(ds, row, "readsta") == QLatin1String("0");

    if (field.compare(QLatin1String("MSGCONTENT"), Qt::CaseInsensitive) == 0 && m_kind != MessageGridKind::Events) {
        // A gd of "2" picks the position picture, both in the sent grid and for rows of the All
        // grid that are not received messages.
        const bool position = textOf(ds, row, "gd") == QLatin1String("2");
        switch (m_kind) {
        case MessageGridKind::Sent: cell.image = position ? ImgPosition : ImgText; break;
        case MessageGridKind::Received: cell.image = ImgReceived; break;
        case MessageGridKind::Archive: cell.image = ImgArchived; break;
        case MessageGridKind::All:
            // In the All grid, msgbox "1" marks a row copied from the received reply (see
            // TMessageRecords::rebuildAll).
            cell.image = textOf(ds, row, "msgbox") == QLatin1String("1") ? ImgReceived
                         : position                                      ? ImgPosition
                                                                         : ImgText;
            break;
        case MessageGridKind::Events: break;
        }
        cell.imageOffset = QPoint(1, 1);
        // The leading space and the 18-pixel offset keep the text clear of the 17-pixel picture at
        // offset 1.
        cell.text = QLatin1Char(' ') + cell.text;
        cell.textOffset = QPoint(18, 2);
    }
    return cell;
}

QString TMessageGrid::columnLayout() const
{
    // Base64 turns the header's binary state into Latin-1 text that the form storage can keep.
    return QString::fromLatin1(horizontalHeader()->saveState().toBase64());
}

void TMessageGrid::setColumnLayout(const QString &text)
{
    // An empty text, as when nothing has been stored, is skipped.
    if (!text.isEmpty())
        horizontalHeader()->restoreState(QByteArray::fromBase64(text.toLatin1()));
}

void TMessageGrid::followCursor(int row)
{
    // Returns at once when already running, so a row change that the grid itself causes in the
    // model does not start a second pass.
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the current cell's column; with no current cell it uses the column shown first, so
        // the view does not scroll sideways.
        const int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
        const QModelIndex idx = m_model->index(row, std::max(0, column));
        if (currentIndex() != idx)
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
    // Repaints every time, because the highlight is drawn from the model's current row, not from
    // the selection.
    viewport()->update();
}

void TMessageGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first and may move the current index. The row under the mouse is then
    // made current explicitly, before the signal is emitted.
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex idx = indexAt(event->position().toPoint());
    // A double click outside any row emits nothing.
    if (!idx.isValid())
        return;
    m_model->setCurrentRow(idx.row());
    emit rowDoubleClicked();
}

} // namespace flotar
