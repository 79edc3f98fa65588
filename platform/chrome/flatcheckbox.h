#pragma once
// A check box drawn flat: a thin framed square with a tick, its text beside
// it, no sunken look. The device settings window uses it for its switches
// (events, inputs and outputs); the language table translates it apart from
// the plain check boxes.
// Main thread only.
#include <QCheckBox>

namespace flotar::chrome {

class FlatCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit FlatCheckBox(const QString &text = QString(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;

private:
    static constexpr int kBox = 13;
    static constexpr int kGap = 5;
};

} // namespace flotar::chrome
