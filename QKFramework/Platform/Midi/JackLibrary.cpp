// Sections: libjack's messages and clean-ups; the library; the set; helper clients.
#include "QKFramework/Platform/Midi/JackLibrary.h"

#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/Platform/Midi/MidiSendWorker.h"
#include "QKFramework/Platform/Midi/OutsideSignalsBlocked.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

namespace QK
{

namespace
{

// ---- libjack's messages and clean-ups --------------------------------------------------

// What jackd2's libjack says on the thread that opens a client as it frees every client of
// the process, and its globals, after one of them saw the server go.
constexpr char kCleanUpText[] = "Jack server was closed but clients are still allocated";

std::atomic<std::uint64_t> g_cleanUps{0};

std::uint64_t CleanUps()
{
    return g_cleanUps.load();
}

// libjack calls back on its own threads as long as the process has clients, also while the
// process ends: a client kept because its server went hears the end of the next one, whenever
// that comes. The log is destroyed at exit, so from the moment the process ends (a handler
// registered after the log was made runs before the log goes) nothing more is written to it.
struct CallbackLog
{
    std::mutex lock;
    bool ending = false; // under lock
};

CallbackLog& TheCallbackLog()
{
    static auto* const log = new CallbackLog(); // never destroyed: callbacks outlive the statics
    return *log;
}

// Writes the thread's text to the debug log without being cancelled meanwhile: libjack calls
// back on its own threads, which it cancels (asynchronously) when a client closes, and a cancel
// taken inside the log's write would unwind through the log's lock.
void WriteLogLine(const char* prefix, const char* text)
{
    int cancelState = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    {
        CallbackLog& log = TheCallbackLog();
        const std::lock_guard guard(log.lock);
        if (!log.ending)
            DebugLog::Get().GetNarrowOutput() << prefix << (text ? text : "") << std::endl;
    }
    pthread_setcancelstate(cancelState, nullptr);
}

// libjack writes its own messages (a missing server, a port that went) to standard error;
// they belong in the debug log. Its clean-up is said on the thread that opens, before the open
// goes on, so an open under the library can tell whether it freed the clients made before it.
void WriteJackMessage(const char* text)
{
    if (text && std::strncmp(text, kCleanUpText, sizeof kCleanUpText - 1) == 0)
        g_cleanUps.fetch_add(1);
    WriteLogLine("JACK: ", text);
}

void RouteJackMessages()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       DebugLog::Get();
                       TheCallbackLog();
                       std::atexit(
                           []
                           {
                               CallbackLog& log = TheCallbackLog();
                               const std::lock_guard guard(log.lock);
                               log.ending = true;
                           });
                       jack_set_error_function(&WriteJackMessage);
                       jack_set_info_function(&WriteJackMessage);
                   });
}

// ---- The library ------------------------------------------------------------------------

// Held alone by every client open and close of the program, shared by its other calls.
std::shared_mutex& Library()
{
    static std::shared_mutex lock;
    return lock;
}

// Asks the server a question through client (the UUID of the client's own name). On jackd2 it
// is a round trip, which fails at once once any client of the process has seen the server go
// (libjack then sends nothing more), or when the server's socket has closed; a server that has
// stopped answering holds it. A signal must not cut the wait short: the client would take it
// for a broken server.
bool ServerAnswers(jack_client_t* client, const std::string& name)
{
    const OutsideSignalsBlocked blocked;
    char* uuid = jack_get_uuid_for_client_name(client, name.c_str());
    if (!uuid)
        return false;
    jack_free(uuid);
    return true;
}

// libjack names the socket on which a client hears from its server after the client alone
// (/dev/shm/jack_<client>_<uid>_0), not after the server: two processes opening clients of one
// name at the same moment, each on a server of its own, take each other's socket, and the
// server refuses one of the opens though it runs. Such an open is tried again a few times,
// each after a pause of its own length, so that the two do not meet again.
constexpr int kOpenTries = 4;

void PauseBeforeNextTry()
{
    static std::mutex lock;
    static std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<int> milliseconds(10, 60);
    int pause = 0;
    {
        const std::lock_guard guard(lock);
        pause = milliseconds(random);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

} // namespace

bool IsJackServerNameUsable()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return !name || std::strlen(name) <= kJackServerNameMaxLength;
}

void KeepUntilProcessEnd(std::shared_ptr<void> kept)
{
    static std::mutex lock;
    static auto* const everything = new std::vector<std::shared_ptr<void>>();
    std::lock_guard guard(lock);
    everything->push_back(std::move(kept));
}

// ---- The set ----------------------------------------------------------------------------

// What the watch's notices and the asker's thread reach: it lives as long as either may still
// call, for good once the watch is kept.
struct JackClientSet::State
{
    jack_client_t* watch = nullptr;
    std::string watchName;
    std::uint64_t cleanUpsAtOpen = 0;
    std::atomic<bool> lost{false};  // a question, open or close found the server gone
    std::atomic<bool> ended{false}; // the server's end notice came

    bool IsLost() const { return lost || ended || CleanUps() != cleanUpsAtOpen; }

    // With the library held, either way.
    bool Answers()
    {
        if (IsLost())
            return false;
        if (ServerAnswers(watch, watchName))
            return true;
        lost = true;
        return false;
    }

    // libjack's notification thread (jackd2), or PipeWire's. jackd2 cancels its threads
    // asynchronously when it closes or frees their client, which can come at any instruction:
    // nothing is made before the thread is no longer cancellable.
    static void OnInfoShutdown(jack_status_t, const char* reason, void* self)
    {
        int cancelState = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
        static_cast<State*>(self)->HearEnd(reason);
        pthread_setcancelstate(cancelState, nullptr);
    }
    static void OnShutdown(void* self)
    {
        int cancelState = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
        static_cast<State*>(self)->HearEnd(nullptr);
        pthread_setcancelstate(cancelState, nullptr);
    }

    void HearEnd(const char* reason)
    {
        ended = true;
        const std::string text = std::string("the server has gone (") + (reason ? reason : "") + ")";
        WriteLogLine("JACK: ", text.c_str());
    }
};

std::shared_ptr<JackClientSet> JackClientSet::Open(const std::string& clientName)
{
    if (!IsJackServerNameUsable())
        return nullptr;
    RouteJackMessages();
    auto state = std::make_shared<State>();
    {
        const std::unique_lock lock(Library());
        const OutsideSignalsBlocked blocked;
        for (int tries = 1; !state->watch; ++tries)
        {
            jack_status_t status{};
            state->watch = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
            // No server to reach, or one that keeps refusing.
            if (!state->watch && ((status & JackServerFailed) || tries == kOpenTries))
                return nullptr;
            if (!state->watch)
                PauseBeforeNextTry();
        }
        state->cleanUpsAtOpen = CleanUps();
        state->watchName = jack_get_client_name(state->watch);
        // Callbacks are set before the client is active, as jackd2 asks.
        jack_on_info_shutdown(state->watch, &State::OnInfoShutdown, state.get());
        jack_on_shutdown(state->watch, &State::OnShutdown, state.get());
        // Without a process callback it takes no part in the server's cycles.
        if (jack_activate(state->watch) != 0)
        {
            // The server went as the watch came: a client of a server that has gone is never
            // closed.
            KeepUntilProcessEnd(std::move(state));
            return nullptr;
        }
    }
    return std::shared_ptr<JackClientSet>(new JackClientSet(std::move(state)), &JackClientSet::Release);
}

JackClientSet::JackClientSet(std::shared_ptr<State> state) : m_state(std::move(state))
{
    // The question goes to the server as a message goes to a device: on a worker of its own,
    // bounded, one at a time, so that a server that has stopped answering holds the worker and
    // the questions after it time out behind it.
    const OutsideSignalsBlocked blocked;
    m_asker = std::make_unique<MidiSendWorker>(
        [state = m_state](const std::vector<std::uint8_t>&)
        {
            const std::shared_lock lock(Library());
            return state->Answers() ? kMidiOk : kMidiError;
        });
}

JackClientSet::~JackClientSet() = default;

void JackClientSet::Release(JackClientSet* set)
{
    // A question under way ends first, or its thread is left to end on its own.
    set->m_asker.reset();
    {
        const std::unique_lock lock(Library());
        const OutsideSignalsBlocked blocked; // see CloseClient
        if (set->m_state->Answers())
            jack_client_close(set->m_state->watch);
        else
            KeepUntilProcessEnd(set->m_state); // the watch may still call its notices into it
    }
    delete set;
}

bool JackClientSet::IsLost() const
{
    return m_state->IsLost();
}

jack_client_t* JackClientSet::Watch() const
{
    return m_state->watch;
}

bool JackClientSet::AskServer()
{
    if (m_state->IsLost())
        return false;
    static constexpr std::uint8_t kQuestion = 0;
    // A question still under way, or one behind it, answers nothing yet.
    m_asker->Send(&kQuestion, 1, kAskLimitMs);
    return !m_state->IsLost();
}

JackClientSet::Use JackClientSet::RunUse(const std::function<void()>& use)
{
    const std::shared_lock lock(Library());
    if (m_state->IsLost())
        return Use::Lost;
    use();
    return Use::Done;
}

JackClientSet::Use JackClientSet::TryUse(const std::function<void()>& use)
{
    const std::shared_lock lock(Library(), std::try_to_lock);
    if (!lock.owns_lock())
        return m_state->IsLost() ? Use::Lost : Use::Busy;
    if (m_state->IsLost())
        return Use::Lost;
    use();
    return Use::Done;
}

bool JackClientSet::OpenClient(const std::function<bool()>& open)
{
    const std::unique_lock lock(Library());
    if (!m_state->Answers())
        return false;
    const OutsideSignalsBlocked blocked;
    for (int tries = 1;; ++tries)
    {
        const bool made = open();
        // A clean-up meanwhile freed the set's clients: it is lost, whatever open made.
        if (m_state->IsLost())
            return false;
        if (made)
            return true;
        // An open that the server refused takes nothing with it; one it could not answer, as
        // it has gone, loses the set.
        if (tries == kOpenTries || !m_state->Answers())
            return false;
        PauseBeforeNextTry();
    }
}

void JackClientSet::CloseClient(const std::function<void()>& close, const std::function<void()>& keep)
{
    const std::unique_lock lock(Library());
    // The process's last close makes libjack block, in the closing thread and for good, the
    // signals that were blocked in the thread that opened the first client (it meant to put
    // back the mask it found): the scope puts the closing thread's own mask back.
    const OutsideSignalsBlocked blocked;
    if (m_state->Answers())
        close();
    else
        keep();
}

// ---- Helper clients ---------------------------------------------------------------------

HelperJackClient::HelperJackClient(const std::string& name, const std::string& serverName)
{
    if (serverName.empty() && !IsJackServerNameUsable())
        return;
    RouteJackMessages();
    const std::unique_lock lock(Library());
    const OutsideSignalsBlocked blocked;
    jack_status_t status{};
    m_client = serverName.empty()
                   ? jack_client_open(name.c_str(), JackNoStartServer, &status)
                   : jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                      &status, serverName.c_str());
    m_cleanUpsAtOpen = CleanUps();
}

HelperJackClient::~HelperJackClient()
{
    if (!m_client)
        return;
    const std::unique_lock lock(Library());
    const OutsideSignalsBlocked blocked; // see JackClientSet::CloseClient
    // One that libjack has freed is not there to close.
    if (CleanUps() == m_cleanUpsAtOpen)
        jack_client_close(m_client);
}

} // namespace QK
