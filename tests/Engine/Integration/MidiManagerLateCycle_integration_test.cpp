// The MIDI manager on a JACK server whose cycle runs late while the manager opens its ports (a
// client of the test's own holds it up, as a loaded server's late client does), and a
// controller that is replugged quickly afterwards: the manager must still find the controller
// again. Every wait is bounded.
#include "Engine/PresetEditorCommon/MidiManager.h"

#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "tests/support/Midi/EditorMidiNames.h"
#include "tests/support/Midi/JackClients.h"
#include "tests/support/Midi/PresetModel.h"
#include "tests/support/Midi/SimulatedController.h"
#include "tests/support/Midi/SimulatorProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace QK
{
namespace
{

using namespace TestSupport;

class MidiManagerLateCycleIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
    }

    bool Logged(const std::string& wanted)
    {
        std::ifstream file(m_folder / "simulator.log");
        for (std::string line; std::getline(file, line);)
            if (line == wanted)
                return true;
        return false;
    }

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

    TempFolder m_folder;
    SimulatorProcess m_simulator;
    RCPtr<LNotificationCenter> m_centre;
    RCPtr<LPresetEditorAppEngine> m_engine;
    RCPtr<LMidiManager> m_manager;
};

// The ports are opened while the server's cycle is held up, so the opens cannot see their
// connections; the controller goes and comes back before anything looks at them again. The
// presence checker must find the ports dead, and the REC after that brings its favorite.
TEST_F(MidiManagerLateCycleIntegrationTest, AReplugAfterOpensInALateCycleIsFoundAndTheRecAfterItWorks)
{
    const SimulatedController::Preset favorite = PatternPreset(4);
    SimulatedController controller;
    controller.SetPreset(4, favorite);
    const std::string state = m_folder / "simulator.state";
    std::ofstream(state) << controller.SaveState();
    ASSERT_TRUE(
        m_simulator.Start({"--log", m_folder / "simulator.log", "--state", state, "--replug", "100"}));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return CountListedDevices(*GetMidiBackend(), MidiDirection::Input, SimulatorProcess::kPortName) ==
                       1 &&
                   CountListedDevices(*GetMidiBackend(), MidiDirection::Output,
                                      SimulatorProcess::kPortName) == 1;
        }))
        << "the simulator's ports did not appear; is a JACK server running?";

    // Each cycle held up for longer than the manager takes to open its ports once RtMidi's
    // close of an output (which waits for a cycle) has let it go on.
    StallingJackClient stall;
    ASSERT_TRUE(stall.IsOpen()) << "no JACK server to join";
    ASSERT_TRUE(stall.Stall(std::chrono::milliseconds(1500), true));
    m_manager = LMidiManager::Create();
    ASSERT_TRUE(WaitUntil([&] { return m_manager->AreMidiPortsOpen(); }));
    ASSERT_EQ(stall.CountConnections(kEditorMidiClientName), 0)
        << "the server showed the connections: the opens may have seen them";
    stall.Release();
    ASSERT_TRUE(m_simulator.Replug());
    ASSERT_TRUE(WaitUntil([&] { return Logged("# back"); }));

    ASSERT_EQ(m_manager->ResumeDeviceStatusChecker(), QK_OK);
    DeliverNewsFor(std::chrono::milliseconds(6 * LMidiManager::kCheckIntervalMs));

    EXPECT_EQ(m_manager->GetPresetFromMidiDevice(4), QK_OK);
    EXPECT_EQ(ModelImage(*m_engine), std::vector<std::uint8_t>(favorite.begin(), favorite.end()));
}

} // namespace
} // namespace QK
