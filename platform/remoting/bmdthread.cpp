#include "bmdthread.h"

#include "clientdataset.h"
#include "mainqueue_p.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <exception>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace flotar {

namespace detail {

MainQueue &MainQueue::instance()
{
    static MainQueue *q = [] {
        auto *m = new MainQueue;
        if (QCoreApplication::instance())
            m->moveToThread(QCoreApplication::instance()->thread());
        return m;
    }();
    return *q;
}

void MainQueue::post(std::function<void()> fn)
{
    bool wake;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_queue.push_back(std::move(fn));
        wake = !m_scheduled;
        m_scheduled = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, "runOne", Qt::QueuedConnection);
}

// One item per event, so a nested event loop inside an item still runs the
// items behind it.
void MainQueue::runOne()
{
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_queue.empty()) {
            m_scheduled = false;
            return;
        }
        fn = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_queue.empty())
            m_scheduled = false;
        else
            QMetaObject::invokeMethod(this, "runOne", Qt::QueuedConnection);
    }
    fn();
}

} // namespace detail

namespace {

int niceOf(TThreadPriority p)
{
    switch (p) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -20;
    }
    return 0;
}

} // namespace

// ---- worker ---------------------------------------------------------------

void TBMDExecuteThread::applyPriority(TThreadPriority p)
{
    // Per-thread nice value; raising it above normal needs privileges and is
    // then silently left as it is.
    if (int tid = m_tid.load())
        ::setpriority(PRIO_PROCESS, id_t(tid), niceOf(p));
}

void TBMDExecuteThread::resume(DataNotifyEvent *onExecute)
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (onExecute)
            m_onExecute = *onExecute;
        m_suspended = false;
    }
    m_cv.notify_all();
}

void TBMDExecuteThread::terminate()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_terminated = true;
        m_suspended = false;
    }
    m_cv.notify_all();
}

void TBMDExecuteThread::CheckSuspended()
{
    std::unique_lock<std::mutex> l(m_mutex);
    m_cv.wait(l, [this] { return !m_suspended; });
}

void TBMDExecuteThread::Synchronize(const SyncProc &routine)
{
    if (Terminated() || !routine)
        return;
    CheckSuspended();
    if (Terminated())
        return;

    struct Call {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr error;
    };
    auto call = std::make_shared<Call>();
    auto self = shared_from_this();
    detail::MainQueue::instance().post([self, call, routine] {
        std::exception_ptr error;
        // Stop may have come while this call was queued.
        if (!self->m_detached && self->m_component && !self->Terminated()) {
            try {
                routine(self->m_component);
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard<std::mutex> l(call->m);
            call->done = true;
            call->error = error;
        }
        call->cv.notify_all();
    });
    std::unique_lock<std::mutex> l(call->m);
    call->cv.wait(l, [&] { return call->done; });
    if (call->error)
        std::rethrow_exception(call->error);
}

void TBMDExecuteThread::body()
{
    DataNotifyEvent onExecute;
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait(l, [this] { return !m_suspended; });
        onExecute = std::move(m_onExecute);
    }
    if (onExecute) {
        try {
            onExecute(m_sender, this, m_data);
        } catch (...) {
            // An exception the handler did not catch ends the worker; the
            // end is still reported.
        }
    }
    m_stoppedAtEnd = Terminated();
    auto self = shared_from_this();
    detail::MainQueue::instance().post([self] {
        if (!self->m_detached && self->m_component)
            self->m_component->ThreadTerminated(self.get());
        // The request goes in the main thread, where it was made, whichever
        // thread lets go of the worker last.
        self->m_data.reset();
    });
}

// ---- component ------------------------------------------------------------

TBMDThread::TBMDThread(QObject *owner) : QObject(owner), m_lock(std::make_shared<std::recursive_mutex>())
{
    detail::MainQueue::instance();
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { UpdateTick(); });
    cs = new TClientDataSet(this);
}

TBMDThread::~TBMDThread()
{
    m_timer.stop();
    if (m_worker) {
        m_worker->m_detached = true;
        m_worker->m_component = nullptr;
        m_worker->terminate();
        m_worker.reset();
    }
    // cs is a child object and goes with the component.
}

void TBMDThread::Start(TBMDRequest data)
{
    if (m_worker)
        return;
    auto worker = std::shared_ptr<TBMDExecuteThread>(new TBMDExecuteThread(this, std::move(data)));
    m_worker = worker;
    m_stopSnapshot = false;
    // Created suspended. The thread owns a reference until its body has
    // ended and the end has been handed to the main thread.
    std::thread([worker, priority = m_priority] {
        worker->m_tid = int(::syscall(SYS_gettid));
        worker->applyPriority(priority);
        worker->body();
    }).detach();
    QPointer<TBMDThread> alive(this);
    if (OnStart) {
        // Copies: a handler may release the component and with it these members.
        auto lock = m_lock;
        auto handler = OnStart;
        std::lock_guard<std::recursive_mutex> g(*lock);
        handler(this, worker.get(), worker->m_data);
    }
    if (!alive)
        return;   // OnStart released the component: the worker was told to stop and ends at once
    worker->resume(&OnExecute);
    if (m_updateEnabled)
        m_timer.start();
    else
        m_timer.stop();
}

void TBMDThread::Stop()
{
    if (m_worker)
        m_worker->terminate();
}

void TBMDThread::Suspend()
{
    if (!m_worker)
        return;
    std::lock_guard<std::mutex> l(m_worker->m_mutex);
    if (!m_worker->m_terminated)
        m_worker->m_suspended = true;
}

void TBMDThread::Resume()
{
    if (m_worker)
        m_worker->resume();
}

void TBMDThread::SetPriority(TThreadPriority p)
{
    m_priority = p;
    if (m_worker)
        m_worker->applyPriority(p);
}

void TBMDThread::SetUpdateEnabled(bool on)
{
    m_updateEnabled = on;
    // Ticks report a worker's progress: none without one (Start starts them).
    if (on && m_worker)
        m_timer.start();
    else
        m_timer.stop();
}

void TBMDThread::UpdateTick()
{
    if (!m_worker || !OnUpdate)
        return;
    auto worker = m_worker;
    auto lock = m_lock;
    auto handler = OnUpdate;
    std::lock_guard<std::recursive_mutex> g(*lock);
    handler(this, worker.get(), worker->Progress(), worker->m_data);
}

void TBMDThread::ThreadTerminated(TBMDExecuteThread *worker)
{
    if (m_worker.get() != worker)
        return;
    m_timer.stop();
    auto keep = std::move(m_worker);   // idle from here: a Start may run again
    m_stopSnapshot = keep->m_stoppedAtEnd;
    // Last: the handler may release the component or start the next worker.
    if (OnTerminate) {
        auto lock = m_lock;
        auto handler = OnTerminate;
        std::lock_guard<std::recursive_mutex> g(*lock);
        handler(this, keep.get(), keep->m_data);
    }
}

} // namespace flotar
