// SessionEnd: the signals that ask a desktop program to end (SIGTERM from the session or
// `kill`, SIGINT from Ctrl+C in its terminal, SIGHUP when its terminal or session goes)
// turned into the program's own exit: the message loop sees the request within one turn
// and ends the run as the window's close button does, settings written, status 0. And the
// limit on the end itself (LimitProcessEnd).
//
// While the request stands, nothing waits for a person any more: the dialog program of an
// open box or file dialog is ended and its wait returns at once (see RunChildProgram), and
// no new one starts.
//
// The signals are taken on a thread of their own, the watchdog's: SessionEndSignals blocks
// them in the thread that installs it (the UI thread, before it starts any other), and every
// thread started from then on inherits the block. None of them lands in the UI thread or a
// thread that talks to the MIDI system, where it would cut a request to a JACK server short
// (a socket read with a time-out ends with EINTR) and break the client. A thread started
// before the install keeps its own mask and may still take one; the handler only sets a flag,
// so nothing is lost but that thread's interrupted call. The shell installs it first thing,
// when the process has no other thread.
//
// A second signal of the same kind ends the process as the system would (a program that no
// longer turns its loop must still be able to be stopped). The watchdog also keeps the end of
// a request within kTakeUpLimitMs of its signal, counted on the monotonic clock, so that a
// change of the wall clock neither hastens nor delays it. A UI thread that has not taken the
// request up by then is stuck (waiting on something that never comes), and one that took it up
// but has not ended the run is stuck in the end: either way the watchdog writes one line on
// stderr and ends the process at once with 128 plus the signal's number (143 for SIGTERM), as
// the signal itself would have; the settings are those last written.
#pragma once

#include <string>

namespace QK
{

class SessionEndSignals
{
public:
    // Well past the longest the UI thread can be held between two turns of its loop by waits
    // that do end: the longest, a MIDI send, gives up after 10 s; the others (a window
    // manager's map, 5 s; the presence checker's pass that a send waits for; a reply's 1 s)
    // are shorter, and one turn may meet a few of them. The end after it is limited to
    // kEndLimitMs. A request not done with by then is waiting on something that never ends.
    static constexpr int kTakeUpLimitMs = 30000;

    // Blocks the stop signals in the calling thread and installs the handlers, on the
    // watchdog's thread, for as long as this object lives; clears any earlier request. At the
    // end the handlers and the calling thread's signal mask before are put back (a signal that
    // came meanwhile is then the system's). programName begins the watchdog's line;
    // takeUpLimitMs is the watchdog's limit (tests shorten it). The thread that installs it
    // must be the one that ends it.
    explicit SessionEndSignals(const std::string& programName = std::string(), int takeUpLimitMs = kTakeUpLimitMs);
    ~SessionEndSignals();
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;
};

// Whether a signal has asked the program to end (since the handlers were installed).
bool IsSessionEndRequested();
// True once for a request: for the message loop that turns it into the exit request.
bool ClaimSessionEndRequest();

// The watchdog's line for signal after limitMs, without the program's name: "SIGTERM was not
// taken up within 30 s; the program is stuck and ends now", or once the request was taken up,
// "SIGTERM was taken up, but the program did not end within 30 s; it is stuck and ends now".
std::string DescribeStuckSessionEnd(int signal, int limitMs = SessionEndSignals::kTakeUpLimitMs, bool takenUp = false);

// How long the end of the process may take once its settings are written. What comes after
// them lets go of what the program shares with other programs: the MIDI system's clients
// close, which waits on a JACK server that may have stopped answering, then the framework's
// parts and the static objects go. A healthy end takes well under a second there, under the
// sanitizers too; 5 s leaves a loaded machine room several times over, is about as long as
// a person waits for a closed program without wondering, and is far inside the 30 s of a
// stop signal and the time a session manager gives a program before it kills it.
inline constexpr int kEndLimitMs = 5000;
static_assert(kEndLimitMs < SessionEndSignals::kTakeUpLimitMs);

// Limits the rest of the process's life: once limitMs have passed, a thread of its own writes
// one line on stderr ("<programName>: the settings are written, but closing did not finish
// within 5 s; the program ends now") and ends the process at once (_exit) with status, as
// the end would have: nothing more of the end runs. Never lifted: for a process that ends
// after this, static objects included. A later call may change the status; the earliest
// limit holds. Any thread; what it costs is a thread, and an end without one is unbounded.
void LimitProcessEnd(int status, const std::string& programName, int limitMs = kEndLimitMs) noexcept;

// That line without the program's name.
std::string DescribeUnfinishedEnd(int limitMs = kEndLimitMs);

} // namespace QK
