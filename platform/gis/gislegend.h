#pragma once
// Legend bound to a viewer: one row per layer, top layer first, with a check
// box for visibility, drag-and-drop reordering and a single selection. A
// double click opens the layer-properties dialog of a vector layer.
#include <QListWidget>
#include <QPointer>

namespace flotar {

class GisLayer;
class GisViewer;

class GisLegend : public QListWidget
{
    Q_OBJECT
public:
    explicit GisLegend(QWidget *parent = nullptr);

    void setViewer(GisViewer *viewer);
    GisViewer *viewer() const { return m_viewer; }

    // The selected layer, or null.
    GisLayer *selectedLayer() const;
    void selectLayer(const QString &name);
    // Moves the selected layer one place up (towards the top) or down.
    void moveSelected(int steps);

signals:
    void selectedLayerChanged(flotar::GisLayer *layer);

protected:
    void dropEvent(QDropEvent *event) override;

private:
    void rebuild();
    void applyOrder();
    void itemToggled(QListWidgetItem *item);
    void openProperties(QListWidgetItem *item);

    QPointer<GisViewer> m_viewer;
    bool m_updating = false;
};

} // namespace flotar
