#include "dbgrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSet>
#include <QStyledItemDelegate>

#include <exception>

namespace flotar {

namespace {

// The dataset model plus the record being edited: an edited row shows its
// edit values, an appended record one more row at the end.
class EditingModel : public TDataSetModel
{
public:
    using TDataSetModel::TDataSetModel;

    bool inserting() const { return dataSet() && dataSet()->State() == DataSetState::Insert; }
    int postedRows() const { return TDataSetModel::rowCount(); }
    // The row that shows the record being edited; -1 when none is.
    int editingRow() const
    {
        const TClientDataSet *ds = dataSet();
        if (!ds)
            return -1;
        if (ds->State() == DataSetState::Insert)
            return postedRows();
        return ds->State() == DataSetState::Edit ? ds->CurrentIndex() : -1;
    }
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : postedRows() + (inserting() ? 1 : 0);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int f = fieldIndex(index.column());
        if (!index.isValid() || f < 0 || index.row() != editingRow()
            || (role != Qt::DisplayRole && role != Qt::EditRole))
            return TDataSetModel::data(index, role);
        const TField *field = dataSet()->Fields(f);
        return role == Qt::DisplayRole ? field->DisplayText() : field->AsString();
    }
    // A cell edited in the grid goes into the record being edited, as a
    // data grid does: the record is posted when the cursor leaves it or by
    // the window's own "shrani"/"potrdi". A value the field cannot take
    // leaves the record as it was, still being edited.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TClientDataSet *ds = dataSet();
        const int f = fieldIndex(index.column());
        if (!ds || role != Qt::EditRole || f < 0 || readOnly.contains(index.column())
            || (index.row() != editingRow() && index.row() >= postedRows()))
            return false;
        try {
            if (index.row() != editingRow()) {
                if (ds->CurrentIndex() != index.row())
                    ds->SetRecNo(index.row() + 1);
                ds->Edit();
            }
            ds->Fields(f)->SetAsString(value.toString());
        } catch (const EDatabaseError &) {
            return false;
        }
        const int row = editingRow();
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags fl = TDataSetModel::flags(index);
        if (index.isValid() && index.row() == postedRows() && inserting())
            fl |= TDataSetModel::flags(this->index(0, index.column())) & Qt::ItemIsEditable;
        if (readOnly.contains(index.column()))
            fl &= ~Qt::ItemIsEditable;
        return fl;
    }
    QSet<int> readOnly; // columns that take no typing
};

// Offers the listed values of a column in a drop-down list.
class PickListDelegate : public QStyledItemDelegate
{
public:
    PickListDelegate(const QStringList &values, QObject *parent) : QStyledItemDelegate(parent), m_values(values) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(m_values);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList m_values;
};

} // namespace

TDBGrid::TDBGrid(TClientDataSet *ds, QWidget *parent) : QTableView(parent), m_model(new EditingModel(ds, this))
{
    m_model->setEditable(true);
    setModel(m_model);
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
                auto *m = static_cast<EditingModel *>(m_model);
                if (m_syncing || !cur.isValid() || cur.row() >= m->postedRows())
                    return;
                try {
                    m_model->setCurrentRow(cur.row());
                } catch (const std::exception &e) {
                    emit postFailed(QString::fromUtf8(e.what()));
                    followCursor(m_model->currentRow());
                }
            });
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
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            setItemDelegateForColumn(i, new PickListDelegate(values, this));
}

void TDBGrid::setReadOnlyColumn(const QString &field)
{
    const QList<TDataSetModel::Column> cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            static_cast<EditingModel *>(m_model)->readOnly.insert(i);
}

void TDBGrid::showEditing()
{
    static_cast<EditingModel *>(m_model)->refresh();
}

void TDBGrid::followCursor(int row)
{
    const int editing = static_cast<EditingModel *>(m_model)->editingRow();
    if (editing >= 0)
        row = editing;
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, column));
    selectRow(row);
    m_syncing = false;
}

} // namespace flotar
