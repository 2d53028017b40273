// The work area of an X screen, where a program's windows belong, and a panel that reserves a
// strip of the screen (as a desktop's task bar does), for the editor's process tests that place
// its window on a screen of their own. Header only, for the editor integration suite.
#pragma once

#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <string>
#include <vector>

namespace QK::TestSupport
{

// The window manager's work area (_NET_WORKAREA of the first desktop, the screen less what
// panels reserve), or the whole screen without a window manager.
inline RectL WorkAreaOf(Display* display)
{
    const std::vector<unsigned long> area =
        ReadLongs(display, DefaultRootWindow(display), "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() >= 4)
        return {static_cast<std::int32_t>(area[0]), static_cast<std::int32_t>(area[1]),
                static_cast<std::int32_t>(area[2]), static_cast<std::int32_t>(area[3])};
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// The whole of window on the screen, frame and all: its client area grown by the frame the
// window manager draws round it.
inline RectL OuterRectOf(Display* display, Window window, std::int32_t clientWidth, std::int32_t clientHeight)
{
    const PointL at = ClientOrigin(display, window);
    // Left, top, right and bottom widths.
    const RectL frame = FrameExtentsOf(display, window);
    return {at.x - frame.x, at.y - frame.y, clientWidth + frame.x + frame.width,
            clientHeight + frame.y + frame.height};
}

inline bool LiesInside(const RectL& inner, const RectL& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A panel across the top of the screen, height pixels high, that the window manager keeps free
// of other windows (a dock window with _NET_WM_STRUT and _NET_WM_STRUT_PARTIAL), on a connection
// of its own for as long as this object lives. Up() is false when the window manager did not
// take the strip off its work area.
class ReservingPanel
{
public:
    ReservingPanel(const std::string& displayName, int height) : m_display(XOpenDisplay(displayName.c_str()))
    {
        if (!m_display)
            return;
        const int width = DisplayWidth(m_display.get(), DefaultScreen(m_display.get()));
        XSetWindowAttributes attributes{};
        attributes.background_pixel = 0x303850;
        const Window panel =
            XCreateWindow(m_display.get(), DefaultRootWindow(m_display.get()), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel, &attributes);
        // Where it is, not where the window manager would place a window of its own choice.
        XSizeHints hints{};
        hints.flags = USPosition | PPosition;
        XSetWMNormalHints(m_display.get(), panel, &hints);
        const Atom dock = XInternAtom(m_display.get(), "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_display.get(), panel, XInternAtom(m_display.get(), "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        // Left, right, top and bottom; then where each edge's strip starts and ends.
        const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
        XChangeProperty(m_display.get(), panel, XInternAtom(m_display.get(), "_NET_WM_STRUT", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
        XChangeProperty(m_display.get(), panel, XInternAtom(m_display.get(), "_NET_WM_STRUT_PARTIAL", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
        XMapWindow(m_display.get(), panel);
        XSync(m_display.get(), False);
        const Atom state = XInternAtom(m_display.get(), "WM_STATE", False);
        m_up = WaitUntil(
            [&]
            {
                if (WorkAreaOf(m_display.get()).y == height)
                    return true;
                // A window manager still taking over the screen may pass a window mapped
                // meanwhile by, leaving it unmanaged (without WM_STATE): it is mapped again.
                if (ReadLongs(m_display.get(), panel, "WM_STATE", state).empty())
                {
                    XUnmapWindow(m_display.get(), panel);
                    XMapWindow(m_display.get(), panel);
                    XSync(m_display.get(), False);
                }
                return false;
            },
            10000, 100);
    }

    bool Up() const { return m_up; }

private:
    DisplayHandle m_display;
    bool m_up = false;
};

} // namespace QK::TestSupport
