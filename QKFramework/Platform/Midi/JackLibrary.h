// JackLibrary: the one way the program makes, uses and ends clients of libjack.
//
// libjack keeps what it knows of its server in globals that every client of the process
// shares. jackd2's libjack frees them, and every client of the process with them, at the first
// client open after any one client has seen its server go (it says "Jack server was closed but
// clients are still allocated, cleanup..."), whichever thread opens and however late the
// other clients hear of the end. A client kept past that is freed memory, and a read of the
// server's ports during it reads memory being unmapped. So:
// - a client is opened and closed only with the library held alone, and an open during which
//   libjack cleans up is counted: every client made before it is freed;
// - every other call into libjack on the program's own threads runs with the library held
//   shared, through a client that no clean-up has freed;
// - libjack's own threads (process and notification callbacks) never take the library: a
//   close waits for them with the library held;
// - a close leaves the closing thread's signal mask as it was: at the process's last close
//   libjack blocks, for good, what was blocked in the thread of the first open.
// libjack's messages go to the debug log, for every client of the process.
//
// The clients of one back end form a JackClientSet. Its first client, the watch, hears the
// server end and answers the set's questions to the server; before each further open and each
// close (and after an open that failed) the set asks the server through it, a round trip that
// fails once any client of the process has seen the server go. The server's notice, a question
// that fails or libjack's clean-up makes the set lost: none of its clients is called or closed
// again, and they are kept until the process ends.
//
// PipeWire's libjack frees nothing behind the program's back, answers the watch's question
// from what it holds, and tells a client of its server's end only when the client is active,
// and only through jack_on_shutdown (jackd2's through jack_on_info_shutdown, where one is set):
// the watch is active, without ports, and listens to both.
#pragma once

#include <jack/jack.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace QK
{

class MidiSendWorker;

// The longest server name that libjack takes from JACK_DEFAULT_SERVER: it copies the name
// unchecked into a buffer of this many characters and a terminator, so a longer one would
// overrun libjack's stack.
constexpr std::size_t kJackServerNameMaxLength = 256;

// False when JACK_DEFAULT_SERVER names a server longer than libjack takes. Nothing on JACK is
// made then: the JACK system counts as one that cannot be reached.
bool IsJackServerNameUsable();

// Keeps what it is handed until the process ends: the clients of a server that has gone, and
// whatever their threads may still call back into.
void KeepUntilProcessEnd(std::shared_ptr<void> kept);

// The clients of one back end on one run of a JACK server. Any thread.
class JackClientSet
{
public:
    // What a use of the set's clients came to.
    enum class Use
    {
        Done,
        Lost, // the set is lost: nothing was called
        Busy, // an open or close holds the library (TryUse only): nothing was called
    };

    // A new set, its watch named clientName; null when no JACK server answers or its name is
    // too long for libjack. An open that a running server refused is tried again a few times.
    static std::shared_ptr<JackClientSet> Open(const std::string& clientName);

    JackClientSet(const JackClientSet&) = delete;
    JackClientSet& operator=(const JackClientSet&) = delete;

    bool IsLost() const;

    // The watch, for reads of the server's ports and connections inside a use.
    jack_client_t* Watch() const;

    // Whether the server still answers, asked through the watch on a thread of the set's own,
    // for at most kAskLimitMs: a server that does not answer in that time (stopped, or loaded)
    // counts as there, and holds up the next question only. False, and the set lost, once the
    // server said it has gone.
    bool AskServer();
    static constexpr std::uint32_t kAskLimitMs = 100;

    // Runs use with the library held shared, unless the set is lost.
    Use RunUse(const std::function<void()>& use);
    // The same, but without waiting while an open or close holds the library.
    Use TryUse(const std::function<void()>& use);

    // Makes a further client of the set: asks the server, then runs open with the library
    // held alone; open makes one client (itself or inside RtMidi) and answers whether it did.
    // One that a running server refused is tried again a few times (a client of the same name
    // opening on another server at that moment can make it refuse). False when none was made,
    // the set lost when the server has gone (asked again after a failed open), or when libjack
    // cleaned up meanwhile: whatever open made then belongs to a lost set, never to be closed.
    bool OpenClient(const std::function<bool()>& open);

    // Ends a client of the set: close runs with the library held alone while the server still
    // answers; else the set is lost and keep runs instead, to keep the client for good.
    void CloseClient(const std::function<void()>& close, const std::function<void()>& keep);

private:
    struct State;

    explicit JackClientSet(std::shared_ptr<State> state);
    ~JackClientSet();
    static void Release(JackClientSet* set);

    std::shared_ptr<State> m_state;
    std::unique_ptr<MidiSendWorker> m_asker;
};

// A client of libjack's for one of the program's helpers (a test's, a benchmark's), apart from
// any back end: opened and closed through the library, and never closed once libjack has
// freed it. Its calls are its holder's, who must not keep it across the end of its server.
class HelperJackClient
{
public:
    // A client named name on the server named serverName (empty: the one JACK_DEFAULT_SERVER
    // names); Get() answers null when none answers.
    explicit HelperJackClient(const std::string& name, const std::string& serverName = {});
    HelperJackClient(const HelperJackClient&) = delete;
    HelperJackClient& operator=(const HelperJackClient&) = delete;
    ~HelperJackClient();

    jack_client_t* Get() const { return m_client; }
    explicit operator bool() const { return m_client != nullptr; }

private:
    jack_client_t* m_client = nullptr;
    std::uint64_t m_cleanUpsAtOpen = 0;
};

} // namespace QK
