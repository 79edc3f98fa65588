/*
 * Holds the map widget and its layers: layers report changes to their viewer, and the viewer
 * repaints and emits signals. Pixel layers are always kept ahead of vector layers in m_layers.
 * Because painting follows list order, pixel layers draw underneath. The view is stored as a
 * centre and zoom and turned into a GisView on each call. Repaints are merged through
 * m_updatePending, which paintEvent clears. A flash holds a layer and a shape uid, and a repeating
 * timer toggles it. Mouse events are passed on as map coordinates, and a left-button drag in Drag
 * mode pans the map.
 */
#include "gisviewer.h"

#include "gisrender.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

namespace flotar {

// ---------------------------------------------------------------------------
// GisLayer

GisLayer::~GisLayer() = default;

void GisLayer::setVisible(bool visible)
{
    // Only a real change notifies the viewer, so setting the same value causes no repaint or
    // layersChanged.
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed(true);
}

void GisLayer::setOpacity(int percent)
{
    // An out-of-range value is stored clamped, so 150 becomes 100 and -5 becomes 0.
    percent = std::clamp(percent, 0, 100);
    if (m_opacity == percent)
        return;
    m_opacity = percent;
    changed(true);
}

void GisLayer::changed(bool listChanged)
{
    // A layer that was never added, or has been taken out, has no viewer, so its changes go
    // nowhere.
    if (m_viewer)
        m_viewer->layerChanged(listChanged);
}

// ---------------------------------------------------------------------------
// GisViewer

struct RenderCache
{
    // Reached through the m_cache pointer, so the const paintTo can still call the renderer's
    // non-const drawing methods, which fill its caches.
    GisRenderer renderer;
};

GisViewer::GisViewer(QWidget *parent)
    : QWidget(parent), m_cache(new RenderCache)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_flashTimer.setSingleShot(false);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        // flashShape starts with on set and phasesLeft = times * 2. For times = 2, the ticks leave
        // 3 (off), 2 (on), 1 (off), and then 0 stops the flash. The shape is therefore shown
        // twice.
        if (--m_flash.phasesLeft <= 0) {
            stopFlash();
            return;
        }
        m_flash.on = !m_flash.on;
        update();
    });
}

GisViewer::~GisViewer()
{
    // Clears each layer's back pointer before the layers are destroyed, so their changed() no
    // longer reaches this viewer.
    for (auto &l : m_layers)
        l->m_viewer = nullptr;
    delete m_cache;
}

GisLayer *GisViewer::addLayer(std::unique_ptr<GisLayer> layer)
{
    if (!layer)
        return nullptr;
    // A name match ignores case, so adding "Roads" replaces an existing "roads".
    if (GisLayer *old = findLayer(layer->name()))
        removeLayer(old);
    GisLayer *raw = layer.get();
    raw->m_viewer = this;
    if (raw->kind() == GisLayerKind::Pixel) {
        // A pixel layer goes just before the first vector layer, which keeps pixel layers below
        // all vector layers. A vector layer goes on top.
        auto it = std::find_if(m_layers.begin(), m_layers.end(),
                               [](const auto &l) { return l->kind() != GisLayerKind::Pixel; });
        m_layers.insert(it, std::move(layer));
    } else {
        m_layers.push_back(std::move(layer));
    }
    layerChanged(true);
    return raw;
}

bool GisViewer::removeLayer(const QString &name)
{
    return removeLayer(findLayer(name));
}

bool GisViewer::removeLayer(GisLayer *layer)
{
    return takeLayer(layer) != nullptr;
}

std::unique_ptr<GisLayer> GisViewer::takeLayer(GisLayer *layer)
{
    const int i = layerIndex(layer);
    if (i < 0)
        return nullptr;
    // A flash must not outlive its layer, because paintTo dereferences m_flash.layer.
    if (m_flash.layer == layer)
        stopFlash();
    std::unique_ptr<GisLayer> out = std::move(m_layers[size_t(i)]);
    m_layers.erase(m_layers.begin() + i);
    // Ownership passes to the caller, and the layer's later changes no longer reach this viewer.
    out->m_viewer = nullptr;
    layerChanged(true);
    return out;
}

void GisViewer::clearLayers()
{
    // Called before the layers go, while m_flash.layer still points at a live layer.
    stopFlash();
    for (auto &l : m_layers)
        l->m_viewer = nullptr;
    m_layers.clear();
    layerChanged(true);
}

GisLayer *GisViewer::findLayer(const QString &name) const
{
    for (const auto &l : m_layers)
        if (l->name().compare(name, Qt::CaseInsensitive) == 0)
            return l.get();
    return nullptr;
}

GisLayerVector *GisViewer::findVectorLayer(const QString &name) const
{
    GisLayer *l = findLayer(name);
    return l && l->kind() == GisLayerKind::Vector ? static_cast<GisLayerVector *>(l) : nullptr;
}

int GisViewer::layerIndex(const GisLayer *layer) const
{
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == layer)
            return int(i);
    return -1;
}

void GisViewer::moveLayer(GisLayer *layer, int index)
{
    const int from = layerIndex(layer);
    if (from < 0)
        return;
    // The target index is clamped to its own kind's band. With 2 pixel and 3 vector layers, a
    // pixel layer can go only to 0..1 and a vector layer only to 2..4, so moving a vector layer to
    // index 0 puts it at 2.
    const int pixels = int(std::count_if(m_layers.begin(), m_layers.end(),
                                         [](const auto &l) { return l->kind() == GisLayerKind::Pixel; }));
    if (layer->kind() == GisLayerKind::Pixel)
        index = std::clamp(index, 0, pixels - 1);
    else
        index = std::clamp(index, pixels, layerCount() - 1);
    if (index == from)
        return;
    std::unique_ptr<GisLayer> l = std::move(m_layers[size_t(from)]);
    m_layers.erase(m_layers.begin() + from);
    m_layers.insert(m_layers.begin() + index, std::move(l));
    layerChanged(true);
}

void GisViewer::setBackgroundColor(const QColor &c)
{
    m_background = c;
    update();
}

GisExtent GisViewer::visibleExtent() const
{
    return GisView::fromCenter(size(), m_center, m_zoom).extent();
}

namespace {
// The centre and zoom that show the whole extent in size; false for an extent
// that is empty, flat or too large to give a finite scale.
bool fitExtent(const QSize &size, const GisExtent &extent, QPointF *center, double *zoom)
{
    // The negated tests also reject NaN widths and heights.
    if (extent.isEmpty() || !(extent.width() > 0) || !(extent.height() > 0))
        return false;
    // The smaller scale makes both sides fit. A 800x600 widget and a 400x100 extent give min(2, 6)
    // = 2. A zero-sized widget counts as 1 pixel, so the zoom never becomes 0.
    const double z = std::min(std::max(1, size.width()) / extent.width(), std::max(1, size.height()) / extent.height());
    const QPointF c = extent.center();
    if (!(z > 0) || !std::isfinite(z) || !std::isfinite(c.x()) || !std::isfinite(c.y()))
        return false;
    *center = c;
    *zoom = z;
    return true;
}
} // namespace

void GisViewer::setVisibleExtent(const GisExtent &extent)
{
    // If the extent cannot be fitted, the view stays as it was and no signal is sent.
    if (!fitExtent(size(), extent, &m_center, &m_zoom))
        return;
    update();
    emit extentChanged();
}

void GisViewer::setCenter(const QPointF &center)
{
    // Non-finite input, and a value equal to the current one, are ignored, so extentChanged fires
    // only on a real change.
    if (!std::isfinite(center.x()) || !std::isfinite(center.y()) || center == m_center)
        return;
    m_center = center;
    update();
    emit extentChanged();
}

void GisViewer::setZoom(double zoom)
{
    if (!(zoom > 0) || !std::isfinite(zoom) || zoom == m_zoom)
        return;
    m_zoom = zoom;
    update();
    emit extentChanged();
}

GisExtent GisViewer::fullExtent() const
{
    GisExtent e;
    for (const auto &l : m_layers)
        e.include(l->extent());
    return e;
}

QPointF GisViewer::screenToMap(const QPointF &screen) const
{
    return GisView::fromCenter(size(), m_center, m_zoom).toMap(screen);
}

QPointF GisViewer::mapToScreen(const QPointF &map) const
{
    return GisView::fromCenter(size(), m_center, m_zoom).toScreen(map);
}

namespace {
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}
} // namespace

GisShape *GisViewer::locateShape(const QPointF &mapPoint, double tolerancePixels) const
{
    if (!(tolerancePixels >= 0) || !(m_zoom > 0))
        return nullptr;
    // Converts the pixel tolerance to map units: 5 pixels at zoom 2 is 2.5 units.
    const double tol = tolerancePixels / m_zoom;
    GisShape *best = nullptr;
    // The small margin lets a shape lying exactly at the tolerance still match. The strict < below
    // keeps the first shape found among equal distances.
    double bestDist = tol * (1 + 1e-9);
    // Top layer first, and within a layer the last drawn first: ties go upwards.
    for (auto li = m_layers.rbegin(); li != m_layers.rend(); ++li) {
        const GisLayer *l = li->get();
        if (!l->isVisible() || l->kind() != GisLayerKind::Vector)
            continue;
        const auto *vl = static_cast<const GisLayerVector *>(l);
        GisExtent e = vl->extent();
        // The extent grown by the tolerance cheaply skips layers too far from the point.
        e.xMin -= tol; e.yMin -= tol; e.xMax += tol; e.yMax += tol;
        if (e.isEmpty() || mapPoint.x() < e.xMin || mapPoint.x() > e.xMax || mapPoint.y() < e.yMin || mapPoint.y() > e.yMax)
            continue;
        for (int i = vl->shapeCount() - 1; i >= 0; --i) {
            GisShape *s = vl->shapeAt(i);
            const QVector<QPointF> &pts = s->points();
            if (pts.isEmpty())
                continue;
            double d;
            if (pts.size() == 1 || s->type() == GisShapeType::Point) {
                d = std::hypot(mapPoint.x() - pts[0].x(), mapPoint.y() - pts[0].y());
            } else {
                // Only segments between consecutive points are measured, with no closing segment.
                // A point deep inside a polygon is found only if it lies within the tolerance of
                // one of those edges.
                d = std::numeric_limits<double>::infinity();
                for (int k = 1; k < pts.size(); ++k)
                    d = std::min(d, segmentDistance(mapPoint, pts[k - 1], pts[k]));
            }
            if (d < bestDist) {
                bestDist = d;
                best = s;
            }
        }
    }
    return best;
}

void GisViewer::flashShape(GisShape *shape, int times, int intervalMs)
{
    stopFlash();
    // A shape must belong to a layer in this viewer. Any earlier flash has already been stopped.
    if (!shape || times <= 0 || layerIndex(shape->layer()) < 0)
        return;
    m_flash.layer = shape->layer();
    // The uid is kept instead of the pointer, and paintTo looks it up again, so a shape removed
    // meanwhile simply stops being drawn.
    m_flash.uid = shape->uid();
    m_flash.phasesLeft = times * 2;
    m_flash.on = true;
    m_flashTimer.start(std::max(1, intervalMs));
    update();
}

void GisViewer::stopFlash()
{
    // With no flash running there is nothing to stop and no repaint.
    if (!m_flash.layer)
        return;
    m_flashTimer.stop();
    m_flash = Flash();
    update();
}

void GisViewer::shapeGone(const GisLayerVector *layer, int uid)
{
    // A negative uid stands for the whole layer, so any flash on it stops.
    if (m_flash.layer == layer && (uid < 0 || uid == m_flash.uid))
        stopFlash();
}

void GisViewer::layerChanged(bool listChanged)
{
    // Building a layer changes it once per shape: ask for one repaint only.
    if (!m_updatePending) {
        m_updatePending = true;
        update();
    }
    if (listChanged)
        emit layersChanged();
}

// Fills the background, then draws the layers in list order with pixel layers first, then the
// highlight on top. The highlight is drawn only in an on phase and only while its layer is
// visible.
void GisViewer::paintTo(QPainter &painter, const QSize &size, const QPointF &center, double zoom) const
{
    const GisView view = GisView::fromCenter(size, center, zoom);
    painter.fillRect(QRect(QPoint(0, 0), size), m_background);
    for (const auto &l : m_layers)
        m_cache->renderer.drawLayer(painter, view, *l);
    if (m_flash.layer && m_flash.on && m_flash.layer->isVisible())
        if (const GisShape *s = m_flash.layer->findShape(m_flash.uid))
            m_cache->renderer.drawHighlight(painter, view, *s);
}

QImage GisViewer::renderToImage() const
{
    QImage img(size(), QImage::Format_RGB32);
    QPainter p(&img);
    paintTo(p, size(), m_center, m_zoom);
    return img;
}

QImage GisViewer::renderToImage(const QSize &size, const GisExtent &extent) const
{
    QImage img(size, QImage::Format_RGB32);
    double zoom = m_zoom;
    QPointF center = m_center;
    // If the extent cannot be fitted, the image uses the widget's current centre and zoom.
    fitExtent(size, extent, &center, &zoom);
    QPainter p(&img);
    paintTo(p, size, center, zoom);
    return img;
}

void GisViewer::paintEvent(QPaintEvent *)
{
    // Cleared before painting, so a change made after this point can request the next repaint.
    m_updatePending = false;
    QPainter p(this);
    paintTo(p, size(), m_center, m_zoom);
}

void GisViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size shows a different extent even though the centre and zoom stay the same.
    emit extentChanged();
}

void GisViewer::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only a left press in Drag mode arms panning. mousePressed is emitted for every press.
    if (event->button() == Qt::LeftButton && m_mode == GisViewerMode::Drag) {
        m_pan.pressed = true;
        m_pan.dragging = false;
        m_pan.start = pos;
        m_pan.startCenter = m_center;
    }
    emit mousePressed(screenToMap(event->position()), pos, event->button(), event->modifiers());
}

void GisViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pan.pressed && (event->buttons() & Qt::LeftButton)) {
        const QPoint d = pos - m_pan.start;
        // Panning starts only after the platform drag distance, so a small jitter still counts as
        // a click.
        if (!m_pan.dragging && d.manhattanLength() >= QApplication::startDragDistance()) {
            m_pan.dragging = true;
            emit dragStarted();
        }
        if (m_pan.dragging)
            setCenter(m_pan.startCenter + QPointF(-d.x() / m_zoom, d.y() / m_zoom));
    }
    emit mouseMoved(screenToMap(event->position()), pos, event->buttons(), event->modifiers());
}

void GisViewer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    bool dragged = false;
    if (event->button() == Qt::LeftButton && m_pan.pressed) {
        dragged = m_pan.dragging;
        m_pan = Pan();
    }
    emit mouseReleased(screenToMap(event->position()), pos, event->button(), event->modifiers());
    // A press that turned into a drag ends with dragEnded instead of clicked.
    if (dragged)
        emit dragEnded();
    else
        emit clicked(screenToMap(event->position()), pos, event->button());
}

void GisViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked(screenToMap(event->position()), event->position().toPoint(), event->button());
}

void GisViewer::wheelEvent(QWheelEvent *event)
{
    // Zooming belongs to the window that owns the map and its web page.
    event->ignore();
}

} // namespace flotar
