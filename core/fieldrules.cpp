/*
 * Builds the field rules that several writers share, each as a function-local static made on the
 * first call and returned by reference, so every caller checks against the same object. The device
 * rule keeps no copy of the device list: its list check calls IsListedDevice with the global
 * DeviceIds each time it runs, so a rule built early still sees the latest reply. ShortDateRefusal
 * turns a day into the date rule's message, and SetRules attaches rules to a dataset's fields by
 * name.
 */
#include "fieldrules.h"

#include "clientdataset.h"
#include "datetime.h"

#include <cmath>

namespace flotar {

// Declared in fflotar.h, rebuilt from every device-state reply; kept beside
// the rule that reads it, so that what uses the rule needs no main window.
QString DeviceIds;

namespace rules {

const FieldRule &ListedDevice()
{
    static const FieldRule rule =
        FieldRule::text("ruleDevice", QStringLiteral("naprava"), 20)
            .notEmpty()
            .onList([](const QString &id) { return IsListedDevice(id, DeviceIds); })
            .saying(RuleBreak::What::Empty, "noDevice", QStringLiteral("Izberite napravo s seznama naprav."))
            .saying(RuleBreak::What::NotListed, "unknownDevice",
                    QStringLiteral("Naprave z ID <par> ni na seznamu naprav."));
    return rule;
}

const FieldRule &Latitude()
{
    static const FieldRule rule =
        FieldRule::number("ruleLatitude", QStringLiteral("zemljepisna širina"), -90, 90)
            .saying(RuleBreak::What::OutOfRange, "badLatitude",
                    QStringLiteral("Zemljepisna širina <par> ni med -90 in 90 stopinj."));
    return rule;
}

const FieldRule &Longitude()
{
    static const FieldRule rule =
        FieldRule::number("ruleLongitude", QStringLiteral("zemljepisna dolžina"), -180, 180)
            .saying(RuleBreak::What::OutOfRange, "badLongitude",
                    QStringLiteral("Zemljepisna dolžina <par> ni med -180 in 180 stopinj."));
    return rule;
}

const FieldRule &ShortDate()
{
    static const FieldRule rule =
        FieldRule::date("ruleShortDate", QStringLiteral("datum"), shortDateFirst(), shortDateLast())
            .saying(RuleBreak::What::OutOfRange, "dateRange",
                    QStringLiteral("Datum <par> je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049)."));
    return rule;
}

} // namespace rules

bool IsListedDevice(const QString &id, const QString &deviceIds)
{
    // An empty id is refused at once; without this, a list with an empty part such as "3,,7" would
    // accept it.
    if (id.isEmpty())
        return false;
    // For id "7" and list "3, 7,12" the part " 7" trims to "7" and matches; id " 7" matches
    // nothing, because only the list's parts are trimmed.
    for (const QString &part : deviceIds.split(QLatin1Char(',')))
        if (part.trimmed() == id)
            return true;
    return false;
}

QString ShortDateRefusal(const QDate &day)
{
    RuleBreak why = CheckDay(rules::ShortDate(), day);
    if (!why)
        return QString();
    // An empty detail becomes "?", so the message never names an empty day.
    if (why.detail.isEmpty())
        why.detail = QStringLiteral("?");
    why.what = RuleBreak::What::OutOfRange; // a day that is none is no day the service takes either
    return RefusalText(rules::ShortDate(), why);
}

void SetRules(TClientDataSet &ds, std::initializer_list<FieldRuleOf> rules)
{
    // Each field is looked up by its Latin-1 name; a name the dataset lacks throws before any
    // later rule is set.
    for (const FieldRuleOf &r : rules)
        ds.FieldByName(QString::fromLatin1(r.field))->SetRule(r.rule);
}

} // namespace flotar
