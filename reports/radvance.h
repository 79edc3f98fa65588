#pragma once
// The special-reports window "posebna poročila": analyses of the service's
// history tables (stops near a place or position, by driver, duration, top
// speed and time of day; the temperature log; input events; GPS rows with a
// large distance; weekly activity per driver) on the query worker t3, and
// the two service-computed analyses, machine efficiency (t1) and
// digital-input periods (t2). Six results print through report templates;
// a label of each tab opens the same report in the designer.
//
// The statements, the workers' bodies and the completions are plain
// functions (analysisqueries.h, machineintervals.h, analysisprint.h); this
// window captures its controls' values when a worker starts and hands the
// replies to its datasets. A press on a button whose worker runs cancels
// that run; the next press starts anew.
#include "analysisprint.h"
#include "bmdthread.h"
#include "fieldrule.h"
#include "formstorage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace flotar {

namespace chrome {
class BusySpinner;
class ClickLabel;
class GlassButton;
class RadioGroup;
} // namespace chrome
namespace remoting {
struct ServiceLink;
}
namespace report {
class ReportDesigner;
class ReportPreview;
} // namespace report

class TClientDataSet;
class TDataGrid;
class TDBLookupCombo;
class TiEcl;
class TToolStrip;
struct AnalysisInput;
struct AnalysisRequest;
struct IntervalRequest;

class Tradvance : public QWidget
{
    Q_OBJECT
public:
    // Needs the main window (Fflotar): its device and driver lists, its
    // report engine and its packet loader.
    explicit Tradvance(QWidget *parent = nullptr);
    ~Tradvance() override;

    // The map's "search stops at this position": the position field takes
    // "lat;lon" (four decimals), the place field is emptied, the stops near
    // a place tab comes up and the window shows.
    void ShowAtPosition(double lat, double lon);

    // ---- analysis tabs (t3) ---------------------------------------------------------------
    void btnpostClick();          // "00" stops near the place or position
    void BtnPost1Click();         // "01" stops of a driver
    void AdvGlassButton5Click();  // "03" stops by duration
    void AdvGlassButton6Click();  // "04" stops by top speed
    void AdvGlassButton8Click();  // "05" stops by the time of day they end
    void AdvGlassButton9Click();  // "06" weekly activity of RxLookupEdit1's driver's default device
    void AdvGlassButton10Click(); // "07" temperature log
    void AdvGlassButton11Click(); // "08" input events
    void AdvGlassButton12Click(); // "22" GPS rows with a large distance
    void SynchroEvent3(AnalysisRequest &request);
    // Names the driver stops without a place through the map, when the main
    // window's CAbroad is ticked.
    void GeocodeDriverStops();

    // ---- efficiency (t1) and digital inputs (t2) ------------------------------------------
    void BtnCalcShowClick();      // "0" compute and show
    void BtnShowClick();          // "1" show
    void AdvGlassButton2Click();  // "00" compute and show
    void AdvGlassButton1Click();  // "11" show
    void SynchroEvent4(IntervalRequest &request);
    void SynchroEvent5(IntervalRequest &request);
    // The device under the main window's device-list cursor becomes the
    // digital-input device; the input choices take its input names.
    void ShowDeviceInputs();

    // ---- printing ---------------------------------------------------------------------------
    // The report in the preview, or (design) in the designer. A template file
    // that does not exist is named in a message; the designer then starts an
    // empty template under that name.
    void PrintSpecialReport(SpecialReport report, bool design);
    void BtnNatisniClick() { PrintSpecialReport(SpecialReport::Efficiency, false); }
    void AdvGlassButton3Click() { PrintSpecialReport(SpecialReport::DigitalInputs, false); }
    void AdvGlassButton4Click() { PrintSpecialReport(SpecialReport::StopsNearPlace, false); }
    void BtnPrintWeekClick() { PrintSpecialReport(SpecialReport::WeeklyActivity, false); }
    void AdvGlassButton13Click() { PrintSpecialReport(SpecialReport::Temperature, false); }
    void Stopdrivers() { PrintSpecialReport(SpecialReport::DriverStops, false); }
    void Label3DblClick() { PrintSpecialReport(SpecialReport::Efficiency, true); }
    void Label7DblClick() { PrintSpecialReport(SpecialReport::DigitalInputs, true); }
    void Label14DblClick() { PrintSpecialReport(SpecialReport::StopsNearPlace, true); }
    void Label30DblClick() { PrintSpecialReport(SpecialReport::WeeklyActivity, true); }
    void Label38DblClick() { PrintSpecialReport(SpecialReport::Temperature, true); }
    void Label17Click() { PrintSpecialReport(SpecialReport::DriverStops, true); }
    QPointer<report::ReportPreview> PreviewWindow;
    QPointer<report::ReportDesigner> DesignerWindow;

    // The device groups the group pick list offers (skupina, ids).
    TClientDataSet *GroupDataSet();
    // The ids of the group chosen in efilters; empty when none.
    QString GroupIds();
    // A group chosen in efilters, or cfilter ticked: the main window's copy
    // of the first device list (cnapLst) is filtered to the group's devices;
    // cfilter unticked clears that filter.
    void efiltersCloseUp();
    void cfilterClick();
    // The default device of the driver the pick list shows (each driver tab
    // has its own); empty when the driver list has no such driver.
    QString DriverDevice(const TDBLookupCombo *pick) const;
    // What the efficiency pick list shows until a device is chosen; it names none.
    static inline const QString EfficiencyPlaceholder = QStringLiteral("Izbor naprave");
    // The efficiency device: the text of EidSelect; the placeholder counts as none.
    QString EfficiencyDevice() const;
    // The analyses' values as the window holds them now.
    AnalysisInput CaptureAnalysis(const QString &mode);
    // The rules of the driver and group pick lists (the other fields:
    // AnalysisRule, the Interval... rules, rules::ShortDate(), rules::ListedDevice()).
    // A driver of the main window's driver list.
    static const FieldRule &DriverRule();
    // A group of the user's device groups, or none.
    static const FieldRule &GroupRule();
    // The fields an analysis of the mode reads (the device and the group only
    // while their boxes are ticked).
    QList<QWidget *> AnalysisEditors(const QString &mode) const;
    bool SaveStorage();

    // The mode of the request last started (each worker takes its own copy).
    QString QueryMode;

    // ---- workers --------------------------------------------------------------------------
    TBMDThread *t1 = nullptr; // efficiency
    TBMDThread *t2 = nullptr; // digital inputs
    TBMDThread *t3 = nullptr; // analyses
    std::shared_ptr<remoting::ServiceLink> tcp1, tcp2, tcp3;
    TiEcl *iEcl = nullptr;

    // ---- datasets ---------------------------------------------------------------------------
    TClientDataSet *Cpst = nullptr; // every reply of t3, newest first
    TClientDataSet *Clogpst2x = nullptr, *Clogpst2x1 = nullptr, *Clogpst2x2 = nullptr, *Clogpst2x3 = nullptr,
                   *Clogpst2x4 = nullptr;
    TClientDataSet *ctemp = nullptr, *Cioevents = nullptr, *cds = nullptr, *ct = nullptr;
    TClientDataSet *cs = nullptr, *cs1 = nullptr; // efficiency shown, its reply
    TClientDataSet *inn = nullptr, *in1 = nullptr; // digital inputs shown, its reply (also printed)
    TClientDataSet *cgroups = nullptr;             // the device groups (skupina, ids)

    // ---- controls ----------------------------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QTabWidget *rrr = nullptr;
    QWidget *TabAnaliza = nullptr, *TabEfektivnost = nullptr, *TabDigital = nullptr, *TabVozniki = nullptr,
            *TabTeden = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabHitrost = nullptr, *TabTrajanje = nullptr, *TabLokacije = nullptr, *TabCasovna = nullptr,
            *TabTemperatura = nullptr, *TabDogodki = nullptr, *TabNeaktivne = nullptr;
    // The analysis strip.
    QDateEdit *epod = nullptr, *epdo = nullptr;
    QCheckBox *cfilter = nullptr, *Cusr = nullptr;
    TDBLookupCombo *efilters = nullptr, *Eiddevice = nullptr;
    chrome::BusySpinner *pin3 = nullptr;
    // Analysis tabs.
    QSpinBox *emaxhitrost = nullptr, *emaxhitrost1 = nullptr, *ptrajanje = nullptr, *ptrajanje1 = nullptr;
    QLineEdit *Elocation = nullptr, *Epos = nullptr;
    QSpinBox *eradius = nullptr;
    QTimeEdit *tod = nullptr, *tdo = nullptr;
    QSpinBox *uraod = nullptr, *urado = nullptr, *edt = nullptr, *eds = nullptr;
    QDoubleSpinBox *tempod = nullptr, *tempdo = nullptr;
    QComboBox *eevent = nullptr;
    chrome::GlassButton *AdvGlassButton6 = nullptr, *AdvGlassButton5 = nullptr, *btnpost = nullptr,
                        *AdvGlassButton4 = nullptr, *AdvGlassButton8 = nullptr, *AdvGlassButton10 = nullptr,
                        *AdvGlassButton13 = nullptr, *AdvGlassButton11 = nullptr, *AdvGlassButton12 = nullptr;
    chrome::ClickLabel *Label14 = nullptr, *Label38 = nullptr;
    TDataGrid *RxDBGrid6 = nullptr, *RxDBGrid5 = nullptr, *RxDBGrid3 = nullptr, *RxDBGrid7 = nullptr,
              *RxDBGrid9 = nullptr, *RxDBGrid10 = nullptr, *RxDBGrid11 = nullptr;
    // Efficiency.
    TDBLookupCombo *EidSelect = nullptr;
    QDateEdit *pdat = nullptr;
    QGroupBox *GroupParametri = nullptr;
    QSpinBox *Ez = nullptr, *en = nullptr;
    QDoubleSpinBox *Efact = nullptr;
    QCheckBox *eavg = nullptr;
    chrome::ClickLabel *Label3 = nullptr;
    chrome::GlassButton *BtnCalcShow = nullptr, *BtnShow = nullptr, *BtnNatisni = nullptr;
    chrome::BusySpinner *pzgodovina = nullptr;
    TDataGrid *RxDBGrid1 = nullptr;
    // Digital inputs.
    TDBLookupCombo *EidSelection = nullptr;
    QLineEdit *EidSelectInput = nullptr, *EidDescr = nullptr;
    QDateEdit *datDigit = nullptr;
    chrome::ClickLabel *Label7 = nullptr;
    chrome::RadioGroup *Einput = nullptr, *evr = nullptr;
    chrome::GlassButton *AdvGlassButton2 = nullptr, *AdvGlassButton1 = nullptr, *AdvGlassButton3 = nullptr;
    chrome::BusySpinner *pin = nullptr;
    TDataGrid *RxDBGrid2 = nullptr;
    // Stops by driver.
    TDBLookupCombo *Edriver = nullptr;
    QDateEdit *Epod1 = nullptr, *epdo1 = nullptr;
    chrome::ClickLabel *Label17 = nullptr;
    chrome::GlassButton *BtnPost1 = nullptr, *AdvGlassButton7 = nullptr;
    TDataGrid *RxDBGrid4 = nullptr;
    // Weekly activity.
    TDBLookupCombo *RxLookupEdit1 = nullptr;
    QSpinBox *etedod = nullptr, *eteddo = nullptr;
    chrome::ClickLabel *Label30 = nullptr;
    chrome::GlassButton *AdvGlassButton9 = nullptr, *BtnPrintWeek = nullptr;
    TDataGrid *RxDBGrid8 = nullptr;

    TFormStorage fsReportsAdv;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupDatasets();
    void buildLayout();
    QWidget *buildAnalysisTab();
    QWidget *buildEfficiencyTab();
    QWidget *buildDigitalTab();
    QWidget *buildDriverTab();
    QWidget *buildWeekTab();
    void setupGrids();
    void setupWorkers();
    void setupStorage();
    void startAnalysis(const QString &mode);
    // True when the worker ran: the press stopped it.
    bool cancelRunning(TBMDThread *worker, const std::shared_ptr<remoting::ServiceLink> &link);
    // The first of editors that breaks its rule is shown and named: true.
    bool refused(const QList<QWidget *> &editors);
    void bindRules();
    void runEfficiency(bool compute);
    void runDigitalInputs(bool compute);
    void showMessage(const QString &text);
    void tellFailure(TBMDExecuteThread *thread, const QString &error);
    SpecialReportInput printInput(SpecialReport report) const;
};

extern Tradvance *radvance;

} // namespace flotar
