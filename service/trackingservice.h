#pragma once
// The stand-in tracking service: the seven operations the client calls, as
// plain calls on the database, and their binding to the binary message
// server (every other operation of the interface answers "not supported").
#include "calllog.h"
#include "database.h"
#include "faults.h"

#include "server.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace flotar::service {

struct ServiceConfig
{
    // When set, GetSqlDataClt and ExecSQL refuse any other user text
    // (ExecSQL also takes "flotar", the recomputation request's user, and
    // from it, set or not, only the recomputation's delete from statusr).
    QString accessCode;
    // Where PostFile keeps the files it receives.
    QString uploadDir;
    // Lets the request "SetFault" (parameter Spec, a rule of faults.h, or
    // "clear") change the fault plan; only for a service bound to loopback.
    bool controlOperation = false;
    // Longest run of one statement in ms (0: none); a longer one is cancelled.
    int queryTimeoutMs = 120000;
};

// The service's operations run on the server's connection threads, many at
// once: queries on read connections of their own, statements that change data
// one at a time through the writer (database.h).
class TrackingService
{
public:
    explicit TrackingService(Database &db, ServiceConfig config = {});

    Database &database() { return m_db; }
    FaultPlan &faults() { return m_faults; }
    // Every call is logged here when set (the log must outlive the service).
    void setCallLog(CallLog *log) { m_log = log; }

    // ---- the operations ------------------------------------------------------
    // One SELECT; Data holds the rows as a dataset packet, or err says why not.
    void GetSqlDataClt(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err);
    // One statement; 0 when it ran, -1 when it failed (the reason goes to the log).
    int ExecSQL(const QString &Usr, const QString &Sql);
    // Stops of device Usr for the days Oddat..DoDat into logpst, statusr, statusrp.
    bool GetPostanki(const QString &Usr, double Oddat, double DoDat, QString &err);
    bool GetEfektivnost(const QString &usr, double dat, const QString &par, QString &err);
    bool GetDigitalIN(const QString &usr, double dat, const QString &vhod, const QString &par, QString &err);
    // The "web" rows of un with password pw (none for a wrong one).
    void LoginFlotar(const QString &un, const QString &pw, const QString &info, QByteArray &data, QString &err);
    // Keeps the file; an empty answer on success, else the reason.
    QString PostFile(const QByteArray &Data, const QString &PrtID);

    // ---- the wire ------------------------------------------------------------
    // Answers one request message (faults and the call log applied).
    remoting::Params handle(const remoting::Message &request);

private:
    bool userAllowed(const QString &usr, bool execSql) const;
    int execSql(const QString &Usr, const QString &Sql, QString *error);
    // cutReply: a "drop" fault asks for the reply to be cut off half-way;
    // hold: the longest "hold" fault, whose wait comes before the answer goes.
    remoting::Params dispatch(const remoting::Message &request, QString &logParams, QString &outcome,
                              bool &cutReply, std::optional<FaultRule> &hold);

    Database &m_db;
    ServiceConfig m_config;
    FaultPlan m_faults;
    CallLog *m_log = nullptr;
};

// The service on a binary message server.
class ServiceHost
{
public:
    explicit ServiceHost(TrackingService &service);
    ~ServiceHost();
    // Listens (port 0: ephemeral) and returns the port; throws remoting::TransportError.
    // maxConnections: connections served at once (0: no limit).
    quint16 listen(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = 0, int maxConnections = 512);
    void stop();
    quint16 port() const;
    remoting::RemotingServer &server() { return *m_server; }

private:
    TrackingService &m_service;
    std::unique_ptr<remoting::RemotingServer> m_server;
};

} // namespace flotar::service
