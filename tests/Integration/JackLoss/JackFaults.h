// JackFaults: libjack as this test program meets it, with the faults its tests arm.
//
// The functions below stand in front of libjack's own of the same names (JackFaults.cpp finds
// those with dlsym(RTLD_NEXT)): the program's libraries, RtMidi and the tests all call them. They
// record the clients opened and closed, and those that jackd2's libjack freed behind the
// program's back (it says so through the error function the program set), fail the opens a test
// asks to fail, run a test's action just before a port is registered, and hold back the
// server's end notices that libjack gives its clients, as a busy machine can delay the thread
// that gives them. Unarmed, they only pass the call on and record it. Only the tests of this
// program see them.
#pragma once

#include <jack/jack.h>

#include <functional>
#include <vector>

namespace QK::TestSupport::JackFaults
{

// Back to unarmed, notices no longer held, the records emptied.
void Reset();

// The clients opened (jack_client_open answered one) and closed (jack_client_close asked) since
// the last Reset, in order.
std::vector<jack_client_t*> Opened();
std::vector<jack_client_t*> Closed();
// The opens asked for since the last Reset, made or not.
int OpensAsked();
// How many times since the last Reset a client was closed after libjack had freed it.
int FreedClientsClosed();

// From the nth open asked for from now on (1: the next), every open fails as without a server.
void FailOpensFrom(int nth);

// Runs action once, just before the next port registration goes to libjack.
void BeforeNextRegistration(std::function<void()> action);

// While held, the end notices that libjack gives go no further than here; released, those held
// go on, and later ones pass at once.
void HoldNotices(bool held);
// How many end notices libjack has given since the last Reset, held or not. libjack gives one
// once a client's thread has seen the server go, and from then on it asks the server nothing
// more for any client of the process.
int NoticesGiven();

} // namespace QK::TestSupport::JackFaults
