// A controller that answers a get late, or never, in the real program: the simulated
// controller on the test script's JACK server holds its answer to the first get longer than
// the editor waits, or loses it. REC of favorite 2 fails; REC of favorite 3 clicked right
// after brings favorite 3 itself, though favorite 2's dump may come first while it waits; and
// SEND of favorite 3 then stores favorite 3's own values, leaving favorite 2 as it was. The
// same with a controller that echoes the preset in a dump's byte 7 and with one that always
// puts 7F there.
//
// Then a slow controller, whose answers each come 1.6 s after their request, in order: REC of
// favorite 1 fails, and whatever follows REC of favorite 2 clicked right after its box, the
// screen never shows favorite 1.
//
// Then one that answers favorite 2 five seconds late, or stalls for five seconds and then
// releases what it held, while REC of favorite 4 waits: favorite 4 comes, never favorite 2,
// and SEND of favorite 4 stores favorite 4's own values.
//
// Then a controller whose byte 7 only looks like an echo for a while (the favorite chosen on
// its panel), and a late answer of favorite 2 that comes while a REC of favorite 2 waits
// after SEND 2 stored other values there.
#include "tests/Integration/Editor/EndToEndFixture.h"

#include "QKFramework/Controls/TextBox.h"
#include "tests/support/Midi/NamedSimulatorOptions.h"
#include "tests/support/Recorder.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace QK
{
namespace
{

using namespace TestSupport;

using Bytes = ByteBlock;

// Longer than the editor's wait for a dump. The simulator sends the held dump right before
// its answer to the next get, so that it comes while that get waits.
constexpr const char* kLateMs = "1200";

// Favorite n: a pattern of its own, named name.
Preset NamedFavorite(std::uint8_t n, const std::string& name)
{
    Preset preset{};
    for (std::size_t k = 0; k < preset.size(); ++k)
        preset[k] = static_cast<std::uint8_t>((k * 11 + n) % 128);
    std::string padded = name;
    padded.resize(kNameByteSize, ' ');
    std::copy(padded.begin(), padded.end(), preset.begin());
    return preset;
}

Preset Favorite1()
{
    return NamedFavorite(1, "FAVORITE ONE");
}

Preset Favorite2()
{
    return NamedFavorite(2, "FAVORITE TWO");
}

Preset Favorite4()
{
    return NamedFavorite(4, "FAVORITE FOUR");
}

// Clicks REC of a favorite and waits for the box it brings; false when none came.
bool ClickRec(EditorDriver& d, int favorite)
{
    d.ClearBoxes();
    return d.Click("fav" + std::to_string(favorite) + "/recButton") && d.WaitUntil([&] { return !d.Boxes().empty(); });
}

bool ShowsRetrieved(const EditorDriver& d)
{
    return HasBox(d, u"Retrieve Favorite", u"The favorite has been successfully retrieved.", 0);
}

bool ShowsRetrieveError(const EditorDriver& d)
{
    return HasBox(d, u"Retrieve Favorite Error",
                  u"Error retrieving program from device.  Connect controller and try again.", 0);
}

// Clicks SEND of a favorite, waits for its box and for the simulator to have taken the
// message (one more of its kind in the log); false when either did not come.
bool ClickSend(EditorDriver& d, const TempFolder& folder, int favorite)
{
    char header[32];
    std::snprintf(header, sizeof header, "F0 47 7F 50 64 01 0E %02X", favorite);
    const auto taken = [&]
    {
        const std::string log = folder.ReadFile("simulator.log");
        std::size_t count = 0;
        for (std::size_t at = log.find(header); at != std::string::npos; at = log.find(header, at + 1))
            ++count;
        return count;
    };
    const std::size_t before = taken();
    d.ClearBoxes();
    if (!d.Click("fav" + std::to_string(favorite) + "/sendButton") || !d.WaitUntil([&] { return !d.Boxes().empty(); }))
        return false;
    if (!HasBox(d, u"Send Favorite Success", u"Favorite has been sent successfully to the device.", 0))
        return false;
    return d.WaitUntil([&] { return taken() > before; });
}

// What the controller puts in a dump's byte 7.
using DumpByte7 = NamedSimulatorOptions;
// What befalls the controller's answer to the first get: held back and sent right before its
// answer to the next get, or lost on the way.
using FirstAnswer = NamedSimulatorOptions;

class LateReplyTest : public EndToEndFixture,
                      public ::testing::WithParamInterface<std::tuple<DumpByte7, FirstAnswer>>
{
protected:
    void SetUpController(SimulatedController& controller) const override { controller.SetPreset(2, Favorite2()); }
    std::vector<std::string> SimulatorOptions() const override
    {
        const auto& [byte7, first] = GetParam();
        return JoinOptions(first.options, byte7.options);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Controllers, LateReplyTest,
    ::testing::Combine(::testing::Values(DumpByte7{"ThePresetNumber", {}}, DumpByte7{"Always7F", {"--dump-byte7", "7F"}}),
                       ::testing::Values(FirstAnswer{"Late", {"--late", kLateMs}}, FirstAnswer{"Lost", {"--lose", "1"}})),
    [](const ::testing::TestParamInfo<std::tuple<DumpByte7, FirstAnswer>>& info)
    { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

TEST_P(LateReplyTest, ALateOrLostDumpAnswersNoOtherGetAndASendAfterwardsStoresTheRightFavorite)
{
    const Preset favorite3 = Favorite3();
    const Bytes expected(favorite3.begin(), favorite3.end());
    Bytes modelBefore;
    Bytes modelAfterFirstGet;
    Bytes modelAfterSecondGet;
    std::string secondBoxes;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            const RCPtr<LRootModuleEngine> engine = d.Engine();
            ASSERT_TRUE(engine);
            modelBefore = ModelImage(*engine);

            ASSERT_TRUE(ClickRec(d, 2)) << "no box after the first REC";
            EXPECT_TRUE(ShowsRetrieveError(d)) << DescribeBoxes(d);
            modelAfterFirstGet = ModelImage(*engine);

            // At once, while the controller still holds favorite 2's dump, or after it lost it.
            ASSERT_TRUE(ClickRec(d, 3)) << "no box after the second REC";
            secondBoxes = DescribeBoxes(d);
            EXPECT_TRUE(ShowsRetrieved(d)) << secondBoxes;
            modelAfterSecondGet = ModelImage(*engine);

            EXPECT_TRUE(ClickSend(d, m_folder, 3)) << DescribeBoxes(d);
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(modelAfterFirstGet, modelBefore) << "the failed get changed the model";
    EXPECT_EQ(modelAfterSecondGet, expected) << "the second get did not bring favorite 3: " << secondBoxes;
    EXPECT_EQ(SimulatorPreset(3), favorite3) << "SEND stored other values in favorite 3";
    EXPECT_EQ(SimulatorPreset(2), Favorite2());
}

// How the slow controller answers: every answer late, or only the first.
struct SlowAnswers
{
    const char* name;
    const char* option;
    bool secondGetAnswered;
};

void PrintTo(const SlowAnswers& timing, std::ostream* out)
{
    *out << timing.name;
}

class SlowControllerTest : public EndToEndFixture,
                           public ::testing::WithParamInterface<std::tuple<DumpByte7, SlowAnswers>>
{
protected:
    void SetUpController(SimulatedController& controller) const override
    {
        controller.SetPreset(1, Favorite1());
        controller.SetPreset(2, Favorite2());
    }
    std::vector<std::string> SimulatorOptions() const override
    {
        const auto& [byte7, timing] = GetParam();
        return JoinOptions({"--slow", timing.option}, byte7.options);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Controllers, SlowControllerTest,
    ::testing::Values(std::make_tuple(DumpByte7{"Always7F", {"--dump-byte7", "7F"}},
                                      SlowAnswers{"EveryAnswerLate", "1600", false}),
                      std::make_tuple(DumpByte7{"AlwaysFavorite1", {"--dump-byte7", "01"}},
                                      SlowAnswers{"EveryAnswerLate", "1600", false}),
                      std::make_tuple(DumpByte7{"Always7F", {"--dump-byte7", "7F"}},
                                      SlowAnswers{"OnlyTheFirstLate", "1600:1", true})),
    [](const ::testing::TestParamInfo<std::tuple<DumpByte7, SlowAnswers>>& info)
    { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

TEST_P(SlowControllerTest, TheScreenNeverShowsTheFavoriteOfAGetThatTimedOut)
{
    const SlowAnswers& timing = std::get<1>(GetParam());
    const Preset favorite1 = Favorite1();
    const Preset favorite2 = Favorite2();
    const Bytes first(favorite1.begin(), favorite1.end());
    Bytes modelBefore;
    Bytes modelAfterSecondGet;
    Bytes modelLater;
    std::string nameLater;
    std::string secondBoxes;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            const RCPtr<LRootModuleEngine> engine = d.Engine();
            ASSERT_TRUE(engine);
            modelBefore = ModelImage(*engine);

            ASSERT_TRUE(ClickRec(d, 1)) << "no box after the first REC";
            EXPECT_TRUE(ShowsRetrieveError(d)) << DescribeBoxes(d);

            // Right after the box, while favorite 1's answer is still on its way.
            ASSERT_TRUE(ClickRec(d, 2)) << "no box after the second REC";
            secondBoxes = DescribeBoxes(d);
            EXPECT_TRUE(timing.secondGetAnswered ? ShowsRetrieved(d) : ShowsRetrieveError(d)) << secondBoxes;
            modelAfterSecondGet = ModelImage(*engine);
            d.ClearBoxes();

            // Every late answer has come by then.
            const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
            d.WaitUntil([&] { return std::chrono::steady_clock::now() >= later; });
            ASSERT_TRUE(d.Settle());
            modelLater = ModelImage(*engine);
            if (auto* name = dynamic_cast<LTextBox*>(d.Find("presetName/editPanel/textBox").Get()))
                nameLater = Narrow(name->GetText());
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_NE(modelAfterSecondGet, first) << "the second get took favorite 1's late answer";
    EXPECT_NE(modelLater, first) << "favorite 1's late answer reached the model after all";
    EXPECT_EQ(nameLater.rfind("FAVORITE ONE", 0), std::string::npos) << nameLater;
    const Bytes expected = timing.secondGetAnswered ? Bytes(favorite2.begin(), favorite2.end()) : modelBefore;
    EXPECT_EQ(modelAfterSecondGet, expected) << secondBoxes;
    EXPECT_EQ(modelLater, expected);
}

// How favorite 2's answer comes: 5 s after its request, or held with everything after it in
// a stall that ends 5 s after that request.
using LateRelease = NamedSimulatorOptions;

class LateReleaseTest : public EndToEndFixture,
                        public ::testing::WithParamInterface<std::tuple<DumpByte7, LateRelease>>
{
protected:
    void SetUpController(SimulatedController& controller) const override
    {
        controller.SetPreset(1, Favorite1());
        controller.SetPreset(2, Favorite2());
        controller.SetPreset(4, Favorite4());
    }
    std::vector<std::string> SimulatorOptions() const override
    {
        const auto& [byte7, release] = GetParam();
        return JoinOptions(release.options, byte7.options);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Controllers, LateReleaseTest,
    ::testing::Combine(::testing::Values(DumpByte7{"ThePresetNumber", {}}, DumpByte7{"Always7F", {"--dump-byte7", "7F"}}),
                       ::testing::Values(LateRelease{"Late5s", {"--delay", "3:5000"}},
                                         LateRelease{"HeldAndReleased5sLater", {"--hold", "3:5000"}})),
    [](const ::testing::TestParamInfo<std::tuple<DumpByte7, LateRelease>>& info)
    { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

// REC of favorites 1 and 3 show what the controller puts in byte 7; REC of favorite 2 fails;
// REC of favorite 4, clicked so that favorite 2's answer comes while it waits, brings favorite
// 4, and SEND of favorite 4 stores it.
TEST_P(LateReleaseTest, AFavoriteReleasedLateNeverBecomesTheNextAndSendStoresTheRightOne)
{
    const Preset favorite4 = Favorite4();
    Bytes modelAfterFirstGets;
    Bytes modelAfterFailedGet;
    Bytes modelAfterRetry;
    std::string boxes;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            const RCPtr<LRootModuleEngine> engine = d.Engine();
            ASSERT_TRUE(engine);
            ASSERT_TRUE(ClickRec(d, 1));
            EXPECT_TRUE(ShowsRetrieved(d)) << DescribeBoxes(d);
            ASSERT_TRUE(ClickRec(d, 3));
            EXPECT_TRUE(ShowsRetrieved(d)) << DescribeBoxes(d);
            modelAfterFirstGets = ModelImage(*engine);

            const auto asked = std::chrono::steady_clock::now();
            ASSERT_TRUE(ClickRec(d, 2));
            EXPECT_TRUE(ShowsRetrieveError(d)) << DescribeBoxes(d);
            modelAfterFailedGet = ModelImage(*engine);

            // Favorite 2's answer comes 5 s after its request, while this get waits.
            const auto later = asked + std::chrono::milliseconds(4300);
            d.WaitUntil([&] { return std::chrono::steady_clock::now() >= later; });
            ASSERT_TRUE(ClickRec(d, 4));
            boxes = DescribeBoxes(d);
            EXPECT_TRUE(ShowsRetrieved(d)) << boxes;
            modelAfterRetry = ModelImage(*engine);
            ASSERT_TRUE(d.Settle());
            EditorDriver::SavePicture(std::string("editor-late-release-") + std::get<0>(GetParam()).name + "-" +
                                          std::get<1>(GetParam()).name + ".png",
                                      d.ReadPicture());
            EXPECT_TRUE(ClickSend(d, m_folder, 4)) << DescribeBoxes(d);
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    const Preset favorite3 = Favorite3();
    EXPECT_EQ(modelAfterFirstGets, Bytes(favorite3.begin(), favorite3.end()));
    EXPECT_EQ(modelAfterFailedGet, modelAfterFirstGets) << "the failed get changed the model";
    EXPECT_EQ(modelAfterRetry, Bytes(favorite4.begin(), favorite4.end())) << boxes;
    EXPECT_EQ(SimulatorPreset(4), favorite4) << "SEND stored other values in favorite 4";
    EXPECT_EQ(SimulatorPreset(2), Favorite2());
}

// A controller that puts the favorite chosen on its own panel in byte 7: the user chose
// favorite 2 there and clicked REC 2, then chose 3 and clicked REC 3, which looks like an
// echo. REC 5 and REC 1 after that still bring favorites 5 and 1.
class ChosenFavoriteTest : public EndToEndFixture
{
protected:
    void SetUpController(SimulatedController& controller) const override
    {
        controller.SetPreset(1, Favorite1());
        controller.SetPreset(2, Favorite2());
        controller.SetPreset(5, NamedFavorite(5, "FAVORITE FIVE"));
    }
    std::vector<std::string> SimulatorOptions() const override { return {"--dump-byte7", "02,03"}; }
};

TEST_F(ChosenFavoriteTest, EveryRecBringsItsFavoriteAfterByte7LookedLikeAnEcho)
{
    std::vector<std::pair<int, Bytes>> shown;
    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            const RCPtr<LRootModuleEngine> engine = d.Engine();
            ASSERT_TRUE(engine);
            for (const int favorite : {2, 3, 5, 1})
            {
                ASSERT_TRUE(ClickRec(d, favorite)) << "no box after REC " << favorite;
                EXPECT_TRUE(ShowsRetrieved(d)) << "REC " << favorite << ": " << DescribeBoxes(d);
                shown.emplace_back(favorite, ModelImage(*engine));
            }
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    for (const auto& [favorite, model] : shown)
    {
        const Preset expected = SimulatorPreset(favorite);
        EXPECT_EQ(model, Bytes(expected.begin(), expected.end())) << "REC " << favorite;
    }
}

// The controller answers REC 2 three seconds late. SEND 2 stores the favorite on screen
// (favorite 3) meanwhile, and REC 2 is clicked again so that the late answer (favorite 2 as it
// was) comes while it waits: the screen shows favorite 2 as SEND stored it, and SEND 2 after
// that stores it again, never the old values.
class HeldAnswerAfterSendTest : public EndToEndFixture, public ::testing::WithParamInterface<DumpByte7>
{
protected:
    void SetUpController(SimulatedController& controller) const override
    {
        controller.SetPreset(1, Favorite1());
        controller.SetPreset(2, Favorite2());
    }
    std::vector<std::string> SimulatorOptions() const override
    {
        return JoinOptions({"--delay", "3:3000"}, GetParam().options);
    }
};

INSTANTIATE_TEST_SUITE_P(Controllers, HeldAnswerAfterSendTest,
                         ::testing::Values(DumpByte7{"ThePresetNumber", {}},
                                           DumpByte7{"Always7F", {"--dump-byte7", "7F"}}),
                         [](const ::testing::TestParamInfo<DumpByte7>& info) { return info.param.name; });

TEST_P(HeldAnswerAfterSendTest, TheRetryShowsWhatSendStoredAndTheNextSendKeepsIt)
{
    const Preset favorite3 = Favorite3();
    const Bytes sentValues(favorite3.begin(), favorite3.end());
    Bytes modelAfterRetry;
    std::string boxes;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            const RCPtr<LRootModuleEngine> engine = d.Engine();
            ASSERT_TRUE(engine);
            ASSERT_TRUE(ClickRec(d, 1));
            ASSERT_TRUE(ClickRec(d, 3));
            EXPECT_TRUE(ShowsRetrieved(d)) << DescribeBoxes(d);

            const auto asked = std::chrono::steady_clock::now();
            ASSERT_TRUE(ClickRec(d, 2));
            EXPECT_TRUE(ShowsRetrieveError(d)) << DescribeBoxes(d);
            EXPECT_TRUE(ClickSend(d, m_folder, 2)) << DescribeBoxes(d);

            // Favorite 2's late answer comes 3 s after its request, while this REC waits.
            const auto later = asked + std::chrono::milliseconds(2300);
            d.WaitUntil([&] { return std::chrono::steady_clock::now() >= later; });
            ASSERT_TRUE(ClickRec(d, 2));
            boxes = DescribeBoxes(d);
            EXPECT_TRUE(ShowsRetrieved(d)) << boxes;
            modelAfterRetry = ModelImage(*engine);
            EXPECT_TRUE(ClickSend(d, m_folder, 2)) << DescribeBoxes(d);
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(modelAfterRetry, sentValues) << "the retry showed the late answer (favorite 2 before the SEND): "
                                           << boxes;
    EXPECT_EQ(SimulatorPreset(2), favorite3) << "the second SEND stored the old favorite 2";
}

} // namespace
} // namespace QK
