#pragma once
// A framed group of radio buttons answering by the index of the chosen one
// (the history query window's "vkloplljen"/"izklopljen" and "in"/"ali").
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace flotar {

class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    // The buttons side by side; the first is chosen.
    explicit TRadioGroup(const QStringList &items, QWidget *parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);

private:
    QButtonGroup *m_group;
};

} // namespace flotar
