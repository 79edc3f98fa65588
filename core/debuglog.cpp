#include "debuglog.h"

#include "appdir.h"
#include "cp1250.h"
#include "datetime.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace flotar {

namespace {

std::atomic<bool> g_active{false};

struct LogState
{
    std::mutex mutex;
    // Plain stdio: a QFile would give every writing thread Qt's per-thread data.
    std::FILE *file = nullptr;
    bool started = false; // the file of this run has been created
    QByteArray pending;   // lines not yet on disk
};

LogState &state()
{
    static LogState s;
    return s;
}

void closeFile(LogState &s)
{
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

// With the mutex held.
void flushPending(LogState &s)
{
    if (!s.file) {
        const QByteArray name = QFile::encodeName(appPath(QStringLiteral("debugg.txt")));
        s.file = std::fopen(name.constData(), s.started ? "ab" : "wb");
        if (!s.file)
            return;
        s.started = true;
    }
    const size_t size = size_t(s.pending.size());
    const size_t written = std::fwrite(s.pending.constData(), 1, size, s.file);
    const bool flushed = std::fflush(s.file) == 0;
    if (written == size && flushed) {
        s.pending.clear();
        return;
    }
    // Keep what did not reach the file; reopen (appending) next time.
    if (written > 0 && flushed)
        s.pending.remove(0, qsizetype(written));
    closeFile(s);
}

} // namespace

void initDebugLog(const QStringList &arguments)
{
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    closeFile(s);
    s.started = false;
    s.pending.clear();
    g_active.store(arguments.size() > 1 && arguments.at(1) == QLatin1String("x"));
}

bool debugLogActive()
{
    return g_active.load(std::memory_order_relaxed);
}

void WriteDebugLog(const QString &text)
{
    if (!g_active.load(std::memory_order_relaxed))
        return;
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The time is taken under the lock so the lines are in time order.
    const QString line = formatDateTime(nowLocal()) + QStringLiteral(": ") + text + QStringLiteral("\r\n");
    s.pending += toCp1250(line);
    flushPending(s);
}

} // namespace flotar
