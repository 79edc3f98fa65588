#pragma once
// The raster cycle's viewer seam on our GIS viewer: the grab is a pixel layer
// (picture + world file) and pixel layers always lie below the overlays, so
// every z-order the cycle asks for puts the raster at the bottom.
#include "mapwindowstate.h"

#include <QPointer>

namespace flotar {

class GisViewer;

class GisMapRasterViewer : public MapRasterViewer
{
public:
    explicit GisMapRasterViewer(GisViewer *viewer);

    bool loadRasterLayer(const QString &path, QString *error) override;
    bool layerExtent(const QString &name, MapExtent *extent) const override;
    void setLayerZOrder(const QString &name, int zorder) override;
    void setVisibleExtent(const MapExtent &extent) override;
    void repaint() override;

private:
    QPointer<GisViewer> m_viewer;
};

} // namespace flotar
