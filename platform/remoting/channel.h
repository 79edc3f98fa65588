#pragma once
// A TCP channel to the tracking service: one request at a time over a
// persistent connection.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace flotar::remoting {

constexpr std::uint16_t kDefaultPort = 8889;

class TcpChannel {
public:
    explicit TcpChannel(QString host = QString(), std::uint16_t port = kDefaultPort);
    ~TcpChannel();
    TcpChannel(const TcpChannel &) = delete;
    TcpChannel &operator=(const TcpChannel &) = delete;

    // Read when a request is sent; a change closes the open connection.
    void setHost(const QString &host);
    QString host() const;
    void setPort(std::uint16_t port);
    std::uint16_t port() const;

    // Longest wait for the next bytes of a reply (and for connecting or
    // sending), in ms; 0 means no limit.
    void setReadTimeout(int ms);
    int readTimeout() const;

    // Sends one request frame and returns the whole reply frame (header
    // checked, body not decoded). Requests from several threads take turns.
    // An open connection is reused; when the server has closed it, it is
    // opened again and the request sent once more. Any failure closes the
    // connection, so the next request starts on a fresh one.
    // Throws TransportError, TimeoutError, AbortedError or ProtocolError.
    QByteArray dispatch(const QByteArray &requestFrame);

    // Callable from any thread: the request in progress, if any, fails at
    // once with AbortedError. Without a request in progress nothing happens.
    void abort();

    // Drops the connection (the next request opens a new one). Called after
    // a reply that could not be decoded.
    void close();

    // Connections opened so far (for diagnostics and tests).
    int connectCount() const { return m_connects.load(); }

private:
    int openSocket(int timeoutMs);

    mutable std::mutex m_settingsMutex;
    QString m_host;
    std::uint16_t m_port;
    int m_readTimeout = 0;
    bool m_settingsChanged = false;

    std::mutex m_requestMutex;   // one request at a time
    std::mutex m_stateMutex;     // m_busy and the wake fd between threads
    bool m_busy = false;
    int m_wakeFd = -1;
    int m_fd = -1;               // owned by the thread holding m_requestMutex
    std::atomic<int> m_connects{0};
};

} // namespace flotar::remoting
