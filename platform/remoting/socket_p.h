#pragma once
// POSIX socket helpers shared by the channel and the server. Every wait polls
// the socket together with a wake-up eventfd, so that another thread can
// cancel a blocked connect, send or receive at once.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace flotar::remoting::detail {

enum class WaitResult { Ready, Woken, TimedOut };

// Waits until fd has the events (POLLIN/POLLOUT), the wake fd is signalled or
// timeoutMs (< 0: none) passed. Error and hang-up conditions count as ready.
WaitResult waitFd(int fd, short events, int wakeFd, int timeoutMs);

int makeEventFd();                 // throws TransportError
void signalEventFd(int efd);
void drainEventFd(int efd);
void closeFd(int &fd);             // closes and sets -1

// Resolves host (IPv4/IPv6, numeric or name) and opens a connected TCP
// socket. Cancelled by the wake fd (AbortedError); timeoutMs < 0 means the
// system's own limit. Throws TransportError/TimeoutError/AbortedError.
int connectTcp(const QString &host, std::uint16_t port, int wakeFd, int timeoutMs);

// Listening socket on host:port (port 0: ephemeral). Returns the fd and
// stores the bound port.
int listenTcp(const QString &host, std::uint16_t port, std::uint16_t *boundPort);

// Sends all of data. Throws TransportError/TimeoutError/AbortedError.
void sendAll(int fd, const char *data, qsizetype size, int wakeFd, int timeoutMs);

// Outcome of reading a frame.
// ClosedBeforeAnyByte: an orderly close (the peer may have read what we sent);
// ResetBeforeAnyByte: a reset, which the peer's system sends when it closed with
// our data still unread.
enum class ReadStatus { Ok, ClosedBeforeAnyByte, ResetBeforeAnyByte };

// Reads one whole frame (header, then the body the header announces, checked
// by parseHeader) into frame. A close or a reset before the first byte is
// reported as such; any later failure throws. timeoutMs applies to each
// wait for more bytes (< 0: none).
ReadStatus readFrame(int fd, QByteArray &frame, int wakeFd, int timeoutMs);

// True when a connected socket has been closed by the peer or has unread
// bytes (either way it cannot carry the next request).
bool peerClosedOrDirty(int fd);

} // namespace flotar::remoting::detail
