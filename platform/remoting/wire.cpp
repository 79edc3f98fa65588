/*
 * Turns messages into frames and back. A frame is a header carrying magic, version, flags, the
 * body size on the wire and the plain body size, followed by a body that is optionally
 * zlib-compressed. Writer lays a message out in little-endian fields with length-prefixed CP1250
 * strings, and Reader parses that layout, checking every length against the bytes left. Top-level
 * binary values of 1 MiB or more avoid copies in two places. encodeFrame passes them to the
 * compressor or the frame as spans instead of copying them into the body. decodeOwnBody gives the
 * largest of them the body's own buffer. Bodies of 1 MiB or more are deflated in parallel pieces
 * joined into one zlib stream; every compressed body is inflated with libdeflate.
 */
#include "wire.h"

#include "cp1250.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace flotar::remoting {

// Values outside the enum, such as a byte cast from the wire, give "unknown".
const char *typeTagName(TypeTag tag)
{
    switch (tag) {
    case TypeTag::String: return "String";
    case TypeTag::Integer: return "Integer";
    case TypeTag::Int64: return "Int64";
    case TypeTag::Boolean: return "Boolean";
    case TypeTag::DateTime: return "DateTime";
    case TypeTag::Binary: return "Binary";
    case TypeTag::Complex: return "Complex";
    }
    return "unknown";
}

// Requires Value's alternatives to be listed in TypeTag's order, with index 0 mapping to tag value
// 1; otherwise the std::get calls in Writer::value would throw.
TypeTag tagOf(const Value &v)
{
    return static_cast<TypeTag>(v.index() + 1);
}

// The first match wins when names repeat only in case. The pointer refers into params and is valid
// while params is unchanged.
const Param *findParam(const Params &params, const QString &name)
{
    for (const Param &p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

namespace {

// Binary values from this size on are not copied into a body being written
// for a frame (encodeFrame), and are moved rather than copied out of a body
// the decoder owns (decodeOwnBody).
constexpr std::uint32_t kLargeValue = 1u << 20;

// ---- writer ---------------------------------------------------------------

class Writer {
public:
    QByteArray out;
    // Large binary values left out of out: each goes at its offset in out.
    bool deferLarge = false;
    // Each entry holds the offset in out where its value belongs, then the value itself. Entries
    // are appended as writing proceeds, so the offsets ascend, which encodeFrame relies on.
    std::vector<std::pair<qsizetype, QByteArray>> large;
    qsizetype largeBytes = 0;

    void u8(std::uint8_t v) { out.append(char(v)); }
    void u16(std::uint16_t v) { le(v, 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void u64(std::uint64_t v) { le(v, 8); }
    // The 32-bit length prefix always goes into out; only the bytes themselves are deferred. A 3
    // MiB top-level value, for example, leaves its prefix in out, records (out.size(), value) and
    // adds 3 MiB to largeBytes.
    void bytes(const QByteArray &b, bool deferrable = false)
    {
        if (quint64(b.size()) > kMaxBodySize)
            throw ProtocolError("value of " + std::to_string(b.size()) + " bytes is over the message size limit");
        u32(std::uint32_t(b.size()));
        if (deferrable && deferLarge && b.size() >= qsizetype(kLargeValue)) {
            large.emplace_back(out.size(), b);
            largeBytes += b.size();
            return;
        }
        out.append(b);
    }
    void string(const QString &s) { bytes(toCp1250(s)); }

    void value(const Value &v, int depth)
    {
        u8(std::uint8_t(tagOf(v)));
        switch (tagOf(v)) {
        case TypeTag::String: string(std::get<QString>(v)); break;
        // The cast keeps the two's-complement bits, so -1 is written as four 0xFF bytes.
        case TypeTag::Integer: u32(std::uint32_t(std::get<std::int32_t>(v))); break;
        case TypeTag::Int64: u64(std::uint64_t(std::get<std::int64_t>(v))); break;
        case TypeTag::Boolean: u8(std::get<bool>(v) ? 1 : 0); break;
        // The double's bit pattern is stored as 8 little-endian bytes.
        case TypeTag::DateTime: {
            double d = std::get<DateTime>(v).days;
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            u64(bits);
            break;
        }
        // Only top-level binary values may be deferred, matching Reader, whose deferred list
        // indexes the message's own parameters.
        case TypeTag::Binary: bytes(std::get<QByteArray>(v), depth == 0); break;
        case TypeTag::Complex: {
            const ComplexPtr &c = std::get<ComplexPtr>(v);
            if (!c)
                throw ProtocolError("empty complex value");
            // The same limit is checked in Reader, which bounds the recursion depth on both sides.
            if (depth >= kMaxNesting)
                throw ProtocolError("complex values nested too deep");
            string(c->typeName);
            params(c->fields, depth + 1);
            break;
        }
        }
    }

    void params(const Params &ps, int depth)
    {
        if (ps.size() > 0xFFFF)
            throw ProtocolError("too many parameters");
        u16(std::uint16_t(ps.size()));
        for (const Param &p : ps) {
            string(p.name);
            value(p.value, depth);
        }
    }

private:
    // Least significant byte first: 0x0102 as two bytes becomes 02 01.
    void le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    }
};

// ---- reader ---------------------------------------------------------------

class Reader {
public:
    // A large binary parameter of the message itself, left in the body.
    struct Deferred {
        // param is the index in the message's parameters, at is the offset from the start of the
        // body, and size is the byte count.
        std::size_t param;
        qsizetype at, size;
    };

    // deferLarge: large binary parameters are not copied but listed in deferred().
    explicit Reader(const QByteArray &b, bool deferLarge = false)
        : m_begin(b.constData()), m_p(b.constData()), m_end(b.constData() + b.size()), m_deferLarge(deferLarge)
    {
    }
    const std::vector<Deferred> &deferred() const { return m_deferred; }

    bool atEnd() const { return m_p == m_end; }
    std::uint8_t u8() { return std::uint8_t(le(1)); }
    std::uint16_t u16() { return std::uint16_t(le(2)); }
    std::uint32_t u32() { return std::uint32_t(le(4)); }
    std::uint64_t u64() { return le(8); }
    QByteArray bytes(const char *what, bool deferrable = false)
    {
        std::uint32_t n = u32();
        need(n, what);
        // A deferred value is only noted in m_pending and skipped. The empty array returned is a
        // placeholder, and params() fills in the parameter index once it is known.
        if (deferrable && m_deferLarge && n >= kLargeValue) {
            m_pending = {0, qsizetype(m_p - m_begin), qsizetype(n)};
            m_p += n;
            return QByteArray();
        }
        QByteArray b(m_p, qsizetype(n));
        m_p += n;
        return b;
    }
    QString string(const char *what)
    {
        std::uint32_t n = u32();
        need(n, what);
        QString s = fromCp1250(m_p, qsizetype(n));
        m_p += n;
        return s;
    }

    // name is used only in error messages.
    Value value(const QString &name, int depth)
    {
        std::uint8_t tag = u8();
        switch (TypeTag(tag)) {
        case TypeTag::String: return string("string value");
        case TypeTag::Integer: return std::int32_t(u32());
        case TypeTag::Int64: return std::int64_t(u64());
        case TypeTag::Boolean: {
            std::uint8_t b = u8();
            if (b > 1)
                throw ProtocolError("Boolean parameter \"" + name.toStdString() + "\" has the value " + std::to_string(b));
            return b == 1;
        }
        case TypeTag::DateTime: {
            std::uint64_t bits = u64();
            double d;
            std::memcpy(&d, &bits, 8);
            if (!std::isfinite(d))
                throw ProtocolError("DateTime parameter \"" + name.toStdString() + "\" is not a finite number");
            return DateTime{d};
        }
        case TypeTag::Binary: return bytes("binary value", depth == 0);
        case TypeTag::Complex: {
            if (depth >= kMaxNesting)
                throw ProtocolError("complex values nested too deep");
            auto c = std::make_shared<Complex>();
            c->typeName = string("complex type name");
            c->fields = params(depth + 1);
            return ComplexPtr(std::move(c));
        }
        }
        throw ProtocolError("parameter \"" + name.toStdString() + "\" has the unknown type tag " + std::to_string(tag));
    }

    // Each parameter is read as its name, then its tagged value.
    Params params(int depth)
    {
        std::uint16_t n = u16();
        Params ps;
        // Each parameter takes at least 6 bytes; do not trust n beyond that.
        ps.reserve(std::min<std::size_t>(n, std::size_t(m_end - m_p) / 6));
        for (std::uint16_t i = 0; i < n; ++i) {
            Param p;
            p.name = string("parameter name");
            p.value = value(p.name, depth);
            // A non-zero size means the value just read was deferred; ps.size() is its index once
            // it is pushed below.
            if (m_pending.size > 0) {
                m_pending.param = ps.size();
                m_deferred.push_back(m_pending);
                m_pending = {};
            }
            ps.push_back(std::move(p));
        }
        return ps;
    }

private:
    // Compares in 64 bits, so a length near 4 GiB cannot wrap the pointer arithmetic.
    void need(std::uint64_t n, const char *what)
    {
        if (n > std::uint64_t(m_end - m_p))
            throw ProtocolError(std::string("message body is truncated (") + what + ")");
    }
    std::uint64_t le(int n)
    {
        need(std::uint64_t(n), "number");
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(std::uint8_t(m_p[i])) << (8 * i);
        m_p += n;
        return v;
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    bool m_deferLarge;
    Deferred m_pending{0, 0, 0};
    std::vector<Deferred> m_deferred;
};

std::uint32_t readLe32(const char *p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(p[i])) << (8 * i);
    return v;
}

void writeLe32(char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// Bodies from this size on are compressed at the fastest level, in pieces of
// at most kPieceSize deflated in parallel and joined into one zlib stream.
constexpr qsizetype kLargeBody = 1 << 20;
constexpr qsizetype kPieceSize = 2 << 20;

// A stretch of a body's bytes; a body is written as a few of them.
struct Span {
    const char *data;
    qsizetype size;
};

// One piece as raw deflate data: ended by a sync flush (a byte boundary the
// next piece continues from), or by the final block for the last piece.
QByteArray deflatePiece(const std::vector<Span> &parts, bool last, uLong *adler)
{
    qsizetype size = 0;
    for (const Span &p : parts)
        size += p.size;
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ProtocolError("cannot start compressing the message body");
    // The buffer is deflateBound plus slack, so the whole piece fits without the output ever being
    // grown.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(size))) + 16 + 8 * qsizetype(parts.size()), Qt::Uninitialized);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    *adler = adler32_z(0, nullptr, 0);
    int rc = Z_OK;
    bool ok = true;
    for (std::size_t i = 0; i < parts.size() && ok; ++i) {
        const bool end = i + 1 == parts.size();
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(parts[i].data));
        zs.avail_in = uInt(parts[i].size);
        rc = deflate(&zs, end ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
        // Every span's input must be consumed. The last piece must reach Z_STREAM_END. Otherwise
        // Z_BUF_ERROR, which means no progress was possible, is accepted like Z_OK.
        ok = zs.avail_in == 0 && (end && last ? rc == Z_STREAM_END : rc == Z_OK || rc == Z_BUF_ERROR);
        *adler = adler32_z(*adler, reinterpret_cast<const Bytef *>(parts[i].data), size_t(parts[i].size));
    }
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    if (!ok)
        throw ProtocolError("compressing the message body failed (zlib " + std::to_string(rc) + ")");
    return out;
}

// The pieces of a body given as spans: piece i covers the body's bytes
// [i * kPieceSize, (i + 1) * kPieceSize).
std::vector<Span> pieceParts(const std::vector<Span> &body, qsizetype from, qsizetype to)
{
    std::vector<Span> parts;
    qsizetype at = 0;
    for (const Span &s : body) {
        const qsizetype a = std::max(from, at), b = std::min(to, at + s.size);
        if (a < b)
            parts.push_back({s.data + (a - at), b - a});
        at += s.size;
    }
    return parts;
}

QByteArray deflateLarge(const std::vector<Span> &body, qsizetype n)
{
    // This rounds up: a 5 MiB body makes 3 pieces of 2, 2 and 1 MiB.
    const int pieces = int((n + kPieceSize - 1) / kPieceSize);
    std::vector<QByteArray> out(static_cast<size_t>(pieces));
    std::vector<uLong> adlers(static_cast<size_t>(pieces));
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        // next++ is atomic, so each piece index goes to exactly one thread, and the calling thread
        // works through the queue too.
        for (int i; (i = next++) < pieces;) {
            try {
                const qsizetype at = qsizetype(i) * kPieceSize;
                out[size_t(i)] = deflatePiece(pieceParts(body, at, std::min(n, at + kPieceSize)), i == pieces - 1,
                                              &adlers[size_t(i)]);
            } catch (...) {
                std::lock_guard<std::mutex> l(failureMutex);
                // If several pieces fail, the last stored exception is rethrown, only after every
                // thread has been joined.
                failure = std::current_exception();
            }
        }
    };
    // The helper count is at most 7 threads besides the caller and never more than pieces - 1: 3
    // pieces on 16 cores give 2 helpers. A hardware_concurrency of 0 gives no helpers.
    const int helpers = std::min<int>(pieces, std::max(1u, std::min(8u, std::thread::hardware_concurrency()))) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break;  // no more threads: this one does the rest
        }
    }
    work();
    for (std::thread &t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);

    // zlib header (deflate, 32K window, fastest level), the pieces, Adler-32 of the whole.
    qsizetype total = 2 + 4;
    for (const QByteArray &p : out)
        total += p.size();
    QByteArray z;
    z.reserve(total);
    z.append(char(0x78)).append(char(0x01));
    uLong adler = adlers[0];
    for (int i = 0; i < pieces; ++i) {
        z.append(out[size_t(i)]);
        // adler32_combine needs the length of the part being added, which is kPieceSize except for
        // the last piece; for a 5 MiB body the last piece is 1 MiB.
        if (i > 0)
            adler = adler32_combine(adler, adlers[size_t(i)],
                                    z_off_t(std::min(kPieceSize, n - qsizetype(i) * kPieceSize)));
    }
    // Adler-32 goes most significant byte first, as the zlib format requires.
    for (int shift = 24; shift >= 0; shift -= 8)
        z.append(char((adler >> shift) & 0xFF));
    return z;
}

// Small bodies are compressed in one call at the default level, including zlib's header and
// trailer.
QByteArray deflateBody(const QByteArray &plain)
{
    if (plain.size() >= kLargeBody)
        return deflateLarge({{plain.constData(), plain.size()}}, plain.size());
    uLongf cap = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(cap), Qt::Uninitialized);
    int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &cap,
                       reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw ProtocolError("compressing the message body failed (zlib " + std::to_string(rc) + ")");
    out.truncate(qsizetype(cap));
    return out;
}

QByteArray inflateBody(const char *data, std::uint32_t size, std::uint32_t plainSize)
{
    // Deflate never shrinks data more than about 1032:1; a larger claim is a
    // damaged header, refused before the buffer is allocated.
    if (quint64(plainSize) > quint64(size) * 1032 + 1024)
        throw ProtocolError("compressed message body is damaged (its plain size cannot come from "
                            + std::to_string(size) + " bytes)");
    // For example, 100 compressed bytes allow a plain size of up to 104224.
    QByteArray out(qsizetype(plainSize), Qt::Uninitialized);
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    if (!d)
        throw ProtocolError("cannot start inflating the message body");
    size_t in = 0, produced = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress_ex(d, data, size, out.data(), plainSize, &in, &produced);
    // The decompressor is freed before any result is checked, so no throw below leaves it
    // allocated.
    libdeflate_free_decompressor(d);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE)
        throw ProtocolError("compressed message body does not match the size in its header");
    if (rc != LIBDEFLATE_SUCCESS)
        throw ProtocolError("compressed message body is damaged (inflate " + std::to_string(int(rc)) + ")");
    // The output must be exactly plainSize and every compressed byte must be consumed; trailing
    // bytes are rejected too.
    if (produced != plainSize || in != size)
        throw ProtocolError("compressed message body does not match the size in its header");
    return out;
}

} // namespace

FrameHeader parseHeader(const char *h)
{
    if (readLe32(h) != kMagic)
        throw ProtocolError("reply is not a message (wrong magic value)");
    if (std::uint8_t(h[4]) != kVersion)
        throw ProtocolError("message version " + std::to_string(std::uint8_t(h[4])) + " is not supported (expected "
                            + std::to_string(kVersion) + ")");
    std::uint8_t flags = std::uint8_t(h[5]);
    // Flag bits other than compression, and the two following header bytes, must be zero.
    if ((flags & ~kFlagCompressed) != 0 || h[6] != 0 || h[7] != 0)
        throw ProtocolError("message header has unknown flags");
    FrameHeader fh;
    fh.compressed = (flags & kFlagCompressed) != 0;
    fh.wireSize = readLe32(h + 8);
    fh.plainSize = readLe32(h + 12);
    // The sizes are checked here, before any buffer for the body is allocated.
    if (fh.wireSize > kMaxBodySize || fh.plainSize > kMaxBodySize)
        throw ProtocolError("message of " + std::to_string(std::max(fh.wireSize, fh.plainSize))
                            + " bytes is over the size limit of " + std::to_string(kMaxBodySize) + " bytes");
    if (!fh.compressed && fh.wireSize != fh.plainSize)
        throw ProtocolError("uncompressed message has two different sizes in its header");
    return fh;
}

namespace {

void writeBody(Writer &w, const Message &m)
{
    w.u8(std::uint8_t(m.kind));
    w.string(m.library);
    w.string(m.interfaceName);
    w.string(m.operation);
    if (m.kind == MessageKind::Exception) {
        w.string(m.exceptionClass);
        w.string(m.exceptionMessage);
    } else {
        w.params(m.params, 0);
    }
    // largeBytes must be added because the deferred values are missing from out.
    const quint64 size = quint64(w.out.size()) + quint64(w.largeBytes);
    if (size > kMaxBodySize)
        throw ProtocolError("message of " + std::to_string(size) + " bytes is over the size limit");
}

} // namespace

// No deferring happens here, so out holds the entire body.
QByteArray encodeBody(const Message &m)
{
    Writer w;
    writeBody(w, m);
    return w.out;
}

namespace {

Message decodeWith(Reader &r)
{
    Message m;
    std::uint8_t kind = r.u8();
    // Only kinds 1 to 3 are accepted.
    if (kind < 1 || kind > 3)
        throw ProtocolError("unknown message kind " + std::to_string(kind));
    m.kind = MessageKind(kind);
    m.library = r.string("library name");
    m.interfaceName = r.string("interface name");
    m.operation = r.string("operation name");
    if (m.kind == MessageKind::Exception) {
        m.exceptionClass = r.string("exception class");
        m.exceptionMessage = r.string("exception message");
    } else {
        m.params = r.params(0);
    }
    // Trailing bytes are refused, so a body holds exactly one message.
    if (!r.atEnd())
        throw ProtocolError("message body has bytes after its end");
    return m;
}

// A body the decoder owns: its largest binary parameter takes over the
// body's buffer (moved to its front) instead of being copied out of it.
Message decodeOwnBody(QByteArray &&body)
{
    Reader r(body, true);
    Message m = decodeWith(r);
    const std::vector<Reader::Deferred> &deferred = r.deferred();
    if (deferred.empty())
        return m;
    std::size_t largest = 0;
    for (std::size_t i = 1; i < deferred.size(); ++i)
        if (deferred[i].size > deferred[largest].size)
            largest = i;
    // The smaller values are copied out first, because the memmove below overwrites the front of
    // body. memmove is used because source and destination can overlap. With deferred values of 2
    // MiB and 5 MiB, the 2 MiB one is copied and the 5 MiB one is moved to the front; body is then
    // cut to its size and becomes that value.
    for (std::size_t i = 0; i < deferred.size(); ++i)
        if (i != largest)
            m.params[deferred[i].param].value = QByteArray(body.constData() + deferred[i].at, deferred[i].size);
    const Reader::Deferred &d = deferred[largest];
    char *p = body.data();
    std::memmove(p, p + d.at, std::size_t(d.size));
    body.truncate(d.size);
    m.params[d.param].value = std::move(body);
    return m;
}

} // namespace

// With no deferral, every value is copied, and body is left as it is.
Message decodeBody(const QByteArray &body)
{
    Reader r(body);
    return decodeWith(r);
}

QByteArray encodeFrame(const Message &m, bool compress)
{
    // The body as spans: large binary values are read where they are, not
    // copied into the body first.
    Writer w;
    w.deferLarge = true;
    writeBody(w, m);
    std::vector<Span> body;
    qsizetype at = 0;
    // Since a deferred value is absent from out, its offset marks both the end of one out span and
    // the start of the next. An out of 30 bytes with a 2 MiB value at offset 20 gives the spans
    // out[0,20), the value and out[20,30).
    for (const auto &[offset, value] : w.large) {
        body.push_back({w.out.constData() + at, offset - at});
        body.push_back({value.constData(), value.size()});
        at = offset;
    }
    body.push_back({w.out.constData() + at, w.out.size() - at});
    const qsizetype plainSize = w.out.size() + w.largeBytes;

    // The wire size at offset 8 is written last, once the body's length in the frame is known.
    QByteArray frame(kHeaderSize, '\0');
    writeLe32(frame.data(), kMagic);
    frame[4] = char(kVersion);
    frame[5] = char(compress ? kFlagCompressed : 0);
    writeLe32(frame.data() + 12, std::uint32_t(plainSize));
    if (compress) {
        // Below kLargeBody no value of 1 MiB or more can be present, so nothing was deferred and
        // w.out alone is the whole body.
        const QByteArray z = plainSize >= kLargeBody ? deflateLarge(body, plainSize) : deflateBody(w.out);
        if (quint64(z.size()) > kMaxBodySize)
            throw ProtocolError("message is over the size limit");
        frame.append(z);
    } else {
        frame.reserve(kHeaderSize + plainSize);
        for (const Span &s : body)
            frame.append(s.data, s.size);
    }
    writeLe32(frame.data() + 8, std::uint32_t(frame.size() - kHeaderSize));
    return frame;
}

Message decodeFrame(const QByteArray &frame)
{
    if (frame.size() < kHeaderSize)
        throw ProtocolError("message is truncated (" + std::to_string(frame.size()) + " bytes, no complete header)");
    FrameHeader h = parseHeader(frame.constData());
    // The body length must match the header exactly; a longer frame is refused too.
    if (quint64(frame.size() - kHeaderSize) != h.wireSize)
        throw ProtocolError("message is truncated or too long (" + std::to_string(frame.size() - kHeaderSize)
                            + " body bytes, header says " + std::to_string(h.wireSize) + ")");
    // Both paths hand decodeOwnBody a buffer of its own, so frame itself is not modified.
    if (!h.compressed)
        return decodeOwnBody(frame.mid(kHeaderSize));
    return decodeOwnBody(inflateBody(frame.constData() + kHeaderSize, h.wireSize, h.plainSize));
}

} // namespace flotar::remoting
