// A write to a pipe whose reader has gone fails where it happens, and the process goes on. The
// programs the process starts (a dialog program, the desktop's opener, the documents folder's
// helper) get the signals back as a program started from a terminal has them, although the
// thread that starts them blocks the stop signals and the process ignores SIGPIPE.
#include "QKFramework/Platform/Core/PosixShellOpener.h"
#include "QKFramework/Platform/Core/ProcessSignals.h"
#include "QKFramework/Platform/Core/SpecialFolders.h"
#include "QKFramework/Platform/Window/ChildProgram.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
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
};

// The calling thread as the program's threads are: the stop signals blocked (they are left to
// the thread that takes them), SIGPIPE ignored.
class ChildSignalsTest : public ::testing::TestWithParam<StarterCase>
{
protected:
    void SetUp() override
    {
        IgnoreBrokenPipes();
        const sigset_t stop = StopSignalSet();
        pthread_sigmask(SIG_BLOCK, &stop, &m_mask);
    }
    void TearDown() override { pthread_sigmask(SIG_SETMASK, &m_mask, nullptr); }

private:
    sigset_t m_mask{};
};

TEST_P(ChildSignalsTest, TheProgramGetsTheStopSignalsUnblockedAndSigpipeAtItsDefault)
{
    TempFolder folder;
    const std::string status = GetParam().run(folder);
    ASSERT_FALSE(status.empty()) << "the program did not say";
    const std::uint64_t blocked = SignalMask(status, "SigBlk");
    for (const int signal : kStopSignals)
        EXPECT_EQ(blocked & Bit(signal), 0u) << sigabbrev_np(signal) << " is blocked in the program";
    EXPECT_EQ(SignalMask(status, "SigIgn") & Bit(SIGPIPE), 0u) << "the program ignores SIGPIPE";
}

INSTANTIATE_TEST_SUITE_P(Starters, ChildSignalsTest, ::testing::ValuesIn(kStarters),
                         [](const ::testing::TestParamInfo<StarterCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace QK
