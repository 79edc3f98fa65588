#include "datagrid.h"

#include "columnlayout.h"
#include "ruleedit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

namespace flotar {

namespace {

class RowColorDelegate : public RuleCellDelegate
{
public:
    explicit RowColorDelegate(TDataGrid *grid) : RuleCellDelegate(grid), m_grid(grid) {}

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

QWidget *RuleCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    bindCellRule(editor, index);
    return editor;
}

void RuleCellDelegate::bindCellRule(QWidget *editor, const QModelIndex &index)
{
    const auto *model = qobject_cast<const TDataSetModel *>(index.model());
    if (!model || !editor)
        return;
    QWidget *typed = editor;
    if (auto *box = qobject_cast<QComboBox *>(editor); box && !box->isEditable())
        typed = nullptr; // a pick list: its values are the rule's business on commit
    if (typed)
        BindRule(typed, model->columnRule(index.column()));
}

bool RuleCellDelegate::takePending(const QModelIndex &index, QString *text) const
{
    const auto it = m_pending.find(QPersistentModelIndex(index));
    if (it == m_pending.end())
        return false;
    *text = it.value();
    m_pending.erase(it);
    return true;
}

void RuleCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QString pending;
    if (!takePending(index, &pending)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    if (auto *box = qobject_cast<QComboBox *>(editor))
        box->setCurrentText(pending);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(pending);
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void RuleCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (qobject_cast<QComboBox *>(editor) || qobject_cast<QLineEdit *>(editor))
        commitText(EditorText(editor), model, index);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void RuleCellDelegate::commitText(const QString &text, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *dsModel = qobject_cast<TDataSetModel *>(model);
    bool refused = false;
    QMetaObject::Connection told;
    if (dsModel)
        told = QObject::connect(dsModel, &TDataSetModel::valueRefused, [&refused] { refused = true; });
    model->setData(index, text, Qt::EditRole);
    QObject::disconnect(told);
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!refused || !view)
        return;
    // The editor closes after this commit: a new one opens on the cell with
    // what was typed.
    const QPersistentModelIndex cell(index);
    m_pending.insert(cell, text);
    QMetaObject::invokeMethod(view, [this, view, cell] {
        if (!cell.isValid() || !view->isVisible()) {
            m_pending.remove(cell);
            return;
        }
        view->setCurrentIndex(cell);
        view->edit(cell);
    }, Qt::QueuedConnection);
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
