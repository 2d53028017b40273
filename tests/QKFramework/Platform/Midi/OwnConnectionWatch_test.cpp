#include "QKFramework/Platform/Midi/OwnConnectionWatch.h"

#include <gtest/gtest.h>

#include <ostream>

namespace QK
{
namespace
{

using Names = std::vector<std::string>;
using State = OwnConnectionWatch::State;

// One look and what the watch makes of it.
struct Step
{
    Names peers;
    Names claimed;
    bool settled;
    bool deviceThere;
    bool alive;
    State state;
    const char* peer; // the port learnt after the look
};

struct Case
{
    const char* name;
    Names before;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// "P" and "Q" are the program's ports ("Editor:MIDI In" and "Editor-02:MIDI In" on JACK).
const Case kCases[] = {
    // The ALSA sequencer shows the new subscription at the open's own look; a replug takes
    // it, whatever else of the program's stays connected.
    {"LearntAtTheOpen",
     {"Q"},
     {
         {{"Q", "P"}, {}, true, true, true, State::Learnt, "P"},
         {{"Q", "P"}, {}, true, true, true, State::Learnt, "P"},
         {{"Q"}, {}, true, true, false, State::Learnt, "P"},
     }},
    // A late JACK cycle: nothing shows at the open; a later look learns the port, and the
    // replug after it is seen at once although a port of the device's name is back.
    {"LearntAtALaterLook",
     {},
     {
         {{}, {}, false, true, true, State::Learning, ""},
         {{"P"}, {}, false, true, true, State::Learnt, "P"},
         {{}, {}, false, true, false, State::Learnt, "P"},
     }},
    // The replug came before any look saw the connection: alive while the system may not
    // show the open yet, dead once it shows everything up to it.
    {"ReplugBeforeAnyLookSawIt",
     {},
     {
         {{}, {}, false, true, true, State::Learning, ""},
         {{}, {}, false, true, true, State::Learning, ""},
         {{}, {}, true, true, false, State::Learning, ""},
     }},
    // Not shown yet, and the device's port is gone: nothing to be alive for.
    {"NotShownAndTheDeviceGone",
     {},
     {
         {{}, {}, false, false, false, State::Learning, ""},
     }},
    // The shared client's port was closed just before and is opened again under the same
    // name: the old connection still shows until the server's cycle, so the new one is
    // learnt only from a look that shows the open.
    {"NamedLikeAPortClosedBefore",
     {"P"},
     {
         {{"P"}, {}, false, true, true, State::Learning, ""},
         {{"P"}, {}, true, true, true, State::Learnt, "P"},
         {{}, {}, true, true, false, State::Learnt, "P"},
     }},
    // A port another connection to the device has learnt is not this one's.
    {"ClaimedByAnotherConnection",
     {},
     {
         {{"Q", "P"}, {"Q"}, false, true, true, State::Learnt, "P"},
     }},
    {"ClaimedByAnotherOnceSettled",
     {"P"},
     {
         {{"Q", "P"}, {"Q"}, true, true, true, State::Learnt, "P"},
     }},
    // Two of the program's ports could be it: alive, and learnt once only one is left.
    {"TwoCandidates",
     {},
     {
         {{"P", "Q"}, {}, false, true, true, State::Learning, ""},
         {{"P", "Q"}, {}, true, true, true, State::Learning, ""},
         {{"P"}, {}, true, true, true, State::Learnt, "P"},
     }},
    // The open's own look shows everything and none of the program's connections: the
    // system does not say whom it connects, and the device's name decides for good.
    {"SystemThatDoesNotSay",
     {},
     {
         {{}, {}, true, true, true, State::ByName, ""},
         {{"P"}, {}, true, true, true, State::ByName, ""},
         {{}, {}, true, false, false, State::ByName, ""},
     }},
};

class OwnConnectionWatchTest : public ::testing::TestWithParam<Case>
{
};

INSTANTIATE_TEST_SUITE_P(Looks, OwnConnectionWatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

TEST_P(OwnConnectionWatchTest, JudgesEachLookAndLearnsThePortWhenItCan)
{
    const Case& c = GetParam();
    OwnConnectionWatch watch(c.before);
    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
        const Step& step = c.steps[i];
        SCOPED_TRACE("look " + std::to_string(i + 1));
        OwnConnectionWatch::Look look;
        look.peers = step.peers;
        look.claimed = step.claimed;
        look.settled = step.settled;
        look.deviceThere = step.deviceThere;
        EXPECT_EQ(watch.Judge(look), step.alive);
        EXPECT_EQ(watch.GetState(), step.state);
        EXPECT_EQ(watch.GetPeer(), step.peer);
    }
}

} // namespace
} // namespace QK
