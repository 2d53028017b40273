// The editor's two dialogs as a person opens them in the real program: the key curve from
// its button on the keybed panel, the about box from the Help menu. Each opens modally over
// the main window, is pictured for a person to look at, and closes with its own button. A
// time typed into the key curve a tenth below its neighbour is kept, shown again and sent.
#include "tests/support/Editor/EditorDriver.h"
#include "tests/support/Editor/EditorScales.h"
#include "tests/support/Editor/ScriptedMidiManager.h"

#include "QKFramework/Controls/TextBox.h"
#include "QKFramework/Utilities/Storage/IniFileManager.h"
#include "UI/EditKeyCurveDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

class EditorDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh starts Xvfb)";
    }
};

// The about box and the key curve are opened one after the other in one run, and each is pictured
// from inside its own handler while it is still modal over the main window.
TEST_F(EditorDialogsTest, TheKeyCurveAndAboutDialogsOpenFromTheirButtonAndMenuAndCloseWithTheirOwnButtons)
{
    // These are filled inside the run and only checked after Run returns, so a failed assertion
    // inside the lambda leaves them empty and the checks below report it.
    Picture keyCurve;
    Picture about;
    bool keyCurveShown = false;
    bool aboutShown = false;
    std::size_t windowsAfter = 0;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            ASSERT_TRUE(d.Click("mainMenu/Help"));
            ASSERT_TRUE(d.WaitUntil([&] { return d.IsShown("mainMenu/Help/popupMenu"); }))
                << "the Help menu did not open";
            ASSERT_TRUE(d.Settle());
            EditorDriver::SavePicture("editor-help-menu.png", d.ReadPicture());
            // The handler is registered before the click that opens the dialog; aboutShown is the
            // flag the next wait watches, alongside the named close button.
            d.WhenADialogShows([&](SdlHostWindow& window) { about = d.ReadPicture(&window); },
                               "dialogAbout/buttonClose", aboutShown);
            // ItemControl2 is the Help menu's About entry, as the streamed message names it.
            ASSERT_TRUE(d.Click("mainMenu/Help/popupMenu/ItemControl2")) << "About";
            // The wait also needs the main window back on top, so the about box is gone before the
            // key curve is opened.
            ASSERT_TRUE(d.WaitUntil([&] { return aboutShown && d.TopWindow() == &d.MainWindow(); }))
                << "the about dialog did not open and close";
            d.WhenADialogShows([&](SdlHostWindow& window) { keyCurve = d.ReadPicture(&window); },
                               "dialogEditKeyCurve/buttonClose", keyCurveShown);
            ASSERT_TRUE(d.Click("buttonOpenKeyEditDialog"));
            ASSERT_TRUE(d.WaitUntil([&] { return keyCurveShown && d.TopWindow() == &d.MainWindow(); }))
                << "the key-curve dialog did not open and close";

            // Counted inside the run while the application still lives; one root window means only
            // the main window is left.
            windowsAfter = d.Application().GetRootWindows().size();
            // No message box may be left open after both dialogs close.
            EXPECT_TRUE(d.Boxes().empty());
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(windowsAfter, 1u) << "both dialogs closed";
    ASSERT_FALSE(keyCurve.IsEmpty());
    ASSERT_FALSE(about.IsEmpty());
    // The shipped dialogs at the standard scale (the test screen is below 160 dpi).
    EXPECT_EQ(keyCurve.width, 500);
    EXPECT_EQ(keyCurve.height, 340);
    EXPECT_FALSE(EditorDriver::SavePicture("editor-key-curve-dialog.png", keyCurve).empty());
    EXPECT_FALSE(EditorDriver::SavePicture("editor-about-dialog.png", about).empty());
}

class EditorKeyCurveTest : public EditorScaleTest
{
};

// V3 saved at 6.3; 6.2 typed into V4 as the dialog's first change stays 6.2, in the field, in
// the settings, after CLOSE and opening again, and in what SEND puts out.
TEST_P(EditorKeyCurveTest, ATimeTypedATenthBelowItsNeighbourIsKeptShownAgainAndSentAsShown)
{
    const EditorScale scale = GetParam();
    // The scale's dpi goes into VEDIDU_DPI for the whole test, before the driver starts the
    // program.
    ScopedEnvironment dpi("VEDIDU_DPI", scale.dpi);
    const RCPtr<ScriptedMidiManager> midi = ScriptedMidiManager::Create();
    EditorDriverOptions options;
    // The driver gets the test's own scripted manager, so every message the program puts out lands
    // in midi->sent for the checks below.
    options.makeMidiManager = [&] { return RCPtr<LMidiManager>(midi.Get()); };
    // Answers "(none)" when the field is not found, so a missing control fails the string checks
    // instead of dereferencing null.
    const auto textOf = [](EditorDriver& d, const std::string& field)
    {
        const RCPtr<LControl> box = d.Find("dialogEditKeyCurve/" + field + "/textBox");
        return box ? NString(box->GetText().GetString()).GetString() : std::string("(none)");
    };
    std::string typed;
    // -1 matches the default that GetInteger falls back to, so a missing V4 key shows up as -1
    // rather than 62.
    std::int32_t saved = -1;
    std::string reopenedV3;
    std::string reopenedV4;
    Picture reopened;
    std::size_t sentBeforeSend = 0;
    bool typedDone = false;
    bool reopenedDone = false;

    EditorDriver driver(options);
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            ASSERT_TRUE(d.Settle());
            IIniFileManager& settings = *d.Application().GetIniFileManager();
            const IniFileHandle file = d.Application().GetSettings(1);
            // Settings hold tenths as integers (63 is shown as 6.3). V3 is set before the dialog
            // opens so the dialog reads it when it opens.
            ASSERT_EQ(settings.SetInteger(file, WString(u"KEYCURVE_V3_VALUE_PATH"), 63), QK_OK);

            d.WhenADialogShows(
                [&](SdlHostWindow&)
                {
                    ASSERT_TRUE(d.Click("dialogEditKeyCurve/numericUpDownV4/textBox"));
                    // Selecting all first makes the typed text replace the old value instead of
                    // joining it; Return then commits it.
                    ASSERT_TRUE(d.PressKeys("Ctrl+A"));
                    d.Type("6.2");
                    ASSERT_TRUE(d.PressKeys("Return"));
                    ASSERT_TRUE(d.Settle());
                    typed = textOf(d, "numericUpDownV4");
                    // The setting is read while the dialog is still open, so a saved 62 shows it
                    // was written on commit, not on CLOSE.
                    settings.GetInteger(file, WString(u"KEYCURVE_V4_VALUE_PATH"), -1, saved);
                },
                "dialogEditKeyCurve/buttonClose", typedDone);
            ASSERT_TRUE(d.Click("buttonOpenKeyEditDialog"));
            ASSERT_TRUE(d.WaitUntil([&] { return typedDone && d.TopWindow() == &d.MainWindow(); }))
                << "the key-curve dialog did not open and close";

            d.WhenADialogShows(
                [&](SdlHostWindow& window)
                {
                    reopenedV3 = textOf(d, "numericUpDownV3");
                    reopenedV4 = textOf(d, "numericUpDownV4");
                    reopened = d.ReadPicture(&window);
                    // Counted before SEND, so the check below proves that typing and reopening
                    // sent nothing.
                    sentBeforeSend = midi->sent.size();
                    ASSERT_TRUE(d.Click("dialogEditKeyCurve/buttonSend"));
                    // The wait stays inside the dialog's handler until SEND's box shows; only then
                    // is the dialog closed with its close button.
                    ASSERT_TRUE(d.WaitUntil([&] { return !d.Boxes().empty(); })) << "no box after SEND";
                },
                "dialogEditKeyCurve/buttonClose", reopenedDone);
            ASSERT_TRUE(d.Click("buttonOpenKeyEditDialog"));
            ASSERT_TRUE(d.WaitUntil([&] { return reopenedDone && d.TopWindow() == &d.MainWindow(); }))
                << "the key-curve dialog did not open again and close";
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(typed, "6.2");
    EXPECT_EQ(saved, 62);
    EXPECT_EQ(reopenedV3, "6.3");
    EXPECT_EQ(reopenedV4, "6.2");
    EXPECT_EQ(sentBeforeSend, 0u) << "typing and opening send nothing";
    // Exactly one message, the one from SEND, compared byte for byte with the expected sequence.
    ASSERT_EQ(midi->sent.size(), 1u);
    EXPECT_EQ(midi->sent[0], (std::vector<std::uint8_t>{0xF0, 0x47, 0x7F, 0x50, 0x13, 0x09, 0x07, 0x40, 0x01,
                                                        0x48, 0x00, 0x3F, 0x00, 0x3E, 0x09, 0xF7}));
    ASSERT_FALSE(reopened.IsEmpty());
    EXPECT_FALSE(
        EditorDriver::SavePicture(std::string("editor-key-curve-neighbours") + scale.suffix + ".png", reopened)
            .empty());
}

// Each scale runs the whole test again, and the picture's file name takes that scale's suffix.
INSTANTIATE_TEST_SUITE_P(BothScales, EditorKeyCurveTest, kBothEditorScales, EditorScaleName);

} // namespace
} // namespace QK
