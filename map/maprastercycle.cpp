#include "maprastercycle.h"

#include "mappagebridge.h"
#include "mappagestate.h"
#include "projection.h"
#include "rasterfiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

namespace flotar {

MapRasterCycle::MapRasterCycle(MapWindowState &fields, MapPageState &page, MapPageBridge &bridge,
                               MapBrowser &browser, MapRasterViewer &viewer, const MapWindowHooks &hooks,
                               const QString &programDir, QObject *parent)
    : QObject(parent), m_f(fields), m_page(page), m_bridge(bridge), m_browser(browser), m_viewer(viewer),
      m_hooks(hooks), m_dir(programDir)
{
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &MapRasterCycle::googleTimerTimer);
}

qint64 MapRasterCycle::tick() const
{
    if (m_hooks.tickCount)
        return m_hooks.tickCount();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

void MapRasterCycle::log(const QString &line) const
{
    if (m_hooks.log)
        m_hooks.log(line);
}

void MapRasterCycle::setmap()
{
    log(QStringLiteral("fearth1 setmap ..."));
    if (m_f.PageRebuild || m_f.ResizePending)
        return;
    if (!(m_f.CenterLat != m_f.SentLat || m_f.CenterLon != m_f.SentLon || m_f.ForceRedraw || m_page.MapRedraw))
        return;
    if (!m_f.MapFixed || m_f.ForceRedraw) {
        m_bridge.CenterMap(m_f.Zoom, m_f.CenterLat, m_f.CenterLon);
        if (m_page.MapRedraw) {
            call(m_hooks.drawHistory);
            call(m_hooks.drawStates);
            call(m_hooks.drawStops);
            call(m_hooks.drawExtentLayer);
            m_page.MapRedraw = false;
        }
        m_f.CenterMoved = true;
        m_viewer.repaint();
        m_page.GrabBackoff = 1;
        m_f.ForceRedraw = false;
        m_f.SentLat = m_f.CenterLat;
        m_f.SentLon = m_f.CenterLon;
        if (m_f.RestartGrab) {
            m_timer.stop();
            m_timer.setInterval(1);
            m_timer.start();
            m_f.RestartGrab = false;
        }
    } else {
        // Fixed map: the pending centre stays pending, the overlays follow.
        call(m_hooks.drawHistory);
        call(m_hooks.drawStates);
        call(m_hooks.drawStops);
        call(m_hooks.drawExtentLayer);
        m_f.ForceRedraw = false;
    }
}

void MapRasterCycle::gisResize()
{
    log(QStringLiteral("fearth1...gis.resize"));
    m_f.ResizeTick = tick();
    m_f.ResizePending = true;
}

void MapRasterCycle::rebuild()
{
    m_f.PageRebuild = true;
    m_f.ResizePending = false;
    log(QStringLiteral("set mapg.."));
    m_bridge.Setmapg();
    setmap();
}

void MapRasterCycle::googleTimerTimer()
{
    log(QStringLiteral("fearth1...googletimer"));
    log(QStringLiteral("google timer.."));
    if (!m_browser.exists())
        return;
    // A build is waiting for its page: tick again once it has loaded.
    if (m_bridge.isWaiting())
        return;
    const QSize size = m_browser.size();
    if (size.width() - 30 != m_f.PageWidth || size.height() - 30 != m_f.PageHeight) {
        rebuild();
        return;
    }
    if (m_f.ResizePending) {
        if (tick() - m_f.ResizeTick <= 500)
            return;
        rebuild();
        return;
    }

    m_page.GrabBackoff++;
    m_timer.stop();
    m_timer.setInterval(m_page.GrabBackoff * 60 + 1);

    QImage grab = m_browser.capture().copy(0, 0, m_f.RasterWidth, m_f.RasterHeight).convertToFormat(QImage::Format_RGB32);
    {
        // The viewer's background over the top two rows and the left two columns.
        QPainter p(&grab);
        p.fillRect(0, 0, m_f.RasterWidth, 2, QColor(Background));
        p.fillRect(0, 0, 2, m_f.RasterHeight, QColor(Background));
    }
    m_f.RestartGrab = true;

    if (m_f.LastGrab.isNull() || m_f.LastGrab.size() != grab.size()) {
        // No previous grab, or one of another size: never compared.
        m_f.LastGrab = grab;
        ExportRaster(m_f.Zoom, m_f.CenterLat, m_f.CenterLon);
    } else {
        int total = 0, equal = 0, different = 0;
        CompareBitmaps(grab, m_f.LastGrab, total, equal, different);
        m_f.LastGrab = grab;
        // An unchanged picture of another centre or zoom (a plain stretch of
        // land looks the same everywhere) still stands for the new place.
        if (different > 0 || rasterStandsElsewhere()) {
            ExportRaster(m_f.Zoom, m_f.CenterLat, m_f.CenterLon);
        } else if (m_f.OverlaysDirty || m_page.SelectionChanged) {
            call(m_hooks.drawHistory);
            call(m_hooks.drawStates);
            m_page.SelectionChanged = false;
            call(m_hooks.drawStops);
            call(m_hooks.drawExtentLayer);
            m_viewer.repaint();
            m_f.OverlaysDirty = false;
        }
    }
    m_timer.start();
}

bool MapRasterCycle::CompareBitmaps(const QImage &a, const QImage &b, int &total, int &equal, int &different)
{
    total = equal = different = 0;
    if (a.size() != b.size())
        return false; // "Different sizes"
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    total = x.width() * x.height();
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col, p += 3, q += 3) {
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2])
                ++equal;
            else
                ++different;
        }
    }
    return true;
}

bool MapRasterCycle::rasterStandsElsewhere() const
{
    if (m_f.RasterZoom != m_f.Zoom)
        return true;
    double x = 0, y = 0;
    LatLonToPixel(m_f.Zoom, m_f.CenterLat, m_f.CenterLon, x, y);
    return x - m_f.RasterWidth / 2.0 != m_f.RasterX0 || y - m_f.RasterHeight / 2.0 != m_f.RasterY0;
}

void MapRasterCycle::ExportRaster(int zoom, double lat, double lon)
{
    const QImage raster = m_f.LastGrab.copy(0, 0, m_f.RasterWidth, m_f.RasterHeight);
    if (raster.isNull())
        return;
    {
        // Through a temporary file: a failed write keeps the previous picture whole.
        QSaveFile bmp(m_dir + QStringLiteral("/image1.bmp"));
        if (!bmp.open(QIODevice::WriteOnly) || !raster.convertToFormat(QImage::Format_RGB888).save(&bmp, "BMP")
            || !bmp.commit())
            return;
    }
    const QString jpg = m_dir + QStringLiteral("/image1.jpg");
    if (!writeJpeg(raster, jpg, m_f.BlackWhite))
        return;

    double x = 0, y = 0;
    LatLonToPixel(zoom, lat, lon, x, y);
    const double x0 = x - m_f.RasterWidth / 2.0;
    const double y0 = y - m_f.RasterHeight / 2.0;
    m_f.RasterX0 = x0;
    m_f.RasterY0 = y0;
    QString world;
    if (!worldFileText(m_f.WorldTemplate, x0, y0, &world))
        return;
    QSaveFile jgw(m_dir + QStringLiteral("/image1.jgw"));
    if (!jgw.open(QIODevice::WriteOnly) || jgw.write(world.toLatin1()) < 0 || !jgw.commit())
        return;

    LoadRasterLayer(jpg);
    m_f.RasterZoom = zoom;
    call(m_hooks.drawStates);
    call(m_hooks.drawLocalLayers);
    if (x0 != m_f.OverlayX0 || y0 != m_f.OverlayY0 || m_f.CenterMoved) {
        m_f.OverlayX0 = x0;
        m_f.OverlayY0 = y0;
        call(m_hooks.drawHistory);
        call(m_hooks.drawStops);
        call(m_hooks.drawExtentLayer);
        m_f.CenterMoved = false;
    }

    MapExtent e;
    if (!m_viewer.layerExtent(QStringLiteral("image1.jpg"), &e))
        return;
    m_f.RasterExtent = e;
    m_viewer.setLayerZOrder(QStringLiteral("image1.jpg"), 1000);
    m_viewer.setVisibleExtent(e);
    const double w = e.XMax - e.XMin;
    const double h = e.YMax - e.YMin;
    m_f.RasterExtent.XMin -= w * 100000;
    m_f.RasterExtent.XMax += w * 100000;
    m_f.RasterExtent.YMin -= h * 100000;
    m_f.RasterExtent.YMax += h * 100000;
    m_viewer.repaint();
}

void MapRasterCycle::LoadRasterLayer(const QString &path)
{
    QString error;
    if (!m_viewer.loadRasterLayer(path, &error) && m_hooks.messageBox)
        m_hooks.messageBox(QStringLiteral("File can't be open") + QChar(13) + error);
}

} // namespace flotar
