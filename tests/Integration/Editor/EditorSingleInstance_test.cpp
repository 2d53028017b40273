// One editor per user, as the running editor keeps it: its runtime files emptied out under it
// by a cleaner and the socket's name taken meanwhile (a folder in its place), the editor says
// once, on stderr as at start-up, that a later start will not find it; once the name is free
// again its next check makes the socket again, and a later start hands over and ends.
#include "QKFramework/Platform/Window/SingleInstance.h"

#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace QK
{
namespace
{

using namespace TestSupport;

// What the process has written on stderr so far (its stderr is a file).
std::string ErrorOutputSoFar(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/fd/2");
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(EditorSingleInstanceTest, ASocketThatCannotBeMadeAgainIsToldOnceAndMadeOnceItCanBe)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    ProcessHome home;
    TempFolder runtime;
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().c_str());
    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    const std::string socket = runtime / "VediduPresetEditorMainWindowClassPrevent";
    const auto isSocket = [&]
    {
        struct stat status;
        return ::lstat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    };
    ASSERT_TRUE(isSocket());

    ASSERT_EQ(::unlink(socket.c_str()), 0);
    ASSERT_EQ(::mkdir(socket.c_str(), 0700), 0);
    const std::string line = "Vedidu Editor: single instance is off: cannot listen on " + socket + ":";
    const pid_t pid = editor.process.GetPid();
    ASSERT_TRUE(WaitUntil([&] { return ErrorOutputSoFar(pid).find(line) != std::string::npos; }, 30000, 50))
        << ErrorOutputSoFar(pid);
    // Checks that find the same problem again say nothing more.
    std::this_thread::sleep_for(2 * SingleInstance::kCheckInterval + std::chrono::milliseconds(500));
    ASSERT_EQ(::rmdir(socket.c_str()), 0);
    ASSERT_TRUE(WaitUntil(isSocket, 30000, 50)) << "the socket was not made again";

    const ChildProcessResult later = RunChildProcess({VEDIDU_EDITOR_PROGRAM}, {}, 60000);
    EXPECT_TRUE(later.finished);
    EXPECT_EQ(later.exitStatus, 0) << later.errorOutput;
    // Handed over without a word.
    EXPECT_EQ(later.errorOutput.find("Vedidu Editor:"), std::string::npos) << later.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(later.errorOutput)) << later.errorOutput;

    RequestClose(editor.display.get(), editor.window);
    const ChildProcessResult result = editor.process.Wait(60000);
    ASSERT_TRUE(result.finished) << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    EXPECT_EQ(CountOf(result.errorOutput, line), 1u) << result.errorOutput;
}

} // namespace
} // namespace QK
