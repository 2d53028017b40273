/*
 * Stands in for libjack's client open and close, port registration, error function and shutdown
 * notices in the test's process, handing each call on to libjack's own function after noting or
 * changing it. One Record under a mutex tracks the clients opened, closed, still live and freed by
 * libjack, and the faults a test asks for: opens that fail from a given count on, and an action
 * run before the next port registration. Shutdown notices pass through OnInfoShutdown or
 * OnShutdown, which count them and can hold them on libjack's thread. A test calls Reset, sets its
 * faults, then reads the counts.
 */
#include "tests/Integration/JackLoss/JackFaults.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace QK::TestSupport::JackFaults
{

namespace
{

// live and freed move together: an open adds to live and takes the client out of freed, libjack's
// clean-up message moves all of live into freed, and a close takes it out of live.
struct Record
{
    std::mutex mutex;
    std::vector<jack_client_t*> opened;
    std::vector<jack_client_t*> closed;
    std::vector<jack_client_t*> live;  // opened, neither closed nor freed
    std::vector<jack_client_t*> freed; // freed by libjack and not handed out again
    int opensAsked = 0;
    // Closes of clients found in freed, counted by jack_client_close.
    int freedClosed = 0;
    int failingFrom = 0; // the count of opens asked from which they fail; 0: none
    std::function<void()> beforeRegistration;
    void (*programErrors)(const char*) = nullptr;
};

Record& TheRecord()
{
    // Never destroyed, so calls made while the process ends still find it.
    static auto* const record = new Record();
    return *record;
}

// Set by HoldNotices; while true, each shutdown notice waits on libjack's thread before reaching
// the program.
std::atomic<bool> g_held{false};
std::atomic<int> g_noticesGiven{0};

// What jackd2's libjack says as it frees every client of the process.
constexpr char kCleanUpText[] = "Jack server was closed but clients are still allocated";

void Erase(std::vector<jack_client_t*>& clients, jack_client_t* client)
{
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

// libjack's own function of the name.
template <class Function> Function Real(const char* name)
{
    // RTLD_NEXT finds the definition that comes after this object, libjack's, not the wrapper of
    // the same name below.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The callback and argument a client set for its end notice; libjack may call it until the
// process ends.
struct Notice
{
    JackInfoShutdownCallback info = nullptr;
    JackShutdownCallback plain = nullptr;
    void* argument = nullptr;
};

// The list is never freed, so the pointer libjack gets as the notice's argument stays valid for as
// long as it may call it; each registration adds one.
Notice* KeepNotice(Notice notice)
{
    static std::mutex lock;
    static auto* const notices = new std::vector<std::unique_ptr<Notice>>();
    std::lock_guard guard(lock);
    notices->push_back(std::make_unique<Notice>(notice));
    return notices->back().get();
}

// On libjack's thread: usleep lets libjack end the thread meanwhile, as it does when it frees
// the client.
void WaitWhileHeld()
{
    // Counted before the wait, so a test sees that a notice came while it is still held.
    g_noticesGiven.fetch_add(1);
    while (g_held.load())
        usleep(1000);
}

void OnInfoShutdown(jack_status_t code, const char* reason, void* argument)
{
    WaitWhileHeld();
    const Notice& notice = *static_cast<Notice*>(argument);
    notice.info(code, reason, notice.argument);
}

void OnShutdown(void* argument)
{
    WaitWhileHeld();
    const Notice& notice = *static_cast<Notice*>(argument);
    notice.plain(notice.argument);
}

// libjack's messages, on their way to the program's function.
void OnError(const char* text)
{
    Record& record = TheRecord();
    void (*program)(const char*) = nullptr;
    {
        std::lock_guard lock(record.mutex);
        // sizeof counts the terminating zero; less one, only the text's characters are compared,
        // so a message that goes on after them still matches.
        if (text && std::strncmp(text, kCleanUpText, sizeof kCleanUpText - 1) == 0)
        {
            record.freed.insert(record.freed.end(), record.live.begin(), record.live.end());
            record.live.clear();
        }
        // Read under the lock and called outside it, so the program's function may call back into
        // these wrappers without locking the mutex twice.
        program = record.programErrors;
    }
    if (program)
        program(text);
}

} // namespace

// live, freed and the program's error function are kept, so clients opened before the reset stay
// tracked.
void Reset()
{
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    record.opened.clear();
    record.closed.clear();
    record.opensAsked = 0;
    record.freedClosed = 0;
    record.failingFrom = 0;
    record.beforeRegistration = nullptr;
    g_held = false;
    g_noticesGiven = 0;
}

std::vector<jack_client_t*> Opened()
{
    std::lock_guard lock(TheRecord().mutex);
    return TheRecord().opened;
}

std::vector<jack_client_t*> Closed()
{
    std::lock_guard lock(TheRecord().mutex);
    return TheRecord().closed;
}

int OpensAsked()
{
    std::lock_guard lock(TheRecord().mutex);
    return TheRecord().opensAsked;
}

int FreedClientsClosed()
{
    std::lock_guard lock(TheRecord().mutex);
    return TheRecord().freedClosed;
}

void FailOpensFrom(int nth)
{
    std::lock_guard lock(TheRecord().mutex);
    // With 4 opens asked, FailOpensFrom(1) sets 5: the next open and every one after it fail.
    TheRecord().failingFrom = TheRecord().opensAsked + nth;
}

void BeforeNextRegistration(std::function<void()> action)
{
    std::lock_guard lock(TheRecord().mutex);
    TheRecord().beforeRegistration = std::move(action);
}

void HoldNotices(bool held)
{
    g_held = held;
}

int NoticesGiven()
{
    return g_noticesGiven.load();
}

} // namespace QK::TestSupport::JackFaults

using namespace QK::TestSupport::JackFaults;

extern "C"
{

    jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...)
    {
        // The only variable argument the program's opens pass: the server's name.
        const char* server = nullptr;
        if (options & JackServerName)
        {
            va_list arguments;
            va_start(arguments, status);
            server = va_arg(arguments, const char*);
            va_end(arguments);
        }
        Record& record = TheRecord();
        bool fail = false;
        {
            std::lock_guard lock(record.mutex);
            ++record.opensAsked;
            // failingFrom of 0 means no open fails.
            fail = record.failingFrom > 0 && record.opensAsked >= record.failingFrom;
        }
        if (fail)
        {
            // libjack is not called, and the status reports a failed server.
            if (status)
                *status = static_cast<jack_status_t>(JackFailure | JackServerFailed);
            return nullptr;
        }
        using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
        static const Open real = Real<Open>("jack_client_open");
        // The server's name is the only variable argument passed on.
        jack_client_t* client = real(name, options, status, server);
        if (client)
        {
            std::lock_guard lock(record.mutex);
            record.opened.push_back(client);
            record.live.push_back(client);
            // An address libjack hands out again is a new live client, so closing it is not
            // counted as closing a freed one.
            Erase(record.freed, client);
        }
        return client;
    }

    int jack_client_close(jack_client_t* client)
    {
        {
            Record& record = TheRecord();
            std::lock_guard lock(record.mutex);
            record.closed.push_back(client);
            // The pointer is still handed to libjack's close below.
            if (std::find(record.freed.begin(), record.freed.end(), client) != record.freed.end())
                ++record.freedClosed;
            Erase(record.live, client);
        }
        using Close = int (*)(jack_client_t*);
        static const Close real = Real<Close>("jack_client_close");
        return real(client);
    }

    jack_port_t* jack_port_register(jack_client_t* client, const char* name, const char* type, unsigned long flags,
                                    unsigned long bufferSize)
    {
        std::function<void()> action;
        {
            std::lock_guard lock(TheRecord().mutex);
            // Taken and cleared, so the action runs once, before the next registration only,
            // outside the lock.
            action = std::exchange(TheRecord().beforeRegistration, nullptr);
        }
        if (action)
            action();
        using Register = jack_port_t* (*)(jack_client_t*, const char*, const char*, unsigned long, unsigned long);
        static const Register real = Real<Register>("jack_port_register");
        return real(client, name, type, flags, bufferSize);
    }

    void jack_set_error_function(void (*callback)(const char*))
    {
        {
            std::lock_guard lock(TheRecord().mutex);
            TheRecord().programErrors = callback;
        }
        using Set = void (*)(void (*)(const char*));
        static const Set real = Real<Set>("jack_set_error_function");
        // libjack gets OnError, which passes each message on to the program's function.
        real(&OnError);
    }

    void jack_on_info_shutdown(jack_client_t* client, JackInfoShutdownCallback callback, void* argument)
    {
        using Set = void (*)(jack_client_t*, JackInfoShutdownCallback, void*);
        static const Set real = Real<Set>("jack_on_info_shutdown");
        // libjack calls OnInfoShutdown with the kept Notice, which calls the program's callback
        // with its own argument.
        real(client, &OnInfoShutdown, KeepNotice({callback, nullptr, argument}));
    }

    void jack_on_shutdown(jack_client_t* client, JackShutdownCallback callback, void* argument)
    {
        using Set = void (*)(jack_client_t*, JackShutdownCallback, void*);
        static const Set real = Real<Set>("jack_on_shutdown");
        // Same as above for the plain notice, through OnShutdown.
        real(client, &OnShutdown, KeepNotice({nullptr, callback, argument}));
    }

} // extern "C"
