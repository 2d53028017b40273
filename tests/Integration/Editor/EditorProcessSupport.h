// The editor as a process of its own, seen from the test through a connection of the test's
// own to the X server (XServerTools.h); the simulated controller started on the test script's
// JACK server; the folders the process writes to.
//
// Header only, for the editor integration suite.
#pragma once

#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/Platform/Render/Cairo/PngWriter.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Editor/EditorTree.h"
#include "tests/support/Midi/EditorMidiNames.h"
#include "tests/support/Midi/SimulatedController.h"
#include "tests/support/Midi/SimulatorProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include "tests/support/UI/XServerTools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace QK::TestSupport
{

// A loaded machine with sanitizers and a JACK server in synchronous mode can take long to
// start the program; the limit only ends a run that would otherwise hang.
inline constexpr std::uint32_t kStartLimitMs = 150000;

// What the editor is doing when a test signals it, takes its display or destroys its window.
enum class EditorState
{
    Idle,
    MessageBox,
    FileDialog,
    KeyCurveDialog,
    WaitingForAGet,
};

inline bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Lists the devices as the editor does (its MIDI names).
inline bool SimulatorPortsListed()
{
    UseEditorMidiNames();
    return CountListedDevices(*GetMidiBackend(), MidiDirection::Input, SimulatorProcess::kPortName) == 1 &&
           CountListedDevices(*GetMidiBackend(), MidiDirection::Output, SimulatorProcess::kPortName) == 1;
}

// The folders a process of the editor writes to: settings, the single-instance socket.
class ProcessHome
{
public:
    ProcessHome()
        : m_home("HOME", m_folder.Path().c_str()), m_data("XDG_DATA_HOME", nullptr),
          m_config("XDG_CONFIG_HOME", nullptr), m_runtime("XDG_RUNTIME_DIR", m_runtimeFolder.Path().c_str())
    {
    }

    // The user settings the process keeps ("UserSettings.ini"); empty while there are none.
    std::string ReadUserSettings() const
    {
        return m_folder.ReadFile(".config/Dozavod Professional/Vedidu Editor/UserSettings.ini");
    }
    const TempFolder& Folder() const noexcept { return m_folder; }

private:
    TempFolder m_folder;
    TempFolder m_runtimeFolder;
    ScopedEnvironment m_home;
    ScopedEnvironment m_data;
    ScopedEnvironment m_config;
    ScopedEnvironment m_runtime;
};

// Where the shipped standard skin puts a control below the device view
// ("keyboard/buttonOpenKeyEditDialog"): the centre of its rectangle in the main window's client
// area.
inline PointL ViewControlCentre(const std::string& path)
{
    EditorTree tree;
    if (Failed(tree.started) || Failed(tree.Build()))
        return {-1, -1};
    const RCPtr<LControl> control = tree.Find(path);
    if (!control)
        return {-1, -1};
    RectL rect;
    control->GetWindowRect(rect);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The same for a control of the favorite bank ("fav3/recButton").
inline PointL ControlCentre(const std::string& path)
{
    return ViewControlCentre("favoriteBankPanel/" + path);
}

inline bool NoSanitizerReport(const std::string& errorOutput)
{
    return errorOutput.find("Sanitizer") == std::string::npos &&
           errorOutput.find("runtime error") == std::string::npos;
}

// Starts the simulated controller with options (a reply mode, "--log FILE") and waits for its
// ports on the MIDI system this process uses.
inline ::testing::AssertionResult StartSimulator(SimulatorProcess& simulator, const std::vector<std::string>& options)
{
    SetMidiBackend(nullptr);
    if (!simulator.Start(options))
        return ::testing::AssertionFailure() << "cannot start " << SimulatorProcess::ExecutablePath();
    if (!WaitUntil(SimulatorPortsListed))
        return ::testing::AssertionFailure()
               << "the simulator's ports did not appear; is a JACK server running "
                  "(scripts/test.sh starts one)?";
    return ::testing::AssertionSuccess();
}

// The same with one reply mode, or none (null).
inline ::testing::AssertionResult StartSimulator(SimulatorProcess& simulator, const char* option)
{
    return StartSimulator(simulator, option ? std::vector<std::string>{option} : std::vector<std::string>{});
}

// The editor as a process with its window, seen through a connection of this process's own.
struct EditorWindow
{
    // Starts the editor and waits until its window is up and painted; pixels holds what it
    // shows. unset: variables of this process the editor does not get.
    ::testing::AssertionResult Show(const std::vector<std::string>& unset = {},
                                    ErrorOutput errorOutput = ErrorOutput::Kept)
    {
        if (!display)
            return ::testing::AssertionFailure() << "no X server connection";
        if (!process.Start({VEDIDU_EDITOR_PROGRAM}, unset, errorOutput))
            return ::testing::AssertionFailure() << "cannot start " << VEDIDU_EDITOR_PROGRAM;
        WaitUntil(
            [&]
            {
                window = FindProcessWindow(display.get(), DefaultRootWindow(display.get()), process.GetPid());
                return window != 0 || !process.IsRunning();
            },
            kStartLimitMs, 20);
        if (!window)
            return ::testing::AssertionFailure() << "no window: " << process.Wait(0).errorOutput;
        // The first paint comes a moment after the window is mapped.
        XRaiseWindow(display.get(), window);
        if (!WaitUntil(
                [&]
                {
                    pixels = CaptureWindow(display.get(), window, width, height);
                    return CountColours(pixels) > 20;
                },
                30000, 50))
            return ::testing::AssertionFailure() << "the window shows no picture";
        return ::testing::AssertionSuccess();
    }

    RunningChildProcess process;
    DisplayHandle display{OpenTestDisplay()};
    Window window = 0;
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Starts the simulated controller with options on the JACK server that JACK_DEFAULT_SERVER
// names (or the one JACK's tools reach) and waits for its ports. They are looked for with the
// server's own tool: a MIDI client of this process would stay on a server of the test's own,
// which ends before this process does.
inline ::testing::AssertionResult StartSimulatorOnPrivateServer(SimulatorProcess& simulator,
                                                                const std::vector<std::string>& options)
{
    if (!simulator.Start(options))
        return ::testing::AssertionFailure() << "cannot start " << SimulatorProcess::ExecutablePath();
    if (!WaitUntil(
            []
            {
                return RunChildProcess({"/bin/sh", "-c", "test \"$(jack_lsp | grep -c ':Vedidu$')\" -ge 2"}, {},
                                       5000)
                           .exitStatus == 0;
            },
            20000, 50))
        return ::testing::AssertionFailure() << "the simulator's ports did not appear";
    return ::testing::AssertionSuccess();
}

// The integer stored under key (a plain key of the "WP" placement, "Left"), or -1.
inline int StoredPlacement(const std::string& settings, const std::string& key)
{
    const std::size_t placement = settings.find("<key>WP</key>");
    if (placement == std::string::npos)
        return -1;
    const std::string tag = "<key>" + key + "</key>";
    const std::size_t at = settings.find(tag, placement);
    if (at == std::string::npos)
        return -1;
    const std::size_t open = settings.find("<integer>", at);
    if (open == std::string::npos)
        return -1;
    return std::atoi(settings.c_str() + open + 9);
}

// A window property of 32-bit items (format 32 comes as longs); empty when there is none.
inline std::vector<unsigned long> ReadLongs(Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    const Atom property = XInternAtom(display, name, True);
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (property == 0 || XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format,
                                            &items, &after, &data) != Success || !data)
        return values;
    if (format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + items);
    XFree(data);
    return values;
}

// Whether a window manager manages the screen (it names itself on the root window).
inline bool IsWindowManaged(Display* display)
{
    return !ReadLongs(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

// Where window's client area is on the screen, as the X server has it.
inline PointL ClientOrigin(Display* display, Window window)
{
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// The frame the window manager draws round window (_NET_FRAME_EXTENTS) as left, top, right,
// bottom; all 0 without one.
inline RectL FrameExtentsOf(Display* display, Window window)
{
    const std::vector<unsigned long> values = ReadLongs(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (values.size() != 4)
        return {0, 0, 0, 0};
    return {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[2]),
            static_cast<std::int32_t>(values[1]), static_cast<std::int32_t>(values[3])};
}

// The client sizes window tells the window manager it takes (WM_NORMAL_HINTS): smallest and
// largest, {0, 0} where it gives none.
inline void SizeLimitsOf(Display* display, Window window, PointL& smallest, PointL& largest)
{
    smallest = largest = {0, 0};
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied))
        return;
    if (hints.flags & PMinSize)
        smallest = {hints.min_width, hints.min_height};
    if (hints.flags & PMaxSize)
        largest = {hints.max_width, hints.max_height};
}

// The share of area's pixels (in a picture width pixels wide, as CaptureWindow gives it) that
// are black, as a window shows where nobody paints.
inline double BlackShare(const std::vector<std::uint32_t>& pixels, std::int32_t width, const RectL& area)
{
    std::size_t black = 0;
    std::size_t all = 0;
    for (std::int32_t y = area.y; y < area.y + area.height; ++y)
        for (std::int32_t x = area.x; x < area.x + area.width; ++x)
        {
            if (x < 0 || x >= width || y < 0)
                continue;
            const std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            if (at >= pixels.size())
                continue;
            ++all;
            black += (pixels[at] & 0xFFFFFFu) == 0 ? 1 : 0;
        }
    return all == 0 ? 1.0 : static_cast<double>(black) / static_cast<double>(all);
}

// The whole screen as a picture, name in pictures/ of the build folder, for a person to look at.
inline bool SaveScreenPicture(Display* display, const std::string& name)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::vector<std::uint32_t> screen = CaptureWindow(display, DefaultRootWindow(display), width, height);
    std::filesystem::create_directories(VEDIDU_PICTURES_FOLDER);
    return WritePngFile(std::string(VEDIDU_PICTURES_FOLDER) + "/" + name, screen, width, height);
}

// The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
inline std::vector<Window> StackingOrder(Display* display)
{
    const std::vector<unsigned long> values =
        ReadLongs(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    return std::vector<Window>(values.begin(), values.end());
}

// The window the window manager holds active (_NET_ACTIVE_WINDOW); 0 for none.
inline Window ActiveWindow(Display* display)
{
    const std::vector<unsigned long> values =
        ReadLongs(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return values.empty() ? 0 : static_cast<Window>(values[0]);
}

// Moves window's client area to (left, top) of the screen as the user would and waits until the
// X server has it there. Under a window manager the move is asked of it, as a pager asks
// (_NET_MOVERESIZE_WINDOW, the client's own place); with none the move reaches the program as
// the X server's own notice.
inline bool MoveWindowTo(Display* display, Window window, int left, int top)
{
    if (IsWindowManaged(display))
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_MOVERESIZE_WINDOW", False);
        event.xclient.format = 32;
        // Static gravity, x and y given, from a pager.
        event.xclient.data.l[0] = StaticGravity | (1 << 8) | (1 << 9) | (2 << 12);
        event.xclient.data.l[1] = left;
        event.xclient.data.l[2] = top;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    else
        XMoveWindow(display, window, left, top);
    XSync(display, False);
    return WaitUntil(
        [&]
        {
            const PointL at = ClientOrigin(display, window);
            return at.x == left && at.y == top;
        },
        10000, 20);
}

// Moves window's client area to (left, top) of the screen as a window manager does before it
// tells the program (ICCCM's synthetic ConfigureNotify, which follows the move): the frame
// round window, the child of the root that holds it, goes there, and the program hears nothing
// of it. Waits until the X server has the client area there, as a person sees it. The window
// manager's own move of its frame reaches nobody else; the frame is taken out of its hands
// (override-redirect) for the moment of the move, or the move would be handed to it as a
// request, which it answers with its notice.
inline bool MoveFrameUntold(Display* display, Window window, int left, int top)
{
    Window frame = window;
    for (;;)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, frame, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        frame = parent;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, frame, &attributes))
        return false;
    const PointL at = ClientOrigin(display, window);
    XSetWindowAttributes redirect{};
    redirect.override_redirect = True;
    XChangeWindowAttributes(display, frame, CWOverrideRedirect, &redirect);
    XMoveWindow(display, frame, attributes.x + left - at.x, attributes.y + top - at.y);
    redirect.override_redirect = attributes.override_redirect;
    XChangeWindowAttributes(display, frame, CWOverrideRedirect, &redirect);
    XSync(display, False);
    return WaitUntil(
        [&]
        {
            const PointL now = ClientOrigin(display, window);
            return now.x == left && now.y == top;
        },
        10000, 20);
}

// The presets the simulator was sent, in order, read from its log (one message a line in hex).
inline std::vector<int> SentPresets(const std::string& log)
{
    static constexpr std::uint8_t kSendHeader[] = {0xF0, 0x47, 0x7F, 0x50, 0x64, 0x01, 0x0E};
    std::vector<int> presets;
    std::size_t start = 0;
    while (start < log.size())
    {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::vector<std::uint8_t> bytes;
        if (ParseHexBytes(log.substr(start, end - start), bytes) && bytes.size() > sizeof kSendHeader &&
            std::equal(std::begin(kSendHeader), std::end(kSendHeader), bytes.begin()))
            presets.push_back(bytes[sizeof kSendHeader]);
        start = end + 1;
    }
    return presets;
}

} // namespace QK::TestSupport
