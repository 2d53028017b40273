// OutsideSignalsBlocked: keeps the signals a program is sent from outside (a stop from the
// session or a terminal, a child's end) off the threads that libjack, RtMidi and the MIDI back
// end start while the scope lasts: a thread inherits the mask of the one that starts it. One
// that lands in a libjack thread cuts its talk with the server short (a socket read with a
// time-out ends with EINTR), so that the client breaks half-way through a request, and a
// synchronous server left waiting for it breaks too. The program's own threads take them as
// before.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace QK
{

class OutsideSignalsBlocked
{
public:
    OutsideSignalsBlocked()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGCHLD, SIGWINCH})
            sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &m_previous);
    }
    OutsideSignalsBlocked(const OutsideSignalsBlocked&) = delete;
    OutsideSignalsBlocked& operator=(const OutsideSignalsBlocked&) = delete;
    ~OutsideSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous{};
};

} // namespace QK
