// A quick replug as the UI thread meets it: the simulated controller's ports go away for
// 300 ms and come back (a loose cable), while the MIDI manager's presence checker runs as in
// the editor and this thread drains the default centre every 10 ms, as the editor's idle
// passes do. Each iteration is one replug, started at a different moment of the checker's
// period. Reported: the UI thread's time spent on the replug's news (the iteration time), its
// longest single drain (stall_ms, over all iterations) and, on JACK, the ports the editor's
// clients registered per replug (registrations; one input and one output is the least).
//
// Needs a JACK server with room for the simulator, e.g. by hand (5 ms cycles, idle):
//   jackd --no-realtime -d dummy -r 48000 -p 240 &
//   VEDIDU_MIDI_API=jack build/release/bench/bench_Replug
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "tests/support/Midi/JackClients.h"

#include "bench/ManagerOnSimulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using namespace QK;
using namespace QK::TestSupport;
using Clock = std::chrono::steady_clock;

constexpr int kAwayMs = 300;
// Long enough for the news of the replug to come (two checker periods) and be delivered.
constexpr auto kNewsTime = std::chrono::milliseconds(3 * LMidiManager::kCheckIntervalMs);
constexpr auto kDrainStep = std::chrono::milliseconds(10);

// The simulator (whose ports go away on Replug), the model and the manager, checking as in
// the editor, made once for all runs.
struct Setup
{
    std::filesystem::path log = std::filesystem::temp_directory_path() /
                                ("vedidu-bench-replug-" + std::to_string(getpid()) + ".log");
    VediduBench::ManagerOnSimulator midi{{"--replug", std::to_string(kAwayMs), "--log", log.string()}};

    Setup()
    {
        if (midi.error.empty())
            midi.manager->ResumeDeviceStatusChecker();
    }

    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove(log, ignored);
    }

    // How many times the simulator's ports have come back.
    int Backs() const
    {
        std::ifstream file(log);
        int backs = 0;
        for (std::string line; std::getline(file, line);)
            backs += line == "# back" ? 1 : 0;
        return backs;
    }

    static Setup& Get()
    {
        static Setup setup;
        return setup;
    }
};

void BM_QuickReplug(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    if (!setup.midi.error.empty())
    {
        state.SkipWithError(setup.midi.error.c_str());
        return;
    }
    const RCPtr<LNotificationCenter> centre = GetDefaultNotificationCenter();
    double worst = 0;
    double registrations = 0;
    bool counted = false;
    std::int64_t replugs = 0;
    for (auto _ : state)
    {
        // Opens only where a JACK server answers.
        JackPortRegistrations counter(kEditorMidiClientName);
        counted = counted || counter.IsOpen();
        // A different moment of the checker's period each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(137 * replugs % LMidiManager::kCheckIntervalMs));
        const int backs = setup.Backs();
        if (!setup.midi.simulator.Replug() || !WaitUntil([&] { return setup.Backs() > backs; }))
        {
            state.SkipWithError("the simulator did not replug");
            break;
        }
        double busy = 0;
        const auto end = Clock::now() + kNewsTime;
        while (Clock::now() < end)
        {
            const auto start = Clock::now();
            centre->DispatchNotifications(false);
            const double drained = std::chrono::duration<double>(Clock::now() - start).count();
            busy += drained;
            worst = std::max(worst, drained);
            std::this_thread::sleep_for(kDrainStep);
        }
        state.SetIterationTime(busy);
        if (counter.IsOpen())
        {
            counter.Sync();
            registrations += static_cast<double>(counter.Registered().size());
        }
        if (!setup.midi.manager->AreMidiPortsOpen())
        {
            state.SkipWithError("the ports were not open again after the replug");
            break;
        }
        ++replugs;
    }
    state.counters["stall_ms"] = worst * 1000;
    if (replugs > 0 && counted)
        state.counters["registrations"] = registrations / static_cast<double>(replugs);
}
BENCHMARK(BM_QuickReplug)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
