/*
 * Runs the programs a launch benchmark measures in a private sandbox, and measures them from
 * outside. BenchServers starts a dummy-driver jackd named after this process, an Xvfb display and
 * optionally the simulated controller, and hands their settings to children through Environment().
 * LaunchedProgram then starts the program under test with its own temporary home and log. While it
 * runs, ReadProcessCounters samples its CPU, memory, wake-ups and JACK shared memory from /proc,
 * WindowWatch sees its first window map and grabs frames through MIT-SHM until one settles, and
 * JackConnectionWatch reports whether the simulator's ports are connected. Children are stopped
 * with SIGTERM, then SIGKILL after about a second, and temporary folders are removed in
 * destructors.
 */
#include "bench/Launch/BenchSession.h"

#include "tests/support/Midi/JackClientNames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>
#include <jack/jack.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace VediduBench
{

namespace
{

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Starts a program with this process's environment plus overrides, its output (both
// streams) appended to outputPath (or dropped for an empty path).
pid_t Spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& overrides,
            const std::string& outputPath, std::string& error)
{
    std::vector<std::string> entries;
    // Environment entries without '=' are dropped, and any entry whose name is overridden is left
    // out so the override is its only value.
    for (char** entry = environ; *entry; ++entry)
    {
        const char* equals = std::strchr(*entry, '=');
        if (equals && overrides.count(std::string(*entry, static_cast<std::size_t>(equals - *entry))) == 0)
            entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : overrides)
        entries.push_back(name + "=" + value);
    // The char pointers point into entries and copies, so both vectors must outlive the
    // posix_spawnp call.
    std::vector<char*> environment;
    for (std::string& entry : entries)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* output = outputPath.empty() ? "/dev/null" : outputPath.c_str();
    // In the child, descriptor 1 is opened on the log (appending, created owner-only), and
    // descriptor 2 is then made a copy of it, so both streams share one file.
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]. Descriptors opened without close-on-exec, such as
    // the display pipe in BenchServers::Start, are inherited by the child.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        error = "cannot start " + arguments[0] + ": " + std::strerror(failed);
        // A pid of 0 is the failure value every caller tests.
        return 0;
    }
    return pid;
}

bool HasExited(pid_t pid)
{
    int status = 0;
    // Reaps the child when it has exited, so a true result also means the pid must not be waited
    // on again.
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

void StopProcess(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // Up to 100 checks 10 ms apart, about one second, before the blocking SIGKILL path.
    for (int i = 0; i < 100; ++i)
    {
        if (HasExited(pid))
        {
            pid = 0;
            return;
        }
        SleepMs(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Zeroing the pid makes a second call, such as a destructor after an explicit stop, do
    // nothing.
    pid = 0;
}

std::string MakeFolder(const char* stem)
{
    std::string pattern = std::string("/tmp/") + stem + ".XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so on success pattern holds the created folder's name.
    // An empty string is the failure value.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string ReadText(const std::string& path)
{
    // A missing or unreadable file gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of a "Name:   123 kB" line of a /proc status file.
std::uint64_t StatusValue(const std::string& text, const char* name)
{
    // The leading newline makes the match start a line, so "voluntary_ctxt_switches:" does not
    // match inside "nonvoluntary_ctxt_switches:". A missing name gives 0.
    const std::size_t at = text.find(std::string("\n") + name);
    if (at == std::string::npos)
        return 0;
    // strtoull skips the blanks after the name and stops at " kB". For "VmHWM:   51200 kB" this
    // gives 51200.
    return std::strtoull(text.c_str() + at + 1 + std::strlen(name), nullptr, 10);
}

} // namespace

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    // The result is negative when to is earlier than from.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    // values is taken by copy, so the caller's order is kept. For {3,1,2} the result is 2; for
    // {4,1,3,2} it is (2+3)/2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// ---- BenchServers --------------------------------------------------------------------------

BenchServers::~BenchServers()
{
    // The simulator is a JACK client, so it stops before jackd. The folder with the logs goes
    // last.
    StopProcess(m_simulator);
    StopProcess(m_jackd);
    StopProcess(m_xvfb);
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

bool BenchServers::Start(const std::string& screen, const std::string& simulatorPath, std::string& error)
{
    m_folder = MakeFolder("vedidu-bench-servers");
    if (m_folder.empty())
    {
        error = "cannot make a temporary folder";
        return false;
    }
    // A server name carrying this process's pid keeps concurrent benchmark runs off each other's
    // JACK server.
    m_jackServer = "vedidu-bench-" + std::to_string(::getpid());
    // The dummy driver needs no sound card. --sync and the 2000 ms client timeout let clients
    // stall without the server dropping them.
    m_jackd = Spawn({"jackd", "--no-realtime", "--sync", "--timeout", "2000", "-n", m_jackServer, "-d", "dummy", "-r",
                     "48000", "-p", "1024"},
                    {{"JACK_NO_AUDIO_RESERVATION", "1"}}, m_folder + "/jackd.log", error);
    if (!m_jackd)
        return false;

    int displayPipe[2];
    if (::pipe(displayPipe) != 0)
    {
        error = "cannot make a pipe";
        return false;
    }
    // -displayfd makes Xvfb pick a free display and write its number to the inherited write end of
    // the pipe.
    m_xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                   {}, m_folder + "/xvfb.log", error);
    ::close(displayPipe[1]);
    if (!m_xvfb)
    {
        ::close(displayPipe[0]);
        return false;
    }
    pollfd ready{displayPipe[0], POLLIN, 0};
    char number[32] = {};
    // Waits up to 20 s. The read leaves the last byte zero, so number stays a terminated string,
    // and empty if nothing arrived.
    if (::poll(&ready, 1, 20000) == 1)
        [[maybe_unused]] const ssize_t count = ::read(displayPipe[0], number, sizeof number - 1);
    ::close(displayPipe[0]);
    // atoi stops at the newline Xvfb writes after the number.
    const int display = std::atoi(number);
    // An empty or non-numeric answer means Xvfb failed or never wrote its number, so the reason is
    // taken from its log.
    if (number[0] < '0' || number[0] > '9')
    {
        error = "Xvfb did not start: " + ReadText(m_folder + "/xvfb.log");
        return false;
    }
    m_display = ":" + std::to_string(display);

    JackConnectionWatch probe;
    // Up to 100 attempts 50 ms apart, about five seconds, while jackd comes up.
    for (int i = 0; i < 100 && !probe.Open(m_jackServer, error); ++i)
        SleepMs(50);
    // Once a connection exists Open returns true at once, so this repeats the last result without
    // a new attempt. The probe's client closes when it leaves scope.
    if (!probe.Open(m_jackServer, error))
    {
        error = "jackd did not start: " + ReadText(m_folder + "/jackd.log");
        return false;
    }

    if (simulatorPath.empty())
        return true;
    // The simulator gets the same display and JACK server settings as the program under test, and
    // its output is dropped.
    m_simulator = Spawn({simulatorPath}, Environment(), "", error);
    if (!m_simulator)
        return false;
    // Its two clients are there once their semaphores are.
    const std::string prefix = "/dev/shm/jack_sem." + std::to_string(::getuid()) + "_" + m_jackServer + "_";
    const std::string simulator = QK::TestSupport::ClientNameOnServer(QK::TestSupport::kSimulatorClientName, m_jackServer);
    // Up to 200 checks 25 ms apart, about five seconds, for both of the simulator's clients.
    for (int i = 0; i < 200; ++i)
    {
        if (std::filesystem::exists(prefix + simulator) && std::filesystem::exists(prefix + simulator + "-01"))
            return true;
        SleepMs(25);
    }
    error = "the simulated controller did not show its ports";
    return false;
}

std::map<std::string, std::string> BenchServers::Environment() const
{
    // DISPLAY and JACK_DEFAULT_SERVER point children at the servers started above. Start must have
    // succeeded first, or both values are empty.
    return {{"DISPLAY", m_display},
            {"SDL_VIDEODRIVER", "x11"},
            {"JACK_DEFAULT_SERVER", m_jackServer},
            {"JACK_NO_AUDIO_RESERVATION", "1"},
            {"VEDIDU_MIDI_API", "jack"}};
}

int BenchServers::CountJackClients(const std::vector<std::string>& ignore) const
{
    // The same semaphore naming as in Start, but matched against names listed in /dev/shm, hence
    // no folder in the prefix.
    const std::string prefix = "jack_sem." + std::to_string(::getuid()) + "_" + m_jackServer + "_";
    const std::string simulator = QK::TestSupport::ClientNameOnServer(QK::TestSupport::kSimulatorClientName, m_jackServer);
    // The server's own clients, the simulator's clients, its watch client and this process's probe
    // are not counted, so the result counts clients of the program under test plus any others not
    // in ignore.
    std::vector<std::string> known = {
        "system",
        "freewheel",
        simulator,
        simulator + "-01",
        QK::TestSupport::ClientNameOnServer(QK::TestSupport::kSimulatorWatchClientName, m_jackServer),
        JackConnectionWatch::kClientName};
    known.insert(known.end(), ignore.begin(), ignore.end());
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
    {
        const std::string name = entry.path().filename().string();
        // A name counts when it starts with the prefix and its remaining client name is neither
        // known nor ignored.
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            std::find(known.begin(), known.end(), name.substr(prefix.size())) == known.end())
            ++count;
    }
    return count;
}

// ---- LaunchedProgram ---------------------------------------------------------------------------

LaunchedProgram::~LaunchedProgram()
{
    // The program stops before its home goes, and its log goes with the home.
    Stop();
    if (!m_home.empty())
        std::filesystem::remove_all(m_home);
}

bool LaunchedProgram::Start(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment, std::string& error)
{
    m_home = MakeFolder("vedidu-bench-home");
    if (m_home.empty())
    {
        error = "cannot make a temporary home";
        return false;
    }
    const std::string runtime = m_home + "/run";
    ::mkdir(runtime.c_str(), 0700);
    // These settings replace any of the same name in the caller's environment.
    std::map<std::string, std::string> all(environment);
    all["HOME"] = m_home;
    all["XDG_CONFIG_HOME"] = m_home + "/.config";
    all["XDG_DATA_HOME"] = m_home + "/.local/share";
    all["XDG_CACHE_HOME"] = m_home + "/.cache";
    all["XDG_RUNTIME_DIR"] = runtime;
    // Taken before the spawn, so launch times measured from it include starting the process.
    m_startedAt = Clock::now();
    m_pid = Spawn(arguments, all, m_home + "/output.log", error);
    return m_pid != 0;
}

std::string LaunchedProgram::ErrorOutput()
{
    // The program's stdout and stderr, merged into one log by Spawn. Empty before Start.
    return m_home.empty() ? std::string() : ReadText(m_home + "/output.log");
}

// Returns false only when the program ignored SIGTERM for about a second and had to be killed.
// True also when nothing runs.
bool LaunchedProgram::Stop()
{
    if (m_pid <= 0)
        return true;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i)
    {
        if (HasExited(m_pid))
        {
            m_pid = 0;
            return true;
        }
        SleepMs(10);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = 0;
    return false;
}

bool ReadProcessCounters(pid_t pid, ProcessCounters& counters)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    const std::string stat = ReadText(folder + "/stat");
    // The command name in parentheses may itself contain spaces or ')', so the fields are taken
    // after the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    // Skipping ") " makes values[0] the state, field 3, so utime (field 14) is values[11] and
    // stime (field 15) is values[12].
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    // After the name: state is field 3, utime 14 and stime 15 (counted from 1).
    if (values.size() < 13)
        return false;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // Ticks to seconds: 250 + 50 ticks at 100 ticks per second give 3.0 s. This value stays only
    // when some thread's schedstat cannot be read.
    counters.cpuSeconds = (std::stod(values[11]) + std::stod(values[12])) / ticks;

    // VmHWM is the peak resident size in kB. It is 0 if the status file cannot be read.
    counters.peakKiB = StatusValue(ReadText(folder + "/status"), "VmHWM:");
    counters.wakeUps = 0;
    counters.threads = 0;
    // The scheduler's own count of each thread's time on a CPU, in nanoseconds.
    double runNanoseconds = 0.0;
    double mainThreadNanoseconds = 0.0;
    bool everyThreadCounted = true;
    const std::string mainThread = std::to_string(pid);
    std::error_code ignored;
    // Each task entry is one thread. An unreadable task folder leaves threads at 0 and keeps the
    // tick-based CPU time.
    for (const auto& task : std::filesystem::directory_iterator(folder + "/task", ignored))
    {
        const std::string status = ReadText(task.path().string() + "/status");
        // Voluntary and involuntary context switches of every thread are summed as wake-ups.
        counters.wakeUps +=
            StatusValue(status, "voluntary_ctxt_switches:") + StatusValue(status, "nonvoluntary_ctxt_switches:");
        ++counters.threads;
        std::istringstream schedstat(ReadText(task.path().string() + "/schedstat"));
        double nanoseconds = 0.0;
        if (schedstat >> nanoseconds)
        {
            runNanoseconds += nanoseconds;
            // The main thread's task id equals the process id.
            if (task.path().filename() == mainThread)
                mainThreadNanoseconds = nanoseconds;
        }
        else
            everyThreadCounted = false;
    }
    counters.mainThreadCpuSeconds = 0.0;
    // The nanosecond sum replaces the tick-based time only if every thread reported it. Otherwise
    // the main thread's time stays 0.
    if (everyThreadCounted && counters.threads > 0)
    {
        counters.cpuSeconds = runNanoseconds / 1e9;
        counters.mainThreadCpuSeconds = mainThreadNanoseconds / 1e9;
    }

    counters.jackShmKiB = 0;
    std::istringstream maps(ReadText(folder + "/smaps"));
    bool inJack = false;
    for (std::string line; std::getline(maps, line);)
    {
        // A mapping header starts with a hex address range such as "7f00-7f10 rw-s ..." whose '-'
        // comes before the device's ':'. Field lines starting A–F, like "AnonHugePages:", have a
        // ':' and no '-', so they fail this test.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
            line.find(':') > line.find('-'))
            inJack = line.find("/dev/shm/jack") != std::string::npos;
        else if (inJack && line.compare(0, 4, "Rss:") == 0)
            counters.jackShmKiB += std::strtoull(line.c_str() + 4, nullptr, 10);
    }
    return true;
}

// ---- WindowWatch -------------------------------------------------------------------------------

struct WindowWatch::State
{
    Display* display = nullptr;
    Window window = 0;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> candidate;

    void ReleaseImage()
    {
        if (!image)
            return;
        // The server is told to detach before the image and the local mapping go, and the segment
        // is then marked for removal.
        XShmDetach(display, &segment);
        XDestroyImage(image);
        ::shmdt(segment.shmaddr);
        ::shmctl(segment.shmid, IPC_RMID, nullptr);
        image = nullptr;
    }

    bool MakeImage()
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        // The image is reused while the window keeps its size. A resize rebuilds it and clears
        // candidate, so the next grab counts as a change.
        if (image && attributes.width == width && attributes.height == height)
            return true;
        ReleaseImage();
        width = attributes.width;
        height = attributes.height;
        image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image)
            return false;
        segment.shmid = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(::shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        // XSync makes sure the server has attached the segment before the first XShmGetImage.
        XSync(display, False);
        candidate.clear();
        return true;
    }
};

WindowWatch::WindowWatch() : m_state(std::make_unique<State>())
{
}

WindowWatch::~WindowWatch()
{
    if (m_state->display)
    {
        m_state->ReleaseImage();
        XCloseDisplay(m_state->display);
    }
}

bool WindowWatch::Open(const std::string& display, std::string& error)
{
    // A server that has just said it is ready can still refuse the first connection.
    for (int attempt = 0; attempt < 50 && !m_state->display; ++attempt)
    {
        m_state->display = XOpenDisplay(display.c_str());
        if (!m_state->display)
            SleepMs(20);
    }
    if (!m_state->display || !XShmQueryExtension(m_state->display))
    {
        error = std::string(m_state->display ? "no MIT-SHM on the X server " : "cannot open the X server ") + display;
        return false;
    }
    // SubstructureNotify on the root window delivers MapNotify for top-level windows. Open must
    // therefore come before the watched program maps its window, or that event is missed.
    XSelectInput(m_state->display, DefaultRootWindow(m_state->display), SubstructureNotifyMask);
    XSync(m_state->display, False);
    return true;
}

bool WindowWatch::WaitForWindow(pid_t pid, Clock::time_point deadline, Clock::time_point& mappedAt)
{
    Display* display = m_state->display;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    while (Clock::now() < deadline)
    {
        while (XPending(display))
        {
            XEvent event;
            XNextEvent(display, &event);
            // Override-redirect windows such as menus and tooltips are skipped.
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long left = 0;
            unsigned char* value = nullptr;
            // For format 32, Xlib returns the property as an unsigned long, so this reads the pid
            // the window set in _NET_WM_PID.
            if (XGetWindowProperty(display, event.xmap.window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &count, &left, &value) == Success &&
                value && count == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
            {
                XFree(value);
                mappedAt = Clock::now();
                m_state->window = event.xmap.window;
                return true;
            }
            if (value)
                XFree(value);
        }
        // Waits at most 1 ms for more X traffic instead of spinning, so the deadline is checked
        // often.
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, 1);
    }
    return false;
}

// Needs the window found by WaitForWindow. firstSeenAt is when the settled frame first appeared,
// not when settle ran out.
bool WindowWatch::WaitForSettledFrame(Clock::duration settle, Clock::time_point deadline,
                                      Clock::time_point& firstSeenAt)
{
    State& state = *m_state;
    Clock::time_point changedAt = Clock::now();
    bool haveFrame = false;
    while (Clock::now() < deadline)
    {
        if (!state.MakeImage())
            return false;
        if (!XShmGetImage(state.display, state.window, state.image, 0, 0, AllPlanes))
            return false;
        const Clock::time_point seenAt = Clock::now();
        const std::size_t pixels = static_cast<std::size_t>(state.width) * state.height;
        // The row stride in 32-bit pixels, assuming a 32-bit-per-pixel image.
        const int stride = state.image->bytes_per_line / 4;
        const auto* data = reinterpret_cast<const std::uint32_t*>(state.image->data);
        std::size_t changed = 0;
        bool uniform = true;
        // With no candidate of this size, every pixel counts as changed and the per-pixel
        // comparison below is skipped.
        if (state.candidate.size() != pixels)
            changed = pixels;
        for (int y = 0; y < state.height; ++y)
            for (int x = 0; x < state.width; ++x)
            {
                // The top byte is masked off, so padding or alpha never counts as a change.
                const std::uint32_t pixel = data[y * stride + x] & 0xFFFFFFu;
                uniform = uniform && pixel == (data[0] & 0xFFFFFFu);
                if (changed < pixels && state.candidate[static_cast<std::size_t>(y) * state.width + x] != pixel)
                    ++changed;
            }
        // A change is more than 0.1% of the pixels. For 800×600 = 480000 pixels that means more
        // than 480.
        if (changed * 1000 > pixels)
        {
            state.candidate.resize(pixels);
            for (int y = 0; y < state.height; ++y)
                for (int x = 0; x < state.width; ++x)
                    state.candidate[static_cast<std::size_t>(y) * state.width + x] = data[y * stride + x] & 0xFFFFFFu;
            changedAt = seenAt;
            // A window not painted yet shows one colour: that is no frame.
            haveFrame = !uniform;
        }
        else if (haveFrame && seenAt - changedAt >= settle)
        {
            firstSeenAt = changedAt;
            return true;
        }
        SleepMs(1);
    }
    return false;
}

bool WindowWatch::SavePicture(const std::string& path)
{
    const State& state = *m_state;
    // Only frames that counted as changed are kept, so nothing can be saved before the first grab.
    if (state.candidate.empty())
        return false;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(state.candidate.data())), CAIRO_FORMAT_RGB24,
        state.width, state.height, state.width * 4);
    const bool saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return saved;
}

// ---- JackConnectionWatch -----------------------------------------------------------------------

JackConnectionWatch::~JackConnectionWatch()
{
    if (m_client)
        jack_client_close(static_cast<jack_client_t*>(m_client));
}

bool JackConnectionWatch::Open(const std::string& server, std::string& error)
{
    // A second call keeps the existing connection. BenchServers::Start relies on this when it
    // checks the probe again.
    if (m_client)
        return true;
    // libjack tells of every refused attempt on stderr while the server starts.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_status_t status{};
    // JackNoStartServer keeps libjack from launching a server of its own, and JackServerName picks
    // the named one.
    m_client = jack_client_open(kClientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                                server.c_str());
    if (!m_client)
        error = "cannot reach the JACK server " + server;
    return m_client != nullptr;
}

bool JackConnectionWatch::SimulatorConnected() const
{
    auto* client = static_cast<jack_client_t*>(m_client);
    if (!client)
        return false;
    bool input = false;
    bool output = false;
    // The simulated controller's ports, whatever its clients are called.
    const char** ports = jack_get_ports(client, ":Vedidu$", JACK_DEFAULT_MIDI_TYPE, 0);
    for (const char** name = ports; name && *name; ++name)
    {
        jack_port_t* port = jack_port_by_name(client, *name);
        const char** connections = port ? jack_port_get_all_connections(client, port) : nullptr;
        if (connections)
        {
            (jack_port_flags(port) & JackPortIsInput ? input : output) = true;
            jack_free(connections);
        }
    }
    if (ports)
        jack_free(ports);
    return input && output;
}

} // namespace VediduBench
