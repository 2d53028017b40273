// OwnConnectionWatch: whether an open MIDI connection still reaches its device, judged from
// what the MIDI system shows of the program's own connections to the device's port.
//
// An open connects one of the program's own ports to the device's port. A device that goes
// takes that connection with it, also when a port of the same name comes back at once, so
// the connection lives exactly while that port of the program's stays connected to the
// device's. Which of the program's ports it is, the watch learns from the looks it is given:
//  - one connected to the device now that was not before the open, when exactly one such
//    shows (the ALSA sequencer shows it at the open's own look);
//  - else, once a look shows everything done up to the end of the open (a JACK server shows
//    connections as of a cycle it has run since, and a loaded one runs late), the one port
//    of the program's connected to the device that no other connection to it has learnt.
//    This also finds a port named like one connected before the open: a port closed just
//    before is still shown until then, under the name its successor takes.
// While several could be it, the connection counts as alive (one of them is). While none
// shows and the look may not show the open yet, it counts as alive while a port of the
// device's name is there: a fresh connection is not called dead because the system is late
// to show it. Once a look shows everything done up to the open and none of the program's
// ports is connected, the connection is dead: it went, or was cut, before anyone saw it. So
// a replug before the watch has learnt goes unnoticed only until the system has caught up.
// A system whose very first look (the open's) shows everything and none of the program's
// connections does not say whom it connects: such a connection is judged by the device's
// name for good.
//
// Not thread-safe: the MIDI back end gives a watch its looks under its own lock.
#pragma once

#include <string>
#include <vector>

namespace QK
{

class OwnConnectionWatch
{
public:
    // What the MIDI system shows at one look.
    struct Look
    {
        // The program's own ports connected to the device's port now.
        std::vector<std::string> peers;
        // The ports that other open connections of the program's to the same device, in the
        // same direction, have learnt as theirs.
        std::vector<std::string> claimed;
        // The look shows everything done up to the end of the open.
        bool settled = false;
        // A port of the device's name is there. Not read once the watch has learnt its port.
        bool deviceThere = false;
    };

    enum class State
    {
        Learning, // the open's port is not known yet
        Learnt,   // GetPeer is the open's port
        ByName,   // the system does not say: alive while a port of the device's name is there
    };

    // before: the program's own ports connected to the device's port just before the open.
    explicit OwnConnectionWatch(std::vector<std::string> before = {});

    // Takes a look (the first is the open's own), learns what it can from it, and answers
    // whether the connection reaches its device now.
    bool Judge(const Look& look);

    State GetState() const { return m_state; }
    // The program's port that the open connected to the device; empty until learnt.
    const std::string& GetPeer() const { return m_peer; }

private:
    bool Learn(const std::string& peer);

    std::vector<std::string> m_before;
    std::string m_peer;
    State m_state = State::Learning;
    bool m_looked = false;
};

} // namespace QK
