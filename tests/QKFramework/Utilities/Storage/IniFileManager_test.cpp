/*
 * Exercises LIniFileManager, which keeps settings documents as XML property lists and hands them
 * out by handle. Each test opens a file through the fixture's Open, sets or reads values under the
 * application key, then saves or closes and checks the bytes on disk. TempFolder gives every test
 * an empty directory, and TearDown closes whatever is still open. The later tests cover damaged
 * files, pipes, folders, devices, links and unreachable paths. Each of these opens as a new
 * document; on save, the old content is kept beside it under an .unreadable name, or the save
 * fails and the file stays as it was.
 */
#include "QKFramework/Utilities/Storage/IniFileManager.h"

#include "QKFramework/Utilities/Storage/Paths.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace QK
{
namespace
{

// The key whose dictionary holds this application's values. In the written file its dot appears as
// an underscore, as the golden file shows.
const WString kKey(u"Dozavod.VediduEditor");
// Written as the Application string at the top of every document the fixture opens.
const WString kName(u"Vedidu Editor");

// The settings file that the round trip below must write, byte for byte.
const std::string kGoldenUserSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>Application</key><string>Vedidu Editor</string>\n"
    "\t<key>Dozavod_VediduEditor</key><dict>\n"
    "\t\t<key>CurrentSkinIndex</key><integer>2</integer>\n"
    "\t\t<key>LastPresetFolder</key><string>/home/me/Presets &amp; Gr\xC3\xBC\xC3\x9F"
    "e</string>\n"
    "\t\t<key>RecentFiles</key><array>\n"
    "\t\t\t<string></string>\n"
    "\t\t\t<string></string>\n"
    "\t\t\t<string></string>\n"
    "\t\t\t<string>/home/me/d.syx</string>\n"
    "\t\t</array>\n"
    "\t</dict>\n"
    "</dict>\n"
    "</plist>\n";

// Builds a WString from the narrow text, and Narrow goes back, so paths from folder / name and
// expected values can be compared as std::string.
WString Wide(const std::string& text)
{
    return WString(text.c_str());
}

std::string Narrow(const WString& text)
{
    return NString(text.GetString()).GetString();
}

class IniFileManagerTest : public ::testing::Test
{
protected:
    // CloseAllFiles saves every changed document and releases every handle, so nothing a test left
    // open outlives it.
    void TearDown() override { manager->CloseAllFiles(); }

    // The handle starts at 0, so an open that is refused without setting it comes back as 0. The
    // file name is streamed into any failure message.
    IniFileHandle Open(const std::string& name, QKRESULT expected = QK_OK,
                       const WString& applicationName = kName)
    {
        IniFileHandle handle = 0;
        EXPECT_EQ(manager->OpenFile(Wide(folder / name), kKey, applicationName, handle), expected) << name;
        return handle;
    }

    std::string String(IniFileHandle file, const char16_t* key)
    {
        WString value;
        // The fallback "(default)" lets a test tell a missing key from a value that is empty.
        EXPECT_EQ(manager->GetString(file, key, u"(default)", value), QK_OK) << Narrow(WString(key));
        return Narrow(value);
    }

    // A default of -99 shows up plainly if a test gets the fallback where it expected a stored
    // value.
    std::int32_t Integer(IniFileHandle file, const char16_t* key, std::int32_t defaultValue = -99)
    {
        std::int32_t value = 0;
        EXPECT_EQ(manager->GetInteger(file, key, defaultValue, value), QK_OK) << Narrow(WString(key));
        return value;
    }

    TestSupport::TempFolder folder;
    // Each test gets its own manager, so no handle or open document carries over between tests.
    RCPtr<LIniFileManager> manager = LIniFileManager::Create();
};

TEST_F(IniFileManagerTest, SettingsRoundTripThroughTheGoldenFile)
{
    IniFileHandle file = Open("UserSettings.ini");
    ASSERT_NE(file, 0u);
    // The first value set creates the application's dictionary under the key, which is why a fresh
    // document writes nothing before this call.
    EXPECT_EQ(manager->SetInteger(file, u"CurrentSkinIndex", 2), QK_OK);
    // The & must be saved as &amp; and the two non-ASCII letters as UTF-8, as the golden file
    // shows.
    EXPECT_EQ(manager->SetString(file, u"LastPresetFolder", u"/home/me/Presets & Gr\u00FC\u00DFe"), QK_OK);
    // Setting index 3 of an array that does not exist creates four items, with items 0 to 2 as
    // empty strings, as in the golden file.
    EXPECT_EQ(manager->SetArrayString(file, u"RecentFiles", 3, u"/home/me/d.syx"), QK_OK);
    EXPECT_EQ(manager->SaveFile(file), QK_OK);
    EXPECT_EQ(folder.ReadFile("UserSettings.ini"), kGoldenUserSettings);
    EXPECT_EQ(manager->CloseFile(file, false), QK_OK);

    file = Open("UserSettings.ini");
    // The lowercase key finds CurrentSkinIndex, so lookups ignore case.
    EXPECT_EQ(Integer(file, u"currentskinindex"), 2);
    EXPECT_EQ(String(file, u"LastPresetFolder"), "/home/me/Presets & Gr\xC3\xBC\xC3\x9F"
                                                 "e");
    std::uint32_t count = 0;
    EXPECT_EQ(manager->GetArrayCount(file, u"RecentFiles", count), QK_OK);
    // Only index 3 was ever set, yet the array holds 4 items.
    EXPECT_EQ(count, 4u);
    WString recent;
    EXPECT_EQ(manager->GetArrayString(file, u"RecentFiles", 3, recent), QK_OK);
    EXPECT_EQ(Narrow(recent), "/home/me/d.syx");
    EXPECT_EQ(manager->GetArrayString(file, u"RecentFiles", 0, recent), QK_OK);
    EXPECT_TRUE(recent.IsEmpty());
    // CloseFile(true) saves only when something changed. This reopen only read values, so the file
    // keeps exactly the golden bytes.
    EXPECT_EQ(manager->CloseFile(file, true), QK_OK);
    EXPECT_EQ(folder.ReadFile("UserSettings.ini"), kGoldenUserSettings) << "nothing changed, nothing written";
}

TEST_F(IniFileManagerTest, ANewDocumentHoldsTheApplicationNameAndIsNotSavedUnchanged)
{
    const IniFileHandle file = Open("AppSettings.ini");
    std::uint32_t count = 0;
    // -1, because a new document has no dictionary for the application until a value is stored.
    EXPECT_EQ(manager->GetChildCount(file, u"", count), -1)
        << "the application's dictionary comes with the first value";
    // Saving an unchanged new document answers QK_OK and creates no file.
    EXPECT_EQ(manager->SaveFile(file), QK_OK);
    EXPECT_FALSE(std::filesystem::exists(folder / "AppSettings.ini"));
}

TEST_F(IniFileManagerTest, OpeningAnOpenFileAnswersOneAndTheFirstHandle)
{
    const IniFileHandle first = Open("UserSettings.ini");
    IniFileHandle second = 0;
    // A second open of the same path answers kResultAlreadyOpen with the first handle. The other
    // key and name are ignored, so the saved file still uses the first key's dictionary.
    EXPECT_EQ(manager->OpenFile(Wide(folder / "UserSettings.ini"), u"Other.Key", u"Other", second),
              IIniFileManager::kResultAlreadyOpen);
    EXPECT_EQ(second, first);
    manager->SetInteger(second, u"Value", 1);
    manager->SaveFile(first);
    EXPECT_NE(folder.ReadFile("UserSettings.ini").find("<key>Dozavod_VediduEditor</key>"), std::string::npos)
        << "the first key prefix stays";
}

TEST_F(IniFileManagerTest, ReadingValuesOfEachType)
{
    // A hand-made document: the App dictionary holds one value of each kind plus a nested Group
    // dictionary with two entries.
    folder.WriteFile("AppSettings.ini", "<plist><dict><key>App</key><dict>"
                                        "<key>Text</key><string>7</string>"
                                        "<key>Up</key><real>2.9</real>"
                                        "<key>Down</key><real>-2.9</real>"
                                        "<key>Huge</key><real>1e30</real>"
                                        "<key>On</key><true/>"
                                        "<key>Hex</key><integer>0x20</integer>"
                                        "<key>Blob</key><data>AB</data>"
                                        "<key>Group</key><dict><key>A</key><integer>1</integer>"
                                        "<key>B</key><integer>2</integer></dict>"
                                        "</dict></dict></plist>");
    IniFileHandle file = 0;
    ASSERT_EQ(manager->OpenFile(Wide(folder / "AppSettings.ini"), u"App", kName, file), QK_OK);
    // A string reads as 0 rather than the default, so the default applies only when the key is
    // missing.
    EXPECT_EQ(Integer(file, u"Text"), 0) << "a string is not the default";
    // Reals are cut toward zero (2.9 gives 2, -2.9 gives -2), and 1e30, which is out of range, is
    // clamped to INT32_MAX.
    EXPECT_EQ(Integer(file, u"Up"), 2);
    EXPECT_EQ(Integer(file, u"Down"), -2);
    EXPECT_EQ(Integer(file, u"Huge"), INT32_MAX);
    // true reads as 1.
    EXPECT_EQ(Integer(file, u"On"), 1);
    // An integer text with a 0x prefix is read as hexadecimal: 0x20 is 32.
    EXPECT_EQ(Integer(file, u"Hex"), 32);
    EXPECT_EQ(Integer(file, u"Missing", 17), 17);
    // A dictionary reads as 0, not as its child count.
    EXPECT_EQ(Integer(file, u"Group"), 0);
    // A data value comes back as its raw text, not decoded.
    EXPECT_EQ(String(file, u"Blob"), "AB");
    // GetString on an integer answers an empty string, not the default.
    EXPECT_EQ(String(file, u"Hex"), "");
    EXPECT_EQ(String(file, u"Missing"), "(default)");

    std::uint32_t count = 99;
    EXPECT_EQ(manager->GetChildCount(file, u"Group", count), QK_OK);
    EXPECT_EQ(count, 2u);
    // A plain value answers QK_OK with 0 children; only a missing key answers -1.
    EXPECT_EQ(manager->GetChildCount(file, u"Text", count), QK_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(manager->GetChildCount(file, u"Missing", count), -1);
    WString key;
    EXPECT_EQ(manager->GetChildKey(file, u"Group", 1, key), QK_OK);
    EXPECT_EQ(Narrow(key), "B");
    // Index 2 is one past Group's last child, and -1 is negative: both are refused.
    EXPECT_EQ(manager->GetChildKey(file, u"Group", 2, key), -1);
    EXPECT_EQ(manager->GetChildKey(file, u"Group", -1, key), -1);
    // A dictionary is not an array, so asking for its array count fails.
    EXPECT_EQ(manager->GetArrayCount(file, u"Group", count), -1);
    // KeyExists follows dotted paths into nested dictionaries and ignores case, so group.a finds
    // Group's A.
    EXPECT_TRUE(manager->KeyExists(file, u"group.a"));
    EXPECT_FALSE(manager->KeyExists(file, u"Group.C"));
}

TEST_F(IniFileManagerTest, ArraysGrowShrinkAndLoseItems)
{
    const IniFileHandle file = Open("UserSettings.ini");
    // A new array set at index 3 gets three empty items before it, giving a count of 4.
    EXPECT_EQ(manager->SetArrayString(file, u"List", 3, u"d"), QK_OK);
    std::uint32_t count = 0;
    EXPECT_EQ(manager->GetArrayCount(file, u"List", count), QK_OK);
    EXPECT_EQ(count, 4u);
    manager->SetArrayString(file, u"List", 0, u"a");
    manager->SetArrayString(file, u"List", 1, u"b");
    // Removing index 0 shifts the rest down: b moves to index 0 and three items remain.
    EXPECT_EQ(manager->RemoveArrayItem(file, u"List", 0), QK_OK);
    WString value;
    EXPECT_EQ(manager->GetArrayString(file, u"List", 0, value), QK_OK);
    EXPECT_EQ(Narrow(value), "b");
    // With three items left, index 3 is past the end for removing and for reading alike.
    EXPECT_EQ(manager->RemoveArrayItem(file, u"List", 3), -1);
    EXPECT_EQ(manager->GetArrayString(file, u"List", 3, value), -1);
    // Cuts the array down to its first item.
    EXPECT_EQ(manager->SetArrayCount(file, u"List", 1), QK_OK);
    EXPECT_EQ(manager->GetArrayCount(file, u"List", count), QK_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(manager->SetArrayCount(file, u"List", -1), -1) << "a negative count is refused";
    // Neither a negative index nor INT32_MAX grows the array, and the count stays 1 afterwards.
    EXPECT_EQ(manager->SetArrayString(file, u"List", -1, u"x"), -1);
    EXPECT_EQ(manager->SetArrayString(file, u"List", INT32_MAX, u"x"), -1);
    EXPECT_EQ(manager->GetArrayCount(file, u"List", count), QK_OK);
    EXPECT_EQ(count, 1u);
}

TEST_F(IniFileManagerTest, AnUnknownHandleAnswersMinusThree)
{
    const IniFileHandle open = Open("UserSettings.ini");
    // 0 is never handed out, and open + 1 names no document while only one is open.
    for (const IniFileHandle file : {IniFileHandle{0}, open + 1})
    {
        std::int32_t number = 5;
        WString text;
        std::uint32_t count = 0;
        // Every call that takes a handle must answer kResultUnknownFile. KeyExists returns a bool,
        // so it answers false instead.
        const std::function<QKRESULT()> calls[] = {
            [&] { return manager->SaveFile(file); },
            [&] { return manager->CloseFile(file, true); },
            [&] { return manager->GetInteger(file, u"A", 1, number); },
            [&] { return manager->SetInteger(file, u"A", 1); },
            [&] { return manager->GetString(file, u"A", u"d", text); },
            [&] { return manager->SetString(file, u"A", u"t"); },
            [&] { return manager->GetChildCount(file, u"A", count); },
            [&] { return manager->GetChildKey(file, u"A", 0, text); },
            [&] { return manager->GetArrayCount(file, u"A", count); },
            [&] { return manager->SetArrayCount(file, u"A", 1); },
            [&] { return manager->GetArrayString(file, u"A", 0, text); },
            [&] { return manager->SetArrayString(file, u"A", 0, u"t"); },
            [&] { return manager->RemoveArrayItem(file, u"A", 0); },
        };
        for (std::size_t i = 0; i < std::size(calls); ++i)
            EXPECT_EQ(calls[i](), IIniFileManager::kResultUnknownFile) << "call " << i;
        EXPECT_FALSE(manager->KeyExists(file, u"A"));
    }
    // Reserved answers QK_OK here.
    EXPECT_EQ(manager->Reserved(7), QK_OK);
}

TEST_F(IniFileManagerTest, AnApplicationNameWithMarkupIsKeptAsText)
{
    const IniFileHandle file = Open("UserSettings.ini", QK_OK, u"<Vedidu> & \"Co\"");
    ASSERT_NE(file, 0u);
    manager->SetInteger(file, u"X", 1);
    ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
    // The saved file is parsed back with XNode, so the check sees the unescaped text. The markup
    // characters must survive as the Application string, not turn into elements.
    XNodeTree root(XNode::LoadFile((folder / "UserSettings.ini").c_str(), nullptr));
    ASSERT_TRUE(root);
    EXPECT_EQ(XNode::FindChild(root.Get(), "Application")->GetText(), "<Vedidu> & \"Co\"");
}

TEST_F(IniFileManagerTest, DamagedFilesOpenAsNewDocuments)
{
    // Empty, cut off, INI syntax, ten thousand unmatched '<' and a hundred unclosed nested
    // dictionaries. Each must still give a handle and read defaults, and must stay byte-identical
    // on disk.
    const struct
    {
        const char* name;
        std::string contents;
    } cases[] = {
        {"empty.ini", ""},
        {"truncated.ini", "<?xml version=\"1.0\"?>\n<plist><dict><key>App</key><di"},
        {"ini.ini", "[Settings]\nCurrentSkinIndex=3\n"},
        {"deep.ini", std::string(10000, '<')},
        {"nested.ini",
         []
         {
             std::string text;
             for (int i = 0; i < 100; ++i)
                 text += "<dict><key>k</key>";
             return text;
         }()},
    };
    for (const auto& c : cases)
    {
        folder.WriteFile(c.name, c.contents);
        const IniFileHandle file = Open(c.name);
        EXPECT_NE(file, 0u) << c.name;
        // Getting the default 4 shows the document is new, whatever the file held.
        EXPECT_EQ(Integer(file, u"CurrentSkinIndex", 4), 4) << c.name;
        EXPECT_EQ(folder.ReadFile(c.name), c.contents) << "nothing is written until a save";
    }
}

// Files that do not read, and files that read but hold no dictionary, which a new document
// would replace: each is kept under a name of its own, and the person is told once, in the
// notice line alone (the reader's own report goes to the debug log, not to stderr).
TEST_F(IniFileManagerTest, AnUnreadableFileIsMovedAsideBeforeANewOneIsSaved)
{
    // Collects the lines the manager addresses to the person; each replaced file must produce
    // exactly one.
    std::vector<std::string> notices;
    manager->SetNoticeSink([&](const std::string& line) { notices.push_back(line); });
    // The files kept earlier stay in the folder, so each case gets the next free name:
    // .unreadable, then .unreadable.2, .3 and so on. logged is the text the debug log must hold
    // for that kind of damage.
    const struct
    {
        std::string contents;
        std::string kept;
        const char* logged;
    } cases[] = {
        {"<plist><dict><key>App</key><di", "UserSettings.ini.unreadable", "XML Load Error \""},
        {"\x89PNG garbage", "UserSettings.ini.unreadable.2", "XML Load Error \""},
        {"<plist", "UserSettings.ini.unreadable.3", "XML Load Error \""},
        {"<plist><array><string>Vedidu Editor</string><integer>2</integer></array></plist>",
         "UserSettings.ini.unreadable.4", "holds no dictionary"},
        {"<plist><string>keep me</string></plist>", "UserSettings.ini.unreadable.5", "holds no dictionary"},
        {"<plist><integer>7</integer></plist>", "UserSettings.ini.unreadable.6", "holds no dictionary"},
    };
    const std::size_t count = std::size(cases);
    for (std::size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(cases[i].contents);
        notices.clear();
        folder.WriteFile("UserSettings.ini", cases[i].contents);
        // The debug log and stderr are captured together, to show the reader's report goes only to
        // the log.
        TestSupport::DebugCapture log;
        ::testing::internal::CaptureStderr();
        const IniFileHandle file = Open("UserSettings.ini");
        EXPECT_EQ(Integer(file, u"CurrentSkinIndex", 4), 4) << "a new document";
        // A save with no changes neither writes nor moves the damaged file and tells no one.
        EXPECT_EQ(manager->SaveFile(file), QK_OK);
        EXPECT_EQ(folder.ReadFile("UserSettings.ini"), cases[i].contents)
            << "unchanged: nothing written, nothing moved";
        EXPECT_TRUE(notices.empty());

        // A change is what triggers the replacement: on close, the old file is kept aside and the
        // new one is written.
        manager->SetInteger(file, u"CurrentSkinIndex", 1);
        ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // Every file kept by an earlier case is still intact; a later case never overwrites one.
        for (std::size_t j = 0; j <= i; ++j)
            EXPECT_EQ(folder.ReadFile(cases[j].kept), cases[j].contents);
        EXPECT_NE(folder.ReadFile("UserSettings.ini").find("<integer>1</integer>"), std::string::npos);
        const std::string aside = folder / cases[i].kept;
        EXPECT_NE(log.Text().find(aside), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(cases[i].logged), std::string::npos) << log.Text();
        ASSERT_EQ(notices.size(), 1u) << "one line for the person";
        EXPECT_EQ(notices[0], "the settings file \"" + (folder / "UserSettings.ini") +
                                  "\" could not be read; it is kept as \"" + aside +
                                  "\" and a new one is written");
        // The folder holds the settings file plus i + 1 kept files; for example, after the third
        // case (i = 2) there are four entries.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}),
                  static_cast<std::ptrdiff_t>(i + 2));
    }

    // A readable file is saved over as ever.
    notices.clear();
    // The file is now a valid document, so it is overwritten in place, with no new kept name, no
    // log mention and no notice.
    TestSupport::DebugCapture log;
    IniFileHandle file = Open("UserSettings.ini");
    manager->SetInteger(file, u"CurrentSkinIndex", 0);
    ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
    EXPECT_EQ(folder.ReadFile("UserSettings.ini.unreadable.2"), "\x89PNG garbage");
    EXPECT_EQ(log.Text().find("unreadable"), std::string::npos);
    EXPECT_TRUE(notices.empty());
    manager->SetNoticeSink(nullptr);
}

TEST_F(IniFileManagerTest, AnUnreadableFileThatCannotBeMovedAsideIsNotReplaced)
{
    // A name so long that no longer one can be made beside it: the damaged file stays, and so
    // does the failed save.
    const std::string name(250, 's');
    folder.WriteFile(name, "<plist");
    std::vector<std::string> notices;
    manager->SetNoticeSink([&](const std::string& line) { notices.push_back(line); });
    const IniFileHandle file = Open(name);
    manager->SetInteger(file, u"A", 1);
    // The damaged file cannot be kept aside, so the save fails; the change is still pending, so a
    // second save fails as well.
    EXPECT_EQ(manager->SaveFile(file), -1);
    EXPECT_EQ(manager->SaveFile(file), -1);
    EXPECT_EQ(folder.ReadFile(name), "<plist");
    // Two failed saves produce one notice.
    ASSERT_EQ(notices.size(), 1u) << "told once";
    EXPECT_NE(notices[0].find("it is not replaced"), std::string::npos) << notices[0];
    manager->SetNoticeSink(nullptr);
}

// What lies at the settings path and is no regular file is unreadable, as a damaged file is:
// the document opens new at once (a pipe's opening waits for no writer), and the save keeps
// the pipe or folder aside before writing a file in its place. A device is neither moved
// nor written into: the save fails.
TEST_F(IniFileManagerTest, APipeOrAFolderAtTheSettingsPathIsKeptAsideAndADeviceIsLeftAlone)
{
    // A pipe at the settings path, and a second pipe reached through a relative link.
    ASSERT_TRUE(TestSupport::MakePipe(folder / "pipe.ini"));
    ASSERT_TRUE(TestSupport::MakePipe(folder / "linked-pipe"));
    ASSERT_EQ(::symlink("linked-pipe", (folder / "link-to-pipe.ini").c_str()), 0);
    std::filesystem::create_directory(folder / "folder.ini");
    // Only root can make a device node; the others' link to one in /dev, which they could not
    // move aside in any case.
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::mknod((folder / "device.ini").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    else
        ASSERT_EQ(::symlink("/dev/null", (folder / "device.ini").c_str()), 0);

    // kept is the path where the old object must be found after the save, and isKept checks its
    // type there. The device case has neither.
    const struct
    {
        const char* name;
        const char* kept; // nothing: not replaced
        bool (*isKept)(const std::filesystem::path&);
    } cases[] = {
        {"pipe.ini", "pipe.ini.unreadable",
         [](const std::filesystem::path& p) { return std::filesystem::is_fifo(p); }},
        // The pipe the link leads to is kept; the link stays and leads to the new file.
        {"link-to-pipe.ini", "linked-pipe.unreadable",
         [](const std::filesystem::path& p) { return std::filesystem::is_fifo(p); }},
        {"folder.ini", "folder.ini.unreadable",
         [](const std::filesystem::path& p) { return std::filesystem::is_directory(p); }},
        {"device.ini", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // PipeWaitGuard reports whether anything blocked opening either pipe. Opening the settings
        // must return at once, with no writer on the other end.
        const TestSupport::PipeWaitGuard guard({folder / "pipe.ini", folder / "linked-pipe"});
        const IniFileHandle file = Open(c.name);
        EXPECT_FALSE(guard.Waited()) << "the settings waited for a writer";
        EXPECT_EQ(Integer(file, u"CurrentSkinIndex", 4), 4) << "a new document";
        manager->SetInteger(file, u"CurrentSkinIndex", 1);
        // For the device, closing tries to save, fails, and leaves the device untouched.
        if (!c.kept)
        {
            EXPECT_EQ(manager->CloseFile(file, true), -1);
            continue;
        }
        ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
        // For the link case, the kept pipe lies beside its target linked-pipe, not beside the
        // link.
        EXPECT_TRUE(c.isKept(folder / c.kept));
        EXPECT_NE(folder.ReadFile(c.name).find("<integer>1</integer>"), std::string::npos);
    }
    // The link itself remains and now leads to the newly written regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link-to-pipe.ini"));
    EXPECT_TRUE(std::filesystem::is_character_file(folder / "device.ini")) << "the device stays where it was";
    EXPECT_FALSE(std::filesystem::exists(folder / "device.ini.unreadable"));
}

TEST_F(IniFileManagerTest, ASettingsFileThatIsALinkIsWrittenThroughIt)
{
    std::filesystem::create_directory(folder / "dotfiles");
    folder.WriteFile("dotfiles/settings.plist", "<plist><dict/></plist>");
    // A relative link, resolved from the temp folder, leads to the real settings file under
    // dotfiles.
    ASSERT_EQ(::symlink("dotfiles/settings.plist", (folder / "UserSettings.ini").c_str()), 0);
    IniFileHandle file = Open("UserSettings.ini");
    manager->SetInteger(file, u"CurrentSkinIndex", 1);
    ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
    // The save goes through the link to its target and does not replace the link with a file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "UserSettings.ini"));
    EXPECT_NE(folder.ReadFile("dotfiles/settings.plist").find("<integer>1</integer>"), std::string::npos);

    // A damaged file behind the link is kept beside itself, and the link stays.
    folder.WriteFile("dotfiles/settings.plist", "damaged");
    file = Open("UserSettings.ini");
    manager->SetInteger(file, u"CurrentSkinIndex", 0);
    ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "UserSettings.ini"));
    // The damaged target is kept beside itself in dotfiles, while the link keeps pointing at the
    // same name.
    EXPECT_EQ(folder.ReadFile("dotfiles/settings.plist.unreadable"), "damaged");
    EXPECT_NE(folder.ReadFile("dotfiles/settings.plist").find("<integer>0</integer>"), std::string::npos);
}

TEST_F(IniFileManagerTest, AVeryLongStringLoadsWhole)
{
    // 4 << 20 is 4 MiB of text, followed by an escaped & at the end. The whole run and the decoded
    // & must come back.
    const std::string text(4 << 20, 'w');
    folder.WriteFile("long.ini", "<plist><dict><key>App</key><dict><key>Long</key><string>" + text +
                                     "&amp;</string></dict></dict></plist>");
    IniFileHandle file = 0;
    ASSERT_EQ(manager->OpenFile(Wide(folder / "long.ini"), u"App", kName, file), QK_OK);
    EXPECT_EQ(String(file, u"Long"), text + "&");
}

// A home folder named in Latin-1: the settings are read and written there, under its bytes.
TEST_F(IniFileManagerTest, SettingsInAFolderWhoseNameIsNotUtf8StayThere)
{
    ASSERT_TRUE(std::filesystem::create_directory(folder / "conf\xE9"));
    // FromSystemPath keeps the byte as an escape code unit, so the manager opens the same bytes
    // the folder was made with.
    const WString path = FromSystemPath(folder / "conf\xE9/UserSettings.ini");
    IniFileHandle file = 0;
    ASSERT_EQ(manager->OpenFile(path, kKey, kName, file), QK_OK);
    EXPECT_EQ(manager->SetInteger(file, u"CurrentSkinIndex", 1), QK_OK);
    EXPECT_EQ(manager->CloseFile(file, true), QK_OK);
    EXPECT_NE(folder.ReadFile("conf\xE9/UserSettings.ini").find("<key>CurrentSkinIndex</key>"), std::string::npos);
    // Nothing was made under the name cut short before that byte.
    EXPECT_FALSE(std::filesystem::exists(folder / "conf"));

    // Reopening by the same wide path reads back the value just saved.
    ASSERT_EQ(manager->OpenFile(path, kKey, kName, file), QK_OK);
    EXPECT_EQ(Integer(file, u"CurrentSkinIndex"), 1);
}

// A path with no bytes (a lone surrogate that stands for no byte, escaped bytes that spell
// UTF-8) names no file: it is refused with no handle, so no document stands for it, and two
// such paths never share one. Nothing is written, there or beside it.
TEST_F(IniFileManagerTest, APathWithNoBytesIsRefusedAndOpensNothing)
{
    folder.WriteFile("caf", "mine");
    // Three names that ToSystemPath turns into no bytes: a lone high surrogate, escapes that
    // together spell valid UTF-8, and a lone escape inside a plain name.
    for (const char16_t* name : {u"caf\xD800", u"caf\xDCC3\xDCA9", u"UserSettings\xDC41.ini"})
    {
        SCOPED_TRACE(Narrow(ToDisplayPath(WString(name))));
        // The handle starts non-zero, so the check below shows a refused open resets it to 0.
        IniFileHandle file = 1;
        EXPECT_EQ(manager->OpenFile(Wide(folder.Path() + "/") + WString(name), kKey, kName, file),
                  QK_E_INVALIDNAME);
        EXPECT_EQ(file, 0u);
    }
    // QK_OK, because the refused opens left nothing open to save.
    EXPECT_EQ(manager->CloseAllFiles(), QK_OK);
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"caf"});
    EXPECT_EQ(folder.ReadFile("caf"), "mine");
}

TEST_F(IniFileManagerTest, ASaveIntoAFolderThatCannotBeWrittenFails)
{
    folder.WriteFile("plain", "x");
    // plain is a file, so its folder part can never be created.
    const IniFileHandle file = Open("plain/UserSettings.ini");
    EXPECT_EQ(manager->SetInteger(file, u"A", 1), QK_OK);
    EXPECT_EQ(manager->SaveFile(file), -1);
    EXPECT_EQ(manager->SaveFile(file), -1) << "still modified";
    // Closing saves and fails, yet the handle is released, as the next line checks.
    EXPECT_EQ(manager->CloseFile(file, true), -1);
    EXPECT_EQ(manager->SaveFile(file), IIniFileManager::kResultUnknownFile) << "closed all the same";
    EXPECT_EQ(folder.ReadFile("plain"), "x");
}

TEST_F(IniFileManagerTest, ASaveThatCannotBeWrittenCompletelyKeepsTheOldFile)
{
    IniFileHandle file = Open("UserSettings.ini");
    manager->SetString(file, u"Text", u"old");
    ASSERT_EQ(manager->CloseFile(file, true), QK_OK);
    const std::string old = folder.ReadFile("UserSettings.ini");

    file = Open("UserSettings.ini");
    // 4096 characters make the saved file larger than the 1024-byte limit set below.
    manager->SetString(file, u"Text", WString(std::string(4096, 'n').c_str()));
    {
        // A file size limit cuts the write short; it holds even for root.
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        limit.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_EQ(manager->SaveFile(file), -1);
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_EQ(folder.ReadFile("UserSettings.ini"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "no temporary file left";
    // The document kept its changes after the failed save, so once the limit is lifted the same
    // handle saves them.
    EXPECT_EQ(manager->SaveFile(file), QK_OK) << "the changes were kept for the next save";
    EXPECT_NE(folder.ReadFile("UserSettings.ini"), old);
}

TEST_F(IniFileManagerTest, CloseAllFilesSavesEveryChangedFileAndReportsAFailure)
{
    folder.WriteFile("plain", "x");
    const IniFileHandle good = Open("UserSettings.ini");
    const IniFileHandle bad = Open("plain/AppSettings.ini");
    const IniFileHandle unchanged = Open("Unchanged.ini");
    manager->SetInteger(good, u"A", 1);
    manager->SetInteger(bad, u"A", 1);
    // The bad file's failure makes the answer -1. The good one is still saved, the unchanged one
    // is not written, and all three handles are released.
    EXPECT_EQ(manager->CloseAllFiles(), -1);
    EXPECT_TRUE(std::filesystem::exists(folder / "UserSettings.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Unchanged.ini"));
    for (const IniFileHandle file : {good, bad, unchanged})
        EXPECT_EQ(manager->SaveFile(file), IIniFileManager::kResultUnknownFile);
    EXPECT_EQ(manager->CloseAllFiles(), QK_OK);
}

TEST_F(IniFileManagerTest, SaveAllFilesKeepsThemOpenAndNamesTheOnesThatFailed)
{
    folder.WriteFile("plain", "x");
    const IniFileHandle good = Open("UserSettings.ini");
    const IniFileHandle bad = Open("plain/AppSettings.ini");
    manager->SetInteger(good, u"A", 1);
    manager->SetInteger(bad, u"A", 1);
    std::vector<NString> failed;
    // failed receives the system path of each document whose save failed; the others are saved and
    // every document stays open.
    EXPECT_EQ(manager->SaveAllFiles(&failed), -1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(std::string(failed[0].GetString()), folder / "plain/AppSettings.ini");
    EXPECT_TRUE(std::filesystem::exists(folder / "UserSettings.ini"));
    EXPECT_EQ(Integer(good, u"A"), 1) << "still open";
    // Replacing the blocking file with a folder lets the changes kept from the failed save be
    // written now.
    std::filesystem::remove(folder / "plain");
    std::filesystem::create_directories(folder / "plain");
    failed.clear();
    EXPECT_EQ(manager->SaveAllFiles(&failed), QK_OK) << "the failed one kept its changes for a later save";
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "plain/AppSettings.ini"));
    EXPECT_EQ(manager->CloseAllFiles(), QK_OK);
}

} // namespace
} // namespace QK
