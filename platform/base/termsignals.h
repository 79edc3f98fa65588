#pragma once
// SIGTERM and SIGINT (a desktop logout, kill, a system shutdown, Ctrl+C)
// turned into a call in the main thread, so that the program can end as the
// user's close ends it. The handler itself only writes the signal's number
// into a pipe (no Qt inside a signal handler); a socket notifier in the main
// thread reads it and runs the call. A second signal that arrives after the
// first ends the process at once with the signal's default action (a close
// that hangs cannot keep a shutdown waiting).
//
// One instance at a time, made in the main thread once the application
// object exists; its end puts the previous handlers back.
#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace flotar {

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signo)> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_oldTerm = {};
    struct sigaction m_oldInt = {};
};

} // namespace flotar
