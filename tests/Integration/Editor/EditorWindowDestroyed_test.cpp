// Another X client destroying one of the editor's windows (XDestroyWindow, as `xdotool
// windowclose` does). The main window's loss ends the editor as a lost display does,
// whatever it is doing: its settings written (with the place the window was moved to in the
// session), one line on stderr saying why, status 1, never a signal or a sanitizer report,
// and no box of its own left on the screen. A dialog's loss closes the dialog as its close
// button does, and the editor goes on. The real program runs on an X server of the test's own
// (nothing else on its screen but, in some rows, a window manager that frames its windows) with
// the simulated controller on a JACK server of the test's own, which must go on serving it; the
// test's own connection is the other client.
#include "tests/support/Midi/PrivateJackServer.h"

#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

struct DestroyedCase
{
    const char* name;
    EditorState state;
    bool windowManager = false;
};

constexpr const char* kGetFavorite3 = "F0 47 7F 50 66 00 01 03 F7";
constexpr const char* kDestroyedLine = "Vedidu Editor: the main window was destroyed by another program\n";
constexpr const char* kSendReport = "Send Favorite Success";
constexpr const char* kKeyCurveTitle = "Edit Keybed Curve";
constexpr const char* kKeyCurveButton = "keyboard/buttonOpenKeyEditDialog";

constexpr int kMovedLeft = 141;
constexpr int kMovedTop = 59;

// The test's X server and JACK server, the editor's folders, the simulated controller and the
// editor with its window up.
struct EditorSession
{
    explicit EditorSession(bool windowManager = false)
        : server("1600x1000x24",
                 windowManager ? PrivateXServer::WindowManager::Openbox : PrivateXServer::WindowManager::Absent)
    {
    }

    ::testing::AssertionResult Start(const std::vector<std::string>& simulatorOptions = {})
    {
        if (server.Display().empty())
            return ::testing::AssertionFailure() << "Xvfb did not start";
        if (!jackStarted)
            return ::testing::AssertionFailure() << "jackd did not start: " << jack.Log();
        std::vector<std::string> options{"--log", logFolder / "simulator.log"};
        options.insert(options.end(), simulatorOptions.begin(), simulatorOptions.end());
        if (const ::testing::AssertionResult started = StartSimulatorOnPrivateServer(simulator, options);
            !started)
            return started;
        editor = std::make_unique<EditorWindow>();
        return editor->Show();
    }
    Display* Connection() const { return editor->display.get(); }
    Window Root() const { return DefaultRootWindow(Connection()); }
    bool Shows(const char* title) const { return FindTitledWindow(Connection(), Root(), title) != 0; }
    // The window titled title once it shows; 0 when it does not.
    Window WaitForWindow(const char* title) const
    {
        Window window = 0;
        WaitUntil([&] { return (window = FindTitledWindow(Connection(), Root(), title)) != 0; }, 60000, 20);
        return window;
    }
    void DestroyWindow(Window window) const
    {
        XDestroyWindow(Connection(), window);
        XSync(Connection(), False);
    }

    PrivateXServer server;
    ScopedEnvironment display{"DISPLAY", server.Display().c_str()};
    ScopedEnvironment dpi{"VEDIDU_DPI", "96"};
    // The editor ends without its orderly end: the test script's server, synchronous and
    // shared with the suites after this one, is kept out of that. JACK_DEFAULT_SERVER names
    // this one while it lives.
    PrivateJackServer jack{false};
    const bool jackStarted = jack.Start();
    ProcessHome home;
    TempFolder logFolder;
    SimulatorProcess simulator;
    std::unique_ptr<EditorWindow> editor;
};

class EditorMainWindowDestroyedTest : public ::testing::TestWithParam<DestroyedCase>
{
};

TEST_P(EditorMainWindowDestroyedTest, TheEditorEndsWithStatus1AndItsSettingsWritten)
{
    const DestroyedCase& c = GetParam();
    const PointL send3 = ControlCentre("fav3/sendButton");
    const PointL rec3 = ControlCentre("fav3/recButton");
    const PointL keyCurve = ViewControlCentre(kKeyCurveButton);
    ASSERT_GE(send3.x, 0);
    ASSERT_GE(keyCurve.x, 0);

    EditorSession session(c.windowManager);
    ASSERT_TRUE(session.Start(c.state == EditorState::WaitingForAGet ? std::vector<std::string>{"--silent"}
                                                               : std::vector<std::string>{}));
    Display* connection = session.Connection();
    const Window window = session.editor->window;
    ASSERT_TRUE(MoveWindowTo(connection, window, kMovedLeft, kMovedTop));
    // The place kept is the whole window's, frame and all.
    const RectL frame = FrameExtentsOf(connection, window);

    // What must be gone from the screen with the editor.
    const char* leftOver = nullptr;
    switch (c.state)
    {
    case EditorState::Idle:
        break;
    case EditorState::MessageBox:
        leftOver = kSendReport;
        ASSERT_TRUE(ClickInWindow(connection, window, send3));
        ASSERT_NE(session.WaitForWindow(kSendReport), 0u) << "the send's box did not show";
        break;
    case EditorState::KeyCurveDialog:
        leftOver = kKeyCurveTitle;
        ASSERT_TRUE(ClickInWindow(connection, window, keyCurve));
        ASSERT_NE(session.WaitForWindow(kKeyCurveTitle), 0u) << "the key-curve dialog did not show";
        break;
    case EditorState::WaitingForAGet:
        ASSERT_TRUE(ClickInWindow(connection, window, rec3));
        ASSERT_TRUE(WaitUntil(
            [&]
            { return session.logFolder.ReadFile("simulator.log").find(kGetFavorite3) != std::string::npos; },
            60000, 5))
            << "the click on REC sent no get";
        break;
    default:
        FAIL() << "no row of this test puts the editor in that state";
    }
    // The editor has seen the move by now (it showed the box or the dialog or sent the get
    // after it); at idle, a few of its 33 ms turns.
    if (c.state == EditorState::Idle)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto destroyed = std::chrono::steady_clock::now();
    session.DestroyWindow(window);
    const ChildProcessResult result = session.editor->process.Wait(30000);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - destroyed)
            .count();
    std::printf("%s: the editor ended %lld ms after its window\n", c.name, static_cast<long long>(took));

    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 1) << "(-1: a signal ended it)\n" << result.errorOutput;
    EXPECT_EQ(result.errorOutput, kDestroyedLine);
    const std::string settings = session.home.ReadUserSettings();
    EXPECT_EQ(settings.rfind("<?xml", 0), 0u) << settings;
    EXPECT_NE(settings.find("</plist>"), std::string::npos) << settings;
    EXPECT_EQ(StoredPlacement(settings, "Left"), kMovedLeft - frame.x) << settings;
    EXPECT_EQ(StoredPlacement(settings, "Top"), kMovedTop - frame.y) << settings;
    if (leftOver)
    {
        EXPECT_TRUE(WaitUntil([&] { return !session.Shows(leftOver); }, 10000, 20))
            << "\"" << leftOver << "\" outlived the editor";
    }
    EXPECT_EQ(session.simulator.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorMainWindowDestroyedTest,
                         ::testing::Values(DestroyedCase{"Idle", EditorState::Idle},
                                           DestroyedCase{"WhileAMessageBoxShows", EditorState::MessageBox},
                                           DestroyedCase{"WhileTheKeyCurveDialogShows",
                                                         EditorState::KeyCurveDialog},
                                           DestroyedCase{"WhileAGetWaits", EditorState::WaitingForAGet},
                                           DestroyedCase{"IdleUnderAWindowManager", EditorState::Idle, true},
                                           DestroyedCase{"WhileTheKeyCurveDialogShowsUnderAWindowManager",
                                                         EditorState::KeyCurveDialog, true}),
                         [](const ::testing::TestParamInfo<DestroyedCase>& info)
                         { return std::string(info.param.name); });

class EditorDialogDestroyedTest : public ::testing::TestWithParam<bool>
{
};

// The dialog goes as its close button takes it; the main window takes input again, the dialog
// opens again, and the main window's close button ends the editor as usual, with its settings
// written. Under a window manager, which frames the dialog, as on a bare X server.
TEST_P(EditorDialogDestroyedTest, TheDialogClosesAndTheEditorGoesOn)
{
    const PointL keyCurve = ViewControlCentre(kKeyCurveButton);
    ASSERT_GE(keyCurve.x, 0);

    EditorSession session(GetParam());
    ASSERT_TRUE(session.Start());
    Display* connection = session.Connection();
    const Window window = session.editor->window;

    ASSERT_TRUE(ClickInWindow(connection, window, keyCurve));
    const Window dialog = session.WaitForWindow(kKeyCurveTitle);
    ASSERT_NE(dialog, 0u) << "the key-curve dialog did not show";
    session.DestroyWindow(dialog);

    // A click that reaches the button shows the dialog again: the main window is no longer
    // held by the first one.
    Window again = 0;
    WaitUntil(
        [&]
        {
            if (!session.editor->process.IsRunning())
                return true;
            ClickInWindow(connection, window, keyCurve);
            return WaitUntil(
                [&] { return (again = FindTitledWindow(connection, session.Root(), kKeyCurveTitle)) != 0; },
                2000, 20);
        },
        60000, 100);
    ASSERT_NE(again, 0u) << "the key-curve dialog did not show again: "
                         << session.editor->process.Wait(0).errorOutput;
    RequestClose(connection, again);
    ASSERT_TRUE(WaitUntil([&] { return !session.Shows(kKeyCurveTitle); }, 10000, 20))
        << "the dialog did not close";

    RequestClose(connection, window);
    const ChildProcessResult result = session.editor->process.Wait(30000);
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    EXPECT_EQ(result.errorOutput.find("Vedidu Editor:"), std::string::npos) << result.errorOutput;
    EXPECT_NE(session.home.ReadUserSettings().find("<key>WP</key>"), std::string::npos)
        << session.home.ReadUserSettings();
    EXPECT_EQ(session.simulator.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorDialogDestroyedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "UnderAWindowManager" : "OnABareXServer"); });

} // namespace
} // namespace QK
