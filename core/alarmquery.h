#pragma once
// The alarm query: the latest input events of the devices that have an alarm
// rule, and the rows among them that match their device's rule. The alarm
// rules are rows of uporabnik (device id), field (column of the GPS log) and
// value (the text that raises the alarm).
#include <QDate>
#include <QString>

#include <functional>

namespace flotar {

class TClientDataSet;

// The rules' device ids in their order, each quoted, joined by ",".
QString AlarmDeviceIdList(const TClientDataSet &rules);

// At most 50 input events (fakt2 1 to 3) of the devices after the start of
// yesterday, newest first.
QString AlarmQueryStatement(const QString &deviceIds, const QDate &yesterday);

// Goes through the reply rows in order and calls raise(cas, descr) for every
// row whose column named by its device's rule holds the rule's value; cas as
// "DD.MM.YYYY hh:mm:ss", descr "alarm: " + device id. Rows of devices without
// a rule are passed over; a rule whose column the reply lacks passes over its
// row. The first row with a rule past the 20th row is the last one examined.
// Moves the cursors of both datasets.
using AlarmRaise = std::function<void(const QString &cas, const QString &descr)>;
void ExamineAlarmRows(TClientDataSet &rows, TClientDataSet &rules, const AlarmRaise &raise);

} // namespace flotar
