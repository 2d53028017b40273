/*
 * X11 helpers for windows that SDL made. Functions given an SDL window first look up its Xlib
 * display and X window through SDL's window-manager info, and do nothing or return a neutral value
 * when SDL runs on another back end. They read window-manager properties (frame extents, window
 * state, the manager's check window) through one property reader. They send client messages to the
 * root window for state changes and activation, and they set transient and size hints directly.
 * The waiting helpers poll the X connection in short slices up to a deadline and only read events
 * into Xlib's queue, so whatever arrives stays there for SDL. The show and hide preparers put
 * synthetic map or unmap notices at the head of that queue so that SDL's untimed waits end.
 */
#include "QKFramework/Platform/Window/SdlNativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace QK
{

namespace
{

// The connection and X window SDL uses for one window; a null display means there is none, and
// callers test display before using either field.
struct X11Window
{
    Display* display = nullptr;
    Window window = 0;
};

// Empty for a null window, a failed query, another subsystem or a missing display. SDL_VERSION
// must fill info.version first, as SDL_GetWindowWMInfo checks the version the caller was built
// against.
X11Window GetX11(SDL_Window* window)
{
    if (!window)
        return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

// Takes the first event of type for window off the queue, reading the connection for at most
// timeoutMs.
bool TakeWindowEvent(const X11Window& x, int type, int timeoutMs)
{
    // Taken once, so the slices below add up to at most timeoutMs however many there are.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Sends any queued requests (such as the map) before waiting for their notices.
    XFlush(x.display);
    for (;;)
    {
        XEvent event;
        // Removes only a matching event and never blocks; every other event stays queued in order.
        if (XCheckTypedWindowEvent(x.display, x.window, type, &event))
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        // Sleeps on the socket for at most 50 ms a slice: with 120 ms left, the waits are 50, 50
        // and then 20.
        pollfd connection{ConnectionNumber(x.display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 50)));
        // Reads whatever has arrived into Xlib's queue without blocking, so the next check can
        // find it.
        XEventsQueued(x.display, QueuedAfterReading);
    }
}

// The 32-bit items of window's property name (format 32 comes as longs); empty when the window
// has no such property, none when the window cannot be asked (another client destroyed it).
std::optional<std::vector<long>> ReadLongs(Display* display, Window window, const char* name, Atom type)
{
    // With False the atom is made when absent, so the name itself never fails the lookup.
    const Atom property = XInternAtom(display, name, False);
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 1024 32-bit units and deletes nothing. A property of another type comes back
    // with no items, which gives an empty result rather than none.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &items, &after,
                           &data) != Success)
        return std::nullopt;
    std::vector<long> values;
    // Only format 32 is copied; any other format yields an empty vector, though the buffer is
    // still freed.
    if (data && format == 32)
        values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + items);
    if (data)
        XFree(data);
    return values;
}

// _NET_FRAME_EXTENTS (left, right, top, bottom) as the frame's widths; a frame is never wider
// than a screen.
FrameExtents ToFrameExtents(const std::vector<long>& values)
{
    // A negative width becomes 0 and a huge one 32768, for example -5 gives 0.
    const auto width = [](long value) { return static_cast<int>(std::clamp<long>(value, 0, 1 << 15)); };
    // Callers pass exactly four values; the property's left, right, top, bottom order is
    // rearranged into the struct's left, top, right, bottom.
    return {width(values[0]), width(values[2]), width(values[1]), width(values[3])};
}

// Whether a window manager runs that answers _NET_REQUEST_FRAME_EXTENTS: one that names itself
// on the root window (a window that names itself again, so that a manager gone leaves no
// stale claim) and lists the request among what it supports.
bool AnswersFrameRequests(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const std::optional<std::vector<long>> check = ReadLongs(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // Any count but one window id is taken as no manager running.
    if (!check || check->size() != 1)
        return false;
    const auto manager = static_cast<Window>((*check)[0]);
    const std::optional<std::vector<long>> itself =
        ReadLongs(display, manager, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // The check window must name itself, or the claim on the root window is treated as stale.
    if (!itself || itself->size() != 1 || static_cast<Window>((*itself)[0]) != manager)
        return false;
    const std::optional<std::vector<long>> supported = ReadLongs(display, root, "_NET_SUPPORTED", XA_ATOM);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    // False as well when _NET_SUPPORTED cannot be read from the root window.
    return supported && std::find(supported->begin(), supported->end(), static_cast<long>(request)) != supported->end();
}

// A notice of type (MapNotify or UnmapNotify) for window, at the head of the queue.
void PutBackNotice(const X11Window& x, int type)
{
    // Zeroed first, so the fields not set here (serial and the rest) are 0; send_event marks the
    // notice as synthetic.
    XEvent event{};
    event.type = type;
    event.xany.send_event = True;
    event.xany.display = x.display;
    if (type == MapNotify)
    {
        event.xmap.event = x.window;
        event.xmap.window = x.window;
    }
    else
    {
        event.xunmap.event = x.window;
        event.xunmap.window = x.window;
    }
    // XPutBackEvent puts the event at the head of the queue, so it is the next one read.
    XPutBackEvent(x.display, &event);
}

} // namespace

// Unlike GetX11, a missing display does not turn this into 0.
std::uintptr_t GetX11Window(SDL_Window* window)
{
    if (!window)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<std::uintptr_t>(info.info.x11.window);
}

int GetX11Indicator(SDL_Window* window, const char* name)
{
    if (!window)
        return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return -1;
    Display* display = info.info.x11.display;
    // With True an unknown name gives None rather than a new atom, and so -1.
    const Atom indicator = XInternAtom(display, name, True);
    Bool on = False;
    // Also -1 when the keyboard has no indicator of that name.
    if (indicator == None || !XkbGetNamedIndicator(display, indicator, nullptr, &on, nullptr, nullptr))
        return -1;
    return on ? 1 : 0;
}

std::uintptr_t GetDestroyedX11Window(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11 ||
        event.syswm.msg->msg.x11.event.type != DestroyNotify)
        return 0;
    // The destroyed window itself, not the window the notice was selected on.
    return static_cast<std::uintptr_t>(event.syswm.msg->msg.x11.event.xdestroywindow.window);
}

std::uintptr_t GetReframedX11Window(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != PropertyNotify)
        return 0;
    // Xlib keeps the atom once it has it: no request after the first.
    const Atom extents = XInternAtom(x.xproperty.display, "_NET_FRAME_EXTENTS", False);
    // A change of any other property gives 0.
    return x.xproperty.atom == extents ? static_cast<std::uintptr_t>(x.xproperty.window) : 0;
}

void SetX11Owner(SDL_Window* window, SDL_Window* owner)
{
    const X11Window x = GetX11(window);
    if (!x.display)
        return;
    const X11Window ownerX = GetX11(owner);
    // An owner that is null or off X takes the else branch, so the window is then nobody's
    // transient.
    if (ownerX.window)
    {
        XSetTransientForHint(x.display, x.window, ownerX.window);
        const Atom type = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(x.display, x.window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialog), 1);
    }
    else
        XDeleteProperty(x.display, x.window, XA_WM_TRANSIENT_FOR);
    // Sends the hints at once, so they are on the window before it is first mapped.
    XFlush(x.display);
}

void SetX11SizeLimits(SDL_Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    const X11Window x = GetX11(window);
    if (!x.display)
        return;
    // XFree releases this buffer on the path below; a failed allocation leaves the hints as they
    // were.
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    long supplied = 0;
    // SDL keeps the place it asked for in the same hints.
    if (!XGetWMNormalHints(x.display, x.window, hints, &supplied))
        hints->flags = 0;
    // X keeps sizes in 16 bits; an axis without a maximum takes the largest there is.
    static constexpr int kLargest = 32767;
    const auto size = [](int value, int fallback) { return value > 0 ? std::min(value, kLargest) : fallback; };
    // Clears only the min and max bits; position and the other flags SDL set stay as they are.
    hints->flags &= ~(PMinSize | PMaxSize);
    // size maps 0 or less to the fallback and caps the rest at 32767: a min width of 0 becomes 1,
    // and 40000 becomes 32767.
    hints->min_width = size(minWidth, 1);
    hints->min_height = size(minHeight, 1);
    hints->flags |= PMinSize;
    // With both maxima 0, PMaxSize stays clear and the window has no maximum at all.
    if (maxWidth > 0 || maxHeight > 0)
    {
        // A maximum is never below the minimum: min 800 with max 600 gives 800. With maxWidth 0
        // and maxHeight 600, max_width is 32767.
        hints->max_width = std::max(size(maxWidth, kLargest), hints->min_width);
        hints->max_height = std::max(size(maxHeight, kLargest), hints->min_height);
        hints->flags |= PMaxSize;
    }
    XSetWMNormalHints(x.display, x.window, hints);
    XFree(hints);
    XFlush(x.display);
}

void SetX11Modal(SDL_Window* window)
{
    const X11Window x = GetX11(window);
    if (!x.display)
        return;
    const Atom state = XInternAtom(x.display, "_NET_WM_STATE", False);
    const Atom modal = XInternAtom(x.display, "_NET_WM_STATE_MODAL", False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, x.window, &attributes))
        return;
    if (attributes.map_state == IsUnmapped)
    {
        // The window manager reads the state as it maps the window; SDL put its own there.
        const std::optional<std::vector<long>> states = ReadLongs(x.display, x.window, "_NET_WM_STATE", XA_ATOM);
        // Returns when the state cannot be read or already holds the modal atom, so the atom is
        // never appended twice.
        if (!states || std::find(states->begin(), states->end(), static_cast<long>(modal)) != states->end())
            return;
        XChangeProperty(x.display, x.window, state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(&modal), 1);
    }
    else
    {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = x.window;
        request.xclient.message_type = state;
        request.xclient.format = 32;
        // Add, the state, no second one, from an application.
        request.xclient.data.l[0] = 1;
        request.xclient.data.l[1] = static_cast<long>(modal);
        request.xclient.data.l[3] = 1;
        // The EWMH form of a state change: a message to the root window with both substructure
        // masks.
        XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &request);
    }
    XFlush(x.display);
}

void GiveX11Focus(SDL_Window* window)
{
    const X11Window x = GetX11(window);
    if (!x.display)
        return;
    XWindowAttributes attributes;
    // Only a viewable window can take the input focus in X; any other gives up here.
    if (!XGetWindowAttributes(x.display, x.window, &attributes) || attributes.map_state != IsViewable)
        return;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = x.window;
    request.xclient.message_type = XInternAtom(x.display, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    // From an application; no time of a user's action of its own to give.
    request.xclient.data.l[0] = 1;
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    // Besides the request, the window is raised and focused directly, which also works without a
    // window manager.
    XRaiseWindow(x.display, x.window);
    XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
    XFlush(x.display);
}

bool GetX11FrameExtents(SDL_Window* window, FrameExtents& extents)
{
    const X11Window x = GetX11(window);
    if (!x.display)
    {
        // Off X there is no frame, so the answer is all zeros and a success.
        extents = {};
        return true;
    }
    // A window gone meanwhile cannot be asked; one without the property has no frame.
    const std::optional<std::vector<long>> values = ReadLongs(x.display, x.window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (!values)
        return false;
    extents = {};
    // A property with any count other than four counts as no frame.
    if (values->size() == 4)
        extents = ToFrameExtents(*values);
    return true;
}

bool RequestX11FrameExtents(SDL_Window* window, FrameExtents& extents, int timeoutMs)
{
    const X11Window x = GetX11(window);
    // Fails at once, without spending the timeout, where nothing would answer.
    if (!x.display || !AnswersFrameRequests(x.display))
        return false;
    const Window root = DefaultRootWindow(x.display);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = x.window;
    request.xclient.message_type = XInternAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // The message carries no data; the manager's answer is _NET_FRAME_EXTENTS set on the window.
    XSendEvent(x.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // Each look is a round trip: the manager has answered once the property is there.
        const std::optional<std::vector<long>> values =
            ReadLongs(x.display, x.window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        // The window went away while this waited.
        if (!values)
            return false;
        if (values->size() == 4)
        {
            extents = ToFrameExtents(*values);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        // The answer sets the property, and its change notice wakes this wait: the next look
        // comes then, or after 5 ms at the latest. What arrives stays queued for SDL.
        pollfd connection{ConnectionNumber(x.display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 5)));
        XEventsQueued(x.display, QueuedAfterReading);
    }
}

void MoveX11Frame(SDL_Window* window, int x, int y)
{
    const X11Window target = GetX11(window);
    if (!target.display)
        return;
    // Moves the X window itself to (x, y); the flush sends the request now, not with the next one.
    XMoveWindow(target.display, target.window, x, y);
    XFlush(target.display);
}

bool ReadX11Placement(SDL_Window* window, X11Placement& placement)
{
    const X11Window target = GetX11(window);
    if (!target.display)
        return false;
    Display* display = target.display;
    // A window gone meanwhile fails the requests (BadWindow, which the error handler lets pass).
    XGrabServer(display);
    Window child = 0;
    Window root = 0;
    int at = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // The client origin (0, 0) translated to root coordinates is the client area's screen
    // position. XGetGeometry's own x and y are relative to the parent, so both go into the
    // discarded at.
    const bool there =
        XTranslateCoordinates(display, target.window, DefaultRootWindow(display), 0, 0, &placement.x, &placement.y,
                              &child) &&
        XGetGeometry(display, target.window, &root, &at, &at, &width, &height, &border, &depth);
    const std::optional<std::vector<long>> extents =
        there ? ReadLongs(display, target.window, "_NET_FRAME_EXTENTS", XA_CARDINAL) : std::nullopt;
    const std::optional<std::vector<long>> states =
        there ? ReadLongs(display, target.window, "_NET_WM_STATE", XA_ATOM) : std::nullopt;
    XUngrabServer(display);
    XFlush(display);
    // Any failed read fails the whole placement.
    if (!there || !extents || !states)
        return false;
    placement.width = static_cast<int>(width);
    placement.height = static_cast<int>(height);
    placement.frame = extents->size() == 4 ? ToFrameExtents(*extents) : FrameExtents{};
    const auto has = [&](const char* name)
    {
        const long atom = static_cast<long>(XInternAtom(display, name, False));
        return std::find(states->begin(), states->end(), atom) != states->end();
    };
    // Maximized only when both the vertical and the horizontal state are set.
    placement.maximized = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    placement.minimized = has("_NET_WM_STATE_HIDDEN");
    return true;
}

bool AwaitSdlPosition(SDL_Window* window, int x, int y, int timeoutMs)
{
    const X11Window target = GetX11(window);
    // Off X there is nothing to wait for, so this counts as reached.
    if (!target.display)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // Notices already read off the connection (by the round trips before this) are not
        // waited for on it.
        SDL_PumpEvents();
        int reportedX = 0;
        int reportedY = 0;
        // SDL reports the client area's position, so callers pass the frame origin plus the
        // frame's left and top.
        SDL_GetWindowPosition(window, &reportedX, &reportedY);
        if (reportedX == x && reportedY == y)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        // Sends pending requests before sleeping, in slices of at most 10 ms.
        XFlush(target.display);
        pollfd connection{ConnectionNumber(target.display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 10)));
    }
}

void PrepareX11Show(SDL_Window* window, int timeoutMs)
{
    const X11Window x = GetX11(window);
    if (!x.display)
        return;
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(x.display, x.window, &attributes) != 0;
    // A window that is already mapped needs neither a map nor a notice.
    if (exists && attributes.map_state != IsUnmapped)
        return;
    if (exists)
    {
        XMapRaised(x.display, x.window);
        // The real notice is taken off the queue here; once it has come, nothing is put back.
        if (TakeWindowEvent(x, MapNotify, timeoutMs))
            return;
    }
    // Reached when the window is gone, or when the map did not come within timeoutMs.
    PutBackNotice(x, MapNotify);
}

void PrepareX11Hide(SDL_Window* window, bool destroying)
{
    // Only a window that SDL holds as shown can make SDL wait.
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
        return;
    const X11Window x = GetX11(window);
    if (!x.display)
        return;
    XWindowAttributes attributes;
    // Returns while the window can be read, unless destroying and already unmapped. So a notice is
    // left when the window is gone, or when it is destroyed while unmapped.
    if (XGetWindowAttributes(x.display, x.window, &attributes) &&
        (!destroying || attributes.map_state != IsUnmapped))
        return;
    PutBackNotice(x, UnmapNotify);
}

} // namespace QK
