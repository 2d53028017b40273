// DisplayConnection: what happens when the display goes away under the program (a logout, an
// X server that crashed or restarted, an ssh connection with X forwarding that closed), or
// when another X client destroys the program's main window (as `xdotool windowclose` does),
// which leaves the program as alone as a lost display would.
//
// Xlib finds the connection gone inside whatever call the UI thread was making and would end
// the process with exit(1), running every static destructor and atexit handler beneath a
// program still in the middle of its work. Instead, the handler that DisplayLossExit sets
// runs on that thread, and then the process ends at once with status 1 (_exit): no
// destructor, no atexit handler, nothing that needs the display runs after it. The window
// host ends the process the same way (EndForDisplayLoss) when it hears that its main window
// was destroyed.
//
// The handler must not touch the display: it writes what the program holds and says why the
// program ends. It runs once; a second loss found while it runs ends the process directly.
// The dialog programs the program started (its message boxes) are ended first.
//
// A request that names a window gone meanwhile (BadWindow, BadDrawable) is no reason to end:
// any client may destroy any window at any moment, and what the loss of one of the program's
// own windows means is the window host's to decide. Nor is a focus the server refuses because
// the window manager hid the window meanwhile (BadMatch of SetInputFocus). Xlib's default would
// end the process for them; every other X error still goes where it went before.
//
// Which display could not be opened at start-up, and why, is told by DescribeDisplayFailure.
#pragma once

#include <functional>
#include <string>

namespace QK
{

// Why the program is left without its display.
enum class DisplayLoss
{
    // The connection to the display server is gone.
    ConnectionLost,
    // Another client destroyed the main window.
    MainWindowDestroyed,
};

// Why, in the words of the line the program ends with (after its name): "the display
// connection was lost", "the main window was destroyed by another program".
const char* DescribeDisplayLoss(DisplayLoss why);

class DisplayLossExit
{
public:
    // Sets handler for as long as this object lives (the one before comes back after).
    explicit DisplayLossExit(std::function<void(DisplayLoss)> handler);
    ~DisplayLossExit();
    DisplayLossExit(const DisplayLossExit&) = delete;
    DisplayLossExit& operator=(const DisplayLossExit&) = delete;

private:
    std::function<void(DisplayLoss)> m_previous;
};

// Installs the X I/O error handler and the X error handler for the process's Xlib
// connections; called once the window system's video runs on X. Idempotent.
void WatchDisplayConnection();

// Runs the handler for why and ends the process with status 1, as a lost connection does.
[[noreturn]] void EndForDisplayLoss(DisplayLoss why);

// Why the display named by DISPLAY (or WAYLAND_DISPLAY) cannot be used, as one line without
// the program's name: which display, and the reason the window system gave (libraryReason,
// may be empty) or, for an X display, what connecting to it answers.
std::string DescribeDisplayFailure(const std::string& libraryReason);

} // namespace QK
