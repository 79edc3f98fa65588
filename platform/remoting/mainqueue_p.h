#pragma once
// Runs functions in the main thread's event loop, posted from any thread.
// The queue itself is guarded by a std::mutex, so what a worker hands over
// is ordered for ThreadSanitizer too; Qt only carries the wake-up.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace flotar::detail {

class MainQueue : public QObject {
    Q_OBJECT
public:
    // Created on first use, which must be in the main thread; never deleted,
    // so a late worker can always post.
    static MainQueue &instance();

    void post(std::function<void()> fn);

private slots:
    void runOne();

private:
    MainQueue() = default;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_scheduled = false;
};

} // namespace flotar::detail
