/*
 * Shows the viewer's layers as a checkable, draggable list with the top layer in the first row, so
 * row i stands for viewer index layerCount - 1 - i. Each row keeps its layer name in Qt::UserRole,
 * and layers are found again by that name. m_updating marks changes the legend makes itself, so
 * the itemChanged, currentItemChanged and layersChanged signals they trigger are ignored. A drop
 * reorders the viewer to match the rows and then rebuilds the list from the viewer's resulting
 * order.
 */
#include "gislegend.h"

#include "giscolor.h"
#include "gislayerdialog.h"
#include "gisviewer.h"

#include <QDropEvent>
#include <QPainter>

namespace flotar {

namespace {

// A small picture of the layer's style: its line with a marker on it.
QIcon styleIcon(const GisLayer *layer)
{
    QPixmap pm(24, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Pixel layers get a fixed swatch instead of a style picture.
    if (layer->kind() == GisLayerKind::Pixel) {
        p.fillRect(QRect(2, 2, 20, 12), QColor(0xC0, 0xD8, 0xC0));
        p.setPen(Qt::darkGray);
        p.drawRect(QRect(2, 2, 19, 11));
        return QIcon(pm);
    }
    // Any kind other than Pixel is treated as a vector layer.
    const GisLayerStyle &s = static_cast<const GisLayerVector *>(layer)->style();
    if (s.line.color.isValid()) {
        // The line width is clamped to 1–3 pixels so it stays visible in a 24×16 icon.
        p.setPen(QPen(s.line.color, std::clamp(twipsToPixels(s.line.width), 1.0, 3.0)));
        p.drawLine(QPointF(1, 12), QPointF(23, 4));
    }
    p.setPen(s.marker.outlineColor.isValid() && s.marker.outlineWidth > 0 ? QPen(s.marker.outlineColor, 1) : QPen(Qt::NoPen));
    p.setBrush(s.marker.color.isValid() ? QBrush(s.marker.color) : QBrush(Qt::NoBrush));
    // Any symbol other than Square, glyphs included, is shown as a circle.
    if (s.marker.symbol.shape == GisMarkerShape::Square)
        p.drawRect(QRectF(7, 3, 10, 10));
    else
        p.drawEllipse(QPointF(12, 8), 5, 5);
    return QIcon(pm);
}

} // namespace

GisLegend::GisLegend(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    connect(this, &QListWidget::itemChanged, this, &GisLegend::itemToggled);
    connect(this, &QListWidget::itemDoubleClicked, this, &GisLegend::openProperties);
    connect(this, &QListWidget::currentItemChanged, this, [this] {
        if (!m_updating)
            emit selectedLayerChanged(selectedLayer());
    });
}

void GisLegend::setViewer(GisViewer *viewer)
{
    // Drops every connection from the previous viewer, so its layersChanged no longer rebuilds
    // this list.
    if (m_viewer)
        disconnect(m_viewer, nullptr, this, nullptr);
    m_viewer = viewer;
    if (m_viewer)
        connect(m_viewer, &GisViewer::layersChanged, this, &GisLegend::rebuild);
    rebuild();
}

GisLayer *GisLegend::selectedLayer() const
{
    if (!m_viewer)
        return nullptr;
    const QListWidgetItem *item = currentItem();
    // A current item that is not selected counts as no selection.
    if (!item || !item->isSelected())
        return nullptr;
    return m_viewer->findLayer(item->data(Qt::UserRole).toString());
}

void GisLegend::selectLayer(const QString &name)
{
    for (int i = 0; i < count(); ++i) {
        // Case-insensitive; an unknown name leaves the selection as it is.
        if (item(i)->data(Qt::UserRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            return;
        }
    }
}

void GisLegend::rebuild()
{
    if (m_updating)
        return;
    if (m_viewer && count() == m_viewer->layerCount()) {
        // Same layers in the same order: refresh in place (this may run from
        // inside our own itemChanged handler, so the items must stay).
        bool same = true;
        for (int i = 0; i < count() && same; ++i)
            same = item(i)->data(Qt::UserRole).toString() == m_viewer->layerAt(count() - 1 - i)->name();
        if (same) {
            m_updating = true;
            for (int i = 0; i < count(); ++i) {
                const GisLayer *l = m_viewer->layerAt(count() - 1 - i);
                item(i)->setCheckState(l->isVisible() ? Qt::Checked : Qt::Unchecked);
                item(i)->setIcon(styleIcon(l));
            }
            m_updating = false;
            return;
        }
    }
    // The selection is remembered by name and restored after the items are recreated.
    const QString selected = currentItem() ? currentItem()->data(Qt::UserRole).toString() : QString();
    m_updating = true;
    clear();
    if (m_viewer) {
        for (int i = m_viewer->layerCount() - 1; i >= 0; --i) {
            const GisLayer *l = m_viewer->layerAt(i);
            auto *it = new QListWidgetItem(styleIcon(l), l->name(), this);
            it->setData(Qt::UserRole, l->name());
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            it->setCheckState(l->isVisible() ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_updating = false;
    if (!selected.isEmpty())
        selectLayer(selected);
}

void GisLegend::itemToggled(QListWidgetItem *item)
{
    if (m_updating || !m_viewer)
        return;
    if (GisLayer *l = m_viewer->findLayer(item->data(Qt::UserRole).toString()))
        l->setVisible(item->checkState() == Qt::Checked);
}

void GisLegend::dropEvent(QDropEvent *event)
{
    // The base class moves the rows first; applyOrder then copies their order into the viewer.
    QListWidget::dropEvent(event);
    applyOrder();
}

// Takes the rows' order (top first) over into the viewer.
void GisLegend::applyOrder()
{
    if (!m_viewer)
        return;
    const QString selected = currentItem() ? currentItem()->data(Qt::UserRole).toString() : QString();
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << item(i)->data(Qt::UserRole).toString();
    m_updating = true;
    // Each layer is moved to its target index, top row first. With 3 layers, row 0 goes to index 2
    // and row 2 to index 0.
    for (int i = 0; i < names.size(); ++i)
        if (GisLayer *l = m_viewer->findLayer(names.at(i)))
            m_viewer->moveLayer(l, m_viewer->layerCount() - 1 - i);
    m_updating = false;
    // Emptying the list also stops rebuild from taking its in-place path.
    clear(); // the viewer keeps pictures below vector layers: show its order
    rebuild();
    if (!selected.isEmpty())
        selectLayer(selected);
}

void GisLegend::moveSelected(int steps)
{
    GisLayer *l = selectedLayer();
    if (!l || !m_viewer)
        return;
    // steps is added to the viewer index. Since the top row holds the highest index, +1 moves the
    // layer up one row.
    m_viewer->moveLayer(l, m_viewer->layerIndex(l) + steps);
    selectLayer(l->name());
}

void GisLegend::openProperties(QListWidgetItem *item)
{
    if (!m_viewer)
        return;
    // Only vector layers have a properties dialog; other rows ignore the double click.
    GisLayerVector *l = m_viewer->findVectorLayer(item->data(Qt::UserRole).toString());
    if (!l)
        return;
    GisLayerPropertiesDialog dlg(l, this);
    dlg.exec();
}

} // namespace flotar
