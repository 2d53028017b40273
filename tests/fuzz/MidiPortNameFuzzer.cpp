// libFuzzer target for the reading of the port names a MIDI system reports (any client may
// name its ports as it likes): the input is a list of names, one a line. Each name's ALSA
// address is read only when the name ends with one in the sequencer's range, and then is the
// value the name's end spells; the product names come one for each port, of either system.
#include "QKFramework/Platform/Midi/MidiPortNames.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> ports;
    std::size_t begin = 0;
    while (begin <= text.size())
    {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        ports.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }

    for (const std::string& port : ports)
    {
        int client = -1;
        int portId = -1;
        if (QK::ParseAlsaPortAddress(port, client, portId))
        {
            FUZZ_CHECK(client >= 0 && client < 256 && portId >= 0 && portId < 256);
            // The digits may carry leading zeros; their value is what counts.
            const std::size_t space = port.rfind(' ');
            FUZZ_CHECK(space != std::string::npos);
            int readClient = 0;
            int readPort = 0;
            FUZZ_CHECK(std::sscanf(port.c_str() + space, " %d:%d", &readClient, &readPort) == 2);
            FUZZ_CHECK(readClient == client && readPort == portId);
        }
        QK::IsOwnMidiPort(port, "Vedidu Editor");
    }
    for (const QK::MidiSystem system : {QK::MidiSystem::AlsaSequencer, QK::MidiSystem::Jack})
        for (const QK::MidiDirection direction : {QK::MidiDirection::Input, QK::MidiDirection::Output})
            FUZZ_CHECK(QK::MakeMidiProductNames(system, direction, ports).size() == ports.size());
    return 0;
}
