// What the program does with the signals of its whole process, and what the programs it starts
// get back.
//
// A write to a pipe or socket whose reader has gone (a JACK server that ended, a terminal or
// session that closed the program's standard error) must fail where it happens, with EPIPE,
// and not end the process by SIGPIPE: IgnoreBrokenPipes, once at the start.
//
// The stop signals (SIGTERM, SIGINT, SIGHUP) are blocked in every thread but the one that takes
// them (SessionEnd.h), and a program started from one of those threads would inherit the block
// along with the ignored SIGPIPE. ChildSpawnAttributes gives a program started with posix_spawn
// the default dispositions of these signals and an empty signal mask. The child of a fork (a
// library that starts a program by fork and exec, or runs code of its own in the child) gets
// the same within the fork, before the library's code goes on in it, from a fork handler that
// IgnoreBrokenPipes registers. Left as they are, a stop signal stays blocked in the child and
// in the program it runs, and in a child that runs on without one, the handler that takes it
// only wakes the watchdog, a thread the child does not have.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace QK
{

// The signals that ask the program to end.
inline constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// kStopSignals as a set. Async-signal-safe.
sigset_t StopSignalSet() noexcept;

// SIGPIPE ignored for the whole process. Idempotent; any thread.
void IgnoreBrokenPipes() noexcept;

// The spawn attributes every program the process starts is given.
class ChildSpawnAttributes
{
public:
    ChildSpawnAttributes() noexcept;
    ~ChildSpawnAttributes();
    ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
    ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

    // Null when they could not be made: the program must then not be started.
    const posix_spawnattr_t* Get() const noexcept { return m_valid ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes;
    bool m_valid = false;
};

} // namespace QK
