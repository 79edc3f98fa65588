/*
 * Paints a glyph into a new transparent pixmap. An optional rounded face is drawn first, filled
 * with a gradient, then the symbol is drawn in ink inside a square box half the picture's shorter
 * side. Pen width scales with that box, so the same code serves small and large buttons.
 */
#include "glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace flotar::chrome {

QPixmap glyphPicture(Glyph glyph, const QSize &size, const QColor &face, const QColor &ink)
{
    QPixmap pic(size);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset keeps the 1-pixel outline inside the pixmap and sharp.
    const QRectF r = QRectF(0, 0, size.width(), size.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A fully transparent face skips the face; the gradient runs from a lighter top to the face
    // colour.
    if (face.alpha() > 0) {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, face.lighter(125));
        g.setColorAt(1, face);
        p.setPen(QPen(face.darker(140), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
    }
    // The symbol's box: the middle half of the picture.
    const qreal s = std::min(size.width(), size.height()) * 0.5;
    const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    // A 32 by 32 picture gives s = 16 and a pen of about 2.3; tiny pictures never go below 1.5.
    const qreal pen = std::max<qreal>(1.5, s / 7);
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Triangles are filled with ink and have no outline.
    auto triangle = [&](QPointF a, QPointF c, QPointF d) {
        QPainterPath t;
        t.moveTo(a);
        t.lineTo(c);
        t.lineTo(d);
        t.closeSubpath();
        p.fillPath(t, ink);
    };
    switch (glyph) {
    case Glyph::None: break;
    case Glyph::Minimize: p.drawLine(QPointF(b.left(), b.bottom()), QPointF(b.right(), b.bottom())); break;
    case Glyph::Maximize: p.drawRect(b); break;
    case Glyph::Restore:
        // Two frames, each shrunk by 0.3 of the box and offset diagonally, overlap like stacked
        // windows.
        p.drawRect(b.adjusted(s * 0.3, 0, 0, -s * 0.3));
        p.drawRect(b.adjusted(0, s * 0.3, -s * 0.3, 0));
        break;
    case Glyph::Close:
        p.drawLine(b.topLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomLeft());
        break;
    case Glyph::Play: triangle(b.topLeft(), QPointF(b.right(), b.center().y()), b.bottomLeft()); break;
    case Glyph::Pause:
        p.fillRect(QRectF(b.left(), b.top(), s * 0.35, s), ink);
        p.fillRect(QRectF(b.right() - s * 0.35, b.top(), s * 0.35, s), ink);
        break;
    case Glyph::Stop: p.fillRect(b, ink); break;
    case Glyph::Up: triangle(QPointF(b.center().x(), b.top()), b.bottomRight(), b.bottomLeft()); break;
    case Glyph::Down: triangle(b.topLeft(), b.topRight(), QPointF(b.center().x(), b.bottom())); break;
    case Glyph::Box:
    case Glyph::Tick: {
        // The check box grows by 0.3 s on every side, to 1.6 s, with a white fill whatever the
        // face.
        const QRectF box = b.adjusted(-s * 0.3, -s * 0.3, s * 0.3, s * 0.3);
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 3, 3);
        if (glyph == Glyph::Tick) {
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.55);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.76);
            tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.26);
            // The tick is always green with a thicker pen, whatever the ink.
            p.setPen(QPen(QColor(0x2a, 0x8a, 0x3c), pen * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        break;
    }
    case Glyph::Dot:
        // The lamp is filled with ink and outlined in a darker ink.
        p.setPen(QPen(ink.darker(150), 1));
        p.setBrush(ink);
        p.drawEllipse(b);
        break;
    }
    return pic;
}

} // namespace flotar::chrome
