// The editor's application object: its start-up in order and its failures, the skin that the
// screen resolution picks (and leaves alone), the settings files, folders and cursors, and
// letting go of the MIDI manager.
#include "Panel/Main/Application.h"

#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Platform/Core/IniKeyStore.h"
#include "QKFramework/Platform/Core/Resources.h"
#include "QKFramework/Renderer/RenderApp.h"
#include "QKFramework/Renderer/Renderer.h"
#include "QKFramework/Utilities/Graphics/PngDecoder.h"

#include "tests/support/Editor/EditorTestApp.h"
#include "tests/support/Recorder.h"
#include "tests/support/Render/RecordingMessageService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UI/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using TestSupport::EditorTestApp;
using TestSupport::FakeWindowSystem;
using TestSupport::LoadEditorResources;
using TestSupport::Narrow;
using TestSupport::ScopedEnvironment;
using TestSupport::TempFolder;
using TestSupport::TemporaryHome;

// Reads the file byte for byte into a string. A file that cannot be opened gives an empty string,
// just as an empty file does, so a check for "" cannot tell the two apart.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Counts a class as registered only when the factory answers QK_OK and also hands back a non-null
// create function. Any std::exception thrown by the lookup is taken as "not registered", so the
// helper can be asked about classes that start-up has not added yet.
bool IsRegistered(LControlFactory& factory, const char16_t* className)
{
    try
    {
        LControlCreateFunction function = nullptr;
        return factory.GetControlCreateFunction(WString(className), function) == QK_OK && function != nullptr;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// An editor application whose application string table is the one given (null: none).
class StringsApp final : public LApplication
{
public:
    // Passes the same empty name, 0x0409 argument and fake window system as the plain applications
    // in these tests, so only the factory and the string table differ.
    StringsApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& strings, IWindowSystem& system)
        : LApplication(factory, strings, WString(u""), 0x0409, &system)
    {
    }
};

TEST(ApplicationTest, FoldersFiveAndSixAreTheDocumentsAndOnlyTwoSettingsFilesExist)
{
    FakeWindowSystem system;
    const RCPtr<LApplication> app(new LApplication(nullptr, nullptr, WString(u""), 0x0409, &system));
    // Constructing the application is enough to make it the one GetEditorApplication returns; no
    // start-up runs here.
    EXPECT_EQ(GetEditorApplication(), app.Get());
    EXPECT_TRUE(app->GetFolder(5).IsEqual(app->GetFolder(4)));
    EXPECT_TRUE(app->GetFolder(6).IsEqual(app->GetFolder(4)));
    // Only indices 0 and 1 name settings files; 2 and -1 both give the null handle 0 instead of
    // failing.
    EXPECT_EQ(app->GetSettings(2), 0u);
    EXPECT_EQ(app->GetSettings(-1), 0u);
    EXPECT_FALSE(app->GetMidiManager()) << "no MIDI manager before start-up";
}

// The names users and other programs know the editor by: its version block's, its main
// window class, and the ones it hands the framework as it is made.
TEST(ApplicationTest, TheEditorsNamesComeFromItsVersionBlockAndReachTheFramework)
{
    FakeWindowSystem system;
    const RCPtr<LApplication> app(new LApplication(nullptr, nullptr, WString(u""), 0x0409, &system));
    EXPECT_EQ(Narrow(app->GetCompanyName()), "Dozavod Professional");
    EXPECT_EQ(Narrow(app->GetProductName()), "Vedidu Editor");
    EXPECT_EQ(Narrow(app->GetMainWindowClassName()), "VediduPresetEditorMainWindowClass");

    // The key store and the MIDI back end read these names from the framework; the checks show the
    // editor set them while it was being constructed, before any start-up.
    const KeyStoreNames keyStore = GetKeyStoreNames();
    EXPECT_EQ(keyStore.companyFolder, "Dozavod Professional");
    EXPECT_EQ(keyStore.folderVariable, "VEDIDU_REGISTRY_DIR");
    const MidiBackendSettings midi = GetMidiBackendSettings();
    EXPECT_EQ(midi.clientName, "Vedidu Editor");
    EXPECT_EQ(midi.apiVariable, "VEDIDU_MIDI_API");
    // For the life of this object the DPI environment variable is 123, and the renderer reports
    // that value as the screen resolution.
    const ScopedEnvironment dpi("VEDIDU_DPI", "123");
    EXPECT_EQ(LRenderApp::GetScreenResolution(), 123);
}

TEST(ApplicationTest, SettingsFilesOpenOnFirstUseInTheirOwnFoldersAndAreTriedAgainWhileClosed)
{
    TemporaryHome home;
    // A plain file where the data folder should be: the application settings cannot open.
    home.Folder().WriteFile("blocked", "");
    ScopedEnvironment data("XDG_DATA_HOME", (home.Folder() / "blocked").c_str());
    FakeWindowSystem system;
    const RCPtr<LApplication> app(new LApplication(nullptr, nullptr, WString(u""), 0x0409, &system));

    EXPECT_EQ(app->GetSettings(0), 0u) << "no folder, no file (and nothing at the top of the file system)";
    // Index 1, the user settings, lives under a different folder, so it opens even while index 0
    // cannot. Asking again returns the same handle rather than opening the file a second time.
    const IniFileHandle user = app->GetSettings(1);
    ASSERT_NE(user, 0u);
    EXPECT_EQ(app->GetSettings(1), user) << "opened once";

    const std::string dataHome = home.Folder() / "data";
    // Once the data home points somewhere reachable, index 0 is attempted again, because the
    // failed open left it at 0 rather than marking it as given up.
    ScopedEnvironment reachable("XDG_DATA_HOME", dataHome.c_str());
    const IniFileHandle application = app->GetSettings(0);
    ASSERT_NE(application, 0u) << "tried again while 0";
    EXPECT_NE(application, user);

    // Each file lands in its own folder: application data and the user's local settings.
    IIniFileManager& settings = *app->GetIniFileManager();
    ASSERT_EQ(settings.SetInteger(application, WString(u"Probe"), 1), QK_OK);
    ASSERT_EQ(settings.SetInteger(user, WString(u"Probe"), 2), QK_OK);
    // The checks below read the files from disk, so both files are closed first.
    ASSERT_EQ(settings.CloseAllFiles(), QK_OK);
    const std::string applicationFolder = NString(app->GetFolder(2).GetString()).GetString();
    const std::string userFolder = NString(app->GetFolder(3).GetString()).GetString();
    // rfind with position 0 is a starts-with test: the application folder must lie under the
    // reachable data home set above.
    EXPECT_EQ(applicationFolder.rfind(dataHome, 0), 0u) << applicationFolder;
    // Each probe key must appear in its own file, AppSettings.ini in folder 2 and UserSettings.ini
    // in folder 3. This shows that index 0 and index 1 were not swapped.
    EXPECT_NE(ReadWholeFile(applicationFolder + "/AppSettings.ini").find("Probe"), std::string::npos);
    EXPECT_NE(ReadWholeFile(userFolder + "/UserSettings.ini").find("Probe"), std::string::npos);
}

// A settings folder that cannot be made (a plain file where the configuration folder should
// be, a configuration folder that nobody may write in, root included): the person is told
// once where the settings would have gone, and that they are not kept; later uses try again
// quietly, and a folder that can be made meanwhile is used. A folder named in Latin-1 is
// named whole, its byte shown as U+FFFD.
TEST(ApplicationTest, ASettingsFolderThatCannotBeMadeIsToldOnceWithWhereItWouldBe)
{
    TemporaryHome home;
    home.Folder().WriteFile("plain", "");
    // The directory name ends in the single byte 0xE9, which is not valid UTF-8 on its own, so the
    // message has to show it replaced.
    ASSERT_TRUE(std::filesystem::create_directory(home.Folder() / "caf\xE9"));
    home.Folder().WriteFile("caf\xE9/plain", "mine");
    const std::string plain = home.Folder() / "plain";
    const std::string latin1 = home.Folder() / "caf\xE9/plain";
    // config is the value given to XDG_CONFIG_HOME, and shown is the path the message must print.
    // The two are equal except in the Latin-1 case, where the lone byte becomes the three UTF-8
    // bytes EF BF BD.
    const struct
    {
        std::string config;
        std::string shown;
    } cases[] = {
        {plain, plain},
        {"/proc", "/proc"},
        {latin1, home.Folder() / "caf\xEF\xBF\xBD/plain"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.config);
        ScopedEnvironment blocked("XDG_CONFIG_HOME", c.config.c_str());
        FakeWindowSystem system;
        const RCPtr<LApplication> app(new LApplication(nullptr, nullptr, WString(u""), 0x0409, &system));
        ::testing::internal::CaptureStderr();
        // There are two failed uses in a row, but the captured stderr below must hold exactly one
        // line; that is what being told once means here.
        EXPECT_EQ(app->GetSettings(1), 0u);
        EXPECT_EQ(app->GetSettings(1), 0u);
        // The would-be folder is the configuration home followed by the company folder and the
        // product folder, so each case's expected text is built from shown.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Vedidu Editor: the settings folder \"" + c.shown +
                      "/Dozavod Professional/Vedidu Editor\" could not be made; the settings will not be kept\n");
        // Failing to make the folder must not write into or truncate the file in its place; the
        // Latin-1 file keeps its four bytes.
        EXPECT_EQ(ReadWholeFile(plain), "") << "the file in the way is left alone";
        EXPECT_EQ(ReadWholeFile(latin1), "mine");

        const std::string reachable = home.Folder() / "config";
        // This inner setting overrides the blocked one for the rest of the iteration. The same
        // application object that failed before now opens the file without printing anything.
        ScopedEnvironment fixed("XDG_CONFIG_HOME", reachable.c_str());
        ::testing::internal::CaptureStderr();
        EXPECT_NE(app->GetSettings(1), 0u);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // Closes what this case opened before the next case builds a new application under a new
        // environment.
        app->GetIniFileManager()->CloseAllFiles();
    }
}

// The table the shell hands the application holds the framework's texts as well as the
// editor's, so a window whose OpenGL context cannot be made says so in the shipped words.
TEST(ApplicationTest, AFailedOpenGLContextShowsTheShippedTextsOfTheMergedTable)
{
    FakeWindowSystem system;
    const RCPtr<LControlFactory> factory = LoadEditorResources();
    ASSERT_TRUE(factory);
    // The merged table comes from the loaded resources and carries both the framework's texts and
    // the editor's; the caption lookup below is answered from it.
    const RCPtr<StringsApp> app(new StringsApp(factory, factory->GetMergedStringTable(), system));
    EXPECT_TRUE(app->GetApplicationString(u"LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_CAPTION", WString())
                    .IsEqual(u"Open User Guide Failed"));
    // While this object lives, message boxes are collected in messages, so their caption and text
    // can be compared.
    TestSupport::RecordingMessageService messages;
    // With no window behind it the renderer cannot make its context. It throws and also shows
    // exactly one message box, whose words must come from the merged table.
    EXPECT_THROW(LRenderer::Create(0, 0), std::runtime_error) << "no window for the context";
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, u"OpenGL Error");
    EXPECT_EQ(messages.messages[0].text,
              u"wglCreateContext failed.Updating your video card driver, with the latest driver from the "
              u"manufacturer of your video card, may solve this issue.");
}

TEST(ApplicationTest, StartUpRunsItsStepsInOrder)
{
    TemporaryHome home;
    FakeWindowSystem system;
    const RCPtr<LControlFactory> factory = LoadEditorResources();
    ASSERT_TRUE(factory);
    const RCPtr<EditorTestApp> app(new EditorTestApp(factory, system));
    std::vector<std::string> steps;
    // Each hook records what was already in place when start-up reached it. The engine hook checks
    // that the main control class is registered, and the MIDI hook checks that the global root
    // module engine is set, so the two recorded steps pin the order: classes, engine, MIDI
    // manager.
    app->makeEngine = [&] {
        steps.push_back(IsRegistered(*factory, u"PresetEditor.MainControl") ? "engine after the classes"
                                                                             : "engine before the classes");
        return RCPtr<LRootModuleEngine>(LPresetEditorAppEngine::Create());
    };
    app->makeMidiManager = [&] {
        steps.push_back(GetRootModuleEngine() ? "manager with the engine set" : "manager without an engine");
        return LMidiManager::Create();
    };

    ASSERT_EQ(app->RunApplicationStartup(), QK_OK);
    EXPECT_EQ(steps, (std::vector<std::string>{"engine after the classes", "manager with the engine set"}));
    EXPECT_TRUE(app->GetMidiManager()->IsDeviceStatusCheckerEnabled()) << "the checker is resumed";
    // A sample of both the framework's and the editor's classes, nested names included, shows that
    // registration covered both sets.
    for (const char16_t* name : {u"PresetEditor.ParameterControl.TempoTaps", u"Framework.Graph",
                                 u"PresetEditor.DialogEditKeyCurve", u"PresetEditor.MainControl.DeviceView"})
        EXPECT_TRUE(IsRegistered(*factory, name)) << NString(name).GetString();
    // Returns true only when the application's reference was the last one; after that the
    // application holds no manager.
    EXPECT_TRUE(app->ReleaseMidiManager()) << "nothing else holds the transport";
    EXPECT_FALSE(app->GetMidiManager());
    // Shutdown clears the global root module engine that start-up installed.
    app->Shutdown();
    EXPECT_FALSE(GetRootModuleEngine());
}

TEST(ApplicationTest, FailedStartUpsStopBeforeTheEditorsParts)
{
    TemporaryHome home;
    {
        // An empty factory has no skins, so the framework's own start-up fails first and returns
        // an error code, and none of the editor's steps run.
        SCOPED_TRACE("the framework's start-up fails (no skins)");
        FakeWindowSystem system;
        const RCPtr<LControlFactory> empty(new LControlFactory(WString(u"Vedidu Editor")));
        const RCPtr<StringsApp> app(new StringsApp(empty, nullptr, system));
        // The two failing cases give different codes, so the code tells which step stopped
        // start-up.
        EXPECT_EQ(app->RunApplicationStartup(), static_cast<QKRESULT>(0x80004005));
        EXPECT_FALSE(IsRegistered(*empty, u"PresetEditor.MainControl"));
        EXPECT_FALSE(app->GetEngine());
        EXPECT_FALSE(app->GetMidiManager());
    }
    {
        // With resources but no application string table, the framework registers its classes and
        // then the hot-key binding step fails. The editor classes, the engine and the MIDI manager
        // never appear.
        SCOPED_TRACE("the \"GHK_WIN\" bindings fail (no application string table)");
        FakeWindowSystem system;
        const RCPtr<LControlFactory> factory = LoadEditorResources();
        ASSERT_TRUE(factory);
        const RCPtr<StringsApp> app(new StringsApp(factory, nullptr, system));
        EXPECT_EQ(app->RunApplicationStartup(), static_cast<QKRESULT>(0x80070057));
        EXPECT_TRUE(IsRegistered(*factory, u"Framework.Button")) << "the framework's classes are in";
        EXPECT_FALSE(IsRegistered(*factory, u"PresetEditor.MainControl"));
        EXPECT_FALSE(GetRootModuleEngine());
        EXPECT_FALSE(app->GetMidiManager());
        // Shutdown is called here even though start-up stopped part way.
        app->Shutdown();
    }
    {
        SCOPED_TRACE("no MIDI manager can be made");
        FakeWindowSystem system;
        const RCPtr<LControlFactory> factory = LoadEditorResources();
        ASSERT_TRUE(factory);
        const RCPtr<EditorTestApp> app(new EditorTestApp(factory, system));
        // A hook that returns a null pointer makes the MIDI step throw instead of returning an
        // error code, so the test catches the exception.
        app->makeMidiManager = [] { return RCPtr<LMidiManager>(); };
        try
        {
            app->RunApplicationStartup();
            // Reached only if start-up returned instead of throwing.
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& error)
        {
            // The message joins, with colons, the kind of error, the cause, the method and the
            // source position.
            EXPECT_STREQ(error.what(), "Runtime Error : Null Pointer : Cannot Create Midi Manager : "
                                       "LApplication::ReinitalizeMidiManager : Panel\\Main\\Application : Line 119");
        }
        app->Shutdown();
    }
}

TEST(ApplicationTest, TheScreenResolutionChoosesBetweenTheTwoShippedSkins)
{
    const struct
    {
        const char* dpi;
        std::int32_t screen;
        std::uint32_t skin;
    } cases[] = {{"160", 0, 0}, {"159", 0, 1}, {"96", 0, 1}, {"320", 0, 0}, {nullptr, 160, 0}, {nullptr, 159, 1}};
    for (const auto& c : cases)
    {
        const std::string trace = c.dpi ? std::string("VEDIDU_DPI ") + c.dpi : "screen " + std::to_string(c.screen);
        SCOPED_TRACE(trace);
        TemporaryHome home;
        // When dpi is set, the window system's screen value of 0 plays no part. When dpi is null,
        // the last two cases show the screen's own 160 or 159 deciding.
        ScopedEnvironment dpi("VEDIDU_DPI", c.dpi);
        FakeWindowSystem system;
        system.screenResolution = c.screen;
        const RCPtr<LControlFactory> factory = LoadEditorResources();
        ASSERT_TRUE(factory);
        // The choice by resolution applies only with exactly two skins; the next test covers one
        // and three.
        ASSERT_EQ(factory->GetSkinCount(), 2u);
        const RCPtr<EditorTestApp> app(new EditorTestApp(factory, system));
        // A stored index that the resolution overrides.
        app->GetIniFileManager()->SetInteger(app->GetSettings(1), WString(u"CurrentSkinIndex"), 1 - c.skin);
        ASSERT_GE(app->RunApplicationStartup(), 0);
        EXPECT_EQ(factory->GetCurrentSkin(), c.skin);
        // High DPI is reported exactly when skin 0 was chosen.
        EXPECT_EQ(app->IsHighDpi(), c.skin == 0);
        std::int32_t stored = -1;
        // -1 is the default for a missing key. Reading back the expected index shows that start-up
        // wrote its choice over the planted one.
        app->GetIniFileManager()->GetInteger(app->GetSettings(1), WString(u"CurrentSkinIndex"), -1, stored);
        EXPECT_EQ(stored, static_cast<std::int32_t>(c.skin)) << "the choice is stored";
        EXPECT_TRUE(app->GetMidiManager());
        // Start-up installs the application's own engine as the global root module engine.
        EXPECT_EQ(GetRootModuleEngine().Get(), app->GetEngine().Get());
        app->Shutdown();
        EXPECT_FALSE(GetRootModuleEngine()) << "the engine is cleared at shutdown";
    }
}

// Builds a skin definitions document with count skins named skin0, skin1 and so on, each holding
// one 100 x 80 panel called mainControl. For a count of 3 the Skins element gets three Skin
// children.
std::string SkinsDocument(int count)
{
    std::string skins;
    for (int i = 0; i < count; ++i)
        skins += "<Skin Name=\"skin" + std::to_string(i) +
                 "\"><SubControl Class=\"Framework.Panel\" Name=\"mainControl\" XSizeAbs=\"100\" "
                 "YSizeAbs=\"80\"/></Skin>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Zelvo_Skin_Definitions><Application Name=\"Vedidu "
           "Editor\"/><Skins>" +
           skins + "</Skins></Zelvo_Skin_Definitions>\n";
}

TEST(ApplicationTest, OneOrThreeSkinsKeepTheStoredIndex)
{
    const struct
    {
        int skins;
        std::int32_t stored;
        const char* dpi;
    } cases[] = {{1, 0, "159"}, {3, 2, "160"}, {3, 1, "160"}, {3, 0, "96"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.skins) + " skins, stored " + std::to_string(c.stored) + ", " + c.dpi + " dpi");
        TemporaryHome home;
        ScopedEnvironment dpi("VEDIDU_DPI", c.dpi);
        TempFolder folder;
        // The resource folder is built from scratch: a framework string table with no strings, and
        // an editor table with one GHK_WIN binding so that the hot-key step of start-up has an
        // application table to read.
        folder.WriteFile("FrameworkStrings.xml", "<?xml version=\"1.0\"?><Zelvo_StringTable_Definitions>"
                                                 "<Application Name=\"Framework\"/></Zelvo_StringTable_Definitions>");
        folder.WriteFile("StringTables.xml", "<?xml version=\"1.0\"?><Zelvo_StringTable_Definitions>"
                                             "<Application Name=\"Vedidu Editor\"/><StringTable ID=\"|Vedidu Editor\">"
                                             "<String ID=\"GHK_WIN.NID_APP_EXIT_REQ\"><Locale LCID=\"0x0009\">"
                                             "Ctrl+VKEY_Q</Locale></String></StringTable>"
                                             "</Zelvo_StringTable_Definitions>");
        folder.WriteFile("Skins.xml", SkinsDocument(c.skins));
        FakeWindowSystem system;
        // Loads the resources from this folder instead of the shipped ones.
        const RCPtr<LControlFactory> factory = LoadEditorResources(folder.Path());
        ASSERT_TRUE(factory);
        ASSERT_EQ(factory->GetSkinCount(), static_cast<std::uint32_t>(c.skins));
        const RCPtr<EditorTestApp> app(new EditorTestApp(factory, system));
        app->GetIniFileManager()->SetInteger(app->GetSettings(1), WString(u"CurrentSkinIndex"), c.stored);
        ASSERT_GE(app->RunApplicationStartup(), 0);
        EXPECT_EQ(factory->GetCurrentSkin(), static_cast<std::uint32_t>(c.stored));
        EXPECT_FALSE(app->IsHighDpi()) << "the resolution is not asked";
        app->Shutdown();
    }
}

TEST(ApplicationTest, CursorsTheDropCursorsAreTheProgramsOwnImagesAndSixNamesGiveNone)
{
    FakeWindowSystem system;
    const RCPtr<LApplication> app(new LApplication(nullptr, nullptr, WString(u""), 0x0409, &system));

    // Asking for the two drop cursors makes the window system build two image cursors, which the
    // loop below inspects.
    EXPECT_EQ(app->GetCursor(WString(u"UI_CURSOR_DROP_MOVE")), 0x10000 + 102);
    EXPECT_EQ(app->GetCursor(WString(u"UI_CURSOR_DROP_COPY")), 0x10000 + 103);
    ASSERT_EQ(system.imageCursors.size(), 2u);
    for (const auto& cursor : system.imageCursors)
    {
        SCOPED_TRACE(cursor.id);
        // The image data handed over must be the program's own CURSOR resource with the same id,
        // whole and unchanged in size.
        const auto png = FindResourceData(GetApplicationInstance(), "CURSOR", std::to_string(cursor.id));
        ASSERT_EQ(cursor.size, png.size());
        DecodedImage image;
        ASSERT_TRUE(DecodePng(png.data(), png.size(), image));
        EXPECT_EQ(image.width, 32u);
        EXPECT_EQ(image.height, 32u);
        // The hot spot is at the arrow's tip: opaque next to it, clear beside the arrow.
        const auto alpha = [&image](std::int32_t x, std::int32_t y) {
            // Pixels are four bytes each with alpha last, so for (9, 1) in a 32-pixel row the byte
            // is (1 * 32 + 9) * 4 + 3 = 167.
            return image.pixels[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4 + 3];
        };
        EXPECT_EQ(cursor.hotSpot.x, 0);
        EXPECT_EQ(cursor.hotSpot.y, 0);
        EXPECT_GT(alpha(1, 1), 128);
        EXPECT_EQ(alpha(9, 1), 0);
    }

    // These six names give 0, while other names, such as the hand below, fall back to the
    // framework's cursors.
    for (const char16_t* none : {u"UI_CURSOR_SPLIT_V", u"UI_CURSOR_SPLIT_H", u"UI_CURSOR_ROTATE", u"UI_CURSOR_MAG",
                                 u"UI_CURSOR_MAG_PLUS", u"UI_CURSOR_MAG_MINUS"})
        EXPECT_EQ(app->GetCursor(WString(none)), 0) << NString(none).GetString();
    EXPECT_EQ(app->GetCursor(WString(u"UI_CURSOR_HAND")), 32649) << "the rest as the framework's";
    // The later lookups built no further image cursors.
    EXPECT_EQ(system.imageCursors.size(), 2u);
}

} // namespace
} // namespace QK
