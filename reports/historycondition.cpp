#include "historycondition.h"

#include "sqltext.h"

namespace flotar {

QString BuildHistoryCondition(const HistoryConditionInput &in)
{
    QString condition;
    if (!in.filter)
        return condition;
    for (size_t i = 0; i < 2; ++i)
        if (in.digital[i])
            condition += QStringLiteral(" and izhod%1=%2").arg(i + 1).arg(in.digitalState[i] == 0 ? 1 : 0);
    if (!in.custom)
        return condition;
    QString part;
    for (size_t i = 0; i < in.rows.size(); ++i) {
        const HistoryConditionInput::Row &r = in.rows[i];
        if (r.field.isEmpty())
            continue;
        const QString op = r.op == QLatin1String("like") ? QStringLiteral(" like ") : r.op;
        part += (i > 0 && r.orJoin ? QStringLiteral(" or (") : QStringLiteral(" and (")) + r.field + op
                + sqlQuote(r.value) + QStringLiteral(") ");
    }
    // The first joining word goes: " and" or " or" and the blank after it.
    if (!part.isEmpty())
        condition += QStringLiteral(" and (") + part.mid(4) + QStringLiteral(") ");
    return condition;
}

QString HistoryDaysStatement(const QString &deviceId)
{
    return QStringLiteral("select top 70 datum,uporabnik, skupaj,casmax,mincas  from statusr where uporabnik=")
           + sqlQuote(deviceId) + QStringLiteral(" and skupaj>0 order by datum desc");
}

} // namespace flotar
