// The MIDI transport on the scripted back end: finding and holding ports, sending, and
// delivering what comes in to the subscribers on the capture worker.
#include "QKFramework/Midi/MidiCapturePort.h"
#include "QKFramework/Midi/MidiComm.h"
#include "QKFramework/Midi/MidiCommInterface.h"
#include "QKFramework/Midi/MidiDeviceNames.h"
#include "QKFramework/Midi/MidiRenderPort.h"
#include "QKFramework/Notification/NotificationCenter.h"
#include "tests/QKFramework/Midi/CaptureRecorder.h"
#include "tests/support/Midi/FakeMidiBackend.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> ToNarrow(const StringArray& names)
{
    // Converts the transport's wide names to narrow strings, so that EXPECT_EQ can compare them
    // with string literals.
    std::vector<std::string> result;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        result.emplace_back(NString(names.GetAt(i)->GetString()).GetString());
    return result;
}

Array<signed char> ToArray(const Bytes& bytes)
{
    // Bytes of 0x80 and above come out negative (0x90 becomes -112), and the transport has to read
    // them back as unsigned.
    Array<signed char> array;
    for (const std::uint8_t byte : bytes)
        array.Add(static_cast<signed char>(byte));
    return array;
}

Bytes SysEx(std::size_t size, std::uint8_t fill)
{
    // Makes a framed SysEx message: F0 first, F7 last and fill in between. The size must be at
    // least two for both framing bytes to stand.
    Bytes message(size, fill);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

// Refuses the captures that begin with one byte.
class RefusingFilter : public LIMidiFilter
{
public:
    explicit RefusingFilter(std::uint8_t refused) : m_refused(refused) {}

    bool Filter(const signed char* bytes, std::uint32_t count) const override
    {
        // True lets a capture through; an empty capture always passes, and any other is refused
        // only when its first byte is m_refused.
        return count == 0 || static_cast<std::uint8_t>(bytes[0]) != m_refused;
    }

    ConstRCPtr<LRefCountedObject> CreateCopy() const override
    {
        // GetFilter hands back a copy, not the filter that was set (see 691), so the copy must
        // keep the same refused byte.
        return ConstRCPtr<LRefCountedObject>(new RefusingFilter(m_refused));
    }

private:
    const std::uint8_t m_refused;
};

class MidiCommTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake is installed before Create, so the transport's ports open on it.
        SetMidiBackend(m_backend);
        m_comm = LMidiCommInterface::Create();
    }

    void TearDown() override
    {
        // The transport is released before the back end is unset, so that its ports close against
        // the fake.
        m_comm = nullptr;
        SetMidiBackend(nullptr);
    }

    // Subscribes a new recorder to the transport's captures; a zero id would mean the subscription
    // failed. Recorders that share a log note their tag in the order they receive.
    RCPtr<CaptureRecorder> Subscribe(const std::string& tag = {},
                                     const std::shared_ptr<CaptureRecorder::Log>& log = nullptr)
    {
        RCPtr<CaptureRecorder> recorder(new CaptureRecorder(tag, log));
        EXPECT_NE(recorder->Subscribe(m_comm, kNidMidiDataCaptured), 0u);
        return recorder;
    }

    const std::shared_ptr<FakeMidiBackend> m_backend = std::make_shared<FakeMidiBackend>();
    RCPtr<LMidiCommInterface> m_comm;
};

TEST_F(MidiCommTest, RankedNameOpensTheMatchingDeviceAndAPlainNameIsAmbiguous)
{
    // Two devices with one name are listed with ranks in the order they were added, so "(2)" names
    // the second one added.
    const auto firstIn = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const auto secondIn = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const auto firstOut = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    const auto secondOut = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    EXPECT_EQ(ToNarrow(ListInputDeviceNames()), (std::vector<std::string>{"Vedidu (1)", "Vedidu (2)"}));
    EXPECT_EQ(ToNarrow(ListOutputDeviceNames()), (std::vector<std::string>{"Vedidu (1)", "Vedidu (2)"}));

    RCPtr<LMidiCapturePort> input;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu (2)"), input), QK_OK);
    ASSERT_TRUE(input);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(secondIn), 1);
    // Opening a capture port also starts its connection.
    EXPECT_TRUE(m_backend->IsStarted(secondIn));
    RCPtr<LMidiRenderPort> output;
    ASSERT_EQ(m_comm->OpenRenderPort(WString(u"Vedidu (2)"), output), QK_OK);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(secondOut), 1);

    RCPtr<LMidiCapturePort> plainInput;
    // A plain name matches both devices, whatever its case, and is refused as ambiguous; the out
    // reference stays empty.
    EXPECT_EQ(m_comm->OpenCapturePort(WString(u"vedidu"), plainInput), QK_E_INVALIDARG);
    EXPECT_FALSE(plainInput);
    RCPtr<LMidiRenderPort> plainOutput;
    EXPECT_EQ(m_comm->OpenRenderPort(WString(u"Vedidu"), plainOutput), QK_E_INVALIDARG);
    EXPECT_FALSE(plainOutput);
    // GetOpenCount counts every open, so zero shows that the refused open tried neither first
    // device.
    EXPECT_EQ(m_backend->GetOpenCount(firstIn), 0);
    EXPECT_EQ(m_backend->GetOpenCount(firstOut), 0);
}

TEST_F(MidiCommTest, PortsAreFoundByTheEndOfTheProductNameOrNotAtAll)
{
    m_backend->AddDevice(MidiDirection::Input, "2- Vedidu");
    m_backend->AddDevice(MidiDirection::Output, "2- VEDIDU");
    const auto other = m_backend->AddDevice(MidiDirection::Input, "Vedidu Keys");

    RCPtr<LMidiCapturePort> input;
    // "Vedidu" is in both input names, even though only "2- Vedidu" ends with it, and that is
    // enough to refuse it; "- Vedidu" is only in "2- Vedidu" and ends it, so that port opens.
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), input), QK_E_INVALIDARG)
        << "both input names contain it";
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"- Vedidu"), input), QK_OK);
    EXPECT_TRUE(input->GetDeviceName().IsEqual(u"2- Vedidu"));
    // The port keeps the name it was asked for, and the device keeps its own.
    EXPECT_TRUE(input->GetPortName().IsEqual(u"- Vedidu"));
    RCPtr<LMidiRenderPort> output;
    // Case is ignored: "vedidu" ends the only output name, "2- VEDIDU".
    ASSERT_EQ(m_comm->OpenRenderPort(WString(u"vedidu"), output), QK_OK);
    EXPECT_TRUE(output->GetDeviceName().IsEqual(u"2- VEDIDU"));

    // Contained but not at the end: no device, and the port stays closed.
    RCPtr<LMidiCapturePort> missing;
    EXPECT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu K"), missing), QK_E_FAIL);
    EXPECT_FALSE(missing);
    EXPECT_EQ(m_backend->GetOpenCount(other), 0);
    RCPtr<LMidiRenderPort> missingOutput;
    EXPECT_EQ(m_comm->OpenRenderPort(WString(u"Nothing"), missingOutput), QK_E_FAIL);
    EXPECT_FALSE(missingOutput);
}

TEST_F(MidiCommTest, AHeldPortIsHandedOutAgainAndClosesWithItsLastReference)
{
    const auto in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const auto out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");

    RCPtr<LMidiCapturePort> a, b;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), a), QK_OK);
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), b), QK_OK);
    // The same name gives back the same port object, and the device is opened only once.
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(m_backend->GetOpenCount(in), 1);
    a = nullptr;
    // Dropping one of the two references keeps the connection; dropping the last one closes it.
    EXPECT_EQ(m_backend->GetOpenConnectionCount(in), 1);
    b = nullptr;
    EXPECT_EQ(m_backend->GetOpenConnectionCount(in), 0);

    RCPtr<LMidiRenderPort> c, d;
    ASSERT_EQ(m_comm->OpenRenderPort(WString(u"Vedidu"), c), QK_OK);
    ASSERT_EQ(m_comm->OpenRenderPort(WString(u"Vedidu"), d), QK_OK);
    EXPECT_EQ(c.Get(), d.Get());
    EXPECT_EQ(m_backend->GetOpenCount(out), 1);
    c = nullptr;
    d = nullptr;
    EXPECT_EQ(m_backend->GetOpenConnectionCount(out), 0);

    // A port that has gone is made anew.
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), a), QK_OK);
    // The cumulative open count reaches 2, so the port was opened again and not revived.
    EXPECT_EQ(m_backend->GetOpenCount(in), 2);
}

TEST_F(MidiCommTest, AHeldInputPortFollowsItsDeviceBackAndDeliversAgain)
{
    const auto first = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const RCPtr<CaptureRecorder> recorder = Subscribe();
    RCPtr<LMidiCapturePort> held;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), held), QK_OK);

    m_backend->RemoveDevice(first);
    RCPtr<LMidiCapturePort> probe;
    // While the device is away, the name finds nothing, though the port is still held.
    EXPECT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), probe), QK_E_FAIL);

    const auto second = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), probe), QK_OK);
    // When a device of that name returns, the held port is handed out again, and it has already
    // opened and started the new device.
    EXPECT_EQ(probe.Get(), held.Get());
    EXPECT_TRUE(m_backend->IsStarted(second));
    ASSERT_TRUE(m_backend->DeliverShort(second, 0x403C90, 7));
    ASSERT_TRUE(recorder->WaitForCount(1));
    // 0x403C90 unpacks, low byte first, to 90 3C 40.
    EXPECT_EQ(recorder->GetCaptures()[0].bytes, (Bytes{0x90, 0x3C, 0x40}));
}

TEST_F(MidiCommTest, SendAnswersTheBytesSentOrRefusesWithoutSending)
{
    const auto device = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    RCPtr<LMidiRenderPort> port;
    ASSERT_EQ(m_comm->OpenRenderPort(WString(u"Vedidu"), port), QK_OK);

    struct Case
    {
        Bytes message;
        QKRESULT result;
        bool isLong;
        // Each case gives the message, the result SendByteArray must answer (a byte count or an
        // error) and, when something is sent, whether it goes out long and which bytes go out.
        Bytes sent; // empty: nothing goes out
    };
    const Bytes dump = SysEx(224, 0x11);
    const Case cases[] = {
        {{0x90, 0x3C, 0x7F}, 3, false, {0x90, 0x3C, 0x7F}},
        {{0x90, 0x3C, 0x7F, 0x55}, 3, false, {0x90, 0x3C, 0x7F}},
        {{0xC3, 0x05}, 2, false, {0xC3, 0x05}},
        {{0xFE}, 1, false, {0xFE}},
        {dump, 224, true, dump},
        {{0x01, 0x02, 0x03}, 3, true, {0x01, 0x02, 0x03}},
        {{0x90, 0x3C}, QK_E_INVALIDARG, false, {}},
        {{0xE0}, QK_E_INVALIDARG, false, {}},
        {{}, QK_E_INVALIDARG, false, {}},
    };
    for (const Case& c : cases)
    {
        // Cleared each time, so every case sees only its own send.
        m_backend->ClearSent();
        // The fate is set to MayStillGoOut before the call, so a Sent or NotSent afterwards shows
        // the call wrote it.
        MidiSendFate fate = MidiSendFate::MayStillGoOut;
        EXPECT_EQ(m_comm->SendByteArray(port.Get(), ToArray(c.message), &fate), c.result) << c.message.size();
        EXPECT_EQ(fate, c.sent.empty() ? MidiSendFate::NotSent : MidiSendFate::Sent) << c.message.size();
        const auto sent = m_backend->GetSent();
        if (c.sent.empty())
        {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].device, device);
        EXPECT_EQ(sent[0].isLong, c.isLong);
        EXPECT_EQ(sent[0].bytes, c.sent);
    }

    ConstRCPtr<LIBuffer> buffer;
    LBufferT<1, 0>::Create(buffer, static_cast<std::uint32_t>(dump.size()));
    std::copy(dump.begin(), dump.end(), static_cast<std::uint8_t*>(buffer->GetBuffer()));
    // A buffer sends like a byte array, and the result is its 224 bytes.
    EXPECT_EQ(m_comm->SendBuffer(port.Get(), buffer), 224);
    EXPECT_EQ(m_comm->SendBuffer(port.Get(), nullptr), QK_E_INVALIDARG);
    // A null port or a null buffer is refused.
    EXPECT_EQ(m_comm->SendByteArray(nullptr, ToArray({0x90, 0x3C, 0x7F})), QK_E_INVALIDARG);

    // A failed send: whether the message may still go out is the back end's to say.
    const std::pair<QKRESULT, MidiSendFate> failures[] = {
        {kMidiError, MidiSendFate::NotSent},
        {kMidiNotReady, MidiSendFate::NotSent},
        {kMidiStillPlaying, MidiSendFate::MayStillGoOut},
    };
    // Whatever the back end's code, the send answers QK_E_FAIL; only the fate differs. It starts
    // at Sent so that each call has to overwrite it.
    for (const auto& [result, expected] : failures)
    {
        m_backend->SetSendResult(device, result);
        for (const Bytes& message : {Bytes{0x90, 0x3C, 0x7F}, dump})
        {
            MidiSendFate fate = MidiSendFate::Sent;
            EXPECT_EQ(m_comm->SendByteArray(port.Get(), ToArray(message), &fate), QK_E_FAIL) << result;
            EXPECT_EQ(fate, expected) << result << ", " << message.size() << " bytes";
        }
        MidiSendFate fate = MidiSendFate::Sent;
        EXPECT_EQ(m_comm->SendBuffer(port.Get(), buffer, &fate), QK_E_FAIL) << result;
        EXPECT_EQ(fate, expected) << result;
    }
}

TEST_F(MidiCommTest, ShortMessagesReachSubscribersOnTheCaptureWorker)
{
    const auto device = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const RCPtr<CaptureRecorder> recorder = Subscribe();
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), port), QK_OK);

    // Delivery goes through the capture worker, so the test waits with WaitForCount before
    // reading.
    ASSERT_TRUE(m_backend->DeliverShort(device, 0x7F3C90, 1234));
    // 0x12C5 unpacks to the two bytes C5 12, and 0x0A05F2 to the three bytes F2 05 0A; each status
    // keeps its own length.
    ASSERT_TRUE(m_backend->DeliverShort(device, 0x12C5, 1240));
    ASSERT_TRUE(m_backend->DeliverShort(device, 0x0A05F2, 1250));
    ASSERT_TRUE(recorder->WaitForCount(3));
    const auto captures = recorder->GetCaptures();
    EXPECT_EQ(captures[0].bytes, (Bytes{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(captures[0].timeStamp, 1234u);
    EXPECT_EQ(captures[0].portName, "Vedidu");
    // A different thread shows that the subscribers were called on the worker, not on the
    // delivering thread.
    EXPECT_NE(captures[0].thread, std::this_thread::get_id());
    EXPECT_EQ(captures[1].bytes, (Bytes{0xC5, 0x12}));
    EXPECT_EQ(captures[2].bytes, (Bytes{0xF2, 0x05, 0x0A}));
}

TEST_F(MidiCommTest, SysExPiecesAreJoinedAndLoosePiecesDropped)
{
    const auto device = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const RCPtr<CaptureRecorder> recorder = Subscribe();
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), port), QK_OK);

    Bytes first(256, 0x11);
    first[0] = 0xF0;
    Bytes second(44, 0x22);
    second.back() = 0xF7;
    // The two pieces, 256 + 44 bytes, join into the one 300-byte capture checked at 664.
    ASSERT_TRUE(m_backend->DeliverSysExChunk(device, first, false));
    ASSERT_TRUE(m_backend->DeliverSysExChunk(device, second, true));
    // A complete piece that is not the start of a message is no message.
    Bytes loose(10, 0x01);
    loose[0] = 0x90;
    // This piece starts with 0x90, not F0, so it is dropped and the marker becomes the second
    // capture.
    ASSERT_TRUE(m_backend->DeliverSysExChunk(device, loose, true));
    const Bytes marker = {0xF0, 0x7D, 0xF7};
    ASSERT_TRUE(m_backend->DeliverSysExChunk(device, marker, true));
    // Whole messages cut by the back end come out whole.
    const Bytes dump = SysEx(600, 0x33);
    // The fake cuts this 600-byte message into pieces of 256, 256 and 88 bytes, and they join back
    // into one capture.
    ASSERT_TRUE(m_backend->DeliverMessage(device, dump));

    ASSERT_TRUE(recorder->WaitForCount(3));
    const auto captures = recorder->GetCaptures();
    Bytes joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    ASSERT_EQ(captures[0].bytes.size(), 300u);
    EXPECT_EQ(captures[0].bytes, joined);
    EXPECT_EQ(captures[0].timeStamp, 0u);
    EXPECT_EQ(captures[1].bytes, marker);
    EXPECT_EQ(captures[2].bytes, dump);
}

TEST_F(MidiCommTest, TheLastSubscriberReceivesFirstAndAFilterSkipsOnlyItsOwner)
{
    const auto device = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const auto log = std::make_shared<CaptureRecorder::Log>();
    const RCPtr<CaptureRecorder> early = Subscribe("early", log);
    const RCPtr<CaptureRecorder> late = Subscribe("late", log);
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), port), QK_OK);

    ASSERT_TRUE(m_backend->DeliverShort(device, 0x7F3C90, 0));
    // The early subscriber receives last, so waiting on it means both have received.
    ASSERT_TRUE(early->WaitForCount(1));
    {
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->tags, (std::vector<std::string>{"late", "early"}));
    }

    const ConstRCPtr<LIMidiFilter> filter(new RefusingFilter(0x90));
    // The filter is set for the early subscriber only; the late one has none.
    ASSERT_EQ(m_comm->SetFilter(early.Get(), filter), QK_OK);
    const ConstRCPtr<LIMidiFilter> copy = m_comm->GetFilter(early.Get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), filter.Get());
    EXPECT_FALSE(m_comm->GetFilter(late.Get()));

    // Early refuses the note-on that starts with 0x90 and so gets only the note-off, as its second
    // capture; late gets all three.
    ASSERT_TRUE(m_backend->DeliverShort(device, 0x7F3C90, 0));
    ASSERT_TRUE(m_backend->DeliverShort(device, 0x003C80, 0));
    ASSERT_TRUE(early->WaitForCount(2));
    ASSERT_TRUE(late->WaitForCount(3));
    const auto earlyCaptures = early->GetCaptures();
    EXPECT_EQ(earlyCaptures[1].bytes, (Bytes{0x80, 0x3C, 0x00}));

    // Setting a null filter removes it.
    ASSERT_EQ(m_comm->SetFilter(early.Get(), nullptr), QK_OK);
    EXPECT_FALSE(m_comm->GetFilter(early.Get()));
}

TEST_F(MidiCommTest, DistributeWithoutSubscribersDropsTheCapture)
{
    const RCPtr<LMidiCaptureNotificationData> capture =
        LMidiCaptureNotificationData::Create(WString(u"Vedidu"), 3, nullptr);
    const std::uint8_t bytes[] = {0x90, 0x3C, 0x7F};
    ASSERT_TRUE(capture->Append(bytes, 3));
    // With no subscribers the capture is dropped, and QK_FALSE reports it.
    EXPECT_EQ(m_comm->Distribute(capture), QK_FALSE);
    const RCPtr<CaptureRecorder> recorder = Subscribe();
    EXPECT_EQ(m_comm->Distribute(capture), QK_OK);
    // Distribute delivers on the calling thread, so the count can be read without waiting.
    EXPECT_EQ(recorder->GetCount(), 1u);
}

TEST_F(MidiCommTest, CapturesAreAlsoPostedToTheCentreWhenOneIsSet)
{
    const auto device = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const RCPtr<LNotificationCenter> centre = LNotificationCenter::Create(WString(u"midi test"));
    m_comm->SetNotificationCenter(centre);
    RCPtr<CaptureRecorder> recorder(new CaptureRecorder());
    ASSERT_NE(recorder->Subscribe(centre, kNidMidiDataCaptured), 0u);
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), port), QK_OK);

    ASSERT_TRUE(m_backend->DeliverShort(device, 0x7F3C90, 0));
    // The capture is queued on the centre and is not yet delivered.
    ASSERT_TRUE(WaitUntil([&] { return centre->GetQueuedCount() == 1; }));
    EXPECT_EQ(recorder->GetCount(), 0u);
    centre->DispatchNotifications(false);
    ASSERT_EQ(recorder->GetCount(), 1u);
    // The centre delivers on the thread that dispatches it, here the test's own.
    EXPECT_EQ(recorder->GetCaptures()[0].thread, std::this_thread::get_id());
    // The centre is detached from the transport and the recorder unsubscribed before they are
    // released.
    m_comm->SetNotificationCenter(nullptr);
    recorder->UnsubscribeAll();
}

// A flood the worker cannot keep up with (here it keeps up with nothing) is held to the
// backlog bound: short messages beyond it are dropped, SysEx messages are kept, an endless
// SysEx is dropped whole, and a reply in the middle of it all comes out whole, in order.
TEST_F(MidiCommTest, AFloodIsHeldToTheBacklogBoundAndRepliesComeThroughWhole)
{
    const auto device = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const RCPtr<GatedCaptureRecorder> recorder(new GatedCaptureRecorder());
    ASSERT_NE(recorder->Subscribe(m_comm, kNidMidiDataCaptured), 0u);
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), port), QK_OK);
    const auto* comm = dynamic_cast<const LMidiComm*>(m_comm.Get());
    ASSERT_NE(comm, nullptr);

    ASSERT_TRUE(m_backend->DeliverShort(device, 0x7F3C90, 0));
    // The gated recorder holds the worker on this first capture, so everything delivered after it
    // piles up in the queue.
    ASSERT_TRUE(recorder->WaitUntilHeld());

    Bytes dump = SysEx(224, 0x33);
    // This byte marks the dump, so that both copies of it can be found among the captures at 785.
    dump[7] = 0x03;
    // What RtMidi's JACK input hands over after an unterminated SysEx: all of it up to the
    // next F7, here a dump's.
    Bytes joined = SysEx(100000, 0x01);
    // The F7 is removed, so the 100000 bytes run on through a note-on and a clock byte into the
    // dump, and the dump's F7 ends them all as one message.
    joined.pop_back();
    joined.insert(joined.end(), {0x90, 0x3C, 0x64, 0xF8});
    joined.insert(joined.end(), dump.begin(), dump.end());
    constexpr int kFlood = 20000;
    std::uint32_t peak = 0;
    for (int i = 0; i < kFlood; ++i)
    {
        const std::uint32_t messages[] = {0x7F3C90u, 0x003C80u, 0x4007B0u, 0xF8u};
        m_backend->DeliverShort(device, messages[i % 4], static_cast<std::uint32_t>(i));
        // The endless message arrives halfway through the flood, with short messages queued before
        // and after it.
        if (i == kFlood / 2)
        {
            ASSERT_TRUE(m_backend->DeliverMessage(device, joined));
        }
        // The peak is taken after each delivery, to show the backlog bound was reached.
        peak = std::max(peak, comm->GetQueuedCaptureCount());
    }
    ASSERT_TRUE(m_backend->DeliverMessage(device, dump));
    EXPECT_GE(peak, LMidiComm::kMaxQueuedShortMessages) << "the flood never filled the backlog";
    // The held capture, the short messages up to the bound, and the two dumps.
    EXPECT_LE(comm->GetQueuedCaptureCount(), LMidiComm::kMaxQueuedShortMessages + 2);

    // Releasing the gate lets the worker drain the queue.
    recorder->Open();
    ASSERT_TRUE(WaitUntil([&] { return comm->GetQueuedCaptureCount() == 0; }));
    const auto captures = recorder->GetCaptures();
    std::vector<std::size_t> dumps;
    for (std::size_t i = 0; i < captures.size(); ++i)
    {
        EXPECT_LE(captures[i].bytes.size(), 224u) << "the endless SysEx was not dropped whole";
        if (captures[i].bytes == dump)
            dumps.push_back(i);
    }
    EXPECT_EQ(dumps.size(), 2u);
    // The dump delivered after the flood must come out last, after everything queued before it.
    EXPECT_EQ(dumps.empty() ? 0 : dumps.back(), captures.size() - 1) << "the last dump came out of order";
}

// Captures still queued keep the transport alive; whichever thread lets go of it last
// destroys it, the capture worker included.
TEST_F(MidiCommTest, LettingGoWhileCapturesAreQueuedIsSafe)
{
    const auto device = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    // Each round replaces the transport while up to 50 captures may still be queued on its worker,
    // so the worker can be what releases the old transport last.
    for (int round = 0; round < 20; ++round)
    {
        RCPtr<CaptureRecorder> recorder = Subscribe();
        RCPtr<LMidiCapturePort> port;
        ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), port), QK_OK);
        for (std::uint32_t i = 0; i < 50; ++i)
            m_backend->DeliverShort(device, 0x7F3C90 | (i << 8), i);
        recorder->UnsubscribeAll();
        port = nullptr;
        // The old transport's port and subscriber are already gone, so only queued captures can
        // still hold it.
        m_comm = LMidiCommInterface::Create();
    }
}

} // namespace
} // namespace QK
