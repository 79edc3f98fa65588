#pragma once
// A grid that edits its dataset the way a data-aware grid does: typing in a
// cell puts the row into edit and changes the record, the row is posted when
// the cursor leaves it or when the window posts it, and a row being appended
// shows as the grid's last line until it is posted. A column may carry a pick
// list: its editor is a drop-down of those texts that also takes typing.
//
//   auto *grid = new TEditGrid(Cvoziladat, this);
//   grid->setColumns({{"uporabnik", "uporabnik-ID", {}}, {"datum", {}, {}}});
//   grid->setPickList("uporabnik", DeviceIds.split(','));
//   Cvoziladat->Append(); grid->refreshState();  // shows the new line
//
// The dataset says nothing when an edit or an append begins, so the window
// calls refreshState() after it starts one. Main thread only.
#include "datagrid.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace flotar {

class TEditGridModel : public TDataSetModel
{
    Q_OBJECT
public:
    explicit TEditGridModel(TClientDataSet *ds, QObject *parent = nullptr);

    // The grid line of the record being edited or appended; -1 while browsing.
    int activeRow() const;
    // After an edit or append began or ended outside the grid.
    void refreshState();
    // A field shown but never typed into (the row's id).
    void setReadOnlyField(const QString &field);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool columnEditable(int column) const override;

private:
    QStringList m_readOnly; // folded field names
};

class TEditGrid : public TDataGrid
{
    Q_OBJECT
public:
    explicit TEditGrid(TClientDataSet *dataSet, QWidget *parent = nullptr);

    TEditGridModel *editModel() const;
    void setPickList(const QString &field, const QStringList &items);
    QStringList pickList(const QString &field) const;
    // Shows an edit or append the window began and puts the cursor on it.
    void refreshState();
    // Hands an open cell editor's text to the record (before a post); false
    // when a cell keeps a refused text (ConfirmCellEdit): post nothing then.
    bool commitEdit();

    // The columns' order and widths as one text (kept in the form storage).
    QString columnLayout() const;
    void setColumnLayout(const QString &text);

private:
    QHash<QString, QStringList> m_pickLists; // by folded field name
};

} // namespace flotar
