#pragma once
// The binary dataset packet: service replies and ".cds" files share it. The
// whole layout is read and written here and nowhere else, so a detail that
// turns out different in real files is mended in one place.
#include "datasettypes.h"

namespace flotar {

struct DataPacket
{
    std::vector<TFieldDef> fields;
    std::vector<RowCells> rows;   // current versions, change log applied
    int changeCount = 0;          // entries of the change log the packet carried
};

// True when the bytes start with the packet signature.
bool isBinaryPacket(const QByteArray &bytes);

// Decodes a packet. Every count and length is checked against the bytes
// present; on failure `out` is unspecified and `error` names the problem.
bool decodeBinaryPacket(const QByteArray &bytes, DataPacket &out, QString *error);

// Encodes fields and rows (written as unmodified, no change log).
QByteArray encodeBinaryPacket(const std::vector<TFieldDef> &fields, const std::vector<RowCells> &rows);

} // namespace flotar
