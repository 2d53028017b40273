// A window manager that tiles, as tiling ones do: it takes no notice of a window's size hints,
// gives the window the tile it chooses, and refuses whatever a window it manages asks for
// itself, answering each such request with the place and size the window keeps (a synthetic
// ConfigureNotify, as ICCCM asks of a manager that refuses one). A window not yet mapped is
// placed as it asks; a request to map one is granted. It draws no frame and answers none of
// the EWMH requests. For the editor's process tests on an X server of their own, on a
// connection and a thread of its own for as long as the object lives. Header only.
#pragma once

#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <poll.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace QK::TestSupport
{

class TilingWindowManager
{
public:
    explicit TilingWindowManager(const std::string& displayName) : m_display(XOpenDisplay(displayName.c_str()))
    {
        if (!m_display)
            return;
        // Only one client may redirect the root window's children: another manager's presence
        // is an error of this request.
        static std::atomic<bool> refused{false};
        refused = false;
        XSync(m_display.get(), False);
        const XErrorHandler previous = XSetErrorHandler(
            [](Display*, XErrorEvent* error)
            {
                if (error->error_code == BadAccess)
                    refused = true;
                return 0;
            });
        XSelectInput(m_display.get(), DefaultRootWindow(m_display.get()),
                     SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_display.get(), False);
        XSetErrorHandler(previous);
        if (refused)
            return;
        m_up = true;
        m_thread = std::thread([this] { Run(); });
    }

    TilingWindowManager(const TilingWindowManager&) = delete;
    TilingWindowManager& operator=(const TilingWindowManager&) = delete;

    ~TilingWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Up() const { return m_up; }
    // How many requests of windows it manages it has refused so far.
    int Refused() const { return m_refused; }

    // Gives window the tile (its place and size on the screen) and waits until the X server
    // has it there.
    bool Tile(Display* display, Window window, const RectL& tile)
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_tile = std::make_pair(window, tile);
        }
        return WaitUntil(
            [&]
            {
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, window, &attributes);
                const PointL at = ClientOrigin(display, window);
                return at.x == tile.x && at.y == tile.y && attributes.width == tile.width &&
                       attributes.height == tile.height;
            },
            10000, 20);
    }

private:
    void Run()
    {
        Display* display = m_display.get();
        while (!m_stop)
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                Handle(event);
            }
            std::optional<std::pair<Window, RectL>> tile;
            {
                const std::lock_guard<std::mutex> lock(m_lock);
                tile.swap(m_tile);
            }
            if (tile)
            {
                const RectL& place = tile->second;
                XMoveResizeWindow(display, tile->first, place.x, place.y, static_cast<unsigned>(place.width),
                                  static_cast<unsigned>(place.height));
            }
            XFlush(display);
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, 20);
        }
    }

    void Handle(const XEvent& event)
    {
        Display* display = m_display.get();
        if (event.type == MapRequest)
        {
            XMapWindow(display, event.xmaprequest.window);
            return;
        }
        if (event.type != ConfigureRequest)
            return;
        const XConfigureRequestEvent& request = event.xconfigurerequest;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, request.window, &attributes))
            return;
        if (attributes.map_state == IsUnmapped)
        {
            XWindowChanges changes{};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
            return;
        }
        ++m_refused;
        XEvent kept{};
        kept.xconfigure.type = ConfigureNotify;
        kept.xconfigure.display = display;
        kept.xconfigure.event = request.window;
        kept.xconfigure.window = request.window;
        kept.xconfigure.x = attributes.x;
        kept.xconfigure.y = attributes.y;
        kept.xconfigure.width = attributes.width;
        kept.xconfigure.height = attributes.height;
        kept.xconfigure.border_width = attributes.border_width;
        kept.xconfigure.above = 0;
        kept.xconfigure.override_redirect = False;
        XSendEvent(display, request.window, False, StructureNotifyMask, &kept);
    }

    DisplayHandle m_display;
    bool m_up = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refused{0};
    std::mutex m_lock;
    std::optional<std::pair<Window, RectL>> m_tile;
    std::thread m_thread;
};

} // namespace QK::TestSupport
