// The editor's window opens where it was when the editor ended, start after start: on a bare X
// server and under a window manager that frames it (Openbox), where the window was first put, after
// the user moved it, and with its frame flush against the screen's far corner, under either skin;
// closed right after the move, also before the window manager has told the editor where it put the
// frame. On a short screen (1366 x 768), where the skin does not fit, and with a panel that
// reserves a strip of it, the whole window, frame and all, lies inside the work area at every start
// and takes as much of it as it may, also once restored after it was left maximized. Under the
// window manager a maximize stops at the size the skin's layout fills, shows the picture to the
// window's edges and is undone by a restore, and a window left maximized is restored to where it
// was before. The window's place is read from the X server, as a person sees it; pictures of the
// maximized windows are kept for a person to look at.
#include "tests/Integration/Editor/ReservingPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

constexpr int kStarts = 4;
constexpr int kPanelHeight = 28;

enum class Where
{
    // Where the first start puts it.
    AsFirstPut,
    // Moved by the user in the first run.
    Moved,
    // Moved so that its frame touches the work area's right and bottom edges.
    InTheFarCorner,
    // Moved partly off the screen: the next start brings it back inside, frame and all, into
    // the far corner.
    PartlyOffTheScreen,
    // Moved into the far corner by the window manager, and closed before the manager has told
    // the program where it put the frame (as a close does that comes a moment after a move):
    // the place kept is the one the person sees.
    InTheFarCornerUntold,
};

enum class Screen
{
    // 2560 x 1600: room for either skin.
    Large,
    // 1920 x 1080: room for the standard skin only.
    FullHd,
    // 1366 x 768: the window is cut to the work area.
    Short,
    // The same with a panel across the top.
    ShortWithAPanel,
};

struct PlacementCase
{
    const char* name;
    bool windowManager;
    Screen screen;
    Where where;
    const char* dpi;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

// The size the skin's main window takes at most.
PointL SkinSize(const char* dpi)
{
    return std::string(dpi) == "160" ? PointL{2480, 1560} : PointL{1240, 780};
}

// The place start after start: the first one moved to, with its frame kept inside work (a
// place partly outside comes back inside, into the nearest corner).
PointL Expected(PointL moveTo, const RectL& frame, const RectL& outer, const RectL& work)
{
    const auto inside = [](std::int32_t place, std::int32_t size, std::int32_t start, std::int32_t extent)
    { return size >= extent ? start : std::clamp(place, start, start + extent - size); };
    return {inside(moveTo.x - frame.x, outer.width, work.x, work.width) + frame.x,
            inside(moveTo.y - frame.y, outer.height, work.y, work.height) + frame.y};
}

const char* ScreenSize(Screen screen)
{
    switch (screen)
    {
    case Screen::Large:
        return "2560x1600x24";
    case Screen::FullHd:
        return "1920x1080x24";
    default:
        return "1366x768x24";
    }
}

bool IsMaximized(Display* display, Window window)
{
    const std::vector<unsigned long> states = ReadLongs(display, window, "_NET_WM_STATE", XA_ATOM);
    const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    return std::find(states.begin(), states.end(), vertical) != states.end();
}

// Asks the window manager to maximize window or to restore it (_NET_WM_STATE, as its title
// bar's button does) and waits until it has.
bool SetMaximized(Display* display, Window window, bool maximized)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximized ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 2;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display, False);
    return WaitUntil([&] { return IsMaximized(display, window) == maximized; }, 10000, 20);
}

// The client area's place and size, as the X server has them.
RectL ClientRectOf(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const PointL at = ClientOrigin(display, window);
    return {at.x, at.y, attributes.width, attributes.height};
}

// Maximizes window as its title bar's button does, looks at it and restores it. The window
// manager is told the largest size the layout fills (the skin's size), so the window stops
// there, cut to the work area, frame and all, and its picture reaches every edge of it: no
// strip is left black, as where a window grew past what is painted. Restored, it is back
// where it was, at the size it had. The screen is kept as picture.
void MaximizeLookAndRestore(Display* display, Window window, PointL skin, const std::string& picture)
{
    PointL smallest{};
    PointL largest{};
    SizeLimitsOf(display, window, smallest, largest);
    EXPECT_EQ(largest.x, skin.x) << "the window manager is not told the largest width the layout fills";
    EXPECT_EQ(largest.y, skin.y) << "the window manager is not told the largest height the layout fills";
    EXPECT_GE(smallest.x, 1);
    EXPECT_GE(smallest.y, 1);
    const RectL before = ClientRectOf(display, window);
    ASSERT_TRUE(SetMaximized(display, window, true)) << "the window manager did not maximize the window";
    const RectL work = WorkAreaOf(display);
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    RectL outer{};
    PointL expected{};
    double rightBlack = 1.0;
    double bottomBlack = 1.0;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            // The frame of a maximized window is the window manager's own (Openbox draws no
            // border round it).
            const RectL frame = FrameExtentsOf(display, window);
            expected = {std::min(skin.x, work.width - frame.x - frame.width),
                        std::min(skin.y, work.height - frame.y - frame.height)};
            pixels = CaptureWindow(display, window, width, height);
            outer = OuterRectOf(display, window, width, height);
            rightBlack = BlackShare(pixels, width, {width - 8, 0, 8, height});
            bottomBlack = BlackShare(pixels, width, {0, height - 8, width, 8});
            return width == expected.x && height == expected.y && LiesInside(outer, work) && rightBlack < 0.5 &&
                   bottomBlack < 0.5;
        },
        10000, 50))
        << "maximized, the window is " << width << "x" << height << " (" << expected.x << "x" << expected.y
        << " expected), frame and all at " << outer.x << "," << outer.y << " " << outer.width << "x" << outer.height
        << " in the work area " << work.x << "," << work.y << " " << work.width << "x" << work.height << "; "
        << rightBlack * 100 << "% of its right edge and " << bottomBlack * 100 << "% of its bottom edge are black";
    EXPECT_TRUE(SaveScreenPicture(display, picture));

    ASSERT_TRUE(SetMaximized(display, window, false)) << "the window manager did not restore the window";
    RectL after{};
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            after = ClientRectOf(display, window);
            return after == before;
        },
        10000, 50))
        << "restored, the client area is at " << after.x << "," << after.y << " " << after.width << "x" << after.height
        << ", not at " << before.x << "," << before.y << " " << before.width << "x" << before.height;
}

class EditorPlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(EditorPlacementTest, TheWindowOpensWhereItWasStartAfterStart)
{
    const PlacementCase& c = GetParam();
    PrivateXServer server(ScreenSize(c.screen), c.windowManager ? PrivateXServer::WindowManager::Openbox
                                                                : PrivateXServer::WindowManager::Absent);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb (or its window manager) did not start";
    std::unique_ptr<ReservingPanel> panel;
    if (c.screen == Screen::ShortWithAPanel)
    {
        panel = std::make_unique<ReservingPanel>(server.Display(), kPanelHeight);
        ASSERT_TRUE(panel->Up()) << "the window manager did not take the panel's strip off its work area";
    }
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment dpi("VEDIDU_DPI", c.dpi);
    ProcessHome home;
    const PointL skin = SkinSize(c.dpi);

    PointL expected{-1, -1};
    for (int start = 1; start <= kStarts; ++start)
    {
        SCOPED_TRACE("start " + std::to_string(start));
        EditorWindow editor;
        ASSERT_TRUE(editor.Show());
        Display* connection = editor.display.get();
        ASSERT_EQ(IsWindowManaged(connection), c.windowManager);
        const RectL work = WorkAreaOf(connection);
        // The window manager frames the window before it maps it.
        const RectL frame = FrameExtentsOf(connection, editor.window);
        EXPECT_EQ(frame.x > 0 || frame.y > 0, c.windowManager) << "frame " << frame.x << "," << frame.y;
        const RectL outer = OuterRectOf(connection, editor.window, editor.width, editor.height);
        EXPECT_TRUE(LiesInside(outer, work))
            << "the window, frame and all, is at " << outer.x << "," << outer.y << " " << outer.width << "x"
            << outer.height << ", outside the work area at " << work.x << "," << work.y << " " << work.width << "x"
            << work.height;
        // Cut only by as much as it must be.
        EXPECT_EQ(outer.width, std::min(skin.x + frame.x + frame.width, work.width));
        EXPECT_EQ(outer.height, std::min(skin.y + frame.y + frame.height, work.height));
        const PointL at = ClientOrigin(connection, editor.window);
        if (start == 1)
        {
            // Where the window's frame touches the work area's right and bottom edges (frame.width
            // and frame.height are the frame's right and bottom widths).
            const PointL farCorner{work.x + work.width - frame.width - editor.width,
                                   work.y + work.height - frame.height - editor.height};
            PointL moveTo = at;
            switch (c.where)
            {
            case Where::AsFirstPut:
                break;
            case Where::Moved:
                // Inside the large screen under either skin (the high-DPI one nearly fills it);
                // on the short one, the window that fills the work area's height reaches past it.
                moveTo = {37, 31};
                break;
            case Where::InTheFarCorner:
            case Where::InTheFarCornerUntold:
                moveTo = farCorner;
                break;
            case Where::PartlyOffTheScreen:
                moveTo = {work.x + work.width - 300, work.y + work.height - 200};
                break;
            }
            expected = Expected(moveTo, frame, outer, work);
            // The close follows at once, as a person's may: what the program has heard of the
            // move by then does not decide where the window comes back.
            if (c.where == Where::InTheFarCornerUntold)
            {
                ASSERT_TRUE(MoveFrameUntold(connection, editor.window, moveTo.x, moveTo.y))
                    << "the window's frame did not move to " << moveTo.x << "," << moveTo.y;
            }
            else if (c.where != Where::AsFirstPut)
            {
                ASSERT_TRUE(MoveWindowTo(connection, editor.window, moveTo.x, moveTo.y))
                    << "the window did not move to " << moveTo.x << "," << moveTo.y;
            }
        }
        else
        {
            EXPECT_EQ(at.x, expected.x);
            EXPECT_EQ(at.y, expected.y);
            // Where the placement put it back: maximized and restored there, it is where the
            // next start finds it.
            if (start == 2 && c.windowManager)
            {
                MaximizeLookAndRestore(connection, editor.window, skin,
                                       std::string("editor-maximized-") + c.name + ".png");
                if (HasFatalFailure())
                    return;
            }
        }
        RequestClose(connection, editor.window);
        const ChildProcessResult result = editor.process.Wait(60000);
        ASSERT_TRUE(result.finished) << "the editor did not end";
        ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    }
}

struct MaximizedCase
{
    const char* name;
    Screen screen;
    const char* dpi;
};

void PrintTo(const MaximizedCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditorMaximizedPlacementTest : public ::testing::TestWithParam<MaximizedCase>
{
};

// A window moved into the work area's far corner and left maximized opens maximized, and once
// the user restores it, it is back in that corner, the whole of it, frame and all, inside the
// work area: the placement keeps the place a maximized window is restored to.
TEST_P(EditorMaximizedPlacementTest, AWindowLeftMaximizedIsRestoredWhereItWasBefore)
{
    const MaximizedCase& c = GetParam();
    PrivateXServer server(ScreenSize(c.screen), PrivateXServer::WindowManager::Openbox);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
    std::unique_ptr<ReservingPanel> panel;
    if (c.screen == Screen::ShortWithAPanel)
    {
        panel = std::make_unique<ReservingPanel>(server.Display(), kPanelHeight);
        ASSERT_TRUE(panel->Up()) << "the window manager did not take the panel's strip off its work area";
    }
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment dpi("VEDIDU_DPI", c.dpi);
    ProcessHome home;
    PointL placed{-1, -1};
    for (int start = 1; start <= 2; ++start)
    {
        SCOPED_TRACE("start " + std::to_string(start));
        EditorWindow editor;
        ASSERT_TRUE(editor.Show());
        Display* connection = editor.display.get();
        if (start == 1)
        {
            const RectL work = WorkAreaOf(connection);
            const RectL frame = FrameExtentsOf(connection, editor.window);
            placed = {work.x + work.width - frame.width - editor.width,
                      work.y + work.height - frame.height - editor.height};
            ASSERT_TRUE(MoveWindowTo(connection, editor.window, placed.x, placed.y))
                << "the window did not move to " << placed.x << "," << placed.y;
            ASSERT_TRUE(SetMaximized(connection, editor.window, true));
        }
        else
        {
            ASSERT_TRUE(IsMaximized(connection, editor.window)) << "the window did not open maximized";
            ASSERT_TRUE(SetMaximized(connection, editor.window, false));
            // The window manager puts it back, then the editor takes its new size.
            RectL outer{};
            PointL at{};
            EXPECT_TRUE(WaitUntil(
                [&]
                {
                    XWindowAttributes attributes;
                    XGetWindowAttributes(connection, editor.window, &attributes);
                    outer = OuterRectOf(connection, editor.window, attributes.width, attributes.height);
                    at = ClientOrigin(connection, editor.window);
                    return LiesInside(outer, WorkAreaOf(connection)) && at.x == placed.x && at.y == placed.y;
                },
                10000, 50))
                << "the restored window's client area is at " << at.x << "," << at.y << ", not at " << placed.x << ","
                << placed.y << "; frame and all, it is at " << outer.x << "," << outer.y << " " << outer.width << "x"
                << outer.height;
        }
        RequestClose(connection, editor.window);
        const ChildProcessResult result = editor.process.Wait(60000);
        ASSERT_TRUE(result.finished) << "the editor did not end";
        ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorMaximizedPlacementTest,
                         ::testing::Values(MaximizedCase{"ShortPanelDpi96", Screen::ShortWithAPanel, "96"},
                                           MaximizedCase{"ShortPanelDpi160", Screen::ShortWithAPanel, "160"},
                                           MaximizedCase{"FullHdDpi96", Screen::FullHd, "96"}),
                         [](const ::testing::TestParamInfo<MaximizedCase>& info)
                         { return std::string(info.param.name); });

std::vector<PlacementCase> AllCases()
{
    static std::vector<std::string> names;
    std::vector<PlacementCase> cases;
    const struct
    {
        const char* name;
        Where where;
        // Also on the short screen; also on the 1920 x 1080 one.
        bool shortToo;
        bool fullHdToo;
        // Only under a window manager: without one, a move reaches the program as the X
        // server's own notice.
        bool managedOnly;
    } places[] = {{"AsFirstPut", Where::AsFirstPut, true, true, false},
                  {"Moved", Where::Moved, true, false, false},
                  {"InTheFarCorner", Where::InTheFarCorner, false, true, false},
                  {"PartlyOffTheScreen", Where::PartlyOffTheScreen, true, false, false},
                  {"InTheFarCornerUntold", Where::InTheFarCornerUntold, false, false, true}};
    const struct
    {
        const char* name;
        bool windowManager;
        Screen screen;
    } screens[] = {{"BareX", false, Screen::Large},
                   {"WindowManager", true, Screen::Large},
                   {"FullHdWindowManager", true, Screen::FullHd},
                   {"ShortBareX", false, Screen::Short},
                   {"ShortWindowManager", true, Screen::Short},
                   {"ShortWindowManagerPanel", true, Screen::ShortWithAPanel}};
    names.reserve(std::size(screens) * std::size(places) * 2);
    for (const auto& screen : screens)
        for (const auto& place : places)
        {
            if (screen.screen == Screen::FullHd ? !place.fullHdToo
                                                : screen.screen != Screen::Large && !place.shortToo)
                continue;
            if (place.managedOnly && !screen.windowManager)
                continue;
            for (const char* dpi : {"96", "160"})
            {
                names.push_back(std::string(screen.name) + place.name + "Dpi" + dpi);
                cases.push_back({names.back().c_str(), screen.windowManager, screen.screen, place.where, dpi});
            }
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorPlacementTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<PlacementCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace QK
