#include "tests/support/Midi/PrivateJackServer.h"

#include "QKFramework/Platform/Core/ProcessSignals.h"
#include "QKFramework/Platform/Midi/JackLibrary.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace QK::TestSupport
{

namespace
{

// The test script hands a test that starts servers of its own a name for them
// (VEDIDU_PRIVATE_JACK_SERVER), one per test at a time, so that the servers on the machine stay
// within the number JACK's registry holds. Names never change from run to run: the registry
// entry that a server killed outright leaves behind is taken back by the next one of its name.
std::string MakeName()
{
    static std::atomic<int> count{0};
    const int number = count.fetch_add(1);
    if (const char* given = std::getenv("VEDIDU_PRIVATE_JACK_SERVER"); given && *given)
        return number == 0 ? std::string(given) : std::string(given) + "-" + std::to_string(number);
    const char* shared = std::getenv("JACK_DEFAULT_SERVER");
    return std::string(shared && *shared ? shared : "vedidu") + "-private-" + std::to_string(number);
}

// Under the test script's pools, a test holds a name for a server of its own or starts none.
bool MayStartAServer()
{
    return !std::getenv("VEDIDU_TEST_POOL") || std::getenv("VEDIDU_PRIVATE_JACK_SERVER");
}

// Asked through the program's JACK library, as every client of this process is: an open
// here after a server of the test's went must not free the program's clients behind its back.
bool Answers(const std::string& name)
{
    return static_cast<bool>(HelperJackClient("vedidu-test-server-probe", name));
}

// JACK 2 keeps its servers in a registry in shared memory: a header (magic "JACK", protocol,
// type, size, header length, entry length), then 8 entries of a pid and a NUL-terminated name
// "jack-<uid>:<server>:". The pid of this user's server of the given name; 0 when none is
// registered, -1 when the registry cannot be read or has another layout.
pid_t RegisteredPid(const std::string& name)
{
    constexpr std::size_t kEntries = 8;
    constexpr std::size_t kFirstEntry = 24;
    constexpr std::size_t kEntrySize = 264;
    constexpr std::size_t kNameSize = 257;
    std::ifstream file("/dev/shm/jack-shm-registry", std::ios::binary);
    std::vector<char> bytes(kFirstEntry + kEntries * kEntrySize);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return -1;
    const auto word = [&](std::size_t offset)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    if (std::memcmp(bytes.data(), "KCAJ", 4) != 0 || word(16) != kFirstEntry + kEntries * kEntrySize)
        return -1;
    const std::string wanted = "jack-" + std::to_string(::getuid()) + ":" + name + ":";
    for (std::size_t index = 0; index < kEntries; ++index)
    {
        const char* entry = bytes.data() + kFirstEntry + index * kEntrySize;
        const std::string entryName(entry + 4, ::strnlen(entry + 4, kNameSize));
        const auto pid = static_cast<pid_t>(word(kFirstEntry + index * kEntrySize));
        if (pid > 0 && entryName == wanted)
            return pid;
    }
    return 0;
}

} // namespace

PrivateJackServer::PrivateJackServer(bool synchronous)
    : m_name(MakeName()), m_synchronous(synchronous), m_environment("JACK_DEFAULT_SERVER", m_name.c_str())
{
    // A server ended under the clients of this process is met as the program meets it: a
    // question the back end writes to it fails with EPIPE instead of ending the process.
    IgnoreBrokenPipes();
}

PrivateJackServer::~PrivateJackServer()
{
    Stop();
    std::remove(LogPath().c_str());
}

std::string PrivateJackServer::LogPath() const
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + m_name + ".log";
}

std::string PrivateJackServer::Log() const
{
    std::ifstream file(LogPath());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool PrivateJackServer::Start()
{
    if (m_pid > 0)
        return false;
    if (!MayStartAServer())
    {
        std::ofstream(LogPath()) << "this test holds no jack_private resource: name it in PRIVATE_JACK_TESTS of its "
                                    "suite in tests/CMakeLists.txt\n";
        return false;
    }
    // A server of this name that answers already is somebody else's (another test run that
    // was given the same name): this test must neither use it nor end it.
    if (Answers(m_name))
    {
        const pid_t owner = RegisteredPid(m_name);
        std::ofstream(LogPath(), std::ios::app)
            << "a JACK server named " << m_name << " already runs"
            << (owner > 0 ? " (process " + std::to_string(owner) + ")" : std::string())
            << ", not this test's: another test run uses the same name\n";
        return false;
    }
    std::vector<std::string> words = {"jackd", "--no-realtime"};
    if (m_synchronous)
        words.insert(words.end(), {"--sync", "--timeout", "2000"});
    words.insert(words.end(), {"-n", m_name, "-d", "dummy", "-r", "48000", "-p", "1024"});
    const pid_t child = StartServerProcess(words, LogPath());
    if (child == 0)
        return false;
    m_pid = child;
    // Started once it answers and the registry names this process as the server of the name:
    // an answer alone could come from another run's server that took the name meanwhile, while
    // this one is on its way out with "already active".
    bool ended = false;
    const bool started = WaitUntil(
        [&]
        {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                ended = true;
            if (ended || !Answers(m_name))
                return ended;
            const pid_t owner = RegisteredPid(m_name);
            return owner == m_pid || owner < 0;
        });
    if (ended)
    {
        m_pid = 0;
        return false;
    }
    return started;
}

bool PrivateJackServer::Stop(int signal)
{
    return EndServerProcess(m_pid, signal);
}

} // namespace QK::TestSupport
