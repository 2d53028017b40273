// The editor's window opens where it was when the editor ended, start after start: on a bare X
// server and under a window manager that frames it (Openbox), where the window was first put,
// after the user moved it, and with its frame flush against the screen's far corner, under
// either skin. The window's place is read from the X server, as a person sees it.
#include "tests/Integration/Editor/EditorProcessSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1600;
constexpr int kStarts = 4;

enum class Where
{
    // Where the first start puts it.
    AsFirstPut,
    // Moved by the user in the first run.
    Moved,
    // Moved so that its frame touches the screen's right and bottom edges.
    InTheFarCorner,
    // Moved partly off the screen: the next start brings it back inside, frame and all, into
    // the far corner.
    PartlyOffTheScreen,
};

struct PlacementCase
{
    const char* name;
    bool windowManager;
    Where where;
    const char* dpi;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditorPlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(EditorPlacementTest, TheWindowOpensWhereItWasStartAfterStart)
{
    const PlacementCase& c = GetParam();
    PrivateXServer server(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                          c.windowManager ? PrivateXServer::WindowManager::Openbox
                                          : PrivateXServer::WindowManager::Absent);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb (or its window manager) did not start";
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    ScopedEnvironment dpi("VEDIDU_DPI", c.dpi);
    ProcessHome home;

    PointL expected{-1, -1};
    for (int start = 1; start <= kStarts; ++start)
    {
        EditorWindow editor;
        ASSERT_TRUE(editor.Show()) << "start " << start;
        Display* connection = editor.display.get();
        ASSERT_EQ(IsWindowManaged(connection), c.windowManager);
        // The window manager frames the window before it maps it.
        const RectL frame = FrameExtentsOf(connection, editor.window);
        EXPECT_EQ(frame.x > 0 || frame.y > 0, c.windowManager) << "frame " << frame.x << "," << frame.y;
        const PointL at = ClientOrigin(connection, editor.window);
        if (start == 1)
        {
            // Where the window's frame touches the screen's right and bottom edges (frame.width
            // and frame.height are the frame's right and bottom widths).
            const PointL farCorner{kScreenWidth - frame.width - editor.width,
                                   kScreenHeight - frame.height - editor.height};
            PointL moveTo = at;
            switch (c.where)
            {
            case Where::AsFirstPut:
                break;
            case Where::Moved:
                // Inside the screen under either skin (the high-DPI one nearly fills it).
                moveTo = {37, 31};
                break;
            case Where::InTheFarCorner:
                moveTo = farCorner;
                break;
            case Where::PartlyOffTheScreen:
                moveTo = {kScreenWidth - 300, kScreenHeight - 200};
                break;
            }
            expected = c.where == Where::PartlyOffTheScreen ? farCorner : moveTo;
            if (c.where != Where::AsFirstPut)
            {
                ASSERT_TRUE(MoveWindowTo(connection, editor.window, moveTo.x, moveTo.y))
                    << "the window did not move to " << moveTo.x << "," << moveTo.y;
            }
        }
        else
        {
            EXPECT_EQ(at.x, expected.x) << "start " << start;
            EXPECT_EQ(at.y, expected.y) << "start " << start;
        }
        RequestClose(connection, editor.window);
        const ChildProcessResult result = editor.process.Wait(60000);
        ASSERT_TRUE(result.finished) << "start " << start << ": the editor did not end";
        ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_TRUE(NoSanitizerReport(result.errorOutput)) << result.errorOutput;
    }
}

std::vector<PlacementCase> AllCases()
{
    static std::vector<std::string> names;
    std::vector<PlacementCase> cases;
    const struct
    {
        const char* name;
        Where where;
    } places[] = {{"AsFirstPut", Where::AsFirstPut},
                  {"Moved", Where::Moved},
                  {"InTheFarCorner", Where::InTheFarCorner},
                  {"PartlyOffTheScreen", Where::PartlyOffTheScreen}};
    names.reserve(2 * std::size(places) * 2);
    for (const bool manager : {false, true})
        for (const auto& place : places)
            for (const char* dpi : {"96", "160"})
            {
                names.push_back(std::string(manager ? "WindowManager" : "BareX") + place.name + "Dpi" + dpi);
                cases.push_back({names.back().c_str(), manager, place.where, dpi});
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EditorProcess, EditorPlacementTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<PlacementCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace QK
