#pragma once
// The charts window: a device's loaded day as four synchronised chart panes
// (a chosen value, the digital inputs and outputs, a second chosen value,
// analog input 2), the same rows in a record grid with a detail window
// (TFgraf), the exports (GPX, XML, a dataset file for an outside converter)
// and the custom reports.
//
// The rows live in cgraf, a copy of the map's history that the main window
// refreshes after every history reply (CopyHistory, then AppendChart); the
// chart is drawn from it by BuildChart and, in follow mode ("sledenje"),
// extended by AppendChart. The points themselves are in Chart (chartmodel.h),
// the panes in AdvChartView2 (chartview.h).
//
// Created hidden at start-up; the main window's chart button builds the chart
// and shows the window. Main thread only.
#include "chartmodel.h"
#include "datasetmodel.h"
#include "formstorage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace flotar {

class TChartView;
class TClientDataSet;
class TDataSetModel;

namespace report {
class Report;
class ReportDesigner;
class ReportPreview;
} // namespace report

namespace chrome {
class CloseButton;
class GlassButton;
class ToggleImage;
} // namespace chrome

// The parameter list of the device under the main window's device-state
// cursor, parsed as the settings window holds it (the defaults without one).
DeviceParams CurrentDeviceChartSettings();

class TFchart : public QWidget
{
    Q_OBJECT
public:
    explicit TFchart(QWidget *parent = nullptr);
    ~TFchart() override;

    // ---- chart --------------------------------------------------------------
    // Draws the whole chart from ds (always cgraf); over a closed dataset
    // only the message "prikaz grafa je mogoče pri pregledovanju zgodovine ...".
    void BuildChart(TClientDataSet *ds);
    // In follow mode: the rows after LastTime, or a build when the rows are
    // another device's or LastTime is gone. Otherwise nothing.
    void AppendChart(TClientDataSet *ds);
    // cgraf := a copy of source's rows (Tag 1 meanwhile), then AppendChart,
    // and the cursor back on the row it was on (by ID).
    void CopyHistory(const TClientDataSet &source);
    static QString Cgraf1Field(int index) { return Cgraf1FieldName(index); }
    static QString Cgraf3Field(int index) { return Cgraf3FieldName(index); }

    QString LastDevice() const { return Chart.LastDevice; }
    qint64 LastTime() const { return Chart.LastTime; } // naive ms since 30.12.1899
    int GapPoints() const { return Chart.GapPoints; }
    bool SelectorLegends = false;
    QString ProgramFolder;          // the program folder, ending with "/"

    // ---- handlers -----------------------------------------------------------
    void Button1Click();            // "prikaži": legends from the selectors, build
    void BtnpovpClick();            // "povprečenje"
    void cupdateClick();            // "sledenje"
    void btndataClick();            // "podatki": the record-detail window
    // A point of pane 0's first series clicked: its time as the top panel's
    // caption and, unless cgraf is being refilled, the cursor on that row.
    void AdvChartView2SerieMouseUp(int pointIndex);
    void Properties1Click();        // "lastnosti": pane heights and legends

    // ---- exports and custom reports -------------------------------------------
    void FillReportCombo();
    // The list's navigator: a new row, delete (written to the list file at
    // once), post the edits "opis" and "datoteka" into the row, cancel.
    enum NavigatorButton { NavAdd, NavDelete, NavPost, NavCancel };
    void creportNavigate(NavigatorButton button);
    void creportAfterPost();
    void EzRgnBtn1Click();          // "uredi": the template of the current row in the designer
    void EzRgnBtn8Click();          // "izpis": the chosen report in the preview
    void BtnIzvozClick();           // "izvoz": "exp.cds" and "exp.exe"
    void AdvGlassButton2Click();    // "shrani v XML": "data.xml"
    void BtnGPXClick();             // "shrani v GPX"
    // The file name last written by BtnGPXClick.
    QString GpxTrackFile;
    // The record grid's columns in the order the user sees them.
    QList<TDataSetModel::Column> GridColumns() const;

    // The report of "izpis" and "uredi": the template with the datasets rdata
    // (cgraf, the charted rows) and rusr (the main window's user record).
    std::unique_ptr<report::Report> datarep;
    QPointer<report::ReportPreview> PreviewWindow;   // the preview shown last
    QPointer<report::ReportDesigner> DesignerWindow; // the designer opened last
    // The outside converter's start; unset, QProcess::startDetached.
    static std::function<bool(const QString &program, const QStringList &args, const QString &folder)> StartProgram;

    // ---- data -----------------------------------------------------------------
    TClientDataSet *cgraf = nullptr;    // the charted history, by CAS (index "1")
    TClientDataSet *creport = nullptr;  // custom reports
    ChartModel Chart;

    // ---- controls -------------------------------------------------------------
    QLabel *Lcaption = nullptr;         // "pregled zgodovine in grafi"
    QLabel *Panel1 = nullptr;           // top panel: the clicked point's time
    chrome::ToggleImage *btndata = nullptr, *cupdate = nullptr, *Btnpovp = nullptr;
    QComboBox *cgraf1 = nullptr, *cgraf3 = nullptr;
    chrome::GlassButton *Button1 = nullptr;
    QToolButton *BtnHide = nullptr, *BtnMin = nullptr, *BtnMax = nullptr;
    chrome::CloseButton *btnclose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    TChartView *AdvChartView2 = nullptr;
    QTableView *griddata = nullptr;
    TDataSetModel *dgraf = nullptr;
    QComboBox *Ereports = nullptr;
    chrome::GlassButton *EzRgnBtn8 = nullptr, *BtnIzvoz = nullptr, *AdvGlassButton2 = nullptr, *BtnGPX = nullptr;
    QTableView *gridreports = nullptr;
    QLineEdit *eopis = nullptr, *edatoteka = nullptr;
    chrome::GlassButton *EzRgnBtn1 = nullptr;
    TFormStorage fs;

signals:
    // The window was hidden or closed (the main window's chart button follows).
    void hidden();

protected:
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildTopStrip();
    QWidget *buildDataTab();
    QWidget *buildReportsTab();
    void setupStorage();
    // "reports/reports.xml"; an unreadable one is copied aside as ".bak" and
    // reported, and the list starts empty. One that could not be copied is
    // never written over (ReportListNotKept).
    void loadCustomReports();
    // StoreCustomReports, its failure told; nothing over a list not kept aside.
    void storeCustomReports(const QString &datoteka);
    bool ReportListNotKept = false;
    ChartInput chartInput() const;
    void showMessage(const QString &text) const;
    void showReportRow();
    void BtnMaxClick();
    void refreshBtnMax();
    // datarep emptied, loaded from file (nothing for a missing file) and bound;
    // fault (when given) tells why a file that is there did not load.
    bool loadReport(const QString &file, QString *fault);
};

extern TFchart *Fchart;

// The record grid's columns: every field of the history with the title that
// the history query window also offers for its conditions (a field without
// a title of its own shows its name).
QList<TDataSetModel::Column> ChartGridColumns();

} // namespace flotar
