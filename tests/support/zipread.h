/*
 * Reads the whole archive into memory, finds the last end-of-central-directory record, and walks
 * the central directory until an entry's name matches. It then skips that entry's local header to
 * its data, which it returns as stored or raw-inflated. Any failure or a missing member gives an
 * empty array.
 */
#pragma once
// Reads one member of a zip file (stored or deflated), so tests can look
// inside the workbooks the program writes without an outside tool.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

inline QByteArray zipMember(const QString &zipPath, const QString &member)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    // Little-endian reads; past the end they give 0, so a truncated directory fails the signature
    // check and ends the loop.
    auto u16 = [&](qsizetype at) { return at + 2 <= z.size() ? quint16(uchar(z[at]) | uchar(z[at + 1]) << 8) : 0; };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // End of the central directory, then its entries.
    const qsizetype end = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return {};
    qsizetype at = qsizetype(u32(end + 16));
    const int entries = u16(end + 10);
    for (int i = 0; i < entries && u32(at) == 0x02014b50; ++i) {
        const int method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const int nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const qsizetype local = qsizetype(u32(at + 42));
        const QString name = QString::fromUtf8(z.mid(at + 46, nameLen));
        at += 46 + nameLen + extraLen + commentLen;
        if (name != member)
            continue;
        // The local header's own name and extra lengths can differ from the central entry's, so
        // its fixed 30 bytes are followed by those.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = z.mid(data, qsizetype(packed));
        if (method == 0)
            return raw;
        QByteArray out(qsizetype(size), '\0');
        z_stream s{};
        // Negative window bits mean raw deflate with no zlib header, as zip stores it.
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
            return {};
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        s.avail_in = uInt(raw.size());
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = uInt(out.size());
        const int rc = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        return rc == Z_STREAM_END ? out : QByteArray();
    }
    return {};
}
