#pragma once
// The GIS viewer: a widget showing a map plane (double precision, Y upwards)
// through a layer list. Pixel layers always lie below vector layers. The view
// is a centre and a zoom in screen pixels per map unit.
#include "gislayer.h"
#include "gislayerpixel.h"
#include "gislayervector.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

namespace flotar {

enum class GisViewerMode {
    Select, // mouse signals only
    Drag    // the left button also pans the map
};

class GisViewer : public QWidget
{
    Q_OBJECT
public:
    explicit GisViewer(QWidget *parent = nullptr);
    ~GisViewer() override;

    // --- layers; index 0 is the bottom -------------------------------------
    // Adds on top of its kind (a pixel layer on top of the pixel layers, below
    // every vector layer). A layer of the same name (without regard to case)
    // is removed and destroyed first. Returns the added layer.
    GisLayer *addLayer(std::unique_ptr<GisLayer> layer);
    template <class L> L *add(std::unique_ptr<L> layer) { return static_cast<L *>(addLayer(std::move(layer))); }
    // Removes and destroys the layer; false when there is none of that name.
    bool removeLayer(const QString &name);
    bool removeLayer(GisLayer *layer);
    std::unique_ptr<GisLayer> takeLayer(GisLayer *layer);
    void clearLayers();
    GisLayer *findLayer(const QString &name) const;
    GisLayerVector *findVectorLayer(const QString &name) const;
    int layerCount() const { return int(m_layers.size()); }
    GisLayer *layerAt(int index) const { return m_layers.at(size_t(index)).get(); }
    int layerIndex(const GisLayer *layer) const; // -1 when not here
    // Moves to index (clamped); a pixel layer cannot rise above a vector
    // layer, nor a vector layer sink below a pixel layer.
    void moveLayer(GisLayer *layer, int index);
    void moveLayerToTop(GisLayer *layer) { moveLayer(layer, layerCount() - 1); }

    // --- view ----------------------------------------------------------------
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &c);
    GisViewerMode mode() const { return m_mode; }
    void setMode(GisViewerMode mode) { m_mode = mode; }

    // The map rectangle the widget shows.
    GisExtent visibleExtent() const;
    // Shows the whole extent as large as it fits, centred (equal scale on
    // both axes). An empty or flat extent is refused.
    void setVisibleExtent(const GisExtent &extent);
    QPointF center() const { return m_center; }
    void setCenter(const QPointF &center);
    // Screen pixels per map unit.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The union of every layer's extent.
    GisExtent fullExtent() const;

    QPointF screenToMap(const QPointF &screen) const;
    QPointF mapToScreen(const QPointF &map) const;

    // --- shapes --------------------------------------------------------------
    // Nearest shape of the visible vector layers within tolerance screen pixels
    // of a map point: points by distance, polylines by distance to their
    // segments. On equal distance the upper shape wins. Null when none.
    GisShape *locateShape(const QPointF &mapPoint, double tolerancePixels) const;
    // Shows the shape highlighted `times` times, each for intervalMs and with
    // intervalMs between; returns at once. Stops when the shape goes away.
    void flashShape(GisShape *shape, int times, int intervalMs);
    bool isFlashing() const { return m_flash.layer != nullptr; }

    // --- printing ------------------------------------------------------------
    // What the widget shows, at its size.
    QImage renderToImage() const;
    // The extent fitted into an image of the given size, as setVisibleExtent does.
    QImage renderToImage(const QSize &size, const GisExtent &extent) const;

signals:
    void layersChanged();
    void extentChanged();
    void mousePressed(const QPointF &map, const QPoint &screen, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void mouseMoved(const QPointF &map, const QPoint &screen, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void mouseReleased(const QPointF &map, const QPoint &screen, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // A press and release of the same button without a drag in between.
    void clicked(const QPointF &map, const QPoint &screen, Qt::MouseButton button);
    void doubleClicked(const QPointF &map, const QPoint &screen, Qt::MouseButton button);
    // Panning with the left button in drag mode.
    void dragStarted();
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override; // not used: left to the parent

private:
    friend class GisLayer;
    friend class GisLayerVector;
    void layerChanged(bool listChanged);
    void shapeGone(const GisLayerVector *layer, int uid); // uid -1: all shapes
    void stopFlash();
    void paintTo(QPainter &painter, const QSize &size, const QPointF &center, double zoom) const;

    std::vector<std::unique_ptr<GisLayer>> m_layers;
    QColor m_background = Qt::white;
    GisViewerMode m_mode = GisViewerMode::Select;
    QPointF m_center;
    double m_zoom = 1;
    bool m_updatePending = false;

    struct Pan { bool pressed = false; bool dragging = false; QPoint start; QPointF startCenter; } m_pan;
    struct Flash { const GisLayerVector *layer = nullptr; int uid = 0; int phasesLeft = 0; bool on = false; } m_flash;
    QTimer m_flashTimer;
    struct RenderCache *m_cache = nullptr;
};

} // namespace flotar
