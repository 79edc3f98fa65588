/*
 * Runs a TCP request server. listen() binds a socket and starts one accept thread, and that thread
 * starts one thread per accepted connection. Each connection thread reads frames, turns each one
 * into a reply through answer() and the handler, and writes the reply back. One stop descriptor,
 * m_stopFd, is passed to every wait, so stop() can wake all waits at once. m_mutex guards the
 * connection list and each connection's fd; finished connections are removed and joined by the
 * accept thread or by stop().
 */
#include "server.h"

#include "socket_p.h"

#include <system_error>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace flotar::remoting {

using namespace detail;

namespace {

// The connection a handler on this thread answers (server.h, requestAbandoned).
thread_local int t_connectionFd = -1;
thread_local int t_stopFd = -1;

} // namespace

bool requestAbandoned()
{
    if (t_connectionFd < 0)
        return false;
    pollfd p[2] = {{t_connectionFd, POLLRDHUP, 0}, {t_stopFd, POLLIN, 0}};
    // A zero timeout only samples the current state. An error or nothing ready both count as not
    // abandoned.
    if (::poll(p, 2, 0) <= 0)
        return false;
    return (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 || (p[1].revents & POLLIN) != 0;
}

RemotingServer::RemotingServer(RequestHandler handler) : m_handler(std::move(handler)) {}

RemotingServer::~RemotingServer()
{
    stop();
}

std::uint16_t RemotingServer::listen(const QString &host, std::uint16_t port)
{
    if (m_listenFd >= 0)
        throw TransportError("the server is already listening");
    // Created before the listener, so a bind failure can close it again and leave the server not
    // listening.
    m_stopFd = makeEventFd();
    try {
        m_listenFd = listenTcp(host, port, &m_port);
    } catch (...) {
        closeFd(m_stopFd);
        throw;
    }
    // Started last, because acceptLoop reads both m_listenFd and m_stopFd, which must already be
    // set.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return m_port;
}

void RemotingServer::stop()
{
    if (m_listenFd < 0)
        return;
    signalEventFd(m_stopFd);   // stays signalled: every wait of every thread ends
    // The accept thread is joined before the list is taken, so no connection can be added after
    // the swap.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // Shutdown wakes connection threads blocked in a read or write; each fd is still closed by its
    // own thread.
    closeConnections();
    std::list<std::unique_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // The threads are joined outside the lock because each connection thread takes m_mutex as
        // its last step, so joining under the lock would deadlock.
        all.swap(m_connections);
    }
    for (auto &c : all)
        if (c->thread.joinable())
            c->thread.join();
    // Closed only after every thread that waits on these descriptors has been joined.
    closeFd(m_listenFd);
    closeFd(m_stopFd);
}

void RemotingServer::closeConnections()
{
    std::lock_guard<std::mutex> l(m_mutex);
    for (auto &c : m_connections)
        if (c->fd >= 0)
            ::shutdown(c->fd, SHUT_RDWR);
}

int RemotingServer::openConnections() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    int n = 0;
    // Entries that are done but not yet reaped are not counted.
    for (auto &c : m_connections)
        if (!c->done)
            ++n;
    return n;
}

void RemotingServer::reapFinished()
{
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // done is serve's last write under the lock, so the join below returns promptly. Each
            // Connection dies with `finished` only after its thread is joined, because serve holds
            // a raw pointer to it.
            if ((*it)->done) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : finished)
        c->thread.join();
}

void RemotingServer::acceptLoop()
{
    for (;;) {
        WaitResult w;
        try {
            // The 1000 ms timeout lets finished connections be reaped about once a second even
            // when no client connects. Any error from the wait ends the accept thread.
            w = waitFd(m_listenFd, POLLIN, m_stopFd, 1000);
        } catch (...) {
            return;
        }
        if (w == WaitResult::Woken)
            return;
        reapFinished();
        if (w == WaitResult::TimedOut)
            continue;
        // Everything the listen queue holds, then wait again.
        for (;;) {
            // Takes queued connections until accept4 fails.
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                break;
            const int max = m_maxConnections.load();
            // Example: with max 2 and 2 active, a third connection is closed unread and counted as
            // refused. serve lowers m_active when a connection ends, so a slot frees before
            // reaping.
            if (max > 0 && m_active.load() >= max) {
                ++m_refused;
                ::close(fd);
                continue;
            }
            ++m_active;
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            Connection *raw = c.get();
            // The lock is held for the rest of the iteration, so the entry just pushed is still
            // the last one when a failed thread start pops it.
            std::lock_guard<std::mutex> l(m_mutex);
            m_connections.push_back(std::move(c));
            try {
                raw->thread = std::thread([this, raw] { serve(raw); });
            } catch (const std::system_error &) {
                // no thread to be had: this connection is closed as one over the limit
                m_connections.pop_back();
                // Undoes the increment made before the thread start was tried.
                --m_active;
                ++m_refused;
                ::close(fd);
            }
        }
    }
}

void RemotingServer::serve(Connection *c)
{
    const int fd = c->fd;   // closed only below, by this thread
    t_connectionFd = fd;
    t_stopFd = m_stopFd;
    try {
        for (;;) {
            QByteArray frame;
            // Read for every frame, so a changed setting applies to the next wait; 0 becomes -1,
            // which means no limit.
            const int idle = m_idleTimeout.load();
            if (readFrame(fd, frame, m_stopFd, idle > 0 ? idle : -1) != ReadStatus::Ok)
                break;
            bool cut = false;
            QByteArray reply = answer(frame, &cut);
            // A cut reply sends size/2 bytes, rounded down (101 gives 50), and then the connection
            // closes.
            sendAll(fd, reply.constData(), cut ? reply.size() / 2 : reply.size(), m_stopFd, -1);
            ++m_served;
            if (cut)
                break;
        }
    } catch (const std::exception &) {
        // A damaged frame, a time-out, a reset or the server stopping: the
        // connection ends; the client sees it closed.
    }
    // From here on, requestAbandoned on this thread returns false.
    t_connectionFd = -1;
    std::lock_guard<std::mutex> l(m_mutex);
    ::close(c->fd);
    c->fd = -1;
    // Once done is set, reapFinished may join and free c, so c is not touched after this line.
    c->done = true;
    --m_active;
}

QByteArray RemotingServer::answer(const QByteArray &requestFrame, bool *cut)
{
    // Taken from the header alone, before full decoding. Under AsRequest, even a request that
    // fails to decode gets a reply compressed the same way it was.
    const bool requestCompressed = parseHeader(requestFrame.constData()).compressed;
    bool compress = requestCompressed;
    switch (m_compression.load()) {
    case ReplyCompression::AsRequest: break;
    case ReplyCompression::Always: compress = true; break;
    case ReplyCompression::Never: compress = false; break;
    }

    Message reply;
    reply.kind = MessageKind::Reply;
    try {
        Message request = decodeFrame(requestFrame);
        // Copied before the kind check, so an exception reply still names the library, interface
        // and operation.
        reply.library = request.library;
        reply.interfaceName = request.interfaceName;
        reply.operation = request.operation;
        if (request.kind != MessageKind::Request)
            throw ProtocolError("the message is not a request");
        reply.params = m_handler(request);
        return encodeFrame(reply, compress);
    } catch (const CutReply &c) {
        reply.params = c.reply();
        *cut = true;
        return encodeFrame(reply, compress);
    } catch (const ServiceError &e) {
        // Exception replies carry no parameters.
        reply.kind = MessageKind::Exception;
        reply.params.clear();
        reply.exceptionClass = e.className();
        reply.exceptionMessage = e.message();
    } catch (const ProtocolError &e) {
        reply.kind = MessageKind::Exception;
        reply.params.clear();
        reply.exceptionClass = QStringLiteral("EProtocolError");
        reply.exceptionMessage = QString::fromStdString(e.what());
    } catch (const std::exception &e) {
        reply.kind = MessageKind::Exception;
        reply.params.clear();
        reply.exceptionClass = QStringLiteral("Exception");
        reply.exceptionMessage = QString::fromStdString(e.what());
    }
    // The three exception branches fall through to here.
    return encodeFrame(reply, compress);
}

} // namespace flotar::remoting
