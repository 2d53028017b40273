// Things at a path that are no regular file, for tests of code that must refuse them without
// waiting: named pipes without a writer, a bound Unix socket, a terminal (Pseudoterminal),
// OpenWatch, which tells whether anything opened a file, and PipeWaitGuard.
//
// Opening a pipe for reading waits until a writer comes. Should the code under test still
// run when a PipeWaitGuard's (generous) limit has passed, the guard opens those of its paths
// that are pipes for writing for a moment, again and again until it is dismissed: the
// waiting open returns and the read after it finds the end, so the test goes on and fails on
// Waited() instead of hanging. The limit only ends a wait that would otherwise last for ever.
// A guard is made and dismissed on the test's thread; its own thread only opens and closes
// the pipes.
//
// Header only.
#pragma once

#include "QKFramework/Platform/Core/FileDescriptor.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QK::TestSupport
{

// Makes a named pipe at path; false when it cannot be made.
inline bool MakePipe(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// A Unix socket bound at path, for as long as this lives.
class SocketAt
{
public:
    explicit SocketAt(const std::string& path) : m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_socket && path.size() < sizeof address.sun_path)
        {
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            m_bound =
                ::bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
    }

    bool IsBound() const noexcept { return m_bound; }

private:
    UniqueDescriptor m_socket;
    bool m_bound = false;
};

// A pseudoterminal for as long as this lives: its terminal side's path is a character device
// whose opening could make it the opener's controlling terminal.
class Pseudoterminal
{
public:
    Pseudoterminal() : m_controller(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (m_controller && ::grantpt(m_controller.Get()) == 0 && ::unlockpt(m_controller.Get()) == 0)
            if (const char* name = ::ptsname(m_controller.Get()))
                m_path = name;
    }

    // Empty when none could be made.
    const std::string& Path() const noexcept { return m_path; }

private:
    UniqueDescriptor m_controller;
    std::string m_path;
};

// Counts the openings of the file at path (links followed), by anyone, from its making on.
class OpenWatch
{
public:
    explicit OpenWatch(const std::string& path) : m_inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        m_watching = m_inotify && ::inotify_add_watch(m_inotify.Get(), path.c_str(), IN_OPEN) >= 0;
    }

    bool IsWatching() const noexcept { return m_watching; }
    // The openings since the last call. The system notes an opening before the open returns.
    int Openings()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t size = ::read(m_inotify.Get(), buffer, sizeof buffer);
            if (size <= 0)
                return count;
            for (ssize_t offset = 0; offset < size;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->mask & IN_OPEN)
                    ++count;
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    UniqueDescriptor m_inotify;
    bool m_watching = false;
};

class PipeWaitGuard
{
public:
    explicit PipeWaitGuard(std::vector<std::string> pipes,
                           std::chrono::seconds limit = std::chrono::seconds(60))
        : m_pipes(std::move(pipes)), m_thread([this, limit] { Watch(limit); })
    {
    }
    PipeWaitGuard(const PipeWaitGuard&) = delete;
    PipeWaitGuard& operator=(const PipeWaitGuard&) = delete;
    ~PipeWaitGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Whether the code under test was found waiting at one of the pipes.
    bool Waited() const { return m_waited.load(); }

private:
    void Watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, limit, [this] { return m_done; }))
            return;
        do
        {
            for (const std::string& pipe : m_pipes)
            {
                struct stat status;
                if (::stat(pipe.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
                    continue;
                // Without a reader waiting this fails (ENXIO) and nothing happens; the writer
                // goes at once, so the reader then finds the end.
                if (UniqueDescriptor(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)))
                    m_waited = true;
            }
        } while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; }));
    }

    const std::vector<std::string> m_pipes;
    std::atomic<bool> m_waited{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace QK::TestSupport
