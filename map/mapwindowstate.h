#pragma once
// The map window's fields that the page bridge and the raster cycle share,
// the seams to the window (hooks), the browser and the GIS viewer. The map
// window owns one MapWindowState and implements MapBrowser/MapRasterViewer
// (or uses WebEngineMapBrowser); everything runs on the main thread.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace flotar {

struct MapPageState;

struct MapExtent
{
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

struct MapWindowState
{
    // Page (provider, zoom, centres)
    QString Provider = QStringLiteral("google"); // "google", "yahoo" or "mapnik"
    QString MapType = QStringLiteral("ROADMAP");  // "ROADMAP", "SATELLITE", "HYBRID", "YAHOO_MAP_REG" or empty
    int Zoom = 0;                                 // 13 after every build; 1..20 otherwise
    double CenterLat = 0, CenterLon = 0;          // wanted centre
    double SentLat = 0, SentLon = 0;              // centre last sent to the page
    bool PageBuilding = false;                    // statements are refused while set
    int PageWidth = 0, PageHeight = 0;            // browser size - 30 when the page was written
    int RasterWidth = 0, RasterHeight = 0;        // browser size - 30 after navigating: every grab's size
    bool ForceRedraw = false;                     // send the centre even on a fixed map, once
    bool PageRebuild = false;                     // a rebuild was requested; setmap stays idle
    bool ResizePending = false;                   // the viewer was resized; a rebuild waits
    int DownloadCount = 0;                        // completed browser loads since the last navigation
    bool DoubleClick = false;                     // the hidden "Cdvoklik" switch
    // Window switches the cycle reads
    bool MapFixed = false;                        // cfix.Tag = 1
    bool BlackWhite = false;                      // ebw.Tag = 1: "image1.jpg" in grayscale

    // Raster cycle
    int RasterZoom = 0;                           // zoom of the last export
    bool CenterMoved = false;                     // a centre was sent since the last export
    bool RestartGrab = true;                      // the next sending centring restarts the grab timer
    bool OverlaysDirty = false;                   // labels, layers or history changed
    QImage LastGrab;
    double RasterX0 = 0, RasterY0 = 0;            // global pixel of the raster's upper-left corner
    double OverlayX0 = 0, OverlayY0 = 0;          // corner of the last history/stops redraw
    MapExtent RasterExtent;                       // the raster's extent widened 100000 times each way
    QStringList WorldTemplate;                    // "def.jgw", else "image1.jgw"
    qint64 ResizeTick = 0;                        // time of the last viewer resize
};

// What the page bridge and the raster cycle ask of the window. Every hook is
// optional; a missing one does nothing.
struct MapErrorReport
{
    QString title;
    QString message;
    QString key;            // "map_2", "map_3", ...
    bool reloadButton = false; // the error window's "obnovi karto" button
    bool spinner = false;
};

struct MapWindowHooks
{
    std::function<void(const QString &)> log;             // debug log line
    std::function<void(bool)> setBusy;                    // true: viewer disabled, spinner shown
    std::function<void(int)> setZoomBar;                  // move "Egzoom"
    std::function<void(const QString &)> messageBox;      // plain message box
    std::function<void(const MapErrorReport &)> showError; // the error window
    std::function<void()> closeError;                     // hide the error window
    // "mapg.htm" may be written? Default: a missing file may, an existing one
    // must be writable. The window may plug in its read-only dialog here.
    std::function<bool(const QString &)> mayWritePage;
    // Overlay redraws of the window (history, states, stops, extent, local layers).
    std::function<void()> drawHistory, drawStates, drawStops, drawExtentLayer, drawLocalLayers;
    // Monotonic milliseconds; tests inject their own clock.
    std::function<qint64()> tickCount;
    // A page build completed: the new page has none of the old one's overlays.
    std::function<void()> pageBuilt;
    // One pass of a main-thread wait: processes pending events for a short
    // while. Tests may inject their own.
    std::function<void()> waitStep;
};

// The embedded browser as the map needs it.
class MapBrowser
{
public:
    virtual ~MapBrowser() = default;
    virtual bool exists() const { return true; }
    virtual QSize size() const = 0;
    // Opens a local file (full path).
    virtual void navigate(const QString &path) = 0;
    // Stops loading the page (what is loaded so far stays).
    virtual void stop() {}
    // Runs script in the page's main world; done gets the script's value
    // (an invalid QVariant when it could not run).
    virtual void runScript(const QString &script, std::function<void(const QVariant &)> done) = 0;
    // The current document drawn into an image of the browser's size.
    virtual QImage capture() = 0;
    // Whether the page may look different from the last capture: it has
    // drawn a frame since then. A browser that cannot tell answers true.
    virtual bool changedSinceCapture() const { return true; }
    // The page's calls write their flags (PageLoaded, PageAnswer) in state
    // from now on; a browser whose page cannot call the program ignores it.
    virtual void setPage(MapPageState &) {}
    // Called by the implementation for every completed load.
    std::function<void()> downloadComplete;
};

// The GIS viewer as the raster cycle needs it.
class MapRasterViewer
{
public:
    virtual ~MapRasterViewer() = default;
    // Removes the layer named like the file (case-insensitive), opens the file
    // as a raster layer with its world file, adds it with ZOrder 100. On
    // failure: false and the error text.
    virtual bool loadRasterLayer(const QString &path, QString *error) = 0;
    // The extent of the named layer; false when there is none.
    virtual bool layerExtent(const QString &name, MapExtent *extent) const = 0;
    virtual void setLayerZOrder(const QString &name, int zorder) = 0;
    virtual void setVisibleExtent(const MapExtent &extent) = 0;
    virtual void repaint() = 0;
};

} // namespace flotar
