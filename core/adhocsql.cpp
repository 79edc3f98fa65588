/*
 * Starts one-off SQL requests, each on a component of its own, and runs their worker.
 * StartSqlRequest fills the component and hands Start a SqlRequestData, which SqlWorkerExecute
 * reads back in the worker thread. The worker calls the service on the request's link, then passes
 * rows, result or error to the main thread through Synchronize, where a query's packet is loaded
 * into the component's dataset and the completion is called. DetachSqlRequests deletes whatever
 * requests an owner still has and cuts their channels.
 */
#include "adhocsql.h"

#include "clientdataset.h"
#include "debuglog.h"

#include <exception>

namespace flotar {

namespace {

// The sqlType that marks a query; any other type runs as a statement through ExecSQL.
const QString kQuery = QStringLiteral("data");

// What the worker gets, made whole in the main thread at start.
struct SqlRequestData
{
    remoting::ServiceCall call;
    QString sql;
    bool query = false;
    // Called only for a query; a statement reports its error through SqlR instead.
    SqlFailureProc failure;
};

} // namespace

TSqlRequest::TSqlRequest(QObject *owner, std::shared_ptr<remoting::ServiceLink> link)
    : TBMDThread(owner), m_link(std::move(link))
{
    setObjectName(QStringLiteral("SqlRequest"));
}

std::shared_ptr<remoting::ServiceLink> NewSqlLink(std::uint16_t port)
{
    return std::make_shared<remoting::ServiceLink>(std::make_shared<remoting::TcpChannel>(QString(), port), false);
}

TSqlRequest *StartSqlRequest(QObject *owner, const remoting::ServiceCall &call, const QString &sql,
                             const QString &sqlType, TBMDThread::SyncProc completion, SqlFailureProc failure)
{
    TSqlRequest *r = nullptr;
    try {
        r = new TSqlRequest(owner, call.link);
        r->Sql = sql;
        r->SqlType = sqlType;
        r->syncPro = std::move(completion);
        r->OnExecute = SqlWorkerExecute;
        // Released once the worker has ended: the completion has run by then.
        r->OnTerminate = [](TBMDThread *sender, TBMDExecuteThread *, TBMDRequest &) { sender->deleteLater(); };
        // The failure routine travels in the request data, while the completion sits on the
        // component as syncPro.
        r->Start(SqlRequestData{call, sql, sqlType == kQuery, std::move(failure)});
        return r;
    } catch (const std::exception &e) {
        WriteDebugLog(QStringLiteral(" flotar.sql. not started: ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
    // r is still null when the constructor threw; otherwise the half-set component is deleted,
    // which also takes it off the owner's children.
    delete r;
    return nullptr;
}

void SqlWorkerExecute(TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data)
{
    SqlRequestData *req = RequestOf<SqlRequestData>(data);
    // A request told to stop before its worker begins makes no call and never completes.
    if (!req || thread->Terminated())
        return;
    QByteArray rows;
    QString result;
    QString error;
    try {
        remoting::IService0 &service = req->call.service();
        if (req->query) {
            service.GetSqlDataClt(req->call.accessCode, req->sql, rows, error);
            // A reply of three bytes or fewer with no error text is turned into an error, so the
            // query goes to its failure routine instead of loading an empty packet.
            if (error.isEmpty() && rows.size() <= 3)
                error = QStringLiteral("the reply holds no rows");
        } else {
            result = QString::number(service.ExecSQL(req->call.accessCode, req->sql));
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        // An exception with an empty message still needs a text, or the checks below would treat
        // the call as successful.
        if (error.isEmpty())
            error = QStringLiteral("the request failed");
    } catch (...) {
        error = QStringLiteral("the request failed");
    }
    if (!error.isEmpty())
        WriteDebugLog(QStringLiteral(" flotar.sql. ") + error + QStringLiteral(" - ") + req->sql);

    if (req->query && !error.isEmpty()) {
        if (req->failure)
            thread->Synchronize([req, &error](TBMDThread *sender) { req->failure(sender, error); });
        return;
    }
    if (!req->query && !error.isEmpty())
        result = error;
    // The rows go into cs in the main thread: cs is the component's, and
    // the component is the main thread's.
    thread->Synchronize([req, &rows, &result](TBMDThread *sender) {
        if (req->query) {
            QString loadError;
            // On a packet that does not load, the completion is not called; only the failure
            // routine, when given, hears the load error.
            if (!sender->cs->LoadFromPacket(rows, &loadError)) {
                WriteDebugLog(QStringLiteral(" flotar.sql. ") + loadError + QStringLiteral(" - ") + req->sql);
                if (req->failure)
                    req->failure(sender, loadError);
                return;
            }
        } else {
            sender->SqlR = result;
        }
        if (sender->syncPro)
            sender->syncPro(sender);
    });
}

void DetachSqlRequests(QObject *owner)
{
    if (!owner)
        return;
    // Only requests owned directly by owner are let go; those already released by OnTerminate are
    // no longer among its children.
    for (TSqlRequest *r : owner->findChildren<TSqlRequest *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The link is copied first, so its channel outlives the deleted component for the timeout
        // and abort below.
        const std::shared_ptr<remoting::ServiceLink> link = r->Link();
        delete r; // a running worker is detached and told to stop
        // A wait for the reply ends now; one about to begin ends at once.
        link->channel->setReadTimeout(1);
        link->channel->abort();
    }
}

} // namespace flotar
