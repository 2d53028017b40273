// The window system's own handle behind an SDL window, for programs that are tied to it (a
// message box that belongs to the editor's window). Kept apart from the window host: the X
// headers it needs define names the host uses.
#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace QK
{

// The X window of window; 0 without one (another display server, or no window).
std::uintptr_t GetX11Window(SDL_Window* window);

// Whether the X server's indicator of that name ("Caps Lock", "Num Lock", "Scroll Lock") is
// on, asked through window's connection: 1 on, 0 off, -1 when the server cannot say (no X,
// no such indicator).
int GetX11Indicator(SDL_Window* window, const char* name);

// The X window that event (an SDL_SYSWMEVENT) says was destroyed; 0 for any other event.
std::uintptr_t GetDestroyedX11Window(const SDL_Event& event);

// The X window whose frame extents (_NET_FRAME_EXTENTS) event (an SDL_SYSWMEVENT) says the
// window manager changed; 0 for any other event.
std::uintptr_t GetReframedX11Window(const SDL_Event& event);

// Ties window to owner for the window manager (WM_TRANSIENT_FOR, and the dialog's window
// type), so that it stays in front of its owner; a null owner marks window as nobody's
// transient. Called before the window is first shown. Nothing happens off X.
void SetX11Owner(SDL_Window* window, SDL_Window* owner);

// Tells the window manager the client sizes window may take (WM_NORMAL_HINTS), so that a
// maximize or a drag of its border stops there: at least minWidth x minHeight, and at most
// maxWidth x maxHeight, where a maximum of 0 bounds its axis nowhere (and 0 on both axes
// leaves the window without a maximum). The rest of the hints stay as they are.
void SetX11SizeLimits(SDL_Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight);

// Says to the window manager that window is a modal dialog of the window it is transient for
// (_NET_WM_STATE_MODAL): in the window state itself while the window is not shown, by asking
// the window manager once it is, as the desktop's conventions want. Nothing happens off X.
void SetX11Modal(SDL_Window* window);

// Moves the keyboard focus to window, as a program that has the focus may among its own
// windows, and asks the window manager to make it the active window (_NET_ACTIVE_WINDOW from
// an application) and to raise it.
void GiveX11Focus(SDL_Window* window);

// The widths of the frame the window manager draws round window (_NET_FRAME_EXTENTS: left,
// top, right, bottom); all 0 without a window manager or before it has framed the window.
// False, with extents untouched, when the X server cannot be asked about the window (another
// client destroyed it).
struct FrameExtents
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const FrameExtents&) const = default;
};
bool GetX11FrameExtents(SDL_Window* window, FrameExtents& extents);

// Asks the window manager which frame it will draw round window once it maps it
// (_NET_REQUEST_FRAME_EXTENTS), so that a window not yet shown can be sized and placed to fit
// the screen frame and all before it appears; waits at most timeoutMs for the answer. False,
// with extents untouched, where no window manager that answers such a request runs, or where
// the answer did not come in time.
bool RequestX11FrameExtents(SDL_Window* window, FrameExtents& extents, int timeoutMs);

// Asks for window's frame to go to (x, y) of the screen: a window manager puts a window of the
// usual gravity so that its frame's corner is where the window is asked to go (with none, the
// window has no frame). SDL's own move cannot be used for this while it has not yet heard of
// the frame.
void MoveX11Frame(SDL_Window* window, int x, int y);

// Where and how the X server has a window at this moment, as a person sees it. SDL's own
// answers are those of the last notices it read, which for a framed window are the window
// manager's word after it moved the frame or changed its state.
struct X11Placement
{
    int x = 0; // the client area's top-left on the screen
    int y = 0;
    int width = 0; // the client area's size
    int height = 0;
    FrameExtents frame; // as the window manager says it draws it now
    bool maximized = false;
    bool minimized = false;
};

// Reads window's placement with the X server held for the reads, so that a window manager's
// move, frame or state change (which it makes in several steps) falls before or after all of
// them; false off X or where the window is gone.
bool ReadX11Placement(SDL_Window* window, X11Placement& placement);

// SDL learns where a window manager put a window from notices it reads later, and reports the
// place it asked for until then. Reads them until SDL reports window's client area at (x, y),
// for at most timeoutMs; false when it did not.
bool AwaitSdlPosition(SDL_Window* window, int x, int y, int timeoutMs);

// SDL's X back end waits without a time-out for the X server's notice that a window it maps
// is mapped, or that one it hides is unmapped; neither comes for a window that another client
// destroyed meanwhile, nor a map that a window manager never grants. These are called just
// before SDL shows or hides (or destroys) window. PrepareX11Show maps it itself and waits at
// most timeoutMs; where the map did not come, or the window is gone, it leaves a notice of its
// own where SDL looks first, so that SDL's wait ends at once. PrepareX11Hide leaves one for a
// window that is gone: SDL waits only for a window it finds mapped, whose own notice comes, and
// a notice left where SDL does not wait would later be read as the window's own (SDL takes an
// unmap it did not ask for as the window being minimized). destroying: the SDL window goes
// right after and its notices are read no more; one is then left for an unmapped window too,
// which another client may destroy before SDL looks.
void PrepareX11Show(SDL_Window* window, int timeoutMs);
void PrepareX11Hide(SDL_Window* window, bool destroying);

} // namespace QK
