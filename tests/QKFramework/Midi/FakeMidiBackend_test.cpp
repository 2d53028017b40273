// The fake keeps the contract that the port classes rely on, so that their unit tests
// mean something.
#include "tests/support/Midi/FakeMidiBackend.h"

#include "tests/support/Midi/RecordingMidiSink.h"
#include "tests/support/Midi/SimulatedController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace QK
{
namespace
{

using namespace TestSupport;

using Bytes = std::vector<std::uint8_t>;

TEST(FakeMidiBackendTest, ListsPresentDevicesInOrderAndOpensByTheirIndex)
{
    FakeMidiBackend backend;
    const auto first = backend.AddDevice(MidiDirection::Input, "Vedidu");
    backend.AddDevice(MidiDirection::Output, "Vedidu");
    const auto second = backend.AddDevice(MidiDirection::Input, "Vedidu");
    const auto other = backend.AddDevice(MidiDirection::Input, "2- Vedidu");
    ASSERT_TRUE(backend.RemoveDevice(first));

    EXPECT_EQ(backend.ListDevices(MidiDirection::Input), (std::vector<std::string>{"Vedidu", "2- Vedidu"}));
    EXPECT_EQ(backend.ListDevices(MidiDirection::Output), (std::vector<std::string>{"Vedidu"}));

    RecordingMidiSink sink;
    std::unique_ptr<IMidiInputConnection> input;
    ASSERT_EQ(backend.OpenInput(1, sink, input), kMidiOk);
    ASSERT_TRUE(input);
    EXPECT_EQ(backend.GetOpenConnectionCount(other), 1);
    EXPECT_EQ(backend.GetOpenConnectionCount(second), 0);

    // A failed open clears the out reference.
    std::unique_ptr<IMidiInputConnection> missing;
    ASSERT_EQ(backend.OpenInput(0, sink, missing), kMidiOk);
    EXPECT_EQ(backend.OpenInput(2, sink, missing), kMidiNotFound);
    EXPECT_FALSE(missing);

    backend.SetOpenResult(second, kMidiError);
    EXPECT_EQ(backend.OpenInput(0, sink, missing), kMidiError);
    EXPECT_FALSE(missing);

    input.reset();
    EXPECT_EQ(backend.GetOpenConnectionCount(other), 0);
}

// Each DeliverShort below passes a packed message, whose low byte is the status and whose next two
// bytes are the data, and a time stamp; it answers false when no started connection took it. The
// time stamps 1 to 4 mark which of the four calls reached the sink.
TEST(FakeMidiBackendTest, DeliversOnlyBetweenStartAndStop)
{
    FakeMidiBackend backend;
    const auto device = backend.AddDevice(MidiDirection::Input, "Vedidu");
    RecordingMidiSink sink;
    std::unique_ptr<IMidiInputConnection> input;
    ASSERT_EQ(backend.OpenInput(0, sink, input), kMidiOk);

    EXPECT_FALSE(backend.DeliverShort(device, 0x7F3C90, 1));
    input->Start();
    EXPECT_TRUE(backend.IsStarted(device));
    EXPECT_TRUE(backend.DeliverShort(device, 0x7F3C90, 2));
    input->Stop();
    EXPECT_FALSE(backend.DeliverShort(device, 0x7F3C90, 3));
    // Started again and then destroyed: the delivery after the reset still fails, so destroying a
    // connection also stops it, and only the delivery stamped 2 is recorded.
    input->Start();
    input.reset();
    EXPECT_FALSE(backend.DeliverShort(device, 0x7F3C90, 4));

    const auto shorts = sink.GetShortMessages();
    ASSERT_EQ(shorts.size(), 1u);
    EXPECT_EQ(shorts[0].timeMs, 2u);
    RecordingMidiSink sysex;
    ASSERT_EQ(backend.OpenInput(0, sysex, input), kMidiOk);
    input->Start();
    // 300 bytes arrive in back end pieces of at most 256: one piece of 256 that is not complete,
    // then 300 - 256 = 44 bytes that end the message.
    Bytes message(300, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    EXPECT_TRUE(backend.DeliverMessage(device, message));
    const auto chunks = sysex.GetSysExChunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].bytes.size(), 256u);
    EXPECT_FALSE(chunks[0].complete);
    EXPECT_EQ(chunks[1].bytes.size(), 44u);
    EXPECT_TRUE(chunks[1].complete);
}

// Whether the device comes back as a new one at the end of the list, or goes and comes back
// in its place under its id between two listings (a loose cable): the old connections are
// dead, receive nothing and send nothing, and a new open works.
TEST(FakeMidiBackendTest, AConnectionDiesWithItsDeviceAndDoesNotFollowAReturningOne)
{
    // Both ways of losing the device run through the same checks, each on a fresh back end.
    for (const bool replug : {false, true})
    {
        SCOPED_TRACE(replug ? "replugged in place" : "removed and added again");
        FakeMidiBackend backend;
        auto input = backend.AddDevice(MidiDirection::Input, "Vedidu");
        auto output = backend.AddDevice(MidiDirection::Output, "Vedidu");
        RecordingMidiSink sink;
        std::unique_ptr<IMidiInputConnection> in;
        std::unique_ptr<IMidiOutputConnection> out;
        ASSERT_EQ(backend.OpenInput(0, sink, in), kMidiOk);
        ASSERT_EQ(backend.OpenOutput(0, out), kMidiOk);
        ASSERT_EQ(in->Start(), kMidiOk);
        EXPECT_TRUE(in->IsAlive());
        EXPECT_TRUE(out->IsAlive());

        if (replug)
        {
            // The listing count rises by one only, for the ListDevices call at 176, so the two
            // replugs fall between two listings and neither is seen on its own.
            const int listings = backend.GetListCount();
            ASSERT_TRUE(backend.ReplugDevice(input));
            ASSERT_TRUE(backend.ReplugDevice(output));
            EXPECT_EQ(backend.ListDevices(MidiDirection::Input), std::vector<std::string>{"Vedidu"});
            EXPECT_EQ(backend.GetListCount(), listings + 1);
        }
        else
        {
            backend.RemoveDevice(input);
            backend.RemoveDevice(output);
            // Devices added again get new ids, so input and output are reassigned and the checks
            // below aim at the device now present.
            input = backend.AddDevice(MidiDirection::Input, "Vedidu");
            output = backend.AddDevice(MidiDirection::Output, "Vedidu");
        }
        EXPECT_FALSE(in->IsAlive());
        EXPECT_FALSE(out->IsAlive());
        EXPECT_EQ(out->SendLong(Bytes{0xF0, 0xF7}.data(), 2), kMidiError);
        // In both cases the dead connection gets nothing, whether the device came back under its
        // old id or a new one.
        EXPECT_FALSE(backend.DeliverShort(input, 0x90, 0));

        std::unique_ptr<IMidiInputConnection> again;
        std::unique_ptr<IMidiOutputConnection> againOut;
        // Index 0 works in both cases, because only one device of each direction is present.
        ASSERT_EQ(backend.OpenInput(0, sink, again), kMidiOk);
        ASSERT_EQ(backend.OpenOutput(0, againOut), kMidiOk);
        ASSERT_EQ(again->Start(), kMidiOk);
        EXPECT_TRUE(again->IsAlive());
        EXPECT_EQ(againOut->SendLong(Bytes{0xF0, 0xF7}.data(), 2), kMidiOk);
        EXPECT_TRUE(backend.DeliverShort(input, 0x90, 0));
        // The sink is shared by the dead connection and the new one; one message in all shows that
        // only the delivery at 198 got through.
        EXPECT_EQ(sink.GetShortMessages().size(), 1u);
    }
    FakeMidiBackend backend;
    // A replug of an id that was never added fails.
    EXPECT_FALSE(backend.ReplugDevice(1));
}

TEST(FakeMidiBackendTest, RecordsSendsAsTheirBytes)
{
    FakeMidiBackend backend;
    const auto device = backend.AddDevice(MidiDirection::Output, "Vedidu");
    std::unique_ptr<IMidiOutputConnection> out;
    ASSERT_EQ(backend.OpenOutput(0, out), kMidiOk);

    Bytes request{0xF0, 0x47, 0x7F, 0x50, 0x66, 0x00, 0x01, 0x03, 0xF7};
    EXPECT_EQ(out->SendLong(request.data(), request.size()), kMidiOk);
    // Zeroing the caller's buffer after the send leaves the recorded bytes at 226 intact.
    request.assign(request.size(), 0); // the back end keeps its own copy
    EXPECT_EQ(out->SendShort(0x7F3C90), kMidiOk);
    EXPECT_EQ(out->SendShort(0xAA05C1), kMidiOk); // program change: two bytes go out
    // A low byte under 0x80 is no status, and 0xF0 cannot go out as a short message, so neither is
    // sent.
    EXPECT_EQ(out->SendShort(0x3C), kMidiInvalidParameter);
    EXPECT_EQ(out->SendShort(0xF0), kMidiInvalidParameter);
    EXPECT_EQ(out->SendLong(request.data(), 0), kMidiInvalidParameter);
    // From here on, sends to the device fail with the given code and are not recorded, so GetSent
    // holds three messages.
    backend.SetSendResult(device, kMidiNotReady);
    EXPECT_EQ(out->SendShort(0x7F3C90), kMidiNotReady);

    const auto sent = backend.GetSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].isLong);
    EXPECT_EQ(sent[0].bytes, (Bytes{0xF0, 0x47, 0x7F, 0x50, 0x66, 0x00, 0x01, 0x03, 0xF7}));
    EXPECT_EQ(sent[0].deviceName, "Vedidu");
    EXPECT_FALSE(sent[1].isLong);
    EXPECT_EQ(sent[1].bytes, (Bytes{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(sent[2].bytes, (Bytes{0xC1, 0x05}));
}

// A stalled send answers at once that it may still go out, and goes out later, before the
// next send or when released, with the responder told each in the order they went out; a
// replug drops it.
TEST(FakeMidiBackendTest, AStalledSendGoesOutLaterOrWithItsConnection)
{
    FakeMidiBackend backend;
    const auto device = backend.AddDevice(MidiDirection::Output, "Vedidu");
    std::vector<Bytes> answered;
    backend.SetResponder([&](const FakeMidiBackend::SentMessage& sent) { answered.push_back(sent.bytes); });
    std::unique_ptr<IMidiOutputConnection> out;
    ASSERT_EQ(backend.OpenOutput(0, out), kMidiOk);
    const Bytes first{0xF0, 0x01, 0xF7};
    const Bytes second{0xF0, 0x02, 0xF7};

    // With no stalled send, there is nothing to release.
    EXPECT_FALSE(backend.ReleaseStalledSend(device));
    backend.StallNextSend(device);
    EXPECT_EQ(out->SendLong(first.data(), first.size()), kMidiStillPlaying);
    EXPECT_TRUE(backend.GetSent().empty());
    // The next send first lets the stalled one out, so the responder sees first before second.
    EXPECT_EQ(out->SendLong(second.data(), second.size()), kMidiOk);
    EXPECT_EQ(answered, (std::vector<Bytes>{first, second}));

    backend.StallNextSend(device);
    EXPECT_EQ(out->SendShort(0x7F3C90), kMidiStillPlaying);
    EXPECT_TRUE(backend.ReleaseStalledSend(device));
    // A release lets the stalled send out once; a second release finds nothing.
    EXPECT_FALSE(backend.ReleaseStalledSend(device));
    EXPECT_EQ(answered.back(), (Bytes{0x90, 0x3C, 0x7F}));

    backend.StallNextSend(device);
    EXPECT_EQ(out->SendLong(first.data(), first.size()), kMidiStillPlaying);
    ASSERT_TRUE(backend.ReplugDevice(device));
    EXPECT_FALSE(backend.ReleaseStalledSend(device));
    // The send that was dropped never counts: the three are first, second and the released short
    // message.
    EXPECT_EQ(backend.GetSent().size(), 3u);
}

// The wiring a test of the layers above can use to talk to the simulated controller
// without MIDI ports.
TEST(FakeMidiBackendTest, AResponderCanAnswerThroughTheSimulatedController)
{
    FakeMidiBackend backend;
    const auto input = backend.AddDevice(MidiDirection::Input, "Vedidu");
    backend.AddDevice(MidiDirection::Output, "Vedidu");
    SimulatedController controller;
    // The responder runs inside the send, so the replies are delivered before SendLong returns,
    // and the sink can be read at 291 without waiting.
    backend.SetResponder(
        [&](const FakeMidiBackend::SentMessage& sent)
        {
            for (const auto& reply : controller.Receive(sent.bytes))
                backend.DeliverMessage(input, reply);
        });

    RecordingMidiSink sink;
    std::unique_ptr<IMidiInputConnection> in;
    std::unique_ptr<IMidiOutputConnection> out;
    ASSERT_EQ(backend.OpenInput(0, sink, in), kMidiOk);
    ASSERT_EQ(backend.OpenOutput(0, out), kMidiOk);
    in->Start();
    const Bytes request{0xF0, 0x47, 0x7F, 0x50, 0x66, 0x00, 0x01, 0x05, 0xF7};
    ASSERT_EQ(out->SendLong(request.data(), request.size()), kMidiOk);

    const auto messages = sink.GetSysExMessages();
    ASSERT_EQ(messages.size(), 1u);
    // The simulated controller answers this request with a single SysEx message of 224 bytes; only
    // its first four bytes are checked.
    ASSERT_EQ(messages[0].size(), 224u);
    EXPECT_EQ(Bytes(messages[0].begin(), messages[0].begin() + 4), (Bytes{0xF0, 0x47, 0x00, 0x50}));
}

TEST(FakeMidiBackendTest, NoDeliveryRunsAfterStopReturns)
{
    FakeMidiBackend backend;
    const auto device = backend.AddDevice(MidiDirection::Input, "Vedidu");

    struct Sink final : IMidiInputSink
    {
        // Atomics, since the callbacks run on the delivering thread while the test thread reads
        // and sets these fields.
        std::atomic<bool> stopReturned{false};
        std::atomic<bool> calledAfterStop{false};
        std::atomic<int> calls{0};
        void OnMidiShortMessage(std::uint32_t, std::uint32_t) override
        {
            if (stopReturned)
                calledAfterStop = true;
            ++calls;
            // The yield makes a callback last longer, which widens the window in which Stop could
            // return while one is still running.
            std::this_thread::yield();
        }
        void OnMidiSysExChunk(const std::uint8_t*, std::size_t, bool) override {}
    } sink;

    std::unique_ptr<IMidiInputConnection> input;
    ASSERT_EQ(backend.OpenInput(0, sink, input), kMidiOk);
    input->Start();
    std::atomic<bool> done{false};
    std::thread system(
        [&]
        {
            while (!done)
                backend.DeliverShort(device, 0x7F3C90, 0);
        });
    // Waits until the delivering thread is well under way, so that Stop below races with live
    // callbacks.
    while (sink.calls < 100)
        std::this_thread::yield();
    input->Stop();
    sink.stopReturned = true;
    // After Stop returns, the count must not move again, however long the other thread keeps
    // delivering.
    const int callsAtStop = sink.calls;
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    done = true;
    system.join();
    EXPECT_FALSE(sink.calledAfterStop);
    EXPECT_EQ(sink.calls, callsAtStop);
}

} // namespace
} // namespace QK
