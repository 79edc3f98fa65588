// The message format, the channel and the server on a loopback port.
#include "channel.h"
#include "rawserver.h"
#include "server.h"
#include "wire.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace flotar::remoting;

namespace {

// Polls done() until it holds or a minute passed (a ceiling for a busy
// machine); false on the ceiling.
template <class F>
bool waitUntil(F done)
{
    // A minute is only a ceiling for a busy machine; normal runs end much sooner.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Only kind, operation and params are set; the library and interface names come from Message's
// defaults, which decoding reads back as "NewLibrary" and "Service0".
Message request(const QString &op, Params params)
{
    Message m;
    m.kind = MessageKind::Request;
    m.operation = op;
    m.params = std::move(params);
    return m;
}

// Answers with "Result" and every parameter echoed back.
Params echo(const Message &req)
{
    // "Result" goes first, so each echoed parameter sits one place later than in the request;
    // expectEcho relies on that offset.
    Params out;
    out.push_back({"Result", QString("ok:" + req.operation)});
    for (const Param &p : req.params)
        out.push_back(p);
    return out;
}

// One value of each kind, with edge values: non-ASCII text, a null string, the smallest 32-bit int
// (written as -2147483647 - 1 because 2147483648 does not fit an int literal), -2^62, both
// booleans, bytes with 0 and 0xff, and a nested complex value.
Params allTypes()
{
    auto c = std::make_shared<Complex>();
    c->typeName = "T";
    c->fields = {{"a", std::int32_t(1)}, {"b", QString("x")}};
    return {{"s", QString::fromUtf8("Čas mirovanja ž Š")},
            {"empty", QString()},
            {"i", std::int32_t(-2147483647 - 1)},
            {"l", -(std::int64_t(1) << 62)},
            {"b", true},
            {"f", false},
            {"d", DateTime{45000.75}},
            {"x", QByteArray("\0\1\2\xff", 4)},
            {"c", ComplexPtr(c)}};
}

// Variant alternatives are compared first; complex values are compared field by field, recursing
// into nested values, because a decoded value lives in a different object than the sent one.
bool sameValue(const Value &a, const Value &b)
{
    if (a.index() != b.index())
        return false;
    if (auto ca = std::get_if<ComplexPtr>(&a)) {
        const auto &cb = std::get<ComplexPtr>(b);
        if ((*ca)->typeName != cb->typeName || (*ca)->fields.size() != cb->fields.size())
            return false;
        for (size_t i = 0; i < cb->fields.size(); ++i)
            if ((*ca)->fields[i].name != cb->fields[i].name || !sameValue((*ca)->fields[i].value, cb->fields[i].value))
                return false;
        return true;
    }
    return a == b;
}

void expectEcho(const Message &reply, const Params &sent)
{
    // ASSERT in a void helper returns early, so the indexing below never reads past the end.
    ASSERT_EQ(reply.kind, MessageKind::Reply);
    // The reply has one more parameter than was sent: the leading "Result".
    ASSERT_EQ(reply.params.size(), sent.size() + 1);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(reply.params[i + 1].name, sent[i].name);
        EXPECT_TRUE(sameValue(reply.params[i + 1].value, sent[i].value)) << sent[i].name.toStdString();
    }
}

bool frameCompressed(const QByteArray &frame)
{
    return parseHeader(frame.constData()).compressed;
}

// Builds the exact bytes a RawServer sends back as a reply.
QByteArray replyFrame(Params params, bool compress = false, const QString &op = "Op")
{
    Message m;
    m.kind = MessageKind::Reply;
    m.operation = op;
    m.params = std::move(params);
    return encodeFrame(m, compress);
}

// Writes v little-endian at byte offset at; e.g. 0x01020304 becomes 04 03 02 01. The tests use it
// to patch the size fields at offsets 8 and 12.
void setLe32(QByteArray &b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

TEST(RemotingWire, EncodesEveryTypeBothWaysPlainAndCompressed)
{
    const Params ps = allTypes();
    for (bool compress : {false, true}) {
        QByteArray frame = encodeFrame(request("Op", ps), compress);
        EXPECT_EQ(frameCompressed(frame), compress);
        Message m = decodeFrame(frame);
        EXPECT_EQ(m.library, "NewLibrary");
        EXPECT_EQ(m.interfaceName, "Service0");
        EXPECT_EQ(m.operation, "Op");
        ASSERT_EQ(m.params.size(), ps.size());
        for (size_t i = 0; i < ps.size(); ++i)
            EXPECT_TRUE(sameValue(m.params[i].value, ps[i].value)) << i;
    }
    // Strings are Windows-1250 on the wire: "Č" is one byte 0xC8.
    QByteArray plain = encodeFrame(request("Op", {{"s", QString::fromUtf8("Č")}}), false);
    // The pattern ends with a 32-bit little-endian length of 1 and then the single byte 0xC8 for
    // "Č".
    EXPECT_TRUE(plain.contains(QByteArray("s\x01\x01\x00\x00\x00\xC8", 7))) << plain.toHex().toStdString();
}

// Bodies of 1 MiB and more go out deflated in parallel pieces joined into one
// zlib stream: plain zlib reads it back byte for byte, at every piece count;
// large values are neither copied into a body nor out of it, and come back whole.
TEST(RemotingWire, LargeBodiesAreOneZlibStreamWhateverThePieces)
{
    // Exactly 1 MiB, 4 MiB plus one byte (an uneven split) and 9 MiB.
    for (qsizetype size : {qsizetype(1) << 20, (qsizetype(4) << 20) + 1, qsizetype(9) << 20}) {
        QByteArray data(size, Qt::Uninitialized);
        std::uint32_t x = 12345;
        for (qsizetype i = 0; i < size; ++i) {
            // Every third byte is pseudo-random; the others change only every 4096 bytes, so the
            // body compresses without being trivial.
            x = x * 1103515245u + 12345u;
            data[i] = char(i % 3 == 0 ? (x >> 16) : i / 4096);  // part noise, part runs
        }
        const QByteArray frame = encodeFrame(request("Op", {{"Data", data}}), true);
        const FrameHeader h = parseHeader(frame.constData());
        ASSERT_TRUE(h.compressed);
        // Plain zlib uncompress gives Z_OK only if the wireSize bytes after the header form one
        // complete stream of exactly plainSize bytes.
        QByteArray body(qsizetype(h.plainSize), Qt::Uninitialized);
        uLongf bodySize = h.plainSize;
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(body.data()), &bodySize,
                             reinterpret_cast<const Bytef *>(frame.constData() + kHeaderSize), h.wireSize),
                  Z_OK)
            << size;
        EXPECT_EQ(bodySize, h.plainSize);
        const Message m = decodeFrame(frame);
        ASSERT_EQ(m.params.size(), 1u);
        EXPECT_TRUE(std::get<QByteArray>(m.params[0].value) == data) << size;
    }

    // Large values among small ones, and two of them, either way.
    const QByteArray big(qsizetype(3) << 20, 'b'), bigger((qsizetype(5) << 20) + 7, 'c');
    // Two large values among small ones, including a null string, must come back in order either
    // way.
    const Params ps = {{"s", QString("x")}, {"Data", big}, {"n", std::int32_t(7)}, {"More", bigger},
                       {"err", QString()}};
    for (bool compress : {false, true}) {
        const Message m = decodeFrame(encodeFrame(request("Op", ps), compress));
        ASSERT_EQ(m.params.size(), ps.size());
        for (size_t i = 0; i < ps.size(); ++i)
            EXPECT_TRUE(sameValue(m.params[i].value, ps[i].value)) << compress << ' ' << i;
    }
}

TEST(RemotingWire, RejectsDamagedFrames)
{
    const QByteArray good = encodeFrame(request("Op", allTypes()), false);
    const QByteArray goodZ = encodeFrame(request("Op", allTypes()), true);
    struct Case {
        const char *name;
        QByteArray frame;
        const char *expect;
    };
    std::vector<Case> cases;
    // Ten bytes is shorter than the header.
    cases.push_back({"short header", good.left(10), "truncated"});
    cases.push_back({"truncated body", good.left(good.size() - 3), "truncated"});
    QByteArray magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", magic, "magic"});
    QByteArray version = good;
    // Byte 4 holds the version.
    version[4] = 2;
    cases.push_back({"version", version, "version 2"});
    QByteArray flags = good;
    // Byte 5 holds the flags; 0x02 is a flag the decoder does not accept.
    flags[5] = 0x02;
    cases.push_back({"flags", flags, "flags"});
    QByteArray huge = good;
    // Offset 8 is the wire size and offset 12 the plain size; 300 MiB in both trips the limit.
    setLe32(huge, 8, 300u << 20);
    setLe32(huge, 12, 300u << 20);
    cases.push_back({"over size limit", huge, "size limit"});
    QByteArray badZ = goodZ;
    // Flipping bits inside the compressed body breaks the stream.
    badZ[kHeaderSize + 4] = char(badZ[kHeaderSize + 4] ^ 0x55);
    cases.push_back({"bad compressed body", badZ, "compressed"});
    QByteArray bomb = goodZ;
    // Only the plain size is raised, to 200 MiB; this case is expected to fail as a
    // compressed-body error, not at the size limit.
    setLe32(bomb, 12, 200u << 20);
    cases.push_back({"impossible plain size", bomb, "compressed"});
    QByteArray trailing = good + QByteArray("!");
    // Both sizes are grown by the added byte, so the header is consistent and only the trailing
    // "!" is wrong.
    setLe32(trailing, 8, std::uint32_t(trailing.size() - kHeaderSize));
    setLe32(trailing, 12, std::uint32_t(trailing.size() - kHeaderSize));
    cases.push_back({"bytes after the end", trailing, "after its end"});
    QByteArray badBool = encodeFrame(request("Op", {{"b", true}}), false);
    // The last byte is the boolean's value; 7 is neither true nor false.
    badBool[badBool.size() - 1] = 7;
    cases.push_back({"boolean 7", badBool, "Boolean"});
    QByteArray badTag = encodeFrame(request("Op", {{"b", true}}), false);
    // The second-to-last byte is the boolean's type tag; 42 is unknown.
    badTag[badTag.size() - 2] = 42;
    cases.push_back({"unknown tag", badTag, "type tag 42"});
    QByteArray badKind = good;
    // The first body byte holds the message kind.
    badKind[kHeaderSize] = 9;
    cases.push_back({"unknown kind", badKind, "kind"});

    for (const Case &c : cases) {
        try {
            decodeFrame(c.frame);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const ProtocolError &e) {
            // Only a part of the error text is checked, so wording around it may change.
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

class RemotingLink : public ::testing::Test {
protected:
    // server is declared before port, so it is constructed before listen() returns the port it
    // bound.
    RemotingServer server{echo};
    std::uint16_t port = server.listen();
};

TEST_F(RemotingLink, EveryTypeBothWaysWithCompressionChosenPerDirection)
{
    TcpChannel ch("127.0.0.1", port);
    const Params ps = allTypes();
    // Reply compression follows the server setting alone, whatever the request used.
    for (ReplyCompression rc : {ReplyCompression::Never, ReplyCompression::Always}) {
        server.setReplyCompression(rc);
        for (bool compress : {false, true}) {
            QByteArray reply = ch.dispatch(encodeFrame(request("Op", ps), compress));
            EXPECT_EQ(frameCompressed(reply), rc == ReplyCompression::Always);
            expectEcho(decodeFrame(reply), ps);
        }
    }
    EXPECT_EQ(ch.connectCount(), 1) << "the connection is reused";
}

TEST_F(RemotingLink, HandlerFailuresBecomeExceptionReplies)
{
    // A ServiceError carries its class and message into the Exception reply; any other exception
    // becomes class "Exception" with its what() text.
    RemotingServer failing([](const Message &m) -> Params {
        if (m.operation == "Service")
            throw ServiceError("EDatabaseError", QString::fromUtf8("Napaka v bazi ž"));
        throw std::runtime_error("plain failure");
    });
    TcpChannel ch("127.0.0.1", failing.listen());
    Message r = decodeFrame(ch.dispatch(encodeFrame(request("Service", {}), true)));
    EXPECT_EQ(r.kind, MessageKind::Exception);
    EXPECT_EQ(r.exceptionClass, "EDatabaseError");
    EXPECT_EQ(r.exceptionMessage, QString::fromUtf8("Napaka v bazi ž"));
    r = decodeFrame(ch.dispatch(encodeFrame(request("Other", {}), false)));
    EXPECT_EQ(r.exceptionClass, "Exception");
    EXPECT_EQ(r.exceptionMessage, "plain failure");
    EXPECT_EQ(ch.connectCount(), 1);
}

TEST_F(RemotingLink, ReconnectsOnceAfterTheServerClosedTheConnection)
{
    TcpChannel ch("127.0.0.1", port);
    const Params ps{{"s", QString("a")}};
    expectEcho(decodeFrame(ch.dispatch(encodeFrame(request("Op", ps), false))), ps);
    server.closeConnections();
    // The wait's result is not checked; the next dispatch must reconnect and succeed either way.
    waitUntil([this] { return server.openConnections() == 0; });
    expectEcho(decodeFrame(ch.dispatch(encodeFrame(request("Op", ps), false))), ps);
    EXPECT_EQ(ch.connectCount(), 2);
}

TEST_F(RemotingLink, IdleTimeoutOfTheServerIsInvisibleToTheClient)
{
    // With a 50 ms idle time-out the server drops the connection between calls, so each call needs
    // a new one: three connects for three calls.
    server.setIdleTimeout(50);
    TcpChannel ch("127.0.0.1", port);
    for (int i = 0; i < 3; ++i) {
        expectEcho(decodeFrame(ch.dispatch(encodeFrame(request("Op", {}), true))), {});
        // the server has let the idle connection go
        ASSERT_TRUE(waitUntil([this] { return server.openConnections() == 0; }));
    }
    EXPECT_EQ(ch.connectCount(), 3);
}

TEST_F(RemotingLink, TwoChannelsFromTwoThreadsAtOnce)
{
    // Each thread owns its channel; payloads are 1000 or 2000 bytes, and even-numbered requests
    // are compressed. Indices are shifted by one for "Result".
    auto run = [this](int tag, int *ok) {
        TcpChannel ch("127.0.0.1", port);
        for (int i = 0; i < 50; ++i) {
            Params ps{{"tag", std::int32_t(tag)}, {"i", std::int32_t(i)}, {"x", QByteArray(1000 * tag, char(i))}};
            Message r = decodeFrame(ch.dispatch(encodeFrame(request("Op", ps), i % 2 == 0)));
            if (r.params.size() == 4 && sameValue(r.params[1].value, ps[0].value)
                && sameValue(r.params[2].value, ps[1].value) && sameValue(r.params[3].value, ps[2].value))
                ++*ok;
        }
    };
    int ok1 = 0, ok2 = 0;
    std::thread a(run, 1, &ok1), b(run, 2, &ok2);
    a.join();
    b.join();
    EXPECT_EQ(ok1, 50);
    EXPECT_EQ(ok2, 50);
}

TEST(RemotingChannel, ConnectionRefusedIsATransportError)
{
    std::uint16_t port;
    {
        // The server is destroyed at the end of this block, so nothing listens on port any more.
        RemotingServer s(echo);
        port = s.listen();
    }
    TcpChannel ch("127.0.0.1", port);
    EXPECT_THROW(ch.dispatch(encodeFrame(request("Op", {}), false)), TransportError);
    // A default channel is expected to use port 8889 and fail to connect.
    TcpChannel noHost;
    EXPECT_THROW(noHost.dispatch(encodeFrame(request("Op", {}), false)), TransportError);
    EXPECT_EQ(noHost.port(), 8889);
}

TEST(RemotingChannel, ReadTimeOutBoundsAServerThatNeverAnswers)
{
    RawServer silent([](const QByteArray &) { return QByteArray(); });
    TcpChannel ch("127.0.0.1", silent.port());
    ch.setReadTimeout(150);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(ch.dispatch(encodeFrame(request("Op", {}), false)), TimeoutError);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // 140 rather than 150 leaves room for timer granularity.
    EXPECT_GE(ms, 140);
    EXPECT_LT(ms, 60000); // ended by the time-out, not by the server (which never answers)
}

TEST(RemotingChannel, AbortFromAnotherThreadReleasesABlockedRequest)
{
    RawServer silent([](const QByteArray &) { return QByteArray(); });
    TcpChannel ch("127.0.0.1", silent.port());   // no read time-out
    ch.abort();                                  // nothing in progress: no effect on later requests
    std::thread stopper([&] {
        // Waits until the server holds the request, so dispatch is blocked when abort comes.
        while (silent.requests() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ch.abort();
    });
    EXPECT_THROW(ch.dispatch(encodeFrame(request("Op", {}), false)), AbortedError);
    stopper.join();
}

TEST(RemotingChannel, ARequestTheServerReadIsNeverSentTwice)
{
    // The server takes the second request on a reused connection and drops the
    // connection without answering: it may have run it, so the call fails
    // instead of running it a second time on a new connection.
    const QByteArray ok = replyFrame({{"Result", QString("fine")}});
    std::atomic<int> calls{0};
    // The second call gets the close-without-answer marker, so the server drops that connection
    // after reading the request.
    RawServer server([&](const QByteArray &) { return ++calls == 2 ? RawServer::closeWithoutAnswer() : ok; });
    TcpChannel ch("127.0.0.1", server.port());
    EXPECT_EQ(ch.dispatch(encodeFrame(request("Op", {}), false)), ok);
    // The channel must not resend the request on a new connection; a TransportError is expected
    // instead.
    EXPECT_THROW(ch.dispatch(encodeFrame(request("Insert", {}), false)), TransportError);
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(ch.dispatch(encodeFrame(request("Op", {}), false)), ok);   // the next request works
    EXPECT_EQ(server.requests(), 3);
}

TEST(RemotingChannel, EachMalformedReplyFailsOnlyThatRequest)
{
    const QByteArray ok = replyFrame({{"Result", QString("fine")}});
    // The bad replies: a truncated frame, sizes over the limit, an unknown version, a damaged
    // compressed body, bytes that are no frame, and no reply at all.
    QByteArray truncated = ok.left(ok.size() - 4);
    QByteArray huge = ok;
    setLe32(huge, 8, 257u << 20);
    setLe32(huge, 12, 257u << 20);
    QByteArray version = ok;
    version[4] = 9;
    QByteArray badZ = replyFrame({{"Result", QString(200, 'a')}}, true);
    badZ[kHeaderSize + 6] = char(badZ[kHeaderSize + 6] ^ 0x7F);
    QByteArray garbage("HTTP/1.1 400 Bad Request\r\n\r\n");

    struct Case {
        const char *name;
        QByteArray bad;
        bool closeAfter;
    };
    const Case cases[] = {{"truncated", truncated, true},
                          {"over the size limit", huge, false},
                          {"wrong version", version, false},
                          {"bad compressed body", badZ, false},
                          {"not a message", garbage, false},
                          {"closed without answer", QByteArray(), true}};
    for (const Case &c : cases) {
        std::atomic<int> n{0};
        RawServer srv(
            [&](const QByteArray &) {
                // First request of each connection gets the bad reply.
                return n++ % 2 == 0 ? (c.bad.isEmpty() ? QByteArray() : c.bad) : ok;
            },
            c.closeAfter);
        TcpChannel ch("127.0.0.1", srv.port());
        // The 60 s read time-out only keeps a broken case from hanging.
        ch.setReadTimeout(60000); // a hang guard
        // The error may come from dispatch or from decodeFrame; either is accepted.
        EXPECT_THROW(decodeFrame(ch.dispatch(encodeFrame(request("Op", {}), false))), RemotingError) << c.name;
        // The next request on the same channel must succeed.
        Message m = decodeFrame(ch.dispatch(encodeFrame(request("Op", {}), false)));
        EXPECT_EQ(m.params.size(), 1u) << c.name;
    }
}
