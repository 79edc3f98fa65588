#pragma once
// A result set as the dataset packet the client loads: one field per column,
// typed from the column's declared type (varchar(n) -> String of width n,
// char(n) -> FixedChar, int -> Integer, bigint -> LargeInt, float -> Float,
// decimal(p,s) -> BCD, datetime -> DateTime).
#include "database.h"

#include <QByteArray>

namespace flotar::service {

QByteArray buildReplyPacket(const ResultSet &rs);

enum class StreamOutcome {
    Done,          // packet holds every row
    Failed,        // the statement failed while stepping (its connection has the error)
    NeedsAllRows,  // a column typed by its values, or a text wider than its column:
                   // run the statement again through a ResultSet
};

// Steps a prepared SELECT and writes its rows straight into the packet, the
// same bytes buildReplyPacket writes for the same rows. hints: declared types
// of computed columns by lower-case name.
StreamOutcome encodeStatementPacket(sqlite3_stmt *stmt, const QHash<QString, QString> &hints, QByteArray &packet);

} // namespace flotar::service
