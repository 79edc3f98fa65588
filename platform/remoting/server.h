#pragma once
// A small server of the binary messages: listens on host:port and answers
// each request through a handler. One thread per connection; the handler is
// called from several connection threads at once and must be thread-safe.
// Accepting runs on a thread of its own and never waits for a request; the
// listen queue takes a burst of connects; connections beyond the limit are
// closed at once, before anything is read from them.
#include "wire.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace flotar::remoting {

// Answers one request (kind Request; library, interface and operation as
// sent) with the reply parameters: "Result" when the operation has one, then
// the var and out parameters. Throwing ServiceError(class, message) sends
// that exception reply; any other std::exception is sent as class
// "Exception" with its what() text.
using RequestHandler = std::function<Params(const Message &request)>;

// Thrown by a handler to have its reply cut off: the server sends the first
// half of the reply frame for these parameters and closes the connection
// (a connection lost in the middle of a reply, for fault tests).
class CutReply : public std::exception
{
public:
    explicit CutReply(Params reply) : m_reply(std::move(reply)) {}
    const Params &reply() const { return m_reply; }
    const char *what() const noexcept override { return "reply cut off"; }

private:
    Params m_reply;
};

// While a handler runs on a connection thread: true once its client has
// closed the connection (or the server is stopping), so that work nobody
// waits for can stop. False on any other thread.
bool requestAbandoned();

enum class ReplyCompression {
    AsRequest,  // compress the reply when the request was compressed
    Always,
    Never,
};

class RemotingServer {
public:
    explicit RemotingServer(RequestHandler handler);
    ~RemotingServer();  // stop()
    RemotingServer(const RemotingServer &) = delete;
    RemotingServer &operator=(const RemotingServer &) = delete;

    // Starts listening (port 0: an ephemeral port) and returns the bound
    // port. Throws TransportError when the address cannot be bound.
    std::uint16_t listen(const QString &host = QStringLiteral("127.0.0.1"), std::uint16_t port = 0);
    std::uint16_t port() const { return m_port; }
    bool isListening() const { return m_listenFd >= 0; }

    // Closes the listener and every connection and waits for their threads.
    // Handlers still running finish first; their replies are not sent.
    void stop();

    // Settings; take effect for the next reply / next idle wait.
    void setReplyCompression(ReplyCompression mode) { m_compression = mode; }
    // A connection with no request for this long is closed (0: never).
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }
    // Connections served at once (0: no limit); one more is closed unread.
    void setMaxConnections(int n) { m_maxConnections = n; }
    int connectionsRefused() const { return m_refused.load(); }

    // Closes every open connection now; clients reconnect on their next request.
    void closeConnections();
    int openConnections() const;
    int requestsServed() const { return m_served.load(); }

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(Connection *c);
    // The reply frame; *cut tells that only its first half is to be sent.
    QByteArray answer(const QByteArray &requestFrame, bool *cut);
    void reapFinished();

    RequestHandler m_handler;
    std::atomic<ReplyCompression> m_compression{ReplyCompression::AsRequest};
    std::atomic<int> m_idleTimeout{0};
    std::atomic<int> m_served{0};
    std::atomic<int> m_maxConnections{0};
    std::atomic<int> m_active{0};    // connections being served
    std::atomic<int> m_refused{0};
    std::uint16_t m_port = 0;
    int m_listenFd = -1;
    int m_stopFd = -1;
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;  // m_connections and their fds
    std::list<std::unique_ptr<Connection>> m_connections;
};

} // namespace flotar::remoting
