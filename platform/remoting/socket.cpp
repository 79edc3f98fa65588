/*
 * Wraps POSIX sockets for the channel and the server: resolving and connecting, listening, sending
 * whole buffers and reading whole frames. Sockets are made non-blocking, and each blocking step
 * goes through waitFd, which polls the socket together with an optional eventfd. When another
 * thread calls signalEventFd on that eventfd, the wait returns Woken, which callers turn into
 * AbortedError. Timeouts become TimeoutError, and system failures become TransportError with the
 * errno text from sysError. readFrame relies on parseHeader from the wire code to learn each
 * frame's body size.
 */
#include "socket_p.h"

#include "wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace flotar::remoting::detail {

namespace {

// Reads errno at once, so it must be called before anything else that could change errno.
std::string sysError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void setNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void waitOrThrow(int fd, short events, int wakeFd, int timeoutMs, const char *what)
{
    switch (waitFd(fd, events, wakeFd, timeoutMs)) {
    case WaitResult::Ready: return;
    case WaitResult::Woken: throw AbortedError(std::string("request aborted while ") + what);
    case WaitResult::TimedOut:
        throw TimeoutError(std::string("read time-out of ") + std::to_string(timeoutMs) + " ms passed while " + what);
    }
}

} // namespace

WaitResult waitFd(int fd, short events, int wakeFd, int timeoutMs)
{
    using clock = std::chrono::steady_clock;
    // The deadline is fixed once, so each retry only gets the time left. With timeoutMs 500 and an
    // interrupt after 200 ms, the next poll waits about 300 ms. A negative timeoutMs keeps wait at
    // -1, which blocks with no limit.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            wait = left < 0 ? 0 : int(left);
        }
        int n = ::poll(p, wakeFd >= 0 ? 2 : 1, wait);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw TransportError(sysError("poll"));
        }
        if (n == 0)
            return WaitResult::TimedOut;
        // The wake fd is checked first, so an abort wins even when the socket became ready in the
        // same poll.
        if (wakeFd >= 0 && (p[1].revents & POLLIN))
            return WaitResult::Woken;
        // Any revents counts, including POLLERR and POLLHUP, which poll reports unasked; the next
        // send, recv or SO_ERROR read gives the real error. If only the wake fd had an event other
        // than POLLIN, the loop polls again.
        if (p[0].revents)
            return WaitResult::Ready;
    }
}

int makeEventFd()
{
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        throw TransportError(sysError("eventfd"));
    return fd;
}

void signalEventFd(int efd)
{
    std::uint64_t one = 1;
    ssize_t r = ::write(efd, &one, sizeof one);
    (void)r;
}

// A read of a non-blocking eventfd returns and zeroes the whole counter; the loop ends when read
// fails with EAGAIN.
void drainEventFd(int efd)
{
    std::uint64_t v;
    while (::read(efd, &v, sizeof v) > 0) {
    }
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int connectTcp(const QString &host, std::uint16_t port, int wakeFd, int timeoutMs)
{
    if (host.trimmed().isEmpty())
        throw TransportError("no server host set on the channel");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const QByteArray h = host.trimmed().toUtf8();
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(h.constData(), service.c_str(), &hints, &res);
    if (rc != 0)
        throw TransportError("cannot resolve host \"" + h.toStdString() + "\": " + ::gai_strerror(rc));
    std::string lastError = "no address";
    // Addresses are tried in getaddrinfo's order. A failure on one moves on to the next and is
    // kept in lastError for the final message.
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = sysError("socket");
            continue;
        }
        setNonBlocking(fd);
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            ::freeaddrinfo(res);
            return fd;
        }
        if (errno != EINPROGRESS) {
            lastError = sysError("connect");
            ::close(fd);
            continue;
        }
        // An abort or timeout ends the whole attempt instead of trying the next address, and
        // timeoutMs applies to each address's wait.
        WaitResult w;
        try {
            w = waitFd(fd, POLLOUT, wakeFd, timeoutMs);
        } catch (...) {
            ::close(fd);
            ::freeaddrinfo(res);
            throw;
        }
        if (w != WaitResult::Ready) {
            ::close(fd);
            ::freeaddrinfo(res);
            if (w == WaitResult::Woken)
                throw AbortedError("request aborted while connecting");
            throw TimeoutError("connecting to " + h.toStdString() + ":" + service + " timed out");
        }
        // POLLOUT only says the attempt ended; SO_ERROR holds its result, 0 for success.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::freeaddrinfo(res);
            return fd;
        }
        lastError = std::string("connect: ") + std::strerror(err);
        ::close(fd);
    }
    ::freeaddrinfo(res);
    throw TransportError("cannot connect to " + h.toStdString() + ":" + service + " (" + lastError + ")");
}

int listenTcp(const QString &host, std::uint16_t port, std::uint16_t *boundPort)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *res = nullptr;
    const QByteArray h = host.toUtf8();
    const std::string service = std::to_string(port);
    // An empty host passes a null node, which with AI_PASSIVE binds the wildcard address.
    int rc = ::getaddrinfo(h.isEmpty() ? nullptr : h.constData(), service.c_str(), &hints, &res);
    if (rc != 0)
        throw TransportError("cannot resolve listen address \"" + h.toStdString() + "\": " + ::gai_strerror(rc));
    std::string lastError = "no address";
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = sysError("socket");
            continue;
        }
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // A queue for a burst of connects (the system caps it at its somaxconn).
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 4096) != 0) {
            lastError = sysError("bind/listen");
            ::close(fd);
            continue;
        }
        // With port 0 the system picks the port, so getsockname reads back the one actually bound,
        // for IPv4 or IPv6.
        setNonBlocking(fd);
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
        if (boundPort)
            *boundPort = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
        ::freeaddrinfo(res);
        return fd;
    }
    ::freeaddrinfo(res);
    throw TransportError("cannot listen on " + h.toStdString() + ":" + service + " (" + lastError + ")");
}

void sendAll(int fd, const char *data, qsizetype size, int wakeFd, int timeoutMs)
{
    qsizetype done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        // Partial sends advance done, and the timeout covers each wait for buffer space.
        ssize_t n = ::send(fd, data + done, size_t(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitOrThrow(fd, POLLOUT, wakeFd, timeoutMs, "sending");
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        throw TransportError(sysError("sending the request failed"));
    }
}

ReadStatus readFrame(int fd, QByteArray &frame, int wakeFd, int timeoutMs)
{
    // The header is gathered in header first; once it is complete, parseHeader gives the body size
    // and the body is appended to frame after a copy of the header.
    frame.clear();
    char header[kHeaderSize];
    qsizetype got = 0;
    qsizetype want = kHeaderSize;
    FrameHeader h;
    bool haveHeader = false;
    for (;;) {
        if (!haveHeader && got == kHeaderSize) {
            h = parseHeader(header);
            haveHeader = true;
            want = kHeaderSize + qsizetype(h.wireSize);
            // Capacity is capped at 1 MiB, so a header announcing a large body does not allocate
            // it before the bytes arrive.
            frame.reserve(std::min<qsizetype>(want, 1 << 20));
            frame.append(header, kHeaderSize);
        }
        // Checked before waiting, so a frame with an empty body returns as soon as its header is
        // complete.
        if (haveHeader && frame.size() == want)
            return ReadStatus::Ok;
        waitOrThrow(fd, POLLIN, wakeFd, timeoutMs, "waiting for the reply");
        char buf[64 * 1024];
        // Each recv asks for no more than the frame still needs, leaving bytes of a following
        // frame in the socket. For a 100000-byte body, the first read asks for at most 65536 bytes
        // and the next for the remaining 34464.
        qsizetype room = haveHeader ? std::min<qsizetype>(qsizetype(sizeof buf), want - frame.size())
                                    : kHeaderSize - got;
        ssize_t n = ::recv(fd, haveHeader ? buf : header + got, size_t(room), MSG_DONTWAIT);
        if (n > 0) {
            if (haveHeader)
                frame.append(buf, n);
            else
                got += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // Only a close or reset with nothing of the frame read gets its own status; any later
        // failure throws.
        const bool nothingYet = !haveHeader && got == 0;
        if (nothingYet && n == 0)
            return ReadStatus::ClosedBeforeAnyByte;
        // ECONNRESET, or EPIPE when the peer's close had reached us first:
        // either way its system refused our bytes unread.
        if (nothingYet && (errno == ECONNRESET || errno == EPIPE))
            return ReadStatus::ResetBeforeAnyByte;
        if (n == 0)
            throw TransportError("the connection was closed in the middle of a message");
        throw TransportError(sysError("receiving failed"));
    }
}

bool peerClosedOrDirty(int fd)
{
    // A zero-timeout poll. POLLIN means unread bytes or an end of stream, and POLLERR or POLLHUP
    // means a dead socket; a failed poll reports false.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    return p.revents != 0;
}

} // namespace flotar::remoting::detail
