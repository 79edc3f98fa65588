#pragma once
// A plain data grid over a dataset: whole-row selection that follows the
// dataset's cursor both ways, columns from TDataSetModel, and a hook that
// gives each row its background and text colours (what a cell shows is then
// also reachable without painting, through cellColors()).
#include "columnlayout.h"
#include "datasetmodel.h"

#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace flotar {

// The delegate of the grids over a dataset. A cell's editor carries its
// field's rule (ruleedit.h): what the field can never hold (a character it
// does not take, more than it holds) is refused whole as it is typed, never
// cut. A value the model refuses when it is committed (valueRefused says
// why, once) leaves the editor open again with what was typed, so nothing
// typed is lost. That text, left as it was, is not handed to the model again
// when the editor loses the keyboard (a message box coming up, a click on a
// button): its refusal is not told twice. Confirmed again (Return, the
// window's "potrdi" through ConfirmCellEdit) while its rule still refuses
// it, the tip beside the editor says why. Subclasses that make editors of
// their own bind them with bindCellRule and commit a text with commitText.
class RuleCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The user confirms (ConfirmCellEdit): true when a cell keeps a refused
    // text, its editor opening again with it; where that refusal was told
    // before, the tip beside the editor says why again.
    bool confirmHeld();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    static void bindCellRule(QWidget *editor, const QModelIndex &index);
    void commitText(QWidget *editor, const QString &text, QAbstractItemModel *model, const QModelIndex &index) const;
    // The text a refused commit left for the cell's next editor (which then
    // knows it as refused); false when none.
    bool takePending(QWidget *editor, const QModelIndex &index, QString *text) const;

private:
    struct Pending
    {
        QString text;
        QString message;     // the refusal told
        bool told = false;   // before this commit (the text left as it was)
        bool tip = false;    // said again beside the editor when it opens
    };
    void reopen(const QModelIndex &index, const Pending &pending) const;
    mutable QHash<QPersistentModelIndex, Pending> m_pending;
};

// Hands view's open cell editor to its model as the user's confirm does
// (the window's "potrdi" before it posts the row): false when a cell keeps
// a text its rule or the row's post refused, so nothing is posted without it.
bool ConfirmCellEdit(QAbstractItemView *view);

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
