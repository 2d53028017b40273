// The device view: the favorite bank's buttons and the menu's get and send commands reach the
// MIDI manager with the right preset; the required buttons; the module accessors by name;
// the preset file commands (one dialog per hot key, where the dialogs start, the save name's
// extension, a cancel that says nothing); the user guide, the dialogs from the skin and Exit.
#include "UI/DeviceView.h"

#include "QKFramework/ControlBase/MenuDescriptor.h"
#include "QKFramework/Application/FrameworkApp.h"
#include "QKFramework/Controls/Dialog.h"
#include "QKFramework/Controls/MainMenu.h"
#include "QKFramework/Controls/Panel.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/Keybed.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/ParameterTable.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleEngine.h"
#include "QKFramework/ControlBase/Input/GlobalHotKeyManager.h"
#include "QKFramework/ControlBase/Input/KeyCode.h"
#include "QKFramework/System/FileChooser.h"
#include "QKFramework/System/FileDialog.h"
#include "QKFramework/Utilities/Storage/Paths.h"
#include "QKFramework/Utilities/Storage/ShellOpener.h"
#include "UI/DriverCommon/PresetManager.h"
#include "UI/StatusView.h"

#include "tests/support/Editor/EditorTree.h"
#include "tests/support/GuideBesideTheTests.h"
#include "tests/support/Recorder.h"
#include "tests/support/RecordingShellOpener.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UI/ControlTestTools.h"
#include "tests/support/UI/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using TestSupport::EditorTree;
using TestSupport::Narrow;

// Answers every dialog with the answer set, after writing the request down.
class ScriptedChooser final : public IFileChooser
{
public:
    // Installs itself as the program's file chooser and keeps the chooser that SetFileChooser
    // hands back, which the destructor puts back; copying is deleted so that no second object
    // restores the same chooser again.
    ScriptedChooser() : m_previous(SetFileChooser(this)) {}
    ScriptedChooser(const ScriptedChooser&) = delete;
    ScriptedChooser& operator=(const ScriptedChooser&) = delete;
    ~ScriptedChooser() { SetFileChooser(m_previous); }

    // Records the request and returns the scripted answer at once; the wait pump is never used, so
    // no dialog actually runs.
    FileChooserAnswer Run(const FileChooserRequest& request, const DialogWaitPump&) override
    {
        requests.push_back(request);
        return answer;
    }

    // Every request in the order it arrived; tests count them to prove one dialog per command, and
    // read the title, filters and start folder from them.
    std::vector<FileChooserRequest> requests;
    // Cancelled by default, so a test that sets no answer sees every dialog cancelled.
    FileChooserAnswer answer{FileChooserOutcome::Cancelled, {}};

private:
    IFileChooser* m_previous;
};

// A keybed panel that is nothing but the module, so that the view finds its key-curve button.
class KeybedPanel : public LPanel, public LKeybed
{
public:
    KeybedPanel(LControl* parent, const WString& name) : LPanel(parent, name) {}
};

// The about and key-curve dialogs are plain dialogs here, whatever the program's own classes
// for them are; the keybed panel is the one above.
void RegisterPlainDialogs(LControlFactory& factory)
{
    // Handed to the EditorTree of DeviceViewTest; the small-skin tests further down build their
    // trees without these registrations.
    factory.RegisterControlClass(WString(u"PresetEditor.Keyboard"), &CreateFrameworkControl<KeybedPanel>);
    factory.RegisterControlClass(WString(u"PresetEditor.DialogAbout"), &CreateFrameworkControl<LDialog>);
    factory.RegisterControlClass(WString(u"PresetEditor.DialogEditKeyCurve"), &CreateFrameworkControl<LDialog>);
}

class DeviceViewTest : public ::testing::Test
{
protected:
    // Fails the test unless the tree started, built and has a device view; messages raised while
    // building are dropped, so each test counts only the boxes it causes.
    void SetUp() override
    {
        ASSERT_GE(tree.started, 0);
        ASSERT_EQ(tree.Build(), QK_OK);
        ASSERT_TRUE(tree.View());
        tree.system.messages.clear();
    }
    // Throws instead of returning null, so a wrong path stops the test with the path in the
    // message rather than dereferencing null.
    LControl& Control(const std::string& path)
    {
        const RCPtr<LControl> control = tree.Find(path);
        if (!control)
            throw std::runtime_error("no control " + path);
        return *control;
    }
    // Sends the notification with this id straight to the view's root window, which reaches the
    // command handlers without opening a menu.
    void Command(const std::u16string& nid)
    {
        IRootWindow* root = tree.View()->GetRootWindowLink();
        ASSERT_TRUE(root);
        root->SendNotification(LNotification::Create(nid.c_str()));
    }
    // Parses a key text such as Ctrl+VKEY_O and hands it to the application's hot key manager,
    // which must answer QK_OK; draining afterwards lets work posted by the handler finish before
    // the checks.
    void HotKey(const char16_t* key)
    {
        ASSERT_EQ(tree.app->GetHotKeyManager()->HandleKey(KeyCode::Parse(WString(key))), QK_OK) << Narrow(key);
        EditorTree::Drain();
    }

    EditorTree tree{std::string(), &RegisterPlainDialogs};
    // Lines written by the Recorder of the exit test.
    std::vector<std::string> log;
};

TEST_F(DeviceViewTest, FavoriteButtonsSendAndGetTheFavoriteOfTheirPanel)
{
    struct Case
    {
        const char* button;
        bool send;
        std::int32_t preset;
    };
    // Send buttons send and rec buttons get the number of their fav panel, while sendToRamButton
    // sends preset 0; for fav3/sendButton the sends hold {3}, the gets stay empty, and the one box
    // is captioned Send Favorite Success.
    const Case cases[] = {
        {"favoriteBankPanel/fav3/sendButton", true, 3},  {"favoriteBankPanel/fav3/recButton", false, 3},
        {"favoriteBankPanel/sendToRamButton", true, 0},  {"favoriteBankPanel/fav1/recButton", false, 1},
        {"favoriteBankPanel/fav8/sendButton", true, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        // The records and messages are cleared on each round, so each check sees this click alone.
        tree.midi->gets.clear();
        tree.midi->sends.clear();
        tree.system.messages.clear();
        tree.Click(Control(c.button));
        EXPECT_EQ(c.send ? tree.midi->sends : tree.midi->gets, std::vector<std::int32_t>{c.preset});
        EXPECT_TRUE((c.send ? tree.midi->gets : tree.midi->sends).empty());
        ASSERT_EQ(tree.system.messages.size(), 1u) << "the report";
        EXPECT_EQ(tree.system.messages[0].caption, c.send ? u"Send Favorite Success" : u"Retrieve Favorite");
    }
}

TEST_F(DeviceViewTest, TheMenuCommandsGetAndSendPresetsZeroToEight)
{
    for (std::int32_t n = 0; n <= 8; ++n)
    {
        // Builds ids such as NID_MENU_FILE_GET_PRESET3_TO_DEVICE by adding n to u'0', which works
        // only for the single digits 0 to 8.
        Command(u"NID_MENU_FILE_GET_PRESET" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u"_TO_DEVICE");
        Command(u"NID_MENU_FILE_SEND_PRESET" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u"_TO_DEVICE");
    }
    const std::vector<std::int32_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(tree.midi->gets, all);
    EXPECT_EQ(tree.midi->sends, all);
    // Each of the 9 gets and 9 sends reports with one box, giving 18.
    EXPECT_EQ(tree.system.messages.size(), 18u);
}

TEST_F(DeviceViewTest, ThePanelsAreFoundByNameAndIndexesPastTheSkinAnswerEmpty)
{
    LDeviceView& view = *tree.View();
    // Indexes beyond the skin's panels answer empty rather than throwing.
    EXPECT_FALSE(view.GetJoystickModule(2));
    EXPECT_FALSE(view.GetJoystick(2));
    EXPECT_FALSE(view.GetPadModule(16)) << "pad9 of padBank2 does not exist";
    EXPECT_FALSE(view.GetPad(16));
    EXPECT_FALSE(view.GetHardwareKnob(8));
    EXPECT_TRUE(view.GetStatusView());
    // Enabled false and Checked true, so any write by IsCommandEnabled to either field would show;
    // for Exit it returns 0 and writes neither.
    LMenuItemState state;
    state.Enabled = false;
    state.Checked = true;
    EXPECT_EQ(view.IsCommandEnabled(nullptr, 0, WString(u"NID_MENU_FILE_EXIT_REQ"), state), 0);
    EXPECT_FALSE(state.Enabled) << "the menu's own states stand";
    EXPECT_TRUE(state.Checked);
}

TEST_F(DeviceViewTest, EachHotKeyAndMenuCommandOpensOneDialogAndACancelSaysNothing)
{
    ScriptedChooser chooser;
    // Ctrl+O opens the load chooser: not a save, with one filter for the preset files and one for
    // all files.
    HotKey(u"Ctrl+VKEY_O");
    ASSERT_EQ(chooser.requests.size(), 1u) << "the hot key is handled once, not by two subscriptions";
    const FileChooserRequest& open = chooser.requests[0];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(Narrow(open.title), "Select Favorite File");
    ASSERT_EQ(open.filters.size(), 2u);
    EXPECT_EQ(Narrow(open.filters[0].description), "Vedidu Favorite Editor (*.vedidu)");
    EXPECT_EQ(Narrow(open.filters[0].patterns.at(0)), "*.vedidu");
    EXPECT_EQ(Narrow(open.filters[1].description), "All Files (*.*)");
    EXPECT_EQ(Narrow(open.folder), Narrow(tree.app->GetFolder(4))) << "nothing saved yet: the documents folder";

    HotKey(u"Ctrl+VKEY_S");
    ASSERT_EQ(chooser.requests.size(), 2u);
    const FileChooserRequest& save = chooser.requests[1];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(Narrow(save.title), "Select Save Location");
    EXPECT_EQ(Narrow(save.defaultExtension), "vedidu") << "the chooser adds it to a bare name";

    // The menu commands open the same two dialogs, one request each, making 4 in all; every answer
    // is the default cancel.
    Command(u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE");
    Command(u"NID_MENU_FILE_SAVE_PRESET_TO_FILE");
    EXPECT_EQ(chooser.requests.size(), 4u);
    EXPECT_TRUE(tree.system.messages.empty()) << "a cancelled dialog is no failure to report";
}

TEST_F(DeviceViewTest, TheFileDialogsStartInTheFolderLastSavedTo)
{
    const TestSupport::TempFolder presets;
    IIniFileManager* settings = tree.app->GetSettingsManager();
    ASSERT_TRUE(settings);
    // Stores the temporary folder as the last folder under the preset manager's key, before the
    // view is rebuilt.
    ASSERT_EQ(settings->SetString(tree.app->GetSettings(1), WString(LPresetManager::kLastFolderKey),
                                  WString(presets.Path().c_str())),
              QK_OK);
    // A fresh tree reads the stored folder when its device view starts.
    tree.window->SetRootControl(RCPtr<LControl>());
    ASSERT_EQ(tree.Build(), QK_OK);
    // The chooser is made after the rebuild, so its first request is the open dialog of the new
    // view.
    ScriptedChooser chooser;
    HotKey(u"Ctrl+VKEY_O");
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(Narrow(chooser.requests[0].folder), presets.Path());
}

TEST_F(DeviceViewTest, ASaveNameWithoutExtensionGetsThePresetExtension)
{
    const TestSupport::TempFolder folder;
    ScriptedChooser chooser;
    struct Case
    {
        std::string chosen;
        std::string path;
    };
    // A bare name gains the preset extension, a name that already has it is left alone, and a name
    // with another extension such as live.v2 keeps that one without gaining a second.
    const Case cases[] = {
        {folder / "bright", folder / "bright.vedidu"},
        {folder / "bright.vedidu", folder / "bright.vedidu"},
        {folder / "live.v2", folder / "live.v2"},
    };
    for (const Case& c : cases)
    {
        chooser.answer = {FileChooserOutcome::Chosen, {WString(c.chosen.c_str())}};
        WString path;
        EXPECT_EQ(tree.View()->ShowSavePresetDialog(path), QK_OK);
        EXPECT_EQ(Narrow(path), c.path);
    }
}

TEST_F(DeviceViewTest, ASavedFileLoadsBackAndANewerOneIsReported)
{
    const TestSupport::TempFolder folder;
    ScriptedChooser chooser;
    chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "saved").c_str())}};
    HotKey(u"Ctrl+VKEY_S");
    const std::string saved = folder.ReadFile("saved.vedidu");
    ASSERT_EQ(saved.size(), 2123u) << "saved under the name with the extension added";
    EXPECT_TRUE(tree.system.messages.empty());
    WString stored;
    // After the save, its folder is the remembered last folder.
    tree.app->GetSettingsManager()->GetString(tree.app->GetSettings(1), WString(LPresetManager::kLastFolderKey),
                                              WString(), stored);
    EXPECT_EQ(Narrow(stored), folder.Path());

    chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "saved.vedidu").c_str())}};
    // Loading the file just saved must pass every check without a box.
    HotKey(u"Ctrl+VKEY_O");
    EXPECT_TRUE(tree.system.messages.empty()) << "a good file loads without a word";

    std::string newer = saved;
    newer[0] = 2; // the format version
    folder.WriteFile("newer.vedidu", newer);
    chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "newer.vedidu").c_str())}};
    HotKey(u"Ctrl+VKEY_O");
    ASSERT_EQ(tree.system.messages.size(), 1u);
    EXPECT_EQ(tree.system.messages[0].caption, u"Favorite File Load");
    EXPECT_EQ(tree.system.messages[0].text, u"Program file is not compatible with this vesion of the favorite editor");
    // The refusal carries the same flags as the other load and save failure boxes in these tests.
    EXPECT_EQ(tree.system.messages[0].flags, 0x10u);
}

// The model's values, in parameter order.
std::vector<std::string> ModelValues()
{
    // The cast gives null when the root engine has another type, and the loop condition then
    // returns an empty vector.
    const RCPtr<LRootModuleEngine> engine = RCPtr<LRootModuleEngine>::DynamicCast(GetRootModuleEngine());
    std::vector<std::string> values;
    for (std::uint32_t i = 0; engine && i < kParameterCount; ++i)
    {
        Variant value;
        // Parameter ids run on from GetFirstParamID, so the i-th parameter is the first id plus i.
        engine->GetParamValue(ParamDescriptor(engine->GetFirstParamID() + static_cast<std::int32_t>(i)), value);
        std::uint32_t size = 0;
        const auto* data = static_cast<const char*>(value.GetData(size));
        // The raw value bytes, with null data taken as an empty string, so the vectors from before
        // and after a load compare byte for byte.
        values.emplace_back(data ? data : "", data ? size : 0);
    }
    return values;
}

// A saved file with the value bytes of the parameter at position replaced.
std::string WithValue(std::string file, std::uint32_t position, const std::string& bytes)
{
    // Walks past the parameters before position, each taking 24 bytes ahead of its value plus its
    // own byte size, starting from 12; for position 0 the value bytes begin at 12 + 24 = 36.
    std::size_t offset = 12;
    for (std::uint32_t i = 0; i < position; ++i)
        offset += 24 + GetParameterByteSize(i);
    // The replacement must be the parameter's exact size, so the file keeps its length and only
    // that value changes.
    EXPECT_EQ(bytes.size(), GetParameterByteSize(position));
    file.replace(offset + 24, bytes.size(), bytes);
    return file;
}

TEST_F(DeviceViewTest, AFileWithAValueNoEditorCanShowIsRefusedWholeAndTheScreenStays)
{
    const TestSupport::TempFolder folder;
    ScriptedChooser chooser;
    chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "saved.vedidu").c_str())}};
    HotKey(u"Ctrl+VKEY_S");
    const std::string saved = folder.ReadFile("saved.vedidu");
    ASSERT_EQ(saved.size(), 2123u);

    // Two-byte tempos carry 7 bits per byte, high byte first: 7F 7F is 127 * 128 + 127 = 16383,
    // and 01 71 is 128 + 113 = 241. The cases put accepted tempos at 30 to 240, swing up to 75,
    // tempo taps from 2 to 4 and modes up to the sixth. 80 is refused because a SysEx data byte
    // holds 7 bits, and the 16-byte name is refused for a single control byte.
    struct Case
    {
        const char* what;
        std::uint32_t position;
        std::string bytes;
        bool loads;
    } const cases[] = {
        {"tempo 16383, sent as 7F 7F", kArpeggiatorTempoIndex, "\x7F\x7F", false},
        {"tempo 29", kArpeggiatorTempoIndex, std::string("\x00\x1D", 2), false},
        {"tempo 241", kArpeggiatorTempoIndex, "\x01\x71", false},
        {"swing 76", 11, "\x1A", false},
        {"tempo taps 5", 12, "\x05", false},
        {"a third clock source", 9, "\x02", false},
        {"a seventh arpeggiator mode", 7, "\x06", false},
        {"arpeggiator on/off 2", 6, "\x02", false},
        {"a control byte in the program name", 0, "PRE\aSET" + std::string(9, ' '), false},
        {"a byte SysEx cannot carry", 71, "\x80", false},
        {"tempo 30", kArpeggiatorTempoIndex, std::string("\x00\x1E", 2), true},
        {"tempo 240", kArpeggiatorTempoIndex, "\x01\x70", true},
        {"swing 75", 11, "\x19", true},
        {"tempo taps 2", 12, "\x02", true},
        {"tempo taps 4", 12, "\x04", true},
        {"the sixth arpeggiator mode", 7, "\x05", true},
        {"note 127", 21, "\x7F", true},
        {"the last keyboard sound", 69, "\x7F", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tree.system.messages.clear();
        chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "saved.vedidu").c_str())}};
        // The untouched saved file is loaded first, so every case starts from the same model and
        // the same shown tempo.
        HotKey(u"Ctrl+VKEY_O");
        EditorTree::Drain();
        const std::vector<std::string> before = ModelValues();
        const RCPtr<LControl> tempo = tree.Find("arpeggiator/tempo/parameterControl");
        ASSERT_TRUE(tempo);
        // The tempo as the control shows it, in value units, so a refused load that still moved
        // the screen is caught.
        const double shownTempo = tempo->FractionToValue(tempo->GetValue());

        folder.WriteFile("changed.vedidu", WithValue(saved, c.position, c.bytes));
        chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "changed.vedidu").c_str())}};
        HotKey(u"Ctrl+VKEY_O");
        EditorTree::Drain();
        // An accepted file loads without a box and puts the new bytes into that parameter.
        if (c.loads)
        {
            EXPECT_TRUE(tree.system.messages.empty());
            EXPECT_EQ(ModelValues()[c.position], c.bytes);
            continue;
        }
        ASSERT_EQ(tree.system.messages.size(), 1u);
        EXPECT_EQ(tree.system.messages[0].caption, u"Favorite File Load");
        EXPECT_EQ(tree.system.messages[0].flags, 0x10u);
        // A refused file changes no parameter at all, not just the bad one.
        EXPECT_EQ(ModelValues(), before);
        EXPECT_EQ(tempo->FractionToValue(tempo->GetValue()), shownTempo);
    }
}

TEST_F(DeviceViewTest, AFailedSaveIsToldAndRemembersNoFolder)
{
    const TestSupport::TempFolder folder;
    ScriptedChooser chooser;
    // A folder where the file should go: nothing can be written there.
    chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "missing/preset.vedidu").c_str())}};
    // SavePresetToFile runs the dialog itself; a path inside a missing folder gives a negative
    // result and the save box.
    EXPECT_LT(tree.View()->SavePresetToFile(), 0);
    ASSERT_EQ(tree.system.messages.size(), 1u);
    EXPECT_EQ(tree.system.messages[0].caption, u"Favorite File Save");
    WString stored;
    tree.app->GetSettingsManager()->GetString(tree.app->GetSettings(1), WString(LPresetManager::kLastFolderKey),
                                              WString(), stored);
    EXPECT_TRUE(stored.IsEmpty()) << Narrow(stored);

    // Nor does the next dialog of the run start there.
    chooser.answer = {FileChooserOutcome::Cancelled, {}};
    tree.View()->SavePresetToFile();
    ASSERT_EQ(chooser.requests.size(), 2u);
    // The second dialog starts where the first did, so the failed path's folder was not taken as
    // the start.
    EXPECT_EQ(Narrow(chooser.requests[1].folder), Narrow(chooser.requests[0].folder));
}

// Names that are not UTF-8, as another program leaves them: a Latin-1 name, the bytes FF FE and
// a Latin-1 folder. Each favorite is saved under its own bytes and opens again; nothing lands
// under a cut name, the settings never store the folder that is not text, yet the next dialog
// of the run starts there.
TEST_F(DeviceViewTest, AFavoriteSavesAndOpensUnderANameThatIsNotUtf8)
{
    const TestSupport::TempFolder folder;
    // The folder's name is raw bytes that are not UTF-8; it is made before the chooser names a
    // file inside it.
    ASSERT_EQ(::mkdir((folder / "f\xE9").c_str(), 0700), 0);
    folder.WriteFile("caf.vedidu", "unrelated");
    ScriptedChooser chooser;
    for (const std::string name : {"caf\xE9", "\xFF\xFE", "f\xE9/x"})
    {
        SCOPED_TRACE(name);
        // FromSystemPath carries the raw bytes into the WString, so the save writes under those
        // same bytes with the extension added.
        chooser.answer = {FileChooserOutcome::Chosen, {FromSystemPath(folder / name)}};
        EXPECT_EQ(tree.View()->SavePresetToFile(), QK_OK);
        EXPECT_EQ(folder.ReadFile(name + ".vedidu").size(), 2123u);
        chooser.answer = {FileChooserOutcome::Chosen, {FromSystemPath(folder / (name + ".vedidu"))}};
        EXPECT_EQ(tree.View()->LoadPresetFromFile(), LPresetManager::kLoadOk);
        EXPECT_TRUE(tree.system.messages.empty());
    }
    EXPECT_EQ(folder.ReadFile("caf.vedidu"), "unrelated");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    // The top level holds the two files saved there, the folder holding the third, and the
    // untouched caf.vedidu; no other name appears.
    EXPECT_EQ(names, (std::set<std::string>{"caf.vedidu", "caf\xE9.vedidu", "\xFF\xFE.vedidu", "f\xE9"}));

    WString stored;
    tree.app->GetSettingsManager()->GetString(tree.app->GetSettings(1), WString(LPresetManager::kLastFolderKey),
                                              WString(), stored);
    EXPECT_EQ(Narrow(stored), folder.Path()) << "the last folder that is text";
    chooser.answer = {FileChooserOutcome::Cancelled, {}};
    tree.View()->SavePresetToFile();
    // The request's folder is turned back into raw bytes with ToSystemPath to compare it with the
    // non-UTF-8 folder.
    EXPECT_EQ(ToSystemPath(chooser.requests.back().folder), folder / "f\xE9");
}

// A name that cannot be kept as it is (the dialog could not hand it back, or it has no bytes)
// is refused with a box that says so; nothing is read or written, no folder is remembered.
TEST_F(DeviceViewTest, ANameThatCannotBeKeptIsRefusedWithABox)
{
    const TestSupport::TempFolder folder;
    folder.WriteFile("caf", "unrelated");
    ScriptedChooser chooser;
    // The first answer is the chooser's own NameUnusable outcome; the second ends in the lone
    // UTF-16 surrogate D800, which has no UTF-8 form.
    const FileChooserAnswer answers[] = {
        {FileChooserOutcome::NameUnusable, {}},
        {FileChooserOutcome::Chosen, {WString((folder.Path() + "/").c_str()) + WString(u"caf\xD800")}},
    };
    for (const FileChooserAnswer& answer : answers)
    {
        for (const bool save : {true, false})
        {
            SCOPED_TRACE(save ? "save" : "open");
            tree.system.messages.clear();
            chooser.requests.clear();
            chooser.answer = answer;
            const std::vector<std::string> before = ModelValues();
            // Each answer is tried for both save and load; both must answer QK_E_INVALIDNAME, each
            // with its own box text.
            const QKRESULT result = save ? tree.View()->SavePresetToFile() : tree.View()->LoadPresetFromFile();
            EXPECT_EQ(result, QK_E_INVALIDNAME);
            ASSERT_EQ(tree.system.messages.size(), 1u);
            if (save)
            {
                EXPECT_EQ(tree.system.messages[0].caption, u"Favorite File Save");
                EXPECT_EQ(tree.system.messages[0].text,
                          u"The favorite could not be saved: the name of the file or of its folder cannot be kept as "
                          u"it is. No file was written. Choose another name or folder and save again.");
            }
            else
            {
                EXPECT_EQ(tree.system.messages[0].caption, u"Favorite File Load");
                EXPECT_EQ(tree.system.messages[0].text,
                          u"The favorite could not be opened: the name of the file or of its folder cannot be read as "
                          u"it is. Rename the file or folder and open it again.");
            }
            EXPECT_EQ(tree.system.messages[0].flags, 0x10u);
            EXPECT_EQ(ModelValues(), before);

            chooser.answer = {FileChooserOutcome::Cancelled, {}};
            // A cancelled load follows, and its dialog must start where the refused one did.
            tree.View()->LoadPresetFromFile();
            ASSERT_EQ(chooser.requests.size(), 2u);
            EXPECT_EQ(Narrow(chooser.requests[1].folder), Narrow(chooser.requests[0].folder));
        }
    }
    // The file caf keeps its text and stays alone in the folder, so no save wrote anything beside
    // it.
    EXPECT_EQ(folder.ReadFile("caf"), "unrelated");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    WString stored;
    tree.app->GetSettingsManager()->GetString(tree.app->GetSettings(1), WString(LPresetManager::kLastFolderKey),
                                              WString(), stored);
    EXPECT_TRUE(stored.IsEmpty()) << Narrow(stored);
}

// A file that cannot be read, whatever the reason, shows the load box; the next dialog starts
// where it started before.
TEST_F(DeviceViewTest, AnUnreadablePathShowsTheLoadBoxAndRemembersNoFolder)
{
    const TestSupport::TempFolder folder;
    ::mkdir((folder / "elsewhere").c_str(), 0700);
    // A dangling link and two links that point at each other sit beside a missing name, giving
    // three paths that cannot be read for different reasons.
    ASSERT_EQ(::symlink("nowhere.vedidu", (folder / "elsewhere/dangling.vedidu").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b.vedidu", (folder / "elsewhere/loop-a.vedidu").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a.vedidu", (folder / "elsewhere/loop-b.vedidu").c_str()), 0);
    ScriptedChooser chooser;
    for (const char* name : {"missing.vedidu", "dangling.vedidu", "loop-a.vedidu"})
    {
        SCOPED_TRACE(name);
        tree.system.messages.clear();
        chooser.requests.clear();
        chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / "elsewhere/" + name).c_str())}};
        // Each gives a negative result and the load box; the cancelled load after it must start in
        // the same folder as this attempt's dialog.
        EXPECT_LT(tree.View()->LoadPresetFromFile(), 0);
        ASSERT_EQ(tree.system.messages.size(), 1u);
        EXPECT_EQ(tree.system.messages[0].caption, u"Favorite File Load");
        EXPECT_EQ(tree.system.messages[0].flags, 0x10u);
        chooser.answer = {FileChooserOutcome::Cancelled, {}};
        tree.View()->LoadPresetFromFile();
        ASSERT_EQ(chooser.requests.size(), 2u);
        EXPECT_EQ(Narrow(chooser.requests[1].folder), Narrow(chooser.requests[0].folder));
    }
}

// What the file dialog hands back may be no regular file: a pipe (whose opening would wait for
// a writer), a link to one, a folder, a device or a socket. Opening it shows the load box,
// saving it the save box; nothing waits, the screen stays as it was and nothing at the path
// changes.
TEST_F(DeviceViewTest, APipeAFolderADeviceOrASocketIsNeitherOpenedNorSavedAndABoxSaysSo)
{
    const TestSupport::TempFolder folder;
    ASSERT_TRUE(TestSupport::MakePipe(folder / "pipe.vedidu"));
    ASSERT_EQ(::symlink("pipe.vedidu", (folder / "link-to-pipe.vedidu").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "folder.vedidu").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder / "zero.vedidu").c_str()), 0);
    const TestSupport::SocketAt socket(folder / "socket.vedidu");
    // IsBound confirms that a socket was really bound at the path.
    ASSERT_TRUE(socket.IsBound());
    ScriptedChooser chooser;
    // zero.vedidu links to the device /dev/zero, and link-to-pipe reaches the FIFO through a link.
    for (const char* name :
         {"pipe.vedidu", "link-to-pipe.vedidu", "folder.vedidu", "zero.vedidu", "socket.vedidu"})
    {
        for (const bool save : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (save ? " (save)" : " (open)"));
            tree.system.messages.clear();
            chooser.answer = {FileChooserOutcome::Chosen, {WString((folder / name).c_str())}};
            const std::vector<std::string> before = ModelValues();
            // A guard is set around the FIFO for each attempt, opening or saving, so that any wait
            // there is seen.
            const TestSupport::PipeWaitGuard guard({folder / "pipe.vedidu"});
            const QKRESULT result = save ? tree.View()->SavePresetToFile() : tree.View()->LoadPresetFromFile();
            EXPECT_FALSE(guard.Waited()) << "the editor waited at a pipe";
            EXPECT_LT(result, 0);
            ASSERT_EQ(tree.system.messages.size(), 1u);
            EXPECT_EQ(tree.system.messages[0].caption, save ? u"Favorite File Save" : u"Favorite File Load");
            EXPECT_EQ(tree.system.messages[0].flags, 0x10u);
            EXPECT_EQ(ModelValues(), before);
        }
    }
    // Afterwards each entry still has its own type, the folder is still empty, and no sixth entry
    // appeared, so no save replaced anything or wrote beside it.
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.vedidu"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link-to-pipe.vedidu"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "folder.vedidu"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "zero.vedidu"));
    EXPECT_TRUE(std::filesystem::is_socket(folder / "socket.vedidu"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 5);
}

TEST_F(DeviceViewTest, AMissingUserGuideIsToldAndAPresentOneIsOpened)
{
    TestSupport::RecordingShellOpener opener;
    const TestSupport::GuideFolderLock noGuideMeanwhile(Narrow(tree.app->GetFolder(0)));
    const std::string guide =
        Narrow(tree.app->GetFolder(0)) + "/" + Narrow(WString(LDeviceView::kUserGuideFileName));
    ASSERT_FALSE(FileExists(WString(guide.c_str()))) << "the test build ships no guide";
    Command(u"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
    // The check for the guide comes before any opener: the recorded targets stay empty, and the
    // box is shown with flags 0.
    EXPECT_TRUE(opener.targets.empty()) << "the desktop would only fail later, where nobody sees it";
    ASSERT_EQ(tree.system.messages.size(), 1u);
    EXPECT_EQ(tree.system.messages[0].caption, u"Open User Guide Failed");
    EXPECT_EQ(tree.system.messages[0].text, u"The user guide failed to open.");
    EXPECT_EQ(tree.system.messages[0].flags, 0u);
}

// The opener is started and left running: the command returns at once, and its failure is told
// only once it has ended, from an idle pass.
TEST_F(DeviceViewTest, TheUserGuidesOpenerIsNotWaitedForAndItsFailureIsToldWhenItEnds)
{
    const TestSupport::GuideBesideTheTests present(Narrow(tree.app->GetFolder(0)),
                                                   Narrow(WString(LDeviceView::kUserGuideFileName)));
    const std::string& guide = present.path;
    // starts says whether the opener starts and succeed whether it then opens the guide;
    // boxesAtOnce counts the boxes right after the command, and boxesAtTheEnd counts them once the
    // opener has finished and idle passes have run.
    const struct
    {
        const char* what;
        bool starts;
        bool succeed;
        std::size_t boxesAtOnce;
        std::size_t boxesAtTheEnd;
    } cases[] = {
        {"no opener", false, false, 1, 1},
        {"the opener fails", true, false, 0, 1},
        {"the opener opens it", true, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tree.system.messages.clear();
        TestSupport::RecordingShellOpener opener;
        opener.starts = c.starts;
        opener.succeed = c.succeed;
        // finished stays false until below, so the opener is still running during the first idle
        // pass.
        opener.finished = false;
        Command(u"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
        // The guide's path reaches the opener even when the opener cannot start.
        EXPECT_EQ(opener.targets, std::vector<std::string>{guide});
        EXPECT_EQ(tree.system.messages.size(), c.boxesAtOnce);
        // An idle pass while the opener runs adds no box; once finished is set, one pass tells a
        // failure, and a further pass must not tell it again.
        tree.app->ProcessIdle(true);
        EXPECT_EQ(tree.system.messages.size(), c.boxesAtOnce) << "told while the opener still runs";
        opener.finished = true;
        tree.app->ProcessIdle(true);
        EXPECT_EQ(tree.system.messages.size(), c.boxesAtTheEnd);
        tree.app->ProcessIdle(true);
        ASSERT_EQ(tree.system.messages.size(), c.boxesAtTheEnd) << "told once";
        if (c.boxesAtTheEnd)
        {
            EXPECT_EQ(tree.system.messages[0].caption, u"Open User Guide Failed");
        }
    }
}

TEST_F(DeviceViewTest, AboutAndKeyCurveDialogsComeFromTheSkinInAModalWindow)
{
    // A nonzero extended style on the single request marks the modal frame; the keyboard's button
    // then opens the key-curve dialog the same way.
    for (const char16_t* nid : {u"NID_MENU_HELP_ABOUT_REQ", u"NID_MENU_FILE_SHOWKEYCURVEDIALOG_REQ"})
    {
        SCOPED_TRACE(Narrow(nid));
        tree.system.requests.clear();
        Command(nid);
        // The window system of the test makes no window; the request shows what was asked.
        ASSERT_EQ(tree.system.requests.size(), 1u);
        EXPECT_NE(tree.system.requests[0].exStyle, 0u) << "a modal dialog frame";
    }
    tree.system.requests.clear();
    tree.Click(Control("keyboard/buttonOpenKeyEditDialog"));
    EXPECT_EQ(tree.system.requests.size(), 1u);
}

TEST_F(DeviceViewTest, ExitIsPostedAsTheApplicationsExitRequest)
{
    // A recorder on the default notification centre, named centre so that its log lines read
    // centre: followed by the id.
    const RCPtr<TestSupport::Recorder> recorder = TestSupport::Recorder::Create("centre", log);
    recorder->Subscribe(ConstRCPtr<LNotificationDistributor>(GetDefaultNotificationCenter().Get()), u"NID_APP_EXIT_REQ");
    Command(u"NID_MENU_FILE_EXIT_REQ");
    EXPECT_TRUE(log.empty()) << "posted, not sent";
    // The posted request is delivered only when pending work is drained.
    EditorTree::Drain();
    EXPECT_EQ(log, std::vector<std::string>{"centre:NID_APP_EXIT_REQ"});
    // Unsubscribing keeps the recorder, which writes into this test's log, out of the centre after
    // the test ends.
    recorder->UnsubscribeAll();
}

TEST_F(DeviceViewTest, TheMainMenuAsksTheDeviceViewForItsItemStates)
{
    // The main menu is found by name under the main control; dynamic_cast gives null for another
    // type, which fails the assert.
    auto* menu = dynamic_cast<LMainMenu*>(tree.Main()->FindChild(WString(u"mainMenu")).Get());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->SetMenuItemUpdater(tree.View()->GetMenuItemUpdater())) << "it had this one already";
}

// --- The required buttons, on a small skin ---------------------------------------------------

std::string FavoriteSkin(const std::string& leaveOut)
{
    std::string bank;
    for (int i = 1; i <= 8; ++i)
    {
        const std::string fav = "fav" + std::to_string(i);
        if (leaveOut == fav)
            continue;
        bank += "<SubControl Class=\"Framework.Panel\" Name=\"" + fav + "\" XSizeAbs=\"10\" YSizeAbs=\"10\">";
        for (const char* button : {"sendButton", "recButton"})
            if (leaveOut != fav + "/" + button)
                bank += std::string("<SubControl Class=\"Framework.Button\" Name=\"") + button +
                        "\" XSizeAbs=\"5\" YSizeAbs=\"5\"/>";
        bank += "</SubControl>";
    }
    if (leaveOut != "sendToRamButton")
        bank += R"(<SubControl Class="Framework.Button" Name="sendToRamButton" XSizeAbs="5" YSizeAbs="5"/>)";
    const std::string view =
        leaveOut == "favoriteBankPanel"
            ? std::string()
            : R"(<SubControl Class="Framework.Panel" Name="favoriteBankPanel" XSizeAbs="100" YSizeAbs="100">)" + bank +
                  "</SubControl>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Zelvo_Skin_Definitions>\n"
           "<Application Name=\"PresetEditor\"/>\n<Skins>\n<Skin Name=\"test\">\n"
           "<SubControl Class=\"PresetEditor.MainControl\" Name=\"mainControl\" XSizeAbs=\"400\" YSizeAbs=\"300\">\n"
           "<SubControl Class=\"PresetEditor.MainControl.DeviceView\" Name=\"viewDevice\" XSizeAbs=\"400\" "
           "YSizeAbs=\"300\">" +
           view + "</SubControl>\n</SubControl>\n</Skin>\n</Skins>\n</Zelvo_Skin_Definitions>\n";
}

TEST(DeviceViewSkinTest, TheThreeFavoriteButtonsAreRequired)
{
    const std::string prefix = "Runtime Error : Null Pointer : cannot find child ";
    const std::string suffix = " : LDeviceView::Initialize : UI\\DeviceView : Line ";
    struct Case
    {
        const char* leaveOut;
        std::string text;
    };
    // Losing the whole fav5 panel is reported as a missing sendButton, the same as when fav3 loses
    // only that button; a missing recButton or sendToRamButton is named as such.
    const Case cases[] = {
        {"fav3/sendButton", prefix + "sendButton" + suffix + "114"},
        {"fav5", prefix + "sendButton" + suffix + "114"},
        {"fav8/recButton", prefix + "recButton" + suffix + "118"},
        {"sendToRamButton", prefix + "sendToRamButton" + suffix + "123"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.leaveOut);
        EditorTree tree(FavoriteSkin(c.leaveOut));
        ASSERT_GE(tree.started, 0);
        // Build must throw; ADD_FAILURE marks a build that returned, and the thrown text is
        // compared in full.
        try
        {
            tree.Build();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }
}

TEST(DeviceViewSkinTest, AViewWithoutBankKeybedOrMenuStillWorks)
{
    // Neither the full bank nor the bankless skin holds a keyboard or a main menu, yet the view
    // builds and the send command still reaches the MIDI manager with preset 2.
    for (const char* leaveOut : {"", "favoriteBankPanel"})
    {
        SCOPED_TRACE(leaveOut);
        EditorTree tree(FavoriteSkin(leaveOut));
        ASSERT_GE(tree.started, 0);
        ASSERT_EQ(tree.Build(), QK_OK);
        ASSERT_TRUE(tree.View());
        tree.window->SendNotification(LNotification::Create(u"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"));
        tree.window->SendNotification(LNotification::Create(u"NID_MENU_FILE_SHOWKEYCURVEDIALOG_REQ"));
        EXPECT_EQ(tree.midi->sends, std::vector<std::int32_t>{2});
        EXPECT_TRUE(tree.system.requests.empty()) << "this skin has no key-curve dialog";
    }
}

// The shipped main control painted by the software renderer, written to
// pictures/device-view.png for a person to look at. The favorite bank's buttons must show
// inside the device view, not only the window behind it.
TEST(DeviceViewPicture, TheShippedDeviceViewShowsTheControllerAndTheFavoriteBank)
{
    EditorTree tree;
    ASSERT_GE(tree.started, 0);
    ASSERT_EQ(tree.Build(), QK_OK);
    // The whole client area is painted off screen, then saved as a picture.
    const RectL area{0, 0, tree.host.clientRect.width, tree.host.clientRect.height};
    RCPtr<LRenderContextInfo> context;
    const IDrawingSurface& surface = TestSupport::PaintOffscreen(*tree.window, *tree.renderer, area, context);
    EXPECT_TRUE(TestSupport::SavePicture(surface, "device-view.png"));

    // Counts the distinct colours inside a control's window rectangle on the painted surface; a
    // count above two shows that more than a flat fill was painted there.
    const auto coloursIn = [&](const char* path)
    {
        RectL rect;
        tree.Find(path)->GetWindowRect(rect);
        std::set<std::uint32_t> colours;
        for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
            for (std::int32_t x = rect.x; x < rect.x + rect.width; ++x)
                colours.insert(surface.GetPixel(x, y));
        return colours.size();
    };
    EXPECT_GT(coloursIn("favoriteBankPanel/fav3/sendButton"), 2u) << "the button's picture and text";
    EXPECT_GT(coloursIn("controllerBody"), 2u);
}

} // namespace
} // namespace QK
