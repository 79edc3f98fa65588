#pragma once
// One-off queries and statements, each on a request of its own: a new
// component with a new channel and message (uncompressed) for that one run,
// so any number can run together and none waits for another's channel.
//
// The worker touches only its request; the completion runs in the main
// thread through the component's synchronisation and finds the rows in `cs`
// (a query) or the result in `SqlR` (a statement). The component is released
// after its worker has ended, never inside the completion, so a completion
// may read the request to its end.
//
// A query that fails (error text, no connection, a bad packet) never
// completes; its failure routine, when given, hears why. A statement always
// completes: `SqlR` holds the result code, or the error text when the call
// itself failed, so a write the user believes done is never lost unheard.
//
// When the owner goes (shutdown), DetachSqlRequests lets every running
// request go: its wait is cut short and whatever it would have brought is
// dropped. The request keeps its own channel alive until its thread ends.
#include "bmdthread.h"
#include "servicelink.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace flotar {

// Runs in the main thread with the request and the reason.
using SqlFailureProc = std::function<void(TBMDThread *request, const QString &error)>;

// The component of one ad-hoc request.
class TSqlRequest : public TBMDThread
{
    Q_OBJECT
public:
    TSqlRequest(QObject *owner, std::shared_ptr<remoting::ServiceLink> link);
    // The request's own channel and message.
    std::shared_ptr<remoting::ServiceLink> Link() const { return m_link; }

private:
    std::shared_ptr<remoting::ServiceLink> m_link;
};

// A channel and uncompressed message for one request.
std::shared_ptr<remoting::ServiceLink> NewSqlLink(std::uint16_t port);

// Starts a "data" (query) or "sql" (statement) request on a new component
// owned by owner, with call prepared on its own link. Main thread. An error
// while starting is swallowed: nothing runs and null is returned.
TSqlRequest *StartSqlRequest(QObject *owner, const remoting::ServiceCall &call, const QString &sql,
                             const QString &sqlType, TBMDThread::SyncProc completion,
                             SqlFailureProc failure = {});

// The worker body of every ad-hoc request.
void SqlWorkerExecute(TBMDThread *sender, TBMDExecuteThread *thread, TBMDRequest &data);

// Lets go of every request of owner that is still running (see above).
void DetachSqlRequests(QObject *owner);

} // namespace flotar
