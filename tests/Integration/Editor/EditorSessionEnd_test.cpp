// The signals that end a desktop session's programs (SIGTERM, SIGINT, SIGHUP) end the editor
// as its close button does, whatever it is doing: idle, showing a message box, showing the
// Open dialog, or waiting for a controller that does not answer. The real program runs under
// the test script's Xvfb and JACK; it must end with status 0, with its settings written and
// with no dialog program of its own left on the screen. So does an editor that found a named
// pipe where it reads a file of the user's at start-up, and one whose JACK server has stopped
// answering, a few seconds after its settings are written.
#include "tests/Integration/Editor/EditorProcessSupport.h"
#include "tests/support/Midi/PrivateJackServer.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

struct SessionEndCase
{
    const char* name;
    int signal;
    EditorState state;
};

// The get request for favorite 3, as the simulator logs it.
constexpr const char* kGetFavorite3 = "F0 47 7F 50 66 00 01 03 F7";

class EditorSessionEndTest : public ::testing::TestWithParam<SessionEndCase>
{
};

TEST_P(EditorSessionEndTest, TheSignalEndsTheEditorWithStatus0AndItsSettingsWritten)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    const SessionEndCase& c = GetParam();
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    const PointL send3 = ControlCentre("fav3/sendButton");
    const PointL rec3 = ControlCentre("fav3/recButton");
    ASSERT_GE(send3.x, 0);
    ASSERT_GE(rec3.x, 0);

    ProcessHome home;
    TempFolder logFolder;
    SimulatorProcess simulator;
    std::vector<std::string> options{"--log", logFolder / "simulator.log"};
    if (c.state == EditorState::WaitingForAGet)
        options.push_back("--silent");
    ASSERT_TRUE(StartSimulator(simulator, options));
    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    Display* display = editor.display.get();
    const Window root = DefaultRootWindow(display);

    // The dialog whose program must be gone with the editor.
    std::string dialog;
    switch (c.state)
    {
    case EditorState::Idle:
        break;
    case EditorState::MessageBox:
        dialog = "Send Favorite Success";
        ASSERT_TRUE(ClickInWindow(display, editor.window, send3));
        break;
    case EditorState::FileDialog:
        dialog = "Select Favorite File";
        ASSERT_TRUE(PressKeysInWindow(display, editor.window, send3, {XK_Control_L, XK_o}));
        break;
    case EditorState::WaitingForAGet:
        ASSERT_TRUE(ClickInWindow(display, editor.window, rec3));
        ASSERT_TRUE(WaitUntil([&] { return logFolder.ReadFile("simulator.log").find(kGetFavorite3) !=
                                           std::string::npos; },
                              60000, 5))
            << "the click on REC sent no get";
        break;
    default:
        FAIL() << "no row of this test puts the editor in that state";
    }
    if (!dialog.empty())
    {
        ASSERT_TRUE(WaitUntil([&] { return FindTitledWindow(display, root, dialog) != 0; }, 60000, 20))
            << "\"" << dialog << "\" did not show";
    }

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(editor.process.GetPid(), c.signal), 0);
    const ChildProcessResult result = editor.process.Wait(30000);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    std::printf("%s: the editor ended %lld ms after the signal\n", c.name, static_cast<long long>(took));
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    EXPECT_NE(home.ReadUserSettings().find("<key>WP</key>"), std::string::npos)
        << "the window's placement was not written:\n"
        << home.ReadUserSettings();
    if (!dialog.empty())
    {
        EXPECT_TRUE(WaitUntil([&] { return FindTitledWindow(display, root, dialog) == 0; }, 5000, 20))
            << "\"" << dialog << "\" outlived the editor";
    }
    if (c.state == EditorState::WaitingForAGet)
    {
        EXPECT_EQ(FindTitledWindow(display, root, "Retrieve Favorite Error"), 0u)
            << "a box showed for a get the editor was leaving";
    }
    EXPECT_EQ(simulator.Stop(), 0);
}

std::vector<SessionEndCase> AllCases()
{
    const struct
    {
        const char* name;
        int signal;
    } signals[] = {{"Term", SIGTERM}, {"Int", SIGINT}, {"Hup", SIGHUP}};
    const struct
    {
        const char* name;
        EditorState state;
    } states[] = {{"Idle", EditorState::Idle},
                  {"WhileAMessageBoxShows", EditorState::MessageBox},
                  {"WhileTheOpenDialogShows", EditorState::FileDialog},
                  {"WhileAGetWaits", EditorState::WaitingForAGet}};
    static std::vector<std::string> names;
    names.reserve(std::size(signals) * std::size(states));
    std::vector<SessionEndCase> cases;
    for (const auto& s : signals)
        for (const auto& state : states)
        {
            names.push_back(std::string(s.name) + state.name);
            cases.push_back({names.back().c_str(), s.signal, state.state});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorSessionEndTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SessionEndCase>& info)
                         { return std::string(info.param.name); });

// Another client holds the X server (XGrabServer) while the editor has a picture to show: the
// editor's UI thread waits on the server and cannot take a SIGTERM up. The process ends all the
// same, after a while: one line on stderr says so, the status is SIGTERM's (143), and the
// settings are those the last run wrote (nothing is written meanwhile).
TEST(EditorStuckSessionEndTest, ASigtermTheStuckEditorCannotTakeUpEndsItWithStatus143)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    ProcessHome home;
    {
        EditorWindow first;
        ASSERT_TRUE(first.Show());
        RequestClose(first.display.get(), first.window);
        const ChildProcessResult result = first.process.Wait(60000);
        ASSERT_TRUE(result.finished && result.exitStatus == 0) << result.errorOutput;
    }
    const std::string written = home.ReadUserSettings();
    ASSERT_NE(written.find("<key>WP</key>"), std::string::npos) << written;

    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    Display* connection = editor.display.get();
    ASSERT_TRUE(MoveWindowTo(connection, editor.window, 211, 97));
    XGrabServer(connection);
    // The window is to be painted again: the editor's next request waits for the server.
    XClearArea(connection, editor.window, 0, 0, 0, 0, True);
    XFlush(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(editor.process.GetPid(), SIGTERM), 0);
    const ChildProcessResult result = editor.process.Wait(60000);
    XUngrabServer(connection);
    XFlush(connection);
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 143) << result.errorOutput;
    EXPECT_EQ(result.errorOutput,
              "Vedidu Editor: SIGTERM was not taken up within 30 s; the program is stuck and ends now\n");
    EXPECT_EQ(home.ReadUserSettings(), written);
}

// A named pipe without a writer where the editor reads a file at start-up, in a configuration
// folder of the user's own choice: opening it for reading would wait for ever (and a SIGTERM,
// which the message loop takes up, would go unheard). It counts as unreadable: the editor
// starts, and the first SIGTERM ends it with status 0 and its settings written.
struct PipeAtStartCase
{
    const char* name;
    // Below XDG_CONFIG_HOME.
    const char* path;
    // Where the pipe is afterwards: the settings' is kept aside.
    const char* keptAt;
};

void PrintTo(const PipeAtStartCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditorPipeAtStartTest : public ::testing::TestWithParam<PipeAtStartCase>
{
};

TEST_P(EditorPipeAtStartTest, TheEditorStartsAndTheFirstSigtermEndsIt)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    const PipeAtStartCase& c = GetParam();
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    ProcessHome home;
    const std::string config = home.Folder() / "my config";
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());
    const std::string pipe = config + "/" + c.path;
    std::filesystem::create_directories(std::filesystem::path(pipe).parent_path());
    ASSERT_TRUE(MakePipe(pipe));

    EditorWindow editor;
    ASSERT_TRUE(editor.Show()) << "the editor did not start";
    ASSERT_EQ(::kill(editor.process.GetPid(), SIGTERM), 0);
    const ChildProcessResult result = editor.process.Wait(30000);
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    const std::string settings =
        home.Folder().ReadFile("my config/Dozavod Professional/Vedidu Editor/UserSettings.ini");
    EXPECT_NE(settings.find("<key>WP</key>"), std::string::npos) << "no settings written:\n" << settings;
    EXPECT_TRUE(std::filesystem::is_fifo(config + "/" + c.keptAt));
}

INSTANTIATE_TEST_SUITE_P(
    EditorProcess, EditorPipeAtStartTest,
    ::testing::Values(PipeAtStartCase{"UserDirs", "user-dirs.dirs", "user-dirs.dirs"},
                      PipeAtStartCase{"UserSettings", "Dozavod Professional/Vedidu Editor/UserSettings.ini",
                                      "Dozavod Professional/Vedidu Editor/UserSettings.ini.unreadable"}),
    [](const ::testing::TestParamInfo<PipeAtStartCase>& info) { return std::string(info.param.name); });

// A JACK server that stops answering while the editor runs (stopped, as `kill -STOP` stops
// it): the end waits on it once it closes the editor's MIDI clients, which never return. The
// end is limited all the same: the settings are written first, with the place the window was
// moved to, and a few seconds later the process ends with the status of its end (0), saying
// so in one line; well within the 30 s that a stop signal is promised. Ended by SIGTERM and by
// the window's close button.
enum class EndBy
{
    Signal,
    CloseButton,
};

struct StoppedServerCase
{
    const char* name;
    EndBy end;
};

class EditorStoppedMidiServerTest : public ::testing::TestWithParam<StoppedServerCase>
{
};

// Stops a process for as long as it lives, however the test leaves.
class StoppedProcess
{
public:
    explicit StoppedProcess(pid_t pid) : m_pid(pid) { ::kill(m_pid, SIGSTOP); }
    ~StoppedProcess() { ::kill(m_pid, SIGCONT); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

private:
    pid_t m_pid;
};

TEST_P(EditorStoppedMidiServerTest, TheEndWaitsOnItAFewSecondsAtMostWithTheSettingsWritten)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    const StoppedServerCase& c = GetParam();
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    // A server of the test's own: one that was stopped may not serve the suites after it well.
    PrivateJackServer jack{false};
    ASSERT_TRUE(jack.Start()) << jack.Log();
    ProcessHome home;
    SimulatorProcess simulator;
    ASSERT_TRUE(StartSimulatorOnPrivateServer(simulator, {}));
    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    Display* connection = editor.display.get();
    constexpr int kMovedLeft = 133;
    constexpr int kMovedTop = 71;
    ASSERT_TRUE(MoveWindowTo(connection, editor.window, kMovedLeft, kMovedTop));
    const RectL frame = FrameExtentsOf(connection, editor.window);
    // A few of the editor's 33 ms turns: it has seen the move.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ChildProcessResult result;
    long long took = 0;
    {
        const StoppedProcess stopped(jack.Pid());
        const auto asked = std::chrono::steady_clock::now();
        if (c.end == EndBy::Signal)
            ASSERT_EQ(::kill(editor.process.GetPid(), SIGTERM), 0);
        else
            RequestClose(connection, editor.window);
        result = editor.process.Wait(30000);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked)
                   .count();
    }
    std::printf("%s: the editor ended %lld ms after it was asked to\n", c.name, took);
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find(
                  "Vedidu Editor: the settings are written, but closing did not finish within 5 s; the program "
                  "ends now\n"),
              std::string::npos)
        << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    const std::string settings = home.ReadUserSettings();
    EXPECT_EQ(StoredPlacement(settings, "Left"), kMovedLeft - frame.x) << settings;
    EXPECT_EQ(StoredPlacement(settings, "Top"), kMovedTop - frame.y) << settings;
    // The server goes on, and with it the simulator.
    EXPECT_EQ(simulator.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorStoppedMidiServerTest,
                         ::testing::Values(StoppedServerCase{"Sigterm", EndBy::Signal},
                                           StoppedServerCase{"CloseButton", EndBy::CloseButton}),
                         [](const ::testing::TestParamInfo<StoppedServerCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace QK
