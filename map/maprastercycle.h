#pragma once
// The page-to-raster cycle: centring sends the wanted centre to the page, a
// timer photographs the page, and a changed picture is written as
// "image1.jpg" + "image1.jgw" (Web-Mercator global pixels at the zoom) and
// reloaded as the viewer's bottom layer.
#include "mapwindowstate.h"

#include <QObject>
#include <QTimer>

namespace flotar {

struct MapPageState;
class MapPageBridge;

class MapRasterCycle : public QObject
{
    Q_OBJECT
public:
    MapRasterCycle(MapWindowState &fields, MapPageState &page, MapPageBridge &bridge, MapBrowser &browser,
                   MapRasterViewer &viewer, const MapWindowHooks &hooks, const QString &programDir,
                   QObject *parent = nullptr);
    // The page flags from now on (the main window's went with it).
    void setPage(MapPageState &page) { m_page = &page; }

    // Brings the page to the wanted centre and zoom, or redraws the overlays.
    void setmap();
    // The grab tick (googleTimer's event).
    void googleTimerTimer();
    // The viewer's resize event: a rebuild follows once it has been quiet > 500 ms.
    void gisResize();
    // Writes LastGrab as the raster of the centre and zoom and reloads it;
    // any failure ends it quietly.
    void ExportRaster(int zoom, double lat, double lon);
    void LoadRasterLayer(const QString &path);

    // Pixel comparison of two grabs of the same size (false when the sizes differ).
    static bool CompareBitmaps(const QImage &a, const QImage &b, int &total, int &equal, int &different);

    QTimer &googleTimer() { return m_timer; }

    static constexpr QRgb Background = 0xE9E9E9;

private:
    qint64 tick() const;
    void log(const QString &line) const;
    void call(const std::function<void()> &f) const { if (f) f(); }
    void rebuild();
    // The last raster was exported for another centre or zoom than the wanted one.
    bool rasterStandsElsewhere() const;

    MapWindowState &m_f;
    MapPageState *m_page; // the main window's flags, or the map window's own once it is gone
    MapPageBridge &m_bridge;
    MapBrowser &m_browser;
    MapRasterViewer &m_viewer;
    MapWindowHooks m_hooks;
    QString m_dir;
    QTimer m_timer;
    QImage m_exported;            // the picture image1.bmp and image1.jpg hold
    bool m_exportedGray = false;  // image1.jpg written in grayscale
};

} // namespace flotar
