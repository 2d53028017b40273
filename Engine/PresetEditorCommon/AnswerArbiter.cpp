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
    m_answered = false;
    m_holding = false;
    m_heldByte7.reset();
}

AnswerArbiter::Verdict AnswerArbiter::Arrived(std::optional<std::uint8_t> byte7)
{
    if (!m_waitingFor || m_answered)
    {
        if (m_owed == 0)
            return Verdict::Unsolicited;
        --m_owed;
        return Verdict::SetAsideLate;
    }
    const std::int32_t preset = *m_waitingFor;
    if (m_owedBeforeOwn > 0 && m_echoes && NamesAnotherPreset(preset, byte7))
    {
        --m_owedBeforeOwn;
        m_refusedByByte7 = true;
        return Verdict::RefusedByByte7;
    }
    if (m_owedBeforeOwn > 0)
    {
        --m_owedBeforeOwn;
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
        outcome = Outcome::HeldDumpTaken;
    }
    else
    {
        if (requestSent)
        {
            m_owed = m_owedBeforeOwn + 1;
            m_waitUntil = now + kLateWindow;
        }
        else
            m_owed = m_owedBeforeOwn;
        if (m_refusedByByte7)
            ForgetEcho();
    }
    m_owedBeforeOwn = 0;
    m_refusedByByte7 = false;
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

bool AnswerArbiter::NamesAnotherPreset(std::int32_t preset, std::optional<std::uint8_t> byte7)
{
    return byte7 && *byte7 <= kLastPreset && *byte7 != preset;
}

} // namespace QK
