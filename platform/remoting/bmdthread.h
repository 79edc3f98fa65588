#pragma once
// The background request component: runs at most one worker thread at a
// time and reports its start, its synchronised completions and its end in the
// main thread (the thread that owns the component and runs the Qt event loop).
// It also carries the fields of one service request.
#include <QObject>
#include <QString>
#include <QTimer>

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace flotar {

class TClientDataSet;
class TBMDThread;

// The request a worker carries: put there by Start or by OnStart, read by
// OnExecute, released together with the worker. Handlers reach it typed
// through RequestOf, so nothing is cast or deleted by hand.
using TBMDRequest = std::any;

// The request as R, or null when it holds nothing or another type.
template <class R>
R *RequestOf(TBMDRequest &data)
{
    return std::any_cast<R>(&data);
}

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The worker. Created by TBMDThread::Start; lives until its body has ended
// and the component has forgotten it.
class TBMDExecuteThread : public std::enable_shared_from_this<TBMDExecuteThread> {
public:
    using SyncProc = std::function<void(TBMDThread *sender)>;

    // True once the component told the worker to stop (Stop, or the
    // component was destroyed). Safe from any thread.
    bool Terminated() const { return m_terminated.load(); }

    // From the worker body: runs routine in the main thread with the
    // component as sender while the worker waits. Returns at once without
    // running it when the worker has been told to stop, the routine is empty
    // or the component is gone; the stop flag is checked again in the main
    // thread right before the routine runs. An exception of the routine is
    // raised again here.
    void Synchronize(const SyncProc &routine);

    // From the worker body: waits while the worker is suspended (Suspend);
    // Resume or Stop release it. Suspension is cooperative: it takes effect
    // here, in Synchronize and before the body starts.
    void CheckSuspended();

    int Progress() const { return m_progress.load(); }
    void SetProgress(int progress) { m_progress = progress; }

    TBMDExecuteThread(const TBMDExecuteThread &) = delete;
    TBMDExecuteThread &operator=(const TBMDExecuteThread &) = delete;

private:
    friend class TBMDThread;
    using DataNotifyEvent = std::function<void(TBMDThread *, TBMDExecuteThread *, TBMDRequest &)>;
    TBMDExecuteThread(TBMDThread *component, TBMDRequest data)
        : m_sender(component), m_component(component), m_data(std::move(data))
    {
    }

    void body();                            // worker thread
    void resume(DataNotifyEvent *onExecute = nullptr);
    void terminate();                       // stop flag + release a suspended worker
    void applyPriority(TThreadPriority p);

    TBMDThread *const m_sender;             // handed to OnExecute, never dereferenced here
    // Main thread only.
    TBMDThread *m_component;
    bool m_detached = false;

    TBMDRequest m_data;                     // main thread before start and after the end; worker in between
    std::atomic<bool> m_terminated{false};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_stoppedAtEnd{false};
    std::atomic<int> m_tid{0};

    std::mutex m_mutex;                     // m_suspended, m_onExecute
    std::condition_variable m_cv;
    bool m_suspended = true;                // created suspended
    DataNotifyEvent m_onExecute;            // taken when the worker is first resumed
};

class TBMDThread : public QObject {
    Q_OBJECT
public:
    using DataNotifyEvent = std::function<void(TBMDThread *sender, TBMDExecuteThread *thread, TBMDRequest &data)>;
    using UpdateNotifyEvent =
        std::function<void(TBMDThread *sender, TBMDExecuteThread *thread, int progress, TBMDRequest &data)>;
    using SyncProc = TBMDExecuteThread::SyncProc;

    explicit TBMDThread(QObject *owner = nullptr);
    // Detaches a running worker (it ends on its own; nothing of it reaches
    // the component any more) and tells it to stop. Never waits.
    ~TBMDThread() override;

    bool Running() const { return m_worker != nullptr; }
    // Ignored while a worker exists, also one that has been stopped.
    void Start(TBMDRequest data = {});
    // Releases a suspended worker and tells the worker to stop; returns at
    // once. The component stays Running until the worker has ended.
    void Stop();
    void Suspend();
    void Resume();

    TThreadPriority Priority() const { return m_priority; }
    void SetPriority(TThreadPriority p);
    std::uint32_t RefreshInterval() const { return std::uint32_t(m_timer.interval()); }
    void SetRefreshInterval(std::uint32_t ms) { m_timer.setInterval(int(ms)); }
    bool UpdateEnabled() const { return m_updateEnabled; }
    void SetUpdateEnabled(bool on);
    // Whether the last worker had been told to stop when its body ended.
    bool Stopped() const { return m_stopSnapshot; }
    TBMDExecuteThread *Worker() const { return m_worker.get(); }

    // Events. OnStart, OnUpdate and OnTerminate run in the main thread under
    // the component's lock; OnExecute runs in the worker.
    DataNotifyEvent OnStart;
    DataNotifyEvent OnExecute;
    DataNotifyEvent OnTerminate;
    UpdateNotifyEvent OnUpdate;

    // The request carried by the component.
    QString Sql;                      // statement text
    QString SqlType;                  // "data" or "sql"
    SyncProc syncPro;                 // completion, run in the main thread
    TClientDataSet *cs = nullptr;     // result rows of a "data" request; owned, released with the component
    QString SqlR;                     // result of a "sql" request
    std::uint32_t execTime = 0;       // millisecond tick when the request started

protected:
    virtual void UpdateTick();
    virtual void ThreadTerminated(TBMDExecuteThread *worker);

private:
    friend class TBMDExecuteThread;

    std::shared_ptr<TBMDExecuteThread> m_worker;
    TThreadPriority m_priority = TThreadPriority::tpNormal;
    QTimer m_timer;
    bool m_updateEnabled = false;
    bool m_stopSnapshot = false;
    std::shared_ptr<std::recursive_mutex> m_lock;   // outlives a handler that releases the component
};

} // namespace flotar
