#pragma once
// The service's SQLite database: one file, the schema of schema.h, the
// functions the client's dialect needs, and typed result sets.
#include "schema.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <mutex>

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
    // Any statement in the client's dialect; false and an error text on failure.
    bool execute(const QString &clientSql, QString *error = nullptr, int *changes = nullptr);

    // SQLite text with positional parameters (?1, ?2...), for the service's own work.
    bool run(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    bool select(const QString &sql, const QVariantList &params, ResultSet &out, QString *error = nullptr);
    qint64 lastInsertId() const;

    // Runs fn inside one transaction under the database lock; rolls back when fn returns false.
    bool transaction(const std::function<bool()> &fn);

    // Every access takes this lock (recursive), so workers of the server may share the database.
    std::recursive_mutex &mutex() { return m_mutex; }

private:
    bool prepare(const QString &sql, sqlite3_stmt **stmt, QString *error);
    sqlite3_stmt *cached(const QString &sql, QString *error);
    bool bind(sqlite3_stmt *stmt, const QVariantList &params, QString *error);
    bool collect(sqlite3_stmt *stmt, ResultSet &out, const QHash<QString, QString> &hints, QString *error);
    QString lastError() const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    mutable std::recursive_mutex m_mutex;
    int m_depth = 0;
    bool m_clientStatement = false;          // query()/execute() running: the authorizer applies
    QHash<QString, sqlite3_stmt *> m_cache;  // the service's own statements
};

// Registers the dialect's functions on a connection (dateadd, datepart,
// datediff, square, sqrt, floor, getdate, isnull, len, year, month, day,
// a case-insensitive like, flotar_conv, flotar_todate).
void registerDialectFunctions(sqlite3 *db);

} // namespace flotar::service
