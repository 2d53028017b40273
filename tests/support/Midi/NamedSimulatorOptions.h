// One row of a test table over the simulated controller: a name (in the test's name and in
// gtest's messages) and the options vedidu_simulator is started with for it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace QK::TestSupport
{

struct NamedSimulatorOptions
{
    const char* name;
    std::vector<std::string> options;
};

inline void PrintTo(const NamedSimulatorOptions& row, std::ostream* out)
{
    *out << row.name;
}

// The options of the rows given, in turn.
inline std::vector<std::string> JoinOptions(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace QK::TestSupport
