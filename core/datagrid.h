#pragma once
// A plain data grid over a dataset: whole-row selection that follows the
// dataset's cursor both ways, columns from TDataSetModel, and a hook that
// gives each row its background and text colours (what a cell shows is then
// also reachable without painting, through cellColors()).
#include "columnlayout.h"
#include "datasetmodel.h"

#include <QColor>
#include <QTableView>

#include <functional>

namespace flotar {

// An editor of a grid cell over a dataset (a line edit, or an editable combo
// box's line edit) takes no more characters than the cell's field holds, so a
// longer text is refused as it is typed instead of cut when it is stored.
void LimitCellEditor(QWidget *editor, const QModelIndex &index);

class TDataGrid : public QTableView
{
    Q_OBJECT
public:
    TDataGrid(TClientDataSet *dataSet, QWidget *parent = nullptr);
    // Over a model of a kind of its own (the grid takes it as its child).
    TDataGrid(TDataSetModel *model, QWidget *parent = nullptr);

    TDataSetModel *dataModel() const { return m_model; }
    // A column given a width keeps it; retitled (another language) while
    // still at that width, it grows to show the whole title.
    void setColumns(const QList<TDataSetModel::Column> &columns, const QList<int> &widths = {});

    struct RowColors
    {
        QColor background; // invalid: the grid's own
        QColor text;
    };
    // Asked for every painted row (0-based, in the grid's order).
    std::function<RowColors(int row)> CellParams;
    RowColors cellColors(int row) const;

    // The columns' order and widths (columnlayout.h).
    QString columnLayout() const;
    void setColumnLayout(const QString &text);

private:
    void followCursor(int row);
    void fitRetitled(int column);
    TDataSetModel *m_model;
    GivenColumnWidths m_givenWidths; // the widths setColumns asked, by field
    bool m_syncing = false;
};

} // namespace flotar
