#include "datagrid.h"

#include "columnlayout.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

namespace flotar {

namespace {

class RowColorDelegate : public QStyledItemDelegate
{
public:
    explicit RowColorDelegate(TDataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        LimitCellEditor(editor, index);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TDataGrid::RowColors c = m_grid->cellColors(index.row());
        if (c.background.isValid())
            option->backgroundBrush = c.background;
        if (c.text.isValid())
            option->palette.setColor(QPalette::Text, c.text);
    }

private:
    TDataGrid *m_grid;
};

} // namespace

void LimitCellEditor(QWidget *editor, const QModelIndex &index)
{
    const auto *model = qobject_cast<const TDataSetModel *>(index.model());
    const int limit = model ? model->textLimit(index.column()) : 0;
    if (limit <= 0)
        return;
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        if (auto *box = qobject_cast<QComboBox *>(editor))
            line = box->lineEdit();
    if (line)
        line->setMaxLength(limit);
}

TDataGrid::TDataGrid(TClientDataSet *dataSet, QWidget *parent)
    : TDataGrid(new TDataSetModel(dataSet), parent)
{
}

TDataGrid::TDataGrid(TDataSetModel *model, QWidget *parent)
    : QTableView(parent), m_model(model)
{
    m_model->setParent(this);
    setModel(m_model);
    setItemDelegate(new RowColorDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &TDataSetModel::currentRowChanged, this, &TDataGrid::followCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followCursor(m_model->currentRow()); });
    // A title in another language: a column at the width it was given makes room for it.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o == Qt::Horizontal)
            for (int c = first; c <= last; ++c)
                fitRetitled(c);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) {
                if (!m_syncing && cur.isValid())
                    m_model->setCurrentRow(cur.row());
            });
}

void TDataGrid::setColumns(const QList<TDataSetModel::Column> &columns, const QList<int> &widths)
{
    m_model->setColumns(columns);
    m_givenWidths.clear();
    for (int i = 0; i < widths.size() && i < columns.size(); ++i)
        m_givenWidths.give(*horizontalHeader(), i, columns[i].field, widths[i]);
    followCursor(m_model->currentRow());
}

void TDataGrid::fitRetitled(int column)
{
    QHeaderView *header = horizontalHeader();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.section = column;
    opt.text = m_model->headerData(column, Qt::Horizontal).toString();
    opt.fontMetrics = header->fontMetrics();
    const int room = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
    m_givenWidths.fit(*header, column, m_model->columnField(column), room);
}

TDataGrid::RowColors TDataGrid::cellColors(int row) const
{
    return CellParams ? CellParams(row) : RowColors();
}

QString TDataGrid::columnLayout() const
{
    return ColumnLayoutText(*horizontalHeader(), [this](int logical) { return m_model->columnField(logical); });
}

void TDataGrid::setColumnLayout(const QString &text)
{
    ApplyColumnLayout(*horizontalHeader(), text, [this](const QString &field) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (m_model->columnField(c).compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    });
}

void TDataGrid::followCursor(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex idx = m_model->index(row, std::max(0, currentIndex().column()));
        if (currentIndex() != idx)
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
}

} // namespace flotar
