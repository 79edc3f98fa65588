/*
 * Draws PictureButton from whichever picture suits its state, or from a gradient face when that
 * picture is null, with the caption drawn over it. Picture setters repaint at once. setPictureSet
 * also asks for a new layout, because the idle picture sets the size hint. Hover, enter, leave and
 * changes to the dynamic Tag property all repaint, and they are forwarded as signals.
 */
#include "picturebutton.h"

#include <QDynamicPropertyChangeEvent>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace flotar::chrome {

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent), m_caption(0x1d, 0x3f, 0x6b)
{
    setCursor(Qt::PointingHandCursor);
    // The button never takes keyboard focus; it reacts only to the mouse.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
}

void PictureButton::setIdlePicture(const QPixmap &p)
{
    m_idle = p;
    update();
}

void PictureButton::setDownPicture(const QPixmap &p)
{
    m_down = p;
    update();
}

void PictureButton::setDisabledPicture(const QPixmap &p)
{
    m_disabled = p;
    update();
}

void PictureButton::setPictureSet(const PictureSet &set)
{
    m_setName = set.name;
    m_idle = set.idle;
    m_down = set.down;
    m_disabled = set.disabled;
    // Only the set replaces the idle picture together with a geometry update; setIdlePicture alone
    // does not renew the size hint.
    updateGeometry();
    update();
}

QPixmap PictureButton::currentPicture() const
{
    // Disabled takes precedence over held, so a disabled button never shows its down picture.
    if (!isEnabled())
        return m_disabled;
    if (isDown())
        return m_down;
    return m_idle;
}

void PictureButton::setCaptionColor(const QColor &c)
{
    m_caption = c;
    update();
}

void PictureButton::setCaptionAlignment(Qt::Alignment a)
{
    m_align = a;
    update();
}

QSize PictureButton::sizeHint() const
{
    // Device-independent size keeps high-density pictures from doubling the hint.
    QSize s = m_idle.isNull() ? QSize(0, 0) : m_idle.deviceIndependentSize().toSize();
    if (!text().isEmpty()) {
        const QFontMetrics fm(font());
        // The caption needs its width plus 16 and its height plus 8; 16 by 16 is the floor.
        s = s.expandedTo(QSize(fm.horizontalAdvance(text()) + 16, fm.height() + 8));
    }
    return s.expandedTo(QSize(16, 16));
}

bool PictureButton::event(QEvent *e)
{
    // Setting the dynamic property "Tag" repaints and reports the new value as an int.
    if (e->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName() == "Tag") {
        update();
        emit tagChanged(property("Tag").toInt());
    }
    return QAbstractButton::event(e);
}

void PictureButton::enterEvent(QEnterEvent *e)
{
    QAbstractButton::enterEvent(e);
    update();
    emit entered();
}

void PictureButton::leaveEvent(QEvent *e)
{
    QAbstractButton::leaveEvent(e);
    update();
    emit left();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPixmap pic = currentPicture();
    if (!pic.isNull()) {
        // The picture is stretched to the whole button, smoothly scaled.
        p.drawPixmap(rect(), pic);
    } else {
        // The plain face: light, darker while held, grey while disabled.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient g(0, 0, 0, height());
        if (!isEnabled()) {
            g.setColorAt(0, QColor(0xe4, 0xe6, 0xe9));
            g.setColorAt(1, QColor(0xcf, 0xd3, 0xd8));
        } else if (isDown()) {
            g.setColorAt(0, QColor(0xb9, 0xcb, 0xe2));
            g.setColorAt(1, QColor(0xa1, 0xb7, 0xd3));
        } else {
            g.setColorAt(0, QColor(0xf6, 0xf8, 0xfb));
            g.setColorAt(1, QColor(0xd6, 0xe0, 0xec));
        }
        QPainterPath face;
        face.addRoundedRect(r, 4, 4);
        p.fillPath(face, g);
        // The border turns darker blue only while hovered and enabled.
        p.setPen(QPen(underMouse() && isEnabled() ? QColor(0x2a, 0x5d, 0x9a) : QColor(0x8a, 0xa3, 0xc2), 1));
        p.drawPath(face);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? m_caption : QColor(0x8a, 0x90, 0x98));
        // The caption keeps 6 pixels from each side, moves down a pixel while held, and is elided
        // at the right.
        const QRect textRect = rect().adjusted(6, isDown() ? 1 : 0, -6, isDown() ? 1 : 0);
        p.drawText(textRect, int(m_align) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}

} // namespace flotar::chrome
