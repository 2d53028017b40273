// The presence checker on the scripted back end: what a pass announces and when.
#include "QKFramework/Midi/MidiDeviceStatusChecker.h"

#include "QKFramework/Midi/MidiCapturePort.h"
#include "QKFramework/Midi/MidiRenderPort.h"

#include "QKFramework/Notification/NotificationCenterManager.h"
#include "tests/QKFramework/Midi/DeviceStatusRecorder.h"
#include "tests/support/Midi/FakeMidiBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

class MidiDeviceStatusCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMidiBackend(m_backend);
        m_comm = LMidiCommInterface::Create();
        m_centre = GetDefaultNotificationCenter();
        m_centre->Flush();
        m_recorder = RCPtr<DeviceStatusRecorder>(new DeviceStatusRecorder());
        m_recorder->Listen(m_centre);
    }

    void TearDown() override
    {
        m_recorder->UnsubscribeAll();
        m_centre->Flush();
        m_comm = nullptr;
        SetMidiBackend(nullptr);
    }

    std::vector<std::string> Drain()
    {
        m_recorder->seen.clear();
        m_centre->DispatchNotifications(false);
        return m_recorder->seen;
    }

    static StringArray Names(const char16_t* name)
    {
        StringArray names;
        names.Add(WString(name));
        return names;
    }

    const std::shared_ptr<FakeMidiBackend> m_backend = std::make_shared<FakeMidiBackend>();
    RCPtr<LMidiCommInterface> m_comm;
    RCPtr<LNotificationCenter> m_centre;
    RCPtr<DeviceStatusRecorder> m_recorder;
};

TEST_F(MidiDeviceStatusCheckerTest, OnlyChangesOfPresenceAreAnnounced)
{
    auto in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    auto out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(m_comm);
    checker->SetInputDevices(Names(u"Vedidu"));
    checker->SetOutputDevices(Names(u"Vedidu"));

    // Present from the start: nothing to announce, and the probes closed what they opened.
    EXPECT_TRUE(checker->CheckInputDevices());
    EXPECT_TRUE(checker->CheckOutputDevices());
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(m_backend->GetOpenConnectionCount(in), 0);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(out), 0);

    m_backend->RemoveDevice(in);
    m_backend->RemoveDevice(out);
    EXPECT_FALSE(checker->CheckInputDevices());
    EXPECT_FALSE(checker->CheckOutputDevices());
    EXPECT_EQ(Drain(), (std::vector<std::string>{"in Vedidu 1", "out Vedidu 1"}));
    EXPECT_FALSE(checker->CheckInputDevices());
    EXPECT_TRUE(Drain().empty());

    in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    EXPECT_TRUE(checker->CheckInputDevices());
    EXPECT_FALSE(checker->CheckOutputDevices());
    out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    EXPECT_TRUE(checker->CheckOutputDevices());
    EXPECT_EQ(Drain(), (std::vector<std::string>{"in Vedidu 0", "out Vedidu 0"}));
}

// With the controller's ports held elsewhere (as the MIDI manager holds them), a pass
// lists each direction once, and a held port whose device went and came back between
// two passes is found dead in that pass and opened again on the new device; the device's
// going and coming is announced, so that its holders start afresh.
TEST_F(MidiDeviceStatusCheckerTest, APassListsEachDirectionOnceAlsoForHeldPorts)
{
    auto in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    auto out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    RCPtr<LMidiCapturePort> heldInput;
    RCPtr<LMidiRenderPort> heldOutput;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), heldInput), QK_OK);
    ASSERT_EQ(m_comm->OpenRenderPort(WString(u"Vedidu"), heldOutput), QK_OK);
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(m_comm);
    checker->SetInputDevices(Names(u"Vedidu"));
    checker->SetOutputDevices(Names(u"Vedidu"));

    const auto listingsOfOnePass = [&]
    {
        const int before = m_backend->GetListCount();
        checker->CheckInputDevices();
        checker->CheckOutputDevices();
        return m_backend->GetListCount() - before;
    };
    EXPECT_EQ(listingsOfOnePass(), 2);
    EXPECT_EQ(listingsOfOnePass(), 2);

    m_backend->RemoveDevice(in);
    m_backend->RemoveDevice(out);
    in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    EXPECT_EQ(listingsOfOnePass(), 2);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(in), 1);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(out), 1);
    EXPECT_TRUE(m_backend->IsStarted(in));
    EXPECT_EQ(Drain(), (std::vector<std::string>{"in Vedidu 1", "in Vedidu 0", "out Vedidu 1", "out Vedidu 0"}));

    m_backend->RemoveDevice(in);
    EXPECT_EQ(listingsOfOnePass(), 2);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"in Vedidu 1"}));
}

// The device goes and comes back under the same name and in the same place between two
// passes (or while passes are paused), so no listing shows it; or only the program's
// connection to it is cut, in one direction or both (a patchbay, a session manager), which
// looks the same to the program. The pass still announces that the device went and came, in
// each direction whose connection died, whether the ports held for it are still held (the
// pass finds them dead) or were let go of dead meanwhile (as the MIDI manager does when a get
// finds one so: it lets go of both). Then the held ports work again, and a later pass has
// nothing to say.
TEST_F(MidiDeviceStatusCheckerTest, ADeviceThatWentAndCameBackBetweenTwoPassesIsAnnounced)
{
    struct Case
    {
        const char* name;
        bool input;
        bool output;
        std::vector<std::string> news;
    };
    const Case cases[] = {
        {"input", true, false, {"in Vedidu 1", "in Vedidu 0"}},
        {"output", false, true, {"out Vedidu 1", "out Vedidu 0"}},
        {"both", true, true, {"in Vedidu 1", "in Vedidu 0", "out Vedidu 1", "out Vedidu 0"}},
    };
    for (const Case& c : cases)
    {
        for (const bool letGo : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (letGo ? ", ports let go of" : ", ports held"));
            const std::shared_ptr<FakeMidiBackend> backend = std::make_shared<FakeMidiBackend>();
            SetMidiBackend(backend);
            const RCPtr<LMidiCommInterface> comm = LMidiCommInterface::Create();
            const auto in = backend->AddDevice(MidiDirection::Input, "Vedidu");
            const auto out = backend->AddDevice(MidiDirection::Output, "Vedidu");
            RCPtr<LMidiCapturePort> heldInput;
            RCPtr<LMidiRenderPort> heldOutput;
            ASSERT_EQ(comm->OpenCapturePort(WString(u"Vedidu"), heldInput), QK_OK);
            ASSERT_EQ(comm->OpenRenderPort(WString(u"Vedidu"), heldOutput), QK_OK);
            const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(comm);
            checker->SetInputDevices(Names(u"Vedidu"));
            checker->SetOutputDevices(Names(u"Vedidu"));
            EXPECT_TRUE(checker->CheckInputDevices());
            EXPECT_TRUE(checker->CheckOutputDevices());
            EXPECT_TRUE(Drain().empty());

            if (c.input)
            {
                ASSERT_TRUE(backend->ReplugDevice(in));
            }
            if (c.output)
            {
                ASSERT_TRUE(backend->ReplugDevice(out));
            }
            EXPECT_EQ(heldInput->IsAlive(), !c.input);
            EXPECT_EQ(heldOutput->IsAlive(), !c.output);
            if (letGo)
            {
                heldInput = nullptr;
                heldOutput = nullptr;
            }
            EXPECT_TRUE(checker->CheckInputDevices());
            EXPECT_TRUE(checker->CheckOutputDevices());
            EXPECT_EQ(Drain(), c.news);
            EXPECT_TRUE(checker->CheckInputDevices());
            EXPECT_TRUE(checker->CheckOutputDevices());
            EXPECT_TRUE(Drain().empty());

            if (!letGo)
            {
                EXPECT_TRUE(heldInput->IsAlive());
                EXPECT_TRUE(heldOutput->IsAlive());
                EXPECT_TRUE(backend->DeliverShort(in, 0x90, 0));
                Array<signed char> clock;
                clock.Add(static_cast<signed char>(0xF8));
                EXPECT_EQ(comm->SendByteArray(heldOutput.Get(), clock), 1);
            }
            heldInput = nullptr;
            heldOutput = nullptr;
            SetMidiBackend(m_backend);
        }
    }
}

// A holder that acts on the news acts once per check: every check that brought news posts its
// end after all of it, one check over both lists once; a check without news posts nothing.
TEST_F(MidiDeviceStatusCheckerTest, ACheckThatBroughtNewsEndsOnceAfterIt)
{
    const RCPtr<DeviceStatusRecorder> recorder(new DeviceStatusRecorder());
    recorder->ListenWithCheckEnds(m_centre);
    const auto drain = [&]
    {
        recorder->seen.clear();
        m_centre->DispatchNotifications(false);
        return recorder->seen;
    };
    auto in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const auto out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    RCPtr<LMidiCapturePort> heldInput;
    ASSERT_EQ(m_comm->OpenCapturePort(WString(u"Vedidu"), heldInput), QK_OK);
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(m_comm);
    checker->SetInputDevices(Names(u"Vedidu"));
    checker->SetOutputDevices(Names(u"Vedidu"));

    EXPECT_TRUE(checker->CheckDevices());
    EXPECT_TRUE(drain().empty());

    ASSERT_TRUE(m_backend->ReplugDevice(in));
    m_backend->RemoveDevice(out);
    EXPECT_FALSE(checker->CheckDevices());
    EXPECT_EQ(drain(), (std::vector<std::string>{"in Vedidu 1", "in Vedidu 0", "out Vedidu 1", "end"}));

    m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    m_backend->RemoveDevice(in);
    EXPECT_FALSE(checker->CheckInputDevices());
    EXPECT_TRUE(checker->CheckOutputDevices());
    EXPECT_EQ(drain(), (std::vector<std::string>{"in Vedidu 1", "end", "out Vedidu 0", "end"}));
    EXPECT_FALSE(checker->CheckDevices());
    EXPECT_TRUE(drain().empty());
    recorder->UnsubscribeAll();
}

// The port a check opened to find that a device came stays open, also through the checks
// after it, until it is taken: the device is opened once, by the check. It is handed over
// once, and not at all once its device went again.
TEST_F(MidiDeviceStatusCheckerTest, ThePortThatFoundADeviceComingIsKeptUntilTaken)
{
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(m_comm);
    checker->SetInputDevices(Names(u"Vedidu"));
    checker->SetOutputDevices(Names(u"Vedidu"));
    const WString name(u"Vedidu");
    EXPECT_FALSE(checker->TakeFoundInput(name));
    const auto in = m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    const auto out = m_backend->AddDevice(MidiDirection::Output, "Vedidu");
    EXPECT_TRUE(checker->CheckDevices());
    EXPECT_TRUE(checker->CheckDevices());
    EXPECT_EQ(Drain(), (std::vector<std::string>{"in Vedidu 0", "out Vedidu 0"}));
    EXPECT_EQ(m_backend->GetOpenConnectionCount(in), 1);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(out), 1);

    const RCPtr<LMidiCapturePort> input = checker->TakeFoundInput(name);
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->IsAlive());
    EXPECT_TRUE(m_backend->IsStarted(in));
    EXPECT_FALSE(checker->TakeFoundInput(name)) << "handed over twice";
    EXPECT_TRUE(checker->CheckDevices());
    EXPECT_EQ(m_backend->GetOpenCount(in), 1);
    EXPECT_EQ(m_backend->GetOpenConnectionCount(in), 1);

    m_backend->RemoveDevice(out);
    EXPECT_FALSE(checker->CheckDevices());
    EXPECT_EQ(Drain(), (std::vector<std::string>{"out Vedidu 1"}));
    EXPECT_EQ(m_backend->GetOpenConnectionCount(out), 0) << "the port of a device that went stayed open";
    EXPECT_FALSE(checker->TakeFoundOutput(name));
    EXPECT_EQ(m_backend->GetOpenCount(out), 1);
}

TEST_F(MidiDeviceStatusCheckerTest, AbsentAtStartAndEmptyListsBehave)
{
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(m_comm);
    EXPECT_TRUE(checker->CheckInputDevices());
    EXPECT_TRUE(checker->CheckOutputDevices());

    checker->SetInputDevices(Names(u"Vedidu"));
    EXPECT_FALSE(checker->CheckInputDevices());
    EXPECT_TRUE(Drain().empty());
    m_backend->AddDevice(MidiDirection::Input, "Vedidu");
    EXPECT_TRUE(checker->CheckInputDevices());
    EXPECT_EQ(Drain(), (std::vector<std::string>{"in Vedidu 0"}));
}

} // namespace
} // namespace QK
