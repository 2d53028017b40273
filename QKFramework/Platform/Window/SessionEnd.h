// SessionEnd: the signals that ask a desktop program to end (SIGTERM from the session or
// `kill`, SIGINT from Ctrl+C in its terminal, SIGHUP when its terminal or session goes)
// turned into the program's own exit: the message loop sees the request within one turn
// and ends the run as the window's close button does, settings written, status 0.
//
// While the request stands, nothing waits for a person any more: the dialog program of an
// open box or file dialog is ended and its wait returns at once (see RunChildProgram), and
// no new one starts.
//
// The handler only sets a flag; everything else happens on the UI thread. A second signal of
// the same kind ends the process as the system would (a program that no longer turns its
// loop must still be able to be stopped). A UI thread that has not taken the request up
// within kTakeUpLimitMs is stuck (waiting on something that never comes): a watchdog thread
// then writes one line on stderr and ends the process at once with 128 plus the signal's
// number (143 for SIGTERM), as the signal itself would have; the settings are those last
// written. The limit is counted on the monotonic clock, so a change of the wall clock
// neither hastens nor delays it.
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
    // are shorter, and one turn may meet a few of them. A request not taken up by then is
    // waiting on something that never ends.
    static constexpr int kTakeUpLimitMs = 30000;

    // Installs the handlers for as long as this object lives and clears any earlier request;
    // the handlers before are put back at the end. programName begins the watchdog's line;
    // takeUpLimitMs is the watchdog's limit (tests shorten it).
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
// taken up within 30 s; the program is stuck and ends now".
std::string DescribeStuckSessionEnd(int signal, int limitMs = SessionEndSignals::kTakeUpLimitMs);

} // namespace QK
