// The display going away under the editor (a logout, an X server that crashed or restarted)
// ends it as a session end does, whatever it is doing: idle, showing a message box, or
// waiting for a get, with a window manager or none. The real program runs on an X server of
// the test's own, which the test ends (as a crashed server dies, or as one asked to stop),
// with the simulated controller on a JACK server of the test's own; the editor must end with
// status 1 and one line saying why, never by a signal or with a sanitizer report, its
// settings must be written (readable, with the place the window was moved to in the session)
// and the JACK server must still serve the simulator, which then ends as usual. A logout, which
// ends the editor, its JACK server and its X server at once, ends it the same way.
#include "tests/Integration/Editor/EditorProcessSupport.h"
#include "tests/support/Midi/PrivateJackServer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

struct DisplayLossCase
{
    const char* name;
    EditorState state;
    // How the X server ends.
    int signal;
    // A window manager frames the editor's windows.
    bool windowManager = false;
};

constexpr const char* kGetFavorite3 = "F0 47 7F 50 66 00 01 03 F7";
constexpr const char* kLostLine = "Vedidu Editor: the display connection was lost\n";

// Where the test moves the window before the server goes: the session's change that the
// settings must keep.
constexpr int kMovedLeft = 123;
constexpr int kMovedTop = 77;

class EditorDisplayLossTest : public ::testing::TestWithParam<DisplayLossCase>
{
};

TEST_P(EditorDisplayLossTest, TheEditorEndsWithStatus1AndItsSettingsWritten)
{
    const DisplayLossCase& c = GetParam();
    PrivateXServer server("1600x1000x24", c.windowManager ? PrivateXServer::WindowManager::Openbox
                                                          : PrivateXServer::WindowManager::Absent);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb (or its window manager) did not start";
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    const PointL send3 = ControlCentre("fav3/sendButton");
    const PointL rec3 = ControlCentre("fav3/recButton");
    ASSERT_GE(send3.x, 0);

    // The editor leaves its JACK server without the orderly end: the test script's server,
    // synchronous and shared with the suites after this one, is kept out of that. This one is
    // asynchronous, as a desktop's is; JACK_DEFAULT_SERVER names it while it lives.
    PrivateJackServer jack{false};
    ASSERT_TRUE(jack.Start()) << jack.Log();
    ProcessHome home;
    TempFolder logFolder;
    SimulatorProcess simulator;
    std::vector<std::string> options{"--log", logFolder / "simulator.log"};
    if (c.state == EditorState::WaitingForAGet)
        options.push_back("--silent");
    ASSERT_TRUE(StartSimulatorOnPrivateServer(simulator, options));
    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    Display* connection = editor.display.get();

    ASSERT_TRUE(MoveWindowTo(connection, editor.window, kMovedLeft, kMovedTop));
    // The place kept is the whole window's, frame and all: the frame as the editor heard of it
    // while it still had its display.
    const RectL frame = FrameExtentsOf(connection, editor.window);

    switch (c.state)
    {
    case EditorState::Idle:
        break;
    case EditorState::MessageBox:
        ASSERT_TRUE(ClickInWindow(connection, editor.window, send3));
        ASSERT_TRUE(WaitUntil(
            [&] { return FindTitledWindow(connection, DefaultRootWindow(connection), "Send Favorite Success") != 0; },
            60000, 20))
            << "the send's box did not show";
        break;
    case EditorState::WaitingForAGet:
        ASSERT_TRUE(ClickInWindow(connection, editor.window, rec3));
        ASSERT_TRUE(WaitUntil([&] { return logFolder.ReadFile("simulator.log").find(kGetFavorite3) !=
                                           std::string::npos; },
                              60000, 5))
            << "the click on REC sent no get";
        break;
    default:
        FAIL() << "no row of this test puts the editor in that state";
    }
    // The editor has seen the move by now (it painted the box or sent the get after it); at
    // idle, a few of its 33 ms turns.
    if (c.state == EditorState::Idle)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // The test's own connection goes first: Xlib would end this process on its loss.
    editor.display.reset();
    const auto ended = std::chrono::steady_clock::now();
    server.Stop(c.signal);
    const ChildProcessResult result = editor.process.Wait(30000);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended).count();
    std::printf("%s: the editor ended %lld ms after its X server\n", c.name, static_cast<long long>(took));

    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 1) << "(-1: a signal ended it)\n" << result.errorOutput;
    EXPECT_NE(result.errorOutput.find(kLostLine), std::string::npos) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    const std::string settings = home.ReadUserSettings();
    EXPECT_EQ(settings.rfind("<?xml", 0), 0u) << settings;
    EXPECT_NE(settings.find("</plist>"), std::string::npos) << settings;
    EXPECT_EQ(StoredPlacement(settings, "Left"), kMovedLeft - frame.x) << settings;
    EXPECT_EQ(StoredPlacement(settings, "Top"), kMovedTop - frame.y) << settings;
    EXPECT_EQ(simulator.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorDisplayLossTest,
                         ::testing::Values(DisplayLossCase{"IdleServerKilled", EditorState::Idle, SIGKILL},
                                           DisplayLossCase{"IdleServerStopped", EditorState::Idle, SIGTERM},
                                           DisplayLossCase{"WhileAMessageBoxShows", EditorState::MessageBox, SIGKILL},
                                           DisplayLossCase{"WhileAGetWaits", EditorState::WaitingForAGet, SIGKILL},
                                           DisplayLossCase{"IdleServerKilledUnderAWindowManager", EditorState::Idle,
                                                           SIGKILL, true},
                                           DisplayLossCase{"WhileAMessageBoxShowsUnderAWindowManager",
                                                           EditorState::MessageBox, SIGKILL, true}),
                         [](const ::testing::TestParamInfo<DisplayLossCase>& info)
                         { return std::string(info.param.name); });

// A logout: SIGTERM to the editor, its JACK server and its X server at once. The editor finds
// its display gone, or takes the signal up, while the JACK server it closes its clients on is on
// its way out, and its standard error may lead nowhere any more: a write to a closed socket or
// pipe fails where it happens and never ends the process. The editor ends with the status of
// the end it took (1 for the lost display, 0 for the signal), never by a signal, with its
// settings written. The moment the server closes its sockets under the editor's clients is a
// narrow one, so the logout is repeated.
struct LogoutCase
{
    const char* name;
    ErrorOutput errorOutput;
    int runs;
};

class EditorLogoutTest : public ::testing::TestWithParam<LogoutCase>
{
};

TEST_P(EditorLogoutTest, TheEditorNeverEndsByASignal)
{
    const LogoutCase& c = GetParam();
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    // Its name stays the same from run to run.
    PrivateJackServer jack;
    for (int run = 0; run < c.runs; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        PrivateXServer server("1600x1000x24");
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        ScopedEnvironment display("DISPLAY", server.Display().c_str());
        ASSERT_TRUE(jack.Start()) << jack.Log();
        ProcessHome home;
        SimulatorProcess simulator;
        ASSERT_TRUE(StartSimulatorOnPrivateServer(simulator, {}));
        EditorWindow editor;
        ASSERT_TRUE(editor.Show({}, c.errorOutput));
        ASSERT_TRUE(MoveWindowTo(editor.display.get(), editor.window, kMovedLeft, kMovedTop));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        // The test's own connection goes first: Xlib would end this process on its loss.
        editor.display.reset();
        ::kill(editor.process.GetPid(), SIGTERM);
        ::kill(jack.Pid(), SIGTERM);
        server.Stop(SIGTERM);
        const ChildProcessResult result = editor.process.Wait(30000);
        jack.Stop();
        simulator.Stop();
        std::printf("%s, run %d: status %d\n", c.name, run + 1, result.exitStatus);

        ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
        ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 1)
            << "status " << result.exitStatus << " (-1: a signal ended it)\n"
            << result.errorOutput;
        if (result.exitStatus == 1 && c.errorOutput == ErrorOutput::Kept)
        {
            EXPECT_NE(result.errorOutput.find(kLostLine), std::string::npos) << result.errorOutput;
        }
        EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
        const std::string settings = home.ReadUserSettings();
        EXPECT_EQ(StoredPlacement(settings, "Left"), kMovedLeft) << settings;
        EXPECT_EQ(StoredPlacement(settings, "Top"), kMovedTop) << settings;
    }
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorLogoutTest,
                         ::testing::Values(LogoutCase{"StandardErrorGone", ErrorOutput::ClosedPipe, 2},
                                           LogoutCase{"Repeated", ErrorOutput::Kept, 10}),
                         [](const ::testing::TestParamInfo<LogoutCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace QK
