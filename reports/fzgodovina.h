#pragma once
// The history period dialog: the day (calendar zdatum, the days with
// recorded driving in bold), the time window of that day (zuraod, zurado in
// the group "Čas") with two quick ranges in the group "Hitri izbor" (bod:
// from QuickFrom to the end of the day, bdo: the whole day), and extra
// conditions on the history rows (digital inputs, up to three conditions on
// columns of the charts window's record grid). The main window fills it,
// shows it modally and, when "prikaži" (EzRgnBtn8) closed it with OK (modal
// result 1), takes the day and the times back; the hide button closes it
// without OK. The map appends ExtraCondition to the time filter of the
// history rows.
//
// Every showing asks the service for the device's days with data on the
// window's own worker t2 (its own channel, no read time-out).
#include "bmdthread.h"
#include "servicelink.h"

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace flotar {

class TClientDataSet;

namespace chrome {
class BusySpinner;
class RadioGroup;
class CloseButton;
class GlassButton;
class Shaper;
} // namespace chrome

class TFzgodovina : public QDialog
{
    Q_OBJECT
public:
    explicit TFzgodovina(QWidget *parent = nullptr);

    // Quick ranges.
    void bodClick();
    void bdoClick();
    // "prikaži": builds ExtraCondition and closes the dialog with OK; a field
    // that breaks its rule is shown and named, and the dialog stays open.
    void EzRgnBtn8Click();
    // Every showing: the days query; the first also fills the field combos.
    void FormActivate();
    // The days query's reply (main thread): into crep, then the bold days.
    void SynchroEvent2(const QByteArray &reply);
    // The days query failed (main thread): no day bold, lerr says why.
    void DaysFailed(const QString &error);
    // Whether the calendar paints a day bold (crep has a row of that datum).
    bool zdatumGetItemStyle(const QDate &day) const;
    // The record grid's column titles into efield1..efield3, in grid order.
    void FillFieldCombos();
    // The field of the column with that title (the last when several have
    // it); empty for none.
    QString ColumnField(const QString &title) const;
    // The extra conditions' controls are enabled exactly while cfilter is ticked.
    void cfilterClick();
    // ExtraCondition from the controls; when a used row's operator or value
    // breaks its rule, ExtraCondition stays and the message is answered.
    QString BuildCondition();

    // Start time of the quick range bod ("hh:mm:ss"); set by the main window.
    QString QuickFrom;
    // The device whose history is chosen; set by the main window.
    QString DeviceId;
    // The extra condition on the history rows (empty, or " and ..." in the
    // dataset filter syntax); the map appends it to its time filter.
    QString ExtraCondition;

    // Controls, by their layout names.
    QLabel *Lcaption = nullptr;
    QLabel *lerr = nullptr; // why the days with data could not be read
    chrome::CloseButton *BtnHide = nullptr;
    QCalendarWidget *zdatum = nullptr;
    QTimeEdit *zuraod = nullptr;
    QTimeEdit *zurado = nullptr;
    chrome::GlassButton *bod = nullptr;
    chrome::GlassButton *bdo = nullptr;
    // "dodatni kriteriji prikaza": extra conditions on; the map then draws every fix.
    QCheckBox *cfilter = nullptr;
    chrome::GlassButton *EzRgnBtn8 = nullptr;
    chrome::Shaper *AdvShaper1 = nullptr;
    QCheckBox *cdig1 = nullptr, *cdig2 = nullptr;  // "digitalni vhod 1", "digitalni vhod 2"
    chrome::RadioGroup *rdig1 = nullptr, *rdig2 = nullptr; // 0 "vkloplljen", 1 "izklopljen"
    QCheckBox *ccustom = nullptr;                  // "poljubno"
    std::array<QComboBox *, 3> efield{};           // column titles
    std::array<QComboBox *, 3> ec{};               // "=", ">", "<", "like" or typed
    std::array<QLineEdit *, 3> eval{};
    std::array<chrome::RadioGroup *, 2> rin{};            // rows 2 and 3: 0 "in", 1 "ali"
    chrome::BusySpinner *pin3 = nullptr;           // while t2 runs

    // The days with data: datum, uporabnik, skupaj, casmax, mincas.
    TClientDataSet *crep = nullptr;
    TBMDThread *t2 = nullptr;
    std::shared_ptr<remoting::TcpChannel> tcp2;
    std::shared_ptr<remoting::ServiceLink> bin2;   // tcp2, its message and kept interface

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildConditions();
    void setupDaysWorker();
    void showDaysWithData();
    bool m_activated = false;
};

extern TFzgodovina *Fzgodovina;

} // namespace flotar
