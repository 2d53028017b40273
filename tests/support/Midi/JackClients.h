// JackClients: clients of a test's own on the JACK server the environment names (the test
// script's): one that asks what the server knows of a program's clients, one that holds the
// server's cycle up, as a client late with its work under load does, and one that counts the
// ports a program registers.
#pragma once

#include "tests/support/Midi/JackClientNames.h"

#include <jack/jack.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QK
{
class HelperJackClient;
}

namespace QK::TestSupport
{

// How many clients named baseName, or baseName followed by "-" and two digits (JACK's name
// for a further client of a taken name), the server holds now; -1 when no server answers.
int CountJackClients(const std::string& baseName);

// A client whose process callback, on request, blocks for a while. On a synchronous server
// (the test script's) no cycle ends meanwhile, so what the other clients change (ports they
// connect, ports that go) shows to them only after it, and no MIDI moves. Keep a stall within
// the server's client time-out (2 s for the script's servers).
class StallingJackClient
{
public:
    StallingJackClient();
    StallingJackClient(const StallingJackClient&) = delete;
    StallingJackClient& operator=(const StallingJackClient&) = delete;
    // Lets a stall go and closes the client.
    ~StallingJackClient();

    // The client is on the server and active.
    bool IsOpen() const { return m_client != nullptr; }

    // Holds the server's next cycle up (everyCycle: every cycle, until Release) for limit, or
    // until Release; returns once a cycle is held, false when none came within a few seconds.
    bool Stall(std::chrono::milliseconds limit, bool everyCycle = false);
    // Lets the cycle held up go on, and waits until it has.
    void Release();

    // How many connections between a port of the clients named as CountJackClients counts them
    // and another port the server shows its clients now (as of its last cycle). Asked through
    // this client: a client opened during a stall waits for its end.
    int CountConnections(const std::string& baseName);

private:
    static int OnProcess(jack_nframes_t frames, void* self);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false; // all under m_mutex
    bool m_everyCycle = false;
    bool m_stalling = false;
    bool m_released = false;
    std::chrono::milliseconds m_limit{0};
    std::unique_ptr<HelperJackClient> m_holder;
    jack_client_t* m_client = nullptr; // the holder's, for JACK's thread
};

// Counts the ports that the clients named as CountJackClients counts them register on the
// server from the moment it is made: each open of a MIDI port of theirs is one (a port that
// comes and goes at once counts too, which a listing could miss). JACK tells it on its own
// thread, in the order the server registered them.
class JackPortRegistrations
{
public:
    explicit JackPortRegistrations(std::string baseName);
    JackPortRegistrations(const JackPortRegistrations&) = delete;
    JackPortRegistrations& operator=(const JackPortRegistrations&) = delete;
    ~JackPortRegistrations();

    // The client is on the server and hears registrations.
    bool IsOpen() const { return m_client != nullptr; }
    // The names of the ports registered so far, in order.
    std::vector<std::string> Registered();
    // Waits until the server has told this client everything it did before the call (a
    // round trip through the server: a port registered before it has been counted after it).
    void Sync();

private:
    static void OnRegistration(jack_port_id_t port, int registered, void* self);

    const std::string m_baseName;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_registered; // under m_mutex
    std::vector<std::string> m_own;        // under m_mutex: this client's, registered for Sync
    int m_syncs = 0;
    std::unique_ptr<HelperJackClient> m_holder;
    jack_client_t* m_client = nullptr; // the holder's, for JACK's thread
};

} // namespace QK::TestSupport
