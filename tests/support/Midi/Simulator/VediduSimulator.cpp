// vedidu_simulator: the simulated controller (SimulatedController) on real MIDI ports, for
// integration tests and for trying the editor by hand without the device.
//
//   vedidu_simulator [--silent | --short | --garbage] [--log FILE] [--state FILE]
//                    [--late MS | [--slow MS[:N]] [--lose K] [--delay K:MS] [--hold K:MS]]
//                    [--flood RATE[:SECONDS]] [--dump-byte7 HEX[,HEX|echo]... | last-send]
//                    [--replug MS[:K]]
//
// It opens one input and one output port, both named "Vedidu", on clients named "Vedidu"
// (RtMidi makes each port a client of its own), on the ALSA sequencer or, when
// VEDIDU_MIDI_API is "jack" or there is no sequencer, on JACK; there the clients are named
// after the server too, "Vedidu@<server>" (JACK calls the second "Vedidu@<server>-01"; see
// JackClientNames.h), when JACK_DEFAULT_SERVER names one.
// Every message received is written as one hex line to standard output or the log file.
// With --state, the stored presets and key curve are read from FILE at start when it
// exists, and written to it after every change. With --late, the answer to the first get
// is held back: it goes out right before the answer to the next get, and no sooner than MS
// milliseconds after the first (a controller that was busy once, and answers in order). With
// --slow, every answer goes out MS milliseconds after the message it answers, or only the
// answers to the first N messages that have one; answers keep their order, so one that is
// not slowed still waits for a slowed one before it (a controller that works through its
// requests one by one, slowly). The faults of one get, the K-th (counting from 1): with
// --lose its answer is never sent (lost on the way); with --delay it goes out MS after the
// get, and the answers after it wait for it; with --hold the controller stalls: from that
// get on, every answer is held until MS after it came, and then all go out in order.
// With --dump-byte7, every dump carries that byte (00 to 7F, in hex) at offset 7 instead of
// the preset's number; a list gives byte 7 of the first dumps in turn, its last entry that
// of every later one ("echo" for the preset's number: echo,echo,05 echoes twice, then holds
// 5; 02,03 is a user choosing favorite 2 on the panel, then 3); last-send puts the number of
// the preset stored last by a send there. With --flood, it sends RATE messages a second that the editor has no use for
// (notes, controllers, clock, foreign SysEx, some of it unterminated) for SECONDS seconds,
// or until it ends, answering as usual between them; a flood with an end ends in the middle
// of a SysEx. With --replug, its ports go away for MS milliseconds and come back under the
// same names (a loose cable, a hub that resets) on every SIGUSR1, and, with K, when the K-th
// get arrives, which is then never answered; the log says "# away" and "# back". SIGTERM or
// SIGINT ends it, and so does
// the end of the process that started it (a test that crashed must not leave it behind);
// its ports go with it, as when the controller is unplugged.
#include "QKFramework/Platform/Midi/UnseenSyncScope.h"
#include "tests/support/Midi/JackClientNames.h"
#include "tests/support/Midi/SimulatedController.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using QK::TestSupport::SimulatedController;

const char kName[] = "Vedidu";

std::atomic<bool> g_stop{false};
std::atomic<bool> g_replug{false};

// SIGTERM and SIGINT (stop) and SIGUSR1 (replug) are taken by a thread of their own and blocked
// everywhere else. One that lands in a libjack thread cuts its talk with the server short
// (a socket read with a time-out ends with EINTR): the client breaks half-way through a
// request, and a synchronous server that waits for it is left broken for the next test.
// Called first thing, so that every thread started later inherits the mask.
void TakeSignalsOnAThreadOfTheirOwn()
{
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGTERM);
    sigaddset(&taken, SIGINT);
    sigaddset(&taken, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    std::thread(
        [taken]
        {
            for (;;)
            {
                int signal = 0;
                if (sigwait(&taken, &signal) != 0)
                    continue;
                if (signal == SIGUSR1)
                    g_replug = true;
                else
                    g_stop = true;
            }
        })
        .detach();
}

// Messages from RtMidi's thread to the main thread, which does all the work.
struct Inbox
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::vector<std::uint8_t>> messages;
};

void OnMessage(double, std::vector<unsigned char>* message, void* user)
{
    if (!message || message->empty())
        return;
    auto* inbox = static_cast<Inbox*>(user);
    {
        std::lock_guard lock(inbox->mutex);
        inbox->messages.emplace_back(message->begin(), message->end());
    }
    inbox->arrived.notify_one();
}

std::atomic<int> g_errors{0};

void OnError(RtMidiError::Type type, const std::string& text, void*)
{
    if (type == RtMidiError::DEBUG_WARNING)
        return;
    ++g_errors;
    std::fprintf(stderr, "vedidu_simulator: %s\n", text.c_str());
}

// Hears the JACK server end (libjack's thread). RtMidi's clients cannot be torn down cleanly
// after that (libjack cannot end their threads), so the simulator then leaves without.
std::atomic<bool> g_serverGone{false};

void OnServerShutdown(jack_status_t, const char*, void*)
{
    g_serverGone = true;
}

struct JackWatchCloser
{
    void operator()(jack_client_t* client) const { jack_client_close(client); }
};

std::unique_ptr<jack_client_t, JackWatchCloser> WatchJackServer()
{
    jack_status_t status{};
    const std::string name = QK::TestSupport::ClientNameOnThisServer(QK::TestSupport::kSimulatorWatchClientName);
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client)
        jack_on_info_shutdown(client, &OnServerShutdown, nullptr);
    return std::unique_ptr<jack_client_t, JackWatchCloser>(client);
}

RtMidi::Api ChooseApi()
{
    const char* api = std::getenv("VEDIDU_MIDI_API");
    if (api && strcasecmp(api, "jack") == 0)
        return RtMidi::UNIX_JACK;
    return access("/dev/snd/seq", R_OK | W_OK) == 0 ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

// Whole or not at all: a reader never sees half a state.
bool WriteFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!(file << text) || !file.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int Usage()
{
    std::fputs("usage: vedidu_simulator [--silent | --short | --garbage] [--log FILE] [--state FILE]\n"
               "                        [--late MS | [--slow MS[:N]] [--lose K] [--delay K:MS] [--hold K:MS]]\n"
               "                        [--flood RATE[:SECONDS]] [--dump-byte7 HEX[,HEX|echo]... | last-send]\n"
               "                        [--replug MS[:K]]\n",
               stderr);
    return 2;
}

// A whole number of at least min in text, else -1.
long ParseCount(const std::string& text, long min)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && value >= min ? value : -1;
}

// An unterminated SysEx of a flood; the last message of every flood is one.
std::vector<std::uint8_t> UnterminatedSysEx(std::uint8_t data)
{
    return {0xF0, 0x7D, 0x01, data};
}

// The n-th message of a flood: mostly notes, controllers and clock, and in every fifty an
// unterminated foreign SysEx followed by a whole one.
std::vector<std::uint8_t> FloodMessage(std::uint64_t n)
{
    const auto data = static_cast<std::uint8_t>(n & 0x7F);
    switch (n % 50)
    {
    case 48:
        return UnterminatedSysEx(data);
    case 49:
        return {0xF0, 0x7D, 0x02, data, 0xF7};
    default:
        break;
    }
    switch (n % 4)
    {
    case 0:
        return {0x90, data, 0x64};
    case 1:
        return {0x80, data, 0x00};
    case 2:
        return {0xB0, 0x07, data};
    default:
        return {0xF8};
    }
}

// "K:MS" with K at least 1 and MS at least 0; false for anything else.
bool ParseGetAndDelay(const std::string& text, long& get, long& ms)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    get = ParseCount(text.substr(0, colon), 1);
    ms = ParseCount(text.substr(colon + 1), 0);
    return get > 0 && ms >= 0;
}

// --dump-byte7's value: "last-send", or a comma-separated list of bytes (00 to 7F, in hex)
// and "echo"s; false for anything else.
bool ParseDumpByte7(const std::string& text, std::vector<std::optional<std::uint8_t>>& byte7s, bool& lastSent)
{
    byte7s.clear();
    lastSent = text == "last-send";
    if (lastSent)
        return true;
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ','))
    {
        std::vector<std::uint8_t> byte;
        if (entry == "echo")
            byte7s.emplace_back();
        else if (QK::TestSupport::ParseHexBytes(entry, byte) && byte.size() == 1 && byte[0] <= 0x7F)
            byte7s.emplace_back(byte[0]);
        else
            return false;
    }
    return !byte7s.empty() && text.back() != ',';
}

// When each answer is due: at once, or later for a --slow controller and for the faults of
// one get (--lose, --delay, --hold).
class AnswerTiming
{
public:
    struct Faults
    {
        long slowMs = 0;
        long slowCount = 0; // 0: every answer
        long loseGet = 0;
        long delayGet = 0;
        long delayMs = 0;
        long holdGet = 0;
        long holdMs = 0;
    };

    explicit AnswerTiming(const Faults& faults) : m_faults(faults), m_slowLeft(faults.slowCount) {}

    // The answers to a message that came now; they go out at the time answered, or (lost)
    // not at all when they are emptied.
    std::chrono::steady_clock::time_point Due(bool isGet, std::vector<SimulatedController::Message>& replies)
    {
        const auto now = std::chrono::steady_clock::now();
        auto due = now;
        if (!replies.empty() && m_faults.slowMs > 0 && (m_faults.slowCount == 0 || m_slowLeft > 0))
        {
            due += std::chrono::milliseconds(m_faults.slowMs);
            if (m_faults.slowCount != 0)
                --m_slowLeft;
        }
        if (isGet)
        {
            ++m_gets;
            if (m_gets == m_faults.loseGet)
                replies.clear();
            if (m_gets == m_faults.delayGet)
                due += std::chrono::milliseconds(m_faults.delayMs);
            if (m_gets == m_faults.holdGet)
                m_heldUntil = now + std::chrono::milliseconds(m_faults.holdMs);
        }
        return std::max(due, m_heldUntil);
    }

private:
    const Faults m_faults;
    long m_slowLeft;
    long m_gets = 0;
    std::chrono::steady_clock::time_point m_heldUntil{};
};

// Answers that go out in order, each once it is due.
class AnswerQueue
{
public:
    void Add(std::vector<SimulatedController::Message> replies, std::chrono::steady_clock::time_point due)
    {
        if (replies.empty())
            return;
        // Never before an answer to an earlier message.
        if (!m_pending.empty())
            due = std::max(due, m_pending.back().due);
        m_pending.push_back({due, std::move(replies)});
    }

    void SendDue(RtMidiOut& output)
    {
        const auto now = std::chrono::steady_clock::now();
        while (!m_pending.empty() && m_pending.front().due <= now)
        {
            for (std::vector<std::uint8_t>& reply : m_pending.front().replies)
            {
                QK::UnseenSyncScope unseen;
                output.sendMessage(&reply);
            }
            m_pending.pop_front();
        }
    }

    // How long the main loop may sleep before the next answer is due.
    std::chrono::milliseconds TimeToNext(std::chrono::milliseconds longest) const
    {
        if (m_pending.empty())
            return longest;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_pending.front().due -
                                                                                std::chrono::steady_clock::now());
        return std::clamp(left, std::chrono::milliseconds(0), longest);
    }

private:
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::vector<SimulatedController::Message> replies;
    };

    std::deque<Pending> m_pending;
};

// Sends the flood's messages that are due by now.
class Flood
{
public:
    Flood(long rate, long seconds) : m_rate(rate), m_seconds(seconds), m_start(std::chrono::steady_clock::now()) {}

    bool IsRunning() const { return m_rate > 0 && !m_ended; }

    void SendDue(RtMidiOut& output)
    {
        if (!IsRunning())
            return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        if (m_seconds > 0 && elapsed >= static_cast<double>(m_seconds))
        {
            // Ends in the middle of a SysEx, as a device unplugged mid-message leaves it.
            std::vector<std::uint8_t> last = UnterminatedSysEx(0x7F);
            {
                QK::UnseenSyncScope unseen;
                output.sendMessage(&last);
            }
            m_ended = true;
            std::fprintf(stderr, "vedidu_simulator: flood of %llu messages done\n",
                         static_cast<unsigned long long>(m_sent + 1));
            return;
        }
        const auto due = static_cast<std::uint64_t>(elapsed * static_cast<double>(m_rate));
        for (; m_sent < due; ++m_sent)
        {
            std::vector<std::uint8_t> message = FloodMessage(m_sent);
            QK::UnseenSyncScope unseen;
            output.sendMessage(&message);
        }
    }

private:
    const long m_rate;
    const long m_seconds;
    const std::chrono::steady_clock::time_point m_start;
    std::uint64_t m_sent = 0;
    bool m_ended = false;
};

} // namespace

int main(int argc, char** argv)
{
    const pid_t parent = getppid();
    std::signal(SIGPIPE, SIG_IGN);
    TakeSignalsOnAThreadOfTheirOwn();

    SimulatedController::ReplyMode mode = SimulatedController::ReplyMode::Normal;
    std::string logPath;
    std::string statePath;
    long lateMs = 0;
    AnswerTiming::Faults faults;
    long floodRate = 0;
    long floodSeconds = 0;
    std::vector<std::optional<std::uint8_t>> dumpByte7s;
    bool dumpByte7LastSent = false;
    long replugMs = 0;
    long replugGet = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--silent")
            mode = SimulatedController::ReplyMode::Silent;
        else if (option == "--short")
            mode = SimulatedController::ReplyMode::Short;
        else if (option == "--garbage")
            mode = SimulatedController::ReplyMode::Garbage;
        else if ((option == "--log" || option == "--state") && i + 1 < argc)
            (option == "--log" ? logPath : statePath) = argv[++i];
        else if (option == "--late" && i + 1 < argc && (lateMs = ParseCount(argv[++i], 1)) > 0)
            continue;
        else if (option == "--slow" && i + 1 < argc)
        {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            faults.slowMs = ParseCount(value.substr(0, colon), 1);
            faults.slowCount = colon == std::string::npos ? 0 : ParseCount(value.substr(colon + 1), 1);
            if (faults.slowMs < 0 || faults.slowCount < 0)
                return Usage();
        }
        else if (option == "--lose" && i + 1 < argc)
        {
            if ((faults.loseGet = ParseCount(argv[++i], 1)) < 0)
                return Usage();
        }
        else if (option == "--delay" && i + 1 < argc)
        {
            if (!ParseGetAndDelay(argv[++i], faults.delayGet, faults.delayMs))
                return Usage();
        }
        else if (option == "--hold" && i + 1 < argc)
        {
            if (!ParseGetAndDelay(argv[++i], faults.holdGet, faults.holdMs))
                return Usage();
        }
        else if (option == "--dump-byte7" && i + 1 < argc)
        {
            if (!ParseDumpByte7(argv[++i], dumpByte7s, dumpByte7LastSent))
                return Usage();
        }
        else if (option == "--replug" && i + 1 < argc)
        {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            replugMs = ParseCount(value.substr(0, colon), 1);
            replugGet = colon == std::string::npos ? 0 : ParseCount(value.substr(colon + 1), 1);
            if (replugMs < 0 || replugGet < 0)
                return Usage();
        }
        else if (option == "--flood" && i + 1 < argc)
        {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            floodRate = ParseCount(value.substr(0, colon), 1);
            floodSeconds = colon == std::string::npos ? 0 : ParseCount(value.substr(colon + 1), 1);
            if (floodRate < 0 || floodSeconds < 0)
                return Usage();
        }
        else
            return Usage();
    }

    // --late holds answers back in a way of its own.
    const bool timed = faults.slowMs > 0 || faults.loseGet > 0 || faults.delayGet > 0 || faults.holdGet > 0;
    if (lateMs > 0 && timed)
        return Usage();
    SimulatedController controller(mode);
    if (dumpByte7LastSent)
        controller.SetDumpByte7LastSent();
    else
        controller.SetDumpByte7Sequence(dumpByte7s);
    std::string savedState;
    if (!statePath.empty())
    {
        std::string text;
        std::string error;
        if (ReadFile(statePath, text) && !controller.LoadState(text, error))
        {
            std::fprintf(stderr, "vedidu_simulator: %s: %s\n", statePath.c_str(), error.c_str());
            return 2;
        }
        savedState = controller.SaveState();
        if (!WriteFile(statePath, savedState))
        {
            std::fprintf(stderr, "vedidu_simulator: cannot write %s\n", statePath.c_str());
            return 2;
        }
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> logFile(nullptr, &std::fclose);
    if (!logPath.empty())
    {
        logFile.reset(std::fopen(logPath.c_str(), "a"));
        if (!logFile)
        {
            std::fprintf(stderr, "vedidu_simulator: cannot open %s\n", logPath.c_str());
            return 2;
        }
    }
    std::FILE* log = logFile ? logFile.get() : stdout;

    Inbox inbox;
    std::unique_ptr<RtMidiIn> input;
    std::unique_ptr<RtMidiOut> output;
    // A JACK client can fail to come up on a loaded server: such a start is tried again, a few
    // times.
    constexpr int kAttempts = 3;
    // Also what a replug does when the ports come back: its clients went with them.
    const auto openPorts = [&]
    {
        for (int attempt = 1;; ++attempt)
        {
            g_errors = 0;
            try
            {
                const RtMidi::Api api = ChooseApi();
                // The device is known by its ports' name on JACK, and by its client's on ALSA.
                const std::string client =
                    api == RtMidi::UNIX_JACK ? QK::TestSupport::ClientNameOnThisServer(QK::TestSupport::kSimulatorClientName)
                                             : std::string(kName);
                input = std::make_unique<RtMidiIn>(api, client);
                output = std::make_unique<RtMidiOut>(api, client);
            }
            catch (const RtMidiError& error)
            {
                std::fprintf(stderr, "vedidu_simulator: %s\n", error.getMessage().c_str());
                if (attempt == kAttempts)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            input->setErrorCallback(&OnError);
            output->setErrorCallback(&OnError);
            input->ignoreTypes(false, false, false);
            input->setCallback(&OnMessage, &inbox);
            input->openVirtualPort(kName);
            output->openVirtualPort(kName);
            // isPortOpen speaks of openPort only; a virtual port shows its failure as an error.
            if (g_errors == 0)
                return true;
            input.reset();
            output.reset();
            if (attempt == kAttempts)
            {
                std::fputs("vedidu_simulator: cannot open the MIDI ports\n", stderr);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    if (!openPorts())
        return 1;
    std::unique_ptr<jack_client_t, JackWatchCloser> serverWatch;
    if (input->getCurrentApi() == RtMidi::UNIX_JACK)
        serverWatch = WatchJackServer();
    std::fputs("vedidu_simulator: ready\n", stderr);

    Flood flood(floodRate, floodSeconds);
    AnswerTiming timing(faults);
    AnswerQueue answers;
    // The first get's answer while --late holds it back.
    struct LateAnswer
    {
        std::chrono::steady_clock::time_point due;
        std::vector<SimulatedController::Message> replies;
    };
    std::optional<LateAnswer> late;
    long getsSeen = 0;
    // The ports and their clients go, as the device does when it is unplugged, and come back
    // after replugMs; what was received and not yet answered is lost with them.
    const auto replug = [&]
    {
        g_replug = false;
        std::fprintf(log, "# away\n");
        std::fflush(log);
        input->cancelCallback();
        input.reset();
        output.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(replugMs));
        {
            std::lock_guard lock(inbox.mutex);
            inbox.messages.clear();
        }
        answers = AnswerQueue();
        late.reset();
        const bool back = openPorts();
        std::fprintf(log, back ? "# back\n" : "# not back\n");
        std::fflush(log);
        return back;
    };
    while (!g_stop && getppid() == parent)
    {
        if (g_replug && replugMs > 0 && !replug())
            return 1;
        std::deque<std::vector<std::uint8_t>> received;
        {
            std::unique_lock lock(inbox.mutex);
            // Bounded, so that a signal is seen soon and a flood flows evenly.
            inbox.arrived.wait_for(lock, answers.TimeToNext(std::chrono::milliseconds(flood.IsRunning() ? 2 : 20)),
                                   [&] { return !inbox.messages.empty(); });
            received.swap(inbox.messages);
        }
        flood.SendDue(*output);
        for (const std::vector<std::uint8_t>& message : received)
        {
            std::fprintf(log, "%s\n", QK::TestSupport::FormatHexBytes(message).c_str());
            std::fflush(log);
            const bool isGet = SimulatedController::IsGetPresetRequest(message.data(), message.size());
            if (isGet && replugGet > 0 && ++getsSeen == replugGet)
            {
                if (!replug())
                    return 1;
                break;
            }
            if (isGet && late)
            {
                // The held answer goes out first, once it is due.
                while (!g_stop && std::chrono::steady_clock::now() < late->due)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                for (std::vector<std::uint8_t>& reply : late->replies)
                {
                    QK::UnseenSyncScope unseen;
                    output->sendMessage(&reply);
                }
                late.reset();
            }
            std::vector<SimulatedController::Message> replies = controller.Receive(message);
            if (isGet && lateMs > 0)
            {
                late = LateAnswer{std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs), std::move(replies)};
                lateMs = 0;
            }
            const auto due = timing.Due(isGet, replies);
            answers.Add(std::move(replies), due);
            answers.SendDue(*output);
            if (!statePath.empty() && message.front() == 0xF0)
            {
                const std::string state = controller.SaveState();
                if (state != savedState && WriteFile(statePath, state))
                    savedState = state;
            }
        }
        answers.SendDue(*output);
    }

    if (g_serverGone)
    {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    input->cancelCallback();
    input.reset();
    output.reset();
    return 0;
}
