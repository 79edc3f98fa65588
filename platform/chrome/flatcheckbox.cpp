/*
 * Paints FlatCheckBox entirely by hand: a 13-pixel square with a 1-pixel frame, a tick or dash for
 * its state, the text after a gap, and a dotted focus frame. The frame colour is shared by the
 * box, the disabled mark and the focus frame, and it darkens while hovered.
 */
#include "flatcheckbox.h"

#include <QPainter>
#include <QPainterPath>

namespace flotar::chrome {

FlatCheckBox::FlatCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    // Hover attribute makes entering and leaving repaint, which underMouse() needs for the frame
    // colour.
    setAttribute(Qt::WA_Hover, true);
}

QSize FlatCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    const int textWidth = text().isEmpty() ? 0 : kGap + fm.horizontalAdvance(text());
    // A 14-pixel text gives 13 + 5 + 14 + 2 = 34 wide; the height is at least the box plus 2.
    return QSize(kBox + textWidth + 2, qMax(kBox + 2, fm.height() + 2));
}

bool FlatCheckBox::hitButton(const QPoint &pos) const
{
    // The whole widget, text and padding included, toggles on a click.
    return rect().contains(pos);
}

void FlatCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool enabled = isEnabled();
    const QColor frame = enabled ? (underMouse() ? QColor(0x2a, 0x5d, 0x9a) : QColor(0x5a, 0x75, 0x97))
                                 : QColor(0xa0, 0xa8, 0xb0);
    // A 1.5 left edge puts the 1-pixel pen on pixel centres; the box is centred vertically.
    const QRectF box(1.5, (height() - kBox) / 2.0, kBox - 1, kBox - 1);
    p.setPen(QPen(frame, 1));
    p.setBrush(enabled ? QColor(Qt::white) : QColor(0xee, 0xf0, 0xf2));
    p.drawRect(box);
    if (checkState() != Qt::Unchecked) {
        p.setPen(QPen(enabled ? QColor(0x1d, 0x3f, 0x6b) : frame, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A partly checked box shows a dash; a fully checked one shows a tick.
        if (checkState() == Qt::PartiallyChecked) {
            p.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
        } else {
            QPainterPath tick;
            tick.moveTo(box.left() + 2.5, box.center().y());
            tick.lineTo(box.left() + box.width() * 0.42, box.bottom() - 3);
            tick.lineTo(box.right() - 2.5, box.top() + 3);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    if (!text().isEmpty()) {
        p.setPen(palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect textRect(kBox + kGap + 1, 0, width() - kBox - kGap - 1, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(frame, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace flotar::chrome
