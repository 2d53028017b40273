// JackConnections: cuts a program's JACK connections as a patchbay or a session manager
// does (jack_disconnect), through a client of the test's own on the server the environment
// names (the test script's).
#pragma once

#include <string>

namespace QK::TestSupport
{

// Cuts every connection of the MIDI ports of the program's clients (clientName, or
// clientName followed by "-" and digits, JACK's name for a further client of a taken
// name): those of its input ports when input, else of its output ports. Returns once the
// server's clients see them cut (or after 2 s): the number of connections cut; -1 when no
// server answers.
int CutOwnJackConnections(const std::string& clientName, bool input);

} // namespace QK::TestSupport
