#pragma once
// Fleet book ("vozni park"): the odometer readings and fuel fills of the
// user's vehicles, edited in place in the main window's lists Cvoziladat and
// CvoziladatG (their writes and deletes reach the service through the main
// window's master data), and one vehicle's fuel-consumption overview over a
// period, merged into Ccons from two ad-hoc queries (fleetbook.h) and
// printed as "cons.fr3", or with the layout built into the program when the
// program folder has no such template.
//
// Timer1 (50 ms, from creation) reloads both lists once a statement someone
// waits for has finished (StatementDone / StatementDoneFuel at 1).
#include "formstorage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QTabWidget;
class QTimer;

namespace flotar {

namespace chrome {
class BusySpinner;
class GlassButton;
} // namespace chrome
namespace report {
class Report;
class ReportPreview;
} // namespace report

class TBMDThread;
class TClientDataSet;
class TDataGrid;
class TDeviceSelector;
class TEditGrid;
class TFflotar;
class TToolStrip;

class TfCounter : public QWidget
{
    Q_OBJECT
public:
    // Binds to the main window's lists (Fflotar must exist).
    explicit TfCounter(QWidget *parent = nullptr);
    ~TfCounter() override;

    // ---- handlers ----------------------------------------------------------
    void btnAddClick();          // "osveži" (števci)
    void btnFuelClick();         // "osveži" (gorivo)
    void AdvGlassButton2Click(); // "nov" (števci)
    void AdvGlassButton7Click(); // "nov" (gorivo)
    void AdvGlassButton3Click(); // "uredi"
    void AdvGlassButton8Click();
    void AdvGlassButton4Click(); // "potrdi"
    void AdvGlassButton9Click();
    void AdvGlassButton1Click(); // "briši"
    void AdvGlassButton6Click();
    void Timer1Timer();
    // The pick lists of both grids' uporabnik columns and the vehicle combo.
    void FormActivate();
    void Enapravas1Change();
    // "prikaži": the consumption overview of eid1 from epod1 to epdo1.
    void BtnShow1Click();
    // The two completions (main thread), in either order.
    void MergeDayStatus(TBMDThread *request);
    void MergeFuelFills(TBMDThread *request);
    // "natisni".
    void AdvGlassButton5Click();
    bool SaveStorage();

    // ---- data --------------------------------------------------------------
    TClientDataSet *Ccons = nullptr;
    std::unique_ptr<report::Report> rep; // "rcons" over Ccons, "rusr" over the user record
    QPointer<report::ReportPreview> PreviewWindow; // the preview shown last
    TFormStorage fs;

    // ---- controls ----------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabCounters = nullptr, *TabFuel = nullptr, *TabConsumption = nullptr;
    TEditGrid *grdiEvents = nullptr;
    TEditGrid *gridFuel = nullptr;
    chrome::GlassButton *btnAdd = nullptr, *AdvGlassButton1 = nullptr, *AdvGlassButton2 = nullptr,
                        *AdvGlassButton3 = nullptr, *AdvGlassButton4 = nullptr;
    chrome::GlassButton *btnFuel = nullptr, *AdvGlassButton6 = nullptr, *AdvGlassButton7 = nullptr,
                        *AdvGlassButton8 = nullptr, *AdvGlassButton9 = nullptr;
    QDateEdit *epod1 = nullptr, *epdo1 = nullptr;
    TDeviceSelector *Enapravas1 = nullptr;
    QLabel *eid1 = nullptr;
    chrome::GlassButton *BtnShow1 = nullptr, *AdvGlassButton5 = nullptr;
    chrome::BusySpinner *pe = nullptr;
    QLabel *lerr = nullptr; // why the overview is not whole (hidden while it is)
    TDataGrid *RxDBGrid1 = nullptr;
    // The totals strip: one value label per total, under its caption.
    QLabel *Lst = nullptr, *Lsgorivo = nullptr, *Lspot1 = nullptr, *Lspot2 = nullptr, *Lspot1r = nullptr,
           *Lspot3 = nullptr, *Lsporaba = nullptr, *Lsporabalit = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildListTab(const char *name, TEditGrid **grid, TClientDataSet *ds,
                          std::initializer_list<chrome::GlassButton **> buttons);
    QWidget *buildConsumptionTab();
    void setupStorage();
    void showTotals();
    void startEdit(TEditGrid *grid, bool append);
    void confirm(TEditGrid *grid);
    // "briši": the server delete of the current row (a row not stored yet is dropped).
    void deleteRow(TEditGrid *grid, void (TFflotar::*serverDelete)());
    // The overview lacks a half that could not be read: said in lerr, and not printed.
    void markOverviewFailed(const QString &fault);
    int m_overviewRun = 0; // the "prikaži" whose replies are merged
    QString m_overviewFault;
    bool m_storageRestored = false;
    bool m_storageSaved = false;
};

extern TfCounter *fCounter;

} // namespace flotar
