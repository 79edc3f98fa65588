/*
 * Turns each device's parameter text into at most one alarm rule and fills a rule table with them.
 * DeviceAlarmRule reads the keys from the lines DeviceParamLines makes of params and smsparams,
 * then maps the input number to a GPS log column through AlarmInputColumn. BuildAlarmRuleRows runs
 * that over every device row in view and writes one rule row per device that has a rule.
 */
#include "alarmrules.h"

#include "clientdataset.h"
#include "controlsoff.h"
#include "debuglog.h"
#include "deviceparams.h"
#include "utils.h"

namespace flotar {

QString AlarmInputColumn(const QString &input)
{
    // The columns in input order, so "1" gives izhod1 and "4" gives IIzhod2.
    static const QString columns[] = {QStringLiteral("izhod1"), QStringLiteral("izhod2"), QStringLiteral("IIzhod1"),
                                      QStringLiteral("IIzhod2")};
    // The match is on exact text against "1" to "4", so " 1" or "01" finds no column.
    for (int i = 0; i < 4; ++i)
        if (input == QString::number(i + 1))
            return columns[i];
    return QString();
}

std::optional<AlarmRule> DeviceAlarmRule(const QString &params, const QString &smsparams, const QString &deviceId)
{
    const QStringList lines = DeviceParamLines(params, smsparams);
    // Only the exact text "1" turns the rule on; a missing key reads as "0", which means no rule.
    if (GetListValue(lines, QStringLiteral("alarm"), QStringLiteral("0")) != QLatin1String("1"))
        return std::nullopt;
    const QString input = GetListValue(lines, QStringLiteral("alarmvhod"), QStringLiteral("1"));
    const QString field = AlarmInputColumn(input);
    if (field.isEmpty()) {
        WriteDebugLog(QStringLiteral(" falarm. no alarm rule for ") + deviceId + QStringLiteral(": alarmvhod=") + input);
        return std::nullopt;
    }
    return AlarmRule{field, GetListValue(lines, QStringLiteral("alarmvalue"), QStringLiteral("1"))};
}

void BuildAlarmRuleRows(const TClientDataSet &devices, TClientDataSet &rules)
{
    // The guard is a local object, so it lasts to the end of the function and also covers the
    // early return below.
    ControlsOff off(&rules);
    // Emptied before the columns are checked, so a device table without idnaprava, params or
    // smsparams leaves rules empty rather than holding old rows.
    rules.EmptyDataSet();
    const int id = devices.FieldIndex(QStringLiteral("idnaprava"));
    const int params = devices.FieldIndex(QStringLiteral("params"));
    const int smsparams = devices.FieldIndex(QStringLiteral("smsparams"));
    if (id < 0 || params < 0 || smsparams < 0)
        return;
    TField *uporabnik = rules.FieldByName(QStringLiteral("uporabnik"));
    TField *field = rules.FieldByName(QStringLiteral("field"));
    TField *value = rules.FieldByName(QStringLiteral("value"));
    // Rows are read by position through TextAt; a device without a rule adds nothing, so rules can
    // have fewer rows than devices.
    for (int row = 0; row < devices.RecordCount(); ++row) {
        const QString device = devices.TextAt(row, id);
        const std::optional<AlarmRule> rule =
            DeviceAlarmRule(devices.TextAt(row, params), devices.TextAt(row, smsparams), device);
        if (!rule)
            continue;
        rules.Append();
        uporabnik->SetAsString(device);
        field->SetAsString(rule->field);
        value->SetAsString(rule->value);
        rules.Post();
    }
    // Leaves the rules' cursor on the first rule.
    rules.First();
}

} // namespace flotar
