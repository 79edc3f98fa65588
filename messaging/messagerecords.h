#pragma once
// How the replies of the messages window's readers become its lists.
//
// Each reply is loaded into a scratch dataset (cin, cout, Carh, cev) and
// compared, in the one pass that reads it, with the rows the list was last
// built from: their ids in order with the state the user sees (readsta of a
// received message, status of a sent one, box and status in the archive).
// Only a different reply rebuilds the list; an unchanged one leaves the list,
// its current row and the user's marks alone. A rebuilt list stays on the
// message that was current when that message is still there (else it starts
// at its first row); marks are local and go with the rebuild.
//
// While rebuilding, received and sent messages get their status texts and
// the device's description, the list of all messages is made again from both
// replies, and the unread received messages are handed to the alarm list,
// which raises one "gd-in" alarm for the newest it has not had.
//
// Main thread only. The datasets are children of the owner given.
#include "alarmlist.h"
#include "clientdataset.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace flotar {

// The status text of a received message from its type and the first two
// characters of its text ("01" + "21..." -> "OPRAVILO 20"); empty when the
// table has none.
QString MsgInterText(const QString &msgtype, const QString &msgcontent);
// The status text of a sent message: 0 "ČAKA", 1 "POSLAN", 2 "POTRJEN";
// empty for any other status (the copied type then stays).
QString SentStatusText(int status);

class TMessageRecords
{
public:
    explicit TMessageRecords(QObject *owner);

    // Scratch datasets: the structure of the last reply.
    TClientDataSet *cin = nullptr;
    TClientDataSet *cout = nullptr;
    TClientDataSet *Carh = nullptr;
    TClientDataSet *cev = nullptr;
    // The lists.
    TClientDataSet *CMsgIn = nullptr;   // received
    TClientDataSet *CMsgOut = nullptr;  // sent
    TClientDataSet *CmsgArh = nullptr;  // archive
    TClientDataSet *cmsgall = nullptr;  // all messages, newest first (cmsgallIndex1)
    TClientDataSet *Cevents = nullptr;  // input events

    // The description of a device; empty when it is not known.
    std::function<QString(const QString &deviceId)> DeviceName;
    // After a rebuild of the received list: its unread messages, newest first,
    // as "gd-in" alarm keys (cas "DD.MM.YYYY hh:mm:ss", descr "garmin
    // sporočilo: " + device); not called without one. Unset: no alarms.
    std::function<void(const QList<AlarmKey> &newestFirst)> RaiseAlarm;

    // The completions of the readers; each consumes its buffers. A buffer of
    // 3 bytes or less, or one that is no dataset packet, leaves its list as it was.
    void SynchroMessages(QByteArray &received, QByteArray &sent);
    void SynchroArchive(QByteArray &reply);
    void SynchroEvents(QByteArray &reply);

private:
    struct RowKey
    {
        qint64 a, b, c;
        bool operator==(const RowKey &o) const { return a == o.a && b == o.b && c == o.c; }
    };
    using Keys = std::vector<RowKey>;

    bool load(QByteArray &reply, TClientDataSet *scratch);
    Keys keysOf(TClientDataSet *scratch, const char *second, const char *third) const;
    void rebuildReceived();
    void rebuildSent();
    void rebuildAll();
    void raiseAlarms();
    QString nameOf(const QString &deviceId);

    Keys m_inKeys, m_outKeys, m_arhKeys, m_eventKeys;
    // The names DeviceName gave for the reply being read: asked once a device.
    QHash<QString, QString> m_names;
};

} // namespace flotar
