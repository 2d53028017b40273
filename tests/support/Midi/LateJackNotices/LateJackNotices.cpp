// A library the editor's tests preload into the program (LD_PRELOAD) to hold back the notices
// of a JACK server's end that libjack gives the program's clients, as a busy machine can delay
// the thread that gives them. It stands in front of libjack's jack_on_info_shutdown and
// jack_on_shutdown: the callback a client sets is called VEDIDU_TEST_JACK_NOTICE_DELAY_MS
// milliseconds after libjack gives the notice, or never when the variable says "never".
// Without the variable the notices pass at once.
//
// Built without the sanitizers: it is loaded before the program's own libraries.
#include <jack/jack.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

struct Notice
{
    JackInfoShutdownCallback info = nullptr;
    JackShutdownCallback plain = nullptr;
    void* argument = nullptr;
};

// libjack may give a notice until the process ends.
Notice* Keep(const Notice& notice)
{
    static std::mutex lock;
    static auto* const notices = new std::vector<Notice*>();
    std::lock_guard guard(lock);
    notices->push_back(new Notice(notice));
    return notices->back();
}

// Returns when the notice is to go on, if ever. On libjack's thread: usleep lets libjack end
// the thread meanwhile, as it does when it frees the client.
void Delay()
{
    const char* delay = std::getenv("VEDIDU_TEST_JACK_NOTICE_DELAY_MS");
    if (!delay || !*delay)
        return;
    if (std::strcmp(delay, "never") == 0)
    {
        for (;;)
            usleep(100000);
    }
    usleep(static_cast<useconds_t>(std::strtoul(delay, nullptr, 10) * 1000));
}

void OnInfoShutdown(jack_status_t code, const char* reason, void* argument)
{
    Delay();
    const Notice& notice = *static_cast<Notice*>(argument);
    notice.info(code, reason, notice.argument);
}

void OnShutdown(void* argument)
{
    Delay();
    const Notice& notice = *static_cast<Notice*>(argument);
    notice.plain(notice.argument);
}

template <class Function> Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C"
{

    void jack_on_info_shutdown(jack_client_t* client, JackInfoShutdownCallback callback, void* argument)
    {
        using Set = void (*)(jack_client_t*, JackInfoShutdownCallback, void*);
        static const Set real = Real<Set>("jack_on_info_shutdown");
        real(client, &OnInfoShutdown, Keep({callback, nullptr, argument}));
    }

    void jack_on_shutdown(jack_client_t* client, JackShutdownCallback callback, void* argument)
    {
        using Set = void (*)(jack_client_t*, JackShutdownCallback, void*);
        static const Set real = Real<Set>("jack_on_shutdown");
        real(client, &OnShutdown, Keep({nullptr, callback, argument}));
    }

} // extern "C"
