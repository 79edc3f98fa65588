#pragma once
// A table model over a dataset for the grids: a row per row in view (filter,
// index order), a column per field or per chosen field, texts with the
// column's display format, and the current row kept in step both ways.
#include "clientdataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace flotar {

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;         // empty: the field name
        QString displayFormat; // empty: the field's own
    };

    explicit TDataSetModel(TClientDataSet *ds, QObject *parent = nullptr);

    TClientDataSet *dataSet() const { return m_ds; }
    // No columns: every field that is not hidden, in field order.
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return m_columns; }
    // The title a column shows (the language table sets it).
    void setColumnTitle(int column, const QString &title);
    QString columnTitle(int column) const;
    // The field name of a column as the column names it; empty out of range.
    QString columnField(int column) const;
    // Editing a cell puts the row in edit and posts it.
    void setEditable(bool on) { m_editable = on; }
    // Shows the row being inserted, not yet posted, at its place (editing
    // one of its cells posts it). Off: only the stored rows.
    void setShowsInsertedRow(bool on);
    // The view row of the row being inserted, -1 when none is shown.
    int insertedRow() const { return m_inserted; }
    // The field behind a column (-1 when the column's field does not exist).
    int fieldIndex(int column) const;
    // The rule a typed text of the column's cell is held to (the field's
    // EffectiveRule); a text it refuses is refused whole by setData (here
    // and in the editing models), never cut, and told by valueRefused.
    FieldRule columnRule(int column) const;
    // The message that refuses text as the column's value (its rule's, or
    // the field's when it cannot hold the text), empty when it fits.
    QString refusal(int column, const QString &text) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Whether the column's cells take typing (also while there are no rows).
    virtual bool columnEditable(int column) const;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int currentRow() const;

public slots:
    // Moves the dataset's cursor (0-based row).
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    // A typed value was refused by its field's rule, or the post of its row
    // failed (the message); the record keeps what it held.
    void valueRefused(const QString &message);

private:
    void resolve();
    void reset();
    // The dataset's row behind a model row (-1 for the inserted row).
    int storedRow(int row) const;
    QPointer<TClientDataSet> m_ds;
    QList<Column> m_columns;
    std::vector<int> m_fieldOf;  // per column
    std::vector<QString> m_titles;
    std::vector<QString> m_formats;
    bool m_editable = false;
    bool m_showInserted = false;
    int m_inserted = -1;
};

} // namespace flotar
