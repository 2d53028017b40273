// The editor under a window manager (Openbox) as on a desktop, whether the window manager was
// there before the editor or came up after it (a session that starts it late, one restarted):
// the main window is nobody's transient; the key-curve dialog is the main window's, opens
// above it and takes the focus. The real program on an X server of the test's own; a picture
// of the screen with the dialog is kept for a person to look at.
#include "QKFramework/Platform/Render/Cairo/PngWriter.h"

#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

constexpr const char* kKeyCurveTitle = "Edit Keybed Curve";

// Where window is in the stacking order, from the bottom; -1 when the window manager does not
// list it.
int StackingPlace(Display* display, Window window)
{
    const std::vector<Window> order = StackingOrder(display);
    const auto found = std::find(order.begin(), order.end(), window);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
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

    std::int32_t width = 0, height = 0;
    const std::vector<std::uint32_t> screen = CaptureWindow(connection, DefaultRootWindow(connection), width, height);
    std::filesystem::create_directories(VEDIDU_PICTURES_FOLDER);
    EXPECT_TRUE(WritePngFile(std::string(VEDIDU_PICTURES_FOLDER) + "/editor-dialog-under-openbox-started-" +
                                 (managerFirst ? "before" : "after") + ".png",
                             screen, width, height));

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

} // namespace
} // namespace QK
