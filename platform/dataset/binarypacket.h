#pragma once
// The binary dataset packet: service replies and ".cds" files share it. The
// whole layout is read and written here and nowhere else, so a detail that
// turns out different in real files is mended in one place.
#include "datasettypes.h"

#include <memory>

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

// Writes a packet record by record, for an encoder that reads its values in
// field order straight from their source (no rows held in between). Every
// record gets one add per field, in field order.
class BinaryPacketWriter
{
public:
    explicit BinaryPacketWriter(std::vector<TFieldDef> fields, qsizetype expectedBytes = 0);
    ~BinaryPacketWriter();
    BinaryPacketWriter(const BinaryPacketWriter &) = delete;
    BinaryPacketWriter &operator=(const BinaryPacketWriter &) = delete;

    const std::vector<TFieldDef> &fields() const;
    void beginRecord();
    void addNull();
    // A value of the kind the field holds (datasettypes.h), written as
    // encodeBinaryPacket writes it.
    void addCell(const Cell &c);
    // Whether the next field takes a text of this length: a longer text
    // widens a varying field as far as its length prefix allows; beyond that,
    // and in a fixed-width field, it does not fit (the packet must then be
    // written again with wider fields).
    bool makeRoom(qsizetype length);
    // ASCII text of the next field: false (nothing written) when it is no
    // text field or the text does not fit.
    bool addAscii(const char *text, qsizetype length);
    void addInt(qint64 v);     // integer, Boolean, date and time fields
    void addDouble(double v);  // Float and BCD fields
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace flotar
