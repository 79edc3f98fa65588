/*
 * Keeps RadioGroup's radio buttons in an exclusive QButtonGroup whose ids are the item indexes,
 * and lays them out in a grid column by column. A user's click is forwarded as itemIndexChanged;
 * setItemIndex changes the choice without that signal. setItems rebuilds the buttons and relayout
 * places them again.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace flotar::chrome {

RadioGroup::RadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)), m_layout(new QGridLayout(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setVerticalSpacing(2);
    // idClicked fires only on a click, with the button's id, which is its index.
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::itemIndexChanged);
}

void RadioGroup::setItems(const QStringList &items)
{
    // The old buttons are deleted, so the new ones start with nothing checked.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        m_buttons.append(b);
    }
    relayout();
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (const QRadioButton *b : m_buttons)
        out << b->text();
    return out;
}

int RadioGroup::count() const
{
    return int(m_buttons.size());
}

QString RadioGroup::itemText(int index) const
{
    return index >= 0 && index < count() ? m_buttons[index]->text() : QString();
}

void RadioGroup::setItemText(int index, const QString &text)
{
    if (index >= 0 && index < count())
        m_buttons[index]->setText(text);
}

int RadioGroup::itemIndex() const
{
    // checkedId() is -1 while no button is checked.
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < count()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on: let go for a moment.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
}

void RadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    relayout();
}

void RadioGroup::relayout()
{
    for (QRadioButton *b : m_buttons)
        m_layout->removeWidget(b);
    // The number of rows is rounded up: 5 items in 2 columns give 3 rows, and item 3 lands in row
    // 0, column 1.
    const int rows = (count() + m_columns - 1) / m_columns;
    for (int i = 0; i < count(); ++i)
        m_layout->addWidget(m_buttons[i], rows ? i % rows : 0, rows ? i / rows : 0);
}

} // namespace flotar::chrome
