#include "QKFramework/Platform/Window/SessionEnd.h"

#include <semaphore.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

namespace QK
{

namespace
{

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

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

struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

// Wakes the watchdog: sem_post is safe in a signal handler, where nothing else here is.
sem_t g_wake;
std::atomic<bool> g_stopWatchdog{false};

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

// Waits for a request, then for the UI thread to take it up; ends the process if it does not.
void WatchSessionEnd(const std::string line, int limitMs)
{
    while (sem_wait(&g_wake) != 0 && errno == EINTR)
    {
    }
    if (g_stopWatchdog.load())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Woken early only by the end of the watch; a claim is looked at every 50 ms.
    while (!g_stopWatchdog.load() && g_state.load() != kClaimed)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            const int signal = g_signal.load();
            const std::string said = line + DescribeStuckSessionEnd(signal, limitMs) + "\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said.data(), said.size());
            _exit(128 + signal);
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

} // namespace

SessionEndSignals::SessionEndSignals(const std::string& programName, int takeUpLimitMs)
{
    g_state.store(kNone);
    g_signal.store(0);
    g_stopWatchdog.store(false);
    sem_init(&g_wake, 0, 0);
    if (!Watchdog().joinable())
        Watchdog() = std::thread(&WatchSessionEnd, programName.empty() ? std::string() : programName + ": ",
                                 takeUpLimitMs);
    struct sigaction action = {};
    action.sa_handler = &OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // The first signal of a kind asks; the next one of that kind is the system's again.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}

SessionEndSignals::~SessionEndSignals()
{
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_stopWatchdog.store(true);
    sem_post(&g_wake);
    if (Watchdog().joinable())
        Watchdog().join();
    sem_destroy(&g_wake);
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

std::string DescribeStuckSessionEnd(int signal, int limitMs)
{
    return std::string(SignalName(signal)) + " was not taken up within " + std::to_string(limitMs / 1000) +
           " s; the program is stuck and ends now";
}

} // namespace QK
