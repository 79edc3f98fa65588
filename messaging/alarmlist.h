#pragma once
// The alarm list "alarmi.cds" and, beside it, "alarmi_skriti.cds": the rows
// the list does not take again. A row is known by its (cas, type, descr).
//
// The alarm query finds the same input events on every tick for two days,
// and the messages window finds the same unread messages on every refresh
// and at every start; a row the user deleted would come back each time. So
// a deleted row's key is kept hidden, and so are the unread messages that
// came together with a newer one (one alarm stands for them all). Hidden
// input alarms older than the query reaches are dropped when the files are
// read; hidden messages stay.
//
// A file that does not load is moved aside to a free "<name>.bak" before
// anything can be written over it, and its list starts empty.
// No widgets; main thread only.
#include "clientdataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

namespace flotar {

struct AlarmKey
{
    QString cas;   // "DD.MM.YYYY hh:mm:ss"
    QString type;  // "alarm" or "gd-in"
    QString descr; // "alarm: 1003", "garmin sporočilo: 1001"

    bool operator==(const AlarmKey &o) const { return cas == o.cas && type == o.type && descr == o.descr; }
};

extern const QString kAlarmListFile;   // "alarmi.cds"
extern const QString kHiddenAlarmFile; // "alarmi_skriti.cds"

class TAlarmList
{
public:
    // The files live in folder (the program folder).
    TAlarmList(const QString &folder, QObject *owner);

    // cas S20, type S5, descr S50, status I (1 new, 2 confirmed, empty for
    // input alarms); newest first by the moment cas names (calarmiIndex1).
    TClientDataSet *calarmi = nullptr;
    // cas S20, type S5, descr S50.
    TClientDataSet *cskriti = nullptr;

    // A file that could not be read: the name of its copy (its own name
    // when no copy could be made, kept false: then it is never written
    // over) and why it did not load.
    struct KeptAside
    {
        QString aside;
        QString error;
        bool kept = true;
    };
    // Reads both files (a missing one: an empty list). today: the day the
    // alarm query counts from, for dropping old hidden input alarms.
    std::vector<KeptAside> Load(const QDate &today);

    // In the list or hidden.
    bool Known(const AlarmKey &key) const;
    // Appends a row (a null status leaves the field empty) unless its key is
    // known, and saves the list. True when the row was added.
    bool Add(const AlarmKey &key, const QVariant &status = {});
    // New messages, newest first: the newest one whose key is not known
    // becomes a row of status, the other unknown ones are hidden. True when a
    // row was added.
    bool AddNewest(const QList<AlarmKey> &newestFirst, int status);
    // Deletes the current row and hides its key; saves both files. False on
    // an empty list.
    bool DeleteCurrent();

    // Write the whole list / the hidden keys; a failure goes to the debug log.
    bool Save() const;
    bool SaveHidden() const;

private:
    void hide(const AlarmKey &key);

    QString m_folder;
    // False for a file that did not load and could not be kept aside.
    bool m_saveList = true;
    bool m_saveHidden = true;
};

} // namespace flotar
