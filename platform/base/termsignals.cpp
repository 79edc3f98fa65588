/*
 * Routes SIGTERM and SIGINT to a main-thread callback through a pipe. The constructor makes the
 * pipe, watches its read end with a socket notifier and installs the handler. The handler writes
 * the signal number as one byte, and readPipe reads that byte and calls the stored function. The
 * destructor puts back the saved handlers and closes the pipe. All of these share the file-scope
 * pipe and flag.
 */
#include "termsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace flotar {

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;

extern "C" void onTerminationSignal(int signo)
{
    // The flag is never cleared after the first signal. Any later signal restores the default
    // action and raises itself again.
    if (g_received) {
        // The first one is being handled; this one does not wait for it.
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(signo, &dfl, nullptr);
        raise(signo);
        return;
    }
    g_received = signo;
    // errno is kept because write may change it under the code the signal interrupted.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &b, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    g_received = 0;
    // O_NONBLOCK keeps the handler's write from blocking when the pipe is full.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("termination signals: no pipe (%s); SIGTERM and SIGINT end the program at once", strerror(errno));
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &m_oldTerm);
    sigaction(SIGINT, &sa, &m_oldInt);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGINT, &m_oldInt, nullptr);
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readPipe()
{
    unsigned char b = 0;
    if (read(g_pipe[0], &b, 1) != 1)
        return;
    if (m_onSignal)
        m_onSignal(int(b));
}

} // namespace flotar
