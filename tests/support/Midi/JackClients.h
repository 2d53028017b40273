// JackClients: clients of a test's own on the JACK server the environment names (the test
// script's): one that asks what the server knows of a program's clients, and one that holds
// the server's cycle up, as a client late with its work under load does.
#pragma once

#include <jack/jack.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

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
    jack_client_t* m_client = nullptr;
};

} // namespace QK::TestSupport
