/*
 * Builds the alarm query from the rule rows and checks its reply against them. AlarmDeviceIdList
 * quotes each rule's device id, and AlarmQueryStatement puts that list into the loggps select.
 * ExamineAlarmRows walks the reply, locates each row's rule by device id and compares the rule's
 * column in the row with the rule's value.
 */
#include "alarmquery.h"

#include "clientdataset.h"
#include "datetime.h"
#include "debuglog.h"
#include "sqltext.h"

#include <QStringList>

namespace flotar {

namespace {

// Replies with more rows than this are not looked at further.
const int kExaminedRows = 20;

QString casText(const TField *cas)
{
    // Only a non-null DateTime field is formatted; a null one or a field of another type gives its
    // text as it stands.
    return cas->DataType() == FieldType::DateTime && !cas->IsNull() ? formatDateTime(cas->AsDateTime())
                                                                     : cas->AsString();
}

} // namespace

QString AlarmDeviceIdList(const TClientDataSet &rules)
{
    const int id = rules.FieldIndex(QStringLiteral("uporabnik"));
    QStringList ids;
    for (int i = 0; i < rules.RecordCount(); ++i)
        ids << sqlQuote(rules.TextAt(i, id));
    return ids.join(QLatin1Char(','));
}

QString AlarmQueryStatement(const QString &deviceIds, const QDate &yesterday)
{
    return QStringLiteral("select top 50 * from loggps where  cas>") + sqlQuote(formatDate(yesterday))
           + QStringLiteral(" and ") + QStringLiteral(" fakt2 in (1,2,3) and uporabnik in (") + deviceIds
           + QStringLiteral(")") + QStringLiteral("  order by cas desc,uporabnik,fakt2");
}

void ExamineAlarmRows(TClientDataSet &rows, TClientDataSet &rules, const AlarmRaise &raise)
{
    const TField *device = rows.FindField(QStringLiteral("uporabnik"));
    const TField *cas = rows.FindField(QStringLiteral("cas"));
    if (!device || !cas)
        return;
    // field and value follow the rules' cursor, so after each Locate they read the matching
    // device's rule.
    const TField *field = rules.FieldByName(QStringLiteral("field"));
    const TField *value = rules.FieldByName(QStringLiteral("value"));
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = device->AsString();
        if (!rules.Locate(QStringLiteral("uporabnik"), id))
            continue;
        const QString column = field->AsString();
        // An empty column name in the rule is not looked up; it is logged as a missing column.
        const TField *input = column.isEmpty() ? nullptr : rows.FindField(column);
        if (!input)
            WriteDebugLog(QStringLiteral(" flotar.alarm. no column \"") + column + QStringLiteral("\" for ") + id);
        else if (input->AsString() == value->AsString())
            raise(casText(cas), QStringLiteral("alarm: ") + id);
        // This check comes after the row is examined, and rows without a rule skip it through
        // continue.
        if (rows.RecNo() > kExaminedRows)
            break;
    }
}

} // namespace flotar
