/*
 * Presents a dataset as a flat table for grids, with columns resolved into parallel vectors of
 * field index, title and display format. When enabled, the row being inserted but not yet posted
 * is shown at its InsertRow position, and later rows shift down by one. storedRow maps view rows
 * back to dataset rows. Dataset signals are turned into model resets, dataChanged and
 * currentRowChanged. A typed value is checked by refusal before setData moves the cursor, edits
 * the field and posts, and any refusal is reported through valueRefused.
 */
#include "datasetmodel.h"

#include "displayformat.h"

namespace flotar {

TDataSetModel::TDataSetModel(TClientDataSet *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds)
{
    // Columns are resolved before any signal is connected, so columnCount is right from
    // construction on.
    resolve();
    connect(ds, &TClientDataSet::changed, this, &TDataSetModel::reset);
    // The dataset reports its own row numbers. At or past the shown inserted row they stand one
    // lower than the view: with the insert at view row 3, dataset row 5 is view row 6.
    connect(ds, &TClientDataSet::rowChanged, this, [this](int row) {
        if (m_inserted >= 0 && row >= m_inserted)
            ++row;
        if (!m_fieldOf.empty())
            emit dataChanged(index(row, 0), index(row, int(m_fieldOf.size()) - 1));
    });
    connect(ds, &TClientDataSet::scrolled, this, [this](int row) {
        // A cancelled insert ends with a scroll notice.
        if (m_inserted >= 0 && m_ds->State() != DataSetState::Insert) {
            reset();
            return;
        }
        // While an insert is shown, the inserted row stays the current view row whatever the
        // cursor reports.
        emit currentRowChanged(m_inserted >= 0 ? m_inserted : row);
    });
    connect(ds, &TClientDataSet::editStarted, this, [this] {
        // Starting an insert rebuilds the model so the new row appears at its place.
        if (m_showInserted && m_ds->State() == DataSetState::Insert)
            reset();
    });
}

void TDataSetModel::setShowsInsertedRow(bool on)
{
    m_showInserted = on;
    reset();
}

void TDataSetModel::reset()
{
    beginResetModel();
    resolve();
    // The model reset itself clears m_inserted to -1 unless an insert is both shown and in
    // progress.
    m_inserted = m_showInserted && m_ds && m_ds->State() == DataSetState::Insert ? m_ds->InsertRow() : -1;
    endResetModel();
    if (m_inserted >= 0)
        emit currentRowChanged(m_inserted);
}

// With the insert at view row 2, view rows 0 and 1 stay 0 and 1, view row 2 gives -1, and view row
// 4 gives dataset row 3.
int TDataSetModel::storedRow(int row) const
{
    if (m_inserted < 0 || row < m_inserted)
        return row;
    return row == m_inserted ? -1 : row - 1;
}

int TDataSetModel::currentRow() const
{
    if (!m_ds)
        return -1;
    return m_inserted >= 0 ? m_inserted : m_ds->CurrentIndex();
}

void TDataSetModel::resolve()
{
    m_fieldOf.clear();
    m_titles.clear();
    m_formats.clear();
    if (!m_ds)
        return;
    // Automatic columns skip hidden fields. Explicit columns are kept even when their field is
    // missing (f is -1), and data() then returns nothing for them.
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_ds->FieldCount(); ++i) {
            if (m_ds->Fields(i)->Def().hidden)
                continue;
            m_fieldOf.push_back(i);
            m_titles.push_back(m_ds->Fields(i)->FieldName());
            m_formats.push_back(m_ds->Fields(i)->DisplayFormat());
        }
        return;
    }
    for (const Column &c : m_columns) {
        const int f = m_ds->FieldIndex(c.field);
        m_fieldOf.push_back(f);
        m_titles.push_back(c.title.isEmpty() ? c.field : c.title);
        // A column's own format wins. Without it, the field's format is used, except when the
        // field is missing, which leaves the column's empty format.
        m_formats.push_back(!c.displayFormat.isEmpty() || f < 0 ? c.displayFormat : m_ds->Fields(f)->DisplayFormat());
    }
}

void TDataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    resolve();
    endResetModel();
}

void TDataSetModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= int(m_titles.size()))
        return;
    if (m_columns.isEmpty()) {
        // Freeze the automatic columns so the title sticks.
        QList<Column> cols;
        for (size_t i = 0; i < m_fieldOf.size(); ++i)
            cols.append({m_ds->Fields(m_fieldOf[i])->FieldName(), m_titles[i], QString()});
        m_columns = cols;
    }
    // Written to both m_columns and m_titles so a later resolve() gives the same title.
    m_columns[column].title = title;
    m_titles[size_t(column)] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TDataSetModel::columnTitle(int column) const
{
    return column >= 0 && column < int(m_titles.size()) ? m_titles[size_t(column)] : QString();
}

QString TDataSetModel::columnField(int column) const
{
    if (column < 0 || column >= int(m_fieldOf.size()))
        return QString();
    if (!m_columns.isEmpty())
        return m_columns[column].field;
    // In automatic mode the name comes from the live field, because no Column list exists.
    return m_ds->Fields(m_fieldOf[size_t(column)])->FieldName();
}

int TDataSetModel::fieldIndex(int column) const
{
    return column >= 0 && column < int(m_fieldOf.size()) ? m_fieldOf[size_t(column)] : -1;
}

FieldRule TDataSetModel::columnRule(int column) const
{
    const int f = fieldIndex(column);
    if (!m_ds || f < 0)
        return FieldRule();
    return EffectiveRule(m_ds->Fields(f)->Def());
}

QString TDataSetModel::refusal(int column, const QString &text) const
{
    const int f = fieldIndex(column);
    if (!m_ds || f < 0)
        return QString();
    const TField *field = m_ds->Fields(f);
    if (QString why = field->Refusal(text); !why.isEmpty())
        return why;
    // A text the rule takes but the field cannot hold (a yes/no field
    // without a rule of its own takes only yes/no texts).
    if (Cell parsed; !cellFromString(field->Def(), text, parsed))
        return QStringLiteral("'%1' is not a valid value for field '%2'").arg(text, field->FieldName());
    return QString();
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // The shown inserted row adds one row to the stored record count.
    return parent.isValid() || !m_ds ? 0 : m_ds->RecordCount() + (m_inserted >= 0 ? 1 : 0);
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldOf.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid())
        return QVariant();
    const int f = fieldIndex(index.column());
    if (f < 0)
        return QVariant();
    const int row = storedRow(index.row());
    const TField *field = m_ds->Fields(f);
    switch (role) {
    case Qt::DisplayRole:
        // The inserted row has no stored cell yet, so it is read from the field's current buffer
        // rather than by row.
        return formatCell(field->Def(), row < 0 ? field->RawCell() : m_ds->CellAt(row, f),
                          m_formats[size_t(index.column())]);
    case Qt::EditRole:
        return row < 0 ? field->AsString() : m_ds->TextAt(row, f);
    case Qt::UserRole:
        return row < 0 ? field->Value() : m_ds->ValueAt(row, f);
    case Qt::TextAlignmentRole:
        if (isNumericType(m_ds->Fields(f)->DataType()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < int(m_titles.size()) ? QVariant(m_titles[size_t(section)]) : QVariant();
    // Vertical headers number rows from 1.
    return section + 1;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (index.isValid() && columnEditable(index.column()))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::columnEditable(int column) const
{
    const int f = fieldIndex(column);
    return m_editable && m_ds && f >= 0 && !m_ds->Fields(f)->ReadOnly();
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int f = fieldIndex(index.column());
    // rowCount() counts the inserted row, so an edit of that row passes this check.
    if (!m_ds || role != Qt::EditRole || !m_editable || f < 0 || index.row() >= rowCount())
        return false;
    if (const QString why = refusal(index.column(), value.toString()); !why.isEmpty()) {
        emit valueRefused(why);
        return false; // nothing of it is stored, nothing cut
    }
    bool began = false;
    try {
        // While inserting, editing another row first leaves the insert through setCurrentRow,
        // which posts or drops it. Editing the inserted row itself edits it in place.
        if (m_inserted >= 0) {
            if (index.row() != m_inserted)
                setCurrentRow(index.row());
        } else if (m_ds->CurrentIndex() != index.row()) {
            // SetRecNo takes 1-based record numbers.
            m_ds->SetRecNo(index.row() + 1);
        }
        // began is true only when this call takes the row out of Browse. Only that case is
        // cancelled on failure.
        began = m_ds->State() == DataSetState::Browse;
        m_ds->Edit();
        m_ds->Fields(f)->SetAsString(value.toString());
        m_ds->Post();
    } catch (const EDatabaseError &e) {
        // Only an edit begun here is undone: a row being inserted stays.
        if (began)
            m_ds->Cancel();
        // The post refused the row (another field's rule, a hook): said, as a
        // refused cell is.
        emit valueRefused(e.message());
        return false;
    }
    return true;
}

void TDataSetModel::setCurrentRow(int row)
{
    // Out-of-range rows are not checked here beyond negatives. An unchanged row does nothing.
    if (!m_ds || row < 0 || row == currentRow())
        return;
    if (m_inserted >= 0) {
        // Leaving the inserted row posts it (or drops it untouched); the
        // stored row asked for may then stand one further down.
        int target = storedRow(row);
        // For example, with the insert at view row 2 and view row 5 asked for, the target is
        // dataset row 4. If CheckBrowseMode posts the insert at index 4 or below, the count grows
        // and the target becomes 5. A dropped insert leaves the count, and the target, unchanged.
        const int before = m_ds->RecordCount();
        m_ds->CheckBrowseMode();
        if (m_ds->RecordCount() > before && m_ds->CurrentIndex() <= target)
            ++target;
        row = target;
        if (row == m_ds->CurrentIndex())
            return;
    }
    m_ds->SetRecNo(row + 1);
}

} // namespace flotar
