#pragma once
// Alarm rules from the devices' parameter texts. A device whose key "alarm"
// is "1" is watched for one digital input ("alarmvhod", 1 to 4, default 1)
// having one value ("alarmvalue", default "1"); the keys are set on the
// server and may stand in params or in smsparams.
#include <QString>

#include <optional>

namespace flotar {

class TClientDataSet;

struct AlarmRule
{
    QString field; // column of the GPS log: "izhod1", "izhod2", "IIzhod1" or "IIzhod2"
    QString value; // the text that raises the alarm
};

// The column of the GPS log for an alarm input "1" to "4"; empty for any other text.
QString AlarmInputColumn(const QString &input);

// The rule of one device; none without "alarm=1", and none (with a line in
// the debug log) when its input is not 1 to 4, so that it never watches a
// column it does not have.
std::optional<AlarmRule> DeviceAlarmRule(const QString &params, const QString &smsparams,
                                         const QString &deviceId = QString());

// Empties rules (uporabnik, field, value) and appends the rule of every row
// of devices in view (its filter and order; idnaprava, params, smsparams)
// that has one. The devices' cursor does not move.
void BuildAlarmRuleRows(const TClientDataSet &devices, TClientDataSet &rules);

} // namespace flotar
