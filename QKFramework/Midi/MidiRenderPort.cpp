/*
 * Drives one MIDI output device through a shared connection opened by the owner's backend. The
 * connection is swapped under m_connectionLock, and each send takes its own reference, so Close or
 * a reopen does not pull the device from under a send. Send splits short messages, packed into one
 * 32-bit word, from long ones passed as bytes, and a traffic light keeps long sends apart.
 */
#include "QKFramework/Midi/MidiRenderPort.h"

#include "QKFramework/Midi/MidiComm.h"
#include "QKFramework/Midi/MidiDeviceNames.h"

namespace QK
{

LMidiRenderPort::LMidiRenderPort(const WString& name, LMidiComm* owner) : m_portName(name), m_owner(owner)
{
    // Green at the start, so the first send does not wait.
    m_idle.SetGreen();
}

LMidiRenderPort::~LMidiRenderPort()
{
    Close();
}

QKRESULT LMidiRenderPort::ReleaseInternalReferences()
{
    return m_owner->RemoveRenderPort(this);
}

std::shared_ptr<IMidiOutputConnection> LMidiRenderPort::GetConnection() const
{
    MutexLock lock(m_connectionLock);
    return m_connection;
}

QKRESULT LMidiRenderPort::SearchAndOpen(const std::vector<std::string>& productNames)
{
    // Closing first means a failed search leaves the port with no connection.
    Close();
    const std::int32_t index = FindMidiDevice(productNames, m_portName);
    if (index < 0)
        return kMidiNotFound;
    std::unique_ptr<IMidiOutputConnection> connection;
    const QKRESULT result = m_owner->GetBackend().OpenOutput(static_cast<std::size_t>(index), connection);
    // A backend that answers success but no connection yields kMidiError.
    if (result != kMidiOk || !connection)
        return result != kMidiOk ? result : kMidiError;
    m_deviceName = WString(productNames[static_cast<std::size_t>(index)].c_str());
    MutexLock lock(m_connectionLock);
    m_connection = std::move(connection);
    return kMidiOk;
}

void LMidiRenderPort::Close()
{
    std::shared_ptr<IMidiOutputConnection> closing;
    {
        MutexLock lock(m_connectionLock);
        // The old connection is moved out under the lock and released after it, so closing the
        // device never holds m_connectionLock.
        closing.swap(m_connection);
    }
    // A send in progress keeps its own reference; the device closes when it ends.
}

bool LMidiRenderPort::IsAlive() const
{
    const std::shared_ptr<IMidiOutputConnection> connection = GetConnection();
    return connection && connection->IsAlive();
}

QKRESULT LMidiRenderPort::Send(const std::uint8_t* bytes, std::uint32_t count, MidiSendFate* fate)
{
    MidiSendFate unused = MidiSendFate::NotSent;
    MidiSendFate& outcome = fate ? *fate : unused;
    // Reset first, so every early return reports NotSent.
    outcome = MidiSendFate::NotSent;

    // Whatever this wait answers, the send goes on: the light only keeps long messages
    // apart while they can be.
    m_idle.Wait(kMidiSendTimeoutMs);

    const std::shared_ptr<IMidiOutputConnection> connection = GetConnection();
    // Relies on count being at least 1, as callers ensure.
    const std::uint8_t first = bytes[0];
    // A status byte other than F0 or F7 takes the short path; a data byte (below 0x80), F0 or F7
    // goes out as a long message.
    if (first >= 0x80 && first != 0xF0 && first != 0xF7)
    {
        const std::size_t length = MidiShortMessageLength(first);
        if (count < length)
            return QK_E_INVALIDARG;
        if (!connection)
            return QK_E_FAIL;
        std::uint32_t message = 0;
        // First byte lowest: 90 3C 7F packs to 0x007F3C90. At most four bytes are packed, whatever
        // count is.
        for (std::uint32_t i = 0; i < count && i < 4; ++i)
            message |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        outcome = MidiSendFateOf(connection->SendShort(message));
        // Answers the status's length, not count: five bytes after a three-byte status answer 3.
        return outcome == MidiSendFate::Sent ? static_cast<QKRESULT>(length) : QK_E_FAIL;
    }

    if (!connection)
        return QK_E_FAIL;
    struct InFlight
    {
        TrafficLight& light;
        explicit InFlight(TrafficLight& l) : light(l) { light.SetRed(); }
        ~InFlight() { light.SetGreen(); }
    } inFlight(m_idle);
    outcome = MidiSendFateOf(connection->SendLong(bytes, count));
    return outcome == MidiSendFate::Sent ? static_cast<QKRESULT>(count) : QK_E_FAIL;
}

} // namespace QK
