/*
 * Extends the dataset model so the record being edited or appended shows the field values typed so
 * far, with an extra last line while a row is being appended. setData first checks a typed text
 * against its cell rule. It then moves the dataset cursor to that row, puts the record into edit
 * and sets the field, and reports a refusal through valueRefused. TEditGrid installs a delegate
 * that offers a pick-list drop-down for configured fields. Its refreshState resets the model and
 * puts the cursor on the active line after the window starts an edit or append itself.
 */
#include "editgrid.h"

#include "displayformat.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace flotar {

// ---- model ---------------------------------------------------------------------------

TEditGridModel::TEditGridModel(TClientDataSet *ds, QObject *parent) : TDataSetModel(ds, parent)
{
    setEditable(true);
}

int TEditGridModel::activeRow() const
{
    const TClientDataSet *ds = dataSet();
    if (!ds)
        return -1;
    switch (ds->State()) {
    case DataSetState::Insert:
        // With 3 stored rows, the appended line is grid row 3.
        return ds->RecordCount(); // the line after the stored rows
    case DataSetState::Edit:
        return ds->CurrentIndex();
    default:
        return -1;
    }
}

void TEditGridModel::refreshState()
{
    // A full reset, because the row count changes by one and the active row's values change
    // source, and the dataset gives no signal of either.
    beginResetModel();
    endResetModel();
}

int TEditGridModel::rowCount(const QModelIndex &parent) const
{
    const int stored = TDataSetModel::rowCount(parent);
    // Only the top level gains the extra line, and only during Insert.
    return !parent.isValid() && dataSet() && dataSet()->State() == DataSetState::Insert ? stored + 1 : stored;
}

QVariant TEditGridModel::data(const QModelIndex &index, int role) const
{
    // Rows other than the active one read the stored record through the base model.
    if (!index.isValid() || index.row() != activeRow())
        return TDataSetModel::data(index, role);
    // The record being edited: what the user typed so far.
    const int f = fieldIndex(index.column());
    if (f < 0)
        return QVariant();
    const TField *field = dataSet()->Fields(f);
    switch (role) {
    case Qt::DisplayRole: {
        const QList<Column> cols = columns();
        // A column's own display format wins over the field's.
        const QString mask = index.column() < cols.size() && !cols[index.column()].displayFormat.isEmpty()
                                 ? cols[index.column()].displayFormat
                                 : field->DisplayFormat();
        return formatCell(field->Def(), field->RawCell(), mask);
    }
    case Qt::EditRole:
        // EditRole gives the editor the field's text; UserRole gives its raw value.
        return field->AsString();
    case Qt::UserRole:
        return field->Value();
    default:
        return TDataSetModel::data(index, role); // alignment: by the field's type
    }
}

bool TEditGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TClientDataSet *ds = dataSet();
    const int f = fieldIndex(index.column());
    // Only EditRole writes, and only to a column bound to a field.
    if (!ds || role != Qt::EditRole || f < 0 || !index.isValid())
        return false;
    const QString text = value.toString();
    // The rule is checked before any cursor move, so a refused text leaves the dataset where it
    // was.
    if (const QString why = refusal(index.column(), text); !why.isEmpty()) {
        emit valueRefused(why);
        return false; // nothing of it reaches the record, no row is put into edit, nothing cut
    }
    try {
        if (index.row() != activeRow()) {
            // While appending, no other row can be edited; a row past the stored records is
            // refused too.
            if (ds->State() == DataSetState::Insert || index.row() >= ds->RecordCount())
                return false;
            // Leaving the row being edited posts it, as the cursor moves.
            if (ds->CurrentIndex() != index.row())
                ds->SetRecNo(index.row() + 1);
            ds->Edit();
        }
        // SetAsString may throw, and so may the post of a row left behind; both are caught below.
        ds->Fields(f)->SetAsString(text);
    } catch (const EDatabaseError &e) {
        // What the record refuses (the post of the row left behind): said,
        // as a refused cell is; the record keeps its value.
        emit valueRefused(e.message());
        return false;
    }
    // The whole active row is announced, since the record may just have entered edit.
    const int row = activeRow();
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

void TEditGridModel::setReadOnlyField(const QString &field)
{
    // Folded, so field names match without regard to case.
    m_readOnly << field.toCaseFolded();
}

bool TEditGridModel::columnEditable(int column) const
{
    const int f = fieldIndex(column);
    // A column is editable only when it is bound to a field that is neither read-only in the
    // dataset nor listed here.
    return f >= 0 && dataSet() && !dataSet()->Fields(f)->ReadOnly()
           && !m_readOnly.contains(dataSet()->Fields(f)->FieldName().toCaseFolded());
}

// ---- grid ----------------------------------------------------------------------------

namespace {

// A cell editor that becomes an editable drop-down when the column's field has a pick list, and
// otherwise the plain rule editor.
class PickListDelegate : public RuleCellDelegate
{
public:
    explicit PickListDelegate(TEditGrid *grid) : RuleCellDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList items = m_grid->pickList(m_grid->editModel()->columnField(index.column()));
        if (items.isEmpty())
            return RuleCellDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        // Editable, so a text not in the list can also be typed.
        box->setEditable(true);
        box->addItems(items);
        // The cell's rule is bound to the drop-down as it is to the plain editor.
        bindCellRule(box, index);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = qobject_cast<QComboBox *>(editor);
        QString pending;
        // A pending text that takePending hands over for this editor wins over the cell's edit
        // text.
        if (box && !takePending(editor, index, &pending))
            pending = index.data(Qt::EditRole).toString();
        if (box)
            box->setCurrentText(pending);
        else
            RuleCellDelegate::setEditorData(editor, index);
    }

private:
    TEditGrid *m_grid;
};

} // namespace

TEditGrid::TEditGrid(TClientDataSet *dataSet, QWidget *parent) : TDataGrid(new TEditGridModel(dataSet), parent)
{
    setItemDelegate(new PickListDelegate(this));
    // AnyKeyPressed lets typing in a cell start an edit directly.
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

TEditGridModel *TEditGrid::editModel() const
{
    // The constructor always passes a TEditGridModel, so this cast holds.
    return static_cast<TEditGridModel *>(dataModel());
}

void TEditGrid::setPickList(const QString &field, const QStringList &items)
{
    m_pickLists.insert(field.toCaseFolded(), items);
}

QStringList TEditGrid::pickList(const QString &field) const
{
    // An unknown field gives an empty list, which selects the plain editor.
    return m_pickLists.value(field.toCaseFolded());
}

void TEditGrid::refreshState()
{
    editModel()->refreshState();
    const int row = editModel()->activeRow();
    if (row < 0)
        return;
    // Keeps the current column; -1 (none) is clamped to column 0.
    const QModelIndex idx = model()->index(row, std::max(0, currentIndex().column()));
    // Moving the selection here emits no selection-model signals.
    QSignalBlocker quiet(selectionModel());
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewport()->update();
    scrollTo(idx);
}

bool TEditGrid::commitEdit()
{
    return ConfirmCellEdit(this);
}

QString TEditGrid::columnLayout() const
{
    // The header's saved state as base64, so it fits a text setting.
    return QString::fromLatin1(horizontalHeader()->saveState().toBase64());
}

void TEditGrid::setColumnLayout(const QString &text)
{
    // An empty text leaves the current layout as it is.
    if (!text.isEmpty())
        horizontalHeader()->restoreState(QByteArray::fromBase64(text.toLatin1()));
}

} // namespace flotar
