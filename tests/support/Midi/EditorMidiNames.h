// The MIDI names the editor hands the framework (LApplication::NameFrameworkServices), for
// test processes that reach the MIDI system without an editor application, or before one is
// made: their clients are named as the editor's, followed by their server's name (see
// JackClientNames.h: tests side by side on other servers, and the editors they start, must not
// open clients of one name at once), and they answer to the variable that the test scripts and
// the simulated controller use to choose JACK.
#pragma once

#include "QKFramework/Midi/MidiBackend.h"
#include "tests/support/Midi/JackClientNames.h"

#include <string>

namespace QK::TestSupport
{

// The editor's own name, which an editor process's clients take.
inline constexpr const char* kEditorMidiClientName = "Vedidu Editor";

// The name of the test process's clients on the server the environment names.
inline std::string EditorMidiClientName()
{
    return ClientNameOnThisServer(kEditorMidiClientName);
}

inline void UseEditorMidiNames()
{
    SetMidiBackendSettings({EditorMidiClientName(), "VEDIDU_MIDI_API"});
}

} // namespace QK::TestSupport
