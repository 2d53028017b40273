// A host window that SDL takes for shown while the X server has it unmapped: a window manager
// that never grants the map (here a client of the test's own that holds the screen's
// redirection and answers nothing). The show gives up waiting after a while; hiding the window
// then does not wait, and leaves nothing that SDL reads later as the window being minimized:
// its placement is not minimized. On an X server of the test's own.
#include "QKFramework/Platform/Window/SdlWindowHost.h"

#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Last: the X headers define names (None, DestroyAll) that the ones above use, and that this
// file therefore does not.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace QK
{
namespace
{

using namespace TestSupport;

// Holds the screen's redirection, as a window manager does, and names itself as one (SDL asks
// for a window manager before it trusts one to give the focus), but maps nothing.
class IdleWindowManager
{
public:
    explicit IdleWindowManager(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        const Window check = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom supporting = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        for (const Window named : {root, check})
            XChangeProperty(m_display, named, supporting, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        const char name[] = "idle";
        XChangeProperty(m_display, check, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
        XSelectInput(m_display, root, SubstructureRedirectMask);
        XSync(m_display, False);
    }
    ~IdleWindowManager()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    IdleWindowManager(const IdleWindowManager&) = delete;
    IdleWindowManager& operator=(const IdleWindowManager&) = delete;

    bool Up() const { return m_display != nullptr; }

private:
    Display* m_display;
};

// Shows a window whose map is never granted, hides it and lets SDL read what is queued; true
// when SDL then holds it minimized. why says what went wrong on the way.
bool HiddenWindowEndsUpMinimized(std::string& why)
{
    PrivateXServer server("800x600x24");
    if (server.Display().empty())
    {
        why = "Xvfb did not start";
        return false;
    }
    IdleWindowManager manager(server.Display());
    if (!manager.Up())
    {
        why = "the idle window manager could not connect";
        return false;
    }
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");

    SdlWindowSystem& system = GetSdlWindowSystem();
    HostWindowRequest request;
    request.title = WString(u"Unmapped");
    request.style = kStyleCaption | kStyleSysMenu;
    request.rect = {40, 30, 200, 100};
    auto* window = dynamic_cast<SdlHostWindow*>(system.CreateHostWindow(request));
    if (!window)
    {
        why = "no window";
        return false;
    }
    window->Show(5);
    if (!(SDL_GetWindowFlags(window->GetSdlWindow()) & SDL_WINDOW_SHOWN))
    {
        why = "SDL does not take the window for shown";
        return false;
    }
    window->Show(0);
    for (int turn = 0; turn < 5; ++turn)
        system.WaitAndDispatch(10);
    const bool minimized = window->GetPlacement().minimized;
    window->PostClose();
    system.DeleteDestroyed();
    // SDL's connection goes before its server does.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return minimized;
}

TEST(HostWindowUnmappedTest, AWindowHiddenWhileItsMapWasNeverGrantedIsNotMinimized)
{
    // SDL keeps the display it first opened: the run has a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string why;
            const bool minimized = HiddenWindowEndsUpMinimized(why);
            std::fprintf(stderr, "%s", why.empty() ? (minimized ? "minimized" : "") : why.c_str());
            std::_Exit(minimized || !why.empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
} // namespace QK
