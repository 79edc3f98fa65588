#pragma once
// A result set as the dataset packet the client loads: one field per column,
// typed from the column's declared type (varchar(n) -> String of width n,
// char(n) -> FixedChar, int -> Integer, bigint -> LargeInt, float -> Float,
// decimal(p,s) -> BCD, datetime -> DateTime).
#include "database.h"

#include <QByteArray>

namespace flotar::service {

QByteArray buildReplyPacket(const ResultSet &rs);

} // namespace flotar::service
