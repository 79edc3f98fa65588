/*
 * Lays out one radio button per item and registers each in an exclusive QButtonGroup with its
 * position as id. ItemIndex answers the checked id, or -1 when none is checked, and SetItemIndex
 * ignores an index that has no button.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace flotar {

TRadioGroup::TRadioGroup(const QStringList &items, QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        layout->addWidget(b);
    }
    SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index))
        b->setChecked(true);
}

} // namespace flotar
