#include "tests/support/Midi/JackClients.h"

#include "QKFramework/Platform/Midi/JackLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace QK::TestSupport
{

namespace
{

// A name with JACK's suffix for a further client of a taken one counts as baseName.
bool IsNamedLike(const std::string& client, const std::string& baseName)
{
    if (client == baseName)
        return true;
    return client.size() == baseName.size() + 3 && client.compare(0, baseName.size(), baseName) == 0 &&
           client[baseName.size()] == '-' &&
           std::isdigit(static_cast<unsigned char>(client[baseName.size() + 1])) &&
           std::isdigit(static_cast<unsigned char>(client[baseName.size() + 2]));
}

// An active client named name, with callbacks set by setUp (false when it could not set them)
// before it is activated; null when no server answers or anything fails. Opened through the
// program's JACK library, as every client of this process is: libjack's messages go to the
// debug log, and a client open here cannot free the program's behind its back.
template <typename SetUp> std::unique_ptr<HelperJackClient> OpenActive(const std::string& name, SetUp setUp)
{
    auto client = std::make_unique<HelperJackClient>(name);
    if (!*client || !setUp(client->Get()) || jack_activate(client->Get()) != 0)
        return nullptr;
    return client;
}

} // namespace

int CountJackClients(const std::string& baseName)
{
    const HelperJackClient asker(ClientNameOnThisServer("vedidu-test-client-count"));
    jack_client_t* client = asker.Get();
    if (!client)
        return -1;
    int count = 0;
    for (int suffix = 0; suffix < 100; ++suffix)
    {
        char name[256];
        if (suffix == 0)
            std::snprintf(name, sizeof name, "%s", baseName.c_str());
        else
            std::snprintf(name, sizeof name, "%s-%02d", baseName.c_str(), suffix);
        if (char* uuid = jack_get_uuid_for_client_name(client, name))
        {
            ++count;
            jack_free(uuid);
        }
    }
    return count;
}

StallingJackClient::StallingJackClient()
{
    const auto setUp = [this](jack_client_t* client)
    { return jack_set_process_callback(client, &StallingJackClient::OnProcess, this) == 0; };
    m_holder = OpenActive(ClientNameOnThisServer("vedidu-test-stall"), setUp);
    m_client = m_holder ? m_holder->Get() : nullptr;
}

StallingJackClient::~StallingJackClient()
{
    if (!m_client)
        return;
    Release();
    m_holder.reset();
}

bool StallingJackClient::Stall(std::chrono::milliseconds limit, bool everyCycle)
{
    std::unique_lock lock(m_mutex);
    if (!m_client)
        return false;
    m_limit = limit;
    m_everyCycle = everyCycle;
    m_released = false;
    m_requested = true;
    if (m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_stalling; }))
        return true;
    m_requested = false;
    return false;
}

void StallingJackClient::Release()
{
    std::unique_lock lock(m_mutex);
    m_requested = false;
    m_released = true;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return !m_stalling; });
}

int StallingJackClient::CountConnections(const std::string& baseName)
{
    if (!m_client)
        return -1;
    int count = 0;
    if (const char** ports = jack_get_ports(m_client, nullptr, nullptr, 0))
    {
        for (const char** name = ports; *name; ++name)
        {
            const std::string port = *name;
            jack_port_t* own = jack_port_by_name(m_client, *name);
            if (!own || !IsNamedLike(port.substr(0, port.find(':')), baseName))
                continue;
            const char** connected = jack_port_get_all_connections(m_client, own);
            if (!connected)
                continue;
            // A port registered during a cycle under the number of one that went shows its
            // predecessor's connections until the next: one between two inputs or two outputs
            // is such a leftover.
            for (const char** peer = connected; *peer; ++peer)
            {
                jack_port_t* other = jack_port_by_name(m_client, *peer);
                if (other &&
                    (jack_port_flags(own) & JackPortIsInput) != (jack_port_flags(other) & JackPortIsInput))
                    ++count;
            }
            jack_free(connected);
        }
        jack_free(ports);
    }
    return count;
}

JackPortRegistrations::JackPortRegistrations(std::string baseName) : m_baseName(std::move(baseName))
{
    // The client is kept before it is activated: JACK's thread reads it in the callback.
    const auto setUp = [this](jack_client_t* client)
    {
        m_client = client;
        return jack_set_port_registration_callback(client, &JackPortRegistrations::OnRegistration, this) == 0;
    };
    m_holder = OpenActive(ClientNameOnThisServer("vedidu-test-registrations"), setUp);
    if (!m_holder)
        m_client = nullptr;
}

JackPortRegistrations::~JackPortRegistrations() = default;

std::vector<std::string> JackPortRegistrations::Registered()
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

// The server tells each client of the registrations in the order it made them: once this
// client hears of a port of its own registered now, it has heard of every earlier one.
void JackPortRegistrations::Sync()
{
    if (!m_client)
        return;
    std::string name;
    {
        std::lock_guard lock(m_mutex);
        name = "sync-" + std::to_string(++m_syncs);
    }
    jack_port_t* port = jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port)
        return;
    const std::string full = jack_port_name(port);
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5),
                           [&] { return std::find(m_own.begin(), m_own.end(), full) != m_own.end(); });
    }
    jack_port_unregister(m_client, port);
}

// JACK's notification thread.
void JackPortRegistrations::OnRegistration(jack_port_id_t id, int registered, void* user)
{
    auto* self = static_cast<JackPortRegistrations*>(user);
    if (!registered)
        return;
    jack_port_t* port = jack_port_by_id(self->m_client, id);
    const char* name = port ? jack_port_name(port) : nullptr;
    if (!name)
        return;
    const std::string full = name;
    const std::string client = full.substr(0, full.find(':'));
    std::lock_guard lock(self->m_mutex);
    if (IsNamedLike(client, self->m_baseName))
        self->m_registered.push_back(full);
    else if (client == jack_get_client_name(self->m_client))
    {
        self->m_own.push_back(full);
        self->m_changed.notify_all();
    }
}

// JACK's process thread.
int StallingJackClient::OnProcess(jack_nframes_t, void* user)
{
    auto* self = static_cast<StallingJackClient*>(user);
    std::unique_lock lock(self->m_mutex);
    if (!self->m_requested)
        return 0;
    self->m_requested = self->m_everyCycle;
    self->m_stalling = true;
    self->m_changed.notify_all();
    self->m_changed.wait_for(lock, self->m_limit, [&] { return self->m_released; });
    self->m_stalling = false;
    self->m_changed.notify_all();
    return 0;
}

} // namespace QK::TestSupport
