#pragma once
// A label that answers the mouse: a click (press and release on it), a
// double click, and the mouse entering and leaving it. The window's menu
// entries and link labels are such labels; a plain QLabel lets the press go
// on to its window instead.
// Main thread only.
#include <QLabel>

namespace flotar::chrome {

class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(const QString &text = QString(), QWidget *parent = nullptr);

signals:
    void clicked();
    void doubleClicked();
    void entered();
    void left();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    bool m_pressed = false;
};

} // namespace flotar::chrome
