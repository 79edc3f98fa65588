/*
 * Draws GIS layers onto a QPainter in the screen space given by a GisView. drawLayer sends pixel
 * layers to drawPixel and vector layers to drawVector, blending partly transparent vector layers
 * through a reused offscreen buffer. drawVector works in three passes: polylines batched by pen
 * through LineBatch, point markers as cached sprite images, then labels as cached QStaticText,
 * each shape culled against the screen first. Glyph paths, sprites and static texts live in hash
 * caches that are simply emptied once they pass a size limit.
 */
#include "gisrender.h"

#include "giscolor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>
#include <QtMath>

#include <cmath>

namespace flotar {

namespace {

// Vertices closer than this on screen (or than half the pen, when wider) are
// merged while drawing polylines: the difference stays inside the line.
constexpr double kMergePx = 1.0;

bool nearlySame(const QPointF &a, const QPointF &b, double tol)
{
    return std::abs(a.x() - b.x()) < tol && std::abs(a.y() - b.y()) < tol;
}

// Collects the segments of one pen and draws them with one drawLines call.
// Flat-capped solid lines take the raster engine's direct line path (the
// general stroker is many times slower for tens of thousands of segments);
// each segment is lengthened by half the width past its end, which closes the
// joint with the next one, and a polyline's first segment also before its start.
class LineBatch
{
public:
    // Keeps a reference to the painter, and the destructor flushes, so a batch must go out of
    // scope before the painter does.
    explicit LineBatch(QPainter &p) : m_p(p) {}
    ~LineBatch() { flush(); }

    void begin(const QColor &color, double widthPx, const QPointF &first)
    {
        // A polyline of the same pen that starts within 0.01 px of where the last one ended is
        // joined to it, so the joint gets no extra cap extension.
        if (m_active && color == m_color && widthPx == m_width && nearlySame(first, m_lastTrue, 0.01))
            return; // continues the current polyline
        endPolyline();
        // A new pen flushes the pending lines. The same pen on a new polyline keeps collecting
        // into the same drawLines call.
        if (!m_active || color != m_color || widthPx != m_width) {
            flush();
            m_p.setPen(QPen(color, widthPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            m_color = color;
            m_width = widthPx;
            // A zero-width pen still gets half a pixel of extension, as for a 1 px line.
            m_half = widthPx > 0 ? widthPx / 2 : 0.5;
            // With width 4, half is 2 and the merge distance is max(1, 2) = 2.
            m_merge = std::max(kMergePx, m_half);
            m_active = true;
        }
        m_lastKept = m_lastTrue = first;
        m_lastSkipped = false;
        m_open = true;
        m_segments = 0;
    }
    void add(const QPointF &pt)
    {
        m_lastTrue = pt;
        // A vertex within the merge distance of the last kept one is skipped; endPolyline still
        // reaches the true end.
        if (nearlySame(pt, m_lastKept, m_merge)) {
            m_lastSkipped = true;
            return;
        }
        // Only a polyline's first segment is extended backwards as well; later ones start at the
        // previous kept vertex.
        append(m_lastKept, pt, m_segments == 0);
        ++m_segments;
        m_lastKept = pt;
        m_lastSkipped = false;
    }
    void flush()
    {
        endPolyline();
        if (!m_lines.isEmpty())
            m_p.drawLines(m_lines);
        m_lines.clear();
    }

private:
    void endPolyline()
    {
        if (!m_open)
            return;
        // A merged tail still reaches the last vertex; a polyline shorter than
        // the merge distance still shows as a dot.
        if (m_lastSkipped || m_segments == 0)
            append(m_lastKept, m_lastTrue, m_segments == 0);
        m_open = false;
    }
    void append(const QPointF &a, const QPointF &b, bool first)
    {
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double len = std::sqrt(dx * dx + dy * dy);
        // A zero-length segment is extended along x, so a single point still draws as a short dash
        // of the pen width.
        const QPointF ext = len > 1e-9 ? QPointF(dx, dy) * (m_half / len) : QPointF(m_half, 0);
        // Half width 2, first segment (0,0)-(10,0): ext is (2,0) and the stored line is
        // (-2,0)-(12,0).
        m_lines.append(QLineF(first ? a - ext : a, b + ext));
    }

    QPainter &m_p;
    QVector<QLineF> m_lines;
    QColor m_color;
    double m_width = -1;
    double m_half = 0.5;
    double m_merge = kMergePx;
    QPointF m_lastKept, m_lastTrue;
    bool m_lastSkipped = false;
    bool m_active = false;
    bool m_open = false;
    int m_segments = 0;
};

QColor inverted(const QColor &c)
{
    // An invalid colour counts as black, so its inverse is white.
    const QColor v = c.isValid() ? c : QColor(Qt::black);
    return QColor(255 - v.red(), 255 - v.green(), 255 - v.blue());
}

// Anchor (100,50), gap 3, size 40×12, UpRight: x = 103 and y = 50 - 3 - 12 = 35. The defaults
// cover the right column and the down row.
QRectF labelBox(const QPointF &anchor, double gap, const QSizeF &size, GisLabelPosition pos)
{
    double x = anchor.x(), y = anchor.y();
    switch (pos) {
    case GisLabelPosition::UpLeft: case GisLabelPosition::MiddleLeft: case GisLabelPosition::DownLeft:
        x -= gap + size.width(); break;
    case GisLabelPosition::UpCenter: case GisLabelPosition::MiddleCenter: case GisLabelPosition::DownCenter:
        x -= size.width() / 2; break;
    default:
        x += gap; break;
    }
    switch (pos) {
    case GisLabelPosition::UpLeft: case GisLabelPosition::UpCenter: case GisLabelPosition::UpRight:
        y -= gap + size.height(); break;
    case GisLabelPosition::MiddleLeft: case GisLabelPosition::MiddleCenter: case GisLabelPosition::MiddleRight:
        y -= size.height() / 2; break;
    default:
        y += gap; break;
    }
    return QRectF(QPointF(x, y), size);
}

// Where a polyline's label sits: the middle of its length.
QPointF polylineMiddle(const QVector<QPointF> &pts)
{
    // Callers pass only non-empty lists; a single point is its own middle.
    if (pts.size() == 1)
        return pts.first();
    double total = 0;
    for (int i = 1; i < pts.size(); ++i)
        total += QLineF(pts[i - 1], pts[i]).length();
    double half = total / 2;
    for (int i = 1; i < pts.size(); ++i) {
        const double len = QLineF(pts[i - 1], pts[i]).length();
        // Zero-length segments are skipped. For (0,0),(10,0),(10,10) the total is 20 and half is
        // 10, so the first segment returns (10,0).
        if (len >= half && len > 0)
            return pts[i - 1] + (pts[i] - pts[i - 1]) * (half / len);
        half -= len;
    }
    // Reached only when rounding leaves a remainder past the last segment or all segments have
    // zero length.
    return pts.last();
}

} // namespace

void GisRenderer::drawLayer(QPainter &p, const GisView &view, const GisLayer &layer)
{
    // Opacity is a percentage; 0 or less draws nothing.
    if (!layer.isVisible() || layer.opacity() <= 0)
        return;
    if (layer.kind() == GisLayerKind::Pixel) {
        p.save();
        p.setOpacity(layer.opacity() / 100.0);
        drawPixel(p, view, static_cast<const GisLayerPixel &>(layer));
        p.restore();
        return;
    }
    const auto &vl = static_cast<const GisLayerVector &>(layer);
    if (vl.shapeCount() == 0)
        return;
    // A fully opaque vector layer needs no buffer.
    if (layer.opacity() >= 100) {
        drawVector(p, view, vl);
        return;
    }
    // Blend the layer as a whole so overlapping shapes do not add up.
    const QSize size = view.size;
    // The buffer is reused between calls and reallocated only when the view size changes.
    if (m_buffer.size() != size)
        m_buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_buffer.fill(Qt::transparent);
    {
        // The buffer's painter is scoped so it ends before the image is drawn.
        QPainter bp(&m_buffer);
        drawVector(bp, view, vl);
    }
    p.save();
    p.setOpacity(layer.opacity() / 100.0);
    p.drawImage(QPointF(0, 0), m_buffer);
    p.restore();
}

void GisRenderer::drawPixel(QPainter &p, const GisView &view, const GisLayerPixel &layer)
{
    const QImage &img = layer.image();
    if (img.isNull())
        return;
    // Map to screen: x' = zoom·(x - left), y' = zoom·(top - y), so the map's y axis points up.
    const QTransform toScreen(view.zoom, 0, 0, -view.zoom, -view.left * view.zoom, view.top * view.zoom);
    const QTransform t = layer.pixelToMap() * toScreen;
    // Without rotation or shear, an image landing 1:1 on whole pixels is copied unscaled;
    // otherwise it is scaled into the target rectangle.
    if (t.type() <= QTransform::TxScale) {
        const QRectF target = t.mapRect(QRectF(QPointF(0, 0), QSizeF(img.size())));
        if (std::abs(target.width() - img.width()) < 1e-6 && std::abs(target.height() - img.height()) < 1e-6
            && std::abs(target.left() - std::round(target.left())) < 1e-6
            && std::abs(target.top() - std::round(target.top())) < 1e-6) {
            p.drawImage(QPoint(int(std::round(target.left())), int(std::round(target.top()))), img);
        } else {
            p.drawImage(target, img);
        }
        return;
    }
    p.save();
    // Rotated or sheared placement is combined with the current transform and smoothed.
    p.setTransform(t, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(0, 0), img);
    p.restore();
}

const QPainterPath &GisRenderer::glyphPath(const GisMarkerSymbol &symbol, double sizePx)
{
    // The key covers font, code point and pixel size to two decimals.
    const QString key = symbol.font + QLatin1Char(':') + QString::number(symbol.code) + QLatin1Char('@')
                        + QString::number(sizePx, 'f', 2);
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end())
        return *it;
    QFont font(symbol.font);
    font.setPixelSize(std::max(1, int(std::round(sizePx))));
    QPainterPath path;
    const char32_t code = char32_t(symbol.code);
    path.addText(0, 0, font, QString::fromUcs4(&code, 1));
    const QPointF c = path.boundingRect().center();
    // The glyph is centred on the origin so drawMarker can translate it onto the anchor.
    path.translate(-c);
    // Once there are more than 256 paths, the cache is emptied instead of evicting single entries.
    if (m_glyphs.size() > 256)
        m_glyphs.clear();
    return *m_glyphs.insert(key, path);
}

size_t qHash(const GisRenderer::SpriteKey &k, size_t seed)
{
    // Combines every field of the key, symbol parts included.
    return qHashMulti(seed, k.fill, k.outline, k.hasFill, k.hasOutline, k.outlinePx, k.sizePx, k.rotation,
                      int(k.symbol.shape), k.symbol.font, k.symbol.code);
}

const QImage &GisRenderer::sprite(const SpriteKey &k)
{
    auto it = m_sprites.find(k);
    if (it != m_sprites.end())
        return *it;
    if (m_sprites.size() > 1024)
        m_sprites.clear();
    // Room for a glyph or a rotated square reaching out to the diagonal.
    const int side = int(std::ceil(k.sizePx * 1.5 + k.outlinePx)) + 4;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The has-flags turn an absent fill or outline back into an invalid QColor, which
        // drawMarker leaves undrawn.
        drawMarker(p, QPointF(side / 2.0, side / 2.0), k.hasFill ? QColor::fromRgba(k.fill) : QColor(),
                   k.hasOutline ? QColor::fromRgba(k.outline) : QColor(), k.outlinePx, k.sizePx, k.symbol, k.rotation);
    }
    return *m_sprites.insert(k, img);
}

const QStaticText &GisRenderer::staticText(const QString &text, const QString &fontKey, const QFont &font)
{
    // The QChar(0) separator keeps font key and text from running together into the same key.
    const QString key = fontKey + QChar(0) + text;
    auto it = m_texts.find(key);
    if (it != m_texts.end())
        return *it;
    if (m_texts.size() > 20000)
        m_texts.clear();
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    // Layout is prepared once with the font and an identity transform, then reused on every draw.
    st.prepare(QTransform(), font);
    return *m_texts.insert(key, st);
}

void GisRenderer::drawMarker(QPainter &p, const QPointF &at, const QColor &fill, const QColor &outline,
                             double outlinePx, double sizePx, const GisMarkerSymbol &symbol, double rotation)
{
    // An outline is drawn only when its colour is valid and its width positive.
    const QPen pen = outline.isValid() && outlinePx > 0 ? QPen(outline, outlinePx) : QPen(Qt::NoPen);
    const QBrush brush = fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush);
    const double r = sizePx / 2;
    switch (symbol.shape) {
    case GisMarkerShape::Circle:
        p.setPen(pen);
        p.setBrush(brush);
        // Circles ignore rotation.
        p.drawEllipse(at, r, r);
        break;
    case GisMarkerShape::Square:
        p.setPen(pen);
        p.setBrush(brush);
        // An unrotated square skips the save, transform and restore.
        if (rotation == 0) {
            p.drawRect(QRectF(at.x() - r, at.y() - r, sizePx, sizePx));
        } else {
            p.save();
            p.translate(at);
            p.rotate(qRadiansToDegrees(rotation));
            p.drawRect(QRectF(-r, -r, sizePx, sizePx));
            p.restore();
        }
        break;
    case GisMarkerShape::Glyph: {
        const QPainterPath &path = glyphPath(symbol, sizePx);
        p.save();
        p.translate(at);
        if (rotation != 0)
            p.rotate(qRadiansToDegrees(rotation));
        if (fill.isValid())
            p.fillPath(path, fill);
        if (pen.style() != Qt::NoPen)
            p.strokePath(path, pen);
        p.restore();
        break;
    }
    }
}

void GisRenderer::drawVector(QPainter &p, const GisView &view, const GisLayerVector &layer)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF screen(QPointF(0, 0), QSizeF(view.size));
    QVarLengthArray<QPointF, 16> scr;
    const int n = layer.shapeCount();
    bool anyPoint = false;

    // Lines first, then markers, then labels over both.
    {
        // The batch's block ends before the markers, so its final flush puts all lines beneath
        // them.
        LineBatch batch(p);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < n; ++i) {
            const GisShape *s = layer.shapeAt(i);
            if (s->type() != GisShapeType::Polyline) {
                // Remembers whether the marker pass is needed at all.
                anyPoint = true;
                continue;
            }
            const QVector<QPointF> &pts = s->points();
            if (pts.isEmpty())
                continue;
            const QColor color = s->lineColor();
            // A shape whose line colour is invalid draws no line.
            if (!color.isValid())
                continue;
            const double w = twipsToPixels(s->lineWidth());
            // Cull by the screen bounding box, widened by the pen.
            scr.resize(pts.size());
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            for (int k = 0; k < pts.size(); ++k) {
                const QPointF q = view.toScreen(pts[k]);
                scr[k] = q;
                x0 = std::min(x0, q.x()); x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y()); y1 = std::max(y1, q.y());
            }
            // The margin widens the culling box by the pen width plus 2 px: a 3 px line may lie up
            // to 5 px off screen.
            const double m = w + 2;
            if (x1 < -m || y1 < -m || x0 > screen.width() + m || y0 > screen.height() + m)
                continue;
            batch.begin(color, w, scr[0]);
            for (int k = 1; k < scr.size(); ++k)
                batch.add(scr[k]);
        }
    }

    if (anyPoint) {
        for (int i = 0; i < n; ++i) {
            const GisShape *s = layer.shapeAt(i);
            if (s->type() != GisShapeType::Point || s->pointCount() == 0)
                continue;
            const QPointF at = view.toScreen(s->point(0));
            // Markers are at least 1 px across.
            const double size = std::max(1.0, twipsToPixels(s->markerSize()));
            const double ow = twipsToPixels(s->markerOutlineWidth());
            const double reach = size + ow + 2;
            if (at.x() < -reach || at.y() < -reach || at.x() > screen.width() + reach || at.y() > screen.height() + reach)
                continue;
            const QColor fill = s->markerColor(), outline = s->markerOutlineColor();
            SpriteKey key{fill.rgba(), outline.rgba(), fill.isValid(), outline.isValid() && ow > 0, ow, size,
                          s->markerRotation(), s->markerSymbol()};
            // Rotation is cleared for circles so differently rotated circles share one sprite.
            if (key.symbol.shape == GisMarkerShape::Circle)
                key.rotation = 0;
            const QImage &img = sprite(key);
            // The sprite is centred on the point and placed on whole pixels, so it is not
            // resampled.
            p.drawImage(QPoint(int(std::lround(at.x() - img.width() / 2.0)), int(std::lround(at.y() - img.height() / 2.0))), img);
        }
    }

    // Labels: one font per layer.
    const GisLabelStyle &ls = layer.style().label;
    QFont font(ls.fontName);
    font.setPixelSize(std::max(1, int(std::round(twipsToPixels(ls.fontSize)))));
    const QString fontKey = font.key();
    bool fontSet = false;
    const bool fieldLabels = !ls.field.isEmpty();
    constexpr double pad = 1;
    for (int i = 0; i < n; ++i) {
        const GisShape *s = layer.shapeAt(i);
        // Shapes are labelled only when the layer has a label field or the shape has its own text.
        if (s->pointCount() == 0 || (!fieldLabels && !s->hasOwnLabel()))
            continue;
        const QString text = s->labelText();
        if (text.isEmpty())
            continue;
        double gap;
        QPointF anchor;
        if (s->type() == GisShapeType::Point) {
            anchor = view.toScreen(s->point(0));
            // The gap puts the label just outside the marker or the line.
            gap = std::max(1.0, twipsToPixels(s->markerSize())) / 2 + 1;
        } else {
            anchor = view.toScreen(polylineMiddle(s->points()));
            gap = twipsToPixels(s->lineWidth()) / 2 + 1;
        }
        // Anchors more than 1000 px off screen are dropped before the text is laid out; nearer
        // ones are tested later by their box.
        if (anchor.x() < -1000 || anchor.y() < -1000 || anchor.x() > screen.width() + 1000
            || anchor.y() > screen.height() + 1000)
            continue;
        const QStaticText &st = staticText(text, fontKey, font);
        const QSizeF textSize(st.size().width() + 2 * pad, st.size().height() + 2 * pad);
        const QRectF box = labelBox(anchor, gap, textSize, s->labelPosition());
        if (!box.intersects(screen))
            continue;
        // The font is set once, and only when some label is actually drawn.
        if (!fontSet) {
            p.setFont(font);
            fontSet = true;
        }
        // The background is filled only for solid labels with a valid colour.
        if (s->labelSolid()) {
            const QColor bg = s->labelColor();
            if (bg.isValid())
                p.fillRect(box, bg);
        }
        const QColor fc = s->labelFontColor();
        // With an invalid font colour the background may be drawn, but no text.
        if (!fc.isValid())
            continue;
        p.setPen(fc);
        p.drawStaticText(QPointF(box.left() + pad, box.top() + pad), st);
    }
}

void GisRenderer::drawHighlight(QPainter &p, const GisView &view, const GisShape &s)
{
    // Shapes without points have nothing to highlight.
    if (s.pointCount() == 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (s.type() == GisShapeType::Point) {
        // The highlight marker is half as large again plus 4 px, so it shows around the normal
        // marker.
        const double size = std::max(1.0, twipsToPixels(s.markerSize())) * 1.5 + 4;
        drawMarker(p, view.toScreen(s.point(0)), inverted(s.markerColor()), inverted(s.markerOutlineColor()), 2,
                   size, s.markerSymbol(), s.markerRotation());
    } else {
        QPolygonF poly;
        for (const QPointF &pt : s.points())
            poly.append(view.toScreen(pt));
        // A one-point polyline is doubled so the round cap still draws a dot.
        if (poly.size() == 1)
            poly.append(poly.first());
        // The highlight pen is 4 px wider than the line, in the inverted colour.
        p.setPen(QPen(inverted(s.lineColor()), twipsToPixels(s.lineWidth()) + 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(poly);
    }
    p.restore();
}

} // namespace flotar
