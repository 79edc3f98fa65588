#pragma once
// Alarm window and alarm list "alarmi.cds" (alarmlist.h).
//
// The list collects input alarms (the main window's alarm query) and new
// messages from the navigation terminals (the messages window); every writer
// saves the whole list right after its change, and a row the user deleted is
// not taken again. The 5000 ms tick (alarmtick.h) runs the alarm query,
// starts the messages window's first refresh once the device list is there,
// builds the alarm rules (alarmrules.h) and, after a new row, restores a
// minimized main window, plays "notify.wav" and shows the window in front
// without taking the keyboard from the window in use, its taskbar entry
// asking for attention. The window is a transient of the main window, so a
// window manager keeps it above the main window. The list shows newest
// first by the time its text names; the grid only shows it.
#include "alarmlist.h"
#include "alarmtick.h"
#include "formstorage.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QSoundEffect;
class QTabWidget;
class QTableView;
class QTimer;

namespace flotar {

namespace chrome {
class GlassButton;
}

class TClientDataSet;
class TToolStrip;

// FirstTick, NewAlarm and TickCount are the tick's state (AlarmTickState).
class TfAlarm : public QWidget, public AlarmTickState
{
    Q_OBJECT
public:
    explicit TfAlarm(QWidget *parent = nullptr);
    ~TfAlarm() override;

    // Plays a sound file (full path). Unset: Qt Multimedia plays it, or,
    // without an audio output, a debug-log line says so and nothing plays.
    std::function<void(const QString &path)> SoundPlayer;
    // A notice to the user (the error window; tests replace it).
    std::function<void(const QString &text)> ShowMessage;

    // The list and the rows it does not take again.
    TAlarmList Alarms;
    // Alarms.calarmi: cas S20 ("DD.MM.YYYY hh:mm:ss"), type S5 ("alarm",
    // "gd-in"), descr S50, status I (1 new, 2 confirmed, empty for input alarms).
    TClientDataSet *calarmi = nullptr;
    // Alarm rules: uporabnik S20, field S20, value S5; never saved.
    TClientDataSet *alarmLst = nullptr;

    // Appends a row unless one with the same cas, type and descr is there or
    // was deleted (an event seen by two queries, or by two runs, is one alarm;
    // the description names the device, so two devices in one second are
    // two), then sets NewAlarm and saves the list. A null status leaves the
    // field empty. True when the row was added.
    bool AddAlarm(const QString &cas, const QString &type, const QString &descr, const QVariant &status = {});
    // Unread received messages ("gd-in"), newest first: one new row (status
    // 1) for the newest the list has not had (TAlarmList::AddNewest).
    bool AddMessageAlarm(const QList<AlarmKey> &newestFirst);
    // Brings the window up in front and active, also from a minimized state
    // (the user asked for it).
    void showAlarms();
    // Writes the whole list to "alarmi.cds"; every writer calls it right after
    // its change. A failure is written to the debug log; the list stays.
    bool SaveAlarmList();

    // Rules from the main window's device list, as it is filtered.
    void BuildAlarmRules();
    void timeralarmTimer();
    // A file of the program folder, when the sound is on and the file exists.
    void PlaySound(const QString &name);
    // "briši alarm": deletes the current row, which then stays away. "potrdi
    // alarm": confirms it (status 2) and shows the messages window. Without
    // rows neither does anything.
    void BtnNewClick();
    void AdvGlassButton1Click();
    void Panel1DblClick();
    bool SaveStorage();

    // ---- controls --------------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabAlarmi = nullptr, *TabNastavitve = nullptr;
    QFrame *Panel1 = nullptr;
    chrome::GlassButton *BtnNew = nullptr;          // "briši alarm"
    chrome::GlassButton *AdvGlassButton1 = nullptr; // "potrdi alarm"
    QTableView *grdiEvents = nullptr;
    QCheckBox *Csound = nullptr; // "zvočno signaliziranje"
    QCheckBox *Calarm = nullptr; // "alarmiranje vklopljeno"
    QTimer *timeralarm = nullptr;
    TFormStorage fs;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void setupStorage();
    void restoreApplication();
    void showAlert();
    void inFront();
    void reportKeptAside();
    void play(const QString &path);

    std::vector<TAlarmList::KeptAside> m_keptAside; // told once, after creation

    QSoundEffect *m_sound = nullptr; // made at the first sound, then kept
    bool m_attentionPending = false;  // asked once the window is on screen
    bool m_watchingExpose = false;
};

extern TfAlarm *fAlarm;

} // namespace flotar
