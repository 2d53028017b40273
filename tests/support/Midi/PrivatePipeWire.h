// PrivatePipeWire: a PipeWire daemon of a test's own, the JACK server that many desktops now run
// JACK programs on. It lives in a runtime folder of its own, so it needs no session bus and
// meets no other PipeWire. While the object exists, the programs the test starts (the editor,
// the simulated controller, JACK's tools) reach it through PipeWire's own libjack, as pw-jack
// starts them: PIPEWIRE_RUNTIME_DIR names the folder, LD_LIBRARY_PATH puts PipeWire's libjack
// first, and JACK_DEFAULT_SERVER is unset. This process keeps the libjack it was started with.
// The test can end the daemon (SIGTERM, as a desktop's restart of it does) and start it again.
#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <sys/types.h>

#include <string>

namespace QK::TestSupport
{

class PrivatePipeWire
{
public:
    PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;
    ~PrivatePipeWire();

    // Whether the daemon and PipeWire's libjack are installed (scripts/test.sh installs them).
    static bool IsInstalled();

    // Starts the daemon and waits until JACK's tools reach it; false when they do not (Log()
    // says why).
    bool Start();
    // Ends it with signal and waits for the process to go; true when it went.
    bool Stop(int signal = 15);
    // What the daemon has written so far.
    std::string Log() const;

private:
    TempFolder m_folder;
    ScopedEnvironment m_runtime;
    ScopedEnvironment m_libraries;
    ScopedEnvironment m_server;
    pid_t m_pid = 0;
};

} // namespace QK::TestSupport
