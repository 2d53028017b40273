/*
 * Starts the tests' programs as child processes with posix_spawn and reaps them. Start builds argv
 * and an environment filtered by IsUnset, points the child's standard error at an unlinked
 * temporary file or at a pipe whose read end is already closed, and resets the child's signal mask
 * and handlers. Wait polls waitpid every 5 ms, sends SIGTERM at the deadline and SIGKILL 5 s
 * later, then reads the kept output back. The destructor calls Wait(0), so a child still running
 * then is ended at once. StartServerProcess and EndServerProcess do the same for servers whose
 * output is appended to a log.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace QK::TestSupport
{

namespace
{

// An entry matches only when the name is followed by '=', so unsetting "FOO" keeps "FOOBAR=1".
bool IsUnset(const char* entry, const std::vector<std::string>& unset)
{
    for (const std::string& name : unset)
        if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
            return true;
    return false;
}

std::string ReadAll(int descriptor)
{
    std::string text;
    char buffer[4096];
    ::lseek(descriptor, 0, SEEK_SET);
    for (;;)
    {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // Reading stops at end of file and on any read error alike.
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

} // namespace

RunningChildProcess::~RunningChildProcess()
{
    if (m_pid > 0 && !m_ended)
        Wait(0);
    if (m_errorFile >= 0)
        ::close(m_errorFile);
}

bool RunningChildProcess::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& unset,
                                ErrorOutput errorOutput)
{
    if (arguments.empty() || m_pid > 0)
        return false;
    // argv needs non-const char pointers, so it points into these copies, which outlive the
    // posix_spawn call.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The environment entries are passed as they are, not copied.
    for (char** entry = environ; *entry; ++entry)
        if (!IsUnset(*entry, unset))
            envp.push_back(*entry);
    envp.push_back(nullptr);

    int errorEnd = -1;
    if (errorOutput == ErrorOutput::Kept)
    {
        char errorPath[] = "/tmp/vedidu-child-stderr.XXXXXX";
        // mkstemp fills in the Xs of errorPath in place; unlinking at once leaves the file
        // reachable only through this descriptor and the child's standard error.
        m_errorFile = ::mkstemp(errorPath);
        if (m_errorFile < 0)
            return false;
        ::unlink(errorPath);
        errorEnd = m_errorFile;
    }
    else
    {
        int ends[2] = {-1, -1};
        // With the read end closed at once, every write to the child's standard error fails with
        // EPIPE or raises SIGPIPE. O_CLOEXEC does not reach the copy dup2 makes on descriptor 2,
        // so the child keeps that one.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        ::close(ends[0]);
        errorEnd = ends[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errorEnd, STDERR_FILENO);
    // The child starts with the signals as a terminal or a desktop gives them to a program, not
    // as this process has them: libjack blocks SIGPIPE in a thread that opens a client, and a
    // blocked SIGPIPE would hide what a broken pipe does to the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // argv[0] is used as a path and not looked up on PATH, unlike posix_spawnp below.
    const bool started = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Only the pipe's write end is closed here; the kept file stays open for Wait to read.
    if (errorEnd != m_errorFile)
        ::close(errorEnd);
    if (started)
        m_pid = child;
    return started;
}

bool RunningChildProcess::IsRunning()
{
    if (m_pid <= 0 || m_ended)
        return false;
    // An ended child is reaped here, and its status is kept for Wait.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return !m_ended;
}

ChildProcessResult RunningChildProcess::Wait(std::uint32_t timeoutMs)
{
    ChildProcessResult result;
    if (m_pid <= 0)
        return result;
    result.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    while (!m_ended)
    {
        const pid_t ended = ::waitpid(m_pid, &m_status, WNOHANG);
        if (ended == m_pid)
        {
            m_ended = true;
            break;
        }
        // A waitpid failure other than EINTR leaves the loop with m_ended false, so the result
        // reports the child as unfinished.
        if (ended < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            killed = true;
            // Asked first, so that a program can let go of what it shares with others (its
            // MIDI clients on the JACK server); killed when it does not end soon.
            ::kill(m_pid, SIGTERM);
            const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (::waitpid(m_pid, &m_status, WNOHANG) != m_pid)
            {
                if (std::chrono::steady_clock::now() >= grace)
                {
                    ::kill(m_pid, SIGKILL);
                    ::waitpid(m_pid, &m_status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            m_ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A killed child is unfinished, and one ended by a signal keeps exitStatus at -1.
    result.finished = m_ended && !killed;
    if (result.finished && WIFEXITED(m_status))
        result.exitStatus = WEXITSTATUS(m_status);
    // Standard error is read back whether the child finished or was killed.
    if (m_errorFile >= 0)
        result.errorOutput = ReadAll(m_errorFile);
    return result;
}

ChildProcessResult RunChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& unset,
                                   std::uint32_t timeoutMs)
{
    RunningChildProcess child;
    if (!child.Start(arguments, unset))
        return ChildProcessResult{};
    return child.Wait(timeoutMs);
}

pid_t StartServerProcess(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Standard error duplicates the log descriptor opened for standard output, so both are
    // appended to the same file.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawnp returns an error number rather than setting errno, so any nonzero result means
    // no child.
    return spawned == 0 ? child : 0;
}

bool EndServerProcess(pid_t& running, int signal, std::uint32_t timeoutMs)
{
    if (running <= 0)
        return false;
    // The caller's pid is cleared before signalling, so it is 0 whatever the outcome.
    const pid_t child = std::exchange(running, 0);
    ::kill(child, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const pid_t result = ::waitpid(child, nullptr, WNOHANG);
        // A waitpid failure other than EINTR, such as a child already reaped elsewhere, also
        // counts as ending by itself.
        if (result == child || (result < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    // The blocking reap after SIGKILL is retried as long as it is interrupted.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    return false;
}

} // namespace QK::TestSupport
