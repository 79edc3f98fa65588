#pragma once
// Alarm window and alarm list "alarmi.cds".
// The list and the rules are here from the start, since the main window's
// alarm query and the messages window write to them; the window itself
// (timer, sound, grid) comes with its own work.
#include <QWidget>

namespace flotar {

class TClientDataSet;

class TfAlarm : public QWidget
{
    Q_OBJECT
public:
    explicit TfAlarm(QWidget *parent = nullptr);

    // Alarm list: cas S20 ("DD.MM.YYYY hh:mm:ss"), type S5 ("alarm", "gd-in"),
    // descr S50, status I (1 new, 2 confirmed, empty for input alarms).
    TClientDataSet *calarmi = nullptr;
    // Alarm rules: uporabnik S20, field S20, value S5; never saved.
    TClientDataSet *alarmLst = nullptr;

    bool FirstTick = true;  // the next tick with the device list loaded starts the messages and builds the rules
    bool NewAlarm = false;  // set by every writer that adds a row
    int TickCount = 0;

    // Appends a row unless one with the same cas, type and descr is there
    // (an event seen by two queries, or by two runs, is one alarm), then
    // sets NewAlarm and saves the list. A null status leaves the field empty.
    // True when the row was added.
    bool AddAlarm(const QString &cas, const QString &type, const QString &descr, const QVariant &status = {});
    // Writes the whole list to "alarmi.cds"; every writer calls it right after
    // its change. A failure is written to the debug log; the list stays.
    bool SaveAlarmList();
};

extern TfAlarm *fAlarm;

} // namespace flotar
