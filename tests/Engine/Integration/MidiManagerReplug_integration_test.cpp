// The MIDI manager and a controller whose ports go away and come back under the same names
// within a second (a loose cable, a hub that resets), or whose connections to the editor are
// cut while it stays (a patchbay, a session manager), on the test script's JACK server, also
// after opens that a late server cycle kept from seeing their connections (on a server of the
// test's own, whose cycle it holds up): the editor's connections die, so the manager must find
// the controller again by them, not by the names a listing shows. Every wait is bounded.
#include "Engine/PresetEditorCommon/MidiManager.h"

#include "DeviceControl/GeneratedCode/Engine/Inc/ParameterTable.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "tests/support/Midi/CutConnectionCases.h"
#include "tests/support/Midi/EditorMidiNames.h"
#include "tests/support/Midi/JackClients.h"
#include "tests/support/Midi/JackConnections.h"
#include "tests/support/Midi/PresetModel.h"
#include "tests/support/Midi/PrivateJackServer.h"
#include "tests/support/Midi/SimulatedController.h"
#include "tests/support/Midi/SimulatorProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

using Bytes = std::vector<std::uint8_t>;
using Preset = SimulatedController::Preset;

Preset Pattern(std::uint8_t seed)
{
    return PatternPreset(seed);
}

Bytes ToBytes(const Preset& preset)
{
    return Bytes(preset.begin(), preset.end());
}

// How the ports go and come back: during the wait of a get (the simulator takes the get and
// goes without answering it) or between two gets (SIGUSR1), and for how long.
struct Replug
{
    const char* name;
    bool duringGet;
    int awayMs;
};

void PrintTo(const Replug& replug, std::ostream* out)
{
    *out << replug.name;
}

// The simulator on the JACK server, the application's engine and, once a test makes it, the
// manager.
class ControllerOnJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/vedidu-replug-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        SetMidiBackend(nullptr);
        UseEditorMidiNames();
        m_centre = GetDefaultNotificationCenter();
        m_centre->Flush();
        m_engine = LPresetEditorAppEngine::Create();
        ASSERT_EQ(m_engine->Initialize(0), QK_OK);
        SetRootModuleEngine(m_engine);
    }

    void TearDown() override
    {
        if (m_manager)
        {
            const RCPtr<LMidiCommInterface> comm = m_manager->GetMidiCommInterface();
            m_manager = nullptr;
            EXPECT_TRUE(WaitUntil([&] { return comm->GetRefCount() - comm->GetInternalRefCount() == 1; }));
        }
        if (m_simulator.IsRunning())
        {
            EXPECT_EQ(m_simulator.Stop(), 0) << "the simulator did not end cleanly";
        }
        SetRootModuleEngine(nullptr);
        m_engine = nullptr;
        m_centre->Flush();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The simulator with favorite n set to Pattern(n), its ports listed.
    ::testing::AssertionResult StartSimulator(const std::vector<std::string>& options)
    {
        SimulatedController controller;
        for (int favorite = 1; favorite <= 8; ++favorite)
            controller.SetPreset(favorite, Pattern(static_cast<std::uint8_t>(favorite)));
        std::ofstream(State()) << controller.SaveState();
        std::vector<std::string> arguments = {"--log", Log().string(), "--state", State().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (!m_simulator.Start(arguments))
            return ::testing::AssertionFailure() << "cannot start " << SimulatorProcess::ExecutablePath();
        if (!WaitUntil([&] { return Listed(MidiDirection::Input) == 1 && Listed(MidiDirection::Output) == 1; }))
            return ::testing::AssertionFailure() << "the simulator's ports did not appear; is a JACK server running "
                                                    "(scripts/test.sh starts one, JACK_DEFAULT_SERVER names it)?";
        return ::testing::AssertionSuccess();
    }

    std::size_t Listed(MidiDirection direction)
    {
        return CountListedDevices(*GetMidiBackend(), direction, SimulatorProcess::kPortName);
    }

    std::filesystem::path Log() const { return m_folder / "simulator.log"; }
    std::filesystem::path State() const { return m_folder / "simulator.state"; }

    bool Logged(const std::string& wanted)
    {
        std::ifstream file(Log());
        for (std::string line; std::getline(file, line);)
            if (line == wanted)
                return true;
        return false;
    }

    // What the simulator has stored as favorite.
    Bytes Stored(int favorite)
    {
        std::ifstream file(State());
        std::stringstream text;
        text << file.rdbuf();
        SimulatedController controller;
        std::string error;
        if (!controller.LoadState(text.str(), error))
            return {};
        return ToBytes(controller.GetPreset(favorite));
    }

    Bytes Model() { return ModelImage(*m_engine); }

    void SetModelTo(const Preset& preset) { ASSERT_EQ(TestSupport::SetModelTo(*m_engine, preset), -1); }

    // The UI thread's part for a while: it delivers the presence checker's news.
    void DeliverNewsFor(std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
        {
            m_centre->DispatchNotifications(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_centre->DispatchNotifications(false);
    }

    std::filesystem::path m_folder;
    SimulatorProcess m_simulator;
    RCPtr<LNotificationCenter> m_centre;
    RCPtr<LPresetEditorAppEngine> m_engine;
    RCPtr<LMidiManager> m_manager;
};

class MidiManagerReplugIntegrationTest : public ControllerOnJackTest, public ::testing::WithParamInterface<Replug>
{
};

INSTANTIATE_TEST_SUITE_P(Replugs, MidiManagerReplugIntegrationTest,
                         ::testing::Values(Replug{"DuringAGet100ms", true, 100}, Replug{"DuringAGet1s", true, 1000},
                                           Replug{"Idle100ms", false, 100}, Replug{"Idle1s", false, 1000}),
                         [](const ::testing::TestParamInfo<Replug>& info) { return std::string(info.param.name); });

// Once the controller is back, the presence checker finds it again within a few of its looks:
// a get brings its own favorite, and a send arrives and is stored.
TEST_P(MidiManagerReplugIntegrationTest, TheControllerIsFoundAgainAndAGetAndASendWork)
{
    const Replug replug = GetParam();
    std::vector<std::string> options = {"--replug", std::to_string(replug.awayMs) + (replug.duringGet ? ":1" : "")};
    ASSERT_TRUE(StartSimulator(options));
    m_manager = LMidiManager::Create();
    ASSERT_TRUE(m_manager->AreMidiPortsOpen());
    ASSERT_EQ(m_manager->ResumeDeviceStatusChecker(), QK_OK);

    if (replug.duringGet)
        EXPECT_EQ(m_manager->GetPresetFromMidiDevice(1), -3);
    else
    {
        ASSERT_EQ(m_manager->GetPresetFromMidiDevice(1), QK_OK);
        ASSERT_TRUE(m_simulator.Replug());
    }
    ASSERT_TRUE(WaitUntil([&] { return Logged("# back"); }));
    DeliverNewsFor(std::chrono::milliseconds(4 * LMidiManager::kCheckIntervalMs));

    EXPECT_EQ(m_manager->GetPresetFromMidiDevice(4), QK_OK);
    EXPECT_EQ(Model(), ToBytes(Pattern(4)));

    const Preset image = Pattern(90);
    SetModelTo(image);
    EXPECT_EQ(m_manager->SendPresetToDevice(5), 224);
    EXPECT_TRUE(WaitUntil([&] { return Stored(5) == ToBytes(image); })) << "the send never arrived";
}

// With no presence look since the ports went and came back, a send says that the controller
// is not connected (the editor's connection died with the ports), and the controller receives
// nothing; once the checker looks, the controller is connected again and the send arrives.
class MidiManagerIdleReplugIntegrationTest : public MidiManagerReplugIntegrationTest
{
};

INSTANTIATE_TEST_SUITE_P(Replugs, MidiManagerIdleReplugIntegrationTest,
                         ::testing::Values(Replug{"Idle100ms", false, 100}, Replug{"Idle1s", false, 1000}),
                         [](const ::testing::TestParamInfo<Replug>& info) { return std::string(info.param.name); });

TEST_P(MidiManagerIdleReplugIntegrationTest, ASendThroughDeadConnectionsSaysNotConnected)
{
    const Replug replug = GetParam();
    ASSERT_TRUE(StartSimulator({"--replug", std::to_string(replug.awayMs)}));
    m_manager = LMidiManager::Create();
    ASSERT_TRUE(m_manager->AreMidiPortsOpen());
    ASSERT_TRUE(m_simulator.Replug());
    ASSERT_TRUE(WaitUntil([&] { return Logged("# back"); }));

    const Preset image = Pattern(60);
    SetModelTo(image);
    EXPECT_EQ(m_manager->SendPresetToDevice(6), -1);
    EXPECT_EQ(m_manager->GetPresetFromMidiDevice(6), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Stored(6), ToBytes(Pattern(6))) << "the controller received a send reported as failed";

    ASSERT_EQ(m_manager->ResumeDeviceStatusChecker(), QK_OK);
    DeliverNewsFor(std::chrono::milliseconds(4 * LMidiManager::kCheckIntervalMs));
    EXPECT_EQ(m_manager->SendPresetToDevice(6), 224);
    EXPECT_TRUE(WaitUntil([&] { return Stored(6) == ToBytes(image); })) << "the send never arrived";
}

// A quick replug while the presence checker runs as in the editor: whether a pass looks while
// the ports are away or only once they are back (on a quick replug, either), the editor
// registers one input and one output port for it on the server, however many notices the
// passes post, and the REC and SEND after it work.
struct QuickReplug
{
    const char* name;
    int awayMs;
    // Checking runs while the ports are away; else it starts once they are back.
    bool checkingWhileAway;
};

void PrintTo(const QuickReplug& replug, std::ostream* out)
{
    *out << replug.name;
}

class MidiManagerQuickReplugIntegrationTest : public ControllerOnJackTest,
                                              public ::testing::WithParamInterface<QuickReplug>
{
};

INSTANTIATE_TEST_SUITE_P(Replugs, MidiManagerQuickReplugIntegrationTest,
                         ::testing::Values(QuickReplug{"NoPassWhileAway", 300, false},
                                           QuickReplug{"PassesWhileAway", 1200, true},
                                           QuickReplug{"Quick", 300, true}),
                         [](const ::testing::TestParamInfo<QuickReplug>& info) { return std::string(info.param.name); });

TEST_P(MidiManagerQuickReplugIntegrationTest, TheEditorRegistersOnePortPerDirection)
{
    const QuickReplug replug = GetParam();
    ASSERT_TRUE(StartSimulator({"--replug", std::to_string(replug.awayMs)}));
    m_manager = LMidiManager::Create();
    ASSERT_TRUE(m_manager->AreMidiPortsOpen());
    if (replug.checkingWhileAway)
    {
        ASSERT_EQ(m_manager->ResumeDeviceStatusChecker(), QK_OK);
    }
    JackPortRegistrations registrations(EditorMidiClientName());
    ASSERT_TRUE(registrations.IsOpen()) << "no JACK server to join";

    ASSERT_TRUE(m_simulator.Replug());
    ASSERT_TRUE(WaitUntil([&] { return Logged("# back"); }));
    m_manager->ResumeDeviceStatusChecker();
    DeliverNewsFor(std::chrono::milliseconds(4 * LMidiManager::kCheckIntervalMs));
    registrations.Sync();
    int inputs = 0;
    int outputs = 0;
    for (const std::string& port : registrations.Registered())
    {
        inputs += port.ends_with(":MIDI In") ? 1 : 0;
        outputs += port.ends_with(":MIDI Out") ? 1 : 0;
    }
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 1);
    EXPECT_EQ(registrations.Registered().size(), 2u);

    EXPECT_EQ(m_manager->GetPresetFromMidiDevice(4), QK_OK);
    EXPECT_EQ(Model(), ToBytes(Pattern(4)));
    const Preset image = Pattern(80);
    SetModelTo(image);
    EXPECT_EQ(m_manager->SendPresetToDevice(5), 224);
    EXPECT_TRUE(WaitUntil([&] { return Stored(5) == ToBytes(image); })) << "the send never arrived";
}

// The editor's JACK connections to the controller are cut while it stays plugged in, in one
// direction or both. Whichever port died, and whether a get, a send or a presence pass finds
// it first, the ports are open again once the next pass's news is delivered: a get brings
// its favorite and a send is stored. A get or send that finds a port dead fails as without
// the controller.
class MidiManagerCutConnectionIntegrationTest : public ControllerOnJackTest,
                                                public ::testing::WithParamInterface<CutConnection>
{
};

INSTANTIATE_TEST_SUITE_P(Cuts, MidiManagerCutConnectionIntegrationTest, ::testing::ValuesIn(kCutConnections),
                         CutConnectionName);

TEST_P(MidiManagerCutConnectionIntegrationTest, ThePortsAreOpenAgainAfterTheNextPass)
{
    const CutConnection cut = GetParam();
    ASSERT_TRUE(StartSimulator({}));
    m_manager = LMidiManager::Create();
    ASSERT_TRUE(m_manager->AreMidiPortsOpen());
    // Checking is not enabled yet: no pass runs before the finder's turn.
    if (cut.input)
    {
        ASSERT_GE(CutOwnJackConnections(EditorMidiClientName(), true), 1) << "no input connection to cut";
    }
    if (cut.output)
    {
        ASSERT_GE(CutOwnJackConnections(EditorMidiClientName(), false), 1) << "no output connection to cut";
    }
    ASSERT_TRUE(FindTheCutAndAwaitThePorts(*m_manager, cut));

    EXPECT_EQ(m_manager->GetPresetFromMidiDevice(4), QK_OK);
    EXPECT_EQ(Model(), ToBytes(Pattern(4)));
    const Preset image = Pattern(70);
    SetModelTo(image);
    EXPECT_EQ(m_manager->SendPresetToDevice(5), 224);
    EXPECT_TRUE(WaitUntil([&] { return Stored(5) == ToBytes(image); })) << "the send never arrived";
}


// The ports are opened while the server's cycle is held up (a client of the test's own holds
// it, as a loaded server's late client does), so the opens cannot see their connections; the
// controller goes and comes back before anything looks at them again. The presence checker
// must find the ports dead, and the REC after that brings its favorite.
class MidiManagerLateCycleIntegrationTest : public ControllerOnJackTest
{
protected:
    // A held cycle can outlast a loaded server's patience with its clients and leave it
    // broken: the test holds up a server of its own.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
        ControllerOnJackTest::SetUp();
        m_backend = CreatePlatformMidiBackend(GetMidiBackendSettings());
        SetMidiBackend(m_backend);
    }

    // The back end goes while its server still runs: the clients of one that ended are never
    // closed. (The platform's own back end would stay until the process ends.)
    void TearDown() override
    {
        ControllerOnJackTest::TearDown();
        SetMidiBackend(nullptr);
        m_backend = nullptr;
        m_server.Stop();
    }

    PrivateJackServer m_server;
    std::shared_ptr<IMidiBackend> m_backend;
};

TEST_F(MidiManagerLateCycleIntegrationTest, AReplugAfterOpensInALateCycleIsFoundAndTheRecAfterItWorks)
{
    ASSERT_TRUE(StartSimulator({"--replug", "100"}));

    // Each cycle held up for longer than the manager takes to open its ports once RtMidi's
    // close of an output (which waits for a cycle) has let it go on.
    StallingJackClient stall;
    ASSERT_TRUE(stall.IsOpen()) << "no JACK server to join";
    ASSERT_TRUE(stall.Stall(std::chrono::milliseconds(1500), true));
    m_manager = LMidiManager::Create();
    ASSERT_TRUE(WaitUntil([&] { return m_manager->AreMidiPortsOpen(); }));
    ASSERT_EQ(stall.CountConnections(EditorMidiClientName()), 0)
        << "the server showed the connections: the opens may have seen them";
    stall.Release();
    ASSERT_TRUE(m_simulator.Replug());
    ASSERT_TRUE(WaitUntil([&] { return Logged("# back"); }));

    ASSERT_EQ(m_manager->ResumeDeviceStatusChecker(), QK_OK);
    DeliverNewsFor(std::chrono::milliseconds(6 * LMidiManager::kCheckIntervalMs));

    EXPECT_EQ(m_manager->GetPresetFromMidiDevice(4), QK_OK);
    EXPECT_EQ(Model(), ToBytes(Pattern(4)));
}

} // namespace
} // namespace QK

