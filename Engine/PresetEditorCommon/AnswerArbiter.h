// AnswerArbiter: decides what each preset dump that arrives answers: the get that waits for
// it, the late answer of an earlier get that stopped waiting, or nothing.
//
// The controller answers its requests in order, one answer each, but nothing in a dump is
// sure to say which request it answers: its bytes 4 to 7 are the controller's to fill. So
// order decides:
//  - A get that stops waiting without its answer leaves that answer owed. Every dump that
//    arrives while answers are owed and no get waits is the oldest owed one, and is set
//    aside, however late it comes.
//  - A get does not ask while answers are owed, for up to kLateWindow after the last get
//    that timed out (MustWaitUntil): the answers that come meanwhile are set aside, so the
//    first answer after its request is its own.
//  - Answers still owed when the window has passed are presumed lost, but the get that
//    asks then leaves room for them: while there is room, a dump that arrives is held, and
//    the next one replaces it. The one held when the room is used up and another comes is
//    set aside; the get takes the dump that comes once the room is used up, or, when its
//    wait ends first, the one held last (the others were lost after all).
//  - A controller that has put the preset asked for into byte 7 of its answers to gets of
//    two different presets (and no answer since that held anything else) echoes. From then on
//    byte 7 refuses: a dump naming another preset (0 to 8) is never taken, and the get goes
//    on waiting for its own; one naming the preset asked for is taken at once. Such a get
//    asks at once, as byte 7 tells its late answers apart.
//  - Forget (the ports closed: the controller may be another one) drops everything learnt.
//
// Not thread-safe: the MIDI manager calls it under its handler lock, from the capture worker
// (Arrived) and the UI thread (the rest).
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>

namespace QK
{

class AnswerArbiter
{
public:
    using Clock = std::chrono::steady_clock;

    // How long after a get timed out the next get waits for its answer before asking.
    static constexpr std::chrono::milliseconds kLateWindow{2000};
    static constexpr std::int32_t kLastPreset = 8;

    enum class Verdict
    {
        Take,             // the waiting get's own answer
        Hold,             // the waiting get's own, unless a later one comes while it waits
        SetAsideLate,     // the late answer of an earlier get
        SetAsideStranger, // names another preset, and the controller echoes
        Nobodys,          // no get waits and no answer is owed
    };

    enum class Outcome
    {
        Answered,   // a dump was taken while the get waited (Take)
        TakeHeld,   // the get takes the dump held last
        NoAnswer,   // nothing to take; the get's own answer is owed now
    };

    // When a get would have to wait before it asks (answers owed, the window still open and
    // the controller not known to echo): until then; else nothing.
    std::optional<Clock::time_point> MustWaitUntil(Clock::time_point now) const;
    // A get asks for preset now; the answers still owed become its room.
    void StartGet(std::int32_t preset);
    // A dump arrived; byte7 is its byte 7 when it has one.
    Verdict Arrived(std::optional<std::uint8_t> byte7);
    // The get stops waiting. With requestSent false it asked for nothing, and owes nothing.
    Outcome FinishGet(bool requestSent, Clock::time_point now);
    // Everything learnt is dropped: no answer owed, nothing known of byte 7.
    void Forget();

    std::uint32_t Owed() const { return m_owed; }
    bool Echoes() const { return m_echoes; }
    bool IsGetWaiting() const { return m_waitingFor.has_value(); }

private:
    // Learns from byte 7 of a dump taken as the answer to a get for preset.
    void Learn(std::int32_t preset, std::optional<std::uint8_t> byte7);
    bool NamesAnotherPreset(std::optional<std::uint8_t> byte7) const;

    std::uint32_t m_owed = 0;
    Clock::time_point m_waitUntil{};
    // The preset the waiting get asked for, while it waits for its answer.
    std::optional<std::int32_t> m_waitingFor;
    std::uint32_t m_room = 0;
    bool m_answered = false;
    bool m_holding = false;
    std::optional<std::uint8_t> m_heldByte7;
    // The presets whose answers named them since the last answer that held anything else.
    std::bitset<kLastPreset + 1> m_echoed;
    bool m_echoes = false;
};

} // namespace QK
