/*
 * Adapts the raster cycle's viewer calls to a GisViewer held through a QPointer, so each call
 * first checks that the viewer still exists and otherwise fails or does nothing.
 */
#include "gisrasterviewer.h"

#include "gisviewer.h"

#include <QFileInfo>

namespace flotar {

GisMapRasterViewer::GisMapRasterViewer(GisViewer *viewer) : m_viewer(viewer) {}

bool GisMapRasterViewer::loadRasterLayer(const QString &path, QString *error)
{
    if (!m_viewer) {
        if (error)
            *error = QStringLiteral("no viewer");
        return false;
    }
    // Any layer already named after the file is removed first, so loading the same picture again
    // replaces it instead of adding a second copy.
    m_viewer->removeLayer(QFileInfo(path).fileName());
    auto layer = std::make_unique<GisLayerPixel>(path);
    if (!layer->open(error))
        return false;
    GisLayer *added = m_viewer->addLayer(std::move(layer));
    m_viewer->moveLayer(added, 0);
    return true;
}

bool GisMapRasterViewer::layerExtent(const QString &name, MapExtent *extent) const
{
    const GisLayer *layer = m_viewer ? m_viewer->findLayer(name) : nullptr;
    if (!layer || layer->extent().isEmpty())
        return false;
    const GisExtent e = layer->extent();
    *extent = {e.xMin, e.yMin, e.xMax, e.yMax};
    return true;
}

// The requested z-order is ignored: the layer goes to position 0, the same place loadRasterLayer
// gives a new raster.
void GisMapRasterViewer::setLayerZOrder(const QString &name, int)
{
    if (GisLayer *layer = m_viewer ? m_viewer->findLayer(name) : nullptr)
        m_viewer->moveLayer(layer, 0);
}

void GisMapRasterViewer::setVisibleExtent(const MapExtent &e)
{
    if (m_viewer)
        m_viewer->setVisibleExtent(GisExtent(e.XMin, e.YMin, e.XMax, e.YMax));
}

void GisMapRasterViewer::repaint()
{
    if (m_viewer)
        m_viewer->update();
}

} // namespace flotar
