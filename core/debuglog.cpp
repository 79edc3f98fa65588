#include "debuglog.h"

#include "appdir.h"
#include "cp1250.h"
#include "datetime.h"

#include <QFile>

#include <atomic>
#include <memory>
#include <mutex>

namespace flotar {

namespace {

std::atomic<bool> g_active{false};

struct LogState
{
    std::mutex mutex;
    std::unique_ptr<QFile> file;
    bool started = false; // the file of this run has been created
    QByteArray pending;   // lines not yet on disk
};

LogState &state()
{
    static LogState s;
    return s;
}

// With the mutex held.
void flushPending(LogState &s)
{
    if (!s.file) {
        auto f = std::make_unique<QFile>(appPath(QStringLiteral("debugg.txt")));
        const QIODevice::OpenMode mode = s.started ? QIODevice::WriteOnly | QIODevice::Append
                                                   : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!f->open(mode))
            return;
        s.file = std::move(f);
        s.started = true;
    }
    const qint64 written = s.file->write(s.pending);
    const bool flushed = s.file->flush();
    if (written == s.pending.size() && flushed) {
        s.pending.clear();
        return;
    }
    // Keep what did not reach the file; reopen (appending) next time.
    if (written > 0)
        s.pending.remove(0, written);
    s.file.reset();
}

} // namespace

void initDebugLog(const QStringList &arguments)
{
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file.reset();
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
