// Opening by path: only a regular file opens, for reading, writing or creating; a named pipe,
// a folder, a device, a terminal, a socket and a link to a pipe are refused at once (so
// nothing can be written into them), without waiting for a writer and without being opened
// at all. What opens is in blocking mode and is not inherited by programs the editor starts.
#include "QKFramework/Platform/Core/FileDescriptor.h"

#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace QK
{
namespace
{

using TestSupport::MakePipe;
using TestSupport::OpenWatch;
using TestSupport::PipeWaitGuard;
using TestSupport::Pseudoterminal;
using TestSupport::SocketAt;
using TestSupport::TempFolder;

TEST(OpenDescriptorTest, OnlyARegularFileOpensAndNothingElseIsWaitedForOrWritten)
{
    TempFolder folder;
    folder.WriteFile("file", "contents");
    ASSERT_EQ(::symlink("file", (folder / "link-to-file").c_str()), 0);
    ASSERT_TRUE(MakePipe(folder / "pipe"));
    ASSERT_EQ(::symlink("pipe", (folder / "link-to-pipe").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0700), 0);
    const SocketAt socket(folder / "socket");
    ASSERT_TRUE(socket.IsBound());
    const Pseudoterminal terminal;
    ASSERT_FALSE(terminal.Path().empty());

    const struct
    {
        std::string path;
        int error; // 0: opens
        // Opened by other programs all the time, so an opening seen says nothing of ours.
        bool sharedByEveryone = false;
    } cases[] = {
        {folder / "file", 0},
        {folder / "link-to-file", 0},
        {folder / "pipe", EINVAL},
        {folder / "link-to-pipe", EINVAL},
        {folder / "folder", EISDIR},
        // A device whose bytes never end, and one that takes every byte written into it.
        {"/dev/zero", EINVAL, true},
        {"/dev/null", EINVAL, true},
        {folder / "socket", ENXIO},
        {terminal.Path(), EINVAL},
    };
    const DescriptorOpenOptions modes[] = {
        {},
        {.write = true},
        {.write = true, .create = true},
    };
    for (const auto& c : cases)
    {
        // A socket cannot be opened, so nothing would be seen of it.
        OpenWatch watch(c.path);
        ASSERT_TRUE(watch.IsWatching() || c.error == ENXIO) << c.path;
        for (const DescriptorOpenOptions& mode : modes)
        {
            SCOPED_TRACE(c.path + (mode.create ? " (create)" : mode.write ? " (write)" : " (read)"));
            const PipeWaitGuard guard({folder / "pipe"});
            errno = 0;
            UniqueDescriptor descriptor(OpenDescriptor(c.path.c_str(), mode));
            const int error = errno;
            EXPECT_FALSE(guard.Waited()) << "the opening waited for a writer";
            const bool opened = watch.Openings() > 0;
            if (!c.sharedByEveryone)
            {
                EXPECT_EQ(opened, c.error == 0) << "opened, or opened before it was refused";
            }
            if (c.error != 0)
            {
                EXPECT_FALSE(descriptor);
                EXPECT_EQ(error, c.error) << std::strerror(error);
                continue;
            }
            ASSERT_TRUE(descriptor);
            EXPECT_EQ(::fcntl(descriptor.Get(), F_GETFL) & O_NONBLOCK, 0) << "left non-blocking";
            EXPECT_NE(::fcntl(descriptor.Get(), F_GETFD) & FD_CLOEXEC, 0);
            char buffer[16] = {};
            EXPECT_EQ(ReadDescriptor(descriptor.Get(), buffer, sizeof buffer), 8);
        }

        const PipeWaitGuard guard({folder / "pipe"});
        std::string contents = "left over";
        EXPECT_EQ(ReadWholeFile(c.path.c_str(), 1000, contents), c.error == 0) << c.path;
        EXPECT_FALSE(guard.Waited()) << c.path << ": the reading waited for a writer";
        EXPECT_EQ(contents, c.error == 0 ? "contents" : "") << c.path;
        const bool opened = watch.Openings() > 0;
        if (!c.sharedByEveryone)
        {
            EXPECT_EQ(opened, c.error == 0) << c.path;
        }
    }

    // The refused opens, creating ones included, left everything as it was.
    EXPECT_EQ(folder.ReadFile("file"), "contents");
    struct stat status{};
    ASSERT_EQ(::lstat((folder / "pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(::lstat((folder / "folder").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    ASSERT_EQ(::lstat((folder / "socket").c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
}

TEST(ReadWholeFileTest, AFileLargerThanTheLimitIsNotReadAndAnEmptyOneIs)
{
    TempFolder folder;
    folder.WriteFile("ten", "0123456789");
    folder.WriteFile("empty", "");
    std::string contents;
    EXPECT_TRUE(ReadWholeFile((folder / "ten").c_str(), 10, contents));
    EXPECT_EQ(contents, "0123456789");
    EXPECT_FALSE(ReadWholeFile((folder / "ten").c_str(), 9, contents));
    EXPECT_EQ(contents, "");
    contents = "left over";
    EXPECT_TRUE(ReadWholeFile((folder / "empty").c_str(), 0, contents));
    EXPECT_EQ(contents, "");
    EXPECT_FALSE(ReadWholeFile((folder / "missing").c_str(), 10, contents));
}

} // namespace
} // namespace QK
