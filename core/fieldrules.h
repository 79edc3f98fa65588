#pragma once
// The rules (fieldrule.h) of the fields several windows write, and how a
// dataset takes its rules. A field's rule is declared once, beside the
// dataset, statement or file that writes it: here those that more than one
// writer shares (a device of the user's list, a position on the globe, a
// day a two-digit-year query names), elsewhere each writer's own
// (masterdata.h, devicesettings.h, ...).
#include "fieldrule.h"

#include <QDate>
#include <QString>

#include <initializer_list>

namespace flotar {

class TClientDataSet;

namespace rules {

// A device id of the user's device list (the poll's DeviceIds); the ids
// must match exactly.
const FieldRule &ListedDevice();
// Latitude -90..90 and longitude -180..180 degrees.
const FieldRule &Latitude();
const FieldRule &Longitude();
// A day a "DD.MM.YY" query names without doubt: shortDateFirst()..shortDateLast().
const FieldRule &ShortDate();

} // namespace rules

// id is one of the comma list deviceIds (blanks around the list's parts
// ignored; id itself must match exactly).
bool IsListedDevice(const QString &id, const QString &deviceIds);

// The message that refuses a day outside rules::ShortDate(), empty when it fits.
QString ShortDateRefusal(const QDate &day);

struct FieldRuleOf
{
    const char *field;
    const FieldRule &rule;
};
// Gives the named fields of ds their rules (the dataset's post then holds
// every edit to them). A field ds does not have is a mistake of the program
// and throws.
void SetRules(TClientDataSet &ds, std::initializer_list<FieldRuleOf> rules);

} // namespace flotar
