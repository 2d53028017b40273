/*
 * Runs a PipeWire daemon of the test's own. The constructor points the environment at a temporary
 * runtime folder and at PipeWire's libjack. Start launches the daemon with its log in that folder
 * and polls until JACK's tools reach it. Stop, or the destructor, ends it.
 */
#include "tests/support/Midi/PrivatePipeWire.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include <sys/wait.h>

#include <cstdlib>

namespace QK::TestSupport
{

namespace
{

// Where PipeWire keeps its libjack, as pw-jack names it: the loader expands $LIB.
std::string LibrariesWithPipeWiresJack()
{
    // The loader expands ${LIB}, not this code. The folder goes before any inherited path, so
    // PipeWire's libjack is found first.
    std::string folders = "/usr/${LIB}/pipewire-0.3/jack";
    if (const char* old = std::getenv("LD_LIBRARY_PATH"); old && *old)
        folders.append(":").append(old);
    return folders;
}

} // namespace

// m_folder is declared before m_runtime, so its path exists when the variable is set. Passing
// nullptr unsets JACK_DEFAULT_SERVER.
PrivatePipeWire::PrivatePipeWire()
    : m_runtime("PIPEWIRE_RUNTIME_DIR", m_folder.Path().c_str()),
      m_libraries("LD_LIBRARY_PATH", LibrariesWithPipeWiresJack().c_str()), m_server("JACK_DEFAULT_SERVER", nullptr)
{
}

PrivatePipeWire::~PrivatePipeWire()
{
    Stop();
}

bool PrivatePipeWire::IsInstalled()
{
    return RunChildProcess({"/bin/sh", "-c", "command -v pipewire && ls /usr/lib/*/pipewire-0.3/jack/libjack.so.0"})
               .exitStatus == 0;
}

std::string PrivatePipeWire::Log() const
{
    return m_folder.ReadFile("pipewire.log");
}

bool PrivatePipeWire::Start()
{
    if (m_pid > 0)
        return false;
    const pid_t child = StartServerProcess({"pipewire"}, m_folder / "pipewire.log");
    if (child == 0)
        return false;
    m_pid = child;
    bool ended = false;
    const bool started = WaitUntil(
        [&]
        {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                ended = true;
            // jack_lsp runs in a child that inherits the variables set above, so it asks this
            // daemon. A daemon that exits stops the wait at once.
            return ended || RunChildProcess({"/bin/sh", "-c", "jack_lsp >/dev/null 2>&1"}).exitStatus == 0;
        },
        20000, 50);
    if (ended)
        m_pid = 0;
    return started && !ended;
}

bool PrivatePipeWire::Stop(int signal)
{
    return EndServerProcess(m_pid, signal);
}

} // namespace QK::TestSupport
