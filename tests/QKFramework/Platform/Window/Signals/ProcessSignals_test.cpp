// A write to a pipe whose reader has gone fails where it happens, and the process goes on. The
// programs the process starts (a dialog program, the desktop's opener, the documents folder's
// helper) and the child of a library's fork get the signals back as a program started from a
// terminal has them, although the thread that starts them blocks the stop signals and more,
// the stop signals have the program's handlers and the process ignores SIGPIPE.
#include "QKFramework/Platform/Core/PosixShellOpener.h"
#include "QKFramework/Platform/Core/ProcessSignals.h"
#include "QKFramework/Platform/Core/SpecialFolders.h"
#include "QKFramework/Platform/Window/ChildProgram.h"
#include "QKFramework/Platform/Window/SessionEnd.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace QK
{
namespace
{

using namespace TestSupport;

TEST(BrokenPipeTest, AWriteToAPipeWithoutAReaderFailsThereAndTheProcessGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            IgnoreBrokenPipes();
            int ends[2];
            if (::pipe(ends) != 0)
                std::_Exit(2);
            ::close(ends[0]);
            const ssize_t written = ::write(ends[1], "x", 1);
            std::_Exit(written < 0 && errno == EPIPE ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Lines of /proc/<pid>/status as a program wrote them: the signals it had blocked and ignored.
std::uint64_t SignalMask(const std::string& status, const std::string& field)
{
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    ADD_FAILURE() << "no " << field << " in \"" << status << "\"";
    return ~std::uint64_t{0};
}

constexpr std::uint64_t Bit(int signal)
{
    return std::uint64_t{1} << (signal - 1);
}

// Starts a program the way one of the process's starters does; what it wrote of its status.
struct StarterCase
{
    const char* name;
    std::function<std::string(const TempFolder&)> run;
};

void PrintTo(const StarterCase& c, std::ostream* out)
{
    *out << c.name;
}

// A script that writes the status of the program it runs to the file named by its argument,
// or to the one STATUS_FILE names where it is set.
void WriteStatusScript(const TempFolder& folder, const std::string& name)
{
    folder.WriteFile(name, "#!/bin/sh\nexec grep '^Sig' /proc/self/status > \"${STATUS_FILE:-$1}\"\n");
    ::chmod((folder / name).c_str(), 0755);
}

// The child of a plain fork, as a library makes one (libdbus to start its launcher): what it
// has as the library's code goes on in it, which is also what a program it runs inherits.
std::string ForkedChildStatus()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::string();
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The test process has other threads: async-signal-safe calls only.
        char status[16384];
        std::size_t length = 0;
        const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        while (file >= 0 && length < sizeof status)
        {
            const ssize_t got = ::read(file, status + length, sizeof status - length);
            if (got <= 0)
                break;
            length += static_cast<std::size_t>(got);
        }
        for (std::size_t sent = 0; sent < length;)
        {
            const ssize_t put = ::write(ends[1], status + sent, length - sent);
            if (put <= 0)
                _exit(1);
            sent += static_cast<std::size_t>(put);
        }
        _exit(0);
    }
    ::close(ends[1]);
    std::string status;
    while (child > 0)
    {
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0)
            status.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(ends[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return status;
}

const StarterCase kStarters[] = {
    {"DialogProgram",
     [](const TempFolder&) { return RunChildProgram({"grep", "^Sig", "/proc/self/status"}, {}).output; }},
    {"DesktopOpener",
     [](const TempFolder& folder)
     {
         WriteStatusScript(folder, "opener");
         PosixShellOpener opener(folder / "opener");
         const std::unique_ptr<IShellOpening> opening = opener.Open((folder / "status").c_str());
         if (!opening || !WaitUntil([&] { return opening->Poll().has_value(); }))
             return std::string();
         return folder.ReadFile("status");
     }},
    {"DocumentsFolderHelper",
     [](const TempFolder& folder)
     {
         WriteStatusScript(folder, "xdg-user-dir");
         const std::string path = folder.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
         const ScopedEnvironment searched("PATH", path.c_str());
         const ScopedEnvironment statusFile("STATUS_FILE", (folder / "status").c_str());
         const ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
         const ScopedEnvironment documents("XDG_DOCUMENTS_DIR", "$HOME/Documents");
         GetDocumentsFolder();
         return folder.ReadFile("status");
     }},
    {"LibraryFork", [](const TempFolder&) { return ForkedChildStatus(); }},
};

// The process as the program has it: SIGPIPE ignored, the stop signals taken by the watchdog's
// handlers and blocked in the calling thread, which also blocks a signal of its own, as a MIDI
// thread blocks more.
class ChildSignalsTest : public ::testing::TestWithParam<StarterCase>
{
protected:
    void SetUp() override
    {
        IgnoreBrokenPipes();
        m_sessionEnd.emplace();
        sigset_t more;
        sigemptyset(&more);
        sigaddset(&more, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &more, &m_mask);
    }
    void TearDown() override
    {
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        m_sessionEnd.reset();
    }

private:
    std::optional<SessionEndSignals> m_sessionEnd;
    sigset_t m_mask{};
};

TEST_P(ChildSignalsTest, TheProgramGetsAnEmptyMaskAndTheStopSignalsAndSigpipeAtTheirDefaults)
{
    TempFolder folder;
    const std::string status = GetParam().run(folder);
    ASSERT_FALSE(status.empty()) << "the program did not say";
    EXPECT_EQ(SignalMask(status, "SigBlk"), 0u) << "signals are blocked in the program";
    const std::uint64_t caught = SignalMask(status, "SigCgt");
    for (const int signal : kStopSignals)
        EXPECT_EQ(caught & Bit(signal), 0u) << sigabbrev_np(signal) << " has a handler in the program";
    EXPECT_EQ(SignalMask(status, "SigIgn") & Bit(SIGPIPE), 0u) << "the program ignores SIGPIPE";
}

INSTANTIATE_TEST_SUITE_P(Starters, ChildSignalsTest, ::testing::ValuesIn(kStarters),
                         [](const ::testing::TestParamInfo<StarterCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace QK
