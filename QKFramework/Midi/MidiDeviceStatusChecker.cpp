/*
 * Watches named MIDI input and output devices by opening ports through the transport: a device
 * counts as present when its port opens. SetInputDevices and SetOutputDevices append entries with
 * their current presence and consume any loss already recorded. Each pass, run under m_lock,
 * probes every entry, consumes the transport's loss flag and posts changes to the default
 * notification centre. It also keeps or drops the probe's port in found. m_stateLock guards only
 * connected and found, so IsInputConnected, IsOutputConnected and the TakeFound calls are answered
 * during a pass, and no port opens or closes under it.
 */
#include "QKFramework/Midi/MidiDeviceStatusChecker.h"

#include "QKFramework/Midi/MidiCapturePort.h"
#include "QKFramework/Midi/MidiRenderPort.h"
#include "QKFramework/Notification/Notification.h"
#include "QKFramework/Notification/NotificationCenterManager.h"

#include <utility>

namespace QK
{

RCPtr<LMidiDeviceStatusChecker> LMidiDeviceStatusChecker::Create(const ConstRCPtr<LMidiCommInterface>& comm)
{
    return RCPtr<LMidiDeviceStatusChecker>(new LMidiDeviceStatusChecker(comm));
}

// When m_comm ends up null, every test answers null, so every watched device counts as absent.
LMidiDeviceStatusChecker::LMidiDeviceStatusChecker(const ConstRCPtr<LMidiCommInterface>& comm)
    : m_comm(RCPtr<LMidiCommInterface>::DynamicCast(comm))
{
}

// Any result but QK_OK, the ambiguous-name code included, counts as absent. The port comes back as
// LRefCountedObject, so one Check serves both lists.
RCPtr<LRefCountedObject> LMidiDeviceStatusChecker::TestInput(const WString& name)
{
    RCPtr<LMidiCapturePort> port;
    if (!m_comm || m_comm->OpenCapturePort(name, port) != QK_OK)
        return nullptr;
    return port;
}

RCPtr<LRefCountedObject> LMidiDeviceStatusChecker::TestOutput(const WString& name)
{
    RCPtr<LMidiRenderPort> port;
    if (!m_comm || m_comm->OpenRenderPort(name, port) != QK_OK)
        return nullptr;
    return port;
}

void LMidiDeviceStatusChecker::SetInputDevices(const StringArray& names)
{
    // m_lock keeps the list from changing under a pass; m_stateLock is taken only after the test,
    // so the open never runs under it. Names are not deduplicated: a name added twice has two
    // entries, and the lookups by name only see the first.
    MutexLock lock(m_lock);
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const WString& name = *names.GetAt(i);
        // The port goes again at once: a port nobody else holds closes with it.
        const bool present = TestInput(name) != nullptr;
        MutexLock state(m_stateLock);
        m_inputDevices.Add(DeviceInfo{name, present, nullptr});
        // What went before the watch began is not news.
        if (m_comm)
            m_comm->TakeDeviceLoss(name, true);
    }
}

void LMidiDeviceStatusChecker::SetOutputDevices(const StringArray& names)
{
    MutexLock lock(m_lock);
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const WString& name = *names.GetAt(i);
        const bool present = TestOutput(name) != nullptr;
        MutexLock state(m_stateLock);
        m_outputDevices.Add(DeviceInfo{name, present, nullptr});
        if (m_comm)
            m_comm->TakeDeviceLoss(name, false);
    }
}

bool LMidiDeviceStatusChecker::CheckInputDevices()
{
    return CheckLists(true, false);
}

bool LMidiDeviceStatusChecker::CheckOutputDevices()
{
    return CheckLists(false, true);
}

bool LMidiDeviceStatusChecker::CheckDevices()
{
    return CheckLists(true, true);
}

bool LMidiDeviceStatusChecker::CheckLists(bool inputs, bool outputs)
{
    MutexLock lock(m_lock);
    bool announced = false;
    bool allConnected = true;
    // Check comes first in the && so the output pass still runs after an input pass that found a
    // device missing.
    if (inputs)
        allConnected = Check(m_inputDevices, true, announced) && allConnected;
    if (outputs)
        allConnected = Check(m_outputDevices, false, announced) && allConnected;
    // Once per check, after all of its news.
    if (announced)
        if (const RCPtr<LNotificationCenter> centre = GetDefaultNotificationCenter())
            centre->PostNotification(LNotification::Create(kNidMidiDeviceStatusCheckEnded));
    return allConnected;
}

RCPtr<LMidiCapturePort> LMidiDeviceStatusChecker::TakeFoundInput(const WString& name)
{
    MutexLock state(m_stateLock);
    // TakeFound leaves found null, so a second take answers null until a later pass keeps another
    // port.
    return RCPtr<LMidiCapturePort>::DynamicCast(TakeFound(m_inputDevices, name));
}

RCPtr<LMidiRenderPort> LMidiDeviceStatusChecker::TakeFoundOutput(const WString& name)
{
    MutexLock state(m_stateLock);
    return RCPtr<LMidiRenderPort>::DynamicCast(TakeFound(m_outputDevices, name));
}

bool LMidiDeviceStatusChecker::IsInputConnected(const WString& name) const
{
    MutexLock state(m_stateLock);
    return IsConnected(m_inputDevices, name);
}

bool LMidiDeviceStatusChecker::IsOutputConnected(const WString& name) const
{
    MutexLock state(m_stateLock);
    return IsConnected(m_outputDevices, name);
}

// The first entry with an equal name decides; an unknown name is false.
bool LMidiDeviceStatusChecker::IsConnected(const Array<DeviceInfo>& devices, const WString& name)
{
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i)
        if (devices.GetAt(i)->name.IsEqual(name))
            return devices.GetAt(i)->connected;
    return false;
}

RCPtr<LRefCountedObject> LMidiDeviceStatusChecker::TakeFound(Array<DeviceInfo>& devices, const WString& name)
{
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i)
    {
        DeviceInfo& device = *devices.GetAt(i);
        if (device.name.IsEqual(name))
            return std::exchange(device.found, nullptr);
    }
    return nullptr;
}

void LMidiDeviceStatusChecker::Announce(DeviceInfo& device, bool input, bool present)
{
    // Status kConnected (0) when present, kDisconnected (1) otherwise.
    const ConstRCPtr<LRefCountedObject> argument(new LMidiDeviceConnectionStatusChangedNotification(
        device.name, present ? LMidiDeviceConnectionStatusChangedNotification::kConnected
                             : LMidiDeviceConnectionStatusChangedNotification::kDisconnected));
    const ConstRCPtr<LNotification> notification = LNotification::Create(
        input ? kNidMidiInputDeviceConnectionStatusChanged : kNidMidiOutputDeviceConnectionStatusChanged, argument);
    // The news is posted before connected changes and before the state lock is taken, so a query
    // during a post still sees the old state.
    if (const RCPtr<LNotificationCenter> centre = GetDefaultNotificationCenter())
        centre->PostNotification(notification);
    MutexLock state(m_stateLock);
    device.connected = present;
}

bool LMidiDeviceStatusChecker::Check(Array<DeviceInfo>& devices, bool input, bool& announced)
{
    bool allConnected = true;
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i)
    {
        // The reference into the array stays valid through the pass, because SetInputDevices and
        // SetOutputDevices wait for m_lock.
        DeviceInfo& device = *devices.GetAt(i);
        // A port kept from an earlier test is still held through this one, so the test finds
        // it open instead of opening the device again; one whose device went is dead.
        RCPtr<LRefCountedObject> port = input ? TestInput(device.name) : TestOutput(device.name);
        const bool present = port != nullptr;
        bool came = false;
        // Asked after the probe: it is the probe that finds a held port dead.
        if (m_comm && m_comm->TakeDeviceLoss(device.name, input) && device.connected)
        {
            Announce(device, input, false);
            announced = true;
        }
        if (present != device.connected)
        {
            Announce(device, input, present);
            announced = true;
            came = present;
        }
        // A device that stayed connected keeps whatever port found already holds.
        if (came || !device.connected)
        {
            // Kept when it came, let go of (dead) when it went: after the lock, as a port that
            // nobody else holds closes then.
            MutexLock state(m_stateLock);
            // The previous found ends up in port and is released at the end of this iteration,
            // outside the state lock; when the device is absent, found becomes null.
            std::swap(device.found, port);
        }
        // Decided after the announcements, so it matches the state the passes announced.
        if (!device.connected)
            allConnected = false;
    }
    return allConnected;
}

} // namespace QK
