#pragma once
// The service's SQLite database: one file, the schema of schema.h, the
// functions the client's dialect needs, and typed result sets.
#include "schema.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace flotar::service {

struct ResultColumn
{
    QString name;
    QString declaredType;  // "varchar(30)", "int", "datetime", "float", "decimal(15,2)"...
    ColumnType type;       // parsed declaredType
};

// Values: QVariant() for null, qint64, double (date-times as day counts), QString.
struct ResultSet
{
    QVector<ResultColumn> columns;
    QVector<QVector<QVariant>> rows;
};

// How long one statement may run on this thread, and whether the caller
// still waits for it. Set by the service for the duration of a call; every
// statement the database runs meanwhile on this thread is measured from its
// own start. A statement over the limit, or one whose caller is gone, is
// interrupted and fails with statementCancelledText().
class StatementLimit
{
public:
    // timeoutMs <= 0: no time limit. abandoned: asked now and then while a
    // statement runs; true cancels it (may be empty).
    StatementLimit(int timeoutMs, std::function<bool()> abandoned);
    ~StatementLimit();
    StatementLimit(const StatementLimit &) = delete;
    StatementLimit &operator=(const StatementLimit &) = delete;

    enum class Reason { None, TimeLimit, Abandoned };
    // Why the last statement was cancelled (None: it was not).
    Reason reason() const { return m_reason; }
    int timeoutMs() const { return m_timeoutMs; }

    // The limit in force on this thread, or null.
    static StatementLimit *current();
    void startStatement();
    // True when the running statement must stop (called by SQLite's progress handler).
    bool expired();

private:
    using Clock = std::chrono::steady_clock;
    int m_timeoutMs;
    std::function<bool()> m_abandoned;
    Clock::time_point m_deadline = Clock::time_point::max();
    Clock::time_point m_nextAsk;
    Reason m_reason = Reason::None;
    StatementLimit *m_outer;
};

// Concurrency: client queries (query(), queryPacket()) run on read
// connections of their own, taken from a small pool, so they run in parallel
// with each other and with the writer (WAL: each statement reads one
// consistent snapshot). Everything that changes data (execute(), run(),
// transaction()) and the service's own select() go through the one writer
// connection under mutex().
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (creating when missing) the database file and its schema.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // A SELECT in the client's dialect. False and an error text when it
    // cannot be translated or run.
    bool query(const QString &clientSql, ResultSet &out, QString *error = nullptr);
    // The same, straight into the reply's dataset packet (replypacket.h).
    bool queryPacket(const QString &clientSql, QByteArray &packet, QString *error = nullptr);
    // Any statement in the client's dialect; false and an error text on failure.
    bool execute(const QString &clientSql, QString *error = nullptr, int *changes = nullptr);

    // SQLite text with positional parameters (?1, ?2...), for the service's own work.
    bool run(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    bool select(const QString &sql, const QVariantList &params, ResultSet &out, QString *error = nullptr);
    qint64 lastInsertId() const;

    // Runs fn inside one transaction under the writer lock; rolls back when fn returns false.
    bool transaction(const std::function<bool()> &fn);

    // The writer lock (recursive): held while a statement changes data.
    std::recursive_mutex &mutex() { return m_mutex; }

    // Read connections open now (in use and idle), for tests.
    int readConnections() const;

private:
    class ReadLease;
    friend class ReadLease;
    sqlite3 *openConnection(bool reader, QString *error);
    sqlite3 *acquireReader(QString *error);
    void releaseReader(sqlite3 *db);
    bool prepare(sqlite3 *db, const QString &sql, sqlite3_stmt **stmt, QString *error);
    // The client's SELECT prepared on db (refused when it would change data).
    sqlite3_stmt *prepareQuery(sqlite3 *db, const QString &clientSql, QHash<QString, QString> *hints, QString *error);
    // The client's SELECT prepared on a read connection and handed to run.
    bool runQuery(const QString &clientSql, QString *error,
                  const std::function<bool(sqlite3_stmt *, const QHash<QString, QString> &)> &run);
    sqlite3_stmt *cached(const QString &sql, QString *error);
    bool bind(sqlite3_stmt *stmt, const QVariantList &params, QString *error);
    bool collect(sqlite3_stmt *stmt, ResultSet &out, const QHash<QString, QString> &hints, QString *error);

    sqlite3 *m_db = nullptr;  // the writer
    QString m_path;
    bool m_sharedReads = false;  // an in-memory database: reads use the writer too
    mutable std::recursive_mutex m_mutex;
    int m_depth = 0;
    bool m_clientStatement = false;          // query()/execute() running: the authorizer applies
    QHash<QString, sqlite3_stmt *> m_cache;  // the service's own statements
    mutable std::mutex m_poolMutex;
    std::vector<sqlite3 *> m_idleReaders;
    int m_readersOpen = 0;
};

// The text of a statement cancelled by a StatementLimit.
QString statementCancelledText(const StatementLimit &limit);

// A result column's name and declared type: the table's, else the dialect's
// hint for a computed column (by lower-case name); empty when only the values tell.
ResultColumn resultColumn(sqlite3_stmt *stmt, int column, const QHash<QString, QString> &hints);
// Parses the declared type; one that is no type is taken as varchar(255).
void settleColumnType(ResultColumn &c);

// A column of the statement's current row: null, qint64, double, QString or QByteArray.
QVariant columnValue(sqlite3_stmt *stmt, int column);

// Registers the dialect's functions on a connection (dateadd, datepart,
// datediff, square, sqrt, floor, getdate, isnull, len, year, month, day,
// a case-insensitive like, flotar_conv, flotar_todate).
void registerDialectFunctions(sqlite3 *db);

} // namespace flotar::service
