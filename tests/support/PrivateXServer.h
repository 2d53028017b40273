// PrivateXServer: an X server of the test's own (Xvfb), for a test that needs a screen of a
// given size or a server it can end, with a window manager (Openbox, a reparenting EWMH one as
// desktops have) when the test asks for one, started with the server or later. Header only;
// POSIX and xcb (whose names, unlike Xlib's, clash with nothing).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace QK::TestSupport
{

// An X server of the test's own with a screen of the given size (Xvfb); its display name is
// empty when it could not be started. It ends with this object, or earlier by Stop.
class PrivateXServer
{
public:
    enum class WindowManager
    {
        Absent,
        // Openbox, started with the server; the server counts as started once it manages the
        // screen.
        Openbox,
    };

    explicit PrivateXServer(const std::string& screen, WindowManager manager = WindowManager::Absent)
    {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // -noreset: a test that starts one program after another must not find the server
        // resetting itself because the last client left.
        std::vector<std::string> arguments{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                           "-noreset"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string number;
        pollfd entry{ends[0], POLLIN, 0};
        char c = 0;
        while (spawned && ::poll(&entry, 1, 20000) > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ends[0]);
        if (spawned && !number.empty())
            m_display = ":" + number;
        if (!m_display.empty() && manager == WindowManager::Openbox && !StartWindowManager())
            m_display.clear();
    }
    ~PrivateXServer() { Stop(SIGTERM); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts Openbox on the server (now, or after the programs under test have opened their
    // windows) and waits until it manages the screen; false when it did not come up.
    bool StartWindowManager()
    {
        if (m_display.empty() || m_managerPid > 0)
            return false;
        std::vector<std::string> environment{"DISPLAY=" + m_display};
        for (char** variable = environ; *variable; ++variable)
            if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
                environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments{"openbox", "--sm-disable"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const bool spawned =
            posix_spawnp(&m_managerPid, "openbox", &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!spawned)
        {
            m_managerPid = 0;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (IsManaged())
                return true;
            if (::waitpid(m_managerPid, nullptr, WNOHANG) == m_managerPid)
            {
                m_managerPid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ends the server with signal (SIGTERM: the server closes its clients' connections;
    // SIGKILL: it dies as a crashed one does) and waits for its end; the window manager first.
    void Stop(int signal)
    {
        if (m_managerPid > 0 && signal != SIGKILL)
        {
            ::kill(m_managerPid, SIGTERM);
            ::waitpid(m_managerPid, nullptr, 0);
            m_managerPid = 0;
        }
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        // The window manager ends with its server.
        if (m_managerPid > 0)
        {
            ::kill(m_managerPid, SIGTERM);
            ::waitpid(m_managerPid, nullptr, 0);
            m_managerPid = 0;
        }
    }
    const std::string& Display() const { return m_display; }
    bool HasWindowManager() const { return m_managerPid > 0; }

private:
    // A window manager holds the screen's WM_S0 selection and names itself on the root window
    // (_NET_SUPPORTING_WM_CHECK), which it does once it manages the screen.
    bool IsManaged() const
    {
        xcb_connection_t* connection = xcb_connect(m_display.c_str(), nullptr);
        bool managed = false;
        if (!xcb_connection_has_error(connection))
        {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            const auto atom = [&](const char* name)
            {
                xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                    connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                    nullptr);
                const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
                free(reply);
                return value;
            };
            const xcb_atom_t selection = atom("WM_S0");
            const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
            xcb_get_property_reply_t* named = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            managed = owner && owner->owner != XCB_WINDOW_NONE && named && xcb_get_property_value_length(named) == 4;
            free(owner);
            free(named);
        }
        xcb_disconnect(connection);
        return managed;
    }

    pid_t m_pid = 0;
    pid_t m_managerPid = 0;
    std::string m_display;
};

} // namespace QK::TestSupport
