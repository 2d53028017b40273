// The editor under a window manager (Openbox) as on a desktop, whether the window manager was
// there before the editor or came up after it (a session that starts it late, one restarted):
// the main window is nobody's transient; the key-curve dialog is the main window's, opens
// above it and takes the focus. Both modal dialogs keep the keyboard while they show, however
// the main window they block is given the focus. The real program on an X server of the test's
// own; a picture of the screen with the dialog is kept for a person to look at.
#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

constexpr const char* kKeyCurveTitle = "Edit Keybed Curve";
constexpr const char* kAboutTitle = "About Vedidu Editor";

// Where window is in the stacking order, from the bottom; -1 when the window manager does not
// list it.
int StackingPlace(Display* display, Window window)
{
    const std::vector<Window> order = StackingOrder(display);
    const auto found = std::find(order.begin(), order.end(), window);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

// Where the title of the main menu's entry shows in the main window's client area (its middle).
PointL MenuTitleCentre(const char* title)
{
    EditorTree tree;
    if (Failed(tree.started) || Failed(tree.Build()) || !tree.Main())
        return {-1, -1};
    const RCPtr<LControl> menu = tree.Main()->FindChild(WString(u"mainMenu"));
    const RCPtr<LControl> entry = menu ? menu->FindChild(WString(title)) : nullptr;
    if (!entry)
        return {-1, -1};
    RectL rect;
    entry->GetWindowRect(rect);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The window that has the keyboard focus (a window, not the pointer's root or none).
Window FocusedWindow(Display* display)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// A key pressed and released by the X server, in whichever window has the keyboard; the
// pointer stays where it is.
void PressKey(Display* display, KeySym key)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    XSync(display, False);
}

// Waits until the window manager has handled what the X server had for it so far: it answers
// a request of the test's own (the frame of a window of the test's) only after those.
bool WaitForWindowManager(Display* display)
{
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XSync(display, False);
    const bool answered = WaitUntil(
        [&] { return !ReadLongs(display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); }, 10000, 10);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return answered;
}

class EditorWindowManagerTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(EditorWindowManagerTest, TheDialogIsTheMainWindowsOpensAboveItAndTakesTheFocus)
{
    const bool managerFirst = GetParam();
    const PointL keyCurve = ViewControlCentre("keyboard/buttonOpenKeyEditDialog");
    ASSERT_GE(keyCurve.x, 0);
    PrivateXServer server("1600x1000x24", managerFirst ? PrivateXServer::WindowManager::Openbox
                                                       : PrivateXServer::WindowManager::Absent);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb (or its window manager) did not start";
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    ProcessHome home;

    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    Display* connection = editor.display.get();
    if (!managerFirst)
    {
        ASSERT_TRUE(server.StartWindowManager()) << "Openbox did not start";
    }
    ASSERT_TRUE(WaitUntil([&] { return StackingPlace(connection, editor.window) >= 0; }, 20000, 20))
        << "the window manager does not manage the editor's window";
    EXPECT_EQ(TransientFor(connection, editor.window), 0u) << "the main window is marked as a transient";

    Window dialog = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            ClickInWindow(connection, editor.window, keyCurve);
            return WaitUntil(
                [&] { return (dialog = FindTitledWindow(connection, DefaultRootWindow(connection), kKeyCurveTitle)) != 0; },
                3000, 20);
        },
        60000, 100))
        << "the key-curve dialog did not show";
    EXPECT_EQ(TransientFor(connection, dialog), editor.window) << "the dialog is not the main window's";
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const int dialogPlace = StackingPlace(connection, dialog);
            return dialogPlace > StackingPlace(connection, editor.window) && ActiveWindow(connection) == dialog;
        },
        20000, 20))
        << "the dialog is at " << StackingPlace(connection, dialog) << " and the main window at "
        << StackingPlace(connection, editor.window) << " from the bottom; the active window is 0x" << std::hex
        << ActiveWindow(connection) << ", the dialog 0x" << dialog;

    EXPECT_TRUE(SaveScreenPicture(connection, std::string("editor-dialog-under-openbox-started-") +
                                                  (managerFirst ? "before" : "after") + ".png"));

    RequestClose(connection, dialog);
    ASSERT_TRUE(WaitUntil([&] { return FindTitledWindow(connection, DefaultRootWindow(connection), kKeyCurveTitle) == 0; },
                          10000, 20))
        << "the dialog did not close";
    RequestClose(connection, editor.window);
    const ChildProcessResult result = editor.process.Wait(60000);
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorWindowManagerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "StartedBeforeTheEditor" : "StartedAfterTheEditor"); });

enum class Taken
{
    // A click on the main window, as a person who reaches for it makes, under a window manager
    // that gives the main window the focus for it. Openbox itself gives the focus of a window
    // with a modal dialog to the dialog, so it is first told that the dialog is modal no more
    // (as a pager may tell it): it then does what a window manager that does not know the
    // state does.
    ByAClick,
    // Another program gives the main window the focus (XSetInputFocus), as a pager or a
    // misbehaving tool may.
    ByAnotherProgram,
};

struct ModalCase
{
    const char* name;
    bool about;
    Taken taken;
    bool windowManager;
};

void PrintTo(const ModalCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditorModalDialogTest : public ::testing::TestWithParam<ModalCase>
{
};

// Asks the window manager to take the modal state from window, as a pager may, and waits until
// the window's state no longer has it.
bool TakeModalState(Display* display, Window window)
{
    const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    // Remove, the state, no second one, from a pager.
    request.xclient.data.l[0] = 0;
    request.xclient.data.l[1] = static_cast<long>(modal);
    request.xclient.data.l[3] = 2;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XSync(display, False);
    return WaitUntil(
        [&]
        {
            const std::vector<unsigned long> states = ReadLongs(display, window, "_NET_WM_STATE", XA_ATOM);
            return std::find(states.begin(), states.end(), modal) == states.end();
        },
        10000, 20);
}

// A modal dialog tells the window manager it is modal (as well as whose it is), and when the
// main window it blocks gets the keyboard focus anyway, the editor hands the focus on to the
// dialog: what is typed, Escape included, reaches the dialog, which closes.
TEST_P(EditorModalDialogTest, AModalDialogKeepsTheKeyboardWhenItsMainWindowIsGivenTheFocus)
{
    const ModalCase& c = GetParam();
    const PointL keyCurve = ViewControlCentre("keyboard/buttonOpenKeyEditDialog");
    const PointL help = MenuTitleCentre("Help");
    ASSERT_GE(keyCurve.x, 0);
    ASSERT_GE(help.x, 0);
    PrivateXServer server("1600x1000x24", c.windowManager ? PrivateXServer::WindowManager::Openbox
                                                          : PrivateXServer::WindowManager::Absent);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb (or its window manager) did not start";
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment dpi("VEDIDU_DPI", "96");
    ProcessHome home;
    EditorWindow editor;
    ASSERT_TRUE(editor.Show());
    Display* connection = editor.display.get();
    const char* title = c.about ? kAboutTitle : kKeyCurveTitle;

    // What shows below the Help title: it changes as the menu opens.
    const auto belowHelp = [&]
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        const std::vector<std::uint32_t> pixels = CaptureWindow(connection, editor.window, width, height);
        std::vector<std::uint32_t> part;
        for (std::int32_t y = help.y + 16; y < help.y + 56 && y < height; ++y)
            for (std::int32_t x = help.x; x < help.x + 60 && x < width; ++x)
                part.push_back(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x)]);
        return part;
    };
    Window dialog = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            if (c.about)
            {
                // Help, then its second entry, chosen with the keys.
                const std::vector<std::uint32_t> closed = belowHelp();
                ClickInWindow(connection, editor.window, help);
                if (!WaitUntil([&] { return belowHelp() != closed; }, 3000, 20))
                    return false;
                for (const KeySym key : {XK_Down, XK_Down, XK_Return})
                    PressKey(connection, key);
            }
            else
                ClickInWindow(connection, editor.window, keyCurve);
            return WaitUntil(
                [&] { return (dialog = FindTitledWindow(connection, DefaultRootWindow(connection), title)) != 0; },
                3000, 20);
        },
        60000, 100))
        << "the dialog did not show";
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(connection) == dialog; }, 10000, 20))
        << "the dialog did not take the keyboard";
    if (c.windowManager)
    {
        const std::vector<unsigned long> states = ReadLongs(connection, dialog, "_NET_WM_STATE", XA_ATOM);
        const Atom modal = XInternAtom(connection, "_NET_WM_STATE_MODAL", False);
        EXPECT_NE(std::find(states.begin(), states.end(), modal), states.end())
            << "the dialog does not say it is modal";
        EXPECT_EQ(TransientFor(connection, dialog), editor.window) << "the dialog is not the main window's";
    }

    if (c.taken == Taken::ByAClick)
    {
        ASSERT_TRUE(TakeModalState(connection, dialog)) << "the window manager keeps the dialog modal";
        ClickInWindow(connection, editor.window, {8, editor.height - 8});
    }
    else
    {
        XSetInputFocus(connection, editor.window, RevertToParent, CurrentTime);
        XSync(connection, False);
    }
    if (c.windowManager)
    {
        ASSERT_TRUE(WaitForWindowManager(connection)) << "the window manager does not answer";
    }
    // The focus may pass by the main window; it ends with the dialog.
    Window focus = 0;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            focus = FocusedWindow(connection);
            return focus == dialog && (!c.windowManager || ActiveWindow(connection) == dialog);
        },
        10000, 20))
        << "the keyboard is with 0x" << std::hex << focus << " and the window manager's active window is 0x"
        << ActiveWindow(connection) << ", not the dialog 0x" << dialog << " (the main window is 0x" << editor.window
        << ")";
    PressKey(connection, XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return FindTitledWindow(connection, DefaultRootWindow(connection), title) == 0; },
                          10000, 20))
        << "Escape did not close the dialog";

    if (const Window left = FindTitledWindow(connection, DefaultRootWindow(connection), title))
    {
        RequestClose(connection, left);
        ASSERT_TRUE(WaitUntil([&] { return FindTitledWindow(connection, DefaultRootWindow(connection), title) == 0; },
                              10000, 20));
    }
    RequestClose(connection, editor.window);
    const ChildProcessResult result = editor.process.Wait(60000);
    ASSERT_TRUE(result.finished) << "the editor did not end: " << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(
    EditorProcess, EditorModalDialogTest,
    ::testing::Values(ModalCase{"KeyCurveClickOnTheMainWindow", false, Taken::ByAClick, true},
                      ModalCase{"KeyCurveFocusGivenToTheMainWindow", false, Taken::ByAnotherProgram, true},
                      ModalCase{"KeyCurveFocusGivenToTheMainWindowBareX", false, Taken::ByAnotherProgram, false},
                      ModalCase{"AboutClickOnTheMainWindow", true, Taken::ByAClick, true},
                      ModalCase{"AboutFocusGivenToTheMainWindow", true, Taken::ByAnotherProgram, true},
                      ModalCase{"AboutFocusGivenToTheMainWindowBareX", true, Taken::ByAnotherProgram, false}),
    [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace QK
