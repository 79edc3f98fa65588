#pragma once
// A titled group of radio buttons chosen by index: the items are texts, one
// radio button each, laid out in columns; itemIndex() is the chosen item (-1
// none). The items are reached by index only, so a window (and the language
// table) can rename them without touching the choice.
//
// Use:
//   auto *g = new chrome::RadioGroup(QStringLiteral("oblika"), parent);
//   g->setItems({QStringLiteral("krog"), QStringLiteral("kvadrat")});
//   g->setItemIndex(0);
//   connect(g, &chrome::RadioGroup::itemIndexChanged, ...);
// Main thread only.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace flotar::chrome {

class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(const QString &title = QString(), QWidget *parent = nullptr);

    // Replaces the items; the choice is cleared.
    void setItems(const QStringList &items);
    QStringList items() const;
    int count() const;
    // An index outside the items reads empty and is not written.
    QString itemText(int index) const;
    void setItemText(int index, const QString &text);

    int itemIndex() const;
    // -1 (or an index outside the items) chooses none; no signal.
    void setItemIndex(int index);

    // Items run down the columns, top to bottom, then left to right.
    void setColumns(int columns);
    int columns() const { return m_columns; }

signals:
    // The user chose another item.
    void itemIndexChanged(int index);

private:
    void relayout();
    QButtonGroup *m_group;
    QGridLayout *m_layout;
    QList<QRadioButton *> m_buttons;
    int m_columns = 1;
};

} // namespace flotar::chrome
