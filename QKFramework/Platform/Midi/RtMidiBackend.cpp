// Sections: RtMidi errors; the program's own connections; one RtMidi object; the enumerator;
// the input connection; the output connection; the back end.
#include "QKFramework/Platform/Midi/RtMidiBackend.h"

#include "QKFramework/Platform/Core/UniqueHandle.h"
#include "QKFramework/Platform/Midi/JackLibrary.h"
#include "QKFramework/Platform/Midi/MidiSendWorker.h"
#include "QKFramework/Platform/Midi/OutsideSignalsBlocked.h"
#include "QKFramework/Platform/Midi/OwnConnectionWatch.h"
#include "QKFramework/Platform/Midi/UnseenSyncScope.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace QK
{

namespace
{

const char kInputPortName[] = "MIDI In";
const char kOutputPortName[] = "MIDI Out";
// How long an open looks for its own connection to the device, with the enumerator's lock
// free between looks: a JACK server shows a new connection at its next cycle, which takes up
// to 2 periods of the largest buffers desktops use; a server that runs later than that leaves
// it to later looks.
constexpr auto kOpenLookTime = std::chrono::milliseconds(200);
constexpr auto kOpenLookStep = std::chrono::milliseconds(5);
// How long after an open a JACK server has surely shown it, once it has run two cycles since:
// an asynchronous server holds a new connection back while a client is late with its cycle,
// until the server's client time-out (jackd's default: 500 ms) has passed.
constexpr auto kJackShowTime = std::chrono::milliseconds(1000);

std::ostream& MidiLog()
{
    return DebugLog::Get().GetNarrowOutput() << "MIDI: ";
}

RtMidi::Api ToRtMidiApi(MidiSystem system)
{
    return system == MidiSystem::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// ---- RtMidi errors --------------------------------------------------------------------

// Counts what RtMidi reports through its error callback. Once a callback is set, RtMidi
// neither prints nor throws, so every call is judged by whether the count moved. The
// callback can come on RtMidi's own threads.
class ErrorCounter
{
public:
    void Attach(RtMidi& object) { object.setErrorCallback(&ErrorCounter::OnError, this); }
    int Count() const { return m_count.load(); }

private:
    static void OnError(RtMidiError::Type type, const std::string&, void* user)
    {
        if (type != RtMidiError::DEBUG_WARNING)
            static_cast<ErrorCounter*>(user)->m_count.fetch_add(1);
    }

    std::atomic<int> m_count{0};
};

// ---- The program's own connections ----------------------------------------------------

// How far a MIDI system had got at a moment (the end of an open).
struct SystemMark
{
    std::uint32_t frames = 0; // JACK: the frame time at the start of the server's cycle
    std::chrono::steady_clock::time_point time;
};

// Which of the program's own ports are connected to a port of the MIDI system now. A port
// that went takes its connections with it, also when a port of the same name comes back at
// once, so this tells whether a connection still reaches its device where a listing cannot.
// Called under the enumerator's mutex.
class ConnectionProbe
{
public:
    virtual ~ConnectionProbe() = default;

    // How far the system has got now.
    virtual SystemMark Mark() = 0;
    // Whether what the system shows now includes everything done before mark was taken.
    virtual bool HasShownAllSince(const SystemMark& mark) = 0;

    // The program's own ports connected to port (RtMidi's name of a device of direction), as
    // the system names them; empty when there are none or port has gone.
    virtual std::vector<std::string> OwnPeers(MidiDirection direction, const std::string& port) = 0;
    // Whether a port of that name (and, on ALSA, address) is there now.
    virtual bool Exists(const std::string& port) = 0;
};

// JACK: the connections of the device's port, read through the client that watches the server
// (JACK keeps them in memory it shares with its clients: no server round trip).
class JackConnectionProbe final : public ConnectionProbe
{
public:
    JackConnectionProbe(jack_client_t* client, std::string clientName)
        : m_client(client), m_clientName(std::move(clientName))
    {
    }

    // The frame time at the start of the server's current cycle (libjack reads it from the
    // server's shared memory on any thread): it stands still while a client holds the cycle up.
    SystemMark Mark() override { return {jack_last_frame_time(m_client), std::chrono::steady_clock::now()}; }

    // JACK's clients read the connections as the server's last cycle left them: a change made
    // during a cycle shows from the next one on. So once two cycles have begun since the mark
    // (two periods of frames, the counter wrapping), a synchronous server shows it; an
    // asynchronous one may have held it back for a late client until its time-out.
    bool HasShownAllSince(const SystemMark& mark) override
    {
        const std::uint32_t cycles = jack_last_frame_time(m_client) - mark.frames;
        return cycles >= 2 * static_cast<std::uint32_t>(jack_get_buffer_size(m_client)) &&
               std::chrono::steady_clock::now() - mark.time >= kJackShowTime;
    }

    // The connections come as the server's last cycle left them, each end named as the port
    // that has its number now: one that went since is still shown, and one registered since
    // under a number set free shows its predecessor's, until the next cycle. Only a port of
    // the program's that is there and faces the device (an input for an input) counts.
    std::vector<std::string> OwnPeers(MidiDirection direction, const std::string& port) override
    {
        std::vector<std::string> peers;
        jack_port_t* device = jack_port_by_name(m_client, port.c_str());
        if (!device)
            return peers;
        const char** connected = jack_port_get_all_connections(m_client, device);
        if (!connected)
            return peers;
        const int facing = direction == MidiDirection::Input ? JackPortIsInput : JackPortIsOutput;
        for (const char** name = connected; *name; ++name)
        {
            jack_port_t* own = IsOwnMidiPort(*name, m_clientName) ? jack_port_by_name(m_client, *name) : nullptr;
            if (own && (jack_port_flags(own) & facing))
                peers.emplace_back(*name);
        }
        jack_free(connected);
        return peers;
    }

    bool Exists(const std::string& port) override { return jack_port_by_name(m_client, port.c_str()) != nullptr; }

private:
    jack_client_t* const m_client;
    const std::string m_clientName;
};

struct AlsaSequencerTraits
{
    using Handle = snd_seq_t*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { snd_seq_close(handle); }
};

struct AlsaSubscriptionQueryTraits
{
    using Handle = snd_seq_query_subscribe_t*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { snd_seq_query_subscribe_free(handle); }
};

struct AlsaPortInfoTraits
{
    using Handle = snd_seq_port_info_t*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { snd_seq_port_info_free(handle); }
};

struct AlsaClientInfoTraits
{
    using Handle = snd_seq_client_info_t*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { snd_seq_client_info_free(handle); }
};

// The ALSA sequencer: the subscriptions of the device's port, asked through a sequencer client
// of the back end's own (RtMidi keeps its handles to itself). It has no ports. A device that
// went takes its subscriptions with it, even when a new one gets the same address.
class AlsaConnectionProbe final : public ConnectionProbe
{
public:
    // The sequencer shows a subscription as soon as the call that made it returns.
    SystemMark Mark() override { return {}; }
    bool HasShownAllSince(const SystemMark&) override { return true; }

    // Null when the sequencer cannot be opened.
    static std::unique_ptr<AlsaConnectionProbe> Open(const std::string& clientName)
    {
        snd_seq_t* sequencer = nullptr;
        if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
            return nullptr;
        UniqueHandle<AlsaSequencerTraits> held(sequencer);
        snd_seq_set_client_name(sequencer, clientName.c_str());
        return std::unique_ptr<AlsaConnectionProbe>(new AlsaConnectionProbe(std::move(held), clientName));
    }

    std::vector<std::string> OwnPeers(MidiDirection direction, const std::string& port) override
    {
        std::vector<std::string> peers;
        snd_seq_addr_t root{};
        int client = 0;
        int portId = 0;
        if (!ParseAlsaPortAddress(port, client, portId))
            return peers;
        root.client = static_cast<unsigned char>(client);
        root.port = static_cast<unsigned char>(portId);

        snd_seq_query_subscribe_t* rawQuery = nullptr;
        snd_seq_client_info_t* rawInfo = nullptr;
        if (snd_seq_query_subscribe_malloc(&rawQuery) < 0)
            return peers;
        const UniqueHandle<AlsaSubscriptionQueryTraits> query(rawQuery);
        if (snd_seq_client_info_malloc(&rawInfo) < 0)
            return peers;
        const UniqueHandle<AlsaClientInfoTraits> info(rawInfo);

        // An input reads from the device's port (it sends to us); an output writes to it.
        snd_seq_query_subscribe_set_root(rawQuery, &root);
        snd_seq_query_subscribe_set_type(rawQuery, direction == MidiDirection::Input ? SND_SEQ_QUERY_SUBS_READ
                                                                                     : SND_SEQ_QUERY_SUBS_WRITE);
        snd_seq_query_subscribe_set_index(rawQuery, 0);
        // Fails once the index passes the last subscription, and at once for a port that went.
        while (snd_seq_query_port_subscribers(m_sequencer.Get(), rawQuery) >= 0)
        {
            const snd_seq_addr_t* peer = snd_seq_query_subscribe_get_addr(rawQuery);
            if (peer && snd_seq_get_any_client_info(m_sequencer.Get(), peer->client, rawInfo) >= 0)
            {
                const char* name = snd_seq_client_info_get_name(rawInfo);
                if (name && m_clientName == name)
                    peers.push_back(std::to_string(peer->client) + ":" + std::to_string(peer->port));
            }
            snd_seq_query_subscribe_set_index(rawQuery, snd_seq_query_subscribe_get_index(rawQuery) + 1);
        }
        return peers;
    }

    bool Exists(const std::string& port) override
    {
        int client = 0;
        int portId = 0;
        snd_seq_port_info_t* rawInfo = nullptr;
        if (!ParseAlsaPortAddress(port, client, portId) || snd_seq_port_info_malloc(&rawInfo) < 0)
            return false;
        const UniqueHandle<AlsaPortInfoTraits> info(rawInfo);
        return snd_seq_get_any_port_info(m_sequencer.Get(), client, portId, rawInfo) >= 0;
    }

private:
    AlsaConnectionProbe(UniqueHandle<AlsaSequencerTraits> sequencer, std::string clientName)
        : m_sequencer(std::move(sequencer)), m_clientName(std::move(clientName))
    {
    }

    const UniqueHandle<AlsaSequencerTraits> m_sequencer;
    const std::string m_clientName;
};

// ---- One RtMidi object ----------------------------------------------------------------

// Makes an RtMidi object on system with its errors counted; null when RtMidi fails to.
template <typename RtMidiObject>
std::unique_ptr<RtMidiObject> MakeRtMidi(MidiSystem system, const std::string& clientName, ErrorCounter& errors)
{
    // RtMidi's JACK object opens a client of libjack's with the server name as it stands.
    if (system == MidiSystem::Jack && !IsJackServerNameUsable())
        return nullptr;
    try
    {
        const OutsideSignalsBlocked blocked;
        auto object = std::make_unique<RtMidiObject>(ToRtMidiApi(system), clientName);
        // RtMidi falls back to another compiled system when the one asked for is missing.
        if (object->getCurrentApi() != ToRtMidiApi(system))
            return nullptr;
        errors.Attach(*object);
        return object;
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

// The index under which object lists port now, or -1.
long FindRtMidiPort(RtMidi& object, const std::string& port)
{
    const unsigned int count = object.getPortCount();
    for (unsigned int i = 0; i < count; ++i)
    {
        if (object.getPortName(i) == port)
            return static_cast<long>(i);
    }
    return -1;
}

// An RtMidi input object (a client of the MIDI system) and the delivery to the sink of the
// connection that has its port open. The callback stays set for the object's life; it
// delivers only while a sink is attached and started.
struct InputClient
{
    ErrorCounter errors;
    std::recursive_mutex delivery; // held by every delivery; Stop takes it to wait for one
    IMidiInputSink* sink = nullptr;
    bool started = false;
    std::chrono::steady_clock::time_point startTime;
    std::unique_ptr<RtMidiIn> object; // last: it goes first

    bool Make(MidiSystem system, const std::string& clientName)
    {
        object = MakeRtMidi<RtMidiIn>(system, clientName, errors);
        if (!object)
            return false;
        object->ignoreTypes(false, false, false);
        object->setCallback(&InputClient::OnMessage, this);
        return true;
    }

    // RtMidi's thread.
    static void OnMessage(double, std::vector<unsigned char>* message, void* user)
    {
        auto* self = static_cast<InputClient*>(user);
        if (!message || message->empty())
            return;
        std::lock_guard lock(self->delivery);
        if (!self->started || !self->sink)
            return;
        const auto elapsed = std::chrono::steady_clock::now() - self->startTime;
        const auto timeMs =
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        try
        {
            DeliverMidiMessage(*self->sink, message->data(), message->size(), timeMs);
        }
        catch (...)
        {
            // Nothing may leave a MIDI system thread.
        }
    }
};

// An RtMidi output object, shared with the send worker of the connection that has its port
// open, so that it outlives a send that does not finish.
struct OutputClient
{
    ErrorCounter errors;
    std::unique_ptr<RtMidiOut> object;

    bool Make(MidiSystem system, const std::string& clientName)
    {
        object = MakeRtMidi<RtMidiOut>(system, clientName, errors);
        return object != nullptr;
    }
};

// Whether client's RtMidi object holds its client of the MIDI system. RtMidi's JACK object
// without one only warns, at every call, and opens one again at each: a listing through it
// would open clients behind the back end's back.
template <class Client> bool HasItsClient(Client& client)
{
    const int before = client.errors.Count();
    client.object->getPortCount();
    return client.errors.Count() == before;
}

// ---- The enumerator -------------------------------------------------------------------

// What a connection was opened on, and what is known of the program's own port that the open
// connected to it. The back end makes it for the open; the rest is the enumerator's, under
// its mutex.
struct PortWatch
{
    PortWatch(MidiDirection d, std::string p) : direction(d), port(std::move(p)) {}

    const MidiDirection direction;
    const std::string port;
    OwnConnectionWatch own;
    SystemMark openedAt; // how far the system had got when the open had made its connection
    // The last look's answer, for a liveness question asked while the JACK library is held by
    // an open or a close.
    std::atomic<bool> lastAlive{true};
};

// One input and one output client, made with the back end, serve every listing and
// liveness query, and each also carries the first connection of its direction: a MIDI
// system sees two clients of the program, not one per listing or connection. A further
// connection of a direction while that one is open gets a client of its own.
//
// On JACK every client is one of the back end's JackClientSet, and every call into libjack is
// made through it: once the set is lost, the enumerator lists nothing, opens nothing and
// closes nothing, and its connections are dead.
class Enumerator
{
public:
    struct Port
    {
        std::string port;    // RtMidi's name: the identity of the device
        std::string product; // the name the port classes see
    };

    Enumerator(MidiSystem system, std::string clientName) : m_system(system), m_clientName(std::move(clientName))
    {
    }
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;

    // False when the system cannot be reached.
    bool Connect()
    {
        if (m_system == MidiSystem::Jack)
        {
            if (!(m_set = JackClientSet::Open(m_clientName)))
                return false;
            m_probe = std::make_unique<JackConnectionProbe>(m_set->Watch(), m_clientName);
        }
        else if (!(m_probe = AlsaConnectionProbe::Open(m_clientName)))
            return false;
        return (m_input = MakeClient<InputClient>()) && (m_output = MakeClient<OutputClient>());
    }

    MidiSystem System() const { return m_system; }
    const std::string& ClientName() const { return m_clientName; }
    // The JACK server that the clients were made on has ended, or libjack has freed them.
    bool IsSystemLost() const { return m_set && m_set->IsLost(); }

    // On JACK, the server is asked first whether it still runs: a server that has gone shows
    // its last ports to its clients until they hear of its end, which may come late or never.
    std::vector<Port> List(MidiDirection direction)
    {
        std::vector<Port> listed;
        if (m_set && !m_set->AskServer())
            return listed;
        CallSystem(
            [&]
            {
                std::lock_guard lock(m_mutex);
                listed = ListLocked(direction);
            });
        return listed;
    }

    // While the system lasts, whether the program's own port that the open connected to the
    // device is still connected to it: asked of the system now, not of a listing. A watch
    // that has not learnt its port yet learns it here (see OwnConnectionWatch). It never waits
    // for an open or close on JACK, which a server that stopped answering can hold: the last
    // look answers then.
    bool IsAlive(PortWatch& watch)
    {
        bool alive = false;
        const auto look = [&]
        {
            std::lock_guard lock(m_mutex);
            alive = LookLocked(watch);
        };
        if (!m_set)
            look();
        else
        {
            const JackClientSet::Use use = m_set->TryUse(look);
            if (use == JackClientSet::Use::Lost)
                return false;
            if (use == JackClientSet::Use::Busy)
                return watch.lastAlive;
        }
        watch.lastAlive = alive;
        return alive;
    }

    // Opens the watch's port on the shared client of its direction when that is free, else
    // on a client of its own, and starts the watch on the program's port that now connects
    // to it: the client with its port open, or null (result says why).
    std::shared_ptr<InputClient> OpenInput(const std::shared_ptr<PortWatch>& watch, QKRESULT& result)
    {
        return Open(m_input, m_inputInUse, watch, kInputPortName, result);
    }

    std::shared_ptr<OutputClient> OpenOutput(const std::shared_ptr<PortWatch>& watch, QKRESULT& result)
    {
        return Open(m_output, m_outputInUse, watch, kOutputPortName, result);
    }

    // Closes the client's port and ends its watch; a shared client is free again, one of its
    // own goes with its last holder (one of a lost set is kept, see JackClientSet).
    void CloseInput(const std::shared_ptr<InputClient>& client, const PortWatch& watch)
    {
        Close(client, watch, m_input, m_inputInUse);
    }
    void CloseOutput(const std::shared_ptr<OutputClient>& client, const PortWatch& watch)
    {
        Close(client, watch, m_output, m_outputInUse);
    }

private:
    // Runs call, which calls into the MIDI system: on JACK through the set, unless it is lost
    // (false then); elsewhere at once.
    bool CallSystem(const std::function<void()>& call)
    {
        if (!m_set)
        {
            call();
            return true;
        }
        return m_set->RunUse(call) == JackClientSet::Use::Done;
    }

    // A client of the system; on JACK one more of the set, opened and in the end closed
    // through it. Null when none could be made.
    template <class Client> std::shared_ptr<Client> MakeClient()
    {
        auto client = std::make_unique<Client>();
        if (!m_set)
            return client->Make(m_system, m_clientName) && HasItsClient(*client) ? std::move(client) : nullptr;
        bool made = false;
        if (!m_set->OpenClient([&] { return made = client->Make(m_system, m_clientName) && HasItsClient(*client); }))
        {
            // Made, it belongs to a lost set: never closed. Not made, it holds no client.
            if (made)
                KeepUntilProcessEnd(std::shared_ptr<Client>(std::move(client)));
            return nullptr;
        }
        return std::shared_ptr<Client>(client.release(),
                                       [set = m_set](Client* owned)
                                       {
                                           set->CloseClient([&] { delete owned; },
                                                            [&] { KeepUntilProcessEnd(std::shared_ptr<Client>(owned)); });
                                       });
    }

    template <class Client>
    std::shared_ptr<Client> Open(const std::shared_ptr<Client>& shared, bool& sharedInUse,
                                 const std::shared_ptr<PortWatch>& watch, const char* ownName, QKRESULT& result)
    {
        // One open at a time, to its watch's start: the program's ports connected to the device
        // before an open, and the one it adds, are then told apart by that open alone.
        std::unique_lock opening(m_openMutex);
        std::shared_ptr<Client> client;
        {
            // Taken for the open, so that nothing else opens a port on it meanwhile.
            std::lock_guard lock(m_mutex);
            if (!sharedInUse)
            {
                client = shared;
                sharedInUse = true;
            }
        }
        // JACK holds a new client back until the server's next cycle, which a loaded server
        // can be late with: the enumerator serves others meanwhile.
        if (!client && !(client = MakeClient<Client>()))
        {
            result = kMidiError;
            return nullptr;
        }
        std::vector<std::string> before;
        result = kMidiError;
        CallSystem(
            [&]
            {
                {
                    std::lock_guard lock(m_mutex);
                    before = m_probe->OwnPeers(watch->direction, watch->port);
                }
                // A JACK port's registration and connection are requests that the server
                // answers in its own time, late when it is loaded: not with the lock held that
                // listings and liveness queries take. The ALSA sequencer's are calls into the
                // kernel, made under it, as its clients serve listings too.
                std::unique_lock lock(m_mutex, std::defer_lock);
                if (!m_set)
                    lock.lock();
                result = OpenPort(*client->object, client->errors, watch->port, ownName);
            });
        OwnConnectionWatch::State state = OwnConnectionWatch::State::Learning;
        if (result != kMidiOk)
        {
            std::lock_guard lock(m_mutex);
            if (client == shared)
                sharedInUse = false;
            return nullptr;
        }
        // Nothing of a JACK server that has gone is read any more: the connection is dead.
        if (!CallSystem(
                [&]
                {
                    std::lock_guard lock(m_mutex);
                    watch->own = OwnConnectionWatch(std::move(before));
                    watch->openedAt = m_probe->Mark();
                    m_watches.push_back(watch);
                    LookLocked(*watch);
                    state = watch->own.GetState();
                }))
            return client;
        opening.unlock();
        if (state == OwnConnectionWatch::State::Learning)
            state = LookAWhile(*watch);
        if (state == OwnConnectionWatch::State::Learning)
            MidiLog() << "the connection to \"" << watch->port << "\" has not shown within " << kOpenLookTime.count()
                      << " ms of its open (the MIDI system is late with it); later looks learn it" << std::endl;
        else if (state == OwnConnectionWatch::State::ByName)
            MidiLog() << "the MIDI system shows no connection of this program's to \"" << watch->port
                      << "\"; the connection is judged by the device's name" << std::endl;
        return client;
    }

    // A JACK server shows a new connection from its next cycle on: the open looks for its own
    // for a while, without holding the lock between looks. The watch's state at the end.
    OwnConnectionWatch::State LookAWhile(PortWatch& watch)
    {
        const auto deadline = std::chrono::steady_clock::now() + kOpenLookTime;
        for (;;)
        {
            std::this_thread::sleep_for(kOpenLookStep);
            OwnConnectionWatch::State state = OwnConnectionWatch::State::Learning;
            const bool looked = CallSystem(
                [&]
                {
                    std::lock_guard lock(m_mutex);
                    LookLocked(watch);
                    state = watch.own.GetState();
                });
            if (!looked)
            {
                std::lock_guard lock(m_mutex);
                return watch.own.GetState();
            }
            if (state != OwnConnectionWatch::State::Learning || std::chrono::steady_clock::now() >= deadline)
                return state;
        }
    }

    // Gives the watch a look at what the system shows now; whether its connection reaches
    // the device. Under m_mutex, while the system lasts.
    bool LookLocked(PortWatch& watch)
    {
        OwnConnectionWatch::Look look;
        look.peers = m_probe->OwnPeers(watch.direction, watch.port);
        if (watch.own.GetState() != OwnConnectionWatch::State::Learnt)
        {
            look.settled = m_probe->HasShownAllSince(watch.openedAt);
            look.deviceThere = m_probe->Exists(watch.port);
            for (const std::weak_ptr<PortWatch>& held : m_watches)
            {
                const std::shared_ptr<PortWatch> other = held.lock();
                if (other && other.get() != &watch && other->direction == watch.direction &&
                    other->port == watch.port && other->own.GetState() == OwnConnectionWatch::State::Learnt)
                    look.claimed.push_back(other->own.GetPeer());
            }
        }
        return watch.own.Judge(look);
    }

    template <class Client>
    void Close(const std::shared_ptr<Client>& client, const PortWatch& watch, const std::shared_ptr<Client>& shared,
               bool& sharedInUse)
    {
        {
            std::lock_guard lock(m_mutex);
            // Watches whose connections were never made (an open cut short by a failure) go too.
            std::erase_if(m_watches,
                          [&](const std::weak_ptr<PortWatch>& held)
                          {
                              const std::shared_ptr<PortWatch> other = held.lock();
                              return !other || other.get() == &watch;
                          });
        }
        // A JACK port's unregistration is a request that the server answers in its own time,
        // and RtMidi's JACK output first waits up to a second for the server's cycle to take
        // what is left to send: neither with the lock held, which a loaded server would keep
        // from listings and liveness queries. The client stays taken meanwhile; a listing that
        // reads the shared one then asks only its JACK client, which libjack lets any thread
        // use. A lost set's port stays, with its client, for good.
        CallSystem(
            [&]
            {
                std::unique_lock lock(m_mutex, std::defer_lock);
                if (!m_set)
                    lock.lock();
                client->object->closePort();
            });
        std::lock_guard lock(m_mutex);
        if (client == shared)
            sharedInUse = false;
    }

    static QKRESULT OpenPort(RtMidi& object, ErrorCounter& errors, const std::string& port, const char* ownName)
    {
        const long index = FindRtMidiPort(object, port);
        if (index < 0)
            return kMidiNotFound;
        const int before = errors.Count();
        {
            const OutsideSignalsBlocked blocked;
            object.openPort(static_cast<unsigned int>(index), ownName);
        }
        if (errors.Count() == before && object.isPortOpen())
            return kMidiOk;
        object.closePort();
        return kMidiError;
    }

    std::vector<Port> ListLocked(MidiDirection direction)
    {
        RtMidi& object =
            direction == MidiDirection::Input ? static_cast<RtMidi&>(*m_input->object) : *m_output->object;
        std::vector<std::string> ports;
        const unsigned int count = object.getPortCount();
        for (unsigned int i = 0; i < count; ++i)
        {
            // A port that went away since the count comes back empty.
            std::string port = object.getPortName(i);
            if (!port.empty() && !IsOwnMidiPort(port, m_clientName))
                ports.push_back(std::move(port));
        }

        const std::vector<std::string> products = MakeMidiProductNames(m_system, direction, ports);
        std::vector<Port> listed;
        listed.reserve(ports.size());
        for (std::size_t i = 0; i < ports.size(); ++i)
            listed.push_back({std::move(ports[i]), products[i]});
        return listed;
    }

    const MidiSystem m_system;
    const std::string m_clientName;
    // JACK only: every client's, and what they call, through it; first made, last to go.
    std::shared_ptr<JackClientSet> m_set;
    std::mutex m_mutex;
    // Held by an open from its start to its watch's start, with m_mutex taken only in between.
    std::mutex m_openMutex;
    std::shared_ptr<InputClient> m_input;
    std::shared_ptr<OutputClient> m_output;
    bool m_inputInUse = false;  // under m_mutex
    bool m_outputInUse = false; // under m_mutex
    std::vector<std::weak_ptr<PortWatch>> m_watches; // under m_mutex: those of the open connections
    std::unique_ptr<ConnectionProbe> m_probe;       // under m_mutex; on JACK it reads through the set's watch
};

// ---- The input connection -------------------------------------------------------------

class RtMidiInputConnection final : public IMidiInputConnection
{
public:
    RtMidiInputConnection(std::shared_ptr<Enumerator> enumerator, std::shared_ptr<InputClient> client,
                          std::shared_ptr<PortWatch> watch, IMidiInputSink& sink)
        : m_enumerator(std::move(enumerator)), m_client(std::move(client)), m_watch(std::move(watch))
    {
        std::lock_guard lock(m_client->delivery);
        m_client->sink = &sink;
        m_client->started = false;
    }

    ~RtMidiInputConnection() override
    {
        {
            // Waits for a delivery in progress; none reaches the sink afterwards.
            std::lock_guard lock(m_client->delivery);
            m_client->started = false;
            m_client->sink = nullptr;
        }
        // Ends RtMidi's input thread, or takes the port out of the JACK client.
        m_enumerator->CloseInput(m_client, *m_watch);
    }

    QKRESULT Start() override
    {
        std::lock_guard lock(m_client->delivery);
        if (!m_client->started)
        {
            m_client->startTime = std::chrono::steady_clock::now();
            m_client->started = true;
        }
        return kMidiOk;
    }

    QKRESULT Stop() override
    {
        // Waits for a delivery in progress: it holds the same lock.
        std::lock_guard lock(m_client->delivery);
        m_client->started = false;
        return kMidiOk;
    }

    bool IsAlive() override { return m_enumerator->IsAlive(*m_watch); }

private:
    const std::shared_ptr<Enumerator> m_enumerator;
    const std::shared_ptr<InputClient> m_client;
    const std::shared_ptr<PortWatch> m_watch;
};

// ---- The output connection ------------------------------------------------------------

class RtMidiOutputConnection final : public IMidiOutputConnection
{
public:
    RtMidiOutputConnection(std::shared_ptr<Enumerator> enumerator, std::shared_ptr<OutputClient> client,
                           std::shared_ptr<PortWatch> watch)
        : m_enumerator(std::move(enumerator)), m_client(std::move(client)), m_watch(std::move(watch))
    {
        // Only the worker's thread sends, so the count read around a send is its own. A send
        // talks to the MIDI system as libjack's threads do: its thread takes no outside signal.
        const OutsideSignalsBlocked blocked;
        m_worker = std::make_unique<MidiSendWorker>(
            [client = m_client](const std::vector<std::uint8_t>& bytes)
            {
                const int errorsBefore = client->errors.Count();
                {
                    UnseenSyncScope unseen;
                    client->object->sendMessage(bytes.data(), bytes.size());
                }
                return client->errors.Count() == errorsBefore ? kMidiOk : kMidiError;
            });
    }

    ~RtMidiOutputConnection() override
    {
        // A send in progress ends first (or is left to end on its own thread).
        m_worker.reset();
        m_enumerator->CloseOutput(m_client, *m_watch);
    }

    QKRESULT SendShort(std::uint32_t message) override
    {
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                                       static_cast<std::uint8_t>(message >> 16)};
        if (bytes[0] < 0x80 || bytes[0] == 0xF0 || bytes[0] == 0xF7)
            return kMidiInvalidParameter;
        // RtMidi would take it, and it would go nowhere.
        if (!IsAlive())
            return kMidiError;
        return m_worker->Send(bytes, MidiShortMessageLength(bytes[0]), kMidiSendTimeoutMs);
    }

    QKRESULT SendLong(const std::uint8_t* bytes, std::size_t count) override
    {
        if (!bytes || count == 0)
            return kMidiInvalidParameter;
        if (!IsAlive())
            return kMidiError;
        return m_worker->Send(bytes, count, kMidiSendTimeoutMs);
    }

    bool IsAlive() override { return m_enumerator->IsAlive(*m_watch); }

private:
    const std::shared_ptr<Enumerator> m_enumerator;
    const std::shared_ptr<OutputClient> m_client;
    const std::shared_ptr<PortWatch> m_watch;
    std::unique_ptr<MidiSendWorker> m_worker;
};

// ---- The back end ---------------------------------------------------------------------

class RtMidiBackend final : public IMidiBackend
{
public:
    explicit RtMidiBackend(std::shared_ptr<Enumerator> enumerator) : m_enumerator(std::move(enumerator)) {}

    bool IsSystemLost() override { return m_enumerator->IsSystemLost(); }

    std::vector<std::string> ListDevices(MidiDirection direction) override
    {
        std::vector<std::string> names;
        for (Enumerator::Port& port : m_enumerator->List(direction))
            names.push_back(std::move(port.product));
        return names;
    }

    QKRESULT OpenInput(std::size_t index, IMidiInputSink& sink,
                       std::unique_ptr<IMidiInputConnection>& connection) override
    {
        connection.reset();
        const std::vector<Enumerator::Port> ports = m_enumerator->List(MidiDirection::Input);
        if (index >= ports.size())
            return kMidiNotFound;
        auto watch = std::make_shared<PortWatch>(MidiDirection::Input, ports[index].port);
        QKRESULT result = kMidiError;
        std::shared_ptr<InputClient> client = m_enumerator->OpenInput(watch, result);
        if (!client)
            return result;
        connection = std::make_unique<RtMidiInputConnection>(m_enumerator, std::move(client), std::move(watch), sink);
        return kMidiOk;
    }

    QKRESULT OpenOutput(std::size_t index, std::unique_ptr<IMidiOutputConnection>& connection) override
    {
        connection.reset();
        const std::vector<Enumerator::Port> ports = m_enumerator->List(MidiDirection::Output);
        if (index >= ports.size())
            return kMidiNotFound;
        auto watch = std::make_shared<PortWatch>(MidiDirection::Output, ports[index].port);
        QKRESULT result = kMidiError;
        std::shared_ptr<OutputClient> client = m_enumerator->OpenOutput(watch, result);
        if (!client)
            return result;
        connection = std::make_unique<RtMidiOutputConnection>(m_enumerator, std::move(client), std::move(watch));
        return kMidiOk;
    }

private:
    const std::shared_ptr<Enumerator> m_enumerator;
};

} // namespace

std::shared_ptr<IMidiBackend> CreateRtMidiBackend(MidiSystem system, const std::string& clientName)
{
    auto enumerator = std::make_shared<Enumerator>(system, clientName);
    if (!enumerator->Connect())
        return nullptr;
    return std::make_shared<RtMidiBackend>(std::move(enumerator));
}

} // namespace QK
