#pragma once
// The layer window "plasti": the user's local point layers (tab "lokalne
// plasti") and the partner's points of interest on the service (tab
// "globalne točke").
//
// Local layers: the list clayers lives in "layers.cds", each layer's
// positions in "layers/<ID>.lay" (layerfiles.h). clayersp holds the positions
// of one layer at a time, LoadedLayerId's: they are loaded when the user
// picks a layer in the layer grid (and at start for the last layer), and
// every save, delete or emptying of positions goes to that layer's file,
// wherever the layer list's cursor stands. A new layer ("nova") starts with
// no positions; those typed for it are its own and reach its file when the
// layer is saved. A layer whose ID is changed takes its positions file along.
// custompostanki holds every layer's positions: the packet
// loader names a report stop after the first of them within its radius.
// The map draws the shown layers (TFEarth1::DrawLocalLayers) and offers them
// in its menu pmap (SyncLayerMenu).
//
// Created once at start-up after the map window; main thread only. Geocoding
// and the point delete process events while they wait.
#include "clientdataset.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;

namespace flotar {

namespace chrome {
class GlassButton;
}

class TDataSetModel;
class TToolStrip;


class TFset : public QWidget
{
    Q_OBJECT
public:
    explicit TFset(QWidget *parent = nullptr);

    // ---- seams (tests replace them) -------------------------------------------
    // A plain message box, and a Yes/No question (true: Yes).
    std::function<void(const QString &text)> ShowMessage;
    std::function<bool(const QString &question)> Confirm;
    // The clipboard's text, read once.
    std::function<QString()> ClipboardText;
    // The blocking pause after each geocoded row.
    std::function<void(int ms)> Pause;
    // Starts an outside program with arguments; false when it did not start.
    std::function<bool(const QString &program, const QStringList &arguments)> StartProgram;

    // ---- datasets (children of the window) --------------------------------------
    TClientDataSet *clayers = nullptr;        // the layer list (DeclareLayerFields)
    TClientDataSet *clayersp = nullptr;       // LoadedLayerId's positions (DeclarePointFields)
    TClientDataSet *tmplayers = nullptr;      // scratch: "layers.cds" as read
    TClientDataSet *tmplayersp = nullptr;     // scratch: a positions file as read
    // gkx I, gky I, descr1 S500, descr2 S500, dist F, realdist F: one row per
    // position of every layer with a positions file; a stop within dist of
    // one takes descr1 + ", " + descr2 as its name.
    TClientDataSet *custompostanki = nullptr;
    TDataSetModel *Dlayers = nullptr, *Dlayersp = nullptr;

    // The ID (as text) of the layer whose positions clayersp holds; empty:
    // none, or the new layer being appended (PointsOfNewLayer).
    QString LoadedLayerId;
    // clayersp holds the positions of the layer row being appended, which
    // has no file yet.
    bool PointsOfNewLayer() const { return m_pointsOfNewLayer; }
    // clayersp belongs to a layer (a saved one or the one being appended).
    bool PointsOwned() const { return !LoadedLayerId.isEmpty() || m_pointsOfNewLayer; }

    // ---- routines ---------------------------------------------------------------
    // Creation (run by the constructor): the logo, the "layers" folder, the
    // layer list from "layers.cds" (never written back by the loading), the
    // map menu, the last layer's positions and the custom stop places.
    void FormCreate();
    // Loads the positions of layer id into clayersp (what was not saved of
    // the earlier ones is dropped); a layer without a positions file gets an
    // empty one. An empty id empties clayersp.
    void LoadLayerPoints(const QString &id);
    // Rebuilds custompostanki from every layer's positions file.
    void LoadAllLayerPoints();
    // Shows, checks and captions the map menu's entries after the layer list.
    void SyncLayerMenu();
    // The map menu's entry for a layer id (Tag id, name containing "plas"), or null.
    QAction *FindLayerMenuItem(int id) const;
    // Shows or hides the layer with this ID (prikaz 1 or 0; the list is saved)
    // and leaves the list's cursor where it was; false when there is no such layer.
    bool SetLayerShown(int id, bool shown);
    // Saves the layer list to "layers.cds"; false (and a debug line) when it failed.
    bool SaveLayers();
    // Saves clayersp to LoadedLayerId's positions file.
    bool SaveLayerPoints(QString *error = nullptr);

    // Post handlers: a post of clayers saves "layers.cds" (a new layer's
    // positions typed so far then go to its file); a post of clayersp first
    // sets gkx and gky from wx and wy. The point import appends rows to
    // clayersp through them.
    void clayersAfterPost(DataSetState state);
    // A post of clayers is refused (throws, nothing saved) when its ID is
    // new to the row and another row has it: the ID names the positions
    // file. A saved layer given another ID takes its positions file along,
    // refused when the file of the new ID holds positions already.
    void clayersBeforePost(DataSetState state);
    void clayerspBeforePost();

    // ---- handlers: local layers -----------------------------------------------------
    void EzRgnBtn1Click();          // "nova": a new layer (prikaz 1, tip 1)
    void EshraniClick();            // "shrani": post and save the list, stop places, map menu
    void EzRgnBtn8Click();          // "briši": the current layer after confirmation
    void EzRgnBtn6Click();          // "lastnosti": show the layer and edit its style
    void BtnlegClick();             // "legenda"
    void BtnizhodClick();           // "izhod"
    void AdvGlassButton10Click();   // "prenos na strežnik": the CSV of the loaded layer
    // A layer picked in the layer grid (clicked, or its row entered): that
    // layer's positions, unless they are the ones shown.
    void RXGridnapraveCellClick();
    void EzRgnBtn7Click();          // "nova" (positions): a new position, the clipboard pasted in
    void EzRgnBtn4Click();          // "shrani" (positions)
    void EzRgnBtn3Click();          // "briši" (positions)
    void EzRgnBtn5Click();          // "uvozi >>": the point import window
    void AdvGlassButton9Click();    // "določi geo lokacije": positions without a latitude
    void prilepigeopozicijo1Click(); // menu: the clipboard's position into the current position
    void briivsepozicije1Click();   // menu: empty the loaded layer's positions

    // ---- handlers: points of interest ------------------------------------------------
    // The main window keeps the partner's groups (Cpoih) and the points of
    // the current group (cpoi) and writes their posts through to the service.
    void btnFuelClick();             // "osveži" (groups)
    void AdvGlassButton18Click();    // "nov" (groups)
    void AdvGlassButton20Click();    // "potrdi" (groups)
    void AdvGlassButton13Click();    // "osveži" (points)
    void AdvGlassButton15Click();    // "nov" (points)
    void AdvGlassButton21Click();    // "potrdi" (points)
    // "briši" (points): the current point deleted on the service (waiting
    // for it at most 5000 ms, events processed), the points reloaded and the
    // cursor put back on the same row number.
    void AdvGlassButton14Click();
    void btnGooglePOIClick();        // "določi geo lokacije": points without a position (wx empty or 0)
    void AdvGlassButton16Click();    // "izvoz": "poi.cds" and "exp.exe poi.cds"
    void btnUvozGlobalClick();       // "uvozi": the file of edat sent to the service
    // How long "briši" waits for the delete, in ms; tests on a busy machine
    // give it longer.
    static constexpr int PoiDeleteWaitMs = 5000;
    int PoiDeleteWait = PoiDeleteWaitMs;
    // Before the shown positions are replaced (another layer, the end of the
    // program): changes not saved are saved or dropped as the user answers;
    // a failed save throws and keeps them.
    void askUnsavedPoints();

    // ---- controls ---------------------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabLocal = nullptr, *TabGlobal = nullptr;
    QTableView *RXGridnaprave = nullptr;   // clayers
    QTableView *RxDBGrid1 = nullptr;       // clayersp
    QMenu *PopupMenu1 = nullptr;           // the positions grid's menu
    QAction *prilepigeopozicijo1 = nullptr, *briivsepozicije1 = nullptr;
    chrome::GlassButton *EzRgnBtn1 = nullptr, *Eshrani = nullptr, *EzRgnBtn8 = nullptr, *EzRgnBtn6 = nullptr;
    chrome::GlassButton *Btnleg = nullptr, *Btnizhod = nullptr, *AdvGlassButton10 = nullptr;
    chrome::GlassButton *EzRgnBtn7 = nullptr, *EzRgnBtn4 = nullptr, *EzRgnBtn3 = nullptr, *EzRgnBtn5 = nullptr;
    chrome::GlassButton *AdvGlassButton9 = nullptr;
    QTableView *gridFuel = nullptr;        // the groups
    QTableView *RxDBGrid2 = nullptr;       // the points
    chrome::GlassButton *btnFuel = nullptr, *AdvGlassButton18 = nullptr, *AdvGlassButton19 = nullptr;
    chrome::GlassButton *AdvGlassButton20 = nullptr, *AdvGlassButton13 = nullptr, *AdvGlassButton15 = nullptr;
    chrome::GlassButton *AdvGlassButton21 = nullptr, *AdvGlassButton14 = nullptr, *btnGooglePOI = nullptr;
    chrome::GlassButton *AdvGlassButton16 = nullptr, *btnUvozGlobal = nullptr;
    QLineEdit *edat = nullptr;             // the file for "uvozi" ("CSV dat", "Text - txt")

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Leaving the window lets the map take device states again (the main
    // window's "plasti" stopped them).
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLocalTab();
    void buildGlobalTab();
    void postLayers();
    // The layer row just appended takes the positions typed for it: they
    // are saved as its file, after those a file of that ID held already.
    void adoptNewLayer();
    // A layer saved while no layer's positions are loaded (one read without
    // an ID, or none at all) takes the positions typed meanwhile.
    void adoptCurrentLayer();
    // The new layer's row is gone unsaved: the positions shown are the
    // current layer's again.
    void dropNewLayer();
    // The positions file of a layer whose ID changes from oldId to newId
    // goes along once the list naming newId is saved; throws at once when it
    // could not.
    void moveLayerPoints(const QString &oldId, const QString &newId);
    // The move waiting for the list's save, done after it.
    void finishPointsMove();
    // What "shrani" of the layers does (also step 2 of "lastnosti").
    void saveLayerList();
    // SaveLayerPoints, throwing its error.
    void savePoints();
    // Geocoding of a dataset's rows, one at a time, each answer awaited with
    // events processed: the wanted rows' addresses asked of the map, the
    // answer's two parts into wx and wy, beforePost, the post, the pause.
    // Stops when the window goes or stillSame answers false.
    struct GeocodeJob
    {
        TClientDataSet *rows = nullptr;
        std::function<bool()> wanted;     // the current row is to be asked for
        std::function<QString()> address; // the current row's address
        std::function<void()> beforePost; // more fields of the edited row
        std::function<bool()> stillSame;  // the rows are still those asked for
        bool processEventsOnce = false;   // events once more after each answer
        int pauseMs = 0;
    };
    void geocodeRows(const GeocodeJob &job);
    // Runs a handler's body; an error is shown as "napaka: " + its message.
    void guarded(const std::function<void()> &body);
    bool m_loading = false;   // the list is being read: its posts do not save
    bool m_loadingPoints = false; // a positions file is being read: its posts are not checked
    bool m_listNotKept = false; // layers.cds did not load whole nor could be kept aside: never saved over
    bool m_pointsOfNewLayer = false; // clayersp belongs to the layer row being appended
    // A layer's positions file still under its old ID while the list naming
    // the new one is not saved: the file goes along only with the list.
    QString m_pointsMoveFrom, m_pointsMoveTo;
    QByteArray m_pointsAsFiled; // the shown positions as their file has them
    bool m_geocoding = false; // a geocoding run is going on
    bool m_poiDeleting = false; // "briši" of the points awaits its delete
    QMetaObject::Connection m_poiRow; // puts the points' cursor back after a delete's reload
};

extern TFset *Fset;

// The parts of a geocoding answer "point(LAT,LON);" (its first 6 and last 2
// characters dropped, "," read as ";"); none for "point(Not found);" or no answer.
QStringList GeocodeParts(const QString &answer);

} // namespace flotar
