#pragma once
// The binary messages exchanged with the tracking service, and their framing.
// docs/protocol.md describes the format byte by byte.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace flotar::remoting {

constexpr char kLibraryName[] = "NewLibrary";
constexpr char kInterfaceName[] = "Service0";

// Frame: 16-byte header, then the body (zlib stream when flagged).
constexpr std::uint32_t kMagic = 0x4D524C46;   // "FLRM" as little-endian bytes
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFlagCompressed = 0x01;
constexpr int kHeaderSize = 16;
constexpr std::uint32_t kMaxBodySize = 256u * 1024 * 1024;  // wire and plain body
constexpr int kMaxNesting = 4;                               // complex values in complex values

// ---- failures -------------------------------------------------------------

// Every failure of the link is a RemotingError (std::runtime_error).
class RemotingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A frame or body that does not follow the format, or a reply that does not
// fit the operation. The channel that read it is reset.
class ProtocolError : public RemotingError {
public:
    using RemotingError::RemotingError;
};
// Connect, send or receive failed, or the peer closed the connection.
class TransportError : public RemotingError {
public:
    using RemotingError::RemotingError;
};
// No byte of the reply within the channel's read time-out.
class TimeoutError : public TransportError {
public:
    using TransportError::TransportError;
};
// The request was aborted from another thread (TcpChannel::abort).
class AbortedError : public TransportError {
public:
    using TransportError::TransportError;
};
// The service answered with an exception reply. Its text is the message alone.
class ServiceError : public RemotingError {
public:
    ServiceError(QString className, QString message)
        : RemotingError(message.toStdString()), m_className(std::move(className)), m_message(std::move(message)) {}
    const QString &className() const { return m_className; }
    const QString &message() const { return m_message; }

private:
    QString m_className;
    QString m_message;
};

// ---- values ---------------------------------------------------------------

enum class TypeTag : std::uint8_t {
    String = 1,    // u32 length + Windows-1250 bytes
    Integer = 2,   // i32
    Int64 = 3,     // i64
    Boolean = 4,   // u8, 0 or 1
    DateTime = 5,  // f64 day count since 30.12.1899
    Binary = 6,    // u32 length + bytes
    Complex = 7,   // type name (string) + u16 count + named values
};

const char *typeTagName(TypeTag tag);

// A date-time on the wire: a day count, kept apart from other numbers.
struct DateTime {
    double days = 0;
    bool operator==(const DateTime &o) const { return days == o.days; }
};

struct Complex;
using ComplexPtr = std::shared_ptr<const Complex>;
using Value = std::variant<QString, std::int32_t, std::int64_t, bool, DateTime, QByteArray, ComplexPtr>;

TypeTag tagOf(const Value &v);

struct Param {
    QString name;
    Value value;
};
using Params = std::vector<Param>;

struct Complex {
    QString typeName;
    Params fields;
};

// First parameter whose name equals name (ASCII case ignored), or null.
const Param *findParam(const Params &params, const QString &name);

// ---- messages -------------------------------------------------------------

enum class MessageKind : std::uint8_t { Request = 1, Reply = 2, Exception = 3 };

struct Message {
    MessageKind kind = MessageKind::Request;
    QString library = kLibraryName;
    QString interfaceName = kInterfaceName;
    QString operation;
    Params params;            // Request and Reply
    QString exceptionClass;   // Exception
    QString exceptionMessage; // Exception
};

struct FrameHeader {
    bool compressed = false;
    std::uint32_t wireSize = 0;   // body bytes that follow the header
    std::uint32_t plainSize = 0;  // body bytes after inflating (== wireSize when plain)
};

// Reads the 16-byte header; throws ProtocolError on a wrong magic, version,
// reserved bits or a size over the limit.
FrameHeader parseHeader(const char *header);

// Body <-> message (no header). decodeBody throws ProtocolError.
QByteArray encodeBody(const Message &m);
Message decodeBody(const QByteArray &body);

// Whole frame <-> message. decodeFrame obeys the header's compression flag
// whatever the receiver would send itself; it throws ProtocolError.
QByteArray encodeFrame(const Message &m, bool compress);
Message decodeFrame(const QByteArray &frame);

} // namespace flotar::remoting
