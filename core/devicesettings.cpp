#include "devicesettings.h"

#include "datetime.h"
#include "langhooks.h"
#include "sqltext.h"

#include <algorithm>

namespace flotar {

QString DeviceSettingsStatement(const DeviceSettingsRow &r)
{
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString DeviceMemoRefusal(const QString &what, const QString &stored, int max)
{
    if (stored.size() <= max)
        return QString();
    return lngConst(QStringLiteral("Fnaprava"), QStringLiteral("long"), QString::number(stored.size()),
                    QStringLiteral("<field> obsega <par> znakov (prelom vrstice šteje za dva), zapis naprave jih "
                                   "sprejme <max>: nič ni shranjeno."))
        .replace(QStringLiteral("<field>"), what)
        .replace(QStringLiteral("<max>"), QString::number(max));
}

QString DeviceParamsRefusal(const QString &params, const QString &smsparams)
{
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
    return watched ? dateTimeToStr(now) : QStringLiteral("1.1.2010");
}

} // namespace flotar
