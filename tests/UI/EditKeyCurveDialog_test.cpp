// The key-curve dialog from the shipped skin: the message bytes, the ranges that keep the
// times in order, the settings written after every change, SEND DEFAULTS, stored sets that
// cannot be shown, the result boxes and the skin children it cannot do without.
#include "UI/EditKeyCurveDialog.h"

#include "QKFramework/Controls/Graph.h"
#include "QKFramework/Controls/Label.h"
#include "QKFramework/Controls/NumericUpDown.h"
#include "QKFramework/Controls/TextBox.h"
#include "QKFramework/Utilities/Storage/IniFileManager.h"
#include "UI/SkinNames.h"

#include "tests/support/Editor/DialogWindow.h"
#include "tests/support/Editor/EditorTestApp.h"
#include "tests/support/Editor/RenamedChild.h"
#include "tests/support/Editor/ScriptedMidiManager.h"
#include "tests/support/Recorder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/UI/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;
using Bytes = std::vector<std::uint8_t>;
using Tenths = std::array<std::int32_t, 5>;

// Checks the key-curve dialog built from the shipped editor resources, running against a fake
// window system and a scripted MIDI manager that records each sent message and answers with a
// chosen result. BuildCurveMessage is tested on its own. The fixture then opens the dialog with
// CreateDialog and drives its five up-downs, either by fractions of their ranges or by typed text.
// Results are read back through the shown values, a separate reader over UserSettings.ini, the
// recorded messages and the fake system's message boxes. kDefaultMessage is the message for times
// 96.0, 20.0, 8.0, 2.8 and balance 0.9, as the first message case checks.
const Bytes kDefaultMessage{0xF0, 0x47, 0x7F, 0x50, 0x13, 0x09, 0x07, 0x40,
                            0x01, 0x48, 0x00, 0x50, 0x00, 0x1C, 0x09, 0xF7};

// Turns the dialog's signed-char message into unsigned bytes so it can be compared with byte
// literals.
Bytes ToBytes(const Array<signed char>& message)
{
    Bytes bytes;
    for (std::uint32_t i = 0; i < message.GetCount(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(*message.GetAt(i)));
    return bytes;
}

TEST(KeyCurveMessageTest, TimesGoOutInTenthsAsSevenBitPairsAndTheBalanceAsOneByte)
{
    // Each case gives the four times, the balance, an offset into the message and the bytes
    // expected from that offset. Only that slice is compared, so each case checks one field.
    const struct
    {
        std::array<double, 4> times;
        double balance;
        std::size_t at;
        Bytes expected;
    } cases[] = {
        {{96.0, 20.0, 8.0, 2.8}, 0.9, 0, kDefaultMessage},
        {{255.0, 20.0, 8.0, 2.8}, 0.9, 6, {0x13, 0x76}},
        {{96.0, 20.0, 8.0, 2.8}, 2.0, 14, {0x14, 0xF7}},
        {{96.0, 20.0, 8.0, 2.8}, 0.5, 14, {0x05, 0xF7}},
        // 16.0 set in the range 2.9..19.9 reads back a hair below 16.0; it is still 160.
        {{96.0, 20.0, 2.9 + (19.9 - 2.9) * ((16.0 - 2.9) / (19.9 - 2.9)), 2.8}, 0.9, 10, {0x01, 0x20}},
        {{96.0, 20.0, 15.999999999999998, 2.8}, 0.9, 10, {0x01, 0x20}},
        {{96.04999, 20.05, 8.0, 1.0}, 1.0, 6, {0x07, 0x40, 0x01, 0x49, 0x00, 0x50, 0x00, 0x0A, 0x0A, 0xF7}},
    };
    // Traced from the cases: V1 255.0 is 2550 tenths, which sends 2550 >> 7 = 0x13 and 2550 & 0x7F
    // = 0x76 at offset 6. V3 16.0 is 160, sent as 0x01, 0x20 at offset 10. Balance 2.0 is the
    // single byte 0x14 at offset 14. The last case shows rounding to the nearest tenth: 96.04999
    // gives 960 and 20.05 gives 201.
    for (const auto& c : cases)
    {
        const Bytes message = ToBytes(LEditKeyCurveDlg::BuildCurveMessage(c.times, c.balance));
        // Every message is 16 bytes whatever the values, so the slices below never run past the
        // end.
        ASSERT_EQ(message.size(), 16u);
        EXPECT_EQ(Bytes(message.begin() + static_cast<std::ptrdiff_t>(c.at),
                        message.begin() + static_cast<std::ptrdiff_t>(c.at + c.expected.size())),
                  c.expected)
            << "V1 " << c.times[0] << ", V3 " << c.times[2] << ", balance " << c.balance;
    }
}

class KeyCurveDialogTest : public ::testing::Test
{
protected:
    // Fails the whole test early if the editor resources did not load, since every dialog is built
    // from them.
    void SetUp() override
    {
        ASSERT_TRUE(factory);
        app = RCPtr<EditorTestApp>(new EditorTestApp(factory, system));
        // Sends from the dialog go through the scripted manager, which is how the tests read
        // midi->sent and set midi->sendAnswer.
        app->makeMidiManager = [this] { return RCPtr<LMidiManager>(midi.Get()); };
        ASSERT_GE(app->RunApplicationStartup(), 0);
    }
    void TearDown() override
    {
        if (recorder)
            recorder->UnsubscribeAll();
        if (app)
            app->Shutdown();
    }

    IIniFileManager& Settings() { return *app->GetIniFileManager(); }
    // Writes five tenths through the application's own settings manager under kSettingsKeys, in
    // V1..V4 then balance order, so the next opened dialog reads them.
    void Store(const Tenths& tenths)
    {
        for (std::size_t i = 0; i < 5; ++i)
            ASSERT_EQ(Settings().SetInteger(app->GetSettings(1), WString(LEditKeyCurveDlg::kSettingsKeys[i]),
                                            tenths[i]),
                      QK_OK);
    }
    // What the settings file on disk holds, read by a manager of its own.
    Tenths Saved()
    {
        // A separate manager reads the file, so the result reflects what reached disk rather than
        // what the application's manager holds in memory.
        const RCPtr<LIniFileManager> reader = LIniFileManager::Create();
        IniFileHandle file = 0;
        const WString path = app->GetFolder(3) + WString(u"/UserSettings.ini");
        EXPECT_EQ(reader->OpenFile(path, app->GetVersionString(), app->GetProductName(), file), QK_OK);
        // Any key not in the file stays -1, so all five at -1 means nothing was ever written.
        Tenths tenths{-1, -1, -1, -1, -1};
        for (std::size_t i = 0; i < 5; ++i)
            reader->GetInteger(file, WString(LEditKeyCurveDlg::kSettingsKeys[i]), -1, tenths[i]);
        reader->CloseFile(file, false);
        return tenths;
    }
    RCPtr<LEditKeyCurveDlg> Open() { return CreateDialog<LEditKeyCurveDlg>(*app, u"dialogEditKeyCurve"); }
    static Tenths Shown(const LEditKeyCurveDlg& dialog)
    {
        Tenths tenths{};
        // Converts each shown value to integer tenths, which avoids comparing doubles such as a
        // 16.0 that reads back just below 16.0.
        for (std::size_t i = 0; i < 5; ++i)
            tenths[i] = LEditKeyCurveDlg::ToTenths(dialog.GetShownValue(i));
        return tenths;
    }
    static void Set(LEditKeyCurveDlg& dialog, std::size_t index, double value)
    {
        LNumericUpDown& upDown = *dialog.GetUpDown(index);
        // SetValue takes a fraction of the up-down's current range. The value is therefore mapped
        // into the range and back, and a value outside the range ends up clamped, as the V4 = 50.0
        // step shows.
        upDown.SetValue(upDown.ValueToFraction(value));
    }
    static std::pair<double, double> Range(const LEditKeyCurveDlg& dialog, std::size_t index)
    {
        const LNumericUpDown& upDown = *dialog.GetUpDown(index);
        return {upDown.GetRangeMinimum(), upDown.GetRangeMaximum()};
    }
    static LGraph& Graph(const LEditKeyCurveDlg& dialog)
    {
        // A reference dynamic_cast throws std::bad_cast instead of returning null if the child is
        // not a graph.
        return dynamic_cast<LGraph&>(*dialog.FindChild(WString(u"graph")));
    }

    // Members are built in declaration order, so the temporary home and the DPI variable are in
    // place before LoadEditorResources runs and before the app is made in SetUp.
    TemporaryHome home;
    ScopedEnvironment dpi{"VEDIDU_DPI", "96"};
    FakeWindowSystem system;
    RCPtr<LControlFactory> factory = LoadEditorResources();
    RCPtr<ScriptedMidiManager> midi = ScriptedMidiManager::Create();
    RCPtr<EditorTestApp> app;
    std::vector<std::string> log;
    RCPtr<Recorder> recorder;
};

void ExpectRange(const std::pair<double, double>& range, double minimum, double maximum, const char* what)
{
    // A tolerance of 1e-9 absorbs the error from adding or subtracting a tenth from a neighbour's
    // value.
    EXPECT_NEAR(range.first, minimum, 1e-9) << what;
    EXPECT_NEAR(range.second, maximum, 1e-9) << what;
}

TEST_F(KeyCurveDialogTest, OpensWithTheDefaultsTheirRangesAndPointsAndSendsNothing)
{
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Narrow(dialog->GetText()), "Edit Keybed Curve") << "the caption of its window";
    // The defaults in tenths: V1 960, V2 200, V3 80, V4 28 and balance 9.
    EXPECT_EQ(Shown(*dialog), (Tenths{960, 200, 80, 28, 9}));
    // Each time's range stops a tenth short of its neighbours. V1's minimum 20.1 is V2's 20.0 plus
    // 0.1, V2's 8.1..95.9 lies between V3 and V1, and V4's maximum 7.9 is V3's 8.0 minus 0.1.
    ExpectRange(Range(*dialog, 0), 20.1, 255.0, "V1");
    ExpectRange(Range(*dialog, 1), 8.1, 95.9, "V2");
    ExpectRange(Range(*dialog, 2), 2.9, 19.9, "V3");
    ExpectRange(Range(*dialog, 3), 1.0, 7.9, "V4");
    ExpectRange(Range(*dialog, 4), 0.5, 2.0, "balance");
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(dialog->GetUpDown(i)->GetDecimalPlaces(), 1);
        EXPECT_DOUBLE_EQ(dialog->GetUpDown(i)->Step, 0.1);
    }
    EXPECT_EQ(Narrow(dialog->GetUpDown(0)->GetTextBox()->GetText()), "96.0");

    LGraph& graph = Graph(*dialog);
    ASSERT_EQ(graph.GetPointCount(), 4u);
    EXPECT_TRUE(graph.GetDrawCurve());
    EXPECT_FLOAT_EQ(graph.GetLineWidth(), 2.0f);
    EXPECT_TRUE(midi->sent.empty());
    EXPECT_TRUE(system.messages.empty());
    // All -1 shows that opening, without any change, writes none of the five settings to disk.
    EXPECT_EQ(Saved(), (Tenths{-1, -1, -1, -1, -1})) << "opening writes nothing";

    ASSERT_TRUE(ClickChild(*dialog, u"buttonClose"));
    // Closing gives result 0.
    EXPECT_EQ(dialog->GetResult(), 0u);
    EXPECT_TRUE(midi->sent.empty()) << "closing sends nothing";
}

TEST_F(KeyCurveDialogTest, EveryChangeRecomputesTheRangesAndWritesAllFiveSettings)
{
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    const ConstRCPtr<LControl> firstPoint = Graph(*dialog).GetPointControl(0);
    // Bounds are copied here so the balance change below can be shown to leave point 3 in place.
    const RectD pointBefore = Graph(*dialog).GetPointControl(3)->GetBounds();

    // A balance change moves no point, keeps V4's range and saves all five.
    Set(*dialog, 4, 1.5);
    ExpectRange(Range(*dialog, 3), 1.0, 7.9, "V4 after the first change");
    // Only the balance changed, yet all five keys are now on disk with the defaults for the
    // others.
    EXPECT_EQ(Saved(), (Tenths{960, 200, 80, 28, 15}));
    EXPECT_EQ(Graph(*dialog).GetPointControl(3)->GetBounds(), pointBefore);

    // 16.0 in V3's range 2.9..19.9 is stored as 160, not 159, and the neighbours' ranges follow.
    Set(*dialog, 2, 16.0);
    EXPECT_EQ(Saved(), (Tenths{960, 200, 160, 28, 15}));
    // After V3 moves to 16.0, V2's minimum becomes 16.0 + 0.1 and V4's maximum becomes 16.0 - 0.1.
    ExpectRange(Range(*dialog, 1), 16.1, 95.9, "V2 above the new V3");
    ExpectRange(Range(*dialog, 3), 1.0, 15.9, "V4 below the new V3");
    EXPECT_EQ(Shown(*dialog), (Tenths{960, 200, 160, 28, 15})) << "the others keep their values";

    ASSERT_TRUE(ClickChild(*dialog, u"buttonSend"));
    ASSERT_EQ(midi->sent.size(), 1u);
    // Bytes 10 and 11 carry V3 as 160 (0x01, 0x20), and byte 14 carries balance 1.5 as 15 (0x0F).
    EXPECT_EQ(midi->sent[0][10], 0x01);
    EXPECT_EQ(midi->sent[0][11], 0x20);
    EXPECT_EQ(midi->sent[0][14], 0x0F);

    // The user cannot push a time past its neighbour.
    Set(*dialog, 3, 50.0);
    // 50.0 is mapped into V4's range, which now ends at 15.9, so it is clamped to 159 tenths both
    // on screen and on disk.
    EXPECT_EQ(Shown(*dialog)[3], 159);
    EXPECT_EQ(Saved()[3], 159);
    EXPECT_EQ(Graph(*dialog).GetPointControl(0).Get(), firstPoint.Get())
        << "points are moved, not made again";
}

// Neighbours a tenth apart, typed in or stored, at several heights: what the dialog shows is
// what it stores, shows again when it is opened again and sends, at both scales. Typing one
// tenth below V3 into V4 as the first change keeps what was typed; typing V3 itself is held
// a tenth below it.
TEST_F(KeyCurveDialogTest, NeighboursATenthApartAreKeptShownAgainAndSentAsShown)
{
    struct Typed
    {
        std::size_t index;
        const char16_t* text;
    };
    const struct
    {
        Tenths stored;
        std::vector<Typed> typed;
        Tenths kept;
    } cases[] = {
        {{960, 200, 80, 28, 9}, {{3, u"4.0"}, {2, u"4.1"}, {1, u"4.2"}, {0, u"4.3"}}, {43, 42, 41, 40, 9}},
        {{960, 200, 80, 28, 9}, {{3, u"7.7"}, {2, u"7.8"}}, {960, 200, 78, 77, 9}},
        {{960, 200, 63, 28, 9}, {{3, u"6.2"}}, {960, 200, 63, 62, 9}},
        {{960, 200, 63, 28, 9}, {{3, u"6.3"}}, {960, 200, 63, 62, 9}},
        {{960, 200, 80, 28, 9}, {{3, u"2.8"}, {2, u"2.9"}, {4, u"1.3"}}, {960, 200, 29, 28, 13}},
        {{13, 12, 11, 10, 5}, {}, {13, 12, 11, 10, 5}},
        {{1001, 1000, 999, 998, 12}, {}, {1001, 1000, 999, 998, 12}},
        {{2550, 2549, 2548, 2547, 20}, {}, {2550, 2549, 2548, 2547, 20}},
    };
    // Builds the expected message from tenths in the same layout as BuildCurveMessage: each time
    // as high then low seven bits, the balance as one byte, then 0xF7. The fixed leading bytes are
    // copied from the real message.
    const auto message = [](const Tenths& tenths)
    {
        Bytes bytes{0xF0, 0x47, 0x7F, 0x50, 0x13, 0x09};
        for (std::size_t i = 0; i < 4; ++i)
        {
            bytes.push_back(static_cast<std::uint8_t>(tenths[i] >> 7));
            bytes.push_back(static_cast<std::uint8_t>(tenths[i] & 0x7F));
        }
        bytes.push_back(static_cast<std::uint8_t>(tenths[4]));
        bytes.push_back(0xF7);
        return bytes;
    };
    for (const std::uint32_t skin : {SkinNames::kStandardSkin, SkinNames::kHighDpiSkin})
    {
        // Every case runs once in each skin, since the two skins scale the dialog differently.
        ASSERT_EQ(app->SetSkin(static_cast<std::int32_t>(skin)), QK_OK);
        for (const auto& c : cases)
        {
            std::string name = "skin " + std::to_string(skin) + ", stored";
            for (std::int32_t tenths : c.stored)
                name += " " + std::to_string(tenths);
            for (const Typed& typed : c.typed)
                name += ", V" + std::to_string(typed.index + 1) + " " + Narrow(WString(typed.text));
            SCOPED_TRACE(name);
            // A fresh dialog opened after Store reads the stored set. In the first case the typing
            // order keeps each value inside its range when typed: V4 4.0 first, then V3 4.1, whose
            // range now starts at 4.1, and so on upward.
            Store(c.stored);
            {
                const RCPtr<LEditKeyCurveDlg> dialog = Open();
                ASSERT_TRUE(dialog);
                for (const Typed& typed : c.typed)
                {
                    LTextBox& box = *dialog->GetUpDown(typed.index)->GetTextBox();
                    box.SetText(WString(typed.text));
                    // Validate commits the typed text. The fourth case types 6.3 for V4 under V3
                    // 6.3, and the value is held at 62.
                    ASSERT_TRUE(box.Validate()->Valid);
                }
                EXPECT_EQ(Shown(*dialog), c.kept) << "as typed";
                // The disk is checked only when something was typed, because only a change writes
                // the settings.
                if (!c.typed.empty())
                {
                    EXPECT_EQ(Saved(), c.kept);
                }
                ASSERT_TRUE(ClickChild(*dialog, u"buttonClose"));
            }
            const Tenths savedBefore = Saved();
            const RCPtr<LEditKeyCurveDlg> dialog = Open();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(Shown(*dialog), c.kept) << "opened again";
            EXPECT_EQ(Narrow(dialog->GetUpDown(3)->GetTextBox()->GetText()),
                      std::to_string(c.kept[3] / 10) + "." + std::to_string(c.kept[3] % 10));
            // V4's maximum is V3 minus a tenth but never below V4's floor of 1.0. For the stored
            // set 13, 12, 11, 10, V3 is 1.1, giving max(1.0, 1.0) and a range of 1.0..1.0.
            ExpectRange(Range(*dialog, 3), 1.0, std::max(1.0, c.kept[2] / 10.0 - 0.1), "V4 opened again");
            ASSERT_TRUE(ClickChild(*dialog, u"buttonSend"));
            ASSERT_FALSE(midi->sent.empty());
            EXPECT_EQ(midi->sent.back(), message(c.kept));
            // The reopened dialog is only opened and sent from, so the file must match what it
            // held before.
            EXPECT_EQ(Saved(), savedBefore) << "opening and sending write nothing";
        }
    }
}

TEST_F(KeyCurveDialogTest, OnlyTheChangedTimesPointMovesToTheRight)
{
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    LGraph& graph = Graph(*dialog);
    std::array<RectD, 4> before{};
    for (int i = 0; i < 4; ++i)
        before[static_cast<std::size_t>(i)] = graph.GetPointControl(i)->GetBounds();
    // V2 goes from its default 20.0 to 40.0, which is still inside its range of 8.1..95.9.
    Set(*dialog, 1, 40.0);
    for (int i = 0; i < 4; ++i)
    {
        const RectD now = graph.GetPointControl(i)->GetBounds();
        if (i == 1)
            EXPECT_LT(now.x, before[1].x) << "a longer time lies further left";
        else
            EXPECT_EQ(now, before[static_cast<std::size_t>(i)]) << "point " << i;
        EXPECT_EQ(now.y, before[static_cast<std::size_t>(i)].y) << "the levels stay";
    }
    // The expected shift is the pixel distance between x = 255 - 40 and x = 255 - 20. The y value
    // is the same in both calls and drops out of the difference.
    const double shift =
        graph.ValueToPixel(PointD{255.0 - 40.0, 60.0}).x - graph.ValueToPixel(PointD{255.0 - 20.0, 60.0}).x;
    // A one-pixel tolerance allows for rounding the point's bounds to pixels.
    EXPECT_NEAR(graph.GetPointControl(1)->GetBounds().x - before[1].x, shift, 1.0);
}

TEST_F(KeyCurveDialogTest, TheGraphLabelsFollowTheirPointsInsideThePlot)
{
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    const auto rectOf = [](const LControl& control) {
        RectL rect;
        control.GetWindowRect(rect);
        return rect;
    };
    const auto check = [&](const char* when)
    {
        const RectL plot = rectOf(Graph(*dialog));
        for (int i = 0; i < 4; ++i)
        {
            const RectL point = rectOf(*Graph(*dialog).GetPointControl(i));
            const RCPtr<LControl> label =
                dialog->FindChild(WString((u"labelGraphV" + std::u16string(1, char16_t(u'1' + i))).c_str()));
            ASSERT_TRUE(label);
            const RectL number = rectOf(*label);
            // At a corner of its point, touching it without covering it, and inside the plot.
            const std::int32_t apartX = std::max(number.x - (point.x + point.width), point.x - (number.x + number.width));
            const std::int32_t apartY = std::max(number.y - (point.y + point.height), point.y - (number.y + number.height));
            // Passes when the rectangles touch on one axis and do not leave a gap on the other.
            // For example, a label whose left edge equals the point's right edge gives apartX 0
            // and needs apartY at most 0.
            EXPECT_TRUE((apartX == 0 && apartY <= 0) || (apartY == 0 && apartX <= 0))
                << when << ", label " << i + 1 << " is " << apartX << ", " << apartY << " from its point";
            EXPECT_TRUE(number.x >= plot.x && number.y >= plot.y && number.x + number.width <= plot.x + plot.width &&
                        number.y + number.height <= plot.y + plot.height)
                << when << ", label " << i + 1;
            // Moving a label must not change the size the skin gives it.
            EXPECT_EQ(label->GetLayoutDescriptor()->X.Size.Abs, 12.0) << "the skin's size stays";
        }
    };
    check("opened");
    // V1 200.0 moves point 0 well away from its default, so the labels are checked at a new
    // position.
    Set(*dialog, 0, 200.0);
    check("after a change");
}

TEST_F(KeyCurveDialogTest, SendDefaultsFromLowValuesShowsStoresAndSendsExactlyTheDefaults)
{
    std::array<RectD, 4> points{};
    {
        // A dialog opened with nothing stored records where the default points lie. It is released
        // at the end of this scope, before the low set is stored.
        const RCPtr<LEditKeyCurveDlg> reference = Open();
        ASSERT_TRUE(reference);
        for (int i = 0; i < 4; ++i)
            points[static_cast<std::size_t>(i)] = Graph(*reference).GetPointControl(i)->GetBounds();
    }
    // Each of these values lies below its default, so every field changes on SEND DEFAULTS.
    Store({50, 40, 30, 20, 15});
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(Shown(*dialog), (Tenths{50, 40, 30, 20, 15}));

    ASSERT_TRUE(ClickChild(*dialog, u"buttonSetDefaults"));
    EXPECT_EQ(Shown(*dialog), (Tenths{960, 200, 80, 28, 9}));
    EXPECT_EQ(Saved(), (Tenths{960, 200, 80, 28, 9}));
    ASSERT_EQ(midi->sent.size(), 1u);
    // One click both resets the values and sends exactly the default message.
    EXPECT_EQ(midi->sent[0], kDefaultMessage);
    EXPECT_EQ(Narrow(dialog->GetUpDown(3)->GetTextBox()->GetText()), "2.8");
    ExpectRange(Range(*dialog, 3), 1.0, 7.9, "V4");
    ExpectRange(Range(*dialog, 0), 20.1, 255.0, "V1");
    for (int i = 0; i < 4; ++i)
    {
        const RectD point = Graph(*dialog).GetPointControl(i)->GetBounds();
        EXPECT_NEAR(point.x, points[static_cast<std::size_t>(i)].x, 1e-6)
            << "point " << i << " follows its default";
        EXPECT_NEAR(point.y, points[static_cast<std::size_t>(i)].y, 1e-6) << "point " << i;
    }
    // The send reports its outcome in a single success box.
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_EQ(Narrow(WString(system.messages[0].caption.c_str())), "Send Curve Settings Success");

    // Still editable as usual afterwards.
    Set(*dialog, 3, 5.0);
    // 5.0 is inside V4's restored range of 1.0..7.9 and is saved as 50.
    EXPECT_EQ(Saved()[3], 50);
}

TEST_F(KeyCurveDialogTest, ADefaultEqualToTheCurrentValueSendsNoChangeNotice)
{
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    // Only the balance is moved off its default before the recorder subscribes, so exactly one
    // field differs when defaults are applied.
    Set(*dialog, 4, 1.5);
    recorder = Recorder::Create("rec", log);
    for (std::size_t i = 0; i < 5; ++i)
        recorder->Subscribe(ConstRCPtr<LNotificationDistributor>(dialog->GetUpDown(i)), u"NID_VALUE_CHANGE",
                            0);

    ASSERT_TRUE(ClickChild(*dialog, u"buttonSetDefaults"));
    // Each up-down that really changes raises one value-change notice, and those already at their
    // default raise none.
    ASSERT_EQ(recorder->sources.size(), 1u) << "only the balance changed";
    EXPECT_EQ(recorder->sources[0], dialog->GetUpDown(4));
    EXPECT_EQ(midi->sent.size(), 1u);

    log.clear();
    recorder->sources.clear();
    ASSERT_TRUE(ClickChild(*dialog, u"buttonSetDefaults"));
    EXPECT_TRUE(log.empty()) << "nothing changes the second time";
    // The message is sent on every click, even when no value changed.
    ASSERT_EQ(midi->sent.size(), 2u) << "but the message still goes out";
    EXPECT_EQ(midi->sent[1], kDefaultMessage);
}

TEST_F(KeyCurveDialogTest, AStoredSetThatCannotBeShownOpensAsTheDefaults)
{
    const struct
    {
        Tenths stored;
        Tenths shown;
    } cases[] = {
        {{1000, 300, 100, 50, 15}, {1000, 300, 100, 50, 15}},
        {{2550, 2549, 2548, 10, 20}, {2550, 2549, 2548, 10, 20}},
        {{200, 960, 80, 28, 9}, {960, 200, 80, 28, 9}},
        {{960, 200, 200, 28, 9}, {960, 200, 80, 28, 9}},
        {{960, 200, 80, 90, 9}, {960, 200, 80, 28, 9}},
        {{2551, 200, 80, 28, 9}, {960, 200, 80, 28, 9}},
        {{960, 200, 80, 9, 9}, {960, 200, 80, 28, 9}},
        {{960, 200, 80, 28, 4}, {960, 200, 80, 28, 9}},
        {{960, 200, 80, 28, 21}, {960, 200, 80, 28, 9}},
        {{-5, -10, -20, -30, 9}, {960, 200, 80, 28, 9}},
    };
    for (const auto& c : cases)
    {
        Store(c.stored);
        const RCPtr<LEditKeyCurveDlg> dialog = Open();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(Shown(*dialog), c.shown) << "stored " << c.stored[0] << " " << c.stored[1] << " "
                                           << c.stored[2] << " " << c.stored[3] << " " << c.stored[4];
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_LE(Range(*dialog, i).first, Range(*dialog, i).second) << "range " << i;
    }
}

TEST_F(KeyCurveDialogTest, TheResultBoxSaysWhetherTheControllerTookTheCurve)
{
    const struct
    {
        QKRESULT answer;
        const char* caption;
        const char* text;
    } cases[] = {
        {16, "Send Curve Settings Success", "Curve Settings have been sent successfully to the device."},
        {0, "Send Curve Settings Success", "Curve Settings have been sent successfully to the device."},
        {-1, "Send Curve Settings Error",
         "Error connecting to device. Verify your Dozavod Professional Vedidu is connected to the computer "
         "and try "
         "again."},
        {static_cast<QKRESULT>(0x80004005), "Send Curve Settings Error",
         "Error connecting to device. Verify your Dozavod Professional Vedidu is connected to the computer "
         "and try "
         "again."},
    };
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    for (const auto& c : cases)
    {
        system.messages.clear();
        midi->sendAnswer = c.answer;
        EXPECT_EQ(dialog->SendCurveSettings(), c.answer);
        ASSERT_EQ(system.messages.size(), 1u);
        EXPECT_EQ(Narrow(WString(system.messages[0].caption.c_str())), c.caption);
        EXPECT_EQ(Narrow(WString(system.messages[0].text.c_str())), c.text);
        // The box is shown with flags 0 in every case.
        EXPECT_EQ(system.messages[0].flags, 0u);
    }
    EXPECT_EQ(Shown(*dialog), (Tenths{960, 200, 80, 28, 9})) << "a failed send changes no value";
}

TEST_F(KeyCurveDialogTest, WithoutAControllerSendShowsTheErrorAndAnswersMinusOne)
{
    // With askManager set on the scripted manager, as the test name has it, there is no controller
    // to send to.
    midi->askManager = true;
    const RCPtr<LEditKeyCurveDlg> dialog = Open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(ClickChild(*dialog, u"buttonSend"));
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_EQ(Narrow(WString(system.messages[0].caption.c_str())), "Send Curve Settings Error");
    // A direct call answers -1, as well as showing the error box.
    EXPECT_EQ(dialog->SendCurveSettings(), -1);
}

TEST_F(KeyCurveDialogTest, AChildTheDialogCannotDoWithoutIsNamedWhenItIsMissing)
{
    const char16_t* const required[] = {
        u"graph",        u"numericUpDownV1", u"numericUpDownV4", u"numericUpDownBlackKeyBalance",
        u"labelGraphV3", u"buttonSend",      u"buttonClose",     u"buttonSetDefaults"};
    const RCPtr<LControlDescriptor> description =
        factory->FindSubControlDescriptor(WString(u"dialogEditKeyCurve"));
    ASSERT_TRUE(description);
    // Each required child is renamed in its own loop pass, so every run has exactly one name
    // missing.
    for (const char16_t* name : required)
    {
        RenamedChild renamed(*description, name);
        ASSERT_TRUE(renamed) << Narrow(WString(name));
        // Only the start of the error text is compared, so anything after the source path does not
        // affect the result.
        const std::string expected = "Runtime Error : Null Pointer : LEditKeyCurveDlg couldn't find " +
                                     Narrow(WString(name)) +
                                     " : LEditKeyCurveDlg::Initialize : UI\\EditKeyCurveDialog";
        try
        {
            const RCPtr<LControl> control = app->CreateControl(WString(u"dialogEditKeyCurve"));
            ADD_FAILURE() << "no error for a missing " << Narrow(WString(name));
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
        }
    }
    // A dialog that fails to initialize sends nothing.
    EXPECT_TRUE(midi->sent.empty());
}

// The curve's width is in the skins' units, as the dialog's size is: twice the pixels in
// the high-DPI skin.
TEST_F(KeyCurveDialogTest, BothSkinsDrawTheDialogWithItsCurveAndLabels)
{
    const struct
    {
        std::uint32_t skin;
        const char* picture;
        double width;
        float curveWidth;
    } skins[] = {{SkinNames::kStandardSkin, "key-curve-dialog.png", 500.0, 2.0f},
                 {SkinNames::kHighDpiSkin, "key-curve-dialog-high-dpi.png", 1000.0, 4.0f}};
    // The same stored set is used in both skins so the two pictures differ only by scale.
    Store({1200, 400, 150, 40, 12});
    for (const auto& skin : skins)
    {
        ASSERT_EQ(app->SetSkin(static_cast<std::int32_t>(skin.skin)), QK_OK);
        const RCPtr<LEditKeyCurveDlg> dialog = Open();
        ASSERT_TRUE(dialog);
        DialogWindow window(RCPtr<LControl>(dialog.Get()));
        // The high-DPI skin doubles the dialog's width, 500 to 1000, and the curve's width, 2 to
        // 4, in step.
        EXPECT_EQ(dialog->GetWidth(), skin.width);
        EXPECT_FLOAT_EQ(Graph(*dialog).GetLineWidth(), skin.curveWidth) << skin.picture;
        // DialogWindow places the dialog in a window so it can be saved as a picture under the
        // skin's file name.
        EXPECT_TRUE(window.SavePicture(skin.picture)) << skin.picture;
    }
}

} // namespace
} // namespace QK
