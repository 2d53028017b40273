// The binding to the device-control library, with the stand-in library. This executable
// lives in the stand-in's folder, so the library "beside the executable" is the stand-in.
#include "DeviceControl/GeneratedCode/Engine/Inc/DeviceControlClientInterface.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/ParamLists.h"
#include "tests/support/DeviceControlStandIn.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QK
{
namespace
{

using TestSupport::DeviceControlStandIn;
using TestSupport::DeviceControlStandInPath;
using TestSupport::DriversKeyStore;
using TestSupport::IsLibraryLoaded;
using TestSupport::PartialDeviceControlStandInPath;

// Binds the library at an explicit path and skips the key-store lookup; the narrow path is widened
// through WString because the constructor takes a wide string.
std::unique_ptr<DeviceControlClientInterface> MakeClient(const std::string& path)
{
    const WString wide(path.c_str());
    return std::make_unique<DeviceControlClientInterface>(wide.GetString());
}

// The binding as the communication object makes it: from the key store's path, or from
// beside the executable when the key store names none.
std::unique_ptr<DeviceControlClientInterface> MakeLocatedClient()
{
    const WString path = DeviceControlClientInterface::LocateClientLibrary();
    // An empty located path is passed on as nullptr, not as an empty wide string.
    return std::make_unique<DeviceControlClientInterface>(path.IsEmpty() ? nullptr : path.GetString());
}

// Keeps everything before the last '/', so "/a/b/lib.so" gives "/a/b"; a path with no '/' makes
// rfind return npos, and substr then returns the whole string.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// Builds a byte-array Variant from a brace list, so Bytes({0x30}) holds one byte; the count is
// narrowed to 32 bits.
Variant Bytes(std::initializer_list<std::uint8_t> bytes)
{
    Variant value;
    value.SetBytes(std::data(bytes), static_cast<std::uint32_t>(bytes.size()));
    return value;
}

// What the receive callback was given, and on which thread.
struct Received
{
    // Guards both vectors, because the callback fills them on the library's thread while the test
    // reads them on its own.
    std::mutex lock;
    std::vector<std::pair<std::int32_t, Variant>> items;
    // Gets one entry per callback call, not per item, so a call that delivers several values adds
    // one thread id.
    std::vector<std::thread::id> threads;

    // The context is the Received given to ConnectDevice. A null context, as in the failure test
    // and in the ConnectDevice wrapper, makes each delivery a no-op.
    static void Callback(void* context, void*, const ParamValues* values)
    {
        if (!context)
            return;
        auto& self = *static_cast<Received*>(context);
        std::lock_guard<std::mutex> guard(self.lock);
        self.threads.push_back(std::this_thread::get_id());
        // Each list item is itself a list of value then id. An item whose reads do not all return
        // 0 is skipped without notice, so a malformed entry only leaves items shorter.
        for (std::uint32_t i = 0; i < values->GetListCount(); ++i)
        {
            Variant item;
            Variant value;
            Variant id;
            if (values->GetListItem(i, item) == 0 && item.GetListItem(0, value) == 0 && item.GetListItem(1, id) == 0)
                self.items.emplace_back(id.ToInt32(), value);
        }
    }
};

// The stand-in's one device, as its search reports it.
Variant FindTheDevice(DeviceControlClientInterface& client)
{
    Variant devices;
    // EXPECT rather than ASSERT, so a failed search still returns a device, empty when the list is
    // empty because GetListItem's result is ignored, and the later steps fail on their own.
    EXPECT_EQ(client.FindDevices(nullptr, 0, &devices), 0);
    EXPECT_EQ(devices.GetListCount(), 1u);
    Variant device;
    devices.GetListItem(0, device);
    return device;
}

struct LocateCase
{
    const char* name;
    // Key store values; "<standin>" stands for the stand-in's folder, "<missing>" for a
    // folder without the library.
    std::optional<std::string> softwarePath;
    // std::nullopt means the key store has no such value at all.
    std::optional<std::string> deviceInterfaceLib;
    // Whether the client must end up with some library loaded.
    bool loaded;
};

// gtest uses this to print a failing case by its name instead of its bytes.
void PrintTo(const LocateCase& c, std::ostream* out)
{
    *out << c.name;
}

// Any value that is not one of the three tokens passes through unchanged, including nullopt and
// the relative "devicelib".
std::optional<std::string> Expand(const std::optional<std::string>& value)
{
    if (value == "<standin>")
        return FolderOf(DeviceControlStandInPath());
    if (value == "<partial>")
        return FolderOf(PartialDeviceControlStandInPath());
    if (value == "<missing>")
        return FolderOf(DeviceControlStandInPath()) + "/no-such-folder";
    return value;
}

class LocateTest : public ::testing::TestWithParam<LocateCase>
{
};

// Which library ends up loaded: the key store's, the one beside the executable (the
// stand-in), or none; a path that fails never falls back to the executable's folder.
TEST_P(LocateTest, LoadsTheLibraryTheKeyStoreNamesOrTheOneBesideTheExecutable)
{
    const LocateCase& c = GetParam();
    DriversKeyStore keys(Expand(c.softwarePath), c.deviceInterfaceLib);
    const auto client = MakeLocatedClient();
    EXPECT_EQ(client->IsLibraryLoaded(), c.loaded);
    // True only when the key store names both the partial library's folder and a file name
    // (BothValues). OnlySoftwarePath names that folder with no file name, so it expects the
    // library at DeviceControlStandInPath to be the one loaded.
    const bool fromRegistry = c.softwarePath == "<partial>" && c.deviceInterfaceLib;
    // When loaded is false, this line and the next require that neither library was loaded, which
    // catches any fallback after a failed path.
    EXPECT_EQ(IsLibraryLoaded(DeviceControlStandInPath()), c.loaded && !fromRegistry);
    EXPECT_EQ(IsLibraryLoaded(PartialDeviceControlStandInPath()), c.loaded && fromRegistry);
}

// The name generator makes each instance show as KeyStore/LocateTest.<test>/<case name>.
INSTANTIATE_TEST_SUITE_P(
    KeyStore, LocateTest,
    ::testing::Values(LocateCase{"BothValues", "<partial>", "libDeviceControlClient.so", true},
                      LocateCase{"NoValues", std::nullopt, std::nullopt, true},
                      LocateCase{"OnlySoftwarePath", "<partial>", std::nullopt, true},
                      LocateCase{"OnlyDeviceInterfaceLib", std::nullopt, "libDeviceControlClient.so", true},
                      LocateCase{"MissingFolder", "<missing>", "libDeviceControlClient.so", false},
                      LocateCase{"MissingFile", "<standin>", "libNoSuchClient.so", false},
                      LocateCase{"RelativeFolder", "devicelib", "libDeviceControlClient.so", false}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return info.param.name; });

TEST(DeviceControlClientLocate, JoinsTheFolderAndTheFileNameWithOneSeparator)
{
    // The folder has no trailing '/' and the file name no leading one. The expected path below has
    // exactly one '/' between them.
    DriversKeyStore keys(std::string("/opt/quenmar/audio"), std::string("libDeviceControlClient.so"));
    // NString narrows the wide result so that it can be compared as a C string.
    EXPECT_STREQ(NString(DeviceControlClientInterface::LocateClientLibrary().GetString()).GetString(),
                 "/opt/quenmar/audio/libDeviceControlClient.so");
}

TEST(DeviceControlClientLocate, TakesOnlyTextValues)
{
    TestSupport::TempFolder folder;
    // SoftwarePath is stored as a dword here, so DeviceInterfaceLib is the only text value in the
    // file.
    folder.WriteFile("registry.ini", "[HKLM\\Software\\Quenmar\\Audio\\Drivers]\n"
                                     "\"SoftwarePath\"=dword:00000001\n"
                                     "\"DeviceInterfaceLib\"=string:libDeviceControlClient.so\n");
    DriversKeyStore keys(std::nullopt, std::nullopt);
    ::setenv("VEDIDU_REGISTRY_DIR", folder.Path().c_str(), 1);
    // The dword value is ignored, and a file name with no folder yields no path at all.
    EXPECT_TRUE(DeviceControlClientInterface::LocateClientLibrary().IsEmpty());
}

TEST(DeviceControlClient, BindsTheLibraryAndPassesRequestsThrough)
{
    DriversKeyStore keys = DriversKeyStore::ForLibrary(DeviceControlStandInPath());
    const auto client = MakeLocatedClient();
    ASSERT_TRUE(client->IsLibraryLoaded());
    // Opened after the client has loaded the library, so IsLoaded shows that both refer to the
    // same loaded library.
    const DeviceControlStandIn standIn;
    ASSERT_TRUE(standIn.IsLoaded());

    const Variant device = FindTheDevice(*client);
    Received received;
    // The address of received becomes the callback's context; received outlives the connection,
    // which DisconnectDevice ends at the close of the test.
    ASSERT_EQ(client->ConnectDevice(&device, &Received::Callback, &received), 0);
    EXPECT_TRUE(client->IsDeviceConnected(&device, 1, 500));

    // A set reaches the device, and a value request comes back through the callback from
    // the library's own thread.
    ParamDescriptor pad(21);
    const Variant note = Bytes({0x30});
    EXPECT_EQ(client->SetParamValue(&device, &pad, &note), 0);
    Variant read;
    EXPECT_EQ(client->GetParamValue(&device, &pad, &read), 0);
    EXPECT_TRUE(read.IsEqual(note));
    EXPECT_EQ(client->RequestParamValuesByDescriptors(&device, &pad), 0);
    // Without this wait, items could still be empty, because delivery happens on the library's
    // thread.
    standIn.WaitUntilDelivered();
    {
        std::lock_guard<std::mutex> guard(received.lock);
        ASSERT_EQ(received.items.size(), 1u);
        EXPECT_EQ(received.items[0].first, 21);
        EXPECT_TRUE(received.items[0].second.IsEqual(note));
        // A thread id other than the test's shows that the value arrived asynchronously.
        EXPECT_NE(received.threads[0], std::this_thread::get_id());
    }
    // Shows that RequestParamValuesByDescriptors reaches the library's Tuvo_RequestParamValues
    // entry exactly once.
    EXPECT_EQ(standIn.GetCallCount("Tuvo_RequestParamValues"), 1u);

    EXPECT_EQ(client->DisconnectDevice(&device), 0);
    EXPECT_FALSE(client->IsDeviceConnected(&device, 1, 500));
}

TEST(DeviceControlClient, PassesTheLibrarysFailuresThroughUnchanged)
{
    const auto client = MakeClient(DeviceControlStandInPath());
    Variant stranger;
    stranger.SetString("SOMEONE-ELSE");
    ParamDescriptor pad(21);
    Variant value;
    // Null context: Callback would ignore any delivery for this unknown device.
    EXPECT_EQ(client->ConnectDevice(&stranger, &Received::Callback, nullptr), -1);
    EXPECT_EQ(client->GetParamValue(&stranger, &pad, &value), -1);
    EXPECT_EQ(client->DisconnectDevice(&stranger), -1);
}

// Only an answer of exactly 0 means connected.
TEST(DeviceControlClient, IsDeviceConnectedOnlyForAnAnswerOfZero)
{
    const auto client = MakeClient(DeviceControlStandInPath());
    const DeviceControlStandIn standIn;
    const Variant device = FindTheDevice(*client);
    // Positive and negative answers alike must map to false; only 0 maps to true.
    for (const auto& [answer, connected] : {std::pair{0, true}, {1, false}, {-1, false}, {-3, false}})
    {
        standIn.SetConnectedAnswer(answer);
        EXPECT_EQ(client->IsDeviceConnected(&device, 1, 500), connected) << "answer " << answer;
    }
}

// Every wrapper, called the way its one caller calls it.
const std::vector<std::pair<const char*, std::function<QKRESULT(DeviceControlClientInterface&)>>>& Wrappers()
{
    // A static built once by a lambda, so that the captureless wrapper lambdas below can use it.
    static const Variant device = [] {
        Variant id;
        id.SetString("STANDIN-0001");
        return id;
    }();
    // The arguments are empty lists and fixed descriptors; the tests below only check whether each
    // result is -1, never the outputs.
    static const std::vector<std::pair<const char*, std::function<QKRESULT(DeviceControlClientInterface&)>>> wrappers{
        {"FindDevices", [](DeviceControlClientInterface& c) { Variant list; return c.FindDevices(nullptr, 0, &list); }},
        {"FindRemoteDevices",
         [](DeviceControlClientInterface& c)
         {
             Variant list;
             return c.FindRemoteDevices(nullptr, 0, &list, 1, 0, 1, 1, 0, 0);
         }},
        {"ConnectDevice",
         [](DeviceControlClientInterface& c) { return c.ConnectDevice(&device, &Received::Callback, nullptr); }},
        {"RequestParamRanges",
         [](DeviceControlClientInterface& c)
         {
             ParamRanges ranges;
             return c.RequestParamRanges(&device, &ranges);
         }},
        {"RequestParamValues",
         [](DeviceControlClientInterface& c)
         {
             ParamDescriptors list;
             return c.RequestParamValues(&device, &list);
         }},
        {"RequestParamValuesByDescriptors",
         [](DeviceControlClientInterface& c)
         {
             ParamDescriptor descriptor(-8);
             return c.RequestParamValuesByDescriptors(&device, &descriptor);
         }},
        {"GetParamRanges",
         [](DeviceControlClientInterface& c)
         {
             ParamDescriptors list;
             ParamValues out;
             return c.GetParamRanges(&device, &list, &out);
         }},
        {"GetParamValues",
         [](DeviceControlClientInterface& c)
         {
             ParamDescriptors list;
             ParamValues out;
             return c.GetParamValues(&device, &list, &out);
         }},
        {"GetParamValue",
         [](DeviceControlClientInterface& c)
         {
             ParamDescriptor descriptor(-10);
             Variant out;
             return c.GetParamValue(&device, &descriptor, &out);
         }},
        {"SetParamValue",
         [](DeviceControlClientInterface& c)
         {
             ParamDescriptor descriptor(5);
             const Variant value = Bytes({12});
             return c.SetParamValue(&device, &descriptor, &value);
         }},
        {"SetParamValues",
         [](DeviceControlClientInterface& c)
         {
             ParamValues values;
             return c.SetParamValues(&device, &values);
         }},
        {"DisconnectDevice", [](DeviceControlClientInterface& c) { return c.DisconnectDevice(&device); }},
        {"GetDeviceInfo",
         [](DeviceControlClientInterface& c)
         {
             // Zero-initialised, so the call gets a fully defined block.
             DeviceInfoBlock info{};
             return c.GetDeviceInfo(&device, &info, 0);
         }},
    };
    return wrappers;
}

TEST(DeviceControlClient, WithoutTheLibraryEveryCallAnswersMinusOne)
{
    // The right folder but no such file, so loading fails.
    const auto client = MakeClient(FolderOf(DeviceControlStandInPath()) + "/no-such-library.so");
    EXPECT_FALSE(client->IsLibraryLoaded());
    for (const auto& [name, call] : Wrappers())
        EXPECT_EQ(call(*client), -1) << name;
    // A default Variant as the device; IsDeviceConnected returns bool, so it answers false rather
    // than -1.
    const Variant device;
    EXPECT_FALSE(client->IsDeviceConnected(&device, 1, 500));
}

// The key store may name anything: a pipe (whose opening would wait for a writer), a link
// to one, or a device is not loaded, and nothing waits.
TEST(DeviceControlClient, ALibraryPathThatIsNoRegularFileIsNotLoaded)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(TestSupport::MakePipe(folder / "pipe.so"));
    // The relative target "pipe.so" resolves inside the same folder.
    ASSERT_EQ(::symlink("pipe.so", (folder / "link-to-pipe.so").c_str()), 0);
    for (const std::string& path : {folder / "pipe.so", folder / "link-to-pipe.so", std::string("/dev/zero")})
    {
        // A fresh guard for each path, so Waited reflects only that path's load.
        const TestSupport::PipeWaitGuard guard({folder / "pipe.so"});
        EXPECT_FALSE(MakeClient(path)->IsLibraryLoaded()) << path;
        EXPECT_FALSE(guard.Waited()) << path << ": the load waited at a pipe";
    }
}

TEST(DeviceControlClient, AnEntryPointTheLibraryLacksAnswersMinusOneAndTheOthersWork)
{
    // This library loads even though it lacks three entry points.
    const auto client = MakeClient(PartialDeviceControlStandInPath());
    ASSERT_TRUE(client->IsLibraryLoaded());
    const std::vector<std::string> lacking{"FindRemoteDevices", "SetParamValue", "GetDeviceInfo"};
    for (const auto& [name, call] : Wrappers())
    {
        const bool lacks = std::find(lacking.begin(), lacking.end(), name) != lacking.end();
        if (lacks)
            EXPECT_EQ(call(*client), -1) << name;
        else
            EXPECT_NE(call(*client), -1) << name;
    }
}

// Counts releases in the int that the context points at; it is passed to the release observer.
void CountRelease(void* context)
{
    ++*static_cast<int*>(context);
}

TEST(DeviceControlClient, TheLastInstanceReleasesTheLibrary)
{
    // Counts are compared with this baseline, so clients made elsewhere do not change the result.
    const std::int32_t before = DeviceControlClientInterface::GetInstanceCount();
    auto first = MakeClient(DeviceControlStandInPath());
    auto second = MakeClient(DeviceControlStandInPath());
    EXPECT_EQ(DeviceControlClientInterface::GetInstanceCount(), before + 2);
    int releases = 0;
    // A temporary object that sets the observer and is destroyed at the end of the statement;
    // releases lives until the end of the test, after the last release.
    DeviceControlStandIn(DeviceControlStandInPath()).SetReleaseObserver(&CountRelease, &releases);

    first.reset();
    // With the second client still alive, the instance count is before + 1 and the library stays
    // loaded.
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(IsLibraryLoaded(DeviceControlStandInPath()));

    second.reset();
    // Only the last instance's release fires the observer, exactly once, and unloads the library.
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(IsLibraryLoaded(DeviceControlStandInPath()));
    EXPECT_EQ(DeviceControlClientInterface::GetInstanceCount(), before);
}

} // namespace
} // namespace QK
