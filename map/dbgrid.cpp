/*
 * Shows a TClientDataSet in a table through a TEditGridModel and keeps the view's current row and
 * the dataset's cursor in step both ways. followCursor moves the view whenever the model reports a
 * new current row or a reset. The selection model's currentChanged moves the model's row, and the
 * m_syncing flag stops the two from feeding each other. Moving the row can post the record; when
 * that throws, the message goes out and the view goes back to the model's row. Pick lists come
 * from per-column delegates, and read-only columns are passed on to the model.
 */
#include "dbgrid.h"

#include "datagrid.h"
#include "editgrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <exception>

namespace flotar {

namespace {

// Offers the listed values of a column in a drop-down list.
class PickListDelegate : public RuleCellDelegate
{
public:
    PickListDelegate(const QStringList &values, QObject *parent) : RuleCellDelegate(parent), m_values(values) {}

    // The combo box holds only the listed values; the editor is a child of the view's viewport
    // given as parent.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(m_values);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        QString pending;
        // A value waiting for this editor takes precedence over the stored one.
        if (!takePending(editor, index, &pending))
            pending = index.data(Qt::EditRole).toString();
        // findText gives -1 for a value that is not in the list, so the box then shows no
        // selection.
        box->setCurrentIndex(box->findText(pending));
    }

private:
    QStringList m_values;
};

} // namespace

TDBGrid::TDBGrid(TClientDataSet *ds, QWidget *parent) : QTableView(parent), m_model(new TEditGridModel(ds, this))
{
    setModel(m_model);
    setItemDelegate(new RuleCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_model, &TDataSetModel::currentRowChanged, this, &TDBGrid::followCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followCursor(m_model->currentRow()); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) {
                // Besides guarding against feedback from followCursor, this leaves alone invalid
                // indexes and rows from the base model's row count on.
                if (m_syncing || !cur.isValid() || cur.row() >= m_model->TDataSetModel::rowCount())
                    return;
                const TClientDataSet *ds = dataSet();
                // Taken before the move, because entering from an insert must count even if
                // CurrentIndex does not change.
                const bool inserting = ds && ds->State() == DataSetState::Insert;
                const int before = ds ? ds->CurrentIndex() : -1;
                try {
                    m_model->setCurrentRow(cur.row());
                } catch (const std::exception &e) {
                    emit postFailed(QString::fromUtf8(e.what()));
                    // The view goes back to the row the model still stands on.
                    followCursor(m_model->currentRow());
                    return;
                }
                if (ds && (inserting || ds->CurrentIndex() != before))
                    emit rowEntered();
            });
    connect(m_model, &TEditGridModel::valueRefused, this, &TDBGrid::valueRefused);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &) { emit cellClicked(); });
}

void TDBGrid::setColumns(const QList<TDataSetModel::Column> &columns)
{
    m_model->setColumns(columns);
    followCursor(m_model->currentRow());
}

void TDBGrid::setPickList(const QString &field, const QStringList &values)
{
    const QList<TDataSetModel::Column> cols = m_model->columns();
    // Each column whose field matches, without regard to case, gets its own delegate parented to
    // the grid; a field with no column changes nothing.
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            setItemDelegateForColumn(i, new PickListDelegate(values, this));
}

void TDBGrid::setReadOnlyColumn(const QString &field)
{
    const QList<TDataSetModel::Column> cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            m_model->setReadOnlyField(cols[i].field);
}

void TDBGrid::showEditing()
{
    m_model->refreshState();
}

void TDBGrid::followCursor(int row)
{
    const int editing = m_model->activeRow();
    // While a row is being edited, the view stays on it whatever row is reported.
    if (editing >= 0)
        row = editing;
    // A row of -1 (for example an empty dataset) or one past the end leaves the view as it is.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // m_syncing makes the currentChanged handler ignore this move, so following the cursor never
    // moves the cursor again.
    m_syncing = true;
    // The current column is kept; with no current index (-1), the first column is used.
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, column));
    selectRow(row);
    m_syncing = false;
}

} // namespace flotar
