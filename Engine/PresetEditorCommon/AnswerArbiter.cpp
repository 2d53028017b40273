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
    m_room = m_owed;
    m_owed = 0;
    m_answered = false;
    m_holding = false;
    m_heldByte7.reset();
}

AnswerArbiter::Verdict AnswerArbiter::Arrived(std::optional<std::uint8_t> byte7)
{
    if (!m_waitingFor || m_answered)
    {
        if (m_owed == 0)
            return Verdict::Nobodys;
        --m_owed;
        return Verdict::SetAsideLate;
    }
    const std::int32_t preset = *m_waitingFor;
    if (NamesAnotherPreset(byte7))
    {
        if (m_room > 0)
            --m_room;
        return Verdict::SetAsideStranger;
    }
    const bool namesThisPreset = m_echoes && byte7 && *byte7 == preset;
    if (m_room > 0 && !namesThisPreset)
    {
        --m_room;
        m_holding = true;
        m_heldByte7 = byte7;
        return Verdict::Hold;
    }
    m_answered = true;
    m_holding = false;
    Learn(preset, byte7);
    return Verdict::Take;
}

AnswerArbiter::Outcome AnswerArbiter::FinishGet(bool requestSent, Clock::time_point now)
{
    if (!m_waitingFor)
        return Outcome::NoAnswer;
    const std::int32_t preset = *m_waitingFor;
    m_waitingFor.reset();
    // Room left over after an answer was taken is for answers presumed lost: forgotten.
    Outcome outcome = Outcome::NoAnswer;
    if (m_answered)
        outcome = Outcome::Answered;
    else if (m_holding)
    {
        Learn(preset, m_heldByte7);
        outcome = Outcome::TakeHeld;
    }
    else if (requestSent)
    {
        m_owed = m_room + 1;
        m_waitUntil = now + kLateWindow;
    }
    else
        m_owed = m_room;
    m_room = 0;
    m_answered = false;
    m_holding = false;
    m_heldByte7.reset();
    return outcome;
}

void AnswerArbiter::Forget()
{
    *this = AnswerArbiter();
}

void AnswerArbiter::Learn(std::int32_t preset, std::optional<std::uint8_t> byte7)
{
    if (!byte7 || m_echoes || preset < 0 || preset > kLastPreset)
        return;
    if (*byte7 != preset)
    {
        m_echoed.reset();
        return;
    }
    m_echoed.set(static_cast<std::size_t>(preset));
    m_echoes = m_echoed.count() >= 2;
}

bool AnswerArbiter::NamesAnotherPreset(std::optional<std::uint8_t> byte7) const
{
    return m_echoes && m_waitingFor && byte7 && *byte7 <= kLastPreset && *byte7 != *m_waitingFor;
}

} // namespace QK
