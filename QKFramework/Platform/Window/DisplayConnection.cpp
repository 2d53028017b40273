#include "QKFramework/Platform/Window/DisplayConnection.h"

#include "QKFramework/Platform/Window/ChildProgram.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ios>
#include <utility>

namespace QK
{

namespace
{

// Reached through a pointer that is never freed: the X handler may run while static
// objects are being destroyed.
std::function<void(DisplayLoss)>& Handler()
{
    static auto* handler = new std::function<void(DisplayLoss)>();
    return *handler;
}

std::atomic<bool> g_lost{false};

int OnDisplayConnectionLost(Display*)
{
    EndForDisplayLoss(DisplayLoss::ConnectionLost);
}

XErrorHandler g_previousErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
    {
        DebugLog::Get().GetNarrowOutput() << "X: request " << static_cast<int>(error->request_code) << "."
                                          << static_cast<int>(error->minor_code) << " named 0x" << std::hex
                                          << error->resourceid << std::dec << ", which is gone" << std::endl;
        return 0;
    }
    // A focus handed to a window that the window manager unmapped meanwhile (it minimized the
    // window) is refused by the server; nothing is lost.
    if (error->error_code == BadMatch && error->request_code == X_SetInputFocus)
    {
        DebugLog::Get().GetNarrowOutput() << "X: the focus could not go to 0x" << std::hex << error->resourceid
                                          << std::dec << ", which is not shown" << std::endl;
        return 0;
    }
    return g_previousErrorHandler ? g_previousErrorHandler(display, error) : 0;
}

const char* XcbConnectionError(int code)
{
    switch (code)
    {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "the display's name does not parse";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the X server has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    default:
        return "the X server refused the connection or does not answer";
    }
}

} // namespace

const char* DescribeDisplayLoss(DisplayLoss why)
{
    return why == DisplayLoss::MainWindowDestroyed ? "the main window was destroyed by another program"
                                                   : "the display connection was lost";
}

DisplayLossExit::DisplayLossExit(std::function<void(DisplayLoss)> handler)
    : m_previous(std::exchange(Handler(), std::move(handler)))
{
}

DisplayLossExit::~DisplayLossExit()
{
    Handler() = std::move(m_previous);
}

void WatchDisplayConnection()
{
    XSetIOErrorHandler(&OnDisplayConnectionLost);
    const XErrorHandler previous = XSetErrorHandler(&OnXError);
    if (previous != &OnXError)
        g_previousErrorHandler = previous;
}

void EndForDisplayLoss(DisplayLoss why)
{
    // A second loss (the handler's own work found another connection gone) ends it here.
    if (g_lost.exchange(true))
        _exit(1);
    // A box of the program's own must not stay behind on a display that is still there.
    EndChildPrograms();
    const std::function<void(DisplayLoss)> handler = Handler();
    if (handler)
    {
        try
        {
            handler(why);
        }
        catch (...)
        {
        }
    }
    else
    {
        std::fputs(DescribeDisplayLoss(why), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    _exit(1);
}

std::string DescribeDisplayFailure(const std::string& libraryReason)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return "no display to open: DISPLAY is not set";
    if (!x11 || !*x11)
        return std::string("the Wayland display \"") + wayland + "\" could not be opened" +
               (libraryReason.empty() ? std::string() : ": " + libraryReason);

    std::string line = std::string("the display \"") + x11 + "\" could not be opened";
    // What connecting says, on a connection of this function's own that it closes at once.
    errno = 0;
    xcb_connection_t* connection = xcb_connect(x11, nullptr);
    const int savedErrno = errno;
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error != 0)
    {
        line += std::string(": ") + XcbConnectionError(error);
        if (error == XCB_CONN_ERROR && savedErrno != 0)
            line += std::string(" (") + std::strerror(savedErrno) + ")";
    }
    if (!libraryReason.empty())
        line += "; " + libraryReason;
    return line;
}

} // namespace QK
