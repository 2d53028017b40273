// The names of the JACK clients of the tests' own and of the simulated controller. Header only,
// for the benchmarks too.
//
// libjack names the socket on which a client hears from its server after the client alone
// (/dev/shm/jack_<client>_<uid>_0), not after the server: two clients of one name opening or
// closing at once on two servers, as tests side by side do, take each other's socket, and an
// open fails. So each of these clients is named after its server as well, the test process's
// own editor back end's included (EditorMidiNames.h). The clients of an editor process that a
// test starts keep the program's name.
#pragma once

#include <jack/jack.h>

#include <cstdlib>
#include <string>

namespace QK::TestSupport
{

// The simulated controller's clients: RtMidi makes each of its two ports a client of its own,
// and JACK calls the second one "<name>-01". Its ports are named "Vedidu" whatever the client.
inline constexpr const char* kSimulatorClientName = "Vedidu";
// The simulator's client that hears the server end.
inline constexpr const char* kSimulatorWatchClientName = "vedidu_simulator watch";

// name, followed by "@" and server when server is not empty and the whole fits JACK's limit
// with room for the "-NN" that JACK gives a further client of the name; else name.
inline std::string ClientNameOnServer(const std::string& name, const std::string& server)
{
    if (server.empty())
        return name;
    std::string named = name;
    named.append(1, '@').append(server);
    // The limit counts the terminating NUL. JACK refuses a second client of a name that leaves
    // no room for its suffix, and RtMidi's objects all open clients of the one name.
    if (named.size() + 4 >= static_cast<std::size_t>(jack_client_name_size()))
        return name;
    return named;
}

// ClientNameOnServer for the server the environment names (JACK_DEFAULT_SERVER).
inline std::string ClientNameOnThisServer(const std::string& name)
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    return ClientNameOnServer(name, server ? server : "");
}

} // namespace QK::TestSupport
