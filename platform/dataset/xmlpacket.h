#pragma once
// The XML form of a dataset packet (the custom report list, exports).
#include "binarypacket.h"

namespace flotar {

// Reads UTF-8, or Windows-1250 when the bytes are not valid UTF-8 or the
// declaration names that code page.
bool decodeXmlPacket(const QByteArray &xml, DataPacket &out, QString *error);
QByteArray encodeXmlPacket(const std::vector<TFieldDef> &fields, const std::vector<RowCells> &rows);

} // namespace flotar
