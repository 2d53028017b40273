#include "QKFramework/Platform/Core/ProcessSignals.h"

#include <pthread.h>

namespace QK
{

namespace
{

// The signals whose disposition the program changes: a child gets their defaults back.
sigset_t ChangedSignals() noexcept
{
    sigset_t signals = StopSignalSet();
    sigaddset(&signals, SIGPIPE);
    return signals;
}

// In the child of a fork, before the code that forked runs on in it: only async-signal-safe
// calls. The dispositions go first, so that a signal pending in the child meets its default
// once the mask lets it through, and not a handler that would only wake the watchdog, a thread
// the child does not have.
void RestoreSignalsInChild() noexcept
{
    const sigset_t changed = ChangedSignals();
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&changed, signal) == 1)
            sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

sigset_t StopSignalSet() noexcept
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kStopSignals)
        sigaddset(&signals, signal);
    return signals;
}

void IgnoreBrokenPipes() noexcept
{
    static const bool registered = pthread_atfork(nullptr, nullptr, &RestoreSignalsInChild) == 0;
    static_cast<void>(registered);
    ::signal(SIGPIPE, SIG_IGN);
}

ChildSpawnAttributes::ChildSpawnAttributes() noexcept
{
    if (posix_spawnattr_init(&m_attributes) != 0)
        return;
    const sigset_t defaults = ChangedSignals();
    sigset_t none;
    sigemptyset(&none);
    m_valid = posix_spawnattr_setsigdefault(&m_attributes, &defaults) == 0 &&
              posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
              posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    if (!m_valid)
        posix_spawnattr_destroy(&m_attributes);
}

ChildSpawnAttributes::~ChildSpawnAttributes()
{
    if (m_valid)
        posix_spawnattr_destroy(&m_attributes);
}

} // namespace QK
