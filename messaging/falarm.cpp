#include "falarm.h"

#include "appdir.h"
#include "clientdataset.h"
#include "debuglog.h"

#include <QFileInfo>

namespace flotar {

TfAlarm *fAlarm = nullptr;

namespace {

const QString kAlarmFile = QStringLiteral("alarmi.cds");

} // namespace

TfAlarm::TfAlarm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fAlarm"));
    setWindowTitle(QStringLiteral("Alarm"));

    calarmi = new TClientDataSet(QStringLiteral("calarmi"), this);
    calarmi->AddField(QStringLiteral("cas"), FieldType::String, 20);
    calarmi->AddField(QStringLiteral("type"), FieldType::String, 5);
    calarmi->AddField(QStringLiteral("descr"), FieldType::String, 50);
    calarmi->AddField(QStringLiteral("status"), FieldType::Integer);
    calarmi->AddIndex(QStringLiteral("calarmiIndex1"), QStringLiteral("cas"), QStringLiteral("cas"));
    calarmi->CreateDataSet();
    const QString file = appPath(kAlarmFile);
    if (QFileInfo::exists(file)) {
        QString error;
        if (!calarmi->LoadFromFile(file, &error)) {
            WriteDebugLog(QStringLiteral(" falarm. alarmi.cds not loaded: ") + error);
            calarmi->Close();
            calarmi->CreateDataSet();
        }
    }
    calarmi->SetIndexName(QStringLiteral("calarmiIndex1"));

    alarmLst = new TClientDataSet(QStringLiteral("alarmLst"), this);
    alarmLst->AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    alarmLst->AddField(QStringLiteral("field"), FieldType::String, 20);
    alarmLst->AddField(QStringLiteral("value"), FieldType::String, 5);
    alarmLst->CreateDataSet();
}

bool TfAlarm::AddAlarm(const QString &cas, const QString &type, const QString &descr, const QVariant &status)
{
    if (calarmi->Locate(QStringLiteral("cas;type;descr"), QVariantList{cas, type, descr}))
        return false;
    calarmi->Append();
    calarmi->FieldByName(QStringLiteral("cas"))->SetAsString(cas);
    calarmi->FieldByName(QStringLiteral("type"))->SetAsString(type);
    calarmi->FieldByName(QStringLiteral("descr"))->SetAsString(descr);
    if (status.isValid() && !status.isNull())
        calarmi->FieldByName(QStringLiteral("status"))->SetAsInteger(status.toInt());
    calarmi->Post();
    NewAlarm = true;
    SaveAlarmList();
    return true;
}

bool TfAlarm::SaveAlarmList()
{
    QString error;
    if (calarmi->SaveToFile(appPath(kAlarmFile), &error))
        return true;
    WriteDebugLog(QStringLiteral(" falarm. alarmi.cds not saved: ") + error);
    return false;
}

} // namespace flotar
