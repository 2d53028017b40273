// RtMidiBackend: the MIDI back end over RtMidi on one MIDI system (ALSA sequencer or JACK).
//
// Two RtMidi objects, an input and an output (each a client of the MIDI system), are made
// with the back end. They serve every listing and liveness query, so the presence checker's
// frequent passes make no new clients, and each carries the first open connection of its
// direction: with the controller's ports open, the program is two clients of the MIDI
// system (on JACK, three: see below). A further connection of a direction, while that one
// is open, is an RtMidi object of its own (RtMidi opens one port per object). libjack's own
// messages go to the debug log, not to standard error.
//
// An input delivers on RtMidi's thread (the ALSA input thread or the JACK process
// thread), whole messages cut for the sink as DeliverMidiMessage describes; SysEx,
// timing and active-sensing messages are all let through, as WinMM does. An output sends
// through a MidiSendWorker, which bounds every send by kMidiSendTimeoutMs.
//
// Liveness: a connection is alive while the program's own port that its open connected to the
// device is still connected to the device's port, as the MIDI system says when asked (JACK:
// the port's connections; the ALSA sequencer: the port's subscriptions). A device that goes
// takes those connections with it, so a connection whose device went and came back at once
// under the same name (and, on ALSA, the same address) is dead, which no listing can show;
// a send through a dead connection fails instead of going nowhere. Which of the program's
// ports the open connected, the connection learns by looking (OwnConnectionWatch). A JACK
// server shows a new connection from its next cycle on: an open looks for it for up to
// 200 ms, never holding the back end's lock while it waits, and past that leaves it to the
// liveness queries that follow, with one line in the debug log. Until it shows, the
// connection counts as alive while a port of the device's name is there, and as dead once
// the server has run two cycles and a second has passed since the open without showing any
// connection of the program's to the device. Should the open's own look show everything
// and none of the program's connections (a system that does not say), the connection lives
// while a port of the device's name is there.
// On the ALSA sequencer the back end keeps one more client of its own for these questions,
// without ports; on JACK the client that hears the server end asks them.
//
// On JACK the back end's clients form one JackClientSet (JackLibrary.h), and every call into
// libjack goes through it: its first client, the watch, active but without ports, hears the
// server end and is asked, before every listing, whether the server still runs. From the
// server's end on (its notice, a question to it that failed, or libjack freeing the clients
// behind the program's back) the back end's system is lost (IsSystemLost): it lists and opens
// nothing, its connections are dead and their sends fail, and none of its clients is called or
// closed again.
#pragma once

#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/Platform/Midi/JackLibrary.h"
#include "QKFramework/Platform/Midi/MidiPortNames.h"

#include <memory>
#include <string>

namespace QK
{

// The back end on system, or null when that system cannot be reached (no ALSA sequencer
// device, no JACK server, a JACK server name libjack cannot take; nothing is written to
// standard error then). clientName names the program's clients; their ports are left out of
// every listing.
std::shared_ptr<IMidiBackend> CreateRtMidiBackend(MidiSystem system, const std::string& clientName);

} // namespace QK
