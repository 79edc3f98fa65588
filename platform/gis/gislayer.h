#pragma once
// Map plane basics and the layer base class. Map coordinates are doubles with
// Y growing upwards.
#include <QPointF>
#include <QString>
#include <algorithm>
#include <limits>
#include <memory>

namespace flotar {

class GisViewer;

// Axis-aligned rectangle of the map plane. Empty until a point is added.
struct GisExtent
{
    double xMin = std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    GisExtent() = default;
    GisExtent(double x0, double y0, double x1, double y1)
        : xMin(std::min(x0, x1)), yMin(std::min(y0, y1)), xMax(std::max(x0, x1)), yMax(std::max(y0, y1)) {}

    bool isEmpty() const { return !(xMin <= xMax && yMin <= yMax); }
    double width() const { return isEmpty() ? 0 : xMax - xMin; }
    double height() const { return isEmpty() ? 0 : yMax - yMin; }
    QPointF center() const { return QPointF((xMin + xMax) / 2, (yMin + yMax) / 2); }
    void include(const QPointF &p)
    {
        xMin = std::min(xMin, p.x()); xMax = std::max(xMax, p.x());
        yMin = std::min(yMin, p.y()); yMax = std::max(yMax, p.y());
    }
    void include(const GisExtent &e)
    {
        if (e.isEmpty()) return;
        include(QPointF(e.xMin, e.yMin)); include(QPointF(e.xMax, e.yMax));
    }
    bool intersects(const GisExtent &e) const
    {
        return !isEmpty() && !e.isEmpty() && xMin <= e.xMax && e.xMin <= xMax && yMin <= e.yMax && e.yMin <= yMax;
    }
    bool operator==(const GisExtent &o) const
    {
        return (isEmpty() && o.isEmpty()) || (xMin == o.xMin && yMin == o.yMin && xMax == o.xMax && yMax == o.yMax);
    }
};

enum class GisLayerKind { Pixel, Vector };

class GisLayer
{
public:
    virtual ~GisLayer();
    GisLayer(const GisLayer &) = delete;
    GisLayer &operator=(const GisLayer &) = delete;

    virtual GisLayerKind kind() const = 0;
    virtual GisExtent extent() const = 0;

    // Names are matched by the viewer without regard to case.
    QString name() const { return m_name; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // How much of the layer shows, in percent: 100 opaque (the default), 0
    // invisible. The whole layer is blended at once, so shapes of one layer
    // do not darken each other where they overlap.
    int opacity() const { return m_opacity; }
    void setOpacity(int percent);

    // The viewer the layer belongs to, or null.
    GisViewer *viewer() const { return m_viewer; }

    // Expires when the layer is destroyed: whoever may outlive the layer (a
    // modal dialog open on it while timers run) checks it before touching it.
    std::weak_ptr<const void> lifeToken() const { return m_life; }

protected:
    explicit GisLayer(const QString &name) : m_name(name) {}
    // Asks the viewer (if any) to repaint and tells it the layers changed.
    void changed(bool listChanged = false);

private:
    friend class GisViewer;
    QString m_name;
    bool m_visible = true;
    int m_opacity = 100;
    GisViewer *m_viewer = nullptr;
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

} // namespace flotar
