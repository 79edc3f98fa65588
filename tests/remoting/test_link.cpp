// The message format, the channel and the server on a loopback port.
#include "channel.h"
#include "server.h"
#include "wire.h"

#include <gtest/gtest.h>

using namespace flotar::remoting;

namespace {

Message request(const QString &op, Params params)
{
    Message m;
    m.kind = MessageKind::Request;
    m.operation = op;
    m.params = std::move(params);
    return m;
}

// Echoes every parameter back, with "Result" first.
Params echo(const Message &req)
{
    Params out;
    out.push_back({"Result", QString("ok:" + req.operation)});
    for (const Param &p : req.params)
        out.push_back(p);
    return out;
}

} // namespace

TEST(RemotingLink, EchoRoundTripAllTypes)
{
    RemotingServer server(echo);
    std::uint16_t port = server.listen();
    ASSERT_NE(port, 0);
    TcpChannel ch("127.0.0.1", port);
    Params ps{{"s", QString::fromUtf8("Čas mirovanja ž")},
              {"i", std::int32_t(-5)},
              {"l", std::int64_t(1) << 40},
              {"b", true},
              {"d", DateTime{45000.25}},
              {"x", QByteArray("\0\1\2", 3)}};
    for (bool compress : {false, true}) {
        Message reply = decodeFrame(ch.dispatch(encodeFrame(request("Op", ps), compress)));
        ASSERT_EQ(reply.kind, MessageKind::Reply);
        ASSERT_EQ(reply.params.size(), ps.size() + 1);
        for (size_t i = 0; i < ps.size(); ++i) {
            EXPECT_EQ(reply.params[i + 1].name, ps[i].name);
            EXPECT_TRUE(reply.params[i + 1].value == ps[i].value) << i;
        }
    }
    EXPECT_EQ(ch.connectCount(), 1);
}
