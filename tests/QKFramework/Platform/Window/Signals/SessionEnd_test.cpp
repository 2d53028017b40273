// A signal that asks the program to end reaches the dialog programs it waits for: the one
// running is ended and reaped, its wait returns abandoned, and no new one starts; the request
// is taken up once. The signals land in no thread of the program but the one that takes them,
// and a second one of a kind ends the process as the system would. Without the handlers the
// signals are the system's again. A request whose end does not come ends the process after a
// while, with one line and the signal's status; so does an end that outlasts its limit, with
// the end's own status.
#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/Platform/Window/ChildProgram.h"
#include "QKFramework/Platform/Window/SessionEnd.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace QK
{
namespace
{

using TestSupport::WaitUntil;

// A request that arrives while the UI thread is in the longest wait that does end, a MIDI send
// that runs out, is taken up once the send gives up: the program's own limit leaves that wait
// room to end and the loop time to turn, so such a request ends the program in its orderly way.
static_assert(SessionEndSignals::kTakeUpLimitMs >= 2 * static_cast<int>(kMidiSendTimeoutMs));

// As the session or `kill` sends it: to the process, not to a thread of it.
void SendToProcess(int signal)
{
    ::kill(::getpid(), signal);
}

class SessionEndTest : public ::testing::TestWithParam<int>
{
};

TEST_P(SessionEndTest, TheRunningDialogProgramIsEndedAndNoOtherStarts)
{
    const SessionEndSignals handlers;
    EXPECT_FALSE(IsSessionEndRequested());
    int pumps = 0;
    // A program that would wait far longer than the test, the signal sent while it runs.
    const ChildProgramResult waited = RunChildProgram({"sleep", "600"},
                                                      [&]
                                                      {
                                                          if (++pumps == 3)
                                                              SendToProcess(GetParam());
                                                      });
    EXPECT_TRUE(waited.started);
    EXPECT_TRUE(waited.abandoned);
    EXPECT_TRUE(IsSessionEndRequested());
    // The child is reaped: no child of this process is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);

    const ChildProgramResult next = RunChildProgram({"true"}, {});
    EXPECT_FALSE(next.started);
    EXPECT_TRUE(next.abandoned);

    EXPECT_TRUE(ClaimSessionEndRequest());
    EXPECT_FALSE(ClaimSessionEndRequest()) << "the request is taken up once";
}

// A program that no longer turns its loop can still be stopped: the second signal of the kind
// ends it, as the signal ends a program that has no handler.
TEST_P(SessionEndTest, TheSecondSignalOfTheKindEndsTheProcessAsTheSystemWould)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            const SessionEndSignals handlers;
            SendToProcess(signal);
            WaitUntil(&IsSessionEndRequested);
            SendToProcess(signal);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(7);
        },
        ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(sigabbrev_np(info.param)); });

// The UI thread and the threads it starts talk to other programs (a JACK server) in calls that a
// signal cuts short. While the handlers are installed, a stop signal interrupts neither the
// thread that installed them nor a thread started after: both sit out their whole wait, and the
// request is there all the same.
TEST(SessionEndThreadsTest, AStopSignalInterruptsNoThreadOfTheProgram)
{
    const SessionEndSignals handlers;
    constexpr int kWaitMs = 1500;
    const auto wait = []
    {
        errno = 0;
        const int result = ::poll(nullptr, 0, kWaitMs);
        return result == 0 ? 0 : errno;
    };
    int startedThreadError = -1;
    std::thread started([&] { startedThreadError = wait(); });
    std::thread sender(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SendToProcess(SIGTERM);
        });
    EXPECT_EQ(wait(), 0) << "the installing thread's wait was cut short";
    started.join();
    sender.join();
    EXPECT_EQ(startedThreadError, 0) << "a started thread's wait was cut short";
    EXPECT_TRUE(WaitUntil(&IsSessionEndRequested));
}

TEST(SessionEndHandlersTest, EndingTheScopePutsTheHandlersAndTheMaskBeforeBackAndANewScopeStartsClear)
{
    struct sigaction before = {};
    ::sigaction(SIGHUP, nullptr, &before);
    {
        const SessionEndSignals handlers;
        SendToProcess(SIGHUP);
        EXPECT_TRUE(WaitUntil(&IsSessionEndRequested));
    }
    struct sigaction after = {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_FALSE(sigismember(&mask, signal)) << "signal " << signal << " is still blocked";
    const SessionEndSignals again;
    EXPECT_FALSE(IsSessionEndRequested());
    // A program started now runs to its end.
    const ChildProgramResult result = RunChildProgram({"true"}, {});
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.abandoned);
    EXPECT_EQ(result.exitCode, 0);
}

// The UI thread never turns its loop again (here: the test's thread sleeps), or takes the
// request up but never ends the run: the process ends all the same, saying why, with 128 plus
// the signal's number. A run that ends within the limit ends the watch. The limit is the
// test's own, shorter one.
struct WatchdogCase
{
    const char* name;
    bool takenUp;
    bool runEnds;
    int status;
    const char* line;
};

class SessionEndWatchdogTest : public ::testing::TestWithParam<WatchdogCase>
{
};

TEST_P(SessionEndWatchdogTest, TheProcessEndsWithinTheLimitOfTheSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const WatchdogCase& c = GetParam();
    constexpr int kLimitMs = 2000;
    EXPECT_EXIT(
        {
            {
                const SessionEndSignals handlers("Prog", kLimitMs);
                SendToProcess(SIGTERM);
                WaitUntil(&IsSessionEndRequested);
                if (c.takenUp)
                    ClaimSessionEndRequest();
                if (!c.runEnds)
                    std::this_thread::sleep_for(std::chrono::seconds(30));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLimitMs + 2000));
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(c.status), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SessionEndWatchdogTest,
    ::testing::Values(
        WatchdogCase{"NotTakenUp", false, false, 143,
                     "^Prog: SIGTERM was not taken up within 2 s; the program is stuck and ends now\n$"},
        WatchdogCase{"TakenUpTheRunStuck", true, false, 143,
                     "^Prog: SIGTERM was taken up, but the program did not end within 2 s; it is stuck and "
                     "ends now\n$"},
        WatchdogCase{"TakenUpTheRunEnded", true, true, 7, "^$"}),
    [](const ::testing::TestParamInfo<WatchdogCase>& info) { return std::string(info.param.name); });

// An end that does not finish (here: the test's thread sleeps past the limit) ends with the
// status the end would have had and one line; the latest status counts and the earliest limit
// holds. A process that ends first ends as it would.
struct EndLimitCase
{
    const char* name;
    int firstLimitMs;
    int laterStatus;
    int laterLimitMs;
    bool endsFirst;
    int status;
    const char* line;
};

class ProcessEndLimitTest : public ::testing::TestWithParam<EndLimitCase>
{
};

TEST_P(ProcessEndLimitTest, TheProcessEndsAtTheLimitWithTheEndsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EndLimitCase& c = GetParam();
    EXPECT_EXIT(
        {
            LimitProcessEnd(0, "Prog", c.firstLimitMs);
            if (c.laterLimitMs > 0)
                LimitProcessEnd(c.laterStatus, "Prog", c.laterLimitMs);
            if (c.endsFirst)
                std::exit(7);
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(c.status), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProcessEndLimitTest,
    ::testing::Values(
        EndLimitCase{"Stuck", 1000, 0, 0, false, 0,
                     "^Prog: the settings are written, but closing did not finish within 1 s; the program ends now\n$"},
        EndLimitCase{"StuckAfterTheDisplayWent", 1000, 1, 60000, false, 1,
                     "^Prog: the settings are written, but closing did not finish within 1 s; the program ends now\n$"},
        EndLimitCase{"EndedInTime", 60000, 0, 0, true, 7, "^$"}),
    [](const ::testing::TestParamInfo<EndLimitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace QK
