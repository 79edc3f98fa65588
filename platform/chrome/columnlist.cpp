/*
 * Gives a combo box a multi-column popup. SetColumnList replaces the popup with a header-less tree
 * view whose columns size to their contents. FitColumnList reads the model's rows and widens that
 * view to the sum of the column widths.
 */
#include "columnlist.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

namespace flotar::chrome {

void SetColumnList(QComboBox *box)
{
    auto *list = new QTreeView(box);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    box->setView(list);
}

void FitColumnList(QComboBox *box)
{
    auto *list = qobject_cast<QTreeView *>(box->view());
    // Does nothing for a box without a tree view as its popup, or without a model.
    if (!list || !box->model())
        return;
    int width = list->frameWidth() * 2;
    for (int c = 0; c < box->model()->columnCount(); ++c) {
        list->resizeColumnToContents(c);
        width += list->columnWidth(c);
    }
    // Room for the scroll bar is added when it shows, or when there are more rows than the box
    // shows at once.
    if (list->verticalScrollBar()->isVisible() || box->count() > box->maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
}

} // namespace flotar::chrome
