// The background request component: one worker at a time, events and
// completions in the main thread, Stop without waiting.
#include "pumpuntil.h"
#include "bmdthread.h"
#include "channel.h"
#include "clientdataset.h"
#include "rawserver.h"
#include "wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using flotar::TBMDExecuteThread;
using flotar::TBMDThread;
using flotar::TBMDRequest;
using flotar::RequestOf;

namespace {


// A condition that never holds, so the wait runs for the whole ms while events keep being handled;
// the false result is dropped.
void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// A worker body that waits until the test opens the gate.
struct Gate {
    // Written by the test thread and polled by a worker, hence atomic.
    std::atomic<bool> open{false};
    // Polls every millisecond instead of blocking, so a worker held here in OnExecute goes on
    // within about 1 ms of the test setting open.
    void wait() const
    {
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// starts and terminates are plain ints because those events are expected in the main thread;
// executes is atomic because OnExecute runs on the worker while the test reads it.
struct Counts {
    int starts = 0, terminates = 0;
    std::atomic<int> executes{0};
};

// The handlers keep c and gate by reference, so both must outlive every run of t; each execute
// stays blocked until the gate opens.
void count(TBMDThread &t, Counts &c, const Gate &gate)
{
    t.OnStart = [&c](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { ++c.starts; };
    t.OnExecute = [&c, &gate](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        ++c.executes;
        gate.wait();
    };
    t.OnTerminate = [&c](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { ++c.terminates; };
}

} // namespace

// The second Start comes while the first worker is held at the gate and must be ignored: starts
// stays 1, and after release executes and terminates are 1 each; Stopped is false because no Stop
// was called.
TEST(BMDThread, StartTwiceRunsOneWorker)
{
    TBMDThread t;
    Counts c;
    Gate gate;
    count(t, c, gate);
    t.Start();
    t.Start();
    EXPECT_TRUE(t.Running());
    EXPECT_EQ(c.starts, 1);
    gate.open = true;
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_EQ(c.executes, 1);
    EXPECT_EQ(c.terminates, 1);
    EXPECT_FALSE(t.Stopped());
}

TEST(BMDThread, StopThenStartIsIgnoredUntilTheStoppedWorkerEnded)
{
    TBMDThread t;
    Counts c;
    Gate gate;
    count(t, c, gate);
    t.Start();
    t.Stop();   // returns at once although the worker is blocked
    // The stopped worker is still blocked at the gate, so this Start is expected to be ignored:
    // starts stays 1 and Running stays true.
    t.Start();
    EXPECT_TRUE(t.Running());
    EXPECT_EQ(c.starts, 1);
    pumpFor(30);
    EXPECT_TRUE(t.Running()) << "the stopped worker is still registered";
    gate.open = true;
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_EQ(c.terminates, 1);
    EXPECT_EQ(c.executes, 1);
    // Stopped reports that the last run ended after Stop; the next Start runs through at once (the
    // gate is open) and clears it again.
    EXPECT_TRUE(t.Stopped());
    t.Start();
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_EQ(c.executes, 2);
    EXPECT_EQ(c.terminates, 2);
    EXPECT_FALSE(t.Stopped());
}

TEST(BMDThread, SynchronizeRunsTheRoutineInTheMainThreadWhileTheWorkerWaits)
{
    TBMDThread t;
    int value = 0;   // written only in the main thread
    std::atomic<int> seenByWorker{-1};
    QThread *mainThread = QThread::currentThread();
    bool inMain = false;
    TBMDThread *sender = nullptr;
    int given = 0;
    // RequestOf<int> gives a pointer into the request passed to Start; a null result leaves given
    // at 0.
    t.OnExecute = [&](TBMDThread *, TBMDExecuteThread *w, TBMDRequest &data) {
        if (int *p = RequestOf<int>(data))
            given = *p;
        w->Synchronize([&](TBMDThread *s) {
            inMain = QThread::currentThread() == mainThread;
            sender = s;
            value = 42;
        });
        seenByWorker = 42;   // Synchronize returned only after the routine
    };
    // 7 becomes the request that OnExecute reads back as an int.
    t.Start(7);
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_TRUE(inMain);
    EXPECT_EQ(sender, &t);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(seenByWorker, 42);
    EXPECT_EQ(given, 7);
}

TEST(BMDThread, ACompletionRequestedOrQueuedBeforeStopNeverRuns)
{
    TBMDThread t;
    bool ran = false;
    std::atomic<bool> aboutToSync{false};
    Gate gate;
    // 1: the worker asks after Stop.  2: the worker asks, the main thread
    // stops it before its event loop gets to the queued call.
    for (int round = 1; round <= 2; ++round) {
        // Reset per round so round 2 does not see round 1's flags.
        aboutToSync = false;
        gate.open = false;
        t.OnExecute = [&](TBMDThread *, TBMDExecuteThread *w, TBMDRequest &) {
            if (round == 1)
                gate.wait();
            aboutToSync = true;
            w->Synchronize([&](TBMDThread *) { ran = true; });
        };
        t.Start();
        if (round == 1) {
            t.Stop();
            gate.open = true;
        } else {
            // Round 2 waits until the worker is about to call Synchronize, then the fixed sleep
            // below lets the call be queued before Stop.
            while (!aboutToSync)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));   // the call is queued by now
            // Stop comes before the main thread pumps again, so the queued routine has not had a
            // chance to run yet.
            t.Stop();
        }
        // Pumping here would run the queued routine if Stop had not dropped it; ran must stay
        // false in both rounds.
        ASSERT_TRUE(pumpUntil([&] { return !t.Running(); })) << round;
        EXPECT_FALSE(ran) << round;
        EXPECT_TRUE(t.Stopped()) << round;
    }
}

TEST(BMDThread, SuspendThenStopReleasesAndEndsTheWorker)
{
    TBMDThread t;
    std::atomic<int> loops{0};
    t.OnExecute = [&](TBMDThread *, TBMDExecuteThread *w, TBMDRequest &) {
        // The worker loops until Terminated; CheckSuspended is where it is expected to block while
        // suspended.
        while (!w->Terminated()) {
            w->CheckSuspended();
            ++loops;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    t.Start();
    // Wait for some progress first so the worker is surely inside its loop when suspended.
    ASSERT_TRUE(pumpUntil([&] { return loops > 3; }));
    t.Suspend();
    pumpFor(20);
    // The first 20 ms let the worker reach CheckSuspended; over the next 40 ms at most one more
    // loop is allowed, for a pass that was already past CheckSuspended when Suspend came.
    const int held = loops;
    pumpFor(40);
    EXPECT_LE(loops - held, 1) << "the suspended worker makes no progress";
    EXPECT_TRUE(t.Running());
    // Stop is expected to wake the suspended worker, which then sees Terminated and leaves its
    // loop.
    t.Stop();
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_TRUE(t.Stopped());
}

TEST(BMDThread, DestroyingTheComponentDetachesItsRunningWorker)
{
    int terminates = 0;
    std::atomic<bool> synced{false};
    std::atomic<bool> ended{false};
    Gate gate;
    auto *t = new TBMDThread;
    t->OnTerminate = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { ++terminates; };
    t->OnExecute = [&](TBMDThread *, TBMDExecuteThread *w, TBMDRequest &) {
        gate.wait();
        w->Synchronize([&](TBMDThread *) { synced = true; });
        ended = true;
    };
    t->Start();
    delete t;   // never waits
    gate.open = true;
    // The worker is expected to finish even though its component is gone.
    EXPECT_TRUE(pumpUntil([&] { return ended.load(); }));
    pumpFor(30);
    // After the delete, the synchronized routine must never run and OnTerminate must never fire;
    // the extra 30 ms gives a queued call time to show up.
    EXPECT_FALSE(synced);
    EXPECT_EQ(terminates, 0);
}

// The request is released once, in the main thread, after the end event:
// also when the component went first and nothing reaches it any more.
TEST(BMDThread, TheRequestGoesInTheMainThreadAfterTheEnd)
{
    // Its destructor records the thread it runs in and counts itself; releases is a shared_ptr so
    // the counter outlives any copy of the probe.
    struct Probe {
        std::shared_ptr<std::atomic<int>> releases;
        QThread **where;
        ~Probe()
        {
            *where = QThread::currentThread();
            ++*releases;
        }
    };
    // Runs once with the worker ending normally and once with the component deleted while the
    // worker is held at the gate.
    for (bool destroyFirst : {false, true}) {
        SCOPED_TRACE(destroyFirst ? "component destroyed while running" : "worker ends normally");
        auto releases = std::make_shared<std::atomic<int>>(0);
        QThread *where = nullptr;
        int seenAtEnd = -1;
        Gate gate;
        auto *t = new TBMDThread;
        t->OnStart = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
            // OnStart replaces the request with a shared_ptr<Probe>; the test expects it to be
            // released exactly once.
            auto probe = std::make_shared<Probe>();
            probe->releases = releases;
            probe->where = &where;
            data = probe;
        };
        t->OnExecute = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
            EXPECT_NE(RequestOf<std::shared_ptr<Probe>>(data), nullptr);
            gate.wait();
        };
        t->OnTerminate = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
            // seenAtEnd becomes 0 if the probe is still alive when the end event runs, -2 if the
            // request no longer holds the probe, and stays -1 if OnTerminate never runs.
            seenAtEnd = RequestOf<std::shared_ptr<Probe>>(data) ? releases->load() : -2;
        };
        t->Start();
        if (destroyFirst)
            delete t;
        gate.open = true;
        ASSERT_TRUE(pumpUntil([&] { return releases->load() == 1; }));
        EXPECT_EQ(where, QThread::currentThread());
        // -1 when destroyed first (no end event reaches the handler), otherwise 0 (the release
        // comes after the end event).
        EXPECT_EQ(seenAtEnd, destroyFirst ? -1 : 0);
        if (!destroyFirst)
            delete t;
    }
}

TEST(BMDThread, ARequestComponentReleasedByItsCompletionTakesItsDatasetAlong)
{
    auto *t = new TBMDThread;
    t->Sql = "select 1";
    t->SqlType = "data";
    // QPointer turns null when the dataset object is destroyed, which is what the check below
    // relies on.
    QPointer<flotar::TClientDataSet> cs(t->cs);
    ASSERT_TRUE(cs);
    bool completed = false;
    // The completion deletes its own sender; completed is set before the delete, while SqlType can
    // still be read.
    t->syncPro = [&](TBMDThread *sender) {
        completed = sender->SqlType == "data";
        delete sender;
    };
    t->OnExecute = [](TBMDThread *sender, TBMDExecuteThread *w, TBMDRequest &) {
        auto routine = sender->syncPro;   // taken before the component can go
        w->Synchronize(routine);
    };
    t->Start();
    ASSERT_TRUE(pumpUntil([&] { return completed; }));
    // Deleting the component also destroyed its dataset.
    EXPECT_TRUE(cs.isNull());
    // Lets any events still queued after the delete run, so they would surface here.
    pumpFor(20);
}

// A failed request is released by its own end event, and the handler goes on
// with what it captured (the owner's flags) after the release.
TEST(BMDThread, AnEventHandlerMayReleaseItsComponent)
{
    bool released = false;
    int statementDone = 0;
    auto *t = new TBMDThread;
    QPointer<TBMDThread> alive(t);
    t->OnExecute = [](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {};
    // After deleting sender the handler touches only captured locals.
    t->OnTerminate = [&released, &statementDone](TBMDThread *sender, TBMDExecuteThread *, TBMDRequest &) {
        delete sender;
        released = true;
        statementDone = 1;
    };
    t->Start();
    ASSERT_TRUE(pumpUntil([&] { return released; }));
    EXPECT_EQ(statementDone, 1);
    EXPECT_TRUE(alive.isNull());

    // The same from the start event: the worker is told to stop and ends.
    bool startReleased = false;
    auto *s = new TBMDThread;
    s->OnStart = [&startReleased](TBMDThread *sender, TBMDExecuteThread *, TBMDRequest &) {
        delete sender;
        startReleased = true;
    };
    s->Start();
    // OnStart is expected to run inside Start itself, so the flag is already set when Start
    // returns.
    EXPECT_TRUE(startReleased);
    pumpFor(20);
}

TEST(BMDThread, AnUncaughtExceptionStillEndsTheRunNormally)
{
    TBMDThread t;
    int terminates = 0;
    t.OnTerminate = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { ++terminates; };
    // The exception escapes the handler.
    t.OnExecute = [](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { throw std::runtime_error("boom"); };
    t.Start();
    // The run is still expected to end and report OnTerminate exactly once.
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_EQ(terminates, 1);
}

TEST(BMDThread, UpdateTimerTicksOnlyWhileAWorkerExists)
{
    TBMDThread t;
    // 100 ms is the default refresh interval.
    EXPECT_EQ(t.RefreshInterval(), 100u);
    t.SetRefreshInterval(10);
    t.SetUpdateEnabled(true);   // without OnUpdate: nothing happens
    Gate gate;
    t.OnExecute = [&](TBMDThread *, TBMDExecuteThread *w, TBMDRequest &) {
        // Progress is set on the worker and is expected to reach OnUpdate's p.
        w->SetProgress(5);
        gate.wait();
    };
    t.Start();
    pumpFor(40);
    int ticks = 0, progress = 0;
    // OnUpdate is installed only after Start and after 40 ms; ticks are expected to begin from
    // here with the stored progress 5.
    t.OnUpdate = [&](TBMDThread *, TBMDExecuteThread *, int p, TBMDRequest &) {
        ++ticks;
        progress = p;
    };
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(progress, 5);
    gate.open = true;
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    const int after = ticks;
    // Once the worker has ended, no tick may arrive in the next 50 ms.
    pumpFor(50);
    EXPECT_EQ(ticks, after);
}

// Counts the timer's ticks that come while no worker exists.
class IdleTickCounter : public TBMDThread
{
public:
    // Counts UpdateTick calls made while Running() is false.
    int idleTicks = 0;

protected:
    // Counts the idle tick, then calls the base so OnUpdate still fires as usual.
    void UpdateTick() override
    {
        if (!Running())
            ++idleTicks;
        TBMDThread::UpdateTick();
    }
};

TEST(BMDThread, UpdateTimerIsIdleBeforeAndAfterAWorker)
{
    IdleTickCounter t;
    t.SetRefreshInterval(5);
    t.SetUpdateEnabled(true);   // no worker yet
    pumpFor(40);
    // Enabling without a worker must not start the timer.
    EXPECT_EQ(t.idleTicks, 0);
    int ticks = 0;
    t.OnUpdate = [&](TBMDThread *, TBMDExecuteThread *, int, TBMDRequest &) { ++ticks; };
    Gate gate;
    t.OnExecute = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { gate.wait(); };
    t.Start();
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 2; }));
    gate.open = true;
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    pumpFor(40);
    EXPECT_EQ(t.idleTicks, 0);
    // Enabled while a worker runs: its ticks start at once.
    t.SetUpdateEnabled(false);
    // The gate is closed again so the second worker stays alive while ticks are counted.
    gate.open = false;
    t.Start();
    const int before = ticks;
    // Enabled while a worker already exists: at least two new ticks are expected.
    t.SetUpdateEnabled(true);
    EXPECT_TRUE(pumpUntil([&] { return ticks >= before + 2; }));
    gate.open = true;
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    pumpFor(40);
    EXPECT_EQ(t.idleTicks, 0);
}

TEST(BMDThread, StopWithChannelAbortReleasesAWorkerBlockedInARequest)
{
    using namespace flotar::remoting;
    // An empty reply makes RawServer hold the connection without answering.
    RawServer silent([](const QByteArray &) { return QByteArray(); });
    TcpChannel channel("127.0.0.1", silent.port());   // no read time-out
    TBMDThread t;
    std::atomic<bool> aborted{false};
    t.OnExecute = [&](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        Message m;
        m.operation = "GetSqlDataClt";
        try {
            // dispatch blocks reading a reply that never comes.
            channel.dispatch(encodeFrame(m, true));
        } catch (const AbortedError &) {
            aborted = true;
        }
    };
    t.Start();
    // Wait until the server has read the request, so the worker is surely blocked in dispatch.
    ASSERT_TRUE(pumpUntil([&] { return silent.requests() > 0; }));
    t.Stop();
    // Stop marks the worker; abort is what releases the read, so dispatch throws AbortedError and
    // the worker returns.
    channel.abort();
    ASSERT_TRUE(pumpUntil([&] { return !t.Running(); }));
    EXPECT_TRUE(aborted);
}

int main(int argc, char **argv)
{
    // The application object is created first so the main thread has one for the Qt events the
    // tests pump.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
