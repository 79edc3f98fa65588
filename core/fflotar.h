#pragma once
// The main window: start-up (settings, branding, language table, login,
// update, restored layout, first poll), the 5000 ms main timer that docks the
// map and drives the device-state poll and the history renewal, the packet
// loader that merges every reply into the window's datasets, and shutdown;
// its own chrome and pages (fflotar_layout.cpp names every control), the view
// options of the map (fflotar_view.cpp), navigation (fflotar_chrome.cpp) and
// the track replay (fflotar_replay.cpp).
//
// Use: Fflotar = new TFflotar; Fflotar->FormCreate(); then the other windows.
// When FormCreate ends the program (login refused, update restart) it calls
// ApplicationTerminate(): the remaining windows are still created and the
// main block does not enter the message loop.
#include "adhocsql.h"
#include "appflags.h"
#include "bmdthread.h"
#include "clientdataset.h"
#include "deviceselector.h"
#include "formstorage.h"
#include "historyfetch.h"
#include "mappagestate.h"
#include "masterdata.h"
#include "paramlist.h"
#include "picturebutton.h"
#include "service0.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QMenu> // the map reads the label popups' Tags
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QResizeEvent;
class QScrollBar;
class QSlider;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QPushButton;
class QToolButton;
class QUrl;
class QVBoxLayout;
class QWheelEvent;

namespace flotar {

namespace chrome {
class BusySpinner;
class ToggleImage;
} // namespace chrome
namespace report {
class Report;
class ReportPreview;
struct PreparedReport;
} // namespace report

class IniFile;
class TDBEdit;
class TDataGrid;
struct LngPass;
class TDataSetModel;
class TDeviceGrid;
class TFflotar;
class TFgeslo;
class TFnaprava;
struct ReportRequest;

namespace chrome {
class ClickLabel;
class GlassButton;
class PictureButton;
class ToggleImage;
} // namespace chrome

// ---- process-wide values owned by the main window --------------------------
extern TFflotar *Fflotar;
// The program folder with its trailing separator.
extern QString AppDir;
// The current language code ("LNG" + number; empty or "LNG0" the built-in texts).
extern QString LngCode;
// Comma list of the device ids of the latest poll reply.
extern QString DeviceIds;
// The map window is ready; the main timer docks it once this is set.
extern bool MapReady;
// The map window sits in PanelMap; the poll runs only after this. Never cleared.
extern bool MapDocked;
// The first poll reply of the run has been copied to cnapLst.
extern bool CnapLstFilled;
// Port given on the command line (0: none); the special reports' first two
// channels take it too.
extern int CommandLinePort;
// The user's partner id as text, "-1" without one; set whenever Cusr is posted.
extern QString PrtId;

// Requests the end of the program: the message loop is left (or not
// entered); windows still being created are created.
void ApplicationTerminate();
bool ApplicationTerminated();
// For tests: forget a requested end.
void ResetApplicationTerminated();

// The condition on the user's devices from the user record: the customer code
// in any of the six customer columns, or the explicit device list. Values are
// quoted as SQL literals; ids in the list that are not plain ids (letters,
// digits, "_", "-", ".") are left out and named in refused. Empty when the
// user has neither.
QString BuildDeviceFilter(const QString &kodanar, const QString &naprave, QStringList *refused = nullptr);
// The poll statement for a filter; empty for an empty filter (nothing to ask).
QString PollStatement(const QString &filter);

class TFflotar : public QWidget
{
    Q_OBJECT
public:
    explicit TFflotar(QWidget *parent = nullptr);
    ~TFflotar() override;

    // ---- start-up seams ---------------------------------------------------
    // The login and the update run through these; unset, the login window
    // and the update window are shown. The login answers true when the user
    // is logged in (Cusr filled); the update answers false to end the program.
    static std::function<bool(TFflotar *)> LoginRunner;
    static std::function<bool(TFflotar *)> UpdateRunner;
    // Error window and plain message box; unset, the error window and a
    // message box are shown.
    static std::function<void(const QString &title, const QString &message, const QString &key)> ErrorHook;
    static std::function<void(const QString &text)> MessageHook;
    // A plain message: MessageHook when set, else a message box.
    void showMessage(const QString &text);
    // The command line (program first); taken from the application by default.
    QStringList Arguments;
    // Clock of the staleness rule and the captions (day count), and the 32-bit
    // millisecond tick of the watchdogs; tests replace them.
    std::function<double()> Now;
    std::function<std::uint32_t()> TickCount;

    // ---- start-up and shutdown ------------------------------------------
    void FormCreate();
    void TimerTimer();
    void SaveSettings();
    void btncloseClick();
    // Before the program ends: every open report designer with unsaved text
    // and the layer window's unsaved positions ask first; false: the user
    // keeps them (the program goes on).
    bool UnsavedWorkLetGo();
    bool FreeWorkerThreads();
    TFflotar *GetForm() { return this; }
    // Map docking.
    void DockMapForm();
    void FitMapForm();
    void PanelMapResize();
    // Starts the poll worker (nothing while it runs).
    void dxButton1Click();
    // The host for the next request on a channel that follows the user's server.
    QString ServerHost() const;
    // A worker's call on link, with the host and access code of this moment.
    remoting::ServiceCall PrepareCall(const std::shared_ptr<remoting::ServiceLink> &link) const;

    // Restore from the taskbar / the system's restore command.
    void WMSysCommandRestore();

    // ---- packet loader ---------------------------------------------------
    // Loads a reply into the dataset and runs that dataset's post-processing.
    // The caller keeps its buffer (and releases it when done with it). A reply
    // of 3 bytes or less carries no packet and is ignored. Main thread only.
    void Setdata(const QByteArray &reply, TClientDataSet *ds);
    // Copies the source's current row into the destination's current row;
    // shows the platform's message when it cannot.
    void CopyRecordFields(TClientDataSet *src, TClientDataSet *dst, bool skipId);
    // The poll's completion.
    void Event1();
    // lrefresh: "| stanje ob: <time of the last poll> | <user>" in the
    // current language; nothing before the first poll.
    void ShowRefreshCaption();

    // ---- entry points of the windows' later work (no behaviour yet) ------
    // ---- language table (lngtable.h, lngtranslate.h, fflotar_lang.cpp) -------
    // A constant text of the current language: "not defined" without a row,
    // "<par>" replaced by parameter when it is not empty.
    QString LngText(const QString &form, const QString &control, const QString &property,
                    const QString &parameter = QString());
    // Sets the texts of the window's controls of the class (lngclass) from
    // the table; the form name is the window's objectName. The built-in
    // code ("" or "LNG0") becomes "ControlCaption" here.
    void TranslateComponents(QWidget *window, const QString &property, const QString &className);
    void TranslateComponents(QWidget *window, const QString &property, const QStringList &classNames);
    // The main window: labels, data grids (ColumnTitle), group boxes,
    // picture buttons, check boxes, popup menus, glass buttons.
    void TranslateMainForm();
    // Writes the texts the window's controls of the class show now into the
    // table (rows found with exact case are edited, others appended). A text
    // the table cannot hold whole is left out: the messages that say so,
    // each after the control's name.
    QStringList HarvestCaptions(QWidget *window, const QString &property, const QString &className);
    // "set language": the chosen language translates the open windows and
    // is written to "lngpar.ini"; nothing while no language is chosen.
    void BtnSetLanguageClick();
    // "edit language file": shows the language editor.
    void BtnEditLanguageClick();

    // ---- view options (fflotar_view.cpp) ------------------------------------
    // The three layer ticks of par := the toggles cn, cz, cp; the map redraws.
    void SetLayerSwitches();
    // The reverse: the toggles := the ticks; lcas := "<day> ob <from> do <to>".
    void UpdateTimeCaption();
    // lcas alone, in the current language.
    void ShowTimeCaption();
    void CnClick();
    // Switching on shows the selected device with its history.
    void czClick();
    // Switching on also starts the stops worker.
    void cpClick();
    // Open the label popups at the mouse cursor.
    void spClick();
    void zpClick();
    void ppClick();
    // An item of a label popup chosen: the popup's Tag := index, the button
    // shows it, the map redraws.
    void LabelChoiceClick(QMenu *popup, int index);
    // The caption of sp, zp, pp := the popup item at the popup's Tag.
    void ShowStateLabelChoice();
    void ShowHistoryLabelChoice();
    void ShowStopLabelChoice();
    // "določi čas": the history period dialog.
    void BtnzgodovinaClick();
    // "sledenje" (also slim): tracking on or off.
    void LMainBtnTrackingClick();
    // Run by fs after the restore: states ticked, today's history day.
    void fsRestorePlacement();

    // ---- navigation and chrome (fflotar_chrome.cpp) ---------------------------
    void LMenuDevicesClick();
    void LMenuMapClick();
    void LMenuReportsClick();
    void LMenuSettingsClick();
    void LMenuInfoClick();
    void ClearMenuBold();
    void HideStateControls();
    void ShowStateControls();
    void btnMinClick();
    // Maximizes (RestoreHeight := 30 pixels less than the screen's free
    // area) or makes the window normal again.
    void BtnMaxClick();
    // The window became active: refreshed unless a tool window asked to skip it.
    void FormActivate();
    // A wheel turn over the window: zooms the map when its viewer shows something.
    void FormMouseWheel(int notches);
    // Takes the docked map out into a window of its own.
    void LMainStopsDblClick();
    // Puts a floating map back into the map panel, as the first docking left
    // it (the reverse of LMainStopsDblClick); a docked map stays as it is.
    void DockFloatingMap();
    void LpageClick();
    void Dnevniksprpememb1Click();
    void dxButton5Click();
    void BtnLayersClick();
    // "alarmi": the alarm window.
    void BtnAlarmClick();
    void AdvGlassButton3Click();
    void BtnAdvancedClick();
    void BtnStevecClick();
    void btnSporocilaClick();
    // Switching on draws the chart from the charts window's rows first.
    void btngrafClick();
    // A tool window closed by itself: its toggle goes off (Tag 0, checkss).
    void ToolWindowClosed(chrome::PictureButton *toggle);
    // A restricted user (status "1") gets no device settings, no password
    // change and no group editor.
    void ApplyUserStatus();
    // The window is dragged only from Image3, lrefresh, lver, imlogo, Image1
    // and Image16 (or a part of them that lets the press through).
    bool IsDragArea(const QWidget *pressed) const;
    // Starts the window system's move of the window (tests replace it).
    std::function<bool()> StartWindowMove;

    // ---- track replay (fflotar_replay.cpp) --------------------------------------
    void SstartClick();
    void sstopClick();
    // Longer and shorter step delay (sinterval, 5 a click, 0 to 50).
    void supClick();
    void sdownClick();
    // The slider released: the replay goes to its position.
    void esimMouseUp();
    void tsimulacijaTimer();

    // ---- datasets -----------------------------------------------------------
    TClientDataSet *Cnaprave = nullptr;    // device states, one row per device
    TClientDataSet *cnap = nullptr;        // each poll reply
    TClientDataSet *cnapLst = nullptr;     // the first poll reply of the run
    TClientDataSet *Cusr = nullptr;        // the logged-in user's record
    TClientDataSet *LNG = nullptr;         // language table
    TClientDataSet *l = nullptr;           // language table import
    TClientDataSet *Czgodovina = nullptr;  // a whole day's history reply
    TClientDataSet *CZgodovinaAdd = nullptr; // newer history rows
    TClientDataSet *ClogPst = nullptr;     // stops reply of the shown day
    TClientDataSet *c1 = nullptr;          // day statistics reply
    TClientDataSet *ClogPst1 = nullptr;    // day statistics
    TClientDataSet *Clogpst2 = nullptr;    // stops report reply
    TClientDataSet *Clogpst2x = nullptr;   // stops report
    QString LngFileName;                   // where LNG is saved
    bool LngNotKept = false;               // lng.cds did not load nor could be kept aside: never saved over
    // "lng.cds cannot be read nor kept aside ...": the constant "lngnotkept".
    static QString LngNotKeptText();

    // ---- workers and channels ---------------------------------------------
    TBMDThread *t1 = nullptr; // device-state poll
    TBMDThread *t2 = nullptr; // history fetch
    TBMDThread *t3 = nullptr; // stops fetch
    TBMDThread *t4 = nullptr; // reports
    std::shared_ptr<remoting::ServiceLink> tcp1; // poll channel, message and kept interface
    std::shared_ptr<remoting::TcpChannel> tcp2, Ch3, ch4, ctrack;
    remoting::BinMessage bin2, Bin3, bin4, btrack;

    // ---- values and flags -----------------------------------------------
    MapPageState PageState;        // PageLoaded, MapRedraw, LatLngClass...
    bool DevicesLoaded = false;
    bool RefreshRequested = false;
    bool MapFitPending = false;
    bool HistoryStarted = false;
    bool StopDetailsReady = false;
    bool RestorePending = false;
    int RestoreHeight = 0;
    QString WindowStateText;       // [FLOTARSTATE] STATE as read at start
    QString SortField;
    QString SortOrder;
    QString DeviceFilter;          // condition of the user's devices (last poll)
    QByteArray PollReply;          // the poll's reply, consumed by Event1
    QString m_refreshTime;         // when the last poll's states arrived, as lrefresh shows it
    std::uint32_t T1StartTick = 0;
    std::uint32_t T2StartTick = 0;
    QString CurrentDeviceId;
    QString SelectedDeviceId;
    // The id of the device under Cnaprave's cursor; empty when the list is empty.
    QString DeviceUnderCursor() const;
    // Whole minutes of the staleness threshold.
    int StaleMinutes() const;

    // ---- device list grids (devicegrid.h, fflotar_grid.cpp) ----------------
    // A title click: sort by the field, the order flipping on every click;
    // the cursor stays on its device.
    void GridSelectTitleBtnClick(const QString &field);
    // A click in GridSelect: choose the device under the cursor.
    void GridSelectCellClick();
    // Up or Down released in GridSelect: choose the device, map flags untouched.
    void GridSelectKeyUp();
    void GridSelectExit(Qt::FocusReason reason);
    void GridSelectMouseWheel();
    void GridSelectMouseDown();
    // The device-state cursor moved or its row changed.
    void DnapraveDataChange();
    void PanelSelectCanResize(int width, int height);
    void escrChange(int position);
    void AsplitMoved();
    // Shows, places and sets the custom scroll bar of GridSelect.
    void setscr();
    // Follows the selected device: the cursor goes back to it and the map
    // redraws its states. (The history part is the history fetch's.)
    void ShowSelectedDevice();
    // A wheel turn over a device grid since the last mouse press in one.
    bool GridWheelUsed = false;

    // ---- history and stops fetch (fflotar_history.cpp) ---------------------
    // Shows the selected device with its history: history ticked, states
    // unticked, the cursor on SelectedDeviceId, then ShowSelectedDevice.
    void BtnPrikazClick();
    // While tracking: moves the window of par to the current device's latest
    // fix when that fix lies before it or on another day.
    void MoveTrackingWindow();
    // Decides between a whole day and an append and starts t2. A running
    // fetch for another device or day is cut off and the new one starts as
    // soon as it has ended.
    void StartHistoryFetch();
    // Completions (main thread) of the history and the stops worker.
    void Event2(HistoryRequest &request);
    void Event3(StopsRequest &request);
    // Hands the loaded history (the map's czg) to the map and the charts.
    void HistoryToChart();

    QString HistDevice;            // device of the last history request
    QString HistDescription;
    int HistNumber = 0;
    QString HistDay;               // zdatum at that request, "DD.MM.YYYY"
    QString HistFrom;              // newest loaded fix, "DD.MM.YYYY hh:mm:ss" (append start)
    bool AppendMode = false;       // the next fetch appends to the loaded day
    bool DeviceSwitched = false;   // another device was shown since the last fetch start
    // Device and start text of the last started history fetch.
    QString HistCaptionDevice, HistCaptionFrom;
    // The last successful stops computation (device, day, time).
    StopsCache Stops;
    std::shared_ptr<remoting::ServiceLink> HistoryLink; // tcp2/bin2 and its kept interface
    std::shared_ptr<remoting::ServiceLink> StopsLink;   // Ch3/Bin3 and its kept interface

    // ---- device parameters (fflotar_params.cpp) ----------------------------
    // Parses params and smsparams, given as one list of lines, into the
    // settings window's value (Fnaprava->Params).
    void ApplyDeviceParams(const QStringList &list);

    // ---- ad-hoc requests (adhocsql.h, fflotar_sql.cpp) ---------------------
    // A query or statement on a request of its own, to the user's server on
    // the configured port; the completion runs in the main thread (cs or
    // SqlR filled) and must not release the request. A failed query runs
    // failure when given, else nothing; a failed statement completes with
    // SqlR = the error text.
    void StartSqlQuery(const QString &sql, TBMDThread::SyncProc completion, SqlFailureProc failure = {});
    void StartSqlStatement(const QString &sql, TBMDThread::SyncProc completion);
    // Standard statement completions: a result other than "0" is shown as
    // "Exception: " + SqlR. StatementFinished then sets both statement-done
    // flags; DeleteFinished sets them in every case.
    void StatementFinished(TBMDThread *request);
    void DeleteFinished(TBMDThread *request);

    // ---- alarm query (alarmquery.h, fflotar_alarm.cpp) ---------------------
    // Asks for the latest input events of the devices with an alarm rule;
    // nothing when the alarm window has no rules.
    void CheckAlarms();
    // Its completion: matching events become rows of the alarm list.
    void AlarmRowsLoaded(TBMDThread *request);
    QString AlarmDeviceIds;        // quoted comma list of the last alarm query's devices

    // ---- device settings (fnaprava.h, fflotar_device.cpp) ------------------
    // The settings window's modal run; unset, the window is shown. True: the
    // user confirmed.
    static std::function<bool(TFnaprava *)> DeviceDialogRunner;
    // Fills the settings window from the current device, shows it and saves
    // a confirmed edit with one statement on Ch3; a saved edit starts a poll.
    void BtnSpremeniiClick();
    void EnableDeviceDialog();

    // ---- device groups (devicegroups.h, ffilters.h, fflotar_groups.cpp) -------
    // "urej. filtrov": the group editor shows the saved groups.
    void BtnFilterClick();
    // pfilter: the group menu at the mouse cursor.
    void pfilterClick();
    // An item of pfilters chosen: 0 "brez" shows every device, item i the
    // i-th group of the editor's list (the group the item stands for).
    void klikfilter(int item);
    // "filtriranje": lets the main timer dock the map window.
    void lfilterClick();
    QMenu *pfilters = nullptr;  // item 0 "brez", items 1 to 19 the groups
    bool GroupChosen = false;   // pfilter names a group; false: "brez"

    // ---- user profile and password (userprofile.h, fflotar_user.cpp) ---------
    // The password window's modal run (fill g1-g3, set its Tag); unset, the
    // window is shown.
    static std::function<void(TFgeslo *)> PasswordDialogRunner;
    // "potrdi spremembe": the profile fields of Cusr into the user table.
    void dxButton2Click();
    // "zamenjaj geslo": the password window, then the new password into the
    // user table (an empty one is refused: the login would refuse it).
    void BtnGesloClick();
    // Runs a statement on the user table: on ctrack at the default service
    // host (where that table lives), on a new interface kept as that
    // channel's. A result other than 0 is shown as refusal + the host + "
    // server: " + the result, and gives false. Main thread, waits for the
    // answer; errors (no connection) propagate.
    bool TrackStatement(const QString &sql, const QString &refusal);
    // A field of the user record changed here after the service took it.
    void SetUserField(const QString &field, const QString &value);
    remoting::IService0Ptr TrackService;      // ctrack's kept interface
    QGroupBox *GroupUser = nullptr;           // "Podatki o uporabniku"
    TDBEdit *EusrOpis = nullptr, *EusrNaslov = nullptr, *EusrPosta = nullptr, *EusrEmail = nullptr;
    TDBEdit *EusrUn = nullptr, *EusrKodanar = nullptr, *EusrPrtID = nullptr, *EusrNaprave = nullptr;
    chrome::GlassButton *BtnCommitChng = nullptr; // "potrdi spremembe"

    // ---- master data (masterdata.h, fflotar_master.cpp) ---------------------
    // Each dataset is refilled whole by its load. Edits of the four with a
    // before-post handler are written through to the service, except while a
    // refill runs (Tag 1); an insert is followed by a refill, which brings
    // the new row's id. A load with nothing to ask for sends nothing.
    TClientDataSet *CdriverList = nullptr;  // drivers
    TClientDataSet *Cvoziladat = nullptr;   // odometer readings (tip 1)
    TClientDataSet *CvoziladatG = nullptr;  // fuel fills (tip 2)
    TClientDataSet *Cpoih = nullptr;        // point-of-interest groups
    TClientDataSet *cpoi = nullptr;         // points of the current group
    TClientDataSet *csms = nullptr;         // the partner's bulk-SMS account
    TDataSetModel *dDriverList = nullptr, *dVoziladat = nullptr, *DvozilaDatG = nullptr;
    TDataSetModel *Dpoih = nullptr, *Dpoi = nullptr, *dsms = nullptr;
    void LoadDrivers();
    void LoadPartner();
    void LoadVehicleCounters();
    void LoadFuelEntries();
    void LoadPoiGroups();
    void LoadPois();
    void DriversLoaded(TBMDThread *request);
    void PartnerLoaded(TBMDThread *request);
    void CountersLoaded(TBMDThread *request);
    void FuelLoaded(TBMDThread *request);
    void PoiGroupsLoaded(TBMDThread *request);
    void PoisLoaded(TBMDThread *request);
    // Deletes of the current row on the server (StatementDone 0 until done).
    void DeleteCounterEntry();
    void DeleteFuelEntry();
    void DeletePoi();
    void CvoziladatBeforePost(DataSetState state);
    void CvoziladatGBeforePost(DataSetState state);
    void CpoihBeforePost(DataSetState state);
    void CpoiBeforePost(DataSetState state);
    // The stored group chosen in the groups' list (empty: none), which a new point joins.
    QString chosenPoiGroup() const;
    // The current driver's save; the list is reloaded once it has run.
    void UpdateDriver(const QString &description, const QString &emso, const QString &defaultDevice);
    // The 30 s refresh of the SMS account; not while the user edits it.
    void tsmsTimer();
    // "osveži" of the SMS account: the account as stored, typing dropped.
    void btnosveziClick();
    void btnpotrdiClick();
    void btnVozniParkClick();
    // Opens the current device's position in the outside web map.
    void googlelokacija1Click();
    // Sends a point file to the service (Ch3, synchronous); errors propagate.
    void UploadPoiFile(const QString &fileName);
    QTimer *tsms = nullptr;                  // 30000 ms: the SMS account again
    QGroupBox *GroupBulkSms = nullptr;       // "bulk SMS"
    TDBEdit *EprtID = nullptr, *EbulkState = nullptr, *EbulkTime = nullptr;
    TDBEdit *EsmsUN = nullptr, *EsmsPW = nullptr;
    chrome::GlassButton *btnosvezi = nullptr, *btnpotrdi = nullptr, *btnVozniPark = nullptr;
    QMenu *PopupMenu1 = nullptr;             // GridSelect's context menu
    QAction *googlelokacija1 = nullptr;

    // ---- controls (created and named in fflotar_layout.cpp) ----------------------
    QTimer *Timer = nullptr;              // main timer, 5000 ms
    QTimer *timerMasterDetail = nullptr;  // 200 ms
    // Top strip: Panel13 (logo, branding, refresh, version) and Panel10 (the
    // window buttons on the picture Image1).
    QFrame *Panel13 = nullptr;
    QFrame *Panel10 = nullptr;
    QLabel *imlogo = nullptr;
    QLabel *Llogo = nullptr;
    QLabel *Lpartner = nullptr, *Laddress = nullptr, *Lpost = nullptr, *Lcountry = nullptr;
    QLabel *Lpage = nullptr;              // the partner's web page (a link)
    QLabel *lver = nullptr;
    QLabel *lrefresh = nullptr;
    QFrame *Image1 = nullptr;             // the picture under the window buttons
    chrome::PictureButton *btnMin = nullptr;
    chrome::PictureButton *BtnMax = nullptr;
    chrome::PictureButton *btnclose = nullptr;
    // Menu strip: the picture Image3 with the five page labels and the group filter.
    QFrame *Image3 = nullptr;
    chrome::ClickLabel *LMenuDevices = nullptr, *LMenuMap = nullptr, *LMenuReports = nullptr,
                       *LMenuSettings = nullptr, *LMenuInfo = nullptr;
    chrome::ClickLabel *lfilter = nullptr; // "filtriranje"
    chrome::PictureButton *pfilter = nullptr; // the chosen group, "brez"
    // Pages (the page control's own tabs are hidden).
    QTabWidget *PageControl = nullptr;
    QWidget *TabNaprave = nullptr;
    QWidget *TabMap = nullptr;
    QWidget *TabPostanki = nullptr;
    QWidget *Tabnastavitve = nullptr;
    QWidget *TabInfo = nullptr;
    // Map tab: layer toggles (Tag 1 on), their labels and label buttons.
    chrome::ToggleImage *cn = nullptr, *cz = nullptr, *cp = nullptr;
    chrome::ClickLabel *LMainState = nullptr, *LMainHistory = nullptr, *LMainStops = nullptr;
    chrome::PictureButton *sp = nullptr, *zp = nullptr, *pp = nullptr;
    QMenu *pstanje = nullptr, *popzgodovina = nullptr, *poppostanki = nullptr; // label popups (Tag)
    chrome::PictureButton *lcas = nullptr;           // the history day and time window
    chrome::PictureButton *LMainBtnTimeDef = nullptr; // "določi čas"
    chrome::PictureButton *LMainBtnTracking = nullptr; // "sledenje", Tag 1: tracking on
    chrome::PictureButton *slim = nullptr;           // inside it: disabled picture on, down picture off
    // Replay.
    chrome::PictureButton *btnsimulacija = nullptr;  // the frame of the replay controls
    chrome::PictureButton *sstart = nullptr;         // Tag 1 while running
    chrome::PictureButton *sstop = nullptr, *sdown = nullptr, *sup = nullptr;
    QLabel *sinterval = nullptr;                     // step delay in 10 ms
    QSlider *esim = nullptr;                         // replay position
    QTimer *tsimulacija = nullptr;                   // replay tick, 100 ms at first
    QLabel *ltime = nullptr;                         // time of the replay row (double click: undock)
    // Tool-window toggles (Tag 1: the window is shown) and their labels.
    chrome::PictureButton *BtnStevec = nullptr, *btnSporocila = nullptr, *btngraf = nullptr;
    QLabel *LMainCounter = nullptr, *LMainMessages = nullptr, *LMainChart = nullptr;
    QSplitter *MapSplitter = nullptr;
    QFrame *PanelSelect = nullptr;
    TDeviceGrid *GridSelect = nullptr;
    QFrame *paneltopgrid = nullptr;
    QScrollBar *escr = nullptr;           // GridSelect's own scroll bar, upside down
    QFrame *PanelMap = nullptr;
    TDeviceGrid *RXGridnaprave = nullptr;
    TDataSetModel *Dnaprave = nullptr;
    TDataSetModel *DnapraveAll = nullptr;
    TDeviceSelector *EnapravaSelect = nullptr;
    QCheckBox *Conline = nullptr;         // hidden "ON LINE": the map takes device states while ticked
    QLineEdit *Efocus = nullptr;          // zero-width focus sink on the map tab's strip
    QLabel *pnaprave = nullptr;           // busy indicator of the poll and the stops fetch
    QWidget *pzgodovina = nullptr;        // busy indicator of the history fetch
    QLabel *lhist = nullptr;              // caption of the history fetch (double click: undock)
    // Reports page (the stops tab's own controls are with its routines).
    QLabel *Eidnaprava = nullptr;
    QLabel *lopis = nullptr;
    chrome::GlassButton *BtnAdvanced = nullptr;
    QLabel *Image16 = nullptr;
    // Settings page.
    QDoubleSpinBox *Cmirovanje = nullptr;
    QLineEdit *EwanIP = nullptr;
    QLineEdit *ElocalIp = nullptr;
    QCheckBox *CAbroad = nullptr;
    QLabel *LSetStale = nullptr, *LSetWanIp = nullptr, *LSetLocalIp = nullptr, *LSetAbroad = nullptr;
    // The group "Language": "Language selection", the languages of
    // "lngpar.ini" (item i is the code "LNG" + i) and the two buttons.
    QGroupBox *GroupLanguage = nullptr;
    QLabel *LSetLanguage = nullptr;
    QComboBox *Elanguage = nullptr;
    chrome::GlassButton *BtnSetLanguage = nullptr, *BtnEditLanguage = nullptr;
    chrome::GlassButton *BtnUpgrade = nullptr, *BtnLayers = nullptr, *AdvGlassButton3 = nullptr,
                        *BtnSetDevice = nullptr, *BtnFIlters = nullptr, *BtnPwChange = nullptr,
                        *BtnNews = nullptr, *BtnAlarm = nullptr;
    // Information page: the maker's web pages (flotar.conf [Links] InfoWeb1, InfoWeb2).
    chrome::ClickLabel *LInfoWeb1 = nullptr, *LInfoWeb2 = nullptr;
    TParamCheckList par;
    TFormStorage fs;
    std::unique_ptr<IniFile> LngPar;      // "lngpar.ini", kept open for the language switch
    // BtnMax: 0 hovered and 1 idle while not normal (restore), 2 hovered and
    // 3 idle while normal (maximize).
    QPixmap ImageList1[4];
    // Image lists of the tool toggles (off, on) and of sstart (idle, running).
    chrome::PictureSet checkss, checkss1, istart, ipause;
    QIcon SelectorImages[2];              // selectors: 0 stale, 1 fresh
    // State icons: 0 stale, 1 fresh, 2 stale and 3 fresh on the highlighted row.
    std::array<QPixmap, 4> imglist;

    // ---- stops, trips and day-statistics report (fflotar_report.cpp) --------
    // The report device chosen in EnapravaSelect: its id and description.
    void EnapravaSelectChange();
    // One device over epod..epdo (mode "0"); all devices on pdat (modes "1", "2").
    void BtnpostankiClick();
    void BtnShowDateClick();
    // The worker's completion (main thread).
    void Event4(ReportRequest &request);
    void cpoClick();
    void curniClick();
    void conlyprintClick();
    // Prepares the printed report and writes its PDF, HTML and Excel copies
    // into the temp folder when anything changed since the last time.
    void btntiskajClick();
    // The file buttons: prepare and write again, then open the file written
    // or tell why there is none.
    void writeAndOpenReportFile(const QString TFflotar::*written, const QString TFflotar::*fault);
    void BtnPrintreportClick();
    void btntpdfClick();
    void btnxlsClick();
    void btnhtmClick();
    // Keeps the stops grid on the day under the day grid's cursor.
    void timerMasterDetailTimer();
    void FilterStopDetails();
    // The report's row events of dlogpst: the day row and its hours follow the stop.
    void dlogpstFirst();
    void dlogpstNext();
    void BtnPrintDevicesClick();
    // The hourly-profile picture of the current day row.
    void ShowHourlyProfile();
    // Why there is no picture, in its place (never another day's picture).
    void ShowHourlyPictureFault(const QString &text);
    // Names the stops without a location through the map (when CAbroad is ticked).
    void GeocodeForeignStops();
    // "zahtevaj preračun": asks the service, synchronously and on a channel
    // of its own, to drop the day statistics of the day row under the cursor
    // so that they are computed again.
    void MenuItem1Click();
    // "obdobje": the period profile of epod..epdo.
    void btnPeriodClick();
    // The report designer on "porociloSI.fr3" of the program folder.
    void LreportStateDriveDblClick();

    QString ReportMode = QStringLiteral("0");       // what t4 does next
    QString ReportAllDevices = QStringLiteral("0"); // the loaded tables are of all devices
    QString RecomputeDevice;                        // the device of the running mode "1" run
    bool ReportChanged = false;                     // the next print prepares again
    bool ReportPreview = false;                     // the next preparation is shown
    QString StopDetailsDayId;                       // the day row the stops grid shows
    TClientDataSet *c = nullptr;                    // hourly rows
    std::shared_ptr<remoting::ServiceLink> ReportLink; // ch4/bin4 and its kept interface
    std::shared_ptr<remoting::ServiceLink> RecomputeLink; // the recomputation request's own channel
    std::unique_ptr<report::Report> reppst;         // the stops report
    std::unique_ptr<report::Report> rep;            // the device list and the special reports
    std::unique_ptr<report::Report> report2;        // the hourly profile picture
    QString HourlyProfileFault;                     // its template's fault, told last
    QString StopsReadFault;                         // why the last one-device run loaded nothing
    QString ExportPdf, ExportHtm, ExportXls;        // the files the last preparation wrote (empty: none)
    QString ExportPdfFault, ExportHtmFault, ExportXlsFault; // why it did not write one
    QPointer<report::ReportPreview> PreviewWindow;  // the preview shown last
    QSplitter *ReportSplitter = nullptr;
    QFrame *PanelGridPostanki = nullptr;
    QDateEdit *epod = nullptr, *epdo = nullptr, *pdat = nullptr;
    chrome::ToggleImage *cpo = nullptr, *curni = nullptr, *conlyprint = nullptr;
    QPushButton *BtnRepDevice = nullptr, *BtnRepDate = nullptr, *BtnShowprint = nullptr, *BtnPrintDevices = nullptr;
    QToolButton *btntpdf = nullptr, *btnxls = nullptr, *btnhtm = nullptr;
    chrome::BusySpinner *ppost = nullptr, *ppost1 = nullptr;
    QLabel *lpostid = nullptr;
    QLabel *lerr = nullptr;
    TDataGrid *RxGridpostanki = nullptr;   // day statistics
    TDataGrid *Rxgridpostankip = nullptr;  // stops and trips of the chosen day
    QLabel *iurni = nullptr;               // hourly profile picture
    QPushButton *btnPeriod = nullptr;
    QMenu *popreport = nullptr;            // the day grid's popup
    QAction *MenuItem1 = nullptr;          // "zahtevaj preračun"
    chrome::ClickLabel *LreportStateDrive = nullptr; // "postanki/vožnje" (double click: the designer)
    QPointer<QWidget> DesignerWindow;      // the report designer shown last

    // Side panel widths (kept here: a hidden window has no laid-out sizes).
    int PanelSelectWidth() const { return m_panelSelectWidth; }
    void SetPanelSelectWidth(int w);
    int PanelGridPostankiWidth() const { return m_panelGridPostankiWidth; }
    void SetPanelGridPostankiWidth(int w);
    // BtnMax's idle picture for the window state (3 normal, 1 otherwise).
    void RefreshBtnMax();

signals:
    // The user chose a device (grid click or arrow key); the map follows it.
    void DeviceSelected(const QString &id);
    // The device-state cursor is on another device or its row changed;
    // location is kraj1 + ", " + kraj2 of that row (the map's location label).
    void CurrentDeviceChanged(const QString &id, const QString &location);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Width of the sizing frame around the borderless window.
    static constexpr int kFrameMargin = 5;
    void buildLayout();
    void buildTopStrip(QVBoxLayout *root);
    QWidget *buildMenuStrip();
    void buildMapPage();
    void buildMapStrip(QVBoxLayout *page);
    void buildReportsPage();
    void buildReportTab(QVBoxLayout *page);
    void buildSettingsPage();
    void buildUserGroup(QWidget *page);
    void buildGroupMenu();
    // The caption of the group menu's item 0 without its accelerator mark.
    QString noGroupCaption() const;
    void buildInfoPage();
    void buildLabelPopups();
    void makePictures();
    void menuClick(chrome::ClickLabel *entry, QWidget *page, bool filterShown, bool stateShown);
    void toolToggle(chrome::PictureButton *toggle, QWidget *window);
    // A picture of the program folder, when there is one, on the map's
    // dock button.
    void SetScreenButtonPicture(const QString &file);
    void openWebLink(const QString &caption);
    void showLabelChoice(QMenu *popup, chrome::PictureButton *button);
    void redrawMap();
    int replayDelay() const;
    void setupReportWorker();
    void showReport(const report::PreparedReport &prepared);
    void setupDatasets();
    void setupDeviceSettings();
    void setupMasterData();
    using MasterLoad = void (TFflotar::*)();
    // Refills target with the request's rows, the cursor kept on the user's
    // row (relocate); while the user edits the list, or a write of it runs,
    // the refill is held back and its load asked again once that ends.
    void refill(TClientDataSet *target, TBMDThread *request, bool tagged, bool relocate, MasterLoad load);
    bool refillWaits(TClientDataSet *target) const;
    void holdRefill(TClientDataSet *target, MasterLoad load);
    void releaseRefill(TClientDataSet *target);
    // Starts the write of target's row; an insert, once it has run, reloads
    // the list, so that the new row gets the id its next edit needs.
    void startWrite(TClientDataSet *target, const QString &sql, DataSetState state, MasterLoad reload);
    // A write of the list's row ended (a held refill waits for it).
    void writeEnded(TClientDataSet *target, MasterLoad reload, bool reloadNow);
    QHash<TClientDataSet *, MasterLoad> m_heldRefills;
    QHash<TClientDataSet *, int> m_writesRunning;
    // A row inserted into the list and not yet found by its refill.
    QHash<TClientDataSet *, InsertedRow> m_insertedRows;
    SqlFailureProc loadFailure(bool *told = nullptr);
    bool m_partnerFailTold = false; // the account's load failed and was said
    void setupWorkers();
    void setupHistoryFetch();
    void startHistoryWorker();
    void setupStorage();
    void showError(const QString &title, const QString &message, const QString &key, bool beforeEnd = false);
    bool runLogin();
    bool runUpdate();
    void readLanguageChoice();
    void importLanguageTable();
    void setLanguageHooks();
    void translateWindow(QWidget *window, const std::vector<LngPass> &passes);
    // The device lists' columns at their default widths: room for their
    // titles in every language of the table.
    void giveTitlesRoom();
    void restoreSort();
    void setupDeviceGrids();
    void mergeDevices();
    void loadHistoryRows(bool whole);
    void loadDayStatistics();
    void loadReportStops();
    Qt::Edges edgesAt(const QPoint &pos) const;

    int m_panelSelectWidth = 180;
    int m_panelGridPostankiWidth = 180;
    bool m_appHookInstalled = false;
    bool m_fsRestored = false;
    bool m_languageHooks = false; // the language hooks are this window's
    std::shared_ptr<HistoryRequest> m_historyRunning; // request of the running t2 worker
    bool m_historyRestart = false;                    // start t2 again once the running worker has ended
    // True (and the user told, once per day) when the day cannot go into
    // the history and stops queries' two-digit-year text.
    bool refuseQueryDay(const QDate &day);
    QDate m_refusedDay;
    Qt::WindowStates m_lastState;
    int m_wheelDelta = 0; // wheel turn over the window not yet a whole notch
};

} // namespace flotar
