#pragma once
// The service's tables, as the client's statements use them. Every column
// keeps the type the client expects in its replies (varchar(n), int, float,
// decimal(p,s), datetime); SQLite stores date-times as REAL day counts since
// 30.12.1899 (the fraction is the time of day), so comparisons, sorting,
// subtraction and cast(... as float) work on them directly.
#include <QString>
#include <QStringList>
#include <QVector>

namespace flotar::service {

enum class ColumnKind { Text, Integer, BigInt, Float, Decimal, DateTime };

struct ColumnType
{
    ColumnKind kind = ColumnKind::Text;
    int width = 0;      // text width; decimal precision
    int scale = 0;      // decimal scale
    bool valid = false;
};

// Parses a declared type ("varchar(30)", "int", "decimal(15,2)", "datetime"...).
ColumnType parseColumnType(const QString &declared);

struct ColumnDef
{
    QString name;
    QString type;  // declared type
};

struct TableDef
{
    QString name;
    QVector<ColumnDef> columns;  // "id integer primary key" where the table has one
    QStringList indexes;         // column lists of secondary indexes
};

class Schema
{
public:
    static const Schema &instance();

    const QVector<TableDef> &tables() const { return m_tables; }
    // Case-insensitive look-ups; nullptr when unknown.
    const TableDef *table(const QString &name) const;
    // The declared type of a column of a table, empty when unknown.
    QString columnType(const QString &table, const QString &column) const;
    bool isDateTime(const QString &table, const QString &column) const;

    // CREATE TABLE, CREATE INDEX and the conversion triggers of every table.
    QStringList createStatements() const;

private:
    Schema();
    QVector<TableDef> m_tables;
};

} // namespace flotar::service
