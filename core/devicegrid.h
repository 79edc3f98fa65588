#pragma once
// The device list grids: a table view over the device-state dataset that
// paints its own cells (state icon, rounded speed, the current device's row
// in the highlight colour), sorts by a title click, never scrolls by the
// wheel and keeps its column widths and order as one stored text.
//
// The grid only reports what happened (signals); the main window decides
// what a title click or a chosen row means. What a cell shows comes from
// cellAt(), so it can be checked without painting.
#include "columnlayout.h"
#include "datasetmodel.h"

#include <QHash>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>

#include <array>
#include <functional>

namespace flotar {

// Colours of the grids, as Windows colour integers (red in the low byte).
constexpr int kGridColor = 15329769;          // cells and the empty area, E9E9E9
constexpr int kGridHighlightColor = 10790052; // the current device's row, A4A4A4
constexpr int kGridFixedColor = 5723991;      // title row, 575757
constexpr int kGridTitleFontColor = 15724527; // title text, EFEFEF

// State icons of the device grids and the device selectors.
enum StateImage { ImgStale = 0, ImgFresh = 1, ImgStaleCurrent = 2, ImgFreshCurrent = 3 };
constexpr int kStateImageSize = 17;
using StateImages = std::array<QPixmap, 4>;
StateImages MakeStateImages();

// A fix counts as stale when it lies more than the threshold's whole minutes
// away from now, in either direction: a clock far ahead is as suspect as a
// silent device. Times are day counts.
bool GridRowStale(double cas, double now, int minutes);
int StateImageIndex(bool stale, bool highlighted);
// The speed as the grids show it: the nearest whole number, a half going to
// the even neighbour (49.5 -> 50, 48.5 -> 48). Not a finite number: "0".
QString SpeedText(double speed);

// The sort marker of a title: on the column whose field is the sort field
// (exact name), down while the order is "ASC", up otherwise.
enum class SortMarker { None, Down, Up };
SortMarker SortMarkerFor(const QString &columnField, const QString &sortField, const QString &sortOrder);

// What one cell shows; offsets are from the cell's top left corner.
struct DeviceCell
{
    QColor background;
    QColor textColor;
    int image = -1; // StateImage, -1 none
    QPoint imageOffset;
    QString text;
    QPoint textOffset;
};

class TDeviceGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TDeviceGridHeader(QWidget *parent = nullptr);
    std::function<SortMarker(int logicalIndex)> Marker;
    // One fixed height, so the first data row starts right below the titles.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

class TDeviceGrid : public QTableView
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title; // empty: the field name
        int width = 0; // 0: a width by the field's type; wider when the title needs it
    };

    TDeviceGrid(TDataSetModel *model, QWidget *parent = nullptr);

    void setDeviceColumns(const QList<Column> &columns);
    TDataSetModel *dataModel() const { return m_model; }
    TDeviceGridHeader *titleRow() const { return m_header; }
    TClientDataSet *dataSet() const { return m_model->dataSet(); }
    QString fieldAt(int logicalColumn) const;
    int columnOf(const QString &field) const; // -1 when not shown
    // The language engine's retitling. A column still at the width the grid
    // gave it takes the width its title needs (or its own, when wider).
    void setColumnTitle(const QString &field, const QString &title);
    // Every title the column may take (one per language): a column still at
    // the width the grid gave it makes room for the widest.
    void setColumnTitleTexts(const QString &field, const QStringList &titles);

    // Where the cells' looks come from.
    std::function<QString()> CurrentDeviceId;
    std::function<double()> Now;
    std::function<int()> StaleMinutes;
    const StateImages *Images = nullptr;

    DeviceCell cellAt(int row, int logicalColumn) const;

    // Widths and order as stored: "field=width" in the shown order, comma
    // separated. Unknown fields and widths that are not numbers are skipped.
    QString columnLayout() const;
    void setColumnLayout(const QString &text);

    // A whole-row grid only scrolls up and down to show a row.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void titleClicked(const QString &field);
    void cellClicked();
    // The Up or Down arrow key was released.
    void arrowKeyUp();
    void wheelTurned();
    void mousePressed();
    void exited(Qt::FocusReason reason);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void followCursor(int row);
    // The width that shows the whole title, with a sort marker beside it.
    int titleRoom(const QString &title) const;
    // always: also when the user or a stored layout changed the width.
    void fitTitle(int logicalColumn, bool always);
    TDataSetModel *m_model;
    GivenColumnWidths m_givenWidths; // the widths asked for, by field
    QHash<QString, QStringList> m_titleTexts; // field -> its titles in every language
    TDeviceGridHeader *m_header;
    bool m_syncing = false;
    int m_keepScroll = -1;
};

} // namespace flotar
