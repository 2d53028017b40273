// What the MIDI benchmarks measure the editor's MIDI manager on: the simulated controller
// started on the MIDI system the environment chooses, the application's engine, and a manager
// with its ports open on the simulator's. The manager goes first at the end, then the
// simulator. Header only.
#pragma once

#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "Engine/PresetEditorCommon/MidiManager.h"
#include "tests/support/Midi/EditorMidiNames.h"
#include "tests/support/Midi/SimulatorProcess.h"
#include "tests/support/WaitUntil.h"

#include <string>
#include <vector>

namespace VediduBench
{

struct ManagerOnSimulator
{
    QK::TestSupport::SimulatorProcess simulator;
    QK::RCPtr<QK::LPresetEditorAppEngine> engine;
    QK::RCPtr<QK::LMidiManager> manager;
    // Empty once the manager holds the simulator's ports.
    std::string error;

    explicit ManagerOnSimulator(const std::vector<std::string>& simulatorArguments)
    {
        using namespace QK;
        using namespace QK::TestSupport;
        UseEditorMidiNames();
        if (!simulator.Start(simulatorArguments))
        {
            error = "cannot start " + SimulatorProcess::ExecutablePath();
            return;
        }
        const auto listed = [](MidiDirection direction)
        { return CountListedDevices(*GetMidiBackend(), direction, SimulatorProcess::kPortName) == 1; };
        if (!WaitUntil([&] { return listed(MidiDirection::Input) && listed(MidiDirection::Output); }))
        {
            error = "the simulator's ports did not appear (is a JACK server or the ALSA sequencer there?)";
            return;
        }
        engine = LPresetEditorAppEngine::Create();
        engine->Initialize(0);
        SetRootModuleEngine(engine);
        manager = LMidiManager::Create();
        if (!manager)
            error = "the MIDI manager could not be made (its debug log line says why)";
        else if (!manager->AreMidiPortsOpen())
            error = "the manager did not open the simulator's ports";
    }

    ~ManagerOnSimulator()
    {
        if (manager)
        {
            // The transport goes last, once no delivery holds the manager any more.
            const QK::RCPtr<QK::LMidiCommInterface> comm = manager->GetMidiCommInterface();
            manager = nullptr;
            QK::TestSupport::WaitUntil([&] { return comm->GetRefCount() - comm->GetInternalRefCount() == 1; });
        }
        QK::SetRootModuleEngine(nullptr);
        engine = nullptr;
        simulator.Stop();
    }

    ManagerOnSimulator(const ManagerOnSimulator&) = delete;
    ManagerOnSimulator& operator=(const ManagerOnSimulator&) = delete;
};

} // namespace VediduBench
