// The text box through a real root window: the key table, caret and selection, word
// boundaries, the maximum length and the filter, clipboard edits on a fake clipboard, the
// context menu's Paste against Ctrl+V through the application's clipboard, validation and
// its focus veto, the caret's blinking and scrolling, the looks, the cue text.
// Text is measured by the fake measurement renderer at 7 pixels a character.
#include "QKFramework/Controls/TextBox.h"

#include "QKFramework/ControlBase/Input/InputEvents.h"
#include "QKFramework/ControlBase/MenuDescriptor.h"
#include "QKFramework/ControlBase/MenuItemUpdater.h"
#include "QKFramework/Notification/Notification.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "QKFramework/ObjectBase/Wrapper.h"
#include "QKFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "QKFramework/System/ClipBoard.h"
#include "QKFramework/System/SystemClipboard.h"

#include "tests/support/Controls/FakeClipboard.h"
#include "tests/support/UI/ControlTestTools.h"
#include "tests/support/UI/EventScript.h"
#include "tests/support/UI/MenuFixtures.h"
#include "tests/support/UI/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

// The box is 100 x 20 at (10, 10); its text area starts 4 pixels in from either side.
const char* const kTree = R"(<Skin Name="s">
  <SubControl Class="Test.Probe" Name="top" XSizeAbs="400" YSizeAbs="300" TabStop="-1"><Skin Name="k0" LookList="plain"/>
    <SubControl Class="Framework.TextBox" Name="box" XPositionAbs="10" YPositionAbs="10" XSizeAbs="100" YSizeAbs="20" TabStop="1"><Skin Name="k1" LookList="box"/></SubControl>
    <SubControl Class="Framework.TextBox" Name="cued" XPositionAbs="10" YPositionAbs="40" XSizeAbs="100" YSizeAbs="20" TabStop="2"><Skin Name="k2" LookList="box"/></SubControl>
    <SubControl Class="Test.Probe" Name="other" XPositionAbs="10" YPositionAbs="100" XSizeAbs="50" YSizeAbs="20" TabStop="3"><Skin Name="k3" LookList="plain"/>
      <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
  </SubControl>
</Skin>)";

// Gives the box named cued a LABEL string; LooksFollowFocusHoverSelectionAndTheCueText expects
// "Name" as its cue text while GetText stays empty.
const char* const kStrings = R"(
  <StringTable ID="Test.Probe|cued"><String ID="LABEL"><Locale LCID="0x0009">Name</Locale></String></StringTable>
)";

// Builds the colorizers, parts, looks and look lists. The text look insets its text area by 4 on
// each side, so a 100 x 20 box gets an area from x 4 to 96 (92 wide) and from y 4 to 16 (12 high),
// the caret height the tests expect. The alignment string goes straight into TextHAlign.
std::string Looks(const std::string& alignment = "0")
{
    // All 14 entries of the box list name the same text look. Every look index the box switches to
    // therefore draws alike, and the tests read the index and the opacities rather than pixels.
    std::string list;
    for (int i = 0; i < 14; ++i)
        list += "<Look Name=\"text\" Index=\"" + std::to_string(i) + "\"/>";
    return R"(
  <Colorizers><Colorizer Name="white" ColorType="SolidFill" Color="FFFFFFFF"/>
    <Colorizer Name="ink" ColorType="SolidFill" Color="FF000000"/></Colorizers>
  <Parts><Part Name="white" Width="1" Height="1" ResizeType="Stretch" ColorizerName="white"/>
    <Part Name="ink" Width="1" Height="1" ResizeType="Stretch" ColorizerName="ink"/></Parts>
  <Looks>
    <Look Name="plain"><ClientPart Name="white" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="text"><ClientPart Name="white" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
      <TextProperties TextLeftRel="0" TextLeftAbs="4" TextRightRel="1" TextRightAbs="-4" TextHAlign=")" +
           alignment + R"("
        TextTopRel="0" TextTopAbs="4" TextBottomRel="1" TextBottomAbs="-4" TextVAlign="0" TextForegroundPart="ink"/></Look>
  </Looks>
  <LookLists><LookList Name="plain" NumLooks="1"><Look Name="plain" Index="0"/></LookList>
    <LookList Name="box" NumLooks="14">)" +
           list + "</LookList></LookLists>";
}

class TextBoxTest : public ::testing::Test
{
protected:
    // The text's alignment in its looks.
    explicit TextBoxTest(const std::string& alignment = "0") : harness{kTree, kStrings, Looks(alignment)} {}

    void SetUp() override
    {
        // Registration must come before SetRoot, because building the tree from kTree creates box
        // and cued by this class name.
        harness.Factory().RegisterControlClass(WString(u"Framework.TextBox"), &LTextBox::Create);
        ASSERT_TRUE(harness.SetRoot(u"top"));
        // Clipboard edits and Ctrl+A cases below depend on this member pointing at the box.
        clipboard.focus = &Box();
    }
    void TearDown() override
    {
        // Recorders are unsubscribed before the notification centre manager is released, so none
        // is left subscribed to a centre that no longer exists.
        for (const RCPtr<Recorder>& recorder : recorders)
            recorder->UnsubscribeAll();
        LNotificationCenterManager::ReleaseInstance();
    }

    // The dynamic_cast to a reference throws std::bad_cast if the named control is no text box.
    LTextBox& Box(const char* name = "box") { return dynamic_cast<LTextBox&>(*harness.Find(name)); }
    // Text, then the caret; a selection [start, start + length) anchored at anchor.
    void Prepare(const char16_t* text, std::int32_t caret, std::int32_t start = 0, std::int32_t length = 0,
                 std::int32_t anchor = -1)
    {
        // Clearing first means each case starts from an empty box, whatever text, caret or
        // selection the previous case left.
        LTextBox& box = Box();
        box.SetText(WString());
        box.SetText(WString(text));
        // SetSelection takes an inclusive end. For start 1 and length 2 that is SetSelection(1,
        // 2), which covers "el" in "hello", the text the read-only copy expects.
        if (length > 0)
            box.SetSelection(start, start + length - 1);
        // The key table's selection cases expect the selection set above to still be there after
        // this move.
        box.MoveCaret(caret, true);
        if (length > 0 && anchor >= 0)
        {
            // Re-anchor by extending from the anchor: select, then move the caret with Shift.
            box.SetSelection(-1, 0);
            box.MoveCaret(anchor, true);
            // One Shift press per character between the anchor and the caret: the code the key
            // table calls Right when the caret lies after the anchor, Left when it lies before. An
            // anchor of 1 and a caret of 3 take two presses.
            for (std::int32_t i = anchor; i < caret; ++i)
                Press(KeyCode::kKeyEvent | KeyCode::kShift | (0x27u << 16));
            for (std::int32_t i = anchor; i > caret; --i)
                Press(KeyCode::kKeyEvent | KeyCode::kShift | (0x25u << 16));
        }
    }
    // The key handler's answer: 0 consumed, 1 passed on.
    QKRESULT Press(std::uint32_t code)
    {
        // Characters are passed as the bare code and virtual keys through Vk. The answer comes
        // straight from WantsKey, without going through the window.
        KeyCode key;
        key.Code = static_cast<std::int32_t>(code);
        const RCPtr<LKeyParam> param = LKeyParam::Create(key);
        return Box().WantsKey(param.Get());
    }
    RCPtr<Recorder> Listen(LControl& control, const char16_t* nid)
    {
        // The recorder prefixes each entry with the control's name, so the log reads
        // "box:NID_TEXTBOX_VALIDATING". Keeping it in recorders lets TearDown unsubscribe it.
        RCPtr<Recorder> recorder = Recorder::Create(Narrow(control.GetName()), log);
        recorder->Subscribe(ConstRCPtr<LNotificationDistributor>(&control), nid);
        recorders.push_back(recorder);
        return recorder;
    }

    // The harness is declared before script, which takes it by reference, and before the
    // clipboard. Members are destroyed in reverse order, so the harness outlives them.
    WindowHarness harness;
    // Installed over the harness's own measurement renderer.
    ScopedRenderApp measuring{RCPtr<LMeasurementRenderer>(new FakeMeasurementRenderer(7.0f))};
    EventScript script{harness};
    FakeClipboard clipboard;
    std::vector<std::string> log;
    std::vector<RCPtr<Recorder>> recorders;
};

// Puts the key code in the upper 16 bits with the key-event flag and the modifiers; Vk(0x25, kS)
// is kKeyEvent | 0x250000 | kShift. Typed characters skip this and lack the flag, as does the bare
// 0x250000u that the table names a release.
constexpr std::uint32_t Vk(std::uint32_t key, std::uint32_t modifiers = 0)
{
    return KeyCode::kKeyEvent | (key << 16) | modifiers;
}
constexpr std::uint32_t kC = KeyCode::kCtrl;
constexpr std::uint32_t kS = KeyCode::kShift;

// One row of the key table: the starting text, caret and selection, the key, the expected answer
// (0 consumed, 1 passed on), and the text, caret and selection afterwards.
struct KeyCase
{
    const char* what;
    const char16_t* text;
    std::int32_t caret;
    std::int32_t selectionStart, selectionLength;
    std::uint32_t key;
    QKRESULT answer;
    const char16_t* expectedText;
    std::int32_t expectedCaret;
    std::int32_t expectedStart, expectedLength;
};

// Worked rows: Shift+Left from caret 3 selects [2, 3), so start 2 and length 1. Shift+End from 1
// in "hello" selects start 1, length 4. Ctrl+Right from 0 in "one  two" jumps past both spaces to
// 5. Ctrl+A answers 1 but still selects all five characters, and leaves the caret at 2.
const KeyCase kKeyCases[] = {
    {"Ctrl+A selects all and passes on", u"hello", 2, 0, 0, Vk('A', kC), 1, u"hello", 2, 0, 5},
    {"Left", u"hello", 2, 0, 0, Vk(0x25), 0, u"hello", 1, 0, 0},
    {"Left at 0", u"hello", 0, 0, 0, Vk(0x25), 0, u"hello", 0, 0, 0},
    {"Left clears a selection", u"hello", 3, 1, 2, Vk(0x25), 0, u"hello", 2, 0, 0},
    {"Right at the end", u"hello", 5, 0, 0, Vk(0x27), 0, u"hello", 5, 0, 0},
    {"Up passes on in a single line", u"hello", 2, 0, 0, Vk(0x26), 1, u"hello", 2, 0, 0},
    {"Ctrl+Shift+Down too", u"hello", 2, 0, 0, Vk(0x28, kC | kS), 1, u"hello", 2, 0, 0},
    {"Shift+Left selects the character before", u"hello", 3, 0, 0, Vk(0x25, kS), 0, u"hello", 2, 2, 1},
    {"Shift+Left at 0", u"hello", 0, 0, 0, Vk(0x25, kS), 0, u"hello", 0, 0, 0},
    {"Shift+Right at the end", u"hello", 5, 0, 0, Vk(0x27, kS), 0, u"hello", 5, 0, 0},
    {"Ctrl+Left", u"one two", 7, 0, 0, Vk(0x25, kC), 0, u"one two", 4, 0, 0},
    {"Ctrl+Left inside the first word", u"one  two", 2, 0, 0, Vk(0x25, kC), 0, u"one  two", 0, 0, 0},
    {"Ctrl+Right skips the spaces", u"one  two", 0, 0, 0, Vk(0x27, kC), 0, u"one  two", 5, 0, 0},
    {"Ctrl+Right at the last word", u"one two", 5, 0, 0, Vk(0x27, kC), 0, u"one two", 7, 0, 0},
    {"Ctrl+Shift+Right", u"one two", 0, 0, 0, Vk(0x27, kC | kS), 0, u"one two", 4, 0, 4},
    {"Ctrl+Shift+Left", u"one two", 7, 0, 0, Vk(0x25, kC | kS), 0, u"one two", 4, 4, 3},
    {"Home", u"hello", 3, 0, 0, Vk(0x24), 0, u"hello", 0, 0, 0},
    {"End", u"hello", 1, 0, 0, Vk(0x23), 0, u"hello", 5, 0, 0},
    {"Shift+Home", u"hello", 3, 0, 0, Vk(0x24, kS), 0, u"hello", 0, 0, 3},
    {"Shift+End", u"hello", 1, 0, 0, Vk(0x23, kS), 0, u"hello", 5, 1, 4},
    {"Backspace", u"hello", 5, 0, 0, Vk(0x08), 0, u"hell", 4, 0, 0},
    {"Backspace at 0", u"hello", 0, 0, 0, Vk(0x08), 0, u"hello", 0, 0, 0},
    {"Shift+Delete is Backspace", u"hello", 2, 0, 0, Vk(0x2E, kS), 0, u"hllo", 1, 0, 0},
    {"Backspace over a selection", u"hello", 4, 1, 3, Vk(0x08), 0, u"ho", 1, 0, 0},
    {"Delete", u"hello", 0, 0, 0, Vk(0x2E), 0, u"ello", 0, 0, 0},
    {"Delete at the end", u"hello", 5, 0, 0, Vk(0x2E), 0, u"hello", 5, 0, 0},
    {"Ctrl+Delete to the end", u"hello", 2, 0, 0, Vk(0x2E, kC), 0, u"he", 2, 0, 0},
    {"a character is typed", u"hello", 2, 0, 0, u'x', 0, u"hexllo", 3, 0, 0},
    {"an accented letter is typed", u"caf", 3, 0, 0, u'\u00E9', 0, u"caf\u00E9", 4, 0, 0},
    {"typing replaces the selection", u"hello", 3, 1, 3, u'a', 0, u"hao", 2, 0, 0},
    {"the Tab character passes on", u"hello", 2, 0, 0, u'\t', 1, u"hello", 2, 0, 0},
    {"the Backspace character is consumed", u"hello", 2, 0, 0, 0x08, 0, u"hello", 2, 0, 0},
    {"Ctrl+B's control character passes on", u"hello", 2, 0, 0, 0x02, 1, u"hello", 2, 0, 0},
    {"a letter key waits for its character", u"hello", 2, 0, 0, Vk('B'), 0, u"hello", 2, 0, 0},
    {"Space and digits too", u"hello", 2, 0, 0, Vk('7'), 0, u"hello", 2, 0, 0},
    {"Ctrl+letter passes on", u"hello", 2, 0, 0, Vk('C', kC), 1, u"hello", 2, 0, 0},
    {"Alt+digit passes on", u"hello", 2, 0, 0, Vk('1', KeyCode::kAlt), 1, u"hello", 2, 0, 0},
    {"a function key passes on", u"hello", 2, 0, 0, Vk(0x74), 1, u"hello", 2, 0, 0},
    {"a key release is consumed", u"hello", 2, 0, 0, 0x250000u, 0, u"hello", 2, 0, 0},
    {"Enter on a valid text passes on", u"hello", 2, 0, 0, Vk(0x0D), 1, u"hello", 2, 0, 0},
};

// A single focused box runs every row; Prepare resets its text, caret and selection before each
// key.
TEST_F(TextBoxTest, KeyTable)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    for (const KeyCase& c : kKeyCases)
    {
        SCOPED_TRACE(c.what);
        // No anchor is given, so Prepare does no Shift re-anchoring and the row's selection stays
        // as set.
        Prepare(c.text, c.caret, c.selectionStart, c.selectionLength);
        EXPECT_EQ(Press(c.key), c.answer);
        EXPECT_TRUE(box.GetText().IsEqual(c.expectedText)) << Narrow(box.GetText());
        EXPECT_EQ(box.GetCaret(), c.expectedCaret);
        EXPECT_EQ(box.GetSelectionStart(), c.expectedStart);
        EXPECT_EQ(box.GetSelectionLength(), c.expectedLength);
    }
}

// The anchor stays at 2 while the caret moves. The selection always runs between anchor and caret:
// from caret 2, Shift+Left gives start 1, length 1 on the anchor's other side. From caret 1,
// Shift+End gives start 2, length 4, not a selection grown from the earlier one.
TEST_F(TextBoxTest, ShiftArrowsGrowAndShrinkTheSelectionAroundItsAnchor)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    Prepare(u"abcdef", 2);
    struct Step
    {
        std::uint32_t key;
        std::int32_t caret, start, length, anchor;
    };
    const Step steps[] = {
        {Vk(0x27, kS), 3, 2, 1, 2}, {Vk(0x27, kS), 4, 2, 2, 2}, {Vk(0x25, kS), 3, 2, 1, 2},
        {Vk(0x25, kS), 2, 2, 0, 2}, {Vk(0x25, kS), 1, 1, 1, 2}, {Vk(0x25, kS), 0, 0, 2, 2},
        {Vk(0x27, kS), 1, 1, 1, 2}, {Vk(0x23, kS), 6, 2, 4, 2}, {Vk(0x24, kS), 0, 0, 2, 2},
    };
    for (const Step& step : steps)
    {
        Press(step.key);
        EXPECT_EQ(box.GetCaret(), step.caret);
        EXPECT_EQ(box.GetSelectionStart(), step.start);
        EXPECT_EQ(box.GetSelectionLength(), step.length);
        EXPECT_EQ(box.GetAnchor(), step.anchor);
    }
}

TEST_F(TextBoxTest, MaximumLengthAndFilter)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    // A limit of 5 is met exactly by Prepare's "hello".
    box.SetMaxLength(5);
    // Full without a selection: nothing changes, the caret stays, the key is still used.
    Prepare(u"hello", 2);
    EXPECT_EQ(Press(u'x'), 0);
    EXPECT_TRUE(box.GetText().IsEqual(u"hello"));
    EXPECT_EQ(box.GetCaret(), 2);
    // Full with a selection: the removal makes room.
    Prepare(u"hello", 3, 1, 2);
    Press(u'x');
    EXPECT_TRUE(box.GetText().IsEqual(u"hxlo"));
    EXPECT_EQ(box.GetCaret(), 2);
    // A shorter maximum cuts the text and puts the caret at the end.
    box.SetText(WString(u"hello"));
    // Lowering the limit below the text's length cuts "hello" to "hel" and moves the caret to 3,
    // the new end.
    box.SetMaxLength(3);
    EXPECT_TRUE(box.GetText().IsEqual(u"hel"));
    EXPECT_EQ(box.GetCaret(), 3);
    // With 0 the typing cases below put characters into the box, so 0 sets no length limit.
    box.SetMaxLength(0);

    struct Case
    {
        bool allowed;
        char16_t typed;
        const char16_t* expected;
    };
    // In allow mode (true) the filter lists the only characters kept; in forbid mode it lists the
    // ones dropped. So '5' passes only in allow mode and 'a' only in forbid mode.
    const Case cases[] = {{true, u'5', u"5"}, {true, u'a', u""}, {false, u'5', u""}, {false, u'a', u"a"}};
    for (const Case& c : cases)
    {
        // The filter and mode are set again and the text emptied for each case, so no case depends
        // on the one before it.
        box.AllowedCharacters(WString(u"0123456789"));
        box.AllowedCharactersMode(c.allowed);
        box.SetText(WString(u""));
        EXPECT_EQ(Press(c.typed), 0) << "dropped or typed, the character is used";
        EXPECT_TRUE(box.GetText().IsEqual(c.expected)) << c.allowed << " " << char(c.typed);
    }
}

TEST_F(TextBoxTest, ReadOnlyRefusesTypingDeletionsAndClipboardChangesButCopies)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    box.SetReadOnly(true);
    clipboard.text = WString(u"zz");
    Prepare(u"hello", 3, 1, 2);
    // Typing, Backspace, Delete and Ctrl+Delete are each consumed with answer 0, yet the text
    // stays "hello".
    for (std::uint32_t key : {std::uint32_t(u'x'), Vk(0x08), Vk(0x2E), Vk(0x2E, kC)})
        EXPECT_EQ(Press(key), 0);
    // Kinds 0, 1 and 3 are delete, cut and paste, as ClipboardEdits shows. All fail on a read-only
    // box.
    EXPECT_EQ(box.PerformEdit(0), QK_E_FAIL);
    EXPECT_EQ(box.PerformEdit(1), QK_E_FAIL);
    EXPECT_EQ(box.PerformEdit(3), QK_E_FAIL);
    EXPECT_TRUE(box.GetText().IsEqual(u"hello"));
    for (std::int32_t kind : {0, 1, 3})
        EXPECT_FALSE(box.HandleClipboardData(kind)) << kind;
    // Copy, kind 2, is the only edit that still works. It puts the selected "el" on the clipboard.
    EXPECT_EQ(box.PerformEdit(2), QK_OK);
    EXPECT_TRUE(clipboard.text.IsEqual(u"el"));
}

TEST_F(TextBoxTest, ClipboardEdits)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    // Without a selection delete, cut and copy have nothing to do.
    Prepare(u"hello", 2);
    // Delete, cut and copy all need a selection. Both HandleClipboardData and PerformEdit refuse
    // them here.
    for (std::int32_t kind : {0, 1, 2})
    {
        EXPECT_FALSE(box.HandleClipboardData(kind));
        EXPECT_EQ(box.PerformEdit(kind), QK_E_FAIL) << kind;
    }
    // A kind outside 0 to 3 fails too.
    EXPECT_EQ(box.PerformEdit(7), QK_E_FAIL);
    // A failed edit leaves the clipboard's writes untouched.
    EXPECT_TRUE(clipboard.writes.empty());

    Prepare(u"hello", 3, 1, 2);
    // The cut removes "el" and writes it, leaving the caret where the selection began.
    EXPECT_EQ(box.PerformEdit(1), QK_OK);
    EXPECT_TRUE(box.GetText().IsEqual(u"hlo"));
    EXPECT_EQ(box.GetCaret(), 1);
    EXPECT_EQ(clipboard.writes, std::vector<std::string>{"el"});
    // The paste reads the "el" that the cut just wrote and inserts it at caret 1, so the caret
    // ends at 1 + 2 = 3.
    EXPECT_EQ(box.PerformEdit(3), QK_OK);
    EXPECT_TRUE(box.GetText().IsEqual(u"hello"));
    EXPECT_EQ(box.GetCaret(), 3);
    // Pasting over a selection replaces it.
    Prepare(u"hello", 5, 0, 5);
    // The whole of "hello" is selected and replaced by the clipboard's "el": caret 2, nothing
    // selected.
    EXPECT_EQ(box.PerformEdit(3), QK_OK);
    EXPECT_TRUE(box.GetText().IsEqual(u"el"));
    EXPECT_EQ(box.GetCaret(), 2);
    EXPECT_EQ(box.GetSelectionLength(), 0);
    Prepare(u"hello", 3, 1, 2);
    // Kind 0 removes the selection without touching the clipboard.
    EXPECT_EQ(box.PerformEdit(0), QK_OK);
    EXPECT_TRUE(box.GetText().IsEqual(u"hlo"));

    // The maximum length counts the selection as room.
    box.SetMaxLength(4);
    clipboard.text = WString(u"abc");
    Prepare(u"hl", 1);
    // With no selection, "hl" plus "abc" makes 5 characters, over the limit of 4, so nothing is
    // pasted.
    EXPECT_FALSE(box.HandleClipboardData(3));
    EXPECT_EQ(box.PerformEdit(3), QK_E_FAIL);
    Prepare(u"hlo", 3, 1, 2);
    // Replacing the selected "lo" leaves room: 3 - 2 + 3 = 4, which fits, and the result is
    // "habc".
    EXPECT_TRUE(box.HandleClipboardData(3));
    EXPECT_EQ(box.PerformEdit(3), QK_OK);
    EXPECT_TRUE(box.GetText().IsEqual(u"habc"));
    Prepare(u"hlo", 3, 1, 1);
    clipboard.text = WString(u"abcd");
    // Only one character is selected, so 3 - 1 + 4 = 6, over 4. The whole paste is refused, not
    // cut short.
    EXPECT_EQ(box.PerformEdit(3), QK_E_FAIL);
    EXPECT_TRUE(box.GetText().IsEqual(u"hlo"));
    box.SetMaxLength(0);

    // An empty clipboard has nothing to paste.
    clipboard.text = WString();
    // HandleClipboardData and PerformEdit give the same answer here, as they do for every paste in
    // this test.
    EXPECT_FALSE(box.HandleClipboardData(3));
    EXPECT_EQ(box.PerformEdit(3), QK_E_FAIL);

    // The edit requests' menu states come from the focused control.
    Prepare(u"hello", 3, 1, 2);
    // Enabled is seeded false, so a true afterwards shows that the box wrote it.
    LMenuItemState state;
    state.Enabled = false;
    EXPECT_EQ(box.IsCommandEnabled(nullptr, 0, WString(u"NID_EDIT_COPY_REQ"), state), 0);
    EXPECT_TRUE(state.Enabled);
    // The clipboard is still the empty text set above, so paste is disabled even though the box's
    // own answer is 0.
    EXPECT_EQ(box.IsCommandEnabled(nullptr, 0, WString(u"NID_EDIT_PASTE_REQ"), state), 0);
    EXPECT_FALSE(state.Enabled);
    state.Enabled = false;
    // For a request that is not one of its edits the box answers 1 and leaves the state alone.
    EXPECT_EQ(box.IsCommandEnabled(nullptr, 0, WString(u"NID_SAVE"), state), 1);
    EXPECT_FALSE(state.Enabled) << "another request's record is left alone";
}

TEST_F(TextBoxTest, APasteDropsWhatTypingWouldDrop)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    struct Case
    {
        const char* what;
        const char16_t* filter;
        bool allowed;
        const char16_t* clipboard;
        QKRESULT result;
        const char16_t* expected;
    };
    // An empty filter in allow mode removes nothing, as the first row shows: only the tab and the
    // line break go. When filtering leaves nothing, the paste fails and the box stays empty.
    const Case cases[] = {
        {"tabs and line breaks never enter a field", u"", true, u"a\tb\r\nc\u00E9", QK_OK, u"abc\u00E9"},
        {"an allow filter keeps its characters", u"0123456789", true, u"12ab3", QK_OK, u"123"},
        {"a forbid filter drops its characters", u"/\\", false, u"a/b\\c", QK_OK, u"abc"},
        {"nothing left to paste", u"0123456789", true, u"abc", QK_E_FAIL, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        box.AllowedCharacters(WString(c.filter));
        box.AllowedCharactersMode(c.allowed);
        box.SetText(WString(u""));
        clipboard.text = WString(c.clipboard);
        // HandleClipboardData is expected to agree with PerformEdit: true exactly when the paste
        // succeeds.
        EXPECT_EQ(box.HandleClipboardData(3), c.result == QK_OK);
        EXPECT_EQ(box.PerformEdit(3), c.result);
        EXPECT_TRUE(box.GetText().IsEqual(c.expected)) << Narrow(box.GetText());
    }
}

TEST_F(TextBoxTest, ValidationCorrectsOrRefusesAndARefusalKeepsTheFocus)
{
    LTextBox& box = Box();
    LControl& other = *harness.Find("other");
    box.SetFocus(true);
    box.SetText(WString(u"42x"));
    // All three recorders append to the same log, so the log shows the order in which the
    // notifications went out.
    const RCPtr<Recorder> validating = Listen(box, u"NID_TEXTBOX_VALIDATING");
    Listen(box, u"NID_TEXTBOX_TEXT_CHANGE");
    Listen(box, u"NID_TEXTBOX_VALIDATED");

    // A correcting handler: the new text is set before "validated".
    validating->action = [](Recorder&, const ConstRCPtr<LNotificationDistributor>&,
                            const ConstRCPtr<LNotification>& notification)
    {
        // The argument is an LTextValidationParams holding PreviousText, Text and Valid. The
        // handler gets it as const, so it is cast to write the corrected text back.
        auto* params = dynamic_cast<LTextValidationParams*>(const_cast<LRefCountedObject*>(notification->GetArgument().Get()));
        EXPECT_TRUE(params->PreviousText.IsEqual(u"42x"));
        params->Text = WString(u"42");
    };
    EXPECT_EQ(Press(Vk(0x0D)), 1);
    EXPECT_TRUE(box.GetText().IsEqual(u"42"));
    // The text change comes between validating and validated because the handler changed the text.
    // Enter answers 1, passed on, when validation succeeds.
    EXPECT_EQ(log, (std::vector<std::string>{"box:NID_TEXTBOX_VALIDATING", "box:NID_TEXTBOX_TEXT_CHANGE",
                                             "box:NID_TEXTBOX_VALIDATED"}));

    // A refusing handler: Enter is used up, nothing is validated, the focus stays.
    log.clear();
    // actOnce is set false so that the refusing action stays for every later notification. The
    // focus attempts below are refused while it is in place.
    validating->actOnce = false;
    validating->action = [](Recorder&, const ConstRCPtr<LNotificationDistributor>&,
                            const ConstRCPtr<LNotification>& notification)
    {
        auto* params = dynamic_cast<LTextValidationParams*>(const_cast<LRefCountedObject*>(notification->GetArgument().Get()));
        // Text is changed together with Valid false. The box still shows "42", so a refused
        // validation does not apply the handler's text.
        params->Text = WString(u"ignored");
        params->Valid = false;
    };
    EXPECT_EQ(Press(Vk(0x0D)), 0);
    EXPECT_TRUE(box.GetText().IsEqual(u"42"));
    EXPECT_EQ(log, std::vector<std::string>{"box:NID_TEXTBOX_VALIDATING"});
    other.SetFocus(true);
    EXPECT_TRUE(box.HasFocus());
    EXPECT_FALSE(other.HasFocus());
    // (20, 110) lies inside other, which covers x 10 to 60 and y 100 to 120 in the window.
    script.Move({20, 110}).Press(1, {20, 110}).Release(1, {20, 110});
    EXPECT_TRUE(box.HasFocus()) << "a click elsewhere does not take the focus either";

    // With the action removed, validation is no longer refused, and the focus can move to other.
    validating->action = nullptr;
    other.SetFocus(true);
    EXPECT_TRUE(other.HasFocus());
    EXPECT_FALSE(box.HasFocus());
}

TEST_F(TextBoxTest, TheCaretBlinksHalfASecondOnAndThreeTenthsOff)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    // The focused box uses idle time, which is what the blink's ticks drive.
    EXPECT_EQ(box.GetIdleUsers(), 1);
    EXPECT_TRUE(box.IsCaretVisible());
    struct Step
    {
        std::uint32_t ms;
        bool visible;
    };
    // The durations add up: visible until 499 ms, hidden at 500, still hidden at 799, shown again
    // at 800 after 300 hidden ms, hidden once more at 1300.
    const Step steps[] = {{499, true}, {1, false}, {299, false}, {1, true}, {500, false}};
    for (const Step& step : steps)
    {
        harness.Window()->dirty.clear();
        const bool before = box.IsCaretVisible();
        script.Tick(step.ms);
        EXPECT_EQ(box.IsCaretVisible(), step.visible) << "after +" << step.ms << " ms";
        // A blink repaints the caret's strip (the box is at 10, 10; the caret at the text
        // area's left, 4 in, one to the left), nothing else; no blink repaints nothing.
        const std::vector<RectD> blinked{RectD{12.0, 13.0, 3.0, box.GetCaretRect().height + 2.0}};
        EXPECT_EQ(harness.Window()->dirty, before == step.visible ? std::vector<RectD>{} : blinked)
            << "after +" << step.ms << " ms";
    }
    // A caret move shows it again at once.
    box.SetText(WString(u"ab"));
    // Any caret move restarts the shown phase, even when the blink had it hidden.
    box.MoveCaret(1, false);
    EXPECT_TRUE(box.IsCaretVisible());

    // Losing the focus hides the caret and stops the box's use of idle time.
    harness.Find("other")->SetFocus(true);
    EXPECT_FALSE(box.IsCaretVisible());
    EXPECT_EQ(box.GetIdleUsers(), 0);
}

TEST_F(TextBoxTest, CaretPositionScrollingAndPointing)
{
    LTextBox& box = Box();
    // Axis 0 is the one whose offset GetScrollOffset().x reports below.
    box.SetAutoScroll(0, true);
    box.SetFocus(true);
    // Seven pixels a character from the text area's left at 4; the caret sits one to the left.
    box.SetText(WString(u"abcdef"));
    box.MoveCaret(2, false);
    // Caret at 2: 4 + 2 x 7 - 1 = 17, at the area's top 4, 1 wide and 12 high. Six characters
    // measure 6 x 7 = 42.
    EXPECT_EQ(box.GetCaretRect(), (RectD{17.0, 4.0, 1.0, 12.0}));
    EXPECT_EQ(box.GetClientExtentSize().first, 42.0);

    // Twenty characters: the end of the text scrolls into view with a 3-pixel margin.
    box.SetText(WString(u"abcdefghijklmnopqrst"));
    box.MoveCaret(20, false);
    // 4 + 20 x 7 - 1 = 143. The area's right edge is at 96, hence the offset in the message.
    EXPECT_EQ(box.GetCaretRect().x, 143.0);
    EXPECT_EQ(box.GetScrollOffset().x, 51.0) << "143 + 1 + 3 - 96";
    box.MoveCaret(0, false);
    // With the caret back at 0 the offset returns to 0.
    EXPECT_EQ(box.GetScrollOffset().x, 0.0);

    // Pointing: the half of a character decides on which side the caret lands.
    struct Case
    {
        double x;
        std::int32_t position;
    };
    // Character i covers box x 4 + 7i to 11 + 7i. Character 2 covers 18 to 25, with its middle at
    // 21.5, so 21 gives 2 and 22 gives 3. x 95 lands on character 13's left half. x 500 and -5 are
    // outside the area and give 13 and 0.
    const Case cases[] = {{-5.0, 0}, {4.0, 0}, {21.0, 2}, {22.0, 3}, {95.0, 13}, {500.0, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(box.CharacterAt(PointD{c.x, 10.0}), c.position) << c.x;

    // Leaving scrolls back to the start.
    box.MoveCaret(20, false);
    // Losing the focus with the caret at 20 resets the offset from 51 to 0.
    harness.Find("other")->SetFocus(true);
    EXPECT_EQ(box.GetScrollOffset().x, 0.0);
}

// The boxes with their text centred, as the editor's name boxes have it.
class CentredTextBoxTest : public TextBoxTest
{
protected:
    CentredTextBoxTest() : TextBoxTest("0.5") {}

    // Where the box draws the left edge of its first character, in its own coordinates.
    double FirstCharacterX()
    {
        // The first character's x is the look's text origin plus the first line's left, minus the
        // scroll offset.
        LTextBox& box = Box();
        const RCPtr<LLook> look = box.GetLook(0);
        const RCPtr<LFontText> text = look ? look->GetFontText() : nullptr;
        if (!text || text->GetLineCount() == 0)
            return -1000.0;
        return look->GetTextOrigin().x + text->GetLineRect(0).x - box.GetScrollOffset().x;
    }
};

// Sixteen characters (112 pixels) overflow the 92-pixel text area. Whatever happened while the
// box had the focus, and whatever sets its text after that, the unfocused box shows its text
// from the first character at the area's left edge (4); a text that fits stays centred.
TEST_F(CentredTextBoxTest, AnUnfocusedBoxShowsItsTextFromTheFirstCharacter)
{
    const WString kLong(u"ABCDEFGHIJKLMNOP");
    LTextBox& box = Box();
    LControl& other = *harness.Find("other");
    box.SetAutoScroll(0, true);
    // The limit of 16 lets all of kLong be pasted.
    box.SetMaxLength(16);
    // An ASSERT inside the lambda only returns from the lambda, so a failed step is reported and
    // the case's checks still run.
    const auto pasteAndLeave = [&] {
        box.SetText(WString());
        box.SetFocus(true);
        clipboard.text = kLong;
        ASSERT_EQ(box.PerformEdit(3), QK_OK);
        ASSERT_EQ(box.GetCaret(), 16);
        ASSERT_GT(box.GetScrollOffset().x, 0.0) << "the caret at the end scrolled the text";
        other.SetFocus(true);
        ASSERT_FALSE(box.HasFocus());
    };
    const struct
    {
        const char* what;
        std::function<void()> steps;
        double x;
    } cases[] = {
        {"pasted, then the focus left", [&] { pasteAndLeave(); }, 4.0},
        {"another long text set with the caret kept at the end",
         [&] {
             pasteAndLeave();
             box.SetText(WString(u"KNOB 1 CUTOFF 16"), false);
         },
         4.0},
        {"another long text set by its owner",
         [&] {
             pasteAndLeave();
             box.SetText(WString(u"PONMLKJIHGFEDCBA"));
         },
         4.0},
        {"cut by a smaller maximum length",
         [&] {
             pasteAndLeave();
             // Lowering the limit to 15 cuts the text to 15 characters; raising it back to 16 does
             // not restore the text. The case checks the layout after the cut.
             box.SetMaxLength(15);
             box.SetMaxLength(16);
         },
         4.0},
        {"a short text", [&] { box.SetText(WString(u"ABC")); }, 4.0 + (92.0 - 21.0) / 2.0},
    };
    for (const auto& c : cases)
    {
        c.steps();
        EXPECT_EQ(box.GetScrollOffset().x, 0.0) << c.what;
        EXPECT_EQ(FirstCharacterX(), c.x) << c.what;
    }

    // With the focus, Home brings the first character into view, and End the last one.
    box.SetFocus(true);
    box.SetText(kLong);
    EXPECT_EQ(Press(Vk(0x23)), 0);
    // End puts the last character's right edge 3 pixels inside the area's right edge at 96. The
    // first character then sits at 93 - 112 = -19.
    EXPECT_EQ(FirstCharacterX() + 112.0, 96.0 - 3.0) << "the end with the 3-pixel margin";
    EXPECT_EQ(Press(Vk(0x24)), 0);
    EXPECT_EQ(FirstCharacterX(), 4.0);
    // After Home the caret is one pixel left of the first character at 4.
    EXPECT_EQ(box.GetCaretRect().x, 3.0);
}

// The system's measuring pads every measured text by a few pixels; the caret, the pointing and
// the highlight must not carry that padding, or they stand inside the glyphs.
class PaddedMeasurementRenderer : public FakeMeasurementRenderer
{
public:
    using FakeMeasurementRenderer::FakeMeasurementRenderer;
    RectF MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const override
    {
        // Empty text stays zero wide, so a caret at 0 is the same with or without the padding.
        RectF rect = FakeMeasurementRenderer::MeasureText(text, font);
        if (!text.IsEmpty())
            rect.width += 3.0f;
        return rect;
    }
};

TEST_F(TextBoxTest, APaddedMeasureDoesNotMoveTheCaretIntoTheGlyphs)
{
    // This one is installed on top of the fixture's own unpadded renderer.
    const ScopedRenderApp padded{RCPtr<LMeasurementRenderer>(new PaddedMeasurementRenderer(7.0f))};
    LTextBox& box = Box();
    box.SetFocus(true);
    box.SetText(WString(u"abcdef"));
    struct Case
    {
        std::int32_t caret;
        double x;
    };
    // Expected x is 4 + 7n - 1, as without padding: 0 gives 3, 6 gives 45. The 3 added pixels
    // never show.
    for (const Case& c : {Case{0, 3.0}, Case{1, 10.0}, Case{2, 17.0}, Case{6, 45.0}})
    {
        box.MoveCaret(c.caret, false);
        EXPECT_EQ(box.GetCaretRect().x, c.x) << c.caret;
    }
    // The extent stays 6 x 7 = 42, not 45.
    EXPECT_EQ(box.GetClientExtentSize().first, 42.0);
    EXPECT_EQ(box.CharacterAt(PointD{21.0, 10.0}), 2);
    EXPECT_EQ(box.CharacterAt(PointD{22.0, 10.0}), 3);
}

TEST_F(TextBoxTest, ClicksPlaceTheCaretShiftExtendsAndADoubleClickSelectsAWord)
{
    LTextBox& box = Box();
    box.SetText(WString(u"one  two"));
    // Box at (10, 10): character i starts at 14 + 7 i in the window.
    script.Move({27, 20}).Press(1, {27, 20}).Release(1, {27, 20});
    EXPECT_TRUE(box.HasFocus());
    EXPECT_EQ(box.GetCaret(), 2);
    // x 63 is where character 7 begins, so the caret goes to 7 and the selection runs from the old
    // caret 2 over 5 characters.
    script.Press(1, {63, 20}, KeyCode::kFlagShift).Release(1, {63, 20}, KeyCode::kFlagShift);
    EXPECT_EQ(box.GetSelectionStart(), 2);
    EXPECT_EQ(box.GetSelectionLength(), 5);
    EXPECT_EQ(box.GetCaret(), 7);

    // Ctrl+click (as the second click of a double click) selects the word without its spaces.
    script.Press(1, {20, 20}).Release(1, {20, 20}, KeyCode::kFlagCtrl);
    EXPECT_EQ(box.GetSelectionStart(), 0);
    EXPECT_EQ(box.GetSelectionLength(), 3);
    EXPECT_EQ(box.GetCaret(), 3);
    // A press with a count of 2 from the host keeps that word selection at length 3.
    harness.Host().Press(1, {20, 20}, 2);
    harness.Host().Release(1, {20, 20});
    EXPECT_EQ(box.GetSelectionLength(), 3);

    // Dragging extends the selection from the press.
    script.Press(1, {14, 20}).Move({30, 20}).Move({50, 20});
    EXPECT_EQ(box.GetSelectionStart(), 0);
    EXPECT_EQ(box.GetSelectionLength(), 5);
    script.Release(1, {50, 20});
}

TEST_F(TextBoxTest, LooksFollowFocusHoverSelectionAndTheCueText)
{
    LTextBox& box = Box();
    LTextBox& cued = Box("cued");
    // cued gets "Name" from kStrings as its cue, not as its text.
    EXPECT_TRUE(cued.GetText().IsEmpty()) << "the label is a cue, not the text";
    EXPECT_TRUE(cued.GetCueText().IsEqual(u"Name"));
    // Index 2 with look 9 fully shown is the empty, unfocused box showing its cue.
    EXPECT_EQ(cued.GetCurrentLookIndex(), 2);
    EXPECT_EQ(cued.GetLookOpacity(9), 1.0f);

    harness.Find("other")->SetFocus(true);
    // Unfocused and not hovered gives index 0; hovered gives 1. Focused while hovered gives 4, and
    // focused without the hover gives 3.
    EXPECT_EQ(box.GetCurrentLookIndex(), 0);
    script.Move({20, 20});
    EXPECT_EQ(box.GetCurrentLookIndex(), 1);
    box.SetFocus(true);
    EXPECT_EQ(box.GetCurrentLookIndex(), 4);
    box.SetText(WString(u"hello"));
    box.SetSelection(1, 2);
    // A selection leaves the index at 4 and shows look 11 over it. Without the hover it is look
    // 10, with 11 hidden.
    EXPECT_EQ(box.GetCurrentLookIndex(), 4);
    EXPECT_EQ(box.GetLookOpacity(11), 1.0f) << "the selection over the focused hover look";
    script.Move({300, 200});
    EXPECT_EQ(box.GetCurrentLookIndex(), 3);
    EXPECT_EQ(box.GetLookOpacity(10), 1.0f);
    EXPECT_EQ(box.GetLookOpacity(11), 0.0f);

    cued.SetFocus(true);
    // cued with the focus hides its cue look 9, even with its text empty.
    EXPECT_EQ(cued.GetCurrentLookIndex(), 3);
    EXPECT_EQ(cued.GetLookOpacity(9), 0.0f);
    box.SetEnabled(false);
    // Disabled gives index 6, even with the box's selection still set.
    EXPECT_EQ(box.GetCurrentLookIndex(), 6);

    // The tooltip is the text when it does not fit.
    cued.SetText(WString(u"short"));
    // "short" is 35 pixels and fits the 92-pixel area, so there is no tooltip. The long text is 31
    // x 7 = 217 pixels and becomes the tooltip.
    EXPECT_TRUE(cued.GetToolTipText().IsEmpty());
    cued.SetText(WString(u"a text far too long for the box"));
    EXPECT_TRUE(cued.GetToolTipText().IsEqual(u"a text far too long for the box"));
}

TEST_F(TextBoxTest, ThePointerShowsTheIBeamFromTheFirstHoverOnAndTheArrowBeside)
{
    // "UI_CURSOR_IBEAM" is 6 and the arrow 1 in the test application.
    script.Move({300, 200});
    script.Move({20, 20});
    EXPECT_EQ(harness.Window()->cursor, 6);
    script.Move({300, 200});
    EXPECT_EQ(harness.Window()->cursor, 1);
    script.Move({20, 20});
    EXPECT_EQ(harness.Window()->cursor, 6);
}

TEST_F(TextBoxTest, ACorrectedShorterTextPullsTheCaretBackToItsEnd)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    // The caret starts at the end, 11, which is past the end of the corrected text.
    Prepare(u"hello world", 11);
    const RCPtr<Recorder> validating = Listen(box, u"NID_TEXTBOX_VALIDATING");
    validating->action = [](Recorder&, const ConstRCPtr<LNotificationDistributor>&,
                            const ConstRCPtr<LNotification>& notification)
    {
        auto* params = dynamic_cast<LTextValidationParams*>(const_cast<LRefCountedObject*>(notification->GetArgument().Get()));
        params->Text = WString(u"hello");
    };
    // The handler shortens the text. Enter still answers 1, and the caret and anchor are pulled to
    // 5, the new end.
    EXPECT_EQ(Press(Vk(0x0D)), 1);
    ASSERT_TRUE(box.GetText().IsEqual(u"hello"));
    EXPECT_EQ(box.GetCaret(), 5);
    EXPECT_EQ(box.GetAnchor(), 5);
    EXPECT_EQ(box.GetCaretRect().x, 38.0) << "drawn after the last letter: 4 + 5 x 7 - 1";
    // Editing goes on at the end of the shorter text.
    EXPECT_EQ(Press(u'!'), 0);
    EXPECT_TRUE(box.GetText().IsEqual(u"hello!"));
    EXPECT_EQ(Press(Vk(0x08)), 0);
    EXPECT_TRUE(box.GetText().IsEqual(u"hello"));
    EXPECT_EQ(box.GetCaret(), 5);
}

TEST_F(TextBoxTest, TheCaretShowsAtOnceWhenTheFocusComesBack)
{
    LTextBox& box = Box();
    LControl& other = *harness.Find("other");
    box.SetFocus(true);
    // Leave while the caret is in its hidden phase.
    script.Tick(500);
    ASSERT_FALSE(box.IsCaretVisible());
    other.SetFocus(true);
    // Coming back shows the caret at once and restarts the timing from the focus. It stays shown
    // 499 ms and hides at 500.
    box.SetFocus(true);
    EXPECT_TRUE(box.IsCaretVisible());
    script.Tick(499);
    EXPECT_TRUE(box.IsCaretVisible()) << "a full shown phase from the focus";
    script.Tick(1);
    EXPECT_FALSE(box.IsCaretVisible());
}

TEST_F(TextBoxTest, ASelectionScrolledOutOfViewHighlightsNothing)
{
    LTextBox& box = Box();
    box.SetAutoScroll(0, true);
    box.SetFocus(true);
    box.SetText(WString(u"abcdefghijklmnopqrst"));
    // The inclusive end selects "ab", box x 4 to 18.
    box.SetSelection(0, 1);
    ASSERT_EQ(box.GetLookOpacity(10), 1.0f);
    // The caret at the end scrolls the first two letters out of the text area: the highlight's
    // rectangle is empty, and an empty region must not let the look cover the whole box.
    box.MoveCaret(20, false);
    ASSERT_EQ(box.GetScrollOffset().x, 51.0);
    ASSERT_EQ(box.GetSelectionLength(), 2);
    // The pointer never moved over the box, so index 3 (focused, not hovered) and neither
    // selection look is shown.
    EXPECT_EQ(box.GetCurrentLookIndex(), 3);
    EXPECT_EQ(box.GetLookOpacity(10), 0.0f);
    EXPECT_EQ(box.GetLookOpacity(11), 0.0f);
    // Back in view, it shows again.
    box.MoveCaret(0, false);
    EXPECT_EQ(box.GetLookOpacity(10), 1.0f);
}

// Every edit that takes the selection away takes its highlight away too: typing over it (the
// first character and the ones after), deleting it, and pasting over it.
TEST_F(TextBoxTest, AnEditThatEndsTheSelectionTakesItsHighlightAway)
{
    LTextBox& box = Box();
    box.SetFocus(true);
    const struct
    {
        const char* what;
        std::vector<std::uint32_t> keys;
        const char16_t* text;
    } cases[] = {
        {"typed over", {u'5'}, u"5"},
        {"typed over, then typed on", {u'5', u'7'}, u"57"},
        {"typed over, then emptied", {u'5', u'7', Vk(0x08), Vk(0x08)}, u""},
        {"deleted", {Vk(0x2E)}, u""},
        {"backspaced", {Vk(0x08)}, u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case restarts from "120"; Ctrl+A then selects all 3 characters.
        box.SetText(WString(u"120"), false);
        Press(Vk('A', kC));
        ASSERT_EQ(box.GetSelectionLength(), 3);
        // Which selection look shows depends on the hover, so only their sum is checked: exactly
        // one is fully shown.
        ASSERT_EQ(box.GetLookOpacity(10) + box.GetLookOpacity(11), 1.0f);
        for (const std::uint32_t key : c.keys)
            Press(key);
        EXPECT_TRUE(box.GetText().IsEqual(c.text));
        EXPECT_EQ(box.GetSelectionLength(), 0);
        EXPECT_EQ(box.GetLookOpacity(10), 0.0f);
        EXPECT_EQ(box.GetLookOpacity(11), 0.0f);
    }
    box.SetText(WString(u"120"), false);
    clipboard.text = WString(u"64");
    Press(Vk('A', kC));
    // The paste replaces the whole selection with "64" and must hide the highlight as typing does.
    ASSERT_EQ(box.PerformEdit(3), QK_OK);
    EXPECT_TRUE(box.GetText().IsEqual(u"64"));
    EXPECT_EQ(box.GetLookOpacity(10), 0.0f);
    EXPECT_EQ(box.GetLookOpacity(11), 0.0f);
}

TEST_F(TextBoxTest, DraggingPastAnEdgeScrollsUntilTheEndAndExtendsTheSelection)
{
    LTextBox& box = Box();
    box.SetAutoScroll(0, true);
    box.SetText(WString(u"abcdefghijklmnopqrst"));
    // Text area 4..96 of the box at (10, 10); the content is 140 wide, so the offset may
    // reach 140 - 92 + 3 = 51.
    script.Move({15, 20}).Press(1, {15, 20}).Move({60, 20}).Move({105, 20});
    ASSERT_TRUE(box.IsInertiaActive(0));
    EXPECT_EQ(box.GetInertiaVelocity(0), 100.0) << "(95 - 76 + 1) x 5 pixels a second";
    // 100 pixels a second over 100 ms scrolls 10. The pointer at box x 95 plus 10 is content x
    // 105, in character 14 (102 to 109) before its middle. The caret is at 14 with the anchor at
    // 0.
    script.Tick(100);
    EXPECT_EQ(box.GetScrollOffset().x, 10.0);
    EXPECT_EQ(box.GetSelectionStart(), 0);
    EXPECT_EQ(box.GetSelectionLength(), 14) << "the letter under the pointer after the scroll";
    // Another second would reach 110, but the offset stops at 51 and the inertia ends. The
    // selection runs to the end, 20.
    script.Tick(1000);
    EXPECT_EQ(box.GetScrollOffset().x, 51.0);
    EXPECT_FALSE(box.IsInertiaActive(0)) << "stopped at the end";
    EXPECT_EQ(box.GetSelectionLength(), 20);
    EXPECT_EQ(box.GetCaret(), 20);

    // Past the left edge it scrolls back and stops at 0.
    script.Move({15, 20});
    ASSERT_TRUE(box.IsInertiaActive(0));
    EXPECT_EQ(box.GetInertiaVelocity(0), -90.0) << "(5 - 24 + 1) x 5";
    script.Tick(1000);
    EXPECT_EQ(box.GetScrollOffset().x, 0.0);
    EXPECT_FALSE(box.IsInertiaActive(0)) << "stopped at the start";
    EXPECT_EQ(box.GetCaret(), 0);
    EXPECT_EQ(box.GetSelectionLength(), 0);
    script.Release(1, {15, 20});
}

// The edit menu comes from the framework's string table; its items are enabled by what the
// clipboard edits can do now, asked through the box's menu item updater as a popup asks.
const char* const kEditStrings = R"(
  <StringTable ID="Framework">
    <String ID="EDIT_CUT"><Locale LCID="0x0009">Cut</Locale></String>
    <String ID="EDIT_COPY"><Locale LCID="0x0009">Copy</Locale></String>
    <String ID="EDIT_PASTE"><Locale LCID="0x0009">Paste</Locale></String>
    <String ID="EDIT_DELETE"><Locale LCID="0x0009">Delete</Locale></String>
  </StringTable>
)";

TEST(TextBoxContextMenu, TheFourEditItemsEnabledByWhatTheClipboardCanDo)
{
    // A plain TEST builds its own harness, renderer and clipboard. The harness is constructed
    // first, so it is destroyed last.
    WindowHarness harness(kTree, kEditStrings, Looks());
    const ScopedRenderApp measuring{RCPtr<LMeasurementRenderer>(new FakeMeasurementRenderer(7.0f))};
    harness.Factory().RegisterControlClass(WString(u"Framework.TextBox"), &LTextBox::Create);
    ASSERT_TRUE(harness.SetRoot(u"top"));
    auto& box = dynamic_cast<LTextBox&>(*harness.Find("box"));
    FakeClipboard clipboard;
    clipboard.focus = &box;
    box.SetFocus(true);

    // The items come in a fixed order, cut, copy, paste, delete, and the labels and request ids
    // are checked by position.
    const ConstRCPtr<LMenuDescriptor> menu = box.GetContextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetItemCount(), 4u);
    const char* const labels[] = {"Cut", "Copy", "Paste", "Delete"};
    const char* const nids[] = {"NID_EDIT_CUT_REQ", "NID_EDIT_COPY_REQ", "NID_EDIT_PASTE_REQ", "NID_EDIT_DELETE_REQ"};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Narrow(menu->GetItem(i)->Label), labels[i]);
        EXPECT_EQ(Narrow(menu->GetItem(i)->NotificationId), nids[i]);
    }

    struct Case
    {
        const char* what;
        bool selection;
        const char16_t* clipboardText;
        bool readOnly;
        bool cut, copy, paste, del;
    };
    const Case cases[] = {
        {"nothing selected, nothing to paste", false, u"", false, false, false, false, false},
        {"nothing selected, text to paste", false, u"xy", false, false, false, true, false},
        {"a selection and text to paste", true, u"xy", false, true, true, true, true},
        {"read-only: only copy", true, u"xy", true, false, true, false, false},
    };
    // One updater answers for all four items, as a popup asks it.
    const RCPtr<LMenuItemUpdater> updater = box.GetMenuItemUpdater();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Read-only and the text are set again in each case. A case without a selection starts
        // from SetText's state, with no SetSelection after it.
        box.SetReadOnly(c.readOnly);
        box.SetText(WString(u"hello"));
        if (c.selection)
            box.SetSelection(1, 2);
        clipboard.text = WString(c.clipboardText);
        const bool expected[] = {c.cut, c.copy, c.paste, c.del};
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            LMenuItemState state;
            ASSERT_EQ(menu->GetItemState(i, state), QK_OK);
            // Enabled is seeded with the opposite of the expected value, so the check only passes
            // if the updater writes it.
            state.Enabled = !expected[i];
            EXPECT_EQ(updater->IsCommandEnabled(menu.Get(), i, menu->GetItem(i)->NotificationId, state), 0);
            EXPECT_EQ(state.Enabled, expected[i]) << labels[i];
            EXPECT_EQ(Narrow(state.Label), labels[i]) << "the label is left as it was";
        }
    }
    // Clearing the root control before releasing the manager tears the controls down while the
    // notification centre still exists.
    harness.Root()->SetRootControl(RCPtr<LControl>());
    LNotificationCenterManager::ReleaseInstance();
}

// Paste in the context menu against Ctrl+V, on the same box in the same state, through the
// application's clipboard over a desktop clipboard that another program may fill: a right
// click opens the menu, the hot key posts the paste request that the clipboard runs in the
// next idle pass.
const std::string kPasteTree = std::string(R"(<Skin Name="s">
  <SubControl Class="Test.Probe" Name="top" XSizeAbs="400" YSizeAbs="300" TabStop="-1"><Skin Name="k0" LookList="plain"/>
    <SubControl Class="Framework.TextBox" Name="box" XPositionAbs="10" YPositionAbs="10" XSizeAbs="100" YSizeAbs="20" TabStop="1"><Skin Name="k1" LookList="box"/></SubControl>
    <SubControl Class="Framework.TextBox" Name="holder" XPositionAbs="10" YPositionAbs="40" XSizeAbs="100" YSizeAbs="20" TabStop="2"><Skin Name="k2" LookList="box"/></SubControl>
  </SubControl>
  )") + TestSupport::PopupMenuXml("contextMenu") + R"(
</Skin>)";

// Adds look lists named menu and rows, with four and fourteen plain looks. rfind puts them just
// before the closing LookLists tag, inside the element.
std::string PasteLooks()
{
    std::string looks = Looks();
    std::string lists = R"(<LookList Name="menu" NumLooks="4">)";
    for (int i = 0; i < 4; ++i)
        lists += "<Look Name=\"plain\" Index=\"" + std::to_string(i) + "\"/>";
    lists += R"(</LookList><LookList Name="rows" NumLooks="14">)";
    for (int i = 0; i < 14; ++i)
        lists += "<Look Name=\"plain\" Index=\"" + std::to_string(i) + "\"/>";
    lists += "</LookList>";
    looks.insert(looks.rfind("</LookLists>"), lists);
    return looks;
}

// The desktop's clipboard: text, nothing, another program's object that is no text, or one
// of this program's own that only it can read.
class DesktopClipboard final : public ISystemClipboard
{
public:
    // Change increases this for every change, so two reads differ after any change, even one that
    // keeps the same text.
    std::uint32_t GetSequenceNumber() override { return sequence; }
    bool HasText() override { return hasText; }
    bool HasPrivateObject() override { return privateObject; }
    // Always succeeds and returns whatever text holds, even when hasText is false.
    bool GetText(WString& out) override
    {
        out = text;
        return true;
    }
    QKRESULT SetText(const WString& value) override
    {
        Change(true, value.GetString(), false);
        return QK_OK;
    }
    QKRESULT SetPrivateObject() override
    {
        Change(false, u"", true);
        return QK_OK;
    }
    // Each call replaces all three states at once. SetText marks text that is not this program's
    // own; SetPrivateObject marks an object with no text.
    void Change(bool isText, const char16_t* value, bool ours)
    {
        ++sequence;
        hasText = isText;
        text = WString(value);
        privateObject = ours;
    }

    std::uint32_t sequence = 1;
    bool hasText = false;
    bool privateObject = false;
    WString text;
};

// What Prepare puts on the desktop clipboard before each row.
enum class Held
{
    Nothing,
    Text,
    OtherObject,
    OwnObject,
};

struct PasteRow
{
    const char* what;
    Held held;
    const char16_t* clipboard;
    std::int32_t selectionStart, selectionLength;
    std::int32_t maxLength;
    const char16_t* allowed; // the filter's allowed characters; empty for none
    bool readOnly, disabled;
    // Another box keeps the focus: its text is refused, so the focus cannot leave it.
    bool focusHeldElsewhere;
    const char16_t* pasted; // the box's text after Ctrl+V; null when nothing is pasted
};

// gtest prints a parameter through PrintTo, so a failing row is shown by its what text.
void PrintTo(const PasteRow& row, std::ostream* out)
{
    *out << row.what;
}

// Worked rows: selecting "b" in "abc" and pasting "xy" gives "axyc". The filter "abc" keeps only
// "a" of "xay", giving "abca". With a limit of 5, "abc" + "xy" fits exactly, while "xyz" would
// make 6 and nothing is pasted. With a limit of 3, selecting "ab" leaves room for "xy", giving
// "xyc".
const PasteRow kPasteRows[] = {
    {"an empty clipboard", Held::Nothing, u"", 0, 0, 0, u"", false, false, false, nullptr},
    {"text, nothing selected", Held::Text, u"xy", 0, 0, 0, u"", false, false, false, u"abcxy"},
    {"text over a selection", Held::Text, u"xy", 1, 1, 0, u"", false, false, false, u"axyc"},
    {"another program's object that is no text", Held::OtherObject, u"", 0, 0, 0, u"", false, false, false, nullptr},
    {"an object of this program that is no text", Held::OwnObject, u"", 1, 1, 0, u"", false, false, false, nullptr},
    {"text the filter refuses entirely", Held::Text, u"xy", 0, 0, 0, u"abc", false, false, false, nullptr},
    {"text the filter lets partly through", Held::Text, u"xay", 0, 0, 0, u"abc", false, false, false, u"abca"},
    {"only line breaks and tabs", Held::Text, u"\r\n\t", 0, 0, 0, u"", false, false, false, nullptr},
    {"text that fits the maximum length exactly", Held::Text, u"xy", 0, 0, 5, u"", false, false, false, u"abcxy"},
    {"text longer than the room left", Held::Text, u"xyz", 0, 0, 5, u"", false, false, false, nullptr},
    {"a full box", Held::Text, u"x", 0, 0, 3, u"", false, false, false, nullptr},
    {"a full box with a selection that makes room", Held::Text, u"xy", 0, 2, 3, u"", false, false, false, u"xyc"},
    {"a read-only box", Held::Text, u"xy", 0, 0, 0, u"", true, false, false, nullptr},
    {"a read-only box with a selection", Held::Text, u"xy", 1, 1, 0, u"", true, false, false, nullptr},
    {"a disabled box", Held::Text, u"xy", 0, 0, 0, u"", false, true, false, nullptr},
    {"the focus held by another box that could paste", Held::Text, u"xy", 0, 0, 0, u"", false, false, true, nullptr},
};

class TextBoxPasteTest : public ::testing::TestWithParam<PasteRow>
{
protected:
    TextBoxPasteTest() : harness(kPasteTree, kEditStrings, PasteLooks()) {}
    void SetUp() override
    {
        // The tree needs the menu classes for the popup in kPasteTree.
        RegisterMenuClasses(harness.Factory());
        ASSERT_TRUE(harness.SetRoot(u"top"));
        // The application treats this window as the active root window.
        harness.App().activeRootWindow = harness.Root().Get();
        // The application clipboard wraps system and must initialise before it becomes the
        // controls' clipboard.
        ASSERT_EQ(clipboard->Initialize(), QK_OK);
        LControlClipboard::SetClipboard(clipboard.Get());
        // The hot key posts the request to the default centre, as the application's does
        // (the test application answers no hot key of its own, the window's are asked first).
        const RCPtr<LNotificationReceiver> posting = GetDefaultNotificationCenter()->GetPostingReceiver();
        // Ctrl+V on the window posts NID_EDIT_PASTE_REQ rather than sending it, so nothing is
        // pasted until the next idle pass, which PressCtrlV runs with a tick.
        ASSERT_EQ(harness.Root()->GetWindowHotKeys()->AddBinding(KeyCode::Parse(WString(u"Ctrl+VKEY_V")),
                                                                 WString(u"NID_EDIT_PASTE_REQ"), posting),
                  QK_OK);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The controls' clipboard is cleared while the
        // LClipboard member, which points at system, still exists.
        if (refusal)
            refusal->UnsubscribeAll();
        LControlClipboard::SetClipboard(nullptr);
        harness.App().activeRootWindow = nullptr;
        harness.Root()->SetRootControl(RCPtr<LControl>());
        LNotificationCenterManager::ReleaseInstance();
    }

    LTextBox& Box() { return dynamic_cast<LTextBox&>(*harness.Find("box")); }
    // The box holds "abc", focused, in the row's state, and the clipboard the row's object.
    void Prepare(const PasteRow& row)
    {
        // The test calls this twice, before the menu and before Ctrl+V. Enabling first lets the
        // box take the focus whatever the last row or call left.
        LTextBox& box = Box();
        box.SetEnabled(true);
        box.SetFocus(true);
        box.SetText(WString(u"abc"));
        box.SetMaxLength(row.maxLength);
        box.AllowedCharacters(WString(row.allowed));
        // Allow mode with an empty filter keeps every character, as the plain text rows paste in
        // full.
        box.AllowedCharactersMode(true);
        box.SetReadOnly(row.readOnly);
        // The inclusive end again: start 1, length 1 selects just "b". Without a selection the
        // caret goes to the end of "abc".
        if (row.selectionLength > 0)
            box.SetSelection(row.selectionStart, row.selectionStart + row.selectionLength - 1);
        else
            box.MoveCaret(3, true);
        switch (row.held)
        {
        case Held::Nothing:
            // Nothing and OtherObject set the same three fields, and both increase the sequence.
            system.Change(false, u"", false);
            break;
        case Held::Text:
            system.Change(true, row.clipboard, false);
            break;
        case Held::OtherObject:
            system.Change(false, u"", false);
            break;
        case Held::OwnObject:
            // This goes through the application clipboard with an object that is no text. That
            // differs from setting the desktop clipboard's fields directly.
            ASSERT_EQ(clipboard->SetText(ConstRCPtr<LRefCountedObject>(new LHolder<int>())), QK_OK);
            break;
        }
        if (row.disabled)
            box.SetEnabled(false);
        // Only the first call builds this. On the second call the box's SetFocus above is refused
        // by holder's validation, so holder keeps the focus.
        if (row.focusHeldElsewhere && !refusal)
        {
            LTextBox& holder = dynamic_cast<LTextBox&>(*harness.Find("holder"));
            holder.SetFocus(true);
            holder.SetText(WString(u"12"));
            refusal = Recorder::Create("holder", log);
            refusal->actOnce = false;
            refusal->action = [](Recorder&, const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification)
            {
                const auto* argument = notification->GetArgument().Get();
                // Other notifications without validation parameters pass through untouched; only a
                // validation is refused.
                if (auto* params = dynamic_cast<LTextValidationParams*>(const_cast<LRefCountedObject*>(argument)))
                    params->Valid = false;
            };
            refusal->Subscribe(ConstRCPtr<LNotificationDistributor>(&holder), u"NID_TEXTBOX_VALIDATING");
        }
    }
    // Whether the context menu a right click opens on the box offers Paste; false when it
    // opens none.
    bool MenuOffersPaste()
    {
        // The right click at (50, 20) lies inside the box, at (10, 10) and 100 wide.
        script.Move({50, 20}).Press(LMouseButtonParam::kRight, {50, 20}).Release(LMouseButtonParam::kRight, {50, 20});
        // The popup is looked up as the box's child named contextMenu; without one, or while it is
        // hidden, the menu offers nothing.
        const RCPtr<LPopupMenu> popup(dynamic_cast<LPopupMenu*>(Box().FindChild(WString(u"contextMenu")).Get()));
        if (!popup || !popup->IsVisible(false))
            return false;
        const ConstRCPtr<LMenuDescriptor> menu = popup->GetMenuDescriptor();
        // Item 2 is Paste in the context menu's order, as the request id check confirms.
        const LMenuItemDescriptor* paste = menu ? menu->GetItem(2) : nullptr;
        EXPECT_TRUE(paste && Narrow(paste->NotificationId) == "NID_EDIT_PASTE_REQ");
        const bool enabled = paste && paste->Enabled;
        script.Key(0x1B);
        return enabled;
    }
    // Ctrl+V, then the idle pass that runs the request.
    void PressCtrlV()
    {
        script.Key('V', 1);
        script.Tick();
    }

    WindowHarness harness;
    ScopedRenderApp measuring{RCPtr<LMeasurementRenderer>(new FakeMeasurementRenderer(7.0f))};
    EventScript script{harness};
    DesktopClipboard system;
    RCPtr<LClipboard> clipboard{new LClipboard(&system)};
    std::vector<std::string> log;
    RCPtr<Recorder> refusal;
};

TEST_P(TextBoxPasteTest, PasteInTheMenuIsOfferedExactlyWhenCtrlVPastes)
{
    const PasteRow& row = GetParam();
    Prepare(row);
    const bool offered = MenuOffersPaste();
    Prepare(row);
    PressCtrlV();
    const std::string after = Narrow(Box().GetText());
    // Every pasting row changes the text away from "abc", so this comparison tells whether
    // anything was pasted.
    const bool pasted = after != "abc";
    EXPECT_EQ(offered, pasted) << "the menu and Ctrl+V disagree; after Ctrl+V: " << after;
    EXPECT_EQ(pasted, row.pasted != nullptr);
    EXPECT_EQ(after, Narrow(WString(row.pasted ? row.pasted : u"abc")));
    if (row.focusHeldElsewhere)
    {
        // The paste request goes to the control with the focus. holder takes the text, and the box
        // keeps "abc".
        EXPECT_NE(Narrow(harness.Find("holder")->GetText()), "12") << "Ctrl+V went to the box with the focus";
    }
}

// Test names may hold only letters, digits and underscores, so everything else is dropped from
// what: "a full box" becomes "afullbox".
INSTANTIATE_TEST_SUITE_P(Rows, TextBoxPasteTest, ::testing::ValuesIn(kPasteRows),
                         [](const ::testing::TestParamInfo<PasteRow>& info)
                         {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(TextBoxTest, WithoutTheFrameworkStringTableThereIsNoMenu)
{
    // The fixture loads only kStrings, which has no Framework table with EDIT_CUT and the rest, so
    // there is no menu.
    EXPECT_FALSE(Box().GetContextMenu());
}

// A focused box with "ba" selected in "Velocity curve", drawn by the software renderer with
// real fonts: a blue frame when focused, the selection highlight behind the selected letters,
// the caret after them. Client parts of all shown looks are drawn before their non-client
// parts, so the highlight is a non-client part, to lie over the focused look's white.
const char* const kPictureTree = R"(<Skin Name="s">
  <SubControl Class="Test.Probe" Name="top" XSizeAbs="220" YSizeAbs="40" TabStop="-1"><Skin Name="t" LookList="back"/>
    <SubControl Class="Framework.TextBox" Name="box" XPositionAbs="10" YPositionAbs="8" XSizeAbs="200" YSizeAbs="24" TabStop="1" FontName="DejaVu Sans" FontSize="10" FontInheritsFromParent="False"><Skin Name="b" LookList="box"/></SubControl>
  </SubControl>
</Skin>)";

// Indices 3 and 4 draw the focused look and 10 and 11 the selection look; every other index draws
// the normal look.
std::string PictureLooks()
{
    const char* const lookOfIndex[14] = {"normal", "normal", "normal", "focused", "focused", "normal", "normal",
                                         "normal", "normal", "normal", "selection", "selection", "normal", "normal"};
    std::string list;
    for (int i = 0; i < 14; ++i)
        list += std::string("<Look Name=\"") + lookOfIndex[i] + "\" Index=\"" + std::to_string(i) + "\"/>";
    const std::string text = R"(<TextProperties TextLeftRel="0" TextLeftAbs="4" TextRightRel="1" TextRightAbs="-4" TextHAlign="0"
        TextTopRel="0" TextTopAbs="4" TextBottomRel="1" TextBottomAbs="-4" TextVAlign="0.5" TextForegroundPart="ink"/>)";
    return R"(
  <Colorizers><Colorizer Name="back" ColorType="SolidFill" Color="FFE8E8E8"/>
    <Colorizer Name="white" ColorType="SolidFill" Color="FFFFFFFF"/>
    <Colorizer Name="grey" ColorType="SolidFill" Color="FF808080"/>
    <Colorizer Name="blue" ColorType="SolidFill" Color="FF3070C0"/>
    <Colorizer Name="highlight" ColorType="SolidFill" Color="FFB8D0F0"/>
    <Colorizer Name="ink" ColorType="SolidFill" Color="FF000000"/></Colorizers>
  <Parts><Part Name="back" Width="1" Height="1" ResizeType="Stretch" ColorizerName="back"/>
    <Part Name="white" Width="1" Height="1" ResizeType="Stretch" ColorizerName="white"/>
    <Part Name="grey" Width="1" Height="1" ResizeType="Stretch" ColorizerName="grey"/>
    <Part Name="blue" Width="1" Height="1" ResizeType="Stretch" ColorizerName="blue"/>
    <Part Name="highlight" Width="1" Height="1" ResizeType="Stretch" ColorizerName="highlight"/>
    <Part Name="ink" Width="1" Height="1" ResizeType="Stretch" ColorizerName="ink"/></Parts>
  <Looks>
    <Look Name="back"><ClientPart Name="back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="normal"><ClientPart Name="grey" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
      <NonClientParts><NonClientPart Name="white" OffsetLeft="1" OffsetTop="1" OffsetRight="-1" OffsetBottom="-1"/></NonClientParts>)" +
           text + R"(</Look>
    <Look Name="focused"><ClientPart Name="blue" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
      <NonClientParts><NonClientPart Name="white" OffsetLeft="2" OffsetTop="2" OffsetRight="-2" OffsetBottom="-2"/></NonClientParts>)" +
           text + R"(</Look>
    <Look Name="selection"><NonClientParts><NonClientPart Name="highlight" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></NonClientParts>)" +
           text + R"(</Look>
  </Looks>
  <LookLists><LookList Name="back" NumLooks="1"><Look Name="back" Index="0"/></LookList>
    <LookList Name="box" NumLooks="14">)" +
           list + "</LookList></LookLists>";
}

TEST(TextBoxPicture, AFocusedBoxWithASelection)
{
    WindowHarness harness(kPictureTree, std::string(), PictureLooks());
    // Real measurements, so that the caret and the highlight sit where the glyphs are drawn.
    const ScopedRenderApp measuring;
    harness.Factory().RegisterControlClass(WString(u"Framework.TextBox"), &LTextBox::Create);
    // The window is built here on its own renderer and host, not the harness's.
    const RCPtr<LRenderer> renderer = LRenderer::Create(1, 0);
    RecordingWindowHost host;
    host.clientRect = {0, 0, 220, 40};
    const auto window = LRootWindow::Create(renderer, &host);
    ASSERT_EQ(window->SetRootControl(WString(u"top")), QK_OK);
    auto& box = dynamic_cast<LTextBox&>(*window->GetRootControl()->FindChild(WString(u"box")));
    box.SetFocus(true);
    box.SetText(WString(u"Velocity curve"));
    box.MoveCaret(2, false);
    // The inclusive end selects characters 2 and 3. The caret is then moved to 4, and the
    // selection is still set.
    box.SetSelection(2, 3);
    box.MoveCaret(4, false);
    ASSERT_TRUE(box.HasFocus());
    ASSERT_TRUE(box.IsCaretVisible());
    // Index 3 is focused without hover; no pointer has moved over the box.
    EXPECT_EQ(box.GetCurrentLookIndex(), 3);

    RCPtr<LRenderContextInfo> context;
    const IDrawingSurface& surface = PaintOffscreen(*window, *renderer, {0, 0, 220, 40}, context);
    // (10, 8) is the box's top-left corner in the window. The focused look's white part is inset
    // by 2, so the corner shows the blue client part.
    EXPECT_EQ(surface.GetPixel(10, 8), 0xFF3070C0u) << "focus frame";
    EXPECT_EQ(surface.GetPixel(3, 3), 0xFFE8E8E8u) << "background";
    // The highlight's first column sits where the third letter starts.
    const RectD caret = box.GetCaretRect();
    // A row inside the caret's height, in window coordinates (the box top is 8), that crosses the
    // highlight.
    const std::int32_t highlightTop = static_cast<std::int32_t>(caret.y + 1.5) + 8;
    bool highlighted = false;
    for (std::int32_t x = 20; x < 60 && !highlighted; ++x)
        highlighted = surface.GetPixel(x, highlightTop) == 0xFFB8D0F0u;
    EXPECT_TRUE(highlighted);
    // A point two pixels below the caret's top, in window coordinates.
    EXPECT_EQ(surface.GetPixel(10 + static_cast<std::int32_t>(caret.x), 8 + static_cast<std::int32_t>(caret.y + 2.0)),
              0xFF000000u)
        << "the caret, black over a light look";

    EXPECT_TRUE(SavePicture(surface, "text-box-selection.png"));
    // The host and the controls are detached before the notification centre manager is released.
    window->SetHost(nullptr);
    window->SetRootControl(RCPtr<LControl>());
    LNotificationCenterManager::ReleaseInstance();
}

} // namespace
} // namespace QK
