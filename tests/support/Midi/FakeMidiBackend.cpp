/*
 * A scripted MIDI back end whose whole state lives in one Core, shared by the back end and each
 * connection it opens, so connections may outlive it. Devices are never erased. Removal clears
 * present, and a replug raises generation. Each connection records the generation it was opened
 * in, and Reaches compares that record with the device, which decides whether the connection is
 * alive, whether its sends go out and whether its input receives. Sends, listings and deliveries
 * gather their work under the core's mutex, then call the responder, list hook or sinks with that
 * lock released; each input's deliveries are serialized by its own lock.
 */
#include "tests/support/Midi/FakeMidiBackend.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace QK::TestSupport
{

namespace
{

// One device slot. It stays in Core::devices after removal, so Find still resolves its id and ids
// are never reused.
struct Device
{
    FakeMidiBackend::DeviceId id = 0;
    MidiDirection direction = MidiDirection::Input;
    std::string name;
    bool present = true;
    int generation = 0; // counts the replugs; a connection lives in the one it was opened in
    QKRESULT openResult = kMidiOk;
    QKRESULT sendResult = kMidiOk;
    // Counts successful opens only: a scripted open failure returns before the increment.
    int opens = 0;
    // One-shot: the send it stalls clears it.
    bool stallNext = false;
    // A send that stalled, with the replug generation of the connection it went to.
    std::optional<std::pair<int, FakeMidiBackend::SentMessage>> stalled;
};

// One open input. Deliveries hold its own lock, not the back end's, so that a sink may call
// back into the back end.
struct InputState
{
    InputState(FakeMidiBackend::DeviceId d, int g, IMidiInputSink& s) : device(d), generation(g), sink(s) {}

    const FakeMidiBackend::DeviceId device;
    const int generation;
    IMidiInputSink& sink;
    // Held while a sink runs, so Stop and the destructor wait for a delivery in progress on
    // another thread. It is recursive so a sink that delivers again, or calls Stop, on the same
    // thread does not deadlock.
    std::recursive_mutex delivery;
    bool started = false; // under delivery (read under the core's lock too, see IsStarted)
    bool closed = false;  // under delivery
};

} // namespace

struct FakeMidiBackend::Core
{
    mutable std::mutex mutex;
    std::vector<Device> devices; // in list order, removed ones kept with present false
    DeviceId nextId = 1;
    std::vector<std::shared_ptr<InputState>> inputs;
    // Duplicates are expected when one device has several outputs open; each connection's
    // destructor erases just one entry.
    std::vector<DeviceId> outputs; // one entry per open output connection
    std::vector<SentMessage> sent;
    Responder responder;
    ListHook listHook;
    int listCount = 0;
    bool systemLost = false;

    // Linear search returning a pointer into devices. AddDevice's push_back can move the elements,
    // so use the pointer only under the lock it was found in.
    Device* Find(DeviceId id)
    {
        const auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
        return it == devices.end() ? nullptr : &*it;
    }

    // Under mutex.
    bool Reaches(DeviceId id, int generation)
    {
        const Device* device = Find(id);
        // Example: a connection opened at generation 0, then ReplugDevice sets 1; 1 != 0, so the
        // connection is dead though the device is still present.
        return device && device->present && device->generation == generation && !systemLost;
    }

    bool IsAlive(DeviceId id, int generation)
    {
        // Takes the non-recursive mutex, so it must not be called with that mutex held; use
        // Reaches there.
        std::lock_guard lock(mutex);
        return Reaches(id, generation);
    }

    // The device at index of the present ones of a direction.
    Device* AtIndex(MidiDirection direction, std::size_t index)
    {
        // The index counts only present devices of the direction, in list order, as ListDevices
        // shows them. Example: inputs A (removed), B, C: index 0 gives B and 1 gives C. The
        // short-circuit decrements index only on matching devices.
        for (Device& device : devices)
        {
            if (device.present && device.direction == direction && index-- == 0)
                return &device;
        }
        return nullptr;
    }

    // Under mutex: the device's stalled send goes out, when its connection still reaches the
    // device; answers whether it did, with the message in out.
    bool SendStalled(Device& device, SentMessage& out)
    {
        // The slot is cleared either way, so a stalled send whose connection has died is dropped,
        // not kept.
        std::optional<std::pair<int, SentMessage>> stalled = std::exchange(device.stalled, std::nullopt);
        // Checked against the generation the stalled send was made in, not the sending
        // connection's: after a replug the old connection's stalled send never goes out.
        if (!stalled || !Reaches(device.id, stalled->first))
            return false;
        out = std::move(stalled->second);
        sent.push_back(out);
        return true;
    }

    // A dead connection returns kMidiError before anything changes. Otherwise an earlier stalled
    // send goes out first, even when this send then fails through sendResult or stalls itself.
    QKRESULT Send(DeviceId id, int generation, bool isLong, const std::uint8_t* bytes, std::size_t count)
    {
        std::vector<SentMessage> gone; // what went out, in order, for the responder
        QKRESULT result = kMidiOk;
        Responder responder;
        {
            std::lock_guard lock(mutex);
            Device* device = Find(id);
            if (!Reaches(id, generation))
                return kMidiError;
            // The stalled send ahead of this one finishes first.
            SentMessage earlier;
            if (SendStalled(*device, earlier))
                gone.push_back(std::move(earlier));
            // The bytes are copied here, so the caller's buffer may be reused once Send returns.
            SentMessage message{id, device->name, isLong, std::vector<std::uint8_t>(bytes, bytes + count)};
            if (device->stallNext)
            {
                device->stallNext = false;
                // The slot is empty here because SendStalled cleared it above, so at most one send
                // per device is ever stalled.
                device->stalled.emplace(generation, std::move(message));
                result = kMidiStillPlaying;
            }
            else if (device->sendResult != kMidiOk)
                result = device->sendResult;
            else
            {
                sent.push_back(message);
                gone.push_back(std::move(message));
            }
            // Copied under the lock and called after it is released, so the responder may call
            // back into the back end, for example to deliver a reply, without deadlocking.
            responder = this->responder;
        }
        if (responder)
            for (const SentMessage& message : gone)
                responder(message);
        return result;
    }

    template <typename Deliver>
    bool DeliverTo(DeviceId id, Deliver deliver)
    {
        // Holding the shared_ptrs keeps each InputState alive even if its connection is destroyed
        // during the delivery.
        std::vector<std::shared_ptr<InputState>> targets;
        {
            std::lock_guard lock(mutex);
            for (const std::shared_ptr<InputState>& input : inputs)
            {
                if (input->device == id && Reaches(id, input->generation))
                    targets.push_back(input);
            }
        }
        bool taken = false;
        for (const std::shared_ptr<InputState>& input : targets)
        {
            std::lock_guard lock(input->delivery);
            // Liveness was checked at the snapshot. A destructor that got the delivery lock first
            // has set closed, so a destroyed connection gets nothing.
            if (input->started && !input->closed)
            {
                deliver(input->sink);
                taken = true;
            }
        }
        return taken;
    }
};

namespace
{

class FakeInputConnection final : public IMidiInputConnection
{
public:
    FakeInputConnection(std::shared_ptr<FakeMidiBackend::Core> core, std::shared_ptr<InputState> state)
        : m_core(std::move(core)), m_state(std::move(state))
    {
    }

    // The flags are set under the delivery lock first, which waits out a delivery in progress. The
    // core's list is changed only afterwards, so the two locks are never held together.
    ~FakeInputConnection() override
    {
        {
            std::lock_guard lock(m_state->delivery);
            m_state->started = false;
            m_state->closed = true;
        }
        std::lock_guard lock(m_core->mutex);
        // Removes by pointer identity, only this connection's state.
        std::erase(m_core->inputs, m_state);
    }

    QKRESULT Start() override
    {
        std::lock_guard lock(m_state->delivery);
        m_state->started = true;
        return kMidiOk;
    }

    QKRESULT Stop() override
    {
        std::lock_guard lock(m_state->delivery);
        m_state->started = false;
        return kMidiOk;
    }

    // Dead after a replug, a removal or LoseSystem, because the generation is fixed at open.
    bool IsAlive() override { return m_core->IsAlive(m_state->device, m_state->generation); }

private:
    const std::shared_ptr<FakeMidiBackend::Core> m_core;
    const std::shared_ptr<InputState> m_state;
};

class FakeOutputConnection final : public IMidiOutputConnection
{
public:
    FakeOutputConnection(std::shared_ptr<FakeMidiBackend::Core> core, FakeMidiBackend::DeviceId device, int generation)
        : m_core(std::move(core)), m_device(device), m_generation(generation)
    {
    }

    ~FakeOutputConnection() override
    {
        std::lock_guard lock(m_core->mutex);
        const auto it = std::find(m_core->outputs.begin(), m_core->outputs.end(), m_device);
        if (it != m_core->outputs.end())
            m_core->outputs.erase(it);
    }

    QKRESULT SendShort(std::uint32_t message) override
    {
        // The message is packed with the status in the low byte: 0x00403C90 gives bytes 0x90,
        // 0x3C, 0x40.
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                                       static_cast<std::uint8_t>(message >> 16)};
        // A data byte, 0xF0 or 0xF7 as status is refused before it reaches the core.
        if (bytes[0] < 0x80 || bytes[0] == 0xF0 || bytes[0] == 0xF7)
            return kMidiInvalidParameter;
        // Only as many bytes as the status needs are sent and recorded; the rest of the packed
        // word is ignored.
        return m_core->Send(m_device, m_generation, false, bytes, MidiShortMessageLength(bytes[0]));
    }

    QKRESULT SendLong(const std::uint8_t* bytes, std::size_t count) override
    {
        // A null or empty buffer is refused before reaching the core, so nothing is recorded.
        if (!bytes || count == 0)
            return kMidiInvalidParameter;
        return m_core->Send(m_device, m_generation, true, bytes, count);
    }

    bool IsAlive() override { return m_core->IsAlive(m_device, m_generation); }

private:
    const std::shared_ptr<FakeMidiBackend::Core> m_core;
    const FakeMidiBackend::DeviceId m_device;
    const int m_generation;
};

} // namespace

FakeMidiBackend::FakeMidiBackend() : m_core(std::make_shared<Core>()) {}

FakeMidiBackend::~FakeMidiBackend() = default;

FakeMidiBackend::DeviceId FakeMidiBackend::AddDevice(MidiDirection direction, const std::string& name)
{
    std::lock_guard lock(m_core->mutex);
    Device device;
    // The counter only grows, so a device added again under an old name gets a new id and old
    // connections stay dead.
    device.id = m_core->nextId++;
    device.direction = direction;
    device.name = name;
    m_core->devices.push_back(device);
    return device.id;
}

bool FakeMidiBackend::RemoveDevice(DeviceId id)
{
    std::lock_guard lock(m_core->mutex);
    Device* device = m_core->Find(id);
    // A second removal of the same device answers false.
    if (!device || !device->present)
        return false;
    device->present = false;
    return true;
}

bool FakeMidiBackend::ReplugDevice(DeviceId id)
{
    std::lock_guard lock(m_core->mutex);
    Device* device = m_core->Find(id);
    if (!device || !device->present)
        return false;
    // Listings and opens are unchanged, but each connection recording the older generation now
    // fails Reaches.
    ++device->generation;
    return true;
}

void FakeMidiBackend::SetOpenResult(DeviceId id, QKRESULT result)
{
    std::lock_guard lock(m_core->mutex);
    // An unknown id is ignored without a result.
    if (Device* device = m_core->Find(id))
        device->openResult = result;
}

void FakeMidiBackend::SetSendResult(DeviceId id, QKRESULT result)
{
    std::lock_guard lock(m_core->mutex);
    if (Device* device = m_core->Find(id))
        device->sendResult = result;
}

void FakeMidiBackend::StallNextSend(DeviceId id)
{
    std::lock_guard lock(m_core->mutex);
    if (Device* device = m_core->Find(id))
        device->stallNext = true;
}

bool FakeMidiBackend::ReleaseStalledSend(DeviceId id)
{
    SentMessage message;
    Responder responder;
    {
        std::lock_guard lock(m_core->mutex);
        Device* device = m_core->Find(id);
        // False when nothing is stalled or its connection is dead; SendStalled has already dropped
        // it in the latter case.
        if (!device || !m_core->SendStalled(*device, message))
            return false;
        responder = m_core->responder;
    }
    // Called with no lock held, as in Core::Send.
    if (responder)
        responder(message);
    return true;
}

void FakeMidiBackend::LoseSystem()
{
    std::lock_guard lock(m_core->mutex);
    // There is no way back: from here Reaches fails for every connection, old or new.
    m_core->systemLost = true;
}

bool FakeMidiBackend::IsSystemLost()
{
    std::lock_guard lock(m_core->mutex);
    return m_core->systemLost;
}

bool FakeMidiBackend::DeliverShort(DeviceId device, std::uint32_t message, std::uint32_t timeMs)
{
    return m_core->DeliverTo(device, [&](IMidiInputSink& sink) { sink.OnMidiShortMessage(message, timeMs); });
}

bool FakeMidiBackend::DeliverSysExChunk(DeviceId device, const std::vector<std::uint8_t>& bytes, bool complete)
{
    return m_core->DeliverTo(device,
                             [&](IMidiInputSink& sink) { sink.OnMidiSysExChunk(bytes.data(), bytes.size(), complete); });
}

bool FakeMidiBackend::DeliverMessage(DeviceId device, const std::vector<std::uint8_t>& message, std::uint32_t timeMs)
{
    return m_core->DeliverTo(device,
                             [&](IMidiInputSink& sink) { DeliverMidiMessage(sink, message.data(), message.size(), timeMs); });
}

std::vector<FakeMidiBackend::SentMessage> FakeMidiBackend::GetSent() const
{
    std::lock_guard lock(m_core->mutex);
    // A copy, so the caller may read it while sends go on.
    return m_core->sent;
}

void FakeMidiBackend::ClearSent()
{
    std::lock_guard lock(m_core->mutex);
    m_core->sent.clear();
}

void FakeMidiBackend::SetResponder(Responder responder)
{
    std::lock_guard lock(m_core->mutex);
    m_core->responder = std::move(responder);
}

int FakeMidiBackend::GetListCount() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->listCount;
}

int FakeMidiBackend::GetOpenCount(DeviceId id) const
{
    std::lock_guard lock(m_core->mutex);
    const Device* device = m_core->Find(id);
    return device ? device->opens : 0;
}

int FakeMidiBackend::GetOpenConnectionCount(DeviceId id) const
{
    std::lock_guard lock(m_core->mutex);
    // Counts every connection not yet destroyed, dead ones included.
    const auto inputs = std::count_if(m_core->inputs.begin(), m_core->inputs.end(),
                                      [&](const std::shared_ptr<InputState>& input) { return input->device == id; });
    const auto outputs = std::count(m_core->outputs.begin(), m_core->outputs.end(), id);
    return static_cast<int>(inputs + outputs);
}

bool FakeMidiBackend::IsStarted(DeviceId id) const
{
    std::vector<std::shared_ptr<InputState>> inputs;
    {
        std::lock_guard lock(m_core->mutex);
        // Copies the list and takes each input's delivery lock only after releasing the core's
        // mutex, so it never holds both.
        inputs = m_core->inputs;
    }
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const std::shared_ptr<InputState>& input)
                       {
                           std::lock_guard lock(input->delivery);
                           return input->device == id && input->started;
                       });
}

void FakeMidiBackend::SetListHook(ListHook hook)
{
    std::lock_guard lock(m_core->mutex);
    m_core->listHook = std::move(hook);
}

std::vector<std::string> FakeMidiBackend::ListDevices(MidiDirection direction)
{
    ListHook hook;
    {
        std::lock_guard lock(m_core->mutex);
        // Copied, then called without the lock so the hook may block or call back into the back
        // end.
        hook = m_core->listHook;
    }
    if (hook)
        hook(direction);
    std::lock_guard lock(m_core->mutex);
    // Counted after the hook returns, so a blocked listing is not counted yet.
    ++m_core->listCount;
    std::vector<std::string> names;
    for (const Device& device : m_core->devices)
    {
        if (device.present && device.direction == direction)
            names.push_back(device.name);
    }
    return names;
}

QKRESULT FakeMidiBackend::OpenInput(std::size_t index, IMidiInputSink& sink,
                                    std::unique_ptr<IMidiInputConnection>& connection)
{
    // Emptied first so the caller's slot holds nothing after any failure.
    connection.reset();
    std::lock_guard lock(m_core->mutex);
    Device* device = m_core->AtIndex(MidiDirection::Input, index);
    if (!device)
        return kMidiNotFound;
    // A scripted open failure returns before opens or the connection lists change.
    if (device->openResult != kMidiOk)
        return device->openResult;
    ++device->opens;
    // The state records the device's current generation; a later replug kills this connection.
    auto state = std::make_shared<InputState>(device->id, device->generation, sink);
    m_core->inputs.push_back(state);
    connection = std::make_unique<FakeInputConnection>(m_core, std::move(state));
    return kMidiOk;
}

QKRESULT FakeMidiBackend::OpenOutput(std::size_t index, std::unique_ptr<IMidiOutputConnection>& connection)
{
    connection.reset();
    std::lock_guard lock(m_core->mutex);
    Device* device = m_core->AtIndex(MidiDirection::Output, index);
    if (!device)
        return kMidiNotFound;
    if (device->openResult != kMidiOk)
        return device->openResult;
    ++device->opens;
    m_core->outputs.push_back(device->id);
    connection = std::make_unique<FakeOutputConnection>(m_core, device->id, device->generation);
    return kMidiOk;
}

} // namespace QK::TestSupport
