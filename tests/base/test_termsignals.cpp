// SIGTERM and SIGINT reach the main thread as a call; a second one ends the
// process at once; the previous handlers come back afterwards.
#include "pumpuntil.h"
#include "termsignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>

using namespace flotar;

namespace {

struct TermSignals : ::testing::Test
{
    // Only one QCoreApplication may exist for the whole suite. argc and argv are static because
    // QCoreApplication keeps references to them for as long as it lives.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_termsignals";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

// Reads the installed disposition without changing it, because sigaction with a null new action
// only fills in the old one.
void (*currentHandler(int signo))(int)
{
    struct sigaction now = {};
    sigaction(signo, nullptr, &now);
    return now.sa_handler;
}

} // namespace

TEST_F(TermSignals, EachSignalIsOneCallInTheMainThreadAndTheOldHandlerComesBack)
{
    for (const int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        // Setting SIG_IGN first lets the test check that destruction puts exactly this disposition
        // back.
        std::signal(signo, SIG_IGN);
        {
            std::vector<int> calls;
            TerminationSignals t([&calls](int s) { calls.push_back(s); });
            ASSERT_EQ(std::raise(signo), 0);
            // nothing runs inside the handler itself
            EXPECT_TRUE(calls.empty());
            ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
            // One more event pass gives a duplicate call the chance to arrive before the calls are
            // compared.
            QCoreApplication::processEvents();
            EXPECT_EQ(calls, std::vector<int>{signo});
        }
        EXPECT_EQ(currentHandler(signo), SIG_IGN);
        std::signal(signo, SIG_DFL);
    }
}

TEST_F(TermSignals, SecondSignalEndsAtOnceWhileTheFirstIsBeingHandled)
{
    // EXPECT_EXIT runs each block in a child process, so a signal that kills it does not end the
    // test binary. The second raise must kill the child before std::exit is reached.
    EXPECT_EXIT(
        {
            TerminationSignals t([](int) {});
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(
        {
            TerminationSignals t([](int) {
                // a close that hangs
                std::raise(SIGTERM);
                // The handler raises another SIGTERM and never returns, so only that second signal
                // can end the child.
                for (;;)
                    pause();
            });
            std::raise(SIGTERM);
            pumpUntil([] { return false; }, 60000); // killed long before
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}
