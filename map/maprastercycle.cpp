#include "maprastercycle.h"

#include "mappagebridge.h"
#include "mappagestate.h"
#include "projection.h"
#include "rasterfiles.h"
#include "savefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>

#include <cstring>

namespace flotar {

namespace {

// Writes bytes through a temporary file unless the file holds them already.
bool writeFileIfChanged(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes)
        return true;
    current.close();
    SaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

bool isXrgb(const QImage &i)
{
    return i.format() == QImage::Format_RGB32 || i.format() == QImage::Format_ARGB32;
}

} // namespace

MapRasterCycle::MapRasterCycle(MapWindowState &fields, MapPageState &page, MapPageBridge &bridge,
                               MapBrowser &browser, MapRasterViewer &viewer, const MapWindowHooks &hooks,
                               const QString &programDir, QObject *parent)
    : QObject(parent), m_f(fields), m_page(&page), m_bridge(bridge), m_browser(browser), m_viewer(viewer),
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
    if (!(m_f.CenterLat != m_f.SentLat || m_f.CenterLon != m_f.SentLon || m_f.ForceRedraw || m_page->MapRedraw))
        return;
    if (!m_f.MapFixed || m_f.ForceRedraw) {
        m_bridge.CenterMap(m_f.Zoom, m_f.CenterLat, m_f.CenterLon);
        if (m_page->MapRedraw) {
            call(m_hooks.drawHistory);
            call(m_hooks.drawStates);
            call(m_hooks.drawStops);
            call(m_hooks.drawExtentLayer);
            m_page->MapRedraw = false;
        }
        m_f.CenterMoved = true;
        m_viewer.repaint();
        m_page->GrabBackoff = 1;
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
    QPointer<MapRasterCycle> self(this);
    m_bridge.Setmapg(); // waits for the page: the window may go meanwhile
    if (self)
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

    m_page->GrabBackoff++;
    m_timer.stop();
    m_timer.setInterval(m_page->GrabBackoff * 60 + 1);

    QImage grab;
    if (!m_f.LastGrab.isNull() && m_f.LastGrab.size() == QSize(m_f.RasterWidth, m_f.RasterHeight)
        && !m_browser.changedSinceCapture()) {
        // The page has drawn nothing since the last grab: a new one would be
        // the same picture, so it is not taken (drawing the page into a
        // bitmap is the cycle's dearest step).
        grab = m_f.LastGrab;
    } else {
        grab = m_browser.capture().copy(0, 0, m_f.RasterWidth, m_f.RasterHeight).convertToFormat(QImage::Format_RGB32);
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
        } else if (m_f.OverlaysDirty || m_page->SelectionChanged) {
            call(m_hooks.drawHistory);
            call(m_hooks.drawStates);
            m_page->SelectionChanged = false;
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
    total = a.width() * a.height();
    if (a.constBits() == b.constBits()) {
        equal = total; // one picture
        return true;
    }
    if (isXrgb(a) && isXrgb(b)) {
        // The grabs' own format: blue, green and red of a pixel in one word,
        // compared a scan line at a time without converting either picture.
        const size_t lineBytes = size_t(a.width()) * 4;
        for (int row = 0; row < a.height(); ++row) {
            const auto *p = reinterpret_cast<const quint32 *>(a.constScanLine(row));
            const auto *q = reinterpret_cast<const quint32 *>(b.constScanLine(row));
            if (std::memcmp(p, q, lineBytes) == 0) {
                equal += a.width();
                continue;
            }
            for (int col = 0; col < a.width(); ++col) {
                if (((p[col] ^ q[col]) & 0xFFFFFFu) == 0)
                    ++equal;
                else
                    ++different;
            }
        }
        return true;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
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
    const QSize size(m_f.RasterWidth, m_f.RasterHeight);
    const QImage raster =
        m_f.LastGrab.size() == size ? m_f.LastGrab : m_f.LastGrab.copy(0, 0, size.width(), size.height());
    if (raster.isNull())
        return;
    const QString bmpPath = m_dir + QStringLiteral("/image1.bmp");
    const QString jpg = m_dir + QStringLiteral("/image1.jpg");
    // The picture of the last export again (an unchanged page at a new
    // centre): its files hold these bytes already.
    const bool written = raster == m_exported && m_f.BlackWhite == m_exportedGray && QFileInfo::exists(bmpPath)
                         && QFileInfo::exists(jpg);
    if (!written) {
        m_exported = QImage(); // until both files are whole
        {
            // Through a temporary file: a failed write keeps the previous picture whole.
            SaveFile bmp(bmpPath);
            if (!bmp.open(QIODevice::WriteOnly) || !raster.convertToFormat(QImage::Format_RGB888).save(&bmp, "BMP")
                || !bmp.commit())
                return;
        }
        if (!writeJpeg(raster, jpg, m_f.BlackWhite))
            return;
        m_exported = raster;
        m_exportedGray = m_f.BlackWhite;
    }

    double x = 0, y = 0;
    LatLonToPixel(zoom, lat, lon, x, y);
    const double x0 = x - m_f.RasterWidth / 2.0;
    const double y0 = y - m_f.RasterHeight / 2.0;
    m_f.RasterX0 = x0;
    m_f.RasterY0 = y0;
    QString world;
    if (!worldFileText(m_f.WorldTemplate, x0, y0, &world))
        return;
    if (!writeFileIfChanged(m_dir + QStringLiteral("/image1.jgw"), world.toLatin1()))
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
