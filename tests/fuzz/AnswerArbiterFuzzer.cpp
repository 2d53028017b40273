// libFuzzer target for what the controller puts in byte 7 of its dumps, as the answer
// arbiter reads it: the input is a run of events (a get asking for a preset, a dump
// arriving with a byte 7, a get ending with or without its request sent, time passing, the
// ports closing), one or two bytes each. Checked against what must hold whatever the bytes:
// only a waiting get's dump is taken or held, at most one per get; a get that asked with no
// answer owed takes the first dump; while a controller is believed to echo, a dump naming
// another preset is refused only by a get that asked while answers were owed, never held,
// and when taken the echo is forgotten; a get that refused a dump by byte 7 and ends without an answer forgets the echo; no
// more answers are owed than gets have timed out; closing the ports forgets everything.
#include "Engine/PresetEditorCommon/AnswerArbiter.h"
#include "tests/fuzz/FuzzCheck.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

using QK::AnswerArbiter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AnswerArbiter arbiter;
    auto now = AnswerArbiter::Clock::time_point{} + std::chrono::hours(1);
    std::optional<std::int32_t> asked;
    bool answered = false;
    bool askedWhileOwed = false;
    bool dumpsSinceAsked = false;
    bool refused = false;
    std::uint32_t timedOut = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::uint8_t event = data[i];
        const std::uint8_t value = i + 1 < size ? data[i + 1] : 0;
        switch (event % 6)
        {
        case 0: // a get asks, unless one waits already
            if (asked)
                break;
            asked = value % (AnswerArbiter::kLastPreset + 1);
            answered = false;
            askedWhileOwed = arbiter.Owed() > 0;
            dumpsSinceAsked = false;
            refused = false;
            arbiter.StartGet(*asked);
            FUZZ_CHECK(arbiter.Owed() == 0);
            ++i;
            break;
        case 1: // a dump arrives, with byte 7 or without
        {
            const std::optional<std::uint8_t> byte7 =
                value & 0x80 ? std::nullopt : std::optional<std::uint8_t>(value);
            const bool echoes = arbiter.Echoes();
            const std::uint32_t owed = arbiter.Owed();
            const AnswerArbiter::Verdict verdict = arbiter.Arrived(byte7);
            const bool takenOrHeld =
                verdict == AnswerArbiter::Verdict::Take || verdict == AnswerArbiter::Verdict::Hold;
            FUZZ_CHECK(!takenOrHeld || (asked && !answered));
            const bool namesAnother = asked && byte7 && *byte7 <= AnswerArbiter::kLastPreset && *byte7 != *asked;
            if (asked && !answered && !askedWhileOwed && !dumpsSinceAsked)
                FUZZ_CHECK(verdict == AnswerArbiter::Verdict::Take);
            if (takenOrHeld && echoes && namesAnother)
                FUZZ_CHECK(verdict == AnswerArbiter::Verdict::Take && !arbiter.Echoes());
            if (verdict == AnswerArbiter::Verdict::RefusedByByte7)
                FUZZ_CHECK(echoes && namesAnother && askedWhileOwed);
            if (verdict == AnswerArbiter::Verdict::SetAsideLate)
                FUZZ_CHECK(arbiter.Owed() + 1 == owed);
            if (verdict == AnswerArbiter::Verdict::Take)
                answered = true;
            if (verdict == AnswerArbiter::Verdict::RefusedByByte7)
                refused = true;
            if (asked)
                dumpsSinceAsked = true;
            ++i;
            break;
        }
        case 2: // the get ends, its request sent or not
        {
            if (!asked)
                break;
            const bool sent = value & 1;
            const AnswerArbiter::Outcome outcome = arbiter.FinishGet(sent, now);
            FUZZ_CHECK(answered == (outcome == AnswerArbiter::Outcome::Answered));
            if (outcome == AnswerArbiter::Outcome::NoAnswer && sent)
                ++timedOut;
            if (outcome == AnswerArbiter::Outcome::NoAnswer && refused)
                FUZZ_CHECK(!arbiter.Echoes());
            asked.reset();
            ++i;
            break;
        }
        case 3: // time passes
            now += std::chrono::milliseconds(static_cast<int>(value) * 40);
            ++i;
            break;
        case 4: // the ports close
            if (asked)
                break;
            arbiter.Forget();
            FUZZ_CHECK(arbiter.Owed() == 0 && !arbiter.Echoes() && !arbiter.MustWaitUntil(now));
            timedOut = 0;
            break;
        default: // whether a get would have to wait
            if (const auto until = arbiter.MustWaitUntil(now))
            {
                FUZZ_CHECK(arbiter.Owed() > 0 && !arbiter.Echoes());
                FUZZ_CHECK(*until > now && *until <= now + AnswerArbiter::kLateWindow);
            }
            break;
        }
        FUZZ_CHECK(arbiter.Owed() <= timedOut);
    }
    return 0;
}
