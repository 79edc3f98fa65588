#pragma once
// The map window. A web-map page in the browser `web` lies under the GIS
// viewer `gis`; the raster cycle photographs the page into the viewer's
// bottom layer (Web-Mercator global pixels at RasterZoom, Y mirrored about
// the raster's top edge) and the overlays are drawn over it in the same
// coordinates. The main window feeds it the device states (ShowStates, from
// the state timer tstanje) and a fetched history (ShowHistory); the user moves
// it with the zoom bar, the "+"/" -" labels, the wheel and dragging.
//
// Created once by the main block; its creation ends by announcing the map
// ready (MapReady), and the main timer then docks it into the main window.
// Main thread only.
#include "chrome.h"
#include "clientdataset.h"
#include "mappagestate.h"
#include "mapwindowstate.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QCheckBox;
class QSlider;
class QTimer;
class QToolButton;

namespace flotar {

class GisViewer;
class GisMapRasterViewer;
class GisShape;
class MapGeocoder;
class MapPageBridge;
class MapRasterCycle;
class TExternalContainer;

// Globals of the map unit.
// Set at the window's creation: the first state intake builds the page.
extern bool FirstState;
// A state intake runs (the page build inside the first one processes events).
extern bool StateIntakeBusy;
// The message that no history is available is shown only while this is 0;
// every history fetch resets it.
extern int NoHistoryShown;

// The map's browser as the window gets it from BrowserFactory.
struct MapBrowserParts
{
    QWidget *widget = nullptr;               // laid under the viewer; the window takes it as its child
    std::unique_ptr<MapBrowser> browser;     // the page seam on that widget; null: no browser
    TExternalContainer *container = nullptr; // host of window.external, when the browser has one
};

class TFEarth1 : public QWidget
{
    Q_OBJECT
public:
    explicit TFEarth1(QWidget *parent = nullptr);
    ~TFEarth1() override;

    // Makes the browser. Unset: a Qt WebEngine view with the external object
    // (or none when Chromium cannot start, see fearth1.cpp). Tests plug in a
    // stand-in here before creating the window.
    static std::function<MapBrowserParts(TFEarth1 *window, MapPageState &page)> BrowserFactory;

    // ---- state intake ------------------------------------------------------
    // The device states of source (the main window's Cnaprave), with the
    // selected device's position in millionths of a degree. The first intake
    // builds the page; while "ON LINE" is off only Gpsdata1 is refreshed.
    // May process events (page build): the window can be gone afterwards.
    void ShowStates(TClientDataSet *source, qint64 lon6, qint64 lat6);
    // A history copied into czg (newest row first) of a device (id,
    // description, number in the device list) and day ("DD.MM.YYYY"): the
    // window's caption names it; the map centres on its newest position
    // unless the map is fixed or that position has a zero coordinate; then
    // centre/redraw.
    void ShowHistory(TClientDataSet *source, const QString &device, const QString &description,
                     const QString &day, int number);
    // The shown history as the caption names it, e.g.
    // "zgodovina 12.12.2026: 11 Najem LJ NA-011 (1011)"; empty without a device.
    QString HistoryCaption() const;
    QString HistDevice, HistDescription, HistDay; // of the history last shown
    int HistNumber = 0;
    // The first page: empties Cltstanje, builds the page, clears FirstState.
    void BtInicClick();

    // ---- page and raster (map/mappagebridge.h, map/maprastercycle.h) -------
    // Centres the map on the wanted centre and zoom, or redraws the overlays.
    void setmap();
    void Setmapg();
    void ExportRaster(int zoom, double lat, double lon);
    // The hidden rebuild button: rebuild the page at the wanted centre.
    void bClick();
    MapPageBridge *Bridge() const { return m_bridge.get(); }
    MapRasterCycle *Cycle() const { return m_cycle.get(); }
    MapGeocoder *Geocoder() const { return m_geocoder.get(); }
    MapBrowser *Browser() const { return m_browser.get(); }
    bool HasBrowser() const;

    // ---- overlays: each drawing removes its layer and builds it anew --------
    // Called by the raster cycle (after a centring with MapRedraw, an export,
    // an unchanged grab with dirty overlays). Bodies in fearth1_overlays.cpp.
    void DrawHistory();     // "Zgodovina", "Zgodovina1" from czg (fearth1_history.cpp)
    void DrawStates();      // "Stanje" from Cltstanje
    void DrawStops();       // "Postanki" from pst (only once HistoryStarted)
    void DrawExtentLayer(); // "extens" at RasterExtent
    // The shown local point layers, one vector layer each named after the
    // layer (fearth1_layers.cpp); LayerNames lists every layer of the list.
    // Map layers of local layers that were deleted or renamed since the last
    // drawing go too. Then the searched position again. Nothing at all
    // without the layer window (Fset).
    void DrawLocalLayers();

    // ---- device states, stops, searched position (fearth1_overlays.cpp) -----
    // Label of the current row of a state dataset by the main window's state
    // label choice (Tag of pstanje).
    QString StateLabelText(TClientDataSet *ds) const;
    // "lat,lon" or "lat;lon": fixes the map there and marks it ("position").
    // Anything but two numbers does nothing.
    void GoToPosition(const QString &position, const QString &descr);
    // The "position" layer at SearchLat/SearchLon (position text unused).
    void DrawPosition(const QString &position, const QString &descr);
    // Asks the page for an address, which answers a typed position; any
    // other address is asked of the geocoder, else of the offline gazetteer.
    // Answers "point(LAT,LON);" or "point(Not found);" within 2000 ms
    // (processing events: the window may be gone afterwards); empty when the
    // page did not answer.
    QString Geocode(const QString &address);
    // "lat, lon": at once, what is known of the position: the reverse
    // geocoder's address from this run, else the nearest place within 10 km,
    // else empty. The geocoder is asked meanwhile when it has not answered
    // it yet (its answer is there for the next call).
    QString ReverseGeocode(const QString &position);
    static constexpr int GeocodeWaitMs = 2000;
    // The speed gauge (TFstevec::SetGauge unless a test plugs in its own):
    // counter text and speed of the selected device at every state drawing,
    // history drawing and replay step.
    static std::function<void(const QString &counter, double speed)> GaugeHook;
    double SearchLat = 0, SearchLon = 0; // the last position GoToPosition went to
    QString SearchText, SearchDescr;     // the last searched position and its description
    QString HintText;                    // the hover hint as built (CR LF line ends); empty: none

    // ---- history track and replay (fearth1_history.cpp) -----------------------
    // One replay step: the arc from czg's current row to the next newer one
    // and the moving marker "Mark" there; czg moves to that row. A row outside
    // the raster re-centres the map on it instead and draws nothing.
    void ReplayStep();
    // The label of the history row under ds's cursor, by the main window's
    // history label choice (popzgodovina's Tag).
    static QString HistoryLabelText(TClientDataSet *ds);
    // Thinning: the distance (ds) to add up before the next fix is drawn.
    static double HistoryThreshold(int zoom);
    // The colour of a speed class (dv rounded half to even).
    static QColor SpeedColor(double dv);
    // Deletes the replay marker from "Mark", when there is one.
    void RemoveReplayMarker();
    bool Replaying = false;   // a track replay runs
    bool ReplayPaused = false; // cleared when a replay starts
    int MarkShapeUid = 0;     // the replay marker in "Mark"; 0 when there is none

    // ---- the map-type menu (fearth1_commands.cpp) -----------------------------
    // pmap opens under the mouse at a click on pp. Above N1: the submenu
    // google1 with brez1 "map", oznaka1 "satellite" and opis1 "hybrid", then
    // openstreez1 "openstreet", yahoo1 "yahoo" and the traffic switch promet1.
    // A map type puts its caption on pp, sets the provider row (Provider,
    // MapType, the page's LatLngClass) and builds the page anew, which leaves
    // it at zoom 13, also when the type was shown already.
    void ppClick();
    void brez1Click();
    void oznaka1Click();
    void opis1Click();
    void openstreez1Click();
    void yahoo1Click();
    // Adds the page's traffic overlay, or removes it when promet1 is checked;
    // the check mark follows every click, also one the page does not take.
    // A new page gets the overlay again while the mark is on.
    void promet1Click();
    QMenu *google1 = nullptr;
    QAction *brez1 = nullptr, *oznaka1 = nullptr, *opis1 = nullptr;
    QAction *openstreez1 = nullptr, *yahoo1 = nullptr, *promet1 = nullptr;

    // ---- the context menu p of gis and lmaptype (fearth1_commands.cpp) ---------
    // Every command takes the position last pointed at (CursorLat/CursorLon;
    // 0, 0 before the mouse was over the map).
    // "lat;lon" to the clipboard.
    void Hitrost1Click();
    // The same, then the layer window (the map takes no device states while it is open).
    void plastiinpozvodlag1Click();
    // A new message with the position: latitude into elng, longitude into
    // elat, the text emptied, "dodaj lokacijo" checked.
    void sporoilo1Click();
    // The special reports' search for stops near the position ("###0.0000;###0.0000").
    void isipostankenatejlokaciji1Click();
    // Also a double click on the viewer: the place search window with the
    // reverse geocoder's name of the position (empty when there is none;
    // waits up to 2000 ms, processing events) and the position ("#.#####, #.#####").
    void gisDblClick();
    QMenu *p = nullptr;
    QAction *Hitrost1 = nullptr, *plastiinpozvodlag1 = nullptr, *sporoilo1 = nullptr;
    QAction *isipostankenatejlokaciji1 = nullptr, *pokaikrajnaslov1 = nullptr;

    // ---- buttons and labels of the bar (fearth1_commands.cpp) --------------------
    void btnSearchClick(); // the place search window
    // The partner's point-of-interest groups are loaded again, and the layer window shown.
    void btnPOIClick();
    // The print button: the viewer as shown (raster and overlays) into
    // "print.bmp" of the program folder, which is then opened (OpenWrittenFile).
    void btnscrClick();
    // The dock button: a floating map goes back into the main window, a docked one out.
    void btnscree();
    // A normal window is maximised, any other made normal; then SetWindowGlyph.
    void btnwClick();
    // Shows btnw with "scrmax.bmp" (normal window) or "scrnormal.bmp"
    // (maximised) of the program folder; without the picture it keeps its own.
    void SetWindowGlyph();
    void AdvGlassButton1Click();
    // A double click on "fiksiraj karto" or "čb": the page stops loading.
    void LmapFixDblClick();
    // A double click on "karta": the statement "klop;".
    void lmaptypeDblClick();
    // ---- the local-layer entries of pmap (fearth1_layers.cpp) -------------------
    // The separator N1 and the entries plast1 ... plast101 with the Tags 1 to
    // 10: the layer window shows, checks and captions them from its layer list
    // (TFset::SyncLayerMenu, TFset::FindLayerMenuItem).
    // The click of any of the ten entries (item: the one clicked, already
    // checked or unchecked by the click): the layer with the item's Tag as
    // its ID is shown or hidden to match, its row of the layer list saved,
    // and the local layers drawn again. Without that row only the drawing.
    void plast1Click(QAction *item);
    QMenu *pmap = nullptr;
    QAction *N1 = nullptr;
    QAction *plast1 = nullptr, *plast2 = nullptr, *plast3 = nullptr, *plast4 = nullptr, *plast51 = nullptr;
    QAction *plast6 = nullptr, *plast71 = nullptr, *plast81 = nullptr, *plast91 = nullptr, *plast101 = nullptr;

    // ---- projection ----------------------------------------------------------
    // Web-Mercator global pixels at a zoom (projection.h).
    static void LatLonToPixel(int zoom, double lat, double lon, double &x, double &y);
    static void PixelToLatLon(int zoom, double x, double y, double &lat, double &lon);
    // A position as a viewer point: its global pixel at RasterZoom with Y
    // mirrored about the raster's top edge (X, 2 * RasterY0 - Y).
    QPointF ToViewer(double lat, double lon) const;
    // A viewer point back to a position (the same rule inverted).
    void FromViewer(const QPointF &p, double &lat, double &lon) const;

    // ---- navigation ----------------------------------------------------------
    // Zoom one step at the point last under the mouse; handled is set.
    void WheelZoomIn(bool &handled);
    void WheelZoomOut(bool &handled);
    void HideBusy();
    void EgzoomClick();
    void EgzoomMouseUp();
    void EgzoomChange();
    void Label12Click(); // "+"
    void Label13Click(); // " -"
    void gisMouseDown(const QPoint &pos);
    void gisMouseUp(Qt::MouseButton button);
    // Keeps MouseLat/MouseLon, MouseDX/MouseDY, LeftDragTick and the cursor
    // position (map: the viewer point under the mouse).
    void gisMouseMove(const QPointF &map, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void gisStartDrag();
    void gisClick();
    void cfixClick();
    void cdirectionClick();
    void ebwClick();
    void Panel1Resize();
    void PanelMapResize();

    // ---- data ------------------------------------------------------------------
    TClientDataSet *Gpsdata1 = nullptr;  // raw copy of the main window's device states
    TClientDataSet *Cltstanje = nullptr; // the copy drawn as the state layer
    TClientDataSet *czg = nullptr;       // history of the shown device and day, newest row first
    TClientDataSet *pst = nullptr;       // stops of the shown day

    // The fields the page bridge and the raster cycle share (Zoom, centres,
    // RasterZoom, RasterX0/Y0, ForceRedraw, OverlaysDirty, WorldTemplate...).
    MapWindowState State;
    QString SelectedDevice;              // idnaprava of the current device row at the last state tick
    int DownX = 0, DownY = 0;            // viewer position of the last press
    QStringList LayerNames;              // "ime;" per row of the layer list at the last local-layer drawing
    double MouseLat = 0, MouseLon = 0;   // position under the mouse at its last move
    double MouseDX = 0, MouseDY = 0;     // viewer centre minus the mouse (viewer units) at that move
    qint64 LeftDragTick = -100000;       // time of the last move with only the left button held
    double CursorLat = 0, CursorLon = 0; // position last pointed at
    TExternalContainer *Container = nullptr;
    // PanelSelect's width remembered when the map was undocked; 0 when never undocked.
    int SavedSelectWidth = 0;
    // Monotonic milliseconds; tests replace it.
    std::function<qint64()> TickCount;

    // ---- controls ----------------------------------------------------------------
    QWidget *web = nullptr;               // the browser, just under the viewer
    GisViewer *gis = nullptr;
    QFrame *Panel1 = nullptr;             // holds web, gis and panelbottom
    QFrame *Pgooglecmd = nullptr;         // top bar
    chrome::BusySpinner *gif = nullptr;   // busy picture
    QLabel *Lstatus = nullptr;
    QCheckBox *Cdvoklik = nullptr;        // hidden: the page's double-click switch
    QPushButton *b = nullptr;             // hidden rebuild button
    QFrame *PanelMap = nullptr;           // the bar of zoom, switches and buttons
    QSlider *Egzoom = nullptr;            // 1..20
    QLabel *Label12 = nullptr;            // "+"
    QLabel *Label13 = nullptr;            // " -"
    QFrame *EzRgnBtn1 = nullptr;          // circular button under "+"
    QFrame *btnd = nullptr;               // circular button under " -"
    chrome::ToggleImage *cfix = nullptr;  // Tag 1: map fixed
    QLabel *LmapFix = nullptr;
    chrome::ToggleImage *cdirection = nullptr; // Tag 1: direction arrows on the history
    QLabel *Label1 = nullptr;
    QToolButton *pp = nullptr;            // map type
    QLabel *lmaptype = nullptr;
    chrome::ToggleImage *ebw = nullptr;   // Tag 1: the raster in grayscale
    QLabel *lbw = nullptr;
    chrome::GlassButton *btnprint = nullptr;
    chrome::GlassButton *btnscr = nullptr; // dock button
    chrome::GlassButton *btnw = nullptr;   // window-mode button, hidden while docked
    chrome::GlassButton *btnSearch = nullptr;
    chrome::GlassButton *btnPOI = nullptr;
    chrome::GlassButton *AdvGlassButton1 = nullptr; // drive simulation, not there yet
    QLabel *ptopo = nullptr;              // strip under the top bar
    QFrame *panelbottom = nullptr;        // device information
    QLabel *dlocation = nullptr;          // location of the current device (written by the main window)
    QLabel *ezoom = nullptr;
    QLabel *ewx = nullptr, *ewy = nullptr;
    QTimer *tstanje = nullptr;            // state tick, 10 ms, one-shot per enable
    QTimer *googleTimer = nullptr;        // the grab tick (owned by the raster cycle)

public slots:
    void tstanjeTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    void buildPanelMap();
    void buildCommands();
    void buildLayerMenu();
    // The hover effects of the bar and the label gestures; true: handled.
    bool commandEvent(QObject *watched, QEvent *event);
    // A new page has no traffic overlay: it gets it while promet1 is checked.
    void pageBuilt();
    void chooseMapType(const QString &caption, const QString &provider, const QString &mapType,
                       const QString &latLngClass);
    MapWindowHooks makeHooks();
    void setBusy(bool busy);
    void showMapError(const MapErrorReport &e);
    void closeMapError();
    void showMessage(const QString &text);
    void wheelZoom(int step, bool &handled);
    void turnTrackingOff();
    void toggle(chrome::ToggleImage *sw);
    void showDeviceInfo();
    // Hover over the viewer: false when the map must leave the mouse alone.
    bool hoverTakesFocus();
    // cursor: the position text a hint without a place of its own names.
    void hoverHint(const QPointF &map, const QString &cursor);
    // The geocoder's address of a position came: a hint still waiting for
    // it is built again, its shape found anew where the mouse rests.
    void hintAnswered(const QString &key);
    // What tells one shape of the hint from another, kept across redraws.
    static QString hintShapeKey(const GisShape &shape);
    struct HintWait
    {
        QString key;   // the position asked of the geocoder
        QString shape; // hintShapeKey
        QPointF at;    // where the mouse rested
        QString cursor;
    };
    std::optional<HintWait> m_hintWait;
    qint64 tick() const;
    // The speed gauge with the selected device's counter and a speed.
    void feedGauge(double speed) const;
    // The viewer moved (a pan): when it shows more than the history drawing
    // made shapes for, the history is drawn again for where it is now.
    void followView();
    bool m_followingView = false;
    // The map rectangles the last history drawing made shapes for (what the
    // viewer showed or was about to show); empty when it made every shape.
    QVector<QRectF> m_historyCover;

    MapPageState m_ownPage; // when there is no main window (tests)
    MapPageState *m_page = nullptr;
    std::unique_ptr<MapBrowser> m_browser;
    std::unique_ptr<GisMapRasterViewer> m_viewer;
    std::unique_ptr<MapPageBridge> m_bridge;
    std::unique_ptr<MapRasterCycle> m_cycle;
    std::unique_ptr<MapGeocoder> m_geocoder;
    bool m_orphan = false;     // the main window is gone
    int m_wheelDelta = 0;      // wheel turn not yet a whole notch
    QString m_scriptErrorText; // the map's script error the error window shows, if any
    QLabel *m_devLabels[6] = {};

    // A positions file's drawable points with the bytes they came from: a
    // redraw decodes the file again only when its bytes have changed.
    struct LayerPoint
    {
        double lat, lon;
        QString descr[3];
    };
    struct DecodedLayerPoints
    {
        QByteArray bytes;
        QString error;         // the bytes are no positions file
        bool hasDescr[3] = {}; // the file has descr1..3
        std::vector<LayerPoint> points;
    };
    QHash<QString, DecodedLayerPoints> m_layerPoints; // by file, of the last drawing
    const DecodedLayerPoints &layerPoints(const QString &file, QHash<QString, DecodedLayerPoints> &drawn);
};

extern TFEarth1 *FEarth1;

// A field's value as a number for drawing and centring: false (value 0) when
// the field is missing or empty, or its value is no finite number. One bad
// value must neither stop a drawing nor reach the page as a position.
bool DrawableNumber(const TField *field, double &value);
// The same for a cell of a field read without moving a cursor.
bool DrawableNumber(const TFieldDef &def, const Cell &cell, double &value);
// A fix (day count in cas) more than the staleness threshold's whole minutes
// from now, either way; a fix without a time is stale.
bool FixIsStale(const TField *cas, double nowDays, int minutes);

} // namespace flotar
