#pragma once
// The grids of the messages window: a table view over one of its lists that
// paints its own cells (row colours, the message column's picture), keeps its
// cells read-only and its column widths and order as one stored text.
// What a cell shows comes from cellAt(), so it can be checked without painting.
#include "datasetmodel.h"

#include <QPixmap>
#include <QTableView>

#include <array>

namespace flotar {

enum class MessageGridKind { Received, Sent, Archive, All, Events };

// The window's own picture list, 17 x 17: 1 archived, 9 text message,
// 10 received message, 11 message with a position; the tree uses 0 (events)
// and the message pictures.
constexpr int kMessageImageSize = 17;
enum MessageImage { ImgEvents = 0, ImgArchived = 1, ImgText = 9, ImgReceived = 10, ImgPosition = 11 };
using MessageImages = std::array<QPixmap, 12>;
MessageImages MakeMessageImages();

struct MessageCell
{
    QColor background;
    QColor textColor;
    bool bold = false;
    int image = -1;       // MessageImage, -1 none
    QPoint imageOffset;   // from the cell's top left corner
    QString text;
    QPoint textOffset;
};

class TMessageGrid : public QTableView
{
    Q_OBJECT
public:
    TMessageGrid(MessageGridKind kind, TDataSetModel *model, QWidget *parent = nullptr);

    MessageGridKind kind() const { return m_kind; }
    TDataSetModel *dataModel() const { return m_model; }
    TClientDataSet *dataSet() const { return m_model->dataSet(); }
    void setMessageColumns(const QList<TDataSetModel::Column> &columns);
    QString fieldAt(int logicalColumn) const;

    const MessageImages *Images = nullptr;
    MessageCell cellAt(int row, int logicalColumn) const;

    // Widths and order as one text (stored by the window's form storage);
    // a text that is not one leaves the grid as it is.
    QString columnLayout() const;
    void setColumnLayout(const QString &text);

signals:
    // A click on a cell, after the list's cursor has moved to its row.
    void cellClicked();
    // A double click on a row, after the cursor has moved to it.
    void rowDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void followCursor(int row);
    MessageGridKind m_kind;
    TDataSetModel *m_model;
    bool m_syncing = false;
};

} // namespace flotar
