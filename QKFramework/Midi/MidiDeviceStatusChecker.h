// LMidiDeviceStatusChecker: watches whether named MIDI input and output devices are
// present, and announces every change.
//
// A device is present when a port of its name opens through the transport. Each pass over
// a watch list tests every device on it and, for each one whose presence changed, posts
// "NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED" or
// "NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED" to the default notification centre,
// with an LMidiDeviceConnectionStatusChangedNotification (status 0: it appeared, 1: it
// went). Devices present when the list is set announce nothing until they go.
//
// A device can also go and come back between two passes, or while passes are paused: a name
// in a listing cannot show that, but the ports held for it lose their connections. When the
// transport says so (TakeDeviceLoss), the pass announces that the device went and, as it is
// there again, that it came, so that its holders open it anew.
//
// A check that announced anything (CheckInputDevices, CheckOutputDevices, or CheckDevices for
// both lists) then posts "NID_MIDI_DEVICE_STATUS_CHECK_ENDED" (no argument) after its news,
// so that a holder that acts on the news can act once for all of it: the queue delivers its
// news before it, however the drains fall between the posts.
//
// The port of a test that announced its device came stays open, held by the checker, until the
// holder that acts on the news takes it (TakeFoundInput, TakeFoundOutput) or the device goes:
// the device is then opened once, on the thread that ran the check, instead of once more
// wherever the news is delivered (on JACK, every open registers a port and waits for the
// server). Whether a device is there, as the passes have announced it, can be asked too
// (IsInputConnected, IsOutputConnected).
//
// Passes may be asked for on any thread; they run one at a time. The questions and the
// hand-over never wait for a pass under way.
#pragma once

#include "QKFramework/Midi/MidiCommInterface.h"
#include "QKFramework/ObjectBase/RCPtr.h"
#include "QKFramework/ObjectBase/RefCountedObject.h"
#include "QKFramework/Threads/Mutex.h"
#include "QKFramework/Utilities/Storage/Array.h"
#include "QKFramework/Utilities/Storage/StringArray.h"
#include "QKFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QK
{

inline constexpr const char16_t* kNidMidiInputDeviceConnectionStatusChanged =
    u"NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED";
inline constexpr const char16_t* kNidMidiOutputDeviceConnectionStatusChanged =
    u"NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED";
inline constexpr const char16_t* kNidMidiDeviceStatusCheckEnded = u"NID_MIDI_DEVICE_STATUS_CHECK_ENDED";

// The argument of both notifications.
class LMidiDeviceConnectionStatusChangedNotification : public LRefCountedObject
{
public:
    enum Status : std::int32_t
    {
        kConnected = 0,
        kDisconnected = 1,
    };

    LMidiDeviceConnectionStatusChangedNotification(const WString& deviceName, std::int32_t status)
        : m_deviceName(deviceName), m_status(status)
    {
    }

    const WString& GetDeviceName() const noexcept { return m_deviceName; }
    std::int32_t GetStatus() const noexcept { return m_status; }

private:
    const WString m_deviceName;
    const std::int32_t m_status;
};

class LMidiDeviceStatusChecker : public LRefCountedObject
{
public:
    struct DeviceInfo
    {
        WString name;
        bool connected = false; // written under both locks
        // The port of the test that announced the device came, until it is taken; under the
        // state lock.
        RCPtr<LRefCountedObject> found;
    };

    static RCPtr<LMidiDeviceStatusChecker> Create(const ConstRCPtr<LMidiCommInterface>& comm);

    // Append each name to the watch list, marked as a presence test finds it now.
    void SetInputDevices(const StringArray& names);
    void SetOutputDevices(const StringArray& names);

    // One pass over the watch list; true when every device on it is present afterwards
    // (also for an empty list).
    bool CheckInputDevices();
    bool CheckOutputDevices();
    // A pass over the input list, then one over the output list, as one check: true when
    // every device on both is present afterwards.
    bool CheckDevices();

    // The open port of the test that announced that the device of that name came, handed over
    // once; null when none is kept (none came since it was last taken, or it went again).
    RCPtr<LMidiCapturePort> TakeFoundInput(const WString& name);
    RCPtr<LMidiRenderPort> TakeFoundOutput(const WString& name);
    // Whether the device of that name is marked connected: as the last pass announced it (or
    // found it when the list was set). False for a name not watched.
    bool IsInputConnected(const WString& name) const;
    bool IsOutputConnected(const WString& name) const;

private:
    explicit LMidiDeviceStatusChecker(const ConstRCPtr<LMidiCommInterface>& comm);

    // The port a presence test opened, or null when the device is not there.
    RCPtr<LRefCountedObject> TestInput(const WString& name);
    RCPtr<LRefCountedObject> TestOutput(const WString& name);
    // One check: a pass over each list asked for, then its end when it announced anything.
    bool CheckLists(bool inputs, bool outputs);
    // One pass; announced is set when it posted news.
    bool Check(Array<DeviceInfo>& devices, bool input, bool& announced);
    // Posts the device's news and notes it.
    void Announce(DeviceInfo& device, bool input, bool present);
    // Under the state lock.
    static RCPtr<LRefCountedObject> TakeFound(Array<DeviceInfo>& devices, const WString& name);
    static bool IsConnected(const Array<DeviceInfo>& devices, const WString& name);

    const RCPtr<LMidiCommInterface> m_comm;
    // Keeps passes from different threads apart.
    Mutex m_lock;
    // Guards what holders ask between passes; never held while a port opens or closes.
    mutable Mutex m_stateLock;
    Array<DeviceInfo> m_inputDevices;
    Array<DeviceInfo> m_outputDevices;
};

} // namespace QK
