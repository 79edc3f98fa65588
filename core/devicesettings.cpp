/*
 * Holds the rule for each device-row field the user types, each built once as a function-local
 * static on its first call. DeviceSettingsStatement checks each listed field through RequireFits
 * before it builds the update statement, so a field that breaks its rule stops the build with
 * nothing returned. The memo helpers turn line ends into CR LF and measure the stored length, and
 * the refusal helpers fill lngConst message templates when a text is longer than the row keeps.
 */
#include "devicesettings.h"

#include "datetime.h"
#include "fieldrules.h"
#include "langhooks.h"
#include "sqltext.h"

#include <algorithm>

namespace flotar {

const FieldRule &DeviceDescriptionRule()
{
    // At most 30 characters.
    static const FieldRule rule = FieldRule::text("ruleDescription", QStringLiteral("Opis naprave"), 30);
    return rule;
}

const FieldRule &DeviceNoteRule()
{
    // Multi-line, up to kDeviceNoteMax (100) as counted by the rule.
    static const FieldRule rule = FieldRule::text("ruleDeviceNote", QStringLiteral("Opomba"), kDeviceNoteMax).multiLine();
    return rule;
}

const FieldRule &StopParamsRule()
{
    static const FieldRule rule =
        FieldRule::text("ruleStopParams", QStringLiteral("Parametri za izračun postankov"), kDevicePostTypeMax)
            .multiLine();
    return rule;
}

const FieldRule &StopDurationRule()
{
    // Whole minutes from 2 to 30.
    static const FieldRule rule = FieldRule::integer("ruleStopDuration", QStringLiteral("min.čas postanka"), 2, 30);
    return rule;
}

// The picker's least day (day number 0) stands for no service; a service
// beyond this century is no date anyone keeps.
const FieldRule &ServiceDateRule()
{
    // 30.12.1899 is day number 0, the picker's "no service" value, so it must stay within range.
    static const FieldRule rule = FieldRule::dateTime("ruleServiceDate", QStringLiteral("datum zadnjega servisa"),
                                                      QDate(1899, 12, 30), QDate(2099, 12, 31));
    return rule;
}

// Ten million km: no vehicle's odometer reaches it.
const FieldRule &ServiceCounterRule()
{
    static const FieldRule rule =
        FieldRule::integer("ruleServiceCounter", QStringLiteral("stanje števca ob servisu (km)"), 0, 9999999);
    return rule;
}

// 0: no interval; ten years at most.
const FieldRule &ServicePeriodRule()
{
    static const FieldRule rule =
        FieldRule::integer("ruleServicePeriod", QStringLiteral("servisni interval (mesecev)"), 0, 120);
    return rule;
}

const FieldRule &ServiceDistanceRule()
{
    static const FieldRule rule =
        FieldRule::integer("ruleServiceDistance", QStringLiteral("servisni interval (km)"), 0, 1000000);
    return rule;
}

const FieldRule &NoticeDaysRule()
{
    static const FieldRule rule =
        FieldRule::integer("ruleNoticeDays", QStringLiteral("obvestilo dni pred servisom"), 0, 365);
    return rule;
}

const FieldRule &NoticeDistanceRule()
{
    static const FieldRule rule =
        FieldRule::integer("ruleNoticeDistance", QStringLiteral("obvestilo km pred servisom"), 0, 100000);
    return rule;
}

const FieldRule &ServiceEmailRule()
{
    static const FieldRule rule =
        FieldRule::text("ruleServiceEmail", QStringLiteral("email za obvestila o servisu"), 50);
    return rule;
}

QString DeviceSettingsStatement(const DeviceSettingsRow &r)
{
    // The device id is checked first against the user's listed devices.
    RequireFits(rules::ListedDevice(), r.idnaprava);
    RequireFits(DeviceDescriptionRule(), r.opis);
    // stopduration is an int, so it is turned into text only to be checked; the statement writes
    // it through sqlNumber.
    RequireFits(StopDurationRule(), QString::number(r.stopduration));
    RequireFits(StopParamsRule(), r.posttype);
    RequireFits(DeviceNoteRule(), r.opomba);
    // An empty serdat means no service date: it is not checked and is written as null.
    if (!r.serdat.isEmpty())
        RequireFits(ServiceDateRule(), r.serdat);
    // These number fields stay texts as the window shows them and go into the statement quoted.
    RequireFits(ServiceCounterRule(), r.sercounter);
    RequireFits(ServicePeriodRule(), r.serper);
    RequireFits(ServiceDistanceRule(), r.serdist);
    RequireFits(NoticeDaysRule(), r.repdays);
    RequireFits(NoticeDistanceRule(), r.repdist);
    RequireFits(ServiceEmailRule(), r.repemail);
    // Every text value, the device id included, goes through sqlQuote; flags are written as 1 or
    // 0.
    const auto q = [](const QString &text) { return sqlQuote(text); };
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("update naprave set opis=") + q(r.opis) + QStringLiteral(",stopduration=")
           + sqlNumber(r.stopduration) + QStringLiteral(",params=") + q(r.params) + QStringLiteral(",smsparams=")
           + q(r.smsparams) + QStringLiteral(",posttype=") + q(r.posttype) + QStringLiteral(",swevents=")
           + bit(r.swevents) + QStringLiteral(",firstmove=") + bit(r.firstmove) + QStringLiteral(",firstmovedate=")
           + q(r.firstMoveDate) + QStringLiteral(",opomba=") + q(r.opomba) + QStringLiteral(",serdat=")
           + (r.serdat.isEmpty() ? QStringLiteral("null") : q(r.serdat))
           + QStringLiteral(",sercounter=") + q(r.sercounter) + QStringLiteral(",serper=") + q(r.serper)
           + QStringLiteral(",serdist=") + q(r.serdist) + QStringLiteral(",repdays=") + q(r.repdays)
           + QStringLiteral(",repdist=") + q(r.repdist) + QStringLiteral(",repemail=") + q(r.repemail)
           + QStringLiteral(" where idnaprava=") + q(r.idnaprava);
}

QString DeviceMemoText(const QString &plain)
{
    QString text = plain;
    // CR LF is collapsed first so the second replace does not double it: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc". A lone CR is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString DeviceMemoRefusal(const QString &what, const QString &stored, int max)
{
    // The stored size counts CR LF as two: "ab\r\ncd" is 6 against max.
    if (stored.size() <= max)
        return QString();
    // The size goes in as the third argument; <field> and <max> in the template are replaced here.
    return lngConst(QStringLiteral("Fnaprava"), QStringLiteral("long"), QString::number(stored.size()),
                    QStringLiteral("<field> obsega <par> znakov (prelom vrstice šteje za dva), zapis naprave jih "
                                   "sprejme <max>: nič ni shranjeno."))
        .replace(QStringLiteral("<field>"), what)
        .replace(QStringLiteral("<max>"), QString::number(max));
}

QString DeviceParamsRefusal(const QString &params, const QString &smsparams)
{
    // The longer of the two texts decides, both against kDeviceParamsMax: sizes 580 and 610 give
    // 610, which is over 600 and refused.
    const qsizetype longest = std::max(params.size(), smsparams.size());
    if (longest <= kDeviceParamsMax)
        return QString();
    return lngConst(QStringLiteral("Fnaprava"), QStringLiteral("paramslong"), QString::number(longest),
                    QStringLiteral("Nastavitve naprave obsegajo <par> znakov, zapis naprave jih sprejme <max>: "
                                   "skrajšajte imena vhodov, izhodov in obvestil; nič ni shranjeno."))
        .replace(QStringLiteral("<max>"), QString::number(kDeviceParamsMax));
}

QString FirstMoveDateText(bool watched, double now)
{
    // now is a day count, formatted by dateTimeToStr; without watching, the fixed text is written.
    return watched ? dateTimeToStr(now) : QStringLiteral("1.1.2010");
}

} // namespace flotar
