#pragma once
// A loopback server for the tests that answers each request frame with bytes
// chosen by the test (well-formed or not), or with nothing.
#include "socket_p.h"
#include "wire.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class RawServer {
public:
    // reply(request frame) -> bytes to send; an empty result sends nothing.
    // closeAfter: close the connection after answering.
    using Reply = std::function<QByteArray(const QByteArray &request)>;

    explicit RawServer(Reply reply, bool closeAfter = false) : m_reply(std::move(reply)), m_closeAfter(closeAfter)
    {
        using namespace flotar::remoting::detail;
        m_stop = makeEventFd();
        m_fd = listenTcp("127.0.0.1", 0, &m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~RawServer()
    {
        using namespace flotar::remoting::detail;
        signalEventFd(m_stop);
        m_thread.join();
        for (auto &t : m_conns)
            t.join();
        closeFd(m_fd);
        closeFd(m_stop);
    }
    // A reply that makes the server close the connection without answering.
    static QByteArray closeWithoutAnswer() { return QByteArray("\0close", 6); }

    std::uint16_t port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    void run()
    {
        using namespace flotar::remoting::detail;
        for (;;) {
            if (waitFd(m_fd, POLLIN, m_stop, -1) != WaitResult::Ready)
                return;
            int c = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c >= 0)
                m_conns.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c)
    {
        using namespace flotar::remoting::detail;
        try {
            for (;;) {
                QByteArray req;
                if (readFrame(c, req, m_stop, -1) != ReadStatus::Ok)
                    break;
                ++m_requests;
                QByteArray out = m_reply(req);
                if (out == closeWithoutAnswer())
                    break;
                if (!out.isEmpty())
                    sendAll(c, out.constData(), out.size(), m_stop, -1);
                if (m_closeAfter)
                    break;
                if (out.isEmpty()) {   // never answer: hold the connection until stopped
                    char b;
                    while (waitFd(c, POLLIN, m_stop, -1) == WaitResult::Ready && ::recv(c, &b, 1, 0) > 0) {
                    }
                    break;
                }
            }
        } catch (...) {
        }
        ::close(c);
    }

    Reply m_reply;
    bool m_closeAfter;
    int m_fd = -1;
    int m_stop = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_requests{0};
    std::thread m_thread;
    std::vector<std::thread> m_conns;
};
