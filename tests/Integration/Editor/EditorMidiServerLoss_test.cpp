// The MIDI server ending under the real program and coming back, again and again, with the
// simulated controller on it:
// - jackd2, killed while a SEND is under way and started again under the same name half a
//   second later, while libjack's notice of its end reaches the editor late (600 ms) or never
//   (a library preloaded into the editor holds it back: vedidu_late_jack_notices). jackd2's
//   libjack frees every client of the process at the first client open after any of them saw
//   the server go, whatever the editor has heard;
// - PipeWire's JACK server, ended as a desktop's restart of it ends it (SIGTERM) and started
//   again; PipeWire's libjack tells only active clients of the end, and only through
//   jack_on_shutdown.
// After each return the editor finds the controller by itself: its ports connect to the
// controller's, and a REC brings the favorite. At the end SIGTERM ends it with status 0, with no
// sanitizer report.
#include "tests/Integration/Editor/EditorProcessSupport.h"
#include "tests/support/Midi/PrivateJackServer.h"
#include "tests/support/Midi/PrivatePipeWire.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

// Whether both of the controller's ports are connected to ports of the editor's, as JACK's own
// tool lists the connections of the server the environment leads to (a client of this process
// would stay on a server that ends before this process does).
bool EditorConnected()
{
    return RunChildProcess({"/bin/sh", "-c", "test \"$(jack_lsp -c 2>/dev/null | grep -c '^ .*Vedidu Editor')\" -ge 2"},
                           {}, 10000)
               .exitStatus == 0;
}

// A MIDI server that a test ends and starts again.
struct MidiServer
{
    std::function<bool()> start;
    std::function<bool()> end;
    std::function<std::string()> log;
};

class EditorMidiServerLoss
{
public:
    // Starts the simulated controller on the server and the editor with variables of its own.
    ::testing::AssertionResult Start(const std::vector<std::pair<const char*, const char*>>& editorVariables)
    {
        m_send3 = ControlCentre("fav3/sendButton");
        m_rec3 = ControlCentre("fav3/recButton");
        if (m_send3.x < 0 || m_rec3.x < 0)
            return ::testing::AssertionFailure() << "the favorite bank's buttons were not found";
        if (::testing::AssertionResult started = StartController(); !started)
            return started;
        std::vector<std::unique_ptr<ScopedEnvironment>> variables;
        for (const auto& [name, value] : editorVariables)
            variables.push_back(std::make_unique<ScopedEnvironment>(name, value));
        return m_editor.Show();
    }

    ::testing::AssertionResult StartController()
    {
        return StartSimulatorOnPrivateServer(m_simulator, {"--state", m_folder / "simulator.state"});
    }

    // Waits for one of the boxes titled as titles, closes it and answers its title ("" when
    // none came within limitMs).
    std::string TakeTheBox(const std::vector<std::string>& titles, std::uint32_t limitMs = 30000)
    {
        Display* display = m_editor.display.get();
        std::string shown;
        Window box = 0;
        WaitUntil(
            [&]
            {
                for (const std::string& title : titles)
                    if ((box = FindTitledWindow(display, DefaultRootWindow(display), title)) != 0)
                    {
                        shown = title;
                        return true;
                    }
                return false;
            },
            limitMs, 20);
        if (box)
        {
            RequestClose(display, box);
            WaitUntil([&] { return FindTitledWindow(display, DefaultRootWindow(display), shown) == 0; }, 10000, 20);
            // The editor takes clicks again once a turn of its loop has seen the box's program
            // end; one made before goes nowhere (and the caller asks again).
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return shown;
    }

    // Clicks at point, then as TakeTheBox.
    std::string ClickAndTakeTheBox(PointL point, const std::vector<std::string>& titles)
    {
        if (!ClickInWindow(m_editor.display.get(), m_editor.window, point))
            return "";
        return TakeTheBox(titles);
    }

    // Cycles of: a SEND, the server ended at once and the controller with it, the server
    // and the controller back after pause, the editor connected again, a REC. The titles of the
    // REC's boxes, one per cycle.
    std::vector<std::string> Cycles(MidiServer& server, int count, std::chrono::milliseconds pause)
    {
        static const std::vector<std::string> sendBoxes{"Send Favorite Success", "Send Favorite Error"};
        std::vector<std::string> recs;
        for (int cycle = 0; cycle < count; ++cycle)
        {
            Display* display = m_editor.display.get();
            ClickInWindow(display, m_editor.window, m_send3);
            const bool ended = server.end();
            m_simulator.Stop();
            // The SEND's box, whichever it is: the send may have gone out before the end. A
            // click that came while the editor had not yet left the last box's loop went
            // nowhere: the SEND is asked again, now without a server.
            std::string sent = TakeTheBox(sendBoxes, 5000);
            if (sent.empty())
                sent = ClickAndTakeTheBox(m_send3, sendBoxes);
            std::this_thread::sleep_for(pause);
            if (!ended || sent.empty() || !server.start() || !StartController())
            {
                ADD_FAILURE() << "cycle " << cycle << ": " << (!ended ? "the server did not end" : "")
                              << (sent.empty() ? "the SEND showed no box" : "")
                              << " (or the server or the controller did not start again)\n"
                              << server.log();
                break;
            }
            if (!WaitUntil(EditorConnected, 60000, 100))
            {
                recs.push_back("not connected again");
                continue;
            }
            recs.push_back(ClickAndTakeTheBox(m_rec3, {"Retrieve Favorite", "Retrieve Favorite Error"}));
        }
        return recs;
    }

    // Every REC brought the favorite, and SIGTERM, as a session's end sends it, ends the editor
    // with status 0 and no sanitizer report.
    void ExpectEveryRecAndACleanEnd(const std::vector<std::string>& recs, int cycles)
    {
        ::kill(m_editor.process.GetPid(), SIGTERM);
        const ChildProcessResult result = m_editor.process.Wait(30000);
        EXPECT_EQ(recs, std::vector<std::string>(static_cast<std::size_t>(cycles), "Retrieve Favorite"));
        ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    }

private:
    ProcessHome m_home;
    TempFolder m_folder;
    SimulatorProcess m_simulator;
    EditorWindow m_editor;
    PointL m_send3{-1, -1};
    PointL m_rec3{-1, -1};
};

struct LateNoticeCase
{
    const char* name;
    const char* delay; // VEDIDU_TEST_JACK_NOTICE_DELAY_MS
};

class EditorJackServerLossTest : public ::testing::TestWithParam<LateNoticeCase>
{
};

TEST_P(EditorJackServerLossTest, EveryRecAfterTheServerIsBackBringsTheFavorite)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    PrivateJackServer jack;
    ASSERT_TRUE(jack.Start()) << jack.Log();
    MidiServer server{[&] { return jack.Start(); }, [&] { return jack.Stop(SIGKILL); }, [&] { return jack.Log(); }};

    // The preloaded library comes before the sanitizer's runtime, which must be told so.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    EditorMidiServerLoss loss;
    ASSERT_TRUE(loss.Start({{"LD_PRELOAD", VEDIDU_LATE_JACK_NOTICES},
                            {"VEDIDU_TEST_JACK_NOTICE_DELAY_MS", GetParam().delay},
                            {"ASAN_OPTIONS", asanOptions.c_str()}}));

    constexpr int kCycles = 12;
    loss.ExpectEveryRecAndACleanEnd(loss.Cycles(server, kCycles, std::chrono::milliseconds(500)), kCycles);
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorJackServerLossTest,
                         ::testing::Values(LateNoticeCase{"NoticeLate", "600"},
                                           LateNoticeCase{"NoticeNever", "never"}),
                         [](const ::testing::TestParamInfo<LateNoticeCase>& info)
                         { return std::string(info.param.name); });

TEST(EditorPipeWireRestartTest, EveryRecAfterPipeWireIsBackBringsTheFavorite)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no X server (scripts/test.sh starts one)";
    if (!PrivatePipeWire::IsInstalled())
        GTEST_SKIP() << "PipeWire and its libjack are not installed (scripts/test.sh installs them)";
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.Start()) << pipewire.Log();
    MidiServer server{[&] { return pipewire.Start(); }, [&] { return pipewire.Stop(SIGTERM); },
                      [&] { return pipewire.Log(); }};

    EditorMidiServerLoss loss;
    ASSERT_TRUE(loss.Start({}));
    constexpr int kRestarts = 3;
    loss.ExpectEveryRecAndACleanEnd(loss.Cycles(server, kRestarts, std::chrono::milliseconds(500)), kRestarts);
}

} // namespace
} // namespace QK
