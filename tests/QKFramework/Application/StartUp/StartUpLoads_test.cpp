// The shell's start-up reads the string tables and the skins on a thread of its own, and the
// font configuration on another, while the UI thread opens the display: the UI thread reads
// neither, the application gets what the folder holds, in the language the run was started
// in, and a load that fails or raises on its thread ends the start with the start-up error box
// and the status 1, as a load on the UI thread did. Without a display, as a start in a session
// that has none; also run under ThreadSanitizer.
#include "QKFramework/Application/FrameworkShell.h"
#include "QKFramework/Utilities/Storage/StringArray.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace QK
{
namespace
{

using namespace TestSupport;

// What the application was handed when the shell made it.
struct Handed
{
    std::uint32_t skins = 0;
    WString greeting;
    std::uint32_t languageId = 0;
};

std::optional<Handed> g_handed;

// Ends its start-up with a quiet code: nothing of the run after the loads needs a display.
class LoadsApp final : public LApplicationBase
{
public:
    LoadsApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& strings, const WString& commandLine,
             std::uint32_t languageId)
        : LApplicationBase(factory, strings, commandLine, languageId)
    {
        Handed handed;
        handed.skins = factory ? factory->GetSkinCount() : 0;
        if (strings)
            FindStringMapValue(*strings, u"GREETING", handed.greeting);
        handed.languageId = languageId;
        g_handed = handed;
    }

    static constexpr const char16_t* kMainWindowClassName = u"QKTestStartUpLoadsClass";
    static constexpr const char* kRuntimeFolderName = "qktest-loads";

    WString GetVersionString() const override { return WString(u"loads"); }
    WString GetMainWindowClassName() const override { return WString(kMainWindowClassName); }
    WString GetMainControlName() const override { return WString(u"mainControl"); }
    IniFileHandle GetSettings(std::int32_t) override { return 0; }
    bool CanExit() override { return true; }
    std::int32_t GetMainWindowRendererKind() const override { return 1; }
    QKRESULT RunApplicationStartup() override { return static_cast<QKRESULT>(0x8000A010); }
};

class FolderLoadsShell final : public MFCFrameworkApp<LoadsApp>
{
public:
    explicit FolderLoadsShell(std::string folder) : m_folder(std::move(folder)) {}

protected:
    WString GetSkinFolder() const override { return WString(m_folder.c_str()); }

private:
    std::string m_folder;
};

// The application's table is read in the language the framework's passes settled on.
constexpr const char* kFrameworkStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Zelvo_StringTable_Definitions><Application Name="Framework"/>
  <StringTable ID="Framework|"><String ID="OK"><Locale LCID="0x0009">OK</Locale><Locale LCID="0x0407">OK</Locale></String></StringTable>
</Zelvo_StringTable_Definitions>
)";

constexpr const char* kStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Zelvo_StringTable_Definitions><Application Name="Loads"/>
  <StringTable ID="|Loads">
    <String ID="GREETING"><Locale LCID="0x0009">Hello</Locale><Locale LCID="0x0407">Hallo</Locale></String>
  </StringTable>
</Zelvo_StringTable_Definitions>
)";

constexpr const char* kSkins = R"(<?xml version="1.0" encoding="UTF-8"?>
<Zelvo_Skin_Definitions><Application Name="Loads"/><Skins><Skin Name="only">
  <SubControl Class="Framework.Panel" Name="mainControl" XPositionAbs="0" YPositionAbs="0" XSizeAbs="200" YSizeAbs="120"/>
</Skin></Skins></Zelvo_Skin_Definitions>
)";

constexpr const char* kDefaultBox =
    "Error: The application encountered problems during startup and will now close.";

struct LoadsCase
{
    const char* name;
    // The three documents; null leaves the file out.
    const char* frameworkStrings;
    const char* strings;
    const char* skins;
    std::int32_t languageId;
    int status;
    // What the application was handed; null when the start ends before it is made.
    const char16_t* greeting;
    // The start-up error box on stderr; null when none may show.
    const char* box;
};

const LoadsCase kCases[] = {
    {"the documents in German", kFrameworkStrings, kStrings, kSkins, 0x0407, 0, u"Hallo", nullptr},
    {"the documents in English", kFrameworkStrings, kStrings, kSkins, 0x0409, 0, u"Hello", nullptr},
    // The file's error is raised on the loading thread and reaches the start-up as it is.
    {"a framework string table that cannot be read", nullptr, kStrings, kSkins, 0x0409, 1, nullptr, kDefaultBox},
    // The start-up's error: the string tables are not taken up before the skins have loaded.
    {"a skin document that does not parse", kFrameworkStrings, kStrings, "<Zelvo_Skin_Definitions><Skins>", 0x0409,
     1, nullptr, kDefaultBox},
};

// A start-up's surroundings without a desktop: runtime and settings folders of its own, no
// display.
struct StartUpWithoutDesktop
{
    TempFolder runtime;
    ScopedEnvironment runtimeHome{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    TempFolder config;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    ScopedEnvironment noDisplay{"DISPLAY", nullptr};
    ScopedEnvironment noWayland{"WAYLAND_DISPLAY", nullptr};
};

TEST(StartUpLoadsTest, WhatTheLoadsMadeOrRaisedReachesTheStartUp)
{
    const StartUpWithoutDesktop environment;
    for (const LoadsCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempFolder skins;
        if (c.frameworkStrings)
            skins.WriteFile("FrameworkStrings.xml", c.frameworkStrings);
        skins.WriteFile("StringTables.xml", c.strings);
        skins.WriteFile("Skins.xml", c.skins);

        g_handed.reset();
        FolderLoadsShell shell(skins.Path() + "/");
        const char* argv[] = {"loads"};
        testing::internal::CaptureStderr();
        const int status = shell.FrameworkWinMain(1, argv, c.languageId, WString(u"Splash.png"));
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, c.status) << errors;
        if (c.box)
            EXPECT_NE(errors.find(c.box), std::string::npos) << errors;
        else
            EXPECT_EQ(errors.find("startup"), std::string::npos) << errors;
        ASSERT_EQ(g_handed.has_value(), c.greeting != nullptr);
        if (!c.greeting)
            continue;
        EXPECT_EQ(g_handed->skins, 1u);
        EXPECT_TRUE(g_handed->greeting.IsEqual(c.greeting)) << NString(g_handed->greeting.GetString()).GetString();
        EXPECT_EQ(g_handed->languageId, static_cast<std::uint32_t>(c.languageId));
    }
}

// The bytes that read calls have brought so far (rchar): of the calling thread from
// "/proc/thread-self/io", of the whole process, ended threads included, from "/proc/self/io".
std::uint64_t BytesRead(const char* io)
{
    std::ifstream file(io);
    for (std::string field; file >> field;)
    {
        std::uint64_t bytes = 0;
        if (!(file >> bytes))
            break;
        if (field == "rchar:")
            return bytes;
    }
    return 0;
}

// A comment of this many bytes in the skin document and in the font configuration: what the
// thread that loads either reads.
constexpr std::uint64_t kPadding = 1 << 20;

std::string Padding()
{
    return "<!--" + std::string(kPadding, '.') + "-->\n";
}

// In a process of its own, whose font configuration has not been loaded yet: the start-up's
// loads read their documents on the threads beside the UI thread, all of them.
TEST(StartUpLoadsTest, TheUIThreadReadsNeitherTheDocumentsNorTheFontConfiguration)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StartUpWithoutDesktop environment;
    TempFolder skins;
    skins.WriteFile("FrameworkStrings.xml", kFrameworkStrings);
    skins.WriteFile("StringTables.xml", kStrings);
    skins.WriteFile("Skins.xml", kSkins + Padding());
    TempFolder fonts;
    fonts.WriteFile("fonts.conf",
                    "<?xml version=\"1.0\"?>\n<fontconfig>\n" + Padding() +
                        "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
    ScopedEnvironment fontConfiguration("FONTCONFIG_FILE", (fonts / "fonts.conf").c_str());

    EXPECT_EXIT(
        {
            const std::uint64_t threadBefore = BytesRead("/proc/thread-self/io");
            const std::uint64_t processBefore = BytesRead("/proc/self/io");
            FolderLoadsShell shell(skins.Path() + "/");
            const char* argv[] = {"loads"};
            const int status = shell.FrameworkWinMain(1, argv, 0x0409, WString(u"Splash.png"));
            const std::uint64_t thread = BytesRead("/proc/thread-self/io") - threadBefore;
            const std::uint64_t process = BytesRead("/proc/self/io") - processBefore;
            std::fprintf(stderr, "status %d; the UI thread read %llu bytes, the process %llu\n", status,
                         static_cast<unsigned long long>(thread), static_cast<unsigned long long>(process));
            std::fflush(stderr);
            std::_Exit(status == 0 && process >= 2 * kPadding && thread < kPadding ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace QK
