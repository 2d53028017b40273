// Sections: the request and its watchdog; the limit on the end.
#include "QKFramework/Platform/Window/SessionEnd.h"

#include "QKFramework/Platform/Core/ProcessSignals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <limits>
#include <thread>

namespace QK
{

namespace
{

// --- The request and its watchdog ----------------------------------------------------------

constexpr std::size_t kSignalCount = std::size(kStopSignals);

enum : int
{
    kNone,
    kRequested,
    // Requested, and the message loop has taken the request up.
    kClaimed,
};
std::atomic<int> g_state{kNone};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<int> g_signal{0};

struct sigaction g_previous[kSignalCount];
sigset_t g_previousMask;

// Wakes the watchdog: sem_post is safe in a signal handler, where nothing else here is.
sem_t g_wake;
// Tells the watchdog that the handlers are in place.
sem_t g_installed;
std::atomic<bool> g_stopWatchdog{false};

// Runs on the watchdog's thread, the one thread that does not block the stop signals.
void OnSessionEndSignal(int signal)
{
    const int savedErrno = errno;
    int expected = kNone;
    if (g_state.compare_exchange_strong(expected, kRequested))
    {
        g_signal.store(signal);
        sem_post(&g_wake);
    }
    errno = savedErrno;
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

[[noreturn]] void SayAndExit(const std::string& line, int status)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    _exit(status);
}

// Takes the stop signals once their handlers are in place, waits for a request, then ends the
// process if the request has not ended the run within limitMs. It starts with them blocked, as
// its starter blocked them, so a signal that comes before then waits for it. That its first
// wait comes before any signal can reach it matters under ThreadSanitizer too, which sets up a
// thread's signal state in its first wait and loses a signal that lands meanwhile.
void WatchSessionEnd(const std::string prefix, int limitMs)
{
    while (sem_wait(&g_installed) != 0 && errno == EINTR)
    {
    }
    const sigset_t stop = StopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    while (sem_wait(&g_wake) != 0 && errno == EINTR)
    {
    }
    if (g_stopWatchdog.load())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Woken early only by the end of the watch, which is looked at every 50 ms.
    while (!g_stopWatchdog.load())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            const int signal = g_signal.load();
            SayAndExit(prefix + DescribeStuckSessionEnd(signal, limitMs, g_state.load() == kClaimed) + "\n",
                       128 + signal);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The watchdog outlives nothing it needs: it holds its line and touches only the flags above.
std::thread& Watchdog()
{
    static auto* watchdog = new std::thread();
    return *watchdog;
}

// --- The limit on the end ------------------------------------------------------------------

std::atomic<int> g_endStatus{0};
// Nanoseconds of the monotonic clock.
std::atomic<std::int64_t> g_endDeadline{std::numeric_limits<std::int64_t>::max()};
std::atomic<bool> g_endWatched{false};

std::int64_t MonotonicNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WatchProcessEnd(const std::string line)
{
    for (;;)
    {
        const std::int64_t left = g_endDeadline.load() - MonotonicNow();
        if (left <= 0)
            SayAndExit(line, g_endStatus.load());
        // A later, earlier limit is seen within 50 ms.
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<std::int64_t>(left, 50'000'000)));
    }
}

} // namespace

SessionEndSignals::SessionEndSignals(const std::string& programName, int takeUpLimitMs)
{
    g_state.store(kNone);
    g_signal.store(0);
    g_stopWatchdog.store(false);
    sem_init(&g_wake, 0, 0);
    sem_init(&g_installed, 0, 0);
    // Blocked first, so that the watchdog starts with them blocked too.
    const sigset_t stop = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &stop, &g_previousMask);
    if (!Watchdog().joinable())
    {
        try
        {
            Watchdog() = std::thread(&WatchSessionEnd, programName.empty() ? std::string() : programName + ": ",
                                     takeUpLimitMs);
        }
        catch (...)
        {
            // A thread that cannot be had changes nothing.
            pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
            sem_destroy(&g_installed);
            sem_destroy(&g_wake);
            throw;
        }
    }
    struct sigaction action = {};
    action.sa_handler = &OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // The first signal of a kind asks; the next one of that kind is the system's again.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kStopSignals[i], &action, &g_previous[i]);
    sem_post(&g_installed);
}

SessionEndSignals::~SessionEndSignals()
{
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    g_stopWatchdog.store(true);
    sem_post(&g_wake);
    if (Watchdog().joinable())
        Watchdog().join();
    sem_destroy(&g_installed);
    sem_destroy(&g_wake);
    pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
}

bool IsSessionEndRequested()
{
    return g_state.load() != kNone;
}

bool ClaimSessionEndRequest()
{
    int expected = kRequested;
    return g_state.compare_exchange_strong(expected, kClaimed);
}

std::string DescribeStuckSessionEnd(int signal, int limitMs, bool takenUp)
{
    const std::string within = " within " + std::to_string(limitMs / 1000) + " s";
    return std::string(SignalName(signal)) +
           (takenUp ? " was taken up, but the program did not end" + within + "; it is stuck and ends now"
                    : " was not taken up" + within + "; the program is stuck and ends now");
}

void LimitProcessEnd(int status, const std::string& programName, int limitMs) noexcept
{
    g_endStatus.store(status);
    const std::int64_t deadline = MonotonicNow() + std::int64_t{limitMs} * 1'000'000;
    std::int64_t current = g_endDeadline.load();
    while (deadline < current && !g_endDeadline.compare_exchange_weak(current, deadline))
    {
    }
    if (g_endWatched.exchange(true))
        return;
    try
    {
        std::thread(&WatchProcessEnd,
                    (programName.empty() ? std::string() : programName + ": ") + DescribeUnfinishedEnd(limitMs) + "\n")
            .detach();
    }
    catch (...)
    {
        g_endWatched.store(false);
    }
}

std::string DescribeUnfinishedEnd(int limitMs)
{
    return "the settings are written, but closing did not finish within " + std::to_string(limitMs / 1000) +
           " s; the program ends now";
}

} // namespace QK
