/*
 * Carries one request at a time over a reused TCP connection, using three locks: m_settingsMutex
 * lets host, port and timeout be set from any thread; m_requestMutex serialises dispatch and
 * close, the only code that touches m_fd; m_stateMutex pairs m_busy with the wake eventfd, so
 * abort signals only while a request runs. dispatch copies the settings, clears stale wake signals
 * and marks the channel busy before it sends and reads. A reused socket that turns out stale gets
 * exactly one retry on a new one.
 */
#include "channel.h"

#include "socket_p.h"
#include "wire.h"

namespace flotar::remoting {

using namespace detail;

TcpChannel::TcpChannel(QString host, std::uint16_t port) : m_host(std::move(host)), m_port(port)
{
    m_wakeFd = makeEventFd();
}

TcpChannel::~TcpChannel()
{
    closeFd(m_fd);
    closeFd(m_wakeFd);
}

void TcpChannel::setHost(const QString &host)
{
    std::lock_guard<std::mutex> l(m_settingsMutex);
    if (host != m_host)
        m_settingsChanged = true;
    m_host = host;
}

QString TcpChannel::host() const
{
    std::lock_guard<std::mutex> l(m_settingsMutex);
    return m_host;
}

void TcpChannel::setPort(std::uint16_t port)
{
    std::lock_guard<std::mutex> l(m_settingsMutex);
    if (port != m_port)
        m_settingsChanged = true;
    m_port = port;
}

std::uint16_t TcpChannel::port() const
{
    std::lock_guard<std::mutex> l(m_settingsMutex);
    return m_port;
}

void TcpChannel::setReadTimeout(int ms)
{
    std::lock_guard<std::mutex> l(m_settingsMutex);
    m_readTimeout = ms < 0 ? 0 : ms;
}

int TcpChannel::readTimeout() const
{
    std::lock_guard<std::mutex> l(m_settingsMutex);
    return m_readTimeout;
}

void TcpChannel::abort()
{
    std::lock_guard<std::mutex> l(m_stateMutex);
    if (m_busy)
        signalEventFd(m_wakeFd);
}

void TcpChannel::close()
{
    std::lock_guard<std::mutex> l(m_requestMutex);
    closeFd(m_fd);
}

int TcpChannel::openSocket(int timeoutMs)
{
    QString host;
    std::uint16_t port;
    {
        std::lock_guard<std::mutex> l(m_settingsMutex);
        host = m_host;
        port = m_port;
    }
    int fd = connectTcp(host, port, m_wakeFd, timeoutMs);
    ++m_connects;
    return fd;
}

QByteArray TcpChannel::dispatch(const QByteArray &requestFrame)
{
    std::lock_guard<std::mutex> request(m_requestMutex);
    int timeout;
    bool changed;
    {
        std::lock_guard<std::mutex> l(m_settingsMutex);
        // A zero setting becomes -1, the no-limit wait passed to the socket helpers.
        timeout = m_readTimeout > 0 ? m_readTimeout : -1;
        changed = m_settingsChanged;
        m_settingsChanged = false;
    }
    {
        std::lock_guard<std::mutex> l(m_stateMutex);
        // Drained under the lock that abort takes, so a wake left over from an earlier abort
        // cannot fail this request, while any abort from here on is seen.
        drainEventFd(m_wakeFd);
        m_busy = true;
    }
    struct Idle {
        TcpChannel *c;
        ~Idle()
        {
            std::lock_guard<std::mutex> l(c->m_stateMutex);
            c->m_busy = false;
        }
    } idle{this};

    try {
        // A host or port change, or a peer that has already closed the idle connection, drops it
        // so that the loop below connects afresh.
        if (changed || (m_fd >= 0 && peerClosedOrDirty(m_fd)))
            closeFd(m_fd);
        // A reused connection that the server had already given up gets one
        // more try on a new connection: writing to it fails, or the server's
        // system resets it with our request unread. A request the server may
        // have read (an orderly close without an answer) is never sent again:
        // an ExecSQL insert run twice is worse than one failed call.
        for (int attempt = 0;; ++attempt) {
            const bool reused = m_fd >= 0;
            if (!reused)
                m_fd = openSocket(timeout);
            // For example, if attempt 0 on a reused socket fails, the socket is closed; attempt 1
            // then opens a new socket, so reused and mayRetry are false and a second failure
            // throws.
            const bool mayRetry = reused && attempt == 0;
            try {
                sendAll(m_fd, requestFrame.constData(), requestFrame.size(), m_wakeFd, timeout);
            } catch (const AbortedError &) {
                throw;
            } catch (const TimeoutError &) {
                throw;
            } catch (const TransportError &) {
                if (!mayRetry)
                    throw;
                closeFd(m_fd);   // broken pipe on a stale connection
                continue;
            }
            QByteArray reply;
            const ReadStatus status = readFrame(m_fd, reply, m_wakeFd, timeout);
            if (status == ReadStatus::Ok)
                return reply;
            if (status == ReadStatus::ResetBeforeAnyByte && mayRetry) {
                closeFd(m_fd);
                continue;
            }
            throw TransportError("the server closed the connection without answering");
        }
    } catch (...) {
        // Any escaping failure, including one from openSocket, leaves m_fd closed, so the next
        // dispatch starts on a new connection.
        closeFd(m_fd);
        throw;
    }
}

} // namespace flotar::remoting
