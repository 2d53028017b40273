#include "QKFramework/Platform/Midi/OwnConnectionWatch.h"

#include <algorithm>
#include <utility>

namespace QK
{

namespace
{

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The peers that are in neither of the lists left out.
std::vector<std::string> Without(const std::vector<std::string>& peers, const std::vector<std::string>& first,
                                 const std::vector<std::string>& second)
{
    std::vector<std::string> left;
    for (const std::string& peer : peers)
        if (!Contains(first, peer) && !Contains(second, peer) && !Contains(left, peer))
            left.push_back(peer);
    return left;
}

} // namespace

OwnConnectionWatch::OwnConnectionWatch(std::vector<std::string> before) : m_before(std::move(before)) {}

bool OwnConnectionWatch::Judge(const Look& look)
{
    const bool first = !m_looked;
    m_looked = true;
    switch (m_state)
    {
    case State::Learnt:
        return Contains(look.peers, m_peer);
    case State::ByName:
        return look.deviceThere;
    case State::Learning:
        break;
    }

    const std::vector<std::string> appeared = Without(look.peers, look.claimed, m_before);
    if (appeared.size() == 1)
        return Learn(appeared.front());
    // What was connected before the open says nothing once the open shows: its own port may
    // carry the name of one closed just before.
    const std::vector<std::string> unclaimed =
        look.settled ? Without(look.peers, look.claimed, {}) : std::vector<std::string>{};
    if (unclaimed.size() == 1)
        return Learn(unclaimed.front());
    if (!appeared.empty() || !unclaimed.empty())
        return true;
    if (!look.settled)
        return look.deviceThere;
    if (first)
    {
        m_state = State::ByName;
        return look.deviceThere;
    }
    return false;
}

bool OwnConnectionWatch::Learn(const std::string& peer)
{
    m_peer = peer;
    m_state = State::Learnt;
    m_before.clear();
    return true;
}

} // namespace QK
