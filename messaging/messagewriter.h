#pragma once
// The messages window's writer: what one write request is, the statements it
// runs with the text shown when one of them fails, and the queue that keeps
// requests made while the writer is busy. A request holds its inputs as they
// were when it was made, so a later request cannot change an earlier one.
#include <QString>
#include <QVector>

#include <deque>
#include <optional>

namespace flotar {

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
