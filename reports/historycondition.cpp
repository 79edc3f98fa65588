/*
 * Builds the optional extra filter text of the history query from a captured form state, and the
 * statement that lists the days with data. The field rules are function-local statics, built once
 * on first use and shared by the form's editors and by BuildHistoryCondition.
 * BuildHistoryCondition works in order: the master switch, then the two digital inputs, then the
 * free rows. Each free row is checked against the grid's columns and against the operator and
 * value rules before it is written. The first row that fails empties the whole result, digital
 * parts included.
 */
#include "historycondition.h"

#include "fchart.h"
#include "sqltext.h"

#include <algorithm>

namespace flotar {

const FieldRule &HistoryFromRule()
{
    static const FieldRule rule = FieldRule::time("ruleHistoryFrom", QStringLiteral("čas od"));
    return rule;
}

const FieldRule &HistoryToRule()
{
    static const FieldRule rule = FieldRule::time("ruleHistoryTo", QStringLiteral("čas do"));
    return rule;
}

const FieldRule &HistoryColumnRule()
{
    // A title counts when it equals a grid column's title, or the column's field when that title
    // is empty.
    static const FieldRule rule = FieldRule::text("ruleHistoryColumn", QStringLiteral("stolpec"), 0)
                                      .onList([](const QString &title) {
                                          for (const TDataSetModel::Column &c : ChartGridColumns())
                                              if ((c.title.isEmpty() ? c.field : c.title) == title)
                                                  return true;
                                          return false;
                                      });
    return rule;
}

const FieldRule &HistoryOperatorRule()
{
    // The list is matched case-sensitively and spelled exactly, so "LIKE" or " =" is not on it.
    static const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                       QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">="),
                                       QStringLiteral("like")};
    static const FieldRule rule = FieldRule::text("ruleHistoryOperator", QStringLiteral("primerjava"), 0)
                                      .notEmpty()
                                      .onList([](const QString &op) { return operators.contains(op); });
    return rule;
}

const FieldRule &HistoryValueRule()
{
    static const FieldRule rule = FieldRule::text("ruleHistoryValue", QStringLiteral("vrednost"), 100);
    return rule;
}

QString BuildHistoryCondition(const HistoryConditionInput &in, QString *refusal)
{
    QString condition;
    // Without the master switch nothing is added at all, not even the digital inputs.
    if (!in.filter)
        return condition;
    // State 0 asks for output value 1, any other state for 0: digital[0] with state 0 adds " and
    // izhod1=1".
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
        // The field goes into the filter as it is: only a column of the grid.
        const QList<TDataSetModel::Column> columns = ChartGridColumns();
        // The row's field, not its title, must match a column's field exactly; an unknown field
        // refuses the whole condition with the column rule's NotListed text.
        if (std::none_of(columns.begin(), columns.end(),
                         [&r](const TDataSetModel::Column &c) { return c.field == r.field; })) {
            if (refusal)
                *refusal = RefusalText(HistoryColumnRule(), {RuleBreak::What::NotListed, r.field});
            return QString();
        }
        for (const auto &[rule, text] :
             {std::pair{&HistoryOperatorRule(), r.op}, std::pair{&HistoryValueRule(), r.value}}) {
            // The operator is checked before the value, and the first non-empty refusal text wins.
            const QString why = Refusal(*rule, text);
            if (!why.isEmpty()) {
                if (refusal)
                    *refusal = why;
                return QString();
            }
        }
        // Only like needs blanks around it; symbolic operators join directly, so field f, operator
        // ">" and value 50 give "f>" followed by the quoted 50.
        const QString op = r.op == QLatin1String("like") ? QStringLiteral(" like ") : r.op;
        // Row 0 never joins with or, and whichever row is written first loses its joining word
        // below, so its orJoin makes no difference.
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
    // The device id is the only quoted value; rows whose skupaj is 0 or less are left out, and the
    // newest 70 days come first.
    return QStringLiteral("select top 70 datum,uporabnik, skupaj,casmax,mincas  from statusr where uporabnik=")
           + sqlQuote(deviceId) + QStringLiteral(" and skupaj>0 order by datum desc");
}

} // namespace flotar
