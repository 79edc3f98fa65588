#include "datagrid.h"

#include "columnlayout.h"
#include "ruleedit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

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

namespace {

// Properties of a cell editor: the text of its cell that was refused and the
// refusal told (an editor opened again after a refused commit), and a commit
// the user confirmed.
const char *const kRefusedText = "cellRefusedText";
const char *const kRefusal = "cellRefusal";
const char *const kConfirmed = "cellConfirmed";

} // namespace

bool RuleCellDelegate::takePending(QWidget *editor, const QModelIndex &index, QString *text) const
{
    const auto it = m_pending.find(QPersistentModelIndex(index));
    if (it == m_pending.end())
        return false;
    *text = it->text;
    if (editor) {
        editor->setProperty(kRefusedText, it->text);
        editor->setProperty(kRefusal, it->message);
    }
    m_pending.erase(it);
    return true;
}

void RuleCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QString pending;
    if (!takePending(editor, index, &pending)) {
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
        commitText(editor, EditorText(editor), model, index);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

bool RuleCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Leaving the cell confirms nothing, also after a Return that committed nothing.
    if (event->type() == QEvent::FocusOut)
        object->setProperty(kConfirmed, QVariant());
    const bool eaten = QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress && !eaten) {
        // A Return the editor's own check refused is eaten and commits nothing.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            object->setProperty(kConfirmed, true);
    }
    return eaten;
}

void RuleCellDelegate::commitText(QWidget *editor, const QString &text, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    const bool confirmed = editor && editor->property(kConfirmed).toBool();
    if (editor)
        editor->setProperty(kConfirmed, QVariant());
    auto *dsModel = qobject_cast<TDataSetModel *>(model);
    // The text whose refusal was told, as it was: not handed over (and told)
    // again for an editor that merely lost the keyboard. Confirmed, it is
    // tried again only where its rule now takes it.
    const QVariant refused = editor ? editor->property(kRefusedText) : QVariant();
    if (refused.isValid() && refused.toString() == text) {
        const QString still = dsModel ? dsModel->refusal(index.column(), text) : QString();
        if (!confirmed || !still.isEmpty()) {
            const QString told = editor->property(kRefusal).toString();
            reopen(index, {text, still.isEmpty() ? told : still, true, confirmed});
            return;
        }
    }
    bool wasRefused = false;
    QString message;
    QMetaObject::Connection heard;
    if (dsModel)
        heard = QObject::connect(dsModel, &TDataSetModel::valueRefused, [&](const QString &m) {
            if (!std::exchange(wasRefused, true))
                message = m;
        });
    model->setData(index, text, Qt::EditRole);
    QObject::disconnect(heard);
    if (wasRefused)
        reopen(index, {text, message, false, false});
}

void RuleCellDelegate::reopen(const QModelIndex &index, const Pending &pending) const
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!view)
        return;
    // The editor closes after this commit: a new one opens on the cell with
    // what was typed.
    const QPersistentModelIndex cell(index);
    m_pending.insert(cell, pending);
    QMetaObject::invokeMethod(view, [this, view, cell] {
        const auto it = m_pending.constFind(cell);
        if (it == m_pending.cend())
            return; // an editor took it meanwhile
        const QString tip = it->tip ? it->message : QString();
        if (cell.isValid() && view->isVisible()) {
            view->setCurrentIndex(cell);
            view->edit(cell);
            if (QWidget *editor = view->indexWidget(cell); editor && !tip.isEmpty())
                TellRefusal(editor, tip);
        }
        m_pending.remove(cell); // a cell that takes no editor now keeps nothing
    }, Qt::QueuedConnection);
}

bool RuleCellDelegate::confirmHeld()
{
    for (Pending &p : m_pending)
        p.tip = p.tip || p.told;
    return !m_pending.isEmpty();
}

namespace {

// Whether view has a cell editor open (its state is not public).
struct ViewState : QAbstractItemView
{
    static bool editing(const QAbstractItemView *view)
    {
        return (view->*(&ViewState::state))() == QAbstractItemView::EditingState;
    }
};

} // namespace

bool ConfirmCellEdit(QAbstractItemView *view)
{
    if (!view)
        return true;
    QList<QAbstractItemDelegate *> delegates{view->itemDelegate()};
    for (int c = 0; view->model() && c < view->model()->columnCount(); ++c)
        if (QAbstractItemDelegate *d = view->itemDelegateForColumn(c); d && !delegates.contains(d))
            delegates << d;
    // The editor the view opened on its current cell (an edit open is on
    // it), whether or not it has the keyboard; with none open, a widget the
    // window put into a cell is no editor.
    const QPersistentModelIndex cell(view->currentIndex());
    QPointer<QWidget> editor = ViewState::editing(view) ? view->indexWidget(cell) : nullptr;
    if (editor) {
        QPointer<QAbstractItemView> alive(view);
        editor->setProperty(kConfirmed, true);
        // The view finds the editor's cell and its delegate. Storing the
        // text may reload the grid (and close the editor) meanwhile.
        emit view->itemDelegate()->commitData(editor);
        if (!alive)
            return false;
        if (editor && ViewState::editing(view) && view->indexWidget(cell) == editor)
            emit view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    bool held = false;
    for (QAbstractItemDelegate *d : delegates)
        if (auto *cells = dynamic_cast<RuleCellDelegate *>(d))
            held = cells->confirmHeld() || held;
    return !held;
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
