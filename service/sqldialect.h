#pragma once
// The client's SQL dialect (a server dialect with "top n", day-first date
// literals, dateadd/datepart, square, cast(... as varchar(n))...) turned into
// SQLite SQL for the service's schema. Pure text in, text out.
#include <QHash>
#include <QString>

namespace flotar::service {

struct Translation
{
    QString sql;     // SQLite text; empty when error is set
    QString error;   // why the statement cannot run
    // Declared types of computed result columns that SQLite cannot name
    // (lower-case alias -> "datetime", "varchar(50)", "float"...).
    QHash<QString, QString> columnTypes;

    bool ok() const { return error.isEmpty(); }
};

// What it covers:
//  - "select [distinct] top n ..." (also "top (n)") -> "... LIMIT n", in every
//    select of the statement; in a compound select each arm with its own top
//    is wrapped as "SELECT * FROM (arm LIMIT n)" and the final ORDER BY stays
//    on the whole compound;
//  - a quoted date literal compared (=, <>, !=, <, >, <=, >=) with a date-time
//    column of a table that the statement names: day-first "D.M.YY",
//    "DD.MM.YYYY", "DD.MM.YYYY hh:mm[:ss]" or ISO "YYYY-MM-DD[ hh:mm:ss]"
//    becomes its day count; an unreadable one is an error;
//  - dateadd/datepart/datediff/datename(part, ...): the bare part becomes a
//    quoted text for the registered functions;
//  - cast(x as varchar(n)) / char / nvarchar -> substr(cast(x as text),1,n);
//    cast(x as datetime) -> flotar_todate(x);
//  - [bracketed] identifiers -> "quoted" ones;
//  - refused: a second statement after ";", an empty "in ()" list,
//    "top n percent", unbalanced parentheses or quotes.
// Native in SQLite and left alone: cast(x as float), floor, sqrt, square (registered
// by the database), is null, like, date-time subtraction (day counts), identifiers
// in any letter case.
Translation translateSql(const QString &clientSql);

} // namespace flotar::service
