/*
 * Checks the name helpers for MIDI ports: how ALSA sequencer and JACK port names become the
 * product names shown for them, how the program's own clients are recognised, and how the ALSA
 * client:port address at a name's end is read. Results are compared as whole vectors, one name per
 * port in the same order.
 */
#include "QKFramework/Platform/Midi/MidiPortNames.h"

#include <gtest/gtest.h>

namespace QK
{
namespace
{

using Names = std::vector<std::string>;

TEST(MidiPortNamesTest, AlsaNamesAClientsFirstPortAfterTheClientAndFurtherPortsAsWindowsDoes)
{
    const Names ports = {
        "Midi Through:Midi Through Port-0 14:0",
        "Vedidu:Vedidu MIDI 1 20:0",
        "Vedidu:Vedidu MIDI 2 20:1",
        "Other Keys:Other Keys MIDI 1 24:0",
        "Vedidu:Vedidu MIDI 3 20:2",
    };
    // Numbering counts ports per client id: 20:1 is Vedidu's second port and 20:2 its third,
    // although another client comes between them.
    EXPECT_EQ(MakeMidiProductNames(MidiSystem::AlsaSequencer, MidiDirection::Input, ports),
              (Names{"Midi Through", "Vedidu", "MIDIIN2 (Vedidu)", "Other Keys", "MIDIIN3 (Vedidu)"}));
    EXPECT_EQ(MakeMidiProductNames(MidiSystem::AlsaSequencer, MidiDirection::Output, ports),
              (Names{"Midi Through", "Vedidu", "MIDIOUT2 (Vedidu)", "Other Keys", "MIDIOUT3 (Vedidu)"}));
}

TEST(MidiPortNamesTest, AlsaClientsAreToldApartByIdNotByName)
{
    // Two controllers of one kind, and the simulator, whose every port is a client of its own.
    const Names ports = {
        "Vedidu:Vedidu MIDI 1 20:0",
        "Vedidu:Vedidu MIDI 1 24:0",
        "Vedidu:Vedidu 128:0",
        "Vedidu:Vedidu MIDI 2 24:1",
    };
    // Clients 20, 24 and 128 share one name, so each one's first port gets the bare name and only
    // 24:1 is numbered.
    EXPECT_EQ(MakeMidiProductNames(MidiSystem::AlsaSequencer, MidiDirection::Input, ports),
              (Names{"Vedidu", "Vedidu", "Vedidu", "MIDIIN2 (Vedidu)"}));
}

TEST(MidiPortNamesTest, AlsaClientNameEndsAtTheFirstColon)
{
    // The client is the text before the first colon; a name without a colon stays whole, and one
    // that does not end in an address still gives its client.
    const Names ports = {"Vedidu:Port: A 20:0", "Broken name without address", "Bare:port x:y"};
    EXPECT_EQ(MakeMidiProductNames(MidiSystem::AlsaSequencer, MidiDirection::Input, ports),
              (Names{"Vedidu", "Broken name without address", "Bare"}));
}

TEST(MidiPortNamesTest, JackNamesAPortByItsOwnNameAfterTheClient)
{
    // Only the client up to the first colon is dropped, so later colons stay in the port part.
    const Names ports = {"Vedidu:Vedidu", "Vedidu-01:Vedidu", "a2j:Keys [20] (capture): Keys MIDI 1", "no-client"};
    EXPECT_EQ(MakeMidiProductNames(MidiSystem::Jack, MidiDirection::Input, ports),
              (Names{"Vedidu", "Vedidu", "Keys [20] (capture): Keys MIDI 1", "no-client"}));
}

TEST(MidiPortNamesTest, RecognisesTheProgramsOwnClients)
{
    struct Case
    {
        const char* port;
        bool own;
    };
    // The client must be the name itself or the name, a hyphen and digits; the port part and an
    // ALSA address do not matter.
    const Case cases[] = {
        {"QK Test:MIDI In", true},
        {"QK Test-01:MIDI Out", true},
        {"QK Test-123:MIDI In", true},
        {"QK Test:MIDI In 130:0", true},
        {"QK Test-:MIDI In", false},
        {"QK Test-x1:MIDI In", false},
        {"QK Test2:MIDI In", false},
        {"Vedidu:Vedidu", false},
        {"Vedidu-01:Vedidu", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOwnMidiPort(c.port, "QK Test"), c.own) << c.port;
}

// The address a port's liveness is asked by: only a name that ends in one, and only numbers
// the sequencer can have.
TEST(MidiPortNamesTest, ReadsTheAlsaAddressAtTheEndOfAPortName)
{
    struct Case
    {
        const char* port;
        bool parsed;
        int client;
        int port_;
    };
    // 130 and 255 pass, but 256 as a client, 1000 as a port and a number too long to fit are
    // refused.
    const Case cases[] = {
        {"Vedidu:Vedidu MIDI 1 24:0", true, 24, 0},
        {"Vedidu:Port: A 130:255", true, 130, 255},
        {"Vedidu:Vedidu 256:0", false, 0, 0},
        {"Vedidu:Vedidu 12:1000", false, 0, 0},
        {"Vedidu:Vedidu 99999999999999999999:0", false, 0, 0},
        {"Vedidu:Vedidu", false, 0, 0},
        {"Vedidu-01:Vedidu", false, 0, 0},
        {"Bare:port x:y", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that a value the call wrote is not mistaken for one it left.
        int client = -1;
        int port = -1;
        ASSERT_EQ(ParseAlsaPortAddress(c.port, client, port), c.parsed) << c.port;
        if (c.parsed)
        {
            EXPECT_EQ(std::make_pair(client, port), std::make_pair(c.client, c.port_)) << c.port;
        }
    }
}

} // namespace
} // namespace QK
