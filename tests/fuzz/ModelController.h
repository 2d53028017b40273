// A controller as the answer arbiter's fuzz target plays it. It answers its requests in
// order, one answer each; an answer may be lost on the way or come as late as the run
// likes; and it fills byte 7 of each dump by whatever rule it follows when the dump goes
// out: the preset asked for, a fixed value (which may change between dumps), or no byte 7
// at all. A request whose send gave up while it was under way is stalled on the way: it
// reaches the controller later, at the latest right before the next request that does
// (the editor's port sends in order), or never. Unlike the editor, it knows which get each
// dump answers.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace QK::Fuzz
{

class ModelController
{
public:
    enum class Byte7Rule
    {
        Echo,  // the preset asked for
        Fixed, // one value, whatever was asked
        None,  // a dump too short to have a byte 7
    };

    struct Dump
    {
        std::uint32_t get = 0; // the get whose request this dump answers
        std::optional<std::uint8_t> byte7;
    };

    void FollowRule(Byte7Rule rule, std::uint8_t fixed = 0)
    {
        m_rule = rule;
        m_fixed = fixed;
    }

    // A get's request reached the controller, after the requests stalled before it.
    void Receive(std::uint32_t get, std::int32_t preset)
    {
        while (!m_stalled.empty())
            ReleaseStalled();
        m_owing.push_back({get, preset});
    }

    // A get's request is stalled on the way.
    void Stall(std::uint32_t get, std::int32_t preset) { m_stalled.push_back({get, preset}); }

    // The oldest stalled request reaches the controller now.
    void ReleaseStalled()
    {
        if (m_stalled.empty())
            return;
        m_owing.push_back(m_stalled.front());
        m_stalled.pop_front();
    }

    // The oldest stalled request never reaches it.
    void DropStalled()
    {
        if (!m_stalled.empty())
            m_stalled.pop_front();
    }

    // The oldest answer not yet sent goes out now.
    std::optional<Dump> SendNext()
    {
        if (m_owing.empty())
            return std::nullopt;
        const Request request = m_owing.front();
        m_owing.pop_front();
        switch (m_rule)
        {
        case Byte7Rule::Echo:
            return Dump{request.get, static_cast<std::uint8_t>(request.preset)};
        case Byte7Rule::Fixed:
            return Dump{request.get, m_fixed};
        case Byte7Rule::None:
            break;
        }
        return Dump{request.get, std::nullopt};
    }

    // The oldest answer not yet sent never arrives.
    void LoseNext()
    {
        if (!m_owing.empty())
            m_owing.pop_front();
    }

    // Unplugged: whatever it still meant to answer, or was still to receive, is gone.
    void Unplug()
    {
        m_owing.clear();
        m_stalled.clear();
    }

    // Nothing left to answer, now or once a stalled request arrives.
    bool OwesNothing() const { return m_owing.empty() && m_stalled.empty(); }

private:
    struct Request
    {
        std::uint32_t get;
        std::int32_t preset;
    };

    std::deque<Request> m_owing;
    std::deque<Request> m_stalled;
    Byte7Rule m_rule = Byte7Rule::Echo;
    std::uint8_t m_fixed = 0;
};

} // namespace QK::Fuzz
