#pragma once
// Runs the main thread's event loop until done() answers true or the limit
// passes; false on the limit. Worker completions and timers run meanwhile.
// The default limit is a ceiling for a busy machine, never a speed figure.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class F>
bool pumpUntil(F done, int limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
