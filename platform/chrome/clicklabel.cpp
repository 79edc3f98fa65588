/*
 * Turns a label's mouse input into signals. A press records whether it was the left button, and a
 * release emits clicked only after such a press and inside the label. Double clicks, entering and
 * leaving emit their own signals.
 */
#include "clicklabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace flotar::chrome {

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
    e->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    // The flag is cleared on every release, so a release without a left press gives no click.
    m_pressed = false;
    e->accept();
    if (click)
        emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}

void ClickLabel::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    emit entered();
}

void ClickLabel::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    emit left();
}

} // namespace flotar::chrome
