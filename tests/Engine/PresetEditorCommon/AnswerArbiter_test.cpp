// What the arbiter makes of each arriving dump: each case is a run of steps (a get asking, a
// dump arriving with its byte 7, a get ending, the wait before asking) at times in
// milliseconds, with what each step must answer.
#include "Engine/PresetEditorCommon/AnswerArbiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace QK
{
namespace
{

using Clock = AnswerArbiter::Clock;
using Verdict = AnswerArbiter::Verdict;
using Outcome = AnswerArbiter::Outcome;

// Read as milliseconds, because every case time goes through at(), which adds
// std::chrono::milliseconds to the start. For example, a get that ends without an answer at 1000
// is expected to make the next get wait until 1000 + kWindow.
constexpr long kWindow = AnswerArbiter::kLateWindow.count();
// A byte can only hold 0 to 255, so -1 never collides with a real byte 7; the runner turns it into
// std::nullopt before calling Arrived.
constexpr int kNoByte7 = -1;

// One scripted event of a case. The fields are filled by aggregate initialisation in the order
// kind, atMs, value, expect, and what value and expect mean depends on kind.
struct Step
{
    enum Kind
    {
        Ask,       // value: the preset; the get must not have to wait first
        Arrive,    // value: byte 7 (kNoByte7 for a dump without one); expect: the verdict
        End,       // the get stops waiting, its request sent; expect: the outcome
        EndUnsent, // the get stops waiting, its request never went out; expect: the outcome
        EndStalled,// the get stops, its send's time run out while under way; expect: the outcome
        WaitsUntil,// value: until when a get must wait before asking (-1: not at all)
        // Forget carries no time, value or expectation; the runner only calls arbiter.Forget(),
        // which the cases use for the ports being closed.
        Forget,
    } kind;
    // Offset in milliseconds from the case's start. Arrive and Forget leave it at 0, since neither
    // Arrived nor Forget is given a time.
    long atMs = 0;
    // An int so that one field can hold a preset, a byte 7 with kNoByte7 among its values, or a
    // WaitsUntil deadline where -1 means no wait at all.
    int value = 0;
    // The expected Verdict or Outcome cast to int, so one field serves both enums. The runner
    // casts the actual result the same way before comparing.
    int expect = 0;
};

// expect is left at 0 and never read: an Ask answers nothing and only checks that no wait is due
// at its time.
Step Ask(long at, int preset)
{
    return {Step::Ask, at, preset};
}
// No time is given: the arbiter judges an arriving dump by the order of gets and by byte 7 alone.
Step Arrive(int byte7, Verdict verdict)
{
    return {Step::Arrive, 0, byte7, static_cast<int>(verdict)};
}
// The runner maps End to MidiSendFate::Sent; EndUnsent maps to NotSent and EndStalled to
// MayStillGoOut.
Step End(long at, Outcome outcome)
{
    return {Step::End, at, 0, static_cast<int>(outcome)};
}
Step EndUnsent(long at, Outcome outcome)
{
    return {Step::EndUnsent, at, 0, static_cast<int>(outcome)};
}
Step EndStalled(long at, Outcome outcome)
{
    return {Step::EndStalled, at, 0, static_cast<int>(outcome)};
}
// until is narrowed with static_cast<int>, so every deadline written in a case must fit in an int.
Step WaitsUntil(long at, long until)
{
    return {Step::WaitsUntil, at, static_cast<int>(until)};
}
Step Forget()
{
    return {Step::Forget};
}

// Two gets whose answers echo their presets (1 and 3): the controller has shown it echoes.
std::vector<Step> Echoing(std::vector<Step> then)
{
    // The first two answers come promptly, and each byte 7 names its own, different preset (1,
    // then 3). The cases marked echoes true rely on this prefix to leave Echoes() true. By
    // contrast, "the same preset twice" and "one answer naming something else" show that a repeat,
    // or a mismatch in between, does not establish the echo.
    std::vector<Step> steps = {Ask(0, 1), Arrive(1, Verdict::Take), End(10, Outcome::Answered),
                               Ask(20, 3), Arrive(3, Verdict::Take), End(30, Outcome::Answered)};
    // The appended steps start at 100 or later, after the prefix's last step at 30, so times keep
    // rising through the case.
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

// One scenario: its description for the failure trace, its steps in order, and the echo state the
// arbiter must report once every step has run.
struct Case
{
    const char* what;
    std::vector<Step> steps;
    // Compared with Echoes() only after the last step, so a case can establish the echo and then
    // lose it. For example, a get that refused by byte 7 and then ended with NoAnswer leaves
    // false.
    bool echoes;
};

TEST(AnswerArbiterTest, EachDumpAnswersWhatItsOrderAndByte7Say)
{
    // Each case runs against a fresh arbiter, so owed answers, held dumps and the echo never carry
    // from one case to the next.
    const Case cases[] = {
        {"a prompt answer is the get's own, whatever byte 7 holds",
         {Ask(0, 3), Arrive(0x7F, Verdict::Take), End(5, Outcome::Answered), Arrive(3, Verdict::Unsolicited)},
         false},
        {"a second dump while the get still waits is nobody's",
         {Ask(0, 3), Arrive(3, Verdict::Take), Arrive(3, Verdict::Unsolicited), End(5, Outcome::Answered)},
         false},
        {"a late answer between gets is set aside, and the next get asks at once",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), WaitsUntil(1000, 1000 + kWindow), Arrive(1, Verdict::SetAsideLate),
          WaitsUntil(1600, -1), Ask(1600, 2), Arrive(2, Verdict::Take), End(1700, Outcome::Answered)},
         false},
        {"a late answer however late: between gets it is still set aside",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), WaitsUntil(1000 + kWindow, -1), Arrive(1, Verdict::SetAsideLate),
          Ask(9000, 2), Arrive(2, Verdict::Take)},
         false},
        {"a lost answer: the get after the window leaves room, and takes the one it held",
         {Ask(0, 2), End(1000, Outcome::NoAnswer), WaitsUntil(1000 + kWindow - 1, 1000 + kWindow),
          Ask(1000 + kWindow, 5), Arrive(0x7F, Verdict::Hold), End(2000 + kWindow, Outcome::HeldDumpTaken),
          WaitsUntil(2000 + kWindow, -1), Ask(2100 + kWindow, 6), Arrive(0x7F, Verdict::Take)},
         false},
        {"held until the next request: the dump after the held one is the get's own",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), Arrive(1, Verdict::Hold),
          Arrive(2, Verdict::Take), End(1100 + kWindow, Outcome::Answered), Arrive(0x7F, Verdict::Unsolicited)},
         false},
        {"a get that leaves room and hears nothing owes its room and its own answer",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), End(2000 + kWindow, Outcome::NoAnswer),
          WaitsUntil(2000 + kWindow, 2000 + 2 * kWindow), Arrive(1, Verdict::SetAsideLate),
          WaitsUntil(2100 + kWindow, 2000 + 2 * kWindow), Arrive(2, Verdict::SetAsideLate),
          WaitsUntil(2200 + kWindow, -1), Ask(2200 + kWindow, 3), Arrive(3, Verdict::Take)},
         false},
        {"several held in turn: the last one held is taken",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), End(2000 + kWindow, Outcome::NoAnswer),
          Ask(2000 + 2 * kWindow, 3), Arrive(1, Verdict::Hold), Arrive(2, Verdict::Hold),
          End(3000 + 2 * kWindow, Outcome::HeldDumpTaken)},
         false},
        {"a request that never went out owes nothing more",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), EndUnsent(1000 + kWindow, Outcome::NoAnswer),
          Arrive(1, Verdict::SetAsideLate), Arrive(1, Verdict::Unsolicited)},
         false},
        {"room left when the held dump is taken: the answers it was left for were lost, and none is owed",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), End(2000 + kWindow, Outcome::NoAnswer),
          Ask(2000 + 2 * kWindow, 3), Arrive(3, Verdict::Hold), End(3000 + 2 * kWindow, Outcome::HeldDumpTaken),
          WaitsUntil(3000 + 2 * kWindow, -1), Arrive(2, Verdict::Unsolicited)},
         false},
        {"a request that never went out takes nothing, owes nothing and learns nothing from the dump that came "
         "meanwhile",
         {Ask(0, 1), Arrive(1, Verdict::Take), End(10, Outcome::Answered), Ask(20, 3), Arrive(3, Verdict::Take),
          EndUnsent(30, Outcome::NoAnswer), WaitsUntil(30, -1), Arrive(3, Verdict::Unsolicited)},
         false},
        {"a request that never went out: the dump it held is the late answer it was, not taken",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), Arrive(1, Verdict::Hold),
          EndUnsent(1100 + kWindow, Outcome::NoAnswer), WaitsUntil(1100 + kWindow, -1), Arrive(2, Verdict::Unsolicited)},
         false},
        {"a request that may still go out owes its answer: between gets it is set aside, and the next get asks "
         "at once",
         {Ask(0, 3), EndStalled(10000, Outcome::NoAnswer), WaitsUntil(10000, 10000 + kWindow),
          Arrive(3, Verdict::SetAsideLate), WaitsUntil(10100, -1), Ask(10100, 5), Arrive(5, Verdict::Take),
          End(10200, Outcome::Answered)},
         false},
        {"a request that goes out after its send gave up: its answer comes while the next get waits, is held, "
         "and the get's own replaces it",
         {Ask(0, 3), EndStalled(10000, Outcome::NoAnswer), WaitsUntil(10000 + kWindow - 1, 10000 + kWindow),
          Ask(10000 + kWindow, 5), Arrive(3, Verdict::Hold), Arrive(5, Verdict::Take),
          End(10100 + kWindow, Outcome::Answered), Arrive(0x7F, Verdict::Unsolicited)},
         false},
        {"a request that went out during its send, answered then: the get takes nothing, learns nothing, and "
         "nothing is owed",
         {Ask(0, 1), Arrive(1, Verdict::Take), End(10, Outcome::Answered), Ask(20, 3), Arrive(3, Verdict::Take),
          EndStalled(10020, Outcome::NoAnswer), WaitsUntil(10020, -1), Arrive(3, Verdict::Unsolicited)},
         false},
        {"a request that may still go out, with room left: the dump held meanwhile is the late answer it was, "
         "and the get's own answer is owed",
         {Ask(0, 1), End(1000, Outcome::NoAnswer), Ask(1000 + kWindow, 2), Arrive(1, Verdict::Hold),
          EndStalled(11000 + kWindow, Outcome::NoAnswer), WaitsUntil(11000 + kWindow, 11000 + 2 * kWindow),
          Arrive(2, Verdict::SetAsideLate), WaitsUntil(11100 + kWindow, -1), Arrive(0x7F, Verdict::Unsolicited)},
         false},
        {"7F in every answer never shows an echo",
         {Ask(0, 1), Arrive(0x7F, Verdict::Take), End(10, Outcome::Answered), Ask(20, 3),
          Arrive(0x7F, Verdict::Take), End(30, Outcome::Answered)},
         false},
        {"always 5: only favorite 5's answer names what was asked",
         {Ask(0, 5), Arrive(5, Verdict::Take), End(10, Outcome::Answered), Ask(20, 3), Arrive(5, Verdict::Take),
          End(30, Outcome::Answered), Ask(40, 5), Arrive(5, Verdict::Take), End(50, Outcome::Answered)},
         false},
        {"one answer naming something else starts the count anew",
         {Ask(0, 1), Arrive(1, Verdict::Take), End(10, Outcome::Answered), Ask(20, 2), Arrive(0x7F, Verdict::Take),
          End(30, Outcome::Answered), Ask(40, 3), Arrive(3, Verdict::Take), End(50, Outcome::Answered)},
         false},
        {"the same preset twice shows nothing",
         {Ask(0, 4), Arrive(4, Verdict::Take), End(10, Outcome::Answered), Ask(20, 4), Arrive(4, Verdict::Take),
          End(30, Outcome::Answered)},
         false},
        {"an echoing controller: while answers are owed, a dump naming another preset is refused, and the get "
         "goes on waiting",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), Ask(1100, 4), Arrive(2, Verdict::RefusedByByte7),
                  Arrive(4, Verdict::Take), End(1200, Outcome::Answered)}),
         true},
        {"an echoing controller: once the room is used up, the next dump is the get's own whatever byte 7 "
         "names, and the echo is forgotten",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), Ask(1100, 4), Arrive(2, Verdict::RefusedByByte7),
                  Arrive(0, Verdict::Take), End(1200, Outcome::Answered)}),
         false},
        {"an echoing controller: with no answer owed, the first dump is the get's own whatever byte 7 names, "
         "and the echo is forgotten",
         Echoing({Ask(100, 4), Arrive(2, Verdict::Take), End(110, Outcome::Answered), Arrive(4, Verdict::Unsolicited)}),
         false},
        {"an echoing controller: a get asks at once after a time-out, and byte 7 tells the late answer",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), WaitsUntil(1100, -1), Ask(1100, 4),
                  Arrive(2, Verdict::RefusedByByte7), Arrive(4, Verdict::Take), End(1200, Outcome::Answered)}),
         true},
        {"an echoing controller: a dump naming the preset asked for is held while room is left, and the next "
         "one replaces it (the late answer to a get of the same favorite, then its own after a SEND)",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), WaitsUntil(1100, -1), Ask(1100, 2),
                  Arrive(2, Verdict::Hold), Arrive(2, Verdict::Take), End(1200, Outcome::Answered),
                  Arrive(2, Verdict::Unsolicited)}),
         true},
        {"an echoing controller: the same favorite's dump held alone is taken when the wait ends",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), Ask(1100, 2), Arrive(2, Verdict::Hold),
                  End(2100, Outcome::HeldDumpTaken), WaitsUntil(2100, -1), Ask(2100, 5), Arrive(5, Verdict::Take)}),
         true},
        {"byte 7 = the favorite chosen on the controller's panel (2, then 3): the next gets take their answers "
         "by order, and the echo believed is forgotten",
         {Ask(0, 2), Arrive(2, Verdict::Take), End(10, Outcome::Answered), Ask(20, 3), Arrive(3, Verdict::Take),
          End(30, Outcome::Answered), Ask(40, 5), Arrive(3, Verdict::Take), End(50, Outcome::Answered), Ask(60, 1),
          Arrive(3, Verdict::Take), End(70, Outcome::Answered), Ask(80, 3), Arrive(3, Verdict::Take)},
         false},
        {"byte 7 = the last SEND's slot (SEND 3, REC 3, SEND 5, REC 5): RECs of 1, 2 and 8 take their answers",
         {Ask(0, 3), Arrive(3, Verdict::Take), End(10, Outcome::Answered), Ask(20, 5), Arrive(5, Verdict::Take),
          End(30, Outcome::Answered), Ask(40, 1), Arrive(5, Verdict::Take), End(50, Outcome::Answered), Ask(60, 2),
          Arrive(5, Verdict::Take), End(70, Outcome::Answered), Ask(80, 8), Arrive(5, Verdict::Take),
          End(90, Outcome::Answered)},
         false},
        {"byte 7 echoes twice, then holds a fixed 0: the later gets take their answers",
         {Ask(0, 1), Arrive(1, Verdict::Take), End(10, Outcome::Answered), Ask(20, 2), Arrive(2, Verdict::Take),
          End(30, Outcome::Answered), Ask(40, 4), Arrive(0, Verdict::Take), End(50, Outcome::Answered), Ask(60, 6),
          Arrive(0, Verdict::Take), End(70, Outcome::Answered)},
         false},
        {"a wrong echo and a slow answer: the get that refused and timed out forgets the echo, and the next "
         "one waits, then holds",
         {Ask(0, 2), Arrive(2, Verdict::Take), End(10, Outcome::Answered), Ask(20, 3), Arrive(3, Verdict::Take),
          End(30, Outcome::Answered), Ask(40, 5), End(1040, Outcome::NoAnswer), WaitsUntil(1040, -1), Ask(1040, 5),
          Arrive(3, Verdict::RefusedByByte7), End(2040, Outcome::NoAnswer), WaitsUntil(2040, 2040 + kWindow),
          Ask(2040 + kWindow, 5), Arrive(3, Verdict::Hold), End(3040 + kWindow, Outcome::HeldDumpTaken)},
         false},
        {"an echoing controller, two answers owed (one lost, one late): the late one held is set aside with the "
         "get's own refused after it, the get ends without an answer and forgets the echo, and one answer is owed",
         Echoing({Ask(100, 4), End(1100, Outcome::NoAnswer), Ask(1100, 5), End(2100, Outcome::NoAnswer), Ask(2100, 4),
                  Arrive(4, Verdict::Hold), Arrive(6, Verdict::RefusedByByte7), End(3100, Outcome::NoAnswer),
                  WaitsUntil(3100, 3100 + kWindow), Arrive(0x7F, Verdict::SetAsideLate),
                  Arrive(0x7F, Verdict::Unsolicited)}),
         false},
        {"an echoing controller: a dump held after a refused one may be the get's own, and is taken",
         Echoing({Ask(100, 4), End(1100, Outcome::NoAnswer), Ask(1100, 5), End(2100, Outcome::NoAnswer), Ask(2100, 6),
                  End(3100, Outcome::NoAnswer), Ask(3100, 4), Arrive(4, Verdict::Hold), Arrive(5, Verdict::RefusedByByte7),
                  Arrive(4, Verdict::Hold), End(4100, Outcome::HeldDumpTaken)}),
         true},
        {"an echoing controller: a late answer released long after is never taken",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), Ask(1200, 4), End(2200, Outcome::NoAnswer),
                  Ask(9000, 5), Arrive(2, Verdict::RefusedByByte7), Arrive(4, Verdict::RefusedByByte7),
                  Arrive(5, Verdict::Take)}),
         true},
        {"an echoing controller: a byte 7 that names no preset, or none at all, goes by order",
         Echoing({Ask(100, 4), Arrive(0x7F, Verdict::Take), End(110, Outcome::Answered), Ask(120, 5),
                  Arrive(kNoByte7, Verdict::Take), End(130, Outcome::Answered)}),
         true},
        {"closing the ports forgets the owed answers and the echo",
         Echoing({Ask(100, 2), End(1100, Outcome::NoAnswer), Forget(), WaitsUntil(1100, -1), Ask(1100, 5),
                  Arrive(2, Verdict::Take), End(1200, Outcome::Answered)}),
         false},
        {"a lost answer, then the ports closed: the next get asks at once and leaves no room",
         {Ask(0, 2), End(1000, Outcome::NoAnswer), Forget(), WaitsUntil(1000, -1), Ask(1000, 5),
          Arrive(5, Verdict::Take)},
         false},
    };
    // Every step's expectation is checked with EXPECT, so a failing step is reported with its
    // index and the case still runs to the end.
    for (const Case& c : cases)
    {
        // Adds the case's description to every failure reported inside this iteration.
        SCOPED_TRACE(c.what);
        AnswerArbiter arbiter;
        // Cases are written relative to this instant. at() turns an offset such as 2000 + 2 *
        // kWindow into the time_point passed to MustWaitUntil and FinishGet, so the real time
        // taken by the test does not enter the comparisons.
        const Clock::time_point start = Clock::now();
        const auto at = [&](long ms) { return start + std::chrono::milliseconds(ms); };
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            switch (step.kind)
            {
            case Step::Ask:
                // Before a get starts, it must not be told to wait. Every Ask is therefore placed
                // at or after the deadline its preceding WaitsUntil named: for example,
                // WaitsUntil(1000 + kWindow - 1, 1000 + kWindow) is followed by Ask(1000 +
                // kWindow, 5).
                EXPECT_FALSE(arbiter.MustWaitUntil(at(step.atMs))) << "step " << i;
                // The preset asked for is what the arbiter later matches byte 7 against, once the
                // controller is believed to echo.
                arbiter.StartGet(step.value);
                break;
            case Step::Arrive:
            {
                // kNoByte7 becomes std::nullopt, for a dump that carries no byte 7. Any other
                // value in the cases (0 to 0x7F) becomes that byte.
                const std::optional<std::uint8_t> byte7 =
                    step.value == kNoByte7 ? std::nullopt : std::optional<std::uint8_t>(step.value);
                // An arrival is judged with no time: the verdict depends only on the steps before
                // it and on byte 7. For example, Arrive(2, RefusedByByte7) happens only while an
                // answer is owed and the echo is believed.
                EXPECT_EQ(static_cast<int>(arbiter.Arrived(byte7)), step.expect) << "step " << i;
                break;
            }
            case Step::End:
            case Step::EndUnsent:
            case Step::EndStalled:
            {
                // End means the request left, EndUnsent that it never went out, and EndStalled
                // that its send timed out while under way and may still reach the controller. The
                // cases expect the last to leave its own answer owed, as with Sent, unless an
                // answer came during the send.
                const MidiSendFate request = step.kind == Step::End         ? MidiSendFate::Sent
                                             : step.kind == Step::EndUnsent ? MidiSendFate::NotSent
                                                                            : MidiSendFate::MayStillGoOut;
                // The time given here is where any room for late answers is measured from. For
                // example, End(2000 + kWindow, NoAnswer) followed by WaitsUntil(2000 + kWindow,
                // 2000 + 2 * kWindow).
                EXPECT_EQ(static_cast<int>(arbiter.FinishGet(request, at(step.atMs))), step.expect) << "step " << i;
                break;
            }
            case Step::WaitsUntil:
            {
                // Queried at the step's own time, so the same arbiter state can demand a wait just
                // before a deadline and none at or after it. For example, waiting at 1000 +
                // kWindow - 1 still returns 1000 + kWindow.
                const std::optional<Clock::time_point> until = arbiter.MustWaitUntil(at(step.atMs));
                // A negative value expects no wait at all; otherwise the returned deadline must
                // equal exactly the instant at() gives for value.
                if (step.value < 0)
                    EXPECT_FALSE(until) << "step " << i;
                else
                    EXPECT_EQ(until, std::optional<Clock::time_point>(at(step.value))) << "step " << i;
                break;
            }
            case Step::Forget:
                // Used in the cases for closing the ports. Afterwards, the next WaitsUntil expects
                // no wait and the next dump is taken whatever its byte 7 names.
                arbiter.Forget();
                break;
            }
        }
        // Checked once per case, after all its steps have run.
        EXPECT_EQ(arbiter.Echoes(), c.echoes);
    }
}

} // namespace
} // namespace QK
