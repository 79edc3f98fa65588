#include "alarmlist.h"

#include "appdir.h"
#include "debuglog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace flotar {

const QString kAlarmListFile = QStringLiteral("alarmi.cds");
const QString kHiddenAlarmFile = QStringLiteral("alarmi_skriti.cds");

namespace {

const QString kKeyFields = QStringLiteral("cas;type;descr");

void addKeyFields(TClientDataSet *ds)
{
    ds->AddField(QStringLiteral("cas"), FieldType::String, 20);
    ds->AddField(QStringLiteral("type"), FieldType::String, 5);
    ds->AddField(QStringLiteral("descr"), FieldType::String, 50);
}

// Without moving the cursor: the query finds its events again every tick,
// and the buttons act on the row the user chose.
bool holds(const TClientDataSet *ds, const AlarmKey &key)
{
    return ds->LookupText(kKeyFields, QVariantList{key.cas, key.type, key.descr}, QStringLiteral("cas"), {}, true)
        .has_value();
}

void appendKey(TClientDataSet *ds, const AlarmKey &key)
{
    ds->Append();
    ds->FieldByName(QStringLiteral("cas"))->SetAsString(key.cas);
    ds->FieldByName(QStringLiteral("type"))->SetAsString(key.type);
    ds->FieldByName(QStringLiteral("descr"))->SetAsString(key.descr);
}

// Loads path into ds when it exists. One that does not load is copied aside
// and ds is emptied; false when no copy could be made, so that nothing is
// written over it.
bool loadOrKeepAside(TClientDataSet *ds, const QString &path, std::vector<TAlarmList::KeptAside> &kept)
{
    if (!QFileInfo::exists(path))
        return true;
    QString error;
    if (ds->LoadFromFile(path, &error))
        return true;
    ds->EmptyDataSet();
    ds->MergeChangeLog();
    const QString aside = keepDamagedFileAside(path);
    WriteDebugLog(QStringLiteral(" falarm. ") + QFileInfo(path).fileName() + QStringLiteral(" not loaded (") + error
                  + (aside.isEmpty() ? QStringLiteral("), could not be kept aside") : QStringLiteral("), kept as ") + aside));
    kept.push_back({aside.isEmpty() ? path : aside, error, !aside.isEmpty()});
    return !aside.isEmpty();
}

bool saveList(const TClientDataSet *ds, const QString &path, bool allowed)
{
    if (!allowed)
        return false;
    QString error;
    if (ds->SaveToFile(path, &error))
        return true;
    WriteDebugLog(QStringLiteral(" falarm. ") + QFileInfo(path).fileName() + QStringLiteral(" not saved: ") + error);
    return false;
}

} // namespace

TAlarmList::TAlarmList(const QString &folder, QObject *owner)
    : m_folder(folder)
{
    calarmi = new TClientDataSet(QStringLiteral("calarmi"), owner);
    addKeyFields(calarmi);
    calarmi->AddField(QStringLiteral("status"), FieldType::Integer);
    // Newest first by the time the text names: as text, 31.01 would come
    // above 01.02. The field stays text, so stored lists and the key hold.
    TIndexDef newestFirst;
    newestFirst.name = QStringLiteral("calarmiIndex1");
    newestFirst.fields = QStringLiteral("cas");
    newestFirst.descFields = QStringLiteral("cas");
    newestFirst.dateTextFields = QStringLiteral("cas");
    calarmi->AddIndex(newestFirst);
    calarmi->CreateDataSet();
    calarmi->SetIndexName(QStringLiteral("calarmiIndex1"));

    cskriti = new TClientDataSet(QStringLiteral("cskriti"), owner);
    addKeyFields(cskriti);
    cskriti->CreateDataSet();
}

std::vector<TAlarmList::KeptAside> TAlarmList::Load(const QDate &today)
{
    std::vector<KeptAside> kept;
    const QDir dir(m_folder);
    m_saveList = loadOrKeepAside(calarmi, dir.filePath(kAlarmListFile), kept);
    m_saveHidden = loadOrKeepAside(cskriti, dir.filePath(kHiddenAlarmFile), kept);
    calarmi->SetIndexName(QStringLiteral("calarmiIndex1"));
    calarmi->First();

    // The alarm query asks from the start of yesterday; a day more for a
    // clock that differs from the service's.
    const QDate oldest = today.addDays(-2);
    for (cskriti->First(); !cskriti->Eof();) {
        const QDate day = QDate::fromString(cskriti->FieldByName(QStringLiteral("cas"))->AsString().left(10),
                                            QStringLiteral("dd.MM.yyyy"));
        if (cskriti->FieldByName(QStringLiteral("type"))->AsString() == QLatin1String("alarm") && day.isValid()
            && day < oldest)
            cskriti->Delete();
        else
            cskriti->Next();
    }
    cskriti->MergeChangeLog();
    return kept;
}

bool TAlarmList::Known(const AlarmKey &key) const
{
    return holds(calarmi, key) || holds(cskriti, key);
}

bool TAlarmList::Add(const AlarmKey &key, const QVariant &status)
{
    if (Known(key))
        return false;
    appendKey(calarmi, key);
    if (status.isValid() && !status.isNull())
        calarmi->FieldByName(QStringLiteral("status"))->SetAsInteger(status.toInt());
    calarmi->Post();
    Save();
    return true;
}

bool TAlarmList::AddNewest(const QList<AlarmKey> &newestFirst, int status)
{
    QList<AlarmKey> unknown;
    for (const AlarmKey &key : newestFirst)
        if (!Known(key) && !unknown.contains(key))
            unknown << key;
    if (unknown.isEmpty())
        return false;
    if (unknown.size() > 1) {
        for (qsizetype i = 1; i < unknown.size(); ++i)
            hide(unknown[i]);
        SaveHidden();
    }
    return Add(unknown.first(), status);
}

bool TAlarmList::DeleteCurrent()
{
    if (calarmi->IsEmpty())
        return false;
    const AlarmKey key{calarmi->FieldByName(QStringLiteral("cas"))->AsString(),
                       calarmi->FieldByName(QStringLiteral("type"))->AsString(),
                       calarmi->FieldByName(QStringLiteral("descr"))->AsString()};
    calarmi->Delete();
    if (!holds(cskriti, key))
        hide(key);
    // The hidden key first: were the list saved alone, a restart would bring the row back.
    SaveHidden();
    Save();
    return true;
}

void TAlarmList::hide(const AlarmKey &key)
{
    appendKey(cskriti, key);
    cskriti->Post();
}

bool TAlarmList::Save() const
{
    return saveList(calarmi, QDir(m_folder).filePath(kAlarmListFile), m_saveList);
}

bool TAlarmList::SaveHidden() const
{
    return saveList(cskriti, QDir(m_folder).filePath(kHiddenAlarmFile), m_saveHidden);
}

} // namespace flotar
