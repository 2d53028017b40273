// The servers a test gets from the test script's pools. scripts/test.sh starts some X displays
// (Xvfb, each with its window manager) and some JACK servers, names each in a variable
// VEDIDU_POOL_<type>_<id> and has ctest hand them out as resources; ctest tells a test which
// ones it holds in CTEST_RESOURCE_GROUP_* variables. This sets the variables that the test, and
// every program it starts, read to find them:
//   x_display     DISPLAY
//   jack          JACK_DEFAULT_SERVER
//   jack_private  VEDIDU_PRIVATE_JACK_SERVER, the name for a JACK server the test starts itself
// Linked into every test program as an object of its own (no symbol of it is used, so a static
// library would drop it), it runs before main and before the test's own static objects. Without
// resource groups (a test run by hand, ctest listing the tests at build time) it changes nothing
// of these.
//
// It also tells the tests, and what they start, that there is no session bus, unless the
// environment names one (DBUS_SESSION_BUS_ADDRESS). Otherwise libdbus forks the process to
// start a bus when SDL's video starts, as the display opens, while the program's loader threads
// allocate; under AddressSanitizer a child forked then can wait for ever on the allocator's
// lock, and the program that waits for the child with it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{

struct Mapping
{
    std::string_view type;
    const char* variable;
};

constexpr Mapping kMappings[] = {
    {"x_display", "DISPLAY"},
    {"jack", "JACK_DEFAULT_SERVER"},
    {"jack_private", "VEDIDU_PRIVATE_JACK_SERVER"},
};

// A test that cannot find its server must not run on some other one: it says why and ends.
[[noreturn]] void Refuse(const std::string& why)
{
    std::fprintf(stderr, "test resources: %s\n", why.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// The id in "id:<id>,slots:<n>" (one resource of the type per group is all a test asks for).
std::string IdOf(const std::string& allocation)
{
    if (allocation.rfind("id:", 0) != 0)
        return {};
    const std::size_t end = allocation.find_first_of(",;", 3);
    return allocation.substr(3, end == std::string::npos ? std::string::npos : end - 3);
}

void Map(const std::string& group, std::string_view type)
{
    const Mapping* mapping = nullptr;
    for (const Mapping& candidate : kMappings)
        if (candidate.type == type)
            mapping = &candidate;
    if (!mapping)
        Refuse("no variable for resources of type " + std::string(type));
    const std::string allocationName = group + "_" + Upper(type);
    const char* allocation = std::getenv(allocationName.c_str());
    const std::string id = allocation ? IdOf(allocation) : std::string();
    if (id.empty())
        Refuse(allocationName + " names no resource");
    const std::string poolName = "VEDIDU_POOL_" + std::string(type) + "_" + id;
    const char* value = std::getenv(poolName.c_str());
    if (!value || !*value)
        Refuse(poolName + " is not set: ctest was given a resource file that scripts/test.sh did not make");
    ::setenv(mapping->variable, value, 1);
}

__attribute__((constructor(101))) void TakeThePoolsServers()
{
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    if (!count)
        return;
    const int groups = std::atoi(count);
    for (int index = 0; index < groups; ++index)
    {
        const std::string group = "CTEST_RESOURCE_GROUP_" + std::to_string(index);
        const char* types = std::getenv(group.c_str());
        if (!types)
            Refuse(group + " is not set");
        std::string_view rest = types;
        while (!rest.empty())
        {
            const std::size_t comma = rest.find(',');
            Map(group, rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
}

// An address at which no bus can be: libdbus fails at once instead of starting one.
__attribute__((constructor(101))) void NoSessionBusToStart()
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vedidu-tests-have-no-session-bus", 0);
}

} // namespace
