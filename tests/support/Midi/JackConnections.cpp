#include "tests/support/Midi/JackConnections.h"

#include "QKFramework/Platform/Midi/JackLibrary.h"
#include "tests/support/Midi/JackClientNames.h"

#include <jack/jack.h>

#include <chrono>
#include <thread>

namespace QK::TestSupport
{

namespace
{

// An extended regular expression that matches text literally.
std::string EscapeRegex(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// How long a cut may take to show in what clients read of the server's connections.
constexpr auto kShowWait = std::chrono::seconds(2);

// Whether any of ports still has a connection, as the clients read it now.
bool AnyConnected(jack_client_t* client, const char** ports)
{
    for (const char** name = ports; name && *name; ++name)
    {
        jack_port_t* port = jack_port_by_name(client, *name);
        if (port && jack_port_connected(port) > 0)
            return true;
    }
    return false;
}

} // namespace

int CutOwnJackConnections(const std::string& clientName, bool input)
{
    const HelperJackClient cutter(ClientNameOnThisServer("vedidu-test-cut"));
    jack_client_t* client = cutter.Get();
    if (!client)
        return -1;
    // Appended, not added up: GCC 12 sees a false overlap in "^" + a temporary.
    std::string pattern = "^";
    pattern.append(EscapeRegex(clientName)).append("(-[0-9]+)?:");
    const char** own = jack_get_ports(client, pattern.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                      input ? JackPortIsInput : JackPortIsOutput);
    int cut = 0;
    for (const char** name = own; name && *name; ++name)
    {
        jack_port_t* port = jack_port_by_name(client, *name);
        const char** peers = port ? jack_port_get_all_connections(client, port) : nullptr;
        for (const char** peer = peers; peer && *peer; ++peer)
        {
            // A connection runs from an output port to an input port.
            const char* source = input ? *peer : *name;
            const char* destination = input ? *name : *peer;
            if (jack_disconnect(client, source, destination) == 0)
                ++cut;
        }
        if (peers)
            jack_free(peers);
    }
    // Clients read the connections as of the server's last cycle: once this one sees them
    // gone, so does every other, the program's own included.
    const auto deadline = std::chrono::steady_clock::now() + kShowWait;
    while (AnyConnected(client, own) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (own)
        jack_free(own);
    return cut;
}

} // namespace QK::TestSupport
