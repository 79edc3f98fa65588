// The main window's alarm query: input events of the watched devices become
// rows of the alarm window's list (alarmquery.h).
#include "fflotar.h"

#include "alarmquery.h"
#include "controlsoff.h"
#include "datetime.h"
#include "falarm.h"

namespace flotar {

void TFflotar::CheckAlarms()
{
    if (!fAlarm || fAlarm->alarmLst->IsEmpty())
        return;
    AlarmDeviceIds = AlarmDeviceIdList(*fAlarm->alarmLst);
    const QDate yesterday = fromDayCount(Now()).date().addDays(-1);
    StartSqlQuery(AlarmQueryStatement(AlarmDeviceIds, yesterday), [this](TBMDThread *r) { AlarmRowsLoaded(r); });
}

void TFflotar::BtnAlarmClick()
{
    if (fAlarm)
        fAlarm->showAlarms();
}

void TFflotar::AlarmRowsLoaded(TBMDThread *request)
{
    if (!fAlarm)
        return;
    TClientDataSet *rules = fAlarm->alarmLst;
    ControlsOff off(rules);
    ExamineAlarmRows(*request->cs, *rules, [](const QString &cas, const QString &descr) {
        fAlarm->AddAlarm(cas, QStringLiteral("alarm"), descr);
    });
    rules->First();
}

} // namespace flotar
