#pragma once
// TDBGrid: a grid over a dataset for the layer window, on the edit grid's
// model (editgrid.h). The grid's current row and the dataset's cursor follow
// each other. A cell edited in the grid puts
// its row into edit and the value into the record; the record is posted when
// the cursor leaves it (or by the window), as a data grid does. A column may
// offer a pick list of values. The record being edited or appended shows
// with its unposted values; after writes in code the owner calls
// showEditing() (the dataset announces no field writes).
#include "editgrid.h"

#include <QTableView>

namespace flotar {

class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    TDBGrid(TClientDataSet *ds, QWidget *parent = nullptr);

    TDataSetModel *model() const { return m_model; }
    TClientDataSet *dataSet() const { return m_model->dataSet(); }
    void setColumns(const QList<TDataSetModel::Column> &columns);
    // The column of that field offers these values in a drop-down list.
    void setPickList(const QString &field, const QStringList &values);
    // The column of that field shows its value but takes no typing.
    void setReadOnlyColumn(const QString &field);
    // Shows the dataset's record as it is being edited (after writes in code).
    void showEditing();

signals:
    // A click on a cell, once the cursor stands on its row.
    void cellClicked();
    // The user moved the grid (a click, the keyboard) onto another row and
    // the dataset's cursor followed.
    void rowEntered();
    // Leaving a row posted its record, and the post failed (the message).
    void postFailed(const QString &message);
    // A typed value was refused by its field's rule (the message); the
    // record keeps what it held.
    void valueRefused(const QString &message);

private:
    void followCursor(int row);
    TEditGridModel *m_model;
    bool m_syncing = false;
};

} // namespace flotar
