// The JACK server going under the platform's MIDI back end, on a server of each test's own,
// with libjack as JackFaults lets the tests shape it. jackd2's libjack frees every client of
// the process at the first client open after any of them saw the server go: the back end must
// never call through, nor close, a client that libjack may have freed, whenever the server's
// end notice comes, and must find the controller again once a server is back. An RtMidi object
// without its client must not make a back end, and a client whose server went while its port
// was opened must not be closed.
#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/Midi/ReconnectingMidiBackend.h"
#include "QKFramework/Platform/Midi/JackLibrary.h"
#include "QKFramework/Platform/Midi/RtMidiBackend.h"

#include "tests/Integration/JackLoss/JackFaults.h"
#include "tests/support/Midi/JackClientNames.h"
#include "tests/support/Midi/PrivateJackServer.h"
#include "tests/support/Midi/RecordingMidiSink.h"
#include "tests/support/Midi/SimulatorProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

const char kClientName[] = "QK MIDI Loss Test";
const std::vector<std::uint8_t> kGetFavorite3{0xF0, 0x47, 0x7F, 0x50, 0x66, 0x00, 0x01, 0x03, 0xF7};

bool Contains(const std::vector<jack_client_t*>& clients, jack_client_t* client)
{
    return std::find(clients.begin(), clients.end(), client) != clients.end();
}

// The clients of before that were closed since.
std::vector<jack_client_t*> ClosedOf(const std::vector<jack_client_t*>& before)
{
    std::vector<jack_client_t*> closed;
    for (jack_client_t* client : JackFaults::Closed())
        if (Contains(before, client))
            closed.push_back(client);
    return closed;
}

std::size_t IndexOfSimulator(IMidiBackend& backend, MidiDirection direction)
{
    const std::vector<std::string> names = backend.ListDevices(direction);
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), SimulatorProcess::kPortName) -
                                    names.begin());
}

class JackLossTest : public ::testing::Test
{
protected:
    // The records start once the server is up: finding it opens clients of this test's own.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
        JackFaults::Reset();
    }

    void TearDown() override
    {
        JackFaults::HoldNotices(false);
        m_simulator.Stop();
        m_server.Stop();
        // libjack frees the clients kept because their server went, and ends their threads, at
        // the next open, as the program's next try to reach a server would: here, one that finds
        // none.
        const HelperJackClient next("vedidu-test-next-open", m_server.Name());
        JackFaults::Reset();
    }

    // Starts the simulated controller and waits until backend lists both its ports.
    ::testing::AssertionResult StartSimulator(IMidiBackend& backend)
    {
        if (!m_simulator.Start())
            return ::testing::AssertionFailure() << "cannot start " << SimulatorProcess::ExecutablePath();
        if (!WaitUntil(
                [&]
                {
                    return CountListedDevices(backend, MidiDirection::Input, SimulatorProcess::kPortName) == 1 &&
                           CountListedDevices(backend, MidiDirection::Output, SimulatorProcess::kPortName) == 1;
                },
                20000, 50))
            return ::testing::AssertionFailure() << "the simulator's ports were not listed";
        return ::testing::AssertionSuccess();
    }

    // Kills the server, as when it crashes, and waits until libjack has seen it go: a thread
    // of libjack's has given the end notice (held or not), and libjack asks the server nothing
    // more from then on.
    ::testing::AssertionResult KillServer()
    {
        const int given = JackFaults::NoticesGiven();
        if (!m_server.Stop(SIGKILL))
            return ::testing::AssertionFailure() << "the server did not end";
        m_simulator.Stop();
        if (!WaitUntil([&] { return JackFaults::NoticesGiven() > given; }, 20000, 5))
            return ::testing::AssertionFailure() << "libjack gave no end notice";
        return ::testing::AssertionSuccess();
    }

    PrivateJackServer m_server;
    SimulatorProcess m_simulator;
};

// The server is killed while the back end holds an open input, and libjack's notice of its end
// is held back; a server of the same name comes back with the controller. The back end sees
// the end by asking, opens nothing on what libjack freed and closes none of its clients; a new
// back end is made once the server is back, and gets a dump from the controller.
TEST_F(JackLossTest, AServerThatWentUnheardIsSeenAndNothingLibjackFreedIsTouched)
{
    const std::shared_ptr<IMidiBackend> backend =
        CreatePlatformMidiBackend({ClientNameOnThisServer(kClientName), "VEDIDU_MIDI_API"});
    ASSERT_TRUE(StartSimulator(*backend));
    RecordingMidiSink sink;
    std::unique_ptr<IMidiInputConnection> input;
    ASSERT_EQ(backend->OpenInput(IndexOfSimulator(*backend, MidiDirection::Input), sink, input), kMidiOk);
    ASSERT_EQ(input->Start(), kMidiOk);
    const std::vector<jack_client_t*> beforeTheEnd = JackFaults::Opened();
    // The watch, RtMidi's input and output: RtMidi's opens come through JackFaults too.
    ASSERT_GE(beforeTheEnd.size(), 3u);

    JackFaults::HoldNotices(true);
    ASSERT_TRUE(KillServer());
    // Listing asks the server first, and the answer says it has gone; the next listing leaves
    // the back end of that server and tries to reach one again.
    EXPECT_EQ(backend->ListDevices(MidiDirection::Input), std::vector<std::string>{});
    EXPECT_EQ(backend->ListDevices(MidiDirection::Input), std::vector<std::string>{});
    auto* reconnecting = dynamic_cast<ReconnectingMidiBackend*>(backend.get());
    ASSERT_NE(reconnecting, nullptr);
    EXPECT_EQ(reconnecting->GetCurrent(), nullptr) << "the back end of the server that went was kept";
    EXPECT_FALSE(input->IsAlive());
    // Before any client is opened again, so that no address of theirs is handed out anew.
    EXPECT_EQ(ClosedOf(beforeTheEnd), std::vector<jack_client_t*>{})
        << "a client of the server that went was closed";

    ASSERT_TRUE(m_server.Start()) << m_server.Log();
    ASSERT_TRUE(StartSimulator(*backend)) << "the server that came back was not found";
    std::unique_ptr<IMidiInputConnection> again;
    std::unique_ptr<IMidiOutputConnection> output;
    ASSERT_EQ(backend->OpenInput(IndexOfSimulator(*backend, MidiDirection::Input), sink, again), kMidiOk);
    ASSERT_EQ(backend->OpenOutput(IndexOfSimulator(*backend, MidiDirection::Output), output), kMidiOk);
    ASSERT_EQ(again->Start(), kMidiOk);
    const std::size_t dumps = sink.GetSysExMessages().size();
    ASSERT_EQ(output->SendLong(kGetFavorite3.data(), kGetFavorite3.size()), kMidiOk);
    EXPECT_TRUE(WaitUntil([&] { return sink.GetSysExMessages().size() > dumps; }, 10000, 10)) << "no dump came back";

    // The connection of the server that went ends; libjack has freed its clients by now.
    input.reset();
    JackFaults::HoldNotices(false);
    EXPECT_EQ(JackFaults::FreedClientsClosed(), 0);
}

// An RtMidi object that could not open its client (the server went as it was made, or
// refused it) is no client of the back end's: no back end is made, and nothing opens clients
// behind it afterwards. The clients made before it are closed, as the server still runs.
TEST_F(JackLossTest, AClientThatCouldNotBeOpenedMakesNoBackEnd)
{
    // The watch is the first open, RtMidi's input the second, its output the third.
    for (const int failing : {2, 3})
    {
        SCOPED_TRACE("opens fail from the " + std::to_string(failing) + "th on");
        JackFaults::Reset();
        JackFaults::FailOpensFrom(failing);
        std::shared_ptr<IMidiBackend> backend = CreateRtMidiBackend(MidiSystem::Jack, ClientNameOnThisServer(kClientName));
        EXPECT_EQ(backend, nullptr);
        const int asked = JackFaults::OpensAsked();
        if (backend)
        {
            backend->ListDevices(MidiDirection::Input);
            backend->ListDevices(MidiDirection::Output);
            backend = nullptr;
        }
        EXPECT_EQ(JackFaults::OpensAsked(), asked) << "clients were opened behind the back end";
        std::vector<jack_client_t*> opened = JackFaults::Opened();
        std::vector<jack_client_t*> closed = JackFaults::Closed();
        std::sort(opened.begin(), opened.end());
        std::sort(closed.begin(), closed.end());
        EXPECT_EQ(opened.size(), static_cast<std::size_t>(failing - 1));
        EXPECT_EQ(closed, opened);
    }
}

// A further client, made while the shared one holds the first connection, meets the server's
// end as its port opens: the open fails and the client, whose server has gone, is never
// closed; neither is any other client of the back end.
TEST_F(JackLossTest, AClientWhoseServerWentAsItsPortOpenedIsNeverClosed)
{
    std::shared_ptr<IMidiBackend> backend = CreateRtMidiBackend(MidiSystem::Jack, ClientNameOnThisServer(kClientName));
    ASSERT_NE(backend, nullptr);
    ASSERT_TRUE(StartSimulator(*backend));
    RecordingMidiSink sink;
    std::unique_ptr<IMidiInputConnection> first;
    const std::size_t index = IndexOfSimulator(*backend, MidiDirection::Input);
    ASSERT_EQ(backend->OpenInput(index, sink, first), kMidiOk);

    JackFaults::HoldNotices(true);
    bool killed = false;
    JackFaults::BeforeNextRegistration([&] { killed = static_cast<bool>(KillServer()); });
    std::unique_ptr<IMidiInputConnection> second;
    EXPECT_NE(backend->OpenInput(index, sink, second), kMidiOk);
    ASSERT_TRUE(killed);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(backend->IsSystemLost());

    const std::vector<jack_client_t*> opened = JackFaults::Opened();
    first.reset();
    backend = nullptr;
    JackFaults::HoldNotices(false);
    EXPECT_EQ(ClosedOf(opened), std::vector<jack_client_t*>{}) << "a client of the server that went was closed";
}

// libjack puts back, at the process's last close, the signal mask it found at the first open,
// by blocking what was blocked then: the back end opens its clients with the program's outside
// signals blocked, so the thread that closes the last client would keep SIGTERM and the rest
// blocked for good, and so would every program it starts. On a thread of its own, whose back
// end's clients are the process's first and last (the tests before leave none).
TEST_F(JackLossTest, ClosingTheLastClientLeavesTheThreadsSignalMaskAsItWas)
{
    bool made = false;
    sigset_t after;
    std::thread(
        [&]
        {
            sigset_t none;
            sigemptyset(&none);
            pthread_sigmask(SIG_SETMASK, &none, nullptr);
            made = CreateRtMidiBackend(MidiSystem::Jack, ClientNameOnThisServer(kClientName)) != nullptr;
            pthread_sigmask(SIG_SETMASK, nullptr, &after);
        })
        .join();
    ASSERT_TRUE(made);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        EXPECT_FALSE(sigismember(&after, signal)) << sigabbrev_np(signal) << " is blocked";
}

} // namespace
} // namespace QK
