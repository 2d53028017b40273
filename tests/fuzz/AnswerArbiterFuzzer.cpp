// libFuzzer target for the answer arbiter, judged against a model controller that knows
// which get each dump answers (ModelController.h). The input is a run of events, one or two
// bytes each: a get asks (its request going out, not going out, or stalling on the way when
// its send gives up while under way), the controller sends or loses its next answer, a
// stalled request arrives or is lost, time passes, the get's wait ends, the controller
// changes what it puts in byte 7, the ports close (the controller unplugged). A get waits as
// the MIDI manager's does: first as long as the arbiter says, then 1000 ms for its answer,
// less when one is taken; one whose request was not sent ends without waiting.
//
// Checked is what the contract promises of gets and their answers, and nothing else:
//  - a get whose request did not go out, or may still go out, takes nothing;
//  - a get that asks with no answer owed takes the first dump after its request;
//  - a get takes its own answer when it comes while the get waits, unless a dump was taken
//    before it came; byte 7 may refuse it only when it names another preset, and that costs
//    at most one get each time the editor comes to believe the controller echoes;
//  - another get's answer is taken only as what is left: the last dump held by a get whose
//    own answer did not come, when it came 2 s or more after its get timed out or the
//    controller was believed to echo and it named no other preset; and after that, answers
//    taken one get late, until the controller has nothing left to answer;
//  - the wait before asking ends within 2 s of the last time-out, and there is none while the
//    controller is believed to echo;
//  - closing the ports forgets the owed answers and the echo.
#include "Engine/PresetEditorCommon/AnswerArbiter.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ModelController.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace
{

using QK::AnswerArbiter;
using QK::Fuzz::ModelController;
using Clock = AnswerArbiter::Clock;
using Verdict = AnswerArbiter::Verdict;
using Outcome = AnswerArbiter::Outcome;
using QK::MidiSendFate;

constexpr std::chrono::milliseconds kReplyWait{1000};
constexpr std::chrono::seconds kLateAnswerWindow{2};
constexpr std::int32_t kLastPreset = 8;

struct Dump
{
    ModelController::Dump sent;
    Clock::time_point at;
};

struct Get
{
    std::uint32_t id = 0;
    std::int32_t preset = 0;
    MidiSendFate request = MidiSendFate::Sent;
    Clock::time_point deadline;
    bool askedWithNoneOwed = false;
    bool askedBelievingEcho = false;
    std::optional<Dump> first; // the first dump that came while it waited
    std::optional<Dump> taken; // the one it took at once
    std::optional<Dump> held;  // the one it holds
    std::optional<Dump> own;   // its own answer, when it came while it waited and before a take
};

bool NamesAnotherPreset(const std::optional<std::uint8_t>& byte7, std::int32_t preset)
{
    return byte7 && *byte7 <= kLastPreset && *byte7 != preset;
}

class Run
{
public:
    Run() { m_now = Clock::time_point{} + std::chrono::hours(1); }

    void Ask(std::int32_t preset, MidiSendFate request)
    {
        if (m_get)
            return;
        if (const std::optional<Clock::time_point> until = m_arbiter.MustWaitUntil(m_now))
        {
            FUZZ_CHECK(*until > m_now);
            FUZZ_CHECK(!m_arbiter.Echoes());
            FUZZ_CHECK(m_lastTimeOut && *until <= *m_lastTimeOut + kLateAnswerWindow);
            m_now = *until;
            FUZZ_CHECK(!m_arbiter.MustWaitUntil(m_now));
        }
        Get get;
        get.id = ++m_lastId;
        get.preset = preset;
        get.request = request;
        get.deadline = m_now + kReplyWait;
        get.askedWithNoneOwed = m_arbiter.Owed() == 0;
        get.askedBelievingEcho = m_arbiter.Echoes();
        m_get = get;
        m_arbiter.StartGet(preset);
        if (request == MidiSendFate::Sent)
            m_controller.Receive(get.id, preset);
        else if (request == MidiSendFate::MayStillGoOut)
            m_controller.Stall(get.id, preset);
        Observe();
    }

    void Deliver()
    {
        const std::optional<ModelController::Dump> sent = m_controller.SendNext();
        if (!sent)
            return;
        const Dump dump{*sent, m_now};
        const Verdict verdict = m_arbiter.Arrived(sent->byte7);
        if (m_get)
        {
            Get& get = *m_get;
            if (!get.first)
                get.first = dump;
            if (sent->get == get.id && !get.taken)
                get.own = dump;
            if (verdict == Verdict::Take)
            {
                FUZZ_CHECK(!get.taken);
                get.taken = dump;
            }
            else if (verdict == Verdict::Hold)
                get.held = dump;
        }
        else
            FUZZ_CHECK(verdict != Verdict::Take && verdict != Verdict::Hold);
        Observe();
    }

    void Lose()
    {
        m_controller.LoseNext();
        Observe();
    }

    // A stalled request reaches the controller (at any time: also while its own get still
    // waits for its send), or never does.
    void ReleaseStalled(bool arrives)
    {
        if (arrives)
            m_controller.ReleaseStalled();
        else
            m_controller.DropStalled();
        Observe();
    }

    // Time passes; a get whose wait runs out meanwhile ends when it does.
    void Pass(std::chrono::milliseconds span)
    {
        if (m_get && (m_get->taken || m_get->request != MidiSendFate::Sent))
            Finish(m_now);
        else if (m_get && m_now + span >= m_get->deadline)
            Finish(m_get->deadline);
        m_now += span;
        Observe();
    }

    // The get stops waiting: at once when it took a dump or its request was not sent, else
    // when its 1000 ms are over.
    void EndWait()
    {
        if (!m_get)
            return;
        if (!m_get->taken && m_get->request == MidiSendFate::Sent)
            m_now = m_get->deadline;
        Finish(m_now);
        Observe();
    }

    void ChangeRule(std::uint8_t value)
    {
        if (value == 0xFF)
            m_controller.FollowRule(ModelController::Byte7Rule::None);
        else if (value & 0x80)
            m_controller.FollowRule(ModelController::Byte7Rule::Echo);
        else
            m_controller.FollowRule(ModelController::Byte7Rule::Fixed,
                                    (value & 0x0F) == 0x0F ? 0x7F : static_cast<std::uint8_t>(value & 0x0F));
    }

    // The controller is unplugged and the ports close.
    void ClosePorts()
    {
        if (m_get)
            return;
        m_controller.Unplug();
        m_arbiter.Forget();
        FUZZ_CHECK(m_arbiter.Owed() == 0 && !m_arbiter.Echoes() && !m_arbiter.MustWaitUntil(m_now));
        Observe();
    }

private:
    void Finish(Clock::time_point at)
    {
        const Get get = *m_get;
        m_get.reset();
        const Outcome outcome = m_arbiter.FinishGet(get.request, at);
        std::optional<Dump> taken;
        if (outcome == Outcome::Answered)
            taken = get.taken;
        else if (outcome == Outcome::HeldDumpTaken)
            taken = get.held;
        FUZZ_CHECK(outcome == Outcome::NoAnswer || taken);

        const bool sent = get.request == MidiSendFate::Sent;
        if (!sent)
            FUZZ_CHECK(!taken);
        if (sent && get.askedWithNoneOwed && get.first)
            FUZZ_CHECK(taken && taken->sent.get == get.first->sent.get);
        if (sent && get.own)
        {
            if (taken)
                FUZZ_CHECK(taken->sent.get == get.id);
            else
            {
                // Refused by byte 7: only a dump naming another preset, and only once for each
                // time the editor came to believe in an echo.
                FUZZ_CHECK(NamesAnotherPreset(get.own->sent.byte7, get.preset));
                FUZZ_CHECK(m_beliefsSinceCost > 0);
                m_beliefsSinceCost = 0;
            }
        }
        if (taken && taken->sent.get != get.id)
            JudgeOtherAnswerTaken(get, *taken, outcome);
        if (outcome == Outcome::NoAnswer && get.request != MidiSendFate::NotSent)
        {
            m_lastTimeOut = at;
            m_timedOutAt[get.id] = at;
        }
    }

    // What is left: the last dump held by a get whose own answer did not come, when it is an
    // answer that came 2 s or more after its get timed out, or one that named no other
    // preset while the controller was believed to echo. Once one is taken, the answers after
    // it can be taken one get late, until the controller has nothing left to answer.
    void JudgeOtherAnswerTaken(const Get& get, const Dump& taken, Outcome outcome)
    {
        if (!m_shifted)
        {
            FUZZ_CHECK(outcome == Outcome::HeldDumpTaken);
            const auto timedOut = m_timedOutAt.find(taken.sent.get);
            const bool lateByTheWindowOrMore =
                timedOut != m_timedOutAt.end() && taken.at >= timedOut->second + kLateAnswerWindow;
            const bool passedAnEcho =
                get.askedBelievingEcho && !NamesAnotherPreset(taken.sent.byte7, get.preset);
            FUZZ_CHECK(lateByTheWindowOrMore || passedAnEcho);
        }
        m_shifted = true;
    }

    void Observe()
    {
        if (!m_echoed && m_arbiter.Echoes())
            ++m_beliefsSinceCost;
        m_echoed = m_arbiter.Echoes();
        if (!m_get && m_controller.OwesNothing())
            m_shifted = false;
    }

    AnswerArbiter m_arbiter;
    ModelController m_controller;
    Clock::time_point m_now;
    std::optional<Get> m_get;
    std::uint32_t m_lastId = 0;
    // When each get whose request went out, or may still go out, ended without an answer.
    std::map<std::uint32_t, Clock::time_point> m_timedOutAt;
    std::optional<Clock::time_point> m_lastTimeOut;
    // A get took another get's answer, and the controller still has answers to send.
    bool m_shifted = false;
    bool m_echoed = false;
    // How often the editor came to believe in an echo since a get last refused its own answer.
    std::uint32_t m_beliefsSinceCost = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Run run;
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::uint8_t event = data[i];
        const auto value = [&]() -> std::uint8_t { return ++i < size ? data[i] : 0; };
        switch (event % 8)
        {
        case 0:
        {
            const std::uint8_t asked = value();
            const MidiSendFate request = !(asked & 0x80)  ? MidiSendFate::Sent
                                         : !(asked & 0x40) ? MidiSendFate::NotSent
                                                           : MidiSendFate::MayStillGoOut;
            run.Ask((asked & 0x7F) % (kLastPreset + 1), request);
            break;
        }
        case 1:
        case 7:
            run.Deliver();
            break;
        case 2:
            // On the way: an answer lost, or a stalled request arriving or lost.
            if ((event >> 3) % 3 == 0)
                run.Lose();
            else
                run.ReleaseStalled((event >> 3) % 3 == 1);
            break;
        case 3:
            run.Pass(std::chrono::milliseconds(25 * value()));
            break;
        case 4:
            run.EndWait();
            break;
        case 5:
            run.ChangeRule(value());
            break;
        default:
            run.ClosePorts();
            break;
        }
    }
    return 0;
}
