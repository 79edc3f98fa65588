#pragma once
// Drawing of layers onto a QPainter; used by the viewer for the screen and for
// images. Not part of the public interface.
#include "gislayerpixel.h"
#include "gislayervector.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QSize>
#include <QStaticText>

class QPainter;

namespace flotar {

// Map to screen: x' = (x - left) * zoom, y' = (top - y) * zoom.
struct GisView
{
    QSize size;
    double left = 0, top = 0, zoom = 1;

    static GisView fromCenter(const QSize &size, const QPointF &center, double zoom)
    {
        GisView v;
        v.size = size;
        v.zoom = zoom;
        v.left = center.x() - size.width() / 2.0 / zoom;
        v.top = center.y() + size.height() / 2.0 / zoom;
        return v;
    }
    QPointF toScreen(const QPointF &p) const { return QPointF((p.x() - left) * zoom, (top - p.y()) * zoom); }
    QPointF toMap(const QPointF &s) const { return QPointF(left + s.x() / zoom, top - s.y() / zoom); }
    GisExtent extent() const { return GisExtent(left, top - size.height() / zoom, left + size.width() / zoom, top); }
};

class GisRenderer
{
public:
    void drawLayer(QPainter &p, const GisView &view, const GisLayer &layer);
    // The flashed look of one shape, drawn over everything.
    void drawHighlight(QPainter &p, const GisView &view, const GisShape &shape);

private:
    void drawPixel(QPainter &p, const GisView &view, const GisLayerPixel &layer);
    void drawVector(QPainter &p, const GisView &view, const GisLayerVector &layer);
    void drawMarker(QPainter &p, const QPointF &at, const QColor &fill, const QColor &outline,
                    double outlinePx, double sizePx, const GisMarkerSymbol &symbol, double rotation);
    const QPainterPath &glyphPath(const GisMarkerSymbol &symbol, double sizePx);

    // Markers are drawn once per look and then copied.
    struct SpriteKey
    {
        QRgb fill, outline;
        bool hasFill, hasOutline;
        double outlinePx, sizePx, rotation;
        GisMarkerSymbol symbol;
        bool operator==(const SpriteKey &o) const
        {
            return fill == o.fill && outline == o.outline && hasFill == o.hasFill && hasOutline == o.hasOutline
                   && outlinePx == o.outlinePx && sizePx == o.sizePx && rotation == o.rotation && symbol == o.symbol;
        }
    };
    friend size_t qHash(const SpriteKey &k, size_t seed);
    const QImage &sprite(const SpriteKey &key);
    const QStaticText &staticText(const QString &text, const QString &fontKey, const QFont &font);

    QImage m_buffer; // whole-layer blending
    QHash<QString, QPainterPath> m_glyphs;
    QHash<SpriteKey, QImage> m_sprites;
    QHash<QString, QStaticText> m_texts;
};

} // namespace flotar
