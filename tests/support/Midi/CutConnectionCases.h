// The ways the editor's connections to a controller that stays plugged in can be cut (a
// patchbay, a session manager): the input's, the output's or both, found first by a get, by
// a send or by a presence pass; and what the MIDI manager's tests do once a row's connections
// are cut, on the scripted back end and on a JACK server alike.
#pragma once

#include "Engine/PresetEditorCommon/MidiManager.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "tests/QKFramework/Midi/DeviceStatusRecorder.h"
#include "tests/support/WaitUntil.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace QK::TestSupport
{

enum class CutFinder
{
    Get,
    Send,
    Pass,
};

struct CutConnection
{
    const char* name;
    bool input;
    bool output;
    CutFinder finder;

    // The number of directions cut.
    int Directions() const { return (input ? 1 : 0) + (output ? 1 : 0); }
};

inline void PrintTo(const CutConnection& cut, std::ostream* out)
{
    *out << cut.name;
}

inline const CutConnection kCutConnections[] = {
    {"InputThenGet", true, false, CutFinder::Get},
    {"InputThenSend", true, false, CutFinder::Send},
    {"InputThenPass", true, false, CutFinder::Pass},
    {"OutputThenGet", false, true, CutFinder::Get},
    {"OutputThenSend", false, true, CutFinder::Send},
    {"OutputThenPass", false, true, CutFinder::Pass},
    {"BothThenGet", true, true, CutFinder::Get},
    {"BothThenSend", true, true, CutFinder::Send},
    {"BothThenPass", true, true, CutFinder::Pass},
};

inline std::string CutConnectionName(const ::testing::TestParamInfo<CutConnection>& info)
{
    return info.param.name;
}

// With the manager's ports open and checking not enabled, so that no pass runs before the
// finder's turn, and the row's connections cut: the finder finds the cut (a get or a send at
// once, which must fail as without the controller, or a presence pass, whose news that each
// direction cut went and came must come); then, with checking enabled and the default
// centre's news delivered as the UI thread delivers it, the ports must be open again.
inline ::testing::AssertionResult FindTheCutAndAwaitThePorts(LMidiManager& manager, const CutConnection& cut)
{
    const RCPtr<LNotificationCenter> centre = GetDefaultNotificationCenter();
    const RCPtr<DeviceStatusRecorder> news(new DeviceStatusRecorder());
    news->Listen(centre);
    const auto deliverUntil = [&](auto done)
    {
        return WaitUntil(
            [&]
            {
                centre->DispatchNotifications(false);
                return done();
            });
    };
    std::string failure;
    if (cut.finder == CutFinder::Pass)
    {
        manager.ResumeDeviceStatusChecker();
        if (!deliverUntil([&] { return news->seen.size() >= 2u * cut.Directions(); }))
            failure = "the pass said nothing of the cut; ";
    }
    else
    {
        const QKRESULT found =
            cut.finder == CutFinder::Get ? manager.GetPresetFromMidiDevice(1) : manager.SendPresetToDevice(1);
        if (found != -1)
            failure = "the first get or send answered " + std::to_string(found) + ", not -1; ";
    }
    manager.ResumeDeviceStatusChecker();
    if (!deliverUntil([&] { return manager.AreMidiPortsOpen(); }))
        failure += "the ports stayed closed";
    news->UnsubscribeAll();
    if (!failure.empty())
        return ::testing::AssertionFailure() << failure;
    return ::testing::AssertionSuccess();
}

} // namespace QK::TestSupport
