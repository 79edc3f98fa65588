/*
 * Turns each incoming request message into a call on the database-backed operations and answers
 * it. handle times the call, sets the per-statement limit and calls dispatch. dispatch checks and
 * reads the parameters, builds the log text, and takes matching rules from the shared fault plan.
 * It then either answers from a fault or runs the real operation, which checks the user against
 * the configured access code and hands the work to the database or the computations. handle then
 * waits out a held answer, writes the call log, and returns the reply or throws CutReply.
 * ServiceHost owns the server, sends every message to handle, and ends fault delays and holds
 * before stopping.
 */
#include "trackingservice.h"

#include "computations.h"
#include "datetime.h"
#include "replypacket.h"
#include "service0.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace flotar::service {

using namespace flotar::remoting;

namespace {

// Reads a named parameter as text. A missing parameter or one of another type throws
// ProtocolError, so a malformed request fails before any work is done.
QString str(const Message &m, const char *name)
{
    const Param *p = findParam(m.params, QString::fromLatin1(name));
    if (!p)
        throw ProtocolError(std::string("missing parameter ") + name);
    if (const QString *s = std::get_if<QString>(&p->value))
        return *s;
    throw ProtocolError(std::string("parameter ") + name + " is not a String");
}

// Same check for a DateTime parameter; the result is its day count.
double dateTime(const Message &m, const char *name)
{
    const Param *p = findParam(m.params, QString::fromLatin1(name));
    if (!p)
        throw ProtocolError(std::string("missing parameter ") + name);
    if (const DateTime *d = std::get_if<DateTime>(&p->value))
        return d->days;
    throw ProtocolError(std::string("parameter ") + name + " is not a DateTime");
}

// Same check for a binary stream parameter.
QByteArray binary(const Message &m, const char *name)
{
    const Param *p = findParam(m.params, QString::fromLatin1(name));
    if (!p)
        throw ProtocolError(std::string("missing parameter ") + name);
    if (const QByteArray *b = std::get_if<QByteArray>(&p->value))
        return *b;
    throw ProtocolError(std::string("parameter ") + name + " is not a binary stream");
}

// Keeps log text bounded: a 350-character text with max 300 becomes its first 300 characters plus
// "...", 303 in all.
QString shortText(const QString &s, int max = 300)
{
    return s.size() > max ? s.left(max) + QStringLiteral("...") : s;
}

// The client's recomputation request, the one statement it sends as user
// "flotar": one device's day statistics of one day deleted, nothing else.
bool isRecomputation(const QString &sql)
{
    // Anchored at both ends, so any extra condition or trailing statement after the date quote
    // fails the match. The user value may contain doubled quotes, so 'a''b' matches; the date
    // value may contain no quote.
    const QRegularExpression re(QStringLiteral(R"(^\s*delete\s+from\s+statusr\s+where\s+uporabnik\s*=\s*'(?:[^']|'')*')"
                                               R"(\s+and\s+datum\s*=\s*'[^']*'\s*$)"),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

} // namespace

TrackingService::TrackingService(Database &db, ServiceConfig config) : m_db(db), m_config(std::move(config)) {}

// With no access code every user passes. Otherwise the comparison is exact and case-sensitive, and
// only statements (execSql true) also accept "flotar".
bool TrackingService::userAllowed(const QString &usr, bool execSql) const
{
    if (m_config.accessCode.isEmpty())
        return true;
    return usr == m_config.accessCode || (execSql && usr == QLatin1String("flotar"));
}

// Both outputs are cleared first, so a refused or failed call never returns stale data.
void TrackingService::GetSqlDataClt(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err)
{
    err.clear();
    Data.clear();
    if (!userAllowed(Usr, false)) {
        err = QStringLiteral("Dostop zavrnjen");
        return;
    }
    // When the database fails without giving a reason, a generic text is set so a failure always
    // comes with a non-empty err.
    if (!m_db.queryPacket(Sql, Data, &err) && err.isEmpty())
        err = QStringLiteral("Napaka v poizvedbi");
}

// The public form drops the reason; dispatch calls execSql directly so the reason reaches the log.
int TrackingService::ExecSQL(const QString &Usr, const QString &Sql)
{
    return execSql(Usr, Sql, nullptr);
}

int TrackingService::execSql(const QString &Usr, const QString &Sql, QString *error)
{
    if (!userAllowed(Usr, true)) {
        if (error)
            *error = QStringLiteral("Dostop zavrnjen");
        return -1;
    }
    // This check does not depend on the access code, so "flotar" is limited to the recomputation
    // delete even when every user is allowed.
    if (Usr == QLatin1String("flotar") && !isRecomputation(Sql)) {
        if (error)
            *error = QStringLiteral("Dostop zavrnjen: uporabnik \"flotar\" sme le izbrisati dnevno statistiko "
                                    "(delete from statusr where uporabnik='...' and datum='...')");
        return -1;
    }
    // 0 on success, -1 on any failure, with the database's reason in *error when a pointer is
    // given.
    return m_db.execute(Sql, error) ? 0 : -1;
}

bool TrackingService::GetPostanki(const QString &Usr, double Oddat, double DoDat, QString &err)
{
    err.clear();
    return computeStops(m_db, Usr, Oddat, DoDat, &err);
}

bool TrackingService::GetEfektivnost(const QString &usr, double dat, const QString &par, QString &err)
{
    err.clear();
    return computeEfficiency(m_db, usr, dat, par, &err);
}

bool TrackingService::GetDigitalIN(const QString &usr, double dat, const QString &vhod, const QString &, QString &err)
{
    err.clear();
    return computeDigitalInput(m_db, usr, dat, vhod, &err);
}

void TrackingService::LoginFlotar(const QString &un, const QString &pw, const QString &, QByteArray &data,
                                  QString &err)
{
    err.clear();
    ResultSet rs;
    // the name without regard to case, the password exactly; an empty one never matches
    if (!m_db.select(QStringLiteral("SELECT * FROM web WHERE un=?1 COLLATE NOCASE AND pw=?2 AND pw<>''"), {un, pw},
                     rs, &err)) {
        // A wrong password is not a failure: the query succeeds and the empty result set is still
        // sent as a packet. Only a database error clears data and sets err.
        data.clear();
        return;
    }
    data = buildReplyPacket(rs);
}

QString TrackingService::PostFile(const QByteArray &Data, const QString &PrtID)
{
    bool ok = false;
    // The partner must parse as a positive integer after trimming: " 42 " gives 42, while "0" or
    // "x" is refused.
    const qint64 prt = PrtID.trimmed().toLongLong(&ok);
    if (!ok || prt <= 0)
        return QStringLiteral("partner ni določen");
    if (Data.isEmpty())
        return QStringLiteral("datoteka je prazna");
    // Without a configured directory, files go to "uploads" beside the database file.
    const QString dir = m_config.uploadDir.isEmpty() ? QDir(QFileInfo(m_db.path()).absolutePath()).filePath(QStringLiteral("uploads"))
                                                     : m_config.uploadDir;
    if (!QDir().mkpath(dir))
        return QStringLiteral("datoteke ni mogoče shraniti");
    // The name combines the partner id with local time down to milliseconds.
    const QString name = QStringLiteral("poi_%1_%2.csv")
                             .arg(prt)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    QFile f(QDir(dir).filePath(name));
    // NewOnly makes open fail when the name already exists, so two uploads for one partner in the
    // same millisecond report failure instead of overwriting. A short write or a failed flush also
    // reports failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(Data) != Data.size() || !f.flush())
        return QStringLiteral("datoteke ni mogoče shraniti");
    return QString();
}

Params TrackingService::dispatch(const Message &request, QString &logParams, QString &outcome, bool &cutReply,
                                std::optional<FaultRule> &hold)
{
    const QString op = request.operation;
    // Handled before the interface check because it is not one of the interface's operations.
    // "clear", in any case and with spaces around it, empties the plan. Any other text is added as
    // a rule, and its parse error comes back in Result.
    if (op == QLatin1String("SetFault")) {
        if (!m_config.controlOperation)
            throw ServiceError(QStringLiteral("ENotSupported"), QStringLiteral("not supported: SetFault"));
        const QString spec = str(request, "Spec");
        logParams = spec;
        QString error;
        if (spec.trimmed().compare(QLatin1String("clear"), Qt::CaseInsensitive) == 0)
            m_faults.clear();
        else
            m_faults.add(spec, &error);
        outcome = error.isEmpty() ? QStringLiteral("ok") : error;
        return {{QStringLiteral("Result"), error}};
    }
    // Checks the request against the interface description; the returned info is not needed here.
    const OperationInfo &info = checkService0Request(request);
    Q_UNUSED(info)
    QString sql;
    // Each branch reads the parameters it needs for the log text, so a missing or mistyped one
    // throws here, before any fault is taken. sql is set only for the two SQL operations and is
    // used for fault matching.
    if (op == QLatin1String("GetSqlDataClt") || op == QLatin1String("ExecSQL")) {
        sql = str(request, "Sql");
        logParams = QStringLiteral("usr=%1 sql=%2").arg(str(request, "Usr"), sql);
    } else if (op == QLatin1String("GetPostanki")) {
        logParams = QStringLiteral("usr=%1 od=%2 do=%3")
                        .arg(str(request, "Usr"), formatDateTime(dateTime(request, "Oddat")),
                             formatDateTime(dateTime(request, "DoDat")));
    } else if (op == QLatin1String("GetEfektivnost") || op == QLatin1String("GetDigitalIN")) {
        logParams = QStringLiteral("usr=%1 dat=%2 par=%3")
                        .arg(str(request, "usr"), formatDateTime(dateTime(request, "dat")), str(request, "par"));
        if (op == QLatin1String("GetDigitalIN"))
            logParams += QStringLiteral(" vhod=") + str(request, "vhod");
    } else if (op == QLatin1String("LoginFlotar")) {
        logParams = QStringLiteral("un=%1 info=%2").arg(str(request, "un"), str(request, "info"));
    } else if (op == QLatin1String("PostFile")) {
        logParams = QStringLiteral("PrtID=%1 bytes=%2").arg(str(request, "PrtID")).arg(binary(request, "Data").size());
    } else {
        outcome = QStringLiteral("not supported");
        throw ServiceError(QStringLiteral("ENotSupported"), QStringLiteral("not supported: %1").arg(op));
    }

    // Faults first: a delay, then the one that decides the answer; a hold
    // waits once the answer is there.
    const QVector<FaultRule> faults = m_faults.take(op, sql);
    // The decisive rule is the first one that is neither a delay nor a hold, in the order take
    // returns them; later decisive rules are ignored.
    const FaultRule *decisive = nullptr;
    for (const FaultRule &f : faults) {
        // Delays run in turn right here. Among holds, the one with the largest number is kept, and
        // handle waits on it after the reply is built.
        if (f.kind == FaultKind::Delay)
            m_faults.delay(f);
        else if (f.kind == FaultKind::Hold && (!hold || hold->number < f.number))
            hold = f;
        else if (!decisive)
            decisive = &f;
    }
    // Drop lets the real call run and only marks the reply to be cut. Exception sets outcome
    // before throwing so the log shows the fault. Other kinds are handled by each operation below.
    if (decisive) {
        switch (decisive->kind) {
        case FaultKind::Drop:
            // Runs the call, then loses the connection half-way through its reply.
            outcome = QStringLiteral("fault: connection dropped mid-reply");
            cutReply = true;
            break;
        case FaultKind::Exception:
            outcome = QStringLiteral("fault: exception ") + decisive->text;
            throw ServiceError(QStringLiteral("EServiceFault"), decisive->text);
        default: break;
        }
    }

    if (op == QLatin1String("GetSqlDataClt")) {
        QByteArray data;
        QString err;
        // ErrorText replaces the call with its text. ShortReply sends number zero bytes in place
        // of a packet: number 5 gives five zero bytes.
        if (decisive && decisive->kind == FaultKind::ErrorText) {
            err = decisive->text;
        } else if (decisive && decisive->kind == FaultKind::ShortReply) {
            data = QByteArray(decisive->number, '\0');
        } else {
            GetSqlDataClt(str(request, "Usr"), sql, data, err);
        }
        outcome = err.isEmpty() ? QStringLiteral("bytes=%1").arg(data.size()) : QStringLiteral("err=") + err;
        return {{QStringLiteral("Data"), data}, {QStringLiteral("err"), err}};
    }
    if (op == QLatin1String("ExecSQL")) {
        int code;
        // ExecCode returns the rule's number as the result without running the statement;
        // ErrorText gives -1.
        if (decisive && decisive->kind == FaultKind::ExecCode) {
            code = decisive->number;
            outcome = QStringLiteral("fault: code %1").arg(code);
        } else if (decisive && decisive->kind == FaultKind::ErrorText) {
            code = -1;
            outcome = QStringLiteral("fault: -1 ") + decisive->text;
        } else {
            QString why;
            code = execSql(str(request, "Usr"), sql, &why);
            outcome = code == 0 ? QStringLiteral("0") : QStringLiteral("%1 %2").arg(code).arg(why);
        }
        // The result code goes on the wire as a 32-bit integer.
        return {{QStringLiteral("Result"), std::int32_t(code)}};
    }
    if (op == QLatin1String("GetPostanki") || op == QLatin1String("GetEfektivnost")
        || op == QLatin1String("GetDigitalIN")) {
        QString err;
        bool ok = false;
        // ErrorText answers false with the rule's text and skips the computation.
        if (decisive && decisive->kind == FaultKind::ErrorText)
            err = decisive->text;
        else if (op == QLatin1String("GetPostanki"))
            ok = GetPostanki(str(request, "Usr"), dateTime(request, "Oddat"), dateTime(request, "DoDat"), err);
        else if (op == QLatin1String("GetEfektivnost"))
            ok = GetEfektivnost(str(request, "usr"), dateTime(request, "dat"), str(request, "par"), err);
        else
            ok = GetDigitalIN(str(request, "usr"), dateTime(request, "dat"), str(request, "vhod"), str(request, "par"),
                              err);
        outcome = ok ? QStringLiteral("true") : QStringLiteral("false ") + err;
        return {{QStringLiteral("Result"), ok}, {QStringLiteral("err"), err}};
    }
    if (op == QLatin1String("LoginFlotar")) {
        QByteArray data;
        QString err;
        if (decisive && decisive->kind == FaultKind::ErrorText)
            err = decisive->text;
        else if (decisive && decisive->kind == FaultKind::ShortReply)
            data = QByteArray(decisive->number, '\0');
        else
            LoginFlotar(str(request, "un"), str(request, "pw"), str(request, "info"), data, err);
        // Same fault handling as GetSqlDataClt, but this reply names its packet "data" in lower
        // case.
        outcome = err.isEmpty() ? QStringLiteral("bytes=%1").arg(data.size()) : QStringLiteral("err=") + err;
        return {{QStringLiteral("data"), data}, {QStringLiteral("err"), err}};
    }
    // PostFile
    QString answer;
    // PostFile is the only operation left here. An empty answer means the file was stored.
    if (decisive && decisive->kind == FaultKind::ErrorText)
        answer = decisive->text;
    else
        answer = PostFile(binary(request, "Data"), str(request, "PrtID"));
    outcome = answer.isEmpty() ? QStringLiteral("stored") : answer;
    return {{QStringLiteral("Result"), answer}};
}

Params TrackingService::handle(const Message &request)
{
    // The logged time, in milliseconds, covers the whole call, including fault delays and the
    // hold.
    QElapsedTimer timer;
    timer.start();
    // Each statement of the call runs at most the time limit, and not at all
    // once the client has gone.
    const StatementLimit limit(m_config.queryTimeoutMs, remoting::requestAbandoned);
    QString params, outcome;
    bool cutReply = false;
    std::optional<FaultRule> hold;
    // Runs the hold at most once, because exchange empties hold. It is called on both paths and
    // before logging, so a held answer waits even when the call throws, and the wait is included
    // in the logged time.
    auto holdAnswer = [&] {
        if (!hold)
            return;
        m_faults.hold(*std::exchange(hold, std::nullopt));
        outcome += QStringLiteral(" (answer held)");
    };
    Params reply;
    try {
        reply = dispatch(request, params, outcome, cutReply, hold);
        holdAnswer();
        if (m_log)
            m_log->write(request.operation, shortText(params, 2000), timer.nsecsElapsed() / 1e6, shortText(outcome));
    } catch (const std::exception &e) {
        // An outcome dispatch already set, such as a fault's exception, is kept; otherwise the
        // exception text is logged.
        if (outcome.isEmpty())
            outcome = QStringLiteral("exception ") + QString::fromUtf8(e.what());
        holdAnswer();
        if (m_log)
            m_log->write(request.operation, shortText(params, 2000), timer.nsecsElapsed() / 1e6, outcome);
        // Rethrows the original exception after logging, so the caller still receives it.
        throw;
    }
    // Thrown only after logging, with the complete reply inside it, so the call is logged as
    // answered.
    if (cutReply)
        throw remoting::CutReply(std::move(reply));
    return reply;
}

ServiceHost::ServiceHost(TrackingService &service) : m_service(service) {}

ServiceHost::~ServiceHost()
{
    stop();
}

quint16 ServiceHost::listen(const QString &host, quint16 port, int maxConnections)
{
    // Any earlier server is stopped first, so calling listen again replaces it.
    stop();
    // Every message goes to the service's handle on the server's threads.
    m_server = std::make_unique<RemotingServer>([this](const Message &m) { return m_service.handle(m); });
    m_server->setMaxConnections(maxConnections);
    return m_server->listen(host, port);
}

void ServiceHost::stop()
{
    if (m_server) {
        // A delayed call or a held answer would hold the stop up.
        m_service.faults().endDelays();
        m_service.faults().endHolds();
        m_server->stop();
    }
    // Also reached when nothing was listening, so calling stop twice, or from the destructor after
    // an explicit stop, is harmless.
    m_server.reset();
}

quint16 ServiceHost::port() const
{
    // 0 when not listening.
    return m_server ? m_server->port() : 0;
}

} // namespace flotar::service
