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
//  - A get that asks with no answer owed takes the first dump after its request, whatever
//    its byte 7 holds.
//  - Answers still owed when the window has passed are presumed lost, but the get that
//    asks then leaves room for them (as many dumps as answers were owed): while there is
//    room, a dump that arrives is held, and the next one replaces it. The get takes the dump
//    that comes once the room is used up, or, when its wait ends first, the one held last
//    (the others were lost after all).
//  - Byte 7 only ever refuses, and only while answers are owed. A controller that has put the
//    preset asked for into byte 7 of its answers to gets of two different presets (and no
//    answer since that held anything else) is believed to echo. While the waiting get has
//    room left, a dump naming another preset (0 to 8) is then refused: set aside, using up
//    room, and the get goes on waiting. By order, a dump held before a late one is late too:
//    it is set aside with it. A dump naming the preset asked for is held like any other: it
//    may be the late answer of an earlier get of the same preset. A get of an echoing
//    controller asks at once, as byte 7 tells most of its late answers apart and room covers
//    the rest.
//  - A get whose request did not go out, or may still go out (its send's time ran out while it
//    was under way), takes nothing: a dump held meanwhile is a late answer like any other.
//    One taken answered no request when the request never left; when it may still go out,
//    the request is owed like one that went out, and a dump taken meanwhile was its answer
//    by order (the request went out during the send).
//  - Byte 7 is learnt from only the dump a get takes when it ends, its request sent. The
//    belief is dropped as soon as it proves wrong: when a dump taken names another preset, or
//    when a get that refused a dump by byte 7 ends without an answer (the one refused may
//    have been its own).
//  - Forget (the ports closed: the controller may be another one) drops everything learnt.
//
// Not thread-safe: the MIDI manager calls it under its handler lock, from the capture worker
// (Arrived) and the UI thread (the rest).
#pragma once

#include "QKFramework/Midi/MidiBackend.h"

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
        Take,           // the waiting get's own answer, once its request has gone out
        Hold,           // the same, unless a later one comes while it waits
        SetAsideLate,   // the late answer of an earlier get
        RefusedByByte7, // names another preset while the get has room left, and the controller
                        // echoes; a dump held before it is set aside with it
        Unsolicited,    // no get waits and no answer is owed: it answers nothing
    };

    enum class Outcome
    {
        Answered,     // a dump was taken while the get waited (Take), and its request went out
        HeldDumpTaken,// the get's wait ended with a dump held: the last one held is its answer
        NoAnswer,     // nothing to take, or its request did not go out for sure; its own
                      // answer is owed now when it did or may still
    };

    // When a get would have to wait before it asks (answers owed, the window still open and
    // the controller not believed to echo): until then; else nothing.
    std::optional<Clock::time_point> MustWaitUntil(Clock::time_point now) const;
    // A get asks for preset now; the answers still owed become the room it leaves.
    void StartGet(std::int32_t preset);
    // A dump arrived; byte7 is its byte 7 when it has one.
    Verdict Arrived(std::optional<std::uint8_t> byte7);
    // The get stops waiting; request says what became of its request. Unless it was sent, the
    // get takes nothing; when it never left, nothing is owed for it.
    Outcome FinishGet(MidiSendFate request, Clock::time_point now);
    // Everything learnt is dropped: no answer owed, nothing believed of byte 7.
    void Forget();

    std::uint32_t Owed() const { return m_owed; }
    bool Echoes() const { return m_echoes; }
    bool IsGetWaiting() const { return m_waitingFor.has_value(); }

private:
    // What the waiting get would take when its wait ends.
    enum class Pending
    {
        None,
        Held,
        Taken,
    };

    // Learns from byte 7 of a dump taken as the answer to a get for preset.
    void Learn(std::int32_t preset, std::optional<std::uint8_t> byte7);
    void ForgetEcho();
    void Keep(Pending pending, std::optional<std::uint8_t> byte7);
    static bool NamesAnotherPreset(std::int32_t preset, std::optional<std::uint8_t> byte7);

    std::uint32_t m_owed = 0;
    Clock::time_point m_waitUntil{};
    // The preset the waiting get asked for, while it waits for its answer.
    std::optional<std::int32_t> m_waitingFor;
    // How many answers to earlier gets the waiting get still lets come before its own.
    std::uint32_t m_owedBeforeOwn = 0;
    bool m_refusedByByte7 = false;
    Pending m_pending = Pending::None;
    std::optional<std::uint8_t> m_pendingByte7;
    // The presets whose answers named them since the last answer that held anything else.
    std::bitset<kLastPreset + 1> m_echoedPresets;
    bool m_echoes = false;
};

} // namespace QK
