#include "Engine/PresetEditorCommon/AnswerArbiter.h"

namespace QK
{

std::optional<AnswerArbiter::Clock::time_point> AnswerArbiter::MustWaitUntil(Clock::time_point now) const
{
    if (m_owed == 0 || m_echoes || now >= m_waitUntil)
        return std::nullopt;
    return m_waitUntil;
}

void AnswerArbiter::StartGet(std::int32_t preset)
{
    m_waitingFor = preset;
    m_owedBeforeOwn = m_owed;
    m_owed = 0;
    m_refusedByByte7 = false;
    Keep(Pending::None, std::nullopt);
}

AnswerArbiter::Verdict AnswerArbiter::Arrived(std::optional<std::uint8_t> byte7)
{
    if (!m_waitingFor || m_pending == Pending::Taken)
    {
        if (m_owed == 0)
            return Verdict::Unsolicited;
        --m_owed;
        return Verdict::SetAsideLate;
    }
    if (m_owedBeforeOwn == 0)
    {
        Keep(Pending::Taken, byte7);
        return Verdict::Take;
    }
    --m_owedBeforeOwn;
    if (m_echoes && NamesAnotherPreset(*m_waitingFor, byte7))
    {
        // Whatever came before a late answer is late too.
        Keep(Pending::None, std::nullopt);
        m_refusedByByte7 = true;
        return Verdict::RefusedByByte7;
    }
    Keep(Pending::Held, byte7);
    return Verdict::Hold;
}

AnswerArbiter::Outcome AnswerArbiter::FinishGet(MidiSendFate request, Clock::time_point now)
{
    if (!m_waitingFor)
        return Outcome::NoAnswer;
    const std::int32_t preset = *m_waitingFor;
    const Pending pending = m_pending;
    const std::optional<std::uint8_t> byte7 = m_pendingByte7;
    const std::uint32_t roomLeft = m_owedBeforeOwn;
    const bool refused = m_refusedByByte7;
    m_waitingFor.reset();
    m_owedBeforeOwn = 0;
    m_refusedByByte7 = false;
    Keep(Pending::None, std::nullopt);

    if (request == MidiSendFate::Sent && pending != Pending::None)
    {
        // A dump is taken at once only when the room is used up. One held may leave room:
        // the answers it was left for were lost after all, and none is owed any more.
        Learn(preset, byte7);
        return pending == Pending::Taken ? Outcome::Answered : Outcome::HeldDumpTaken;
    }
    // Nothing taken: the room left is still owed, and the get's own answer with it once its
    // request went out or may still go out. The dumps held meanwhile used up room as the late
    // answers they were. One taken came once the room was used up: it answered nothing when
    // the request never left, and by order it was the answer to one that went out during its
    // send, so that is owed no more.
    m_owed = roomLeft;
    if (request != MidiSendFate::NotSent && pending != Pending::Taken)
    {
        ++m_owed;
        m_waitUntil = now + kLateWindow;
    }
    if (refused)
        ForgetEcho();
    return Outcome::NoAnswer;
}

void AnswerArbiter::Forget()
{
    *this = AnswerArbiter();
}

void AnswerArbiter::Learn(std::int32_t preset, std::optional<std::uint8_t> byte7)
{
    if (!byte7 || preset < 0 || preset > kLastPreset)
        return;
    if (m_echoes)
    {
        // An answer taken by order that names another preset: byte 7 is no echo after all.
        if (NamesAnotherPreset(preset, byte7))
            ForgetEcho();
        return;
    }
    if (*byte7 != preset)
    {
        m_echoedPresets.reset();
        return;
    }
    m_echoedPresets.set(static_cast<std::size_t>(preset));
    m_echoes = m_echoedPresets.count() >= 2;
}

void AnswerArbiter::ForgetEcho()
{
    m_echoes = false;
    m_echoedPresets.reset();
}

void AnswerArbiter::Keep(Pending pending, std::optional<std::uint8_t> byte7)
{
    m_pending = pending;
    m_pendingByte7 = byte7;
}

bool AnswerArbiter::NamesAnotherPreset(std::int32_t preset, std::optional<std::uint8_t> byte7)
{
    return byte7 && *byte7 <= kLastPreset && *byte7 != preset;
}

} // namespace QK
