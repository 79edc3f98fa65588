#pragma once
// The messages window's writer: what one write request is, the statements it
// runs with the text shown when one of them fails, and the queue that keeps
// requests made while the writer is busy. A request holds its inputs as they
// were when it was made, so a later request cannot change an earlier one.
#include "fieldrule.h"

#include <QString>
#include <QVector>

#include <deque>
#include <optional>

namespace flotar {

class TClientDataSet;

// The most characters of a new message's text.
constexpr int kMessageTextLength = 180;

// What a new message's fields can hold (msgout), asked by the writer when a
// request is made and by the new-message window's editors:
// the device: one of the device list's devices with a navigation terminal
// (msgdevice holds 20 characters);
const FieldRule &MessageDeviceRule();
// the text: at most 180 characters of Windows-1250, line breaks allowed.
const FieldRule &MessageTextRule();
// Whether the device list (the main window's, as it is shown) has the device
// id with a navigation terminal.
bool IsTerminalDevice(const TClientDataSet &devices, const QString &id);

struct WriteRequest
{
    QString mode;           // "ADD", "DEL", "ARH" or "STA"
    // "ADD": a new message to a terminal.
    QString device;
    QString text;
    bool position = false;  // a position is attached (gd 2)
    QString gdprefix;
    QString time;           // "DD.MM.YYYY hh:mm:ss", when the user sent it
    // "ARH": the table ("MSGIN" or "MSGOUT") and its ids.
    QString box;
    QString ids;
    // "DEL": ids of received and of sent rows, each list starting with "-1".
    QString inIds;
    QString outIds;
    // "STA": the received message to mark as read.
    qint64 id = 0;
};

struct WriterStatement
{
    QString sql;
    QString failureText;    // shown when the statement does not answer 0
};

// Throws EFieldRefused when a value of the request breaks its field's rule
// (a new message's device and text); the one check every write passes.
void RequireRequestFits(const WriteRequest &request);

// The statements of a request, in the order they run. An id list keeps only
// its whole numbers; a list with none gives no statement.
QVector<WriterStatement> WriterStatements(const WriteRequest &request);

// Which readers run again once a request has been written.
struct WriterFollowUp
{
    bool messages = false;  // t1
    bool archive = false;   // t3
};
WriterFollowUp FollowUpOf(const QString &mode);

// Requests in the order they were made. A mark-as-read of a message that is
// already waiting or being written is not queued again.
class WriteQueue
{
public:
    // False when the request was not queued.
    bool push(const WriteRequest &request);
    bool hasWaiting() const { return !m_waiting.empty(); }
    int waiting() const { return int(m_waiting.size()); }
    // The next request becomes the one being written.
    WriteRequest takeNext();
    // The request being written has been written (or failed).
    void finished() { m_running.reset(); }
    const std::optional<WriteRequest> &running() const { return m_running; }

private:
    std::deque<WriteRequest> m_waiting;
    std::optional<WriteRequest> m_running;
};

} // namespace flotar
