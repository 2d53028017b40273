/*
 * Checks QK::File against real files in a fresh temporary folder: positioned and current-position
 * reads, writes and seeks, refused opens, the exact texts of thrown errors, delete-on-close, and a
 * descriptor shared between copies. Paths pass between the folder's std::string form and File's
 * WString arguments through Wide and Narrow. ErrorText turns a thrown std::runtime_error into its
 * message so that whole error texts can be compared. Several cases use Linux special files: a
 * FIFO, /dev/null, a /proc/self file, and standard input swapped for a pipe.
 */
#include "QKFramework/Utilities/Storage/QKFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace QK
{
namespace
{

constexpr std::uint32_t kReadWriteCreate = File::kModeRead | File::kModeWrite | File::kModeCreate;

WString Wide(const std::string& text)
{
    return WString(text.c_str());
}

std::string Narrow(const WString& text)
{
    return NString(text.GetString()).GetString();
}

// Returns what() of a std::runtime_error thrown by the action, and lets any other exception pass
// through; when nothing is thrown the marker text comes back, so a case that should have failed
// shows up as a readable mismatch.
std::string ErrorText(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "(nothing thrown)";
}

class FileTest : public ::testing::Test
{
protected:
    // Each test gets its own folder, filled with WriteFile and read with ReadFile; folder / name
    // gives the full path as a std::string.
    TestSupport::TempFolder folder;
};

TEST_F(FileTest, WritesAndReadsAtPositionsAndAtTheCurrentPosition)
{
    File file(Wide(folder.Path()), u"data.bin", kReadWriteCreate);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(Narrow(file.GetPath()), folder / "data.bin");
    EXPECT_EQ(Narrow(file.GetName()), "data.bin");

    EXPECT_EQ(file.Write("0123456789", 10, 0), 10u);
    // Writing "ab" at 4 overwrites bytes 4 and 5 in place, so the file reads 0123ab6789 and its
    // length stays 10.
    EXPECT_EQ(file.Write("ab", 2, 4), 2u);
    EXPECT_EQ(file.GetLength(), 10u);

    char buffer[16] = {};
    // The positioned read takes bytes 2 to 4, "23a", and leaves the current position at 5, which
    // is where the next unpositioned read starts.
    EXPECT_EQ(file.Read(buffer, 3, 2), 3u);
    EXPECT_EQ(std::string(buffer, 3), "23a");
    EXPECT_EQ(file.Read(buffer, 4), 4u) << "continues where the last read stopped";
    EXPECT_EQ(std::string(buffer, 4), "b678");
    EXPECT_EQ(file.Read(buffer, 8), 1u);
    EXPECT_EQ(file.Read(buffer, 8), 0u) << "end of the file";
    EXPECT_EQ(file.Read(buffer, 8, 1000), 0u) << "a position past the end reads nothing";

    // The origin codes 0, 1 and 2 act as start, current and end: 10 - 3 gives 7, then 7 + 1 gives
    // 8.
    EXPECT_EQ(file.Seek(-3, 2), 7);
    EXPECT_EQ(file.Seek(1, 1), 8);
    EXPECT_EQ(file.Seek(0, 0), 0);
}

TEST_F(FileTest, OpeningAgainAnswersOneAndKeepsTheFirstFile)
{
    folder.WriteFile("a.txt", "A");
    folder.WriteFile("b.txt", "B");
    File file(Wide(folder / "a.txt"), u"", File::kModeRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.GetName().IsEmpty());
    // A second Open on a File that is already open is not an error: it answers QK_FALSE, and the
    // File stays on a.txt, as the read and GetPath below show.
    EXPECT_EQ(file.Open(Wide(folder / "b.txt"), u"", File::kModeRead), QK_FALSE);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1, 0), 1u);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(Narrow(file.GetPath()), folder / "a.txt");
}

// Only regular files open: a pipe (whose opening would wait for a writer) and a device are
// refused as a missing file is, also for writing and creating.
TEST_F(FileTest, RefusedOpensAnswerFailureAndLeaveTheFileClosed)
{
    folder.WriteFile("there.txt", "x");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case
    {
        std::string path;
        std::uint32_t mode;
    } cases[] = {
        {folder / "missing.txt", File::kModeRead},
        {folder / "missing.txt", File::kModeRead | File::kModeWrite},
        {folder / "there.txt", kReadWriteCreate | File::kModeExclusive},
        {folder / "no-folder/new.txt", kReadWriteCreate},
        {folder.Path(), File::kModeRead},
        {folder / "pipe", kReadWriteCreate},
        {"/dev/null", kReadWriteCreate},
    };
    for (const Case& c : cases)
    {
        File file(Wide(c.path), u"", c.mode);
        EXPECT_FALSE(file.IsOpen()) << c.path;
        // A File whose constructor failed is closed, so a second Open answers QK_E_FAIL rather
        // than the QK_FALSE an open File gives, and GetLength on a closed File is 0.
        EXPECT_EQ(file.Open(Wide(c.path), u"", c.mode), QK_E_FAIL) << c.path;
        EXPECT_EQ(file.GetLength(), 0u) << c.path;
    }
    EXPECT_EQ(folder.ReadFile("there.txt"), "x");
}

TEST_F(FileTest, BackslashesAndADriveInThePathAreAccepted)
{
    folder.WriteFile("win.txt", "w");
    // For a folder /a/b this builds C:\a\b\win.txt, and File still reaches the file, so the drive
    // is dropped and backslashes count as separators.
    std::string windows = "C:" + folder.Path() + "/win.txt";
    for (char& c : windows)
        c = c == '/' ? '\\' : c;
    File file(Wide(windows), u"", File::kModeRead);
    EXPECT_TRUE(file.IsOpen()) << windows;
}

TEST_F(FileTest, ErrorTextsNameTheFailingCall)
{
    // Files of the process file system are regular, and cannot be sought past 2 GiB - 1; this
    // one refuses a write of what is not a number.
    const std::string processFile = "/proc/self/coredump_filter";
    const std::string large = folder / "large.bin";
    folder.WriteFile("large.bin", "");
    // 3ull << 30 is 3221225472 bytes, a length that GetLength must refuse with an fstat error.
    std::filesystem::resize_file(large, 3ull << 30); // sparse: takes no room on disk
    folder.WriteFile("small.txt", "small");

    char buffer[8] = {};
    // Each case pairs an action with the full what() text it must throw; the text names the
    // failing system call and the File method that made it.
    struct Case
    {
        const char* what;
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {"empty path and name", [] { File file(WString(), WString(), File::kModeRead); },
         "Runtime Error : invalid pathname : QK::File::Open : Utilities\\Storage\\QKFile : Line 318"},
        {"write to a read-only file",
         [&]
         {
             File file(Wide(folder / "small.txt"), u"", File::kModeRead);
             file.Write("xx", 2, 0);
         },
         "Runtime Error : file is read only : QK::File::Write : Utilities\\Storage\\QKFile : Line 579"},
        {"positioned read beyond where the file can be sought",
         [&]
         {
             File file(Wide(processFile), u"", File::kModeRead);
             // 0xFFFFFFFE is 4294967294, well above 2 GiB - 1, so the error names lseek; the
             // positioned Write case below fails the same way.
             file.Read(buffer, 1, 0xFFFFFFFE);
         },
         "Runtime Error : lseek : QK::File::Read : Utilities\\Storage\\QKFile : Line 472"},
        {"positioned write beyond where the file can be sought",
         [&]
         {
             File file(Wide(processFile), u"", File::kModeRead | File::kModeWrite);
             file.Write("x", 1, 0xFFFFFFFE);
         },
         "Runtime Error : lseek : QK::File::Write : Utilities\\Storage\\QKFile : Line 588"},
        {"a write the file refuses",
         [&]
         {
             File file(Wide(processFile), u"", File::kModeRead | File::kModeWrite);
             file.Write("x", 1, 0);
         },
         "Runtime Error : write : QK::File::Write : Utilities\\Storage\\QKFile : Line 627"},
        {"length beyond 32 bits",
         [&]
         {
             File file(Wide(large), u"", File::kModeRead);
             file.GetLength();
         },
         "Runtime Error : fstat : QK::File::GetLength : Utilities\\Storage\\QKFile : Line 126"},
        {"read after close",
         [&]
         {
             File file(Wide(folder / "small.txt"), u"", File::kModeRead);
             // After Close, the unpositioned read still reaches the read call and fails there;
             // Write after Close fails the same way in write.
             file.Close();
             file.Read(buffer, 1);
         },
         "Runtime Error : read : QK::File::Read : Utilities\\Storage\\QKFile : Line 500"},
        {"write after close",
         [&]
         {
             File file(Wide(folder / "small.txt"), u"", File::kModeRead | File::kModeWrite);
             file.Close();
             file.Write("x", 1);
         },
         "Runtime Error : write : QK::File::Write : Utilities\\Storage\\QKFile : Line 627"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.action), c.text) << c.what;
    EXPECT_EQ(folder.ReadFile("small.txt"), "small") << "the refused writes changed nothing";
}

TEST_F(FileTest, AClosedFileNeverReadsDescriptorZero)
{
    // Standard input is replaced by a pipe holding one byte; a read on a closed File must
    // leave it there.
    int ends[2];
    // The pipe gets its byte before it replaces descriptor 0, and savedInput keeps the original
    // standard input so it can be put back at the end.
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "!", 1), 1);
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(dup2(ends[0], 0), 0);

    folder.WriteFile("f.txt", "f");
    File file(Wide(folder / "f.txt"), u"", File::kModeRead);
    file.Close();
    char c = 0;
    EXPECT_THROW(file.Read(&c, 1), std::runtime_error);
    EXPECT_THROW(file.Read(&c, 1, 0), std::runtime_error);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.GetLength(), 0u);

    // In non-blocking mode the read returns -1 at once if the byte was taken, instead of waiting
    // on an empty pipe.
    ASSERT_EQ(fcntl(0, F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(read(0, &c, 1), 1) << "the byte in standard input was taken";
    // Standard input is put back and every descriptor made here is closed, so later tests see the
    // process as it was.
    dup2(savedInput, 0);
    close(savedInput);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFileAtCloseAndAtDestruction)
{
    const std::uint32_t mode = kReadWriteCreate | File::kModeDeleteOnClose;
    {
        File file(Wide(folder / "closed.tmp"), u"", mode);
        ASSERT_TRUE(file.IsOpen());
        file.Write("x", 1);
        EXPECT_TRUE(std::filesystem::exists(folder / "closed.tmp"));
        EXPECT_EQ(file.Close(), QK_OK);
        EXPECT_FALSE(std::filesystem::exists(folder / "closed.tmp"));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Close(), QK_OK) << "closing again is harmless";
    }
    {
        File file(Wide(folder.Path()), u"destroyed.tmp", mode);
        ASSERT_TRUE(file.IsOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "destroyed.tmp"));
    File kept(Wide(folder / "kept.tmp"), u"", kReadWriteCreate);
    kept.Close();
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.tmp"));
}

TEST_F(FileTest, CopiesShareTheDescriptorUntilTheLastIsClosed)
{
    folder.WriteFile("shared.txt", "shared");
    File first(Wide(folder / "shared.txt"), u"", File::kModeRead | File::kModeDeleteOnClose);
    char buffer[8] = {};
    {
        // The copy shares the descriptor: Close on first answers QK_OK but leaves it open, and the
        // delete-on-close file stays while second holds it.
        File second(first);
        EXPECT_EQ(first.Close(), QK_OK);
        EXPECT_TRUE(first.IsOpen()) << "another File holds the descriptor";
        EXPECT_EQ(second.Read(buffer, 6, 0), 6u);
        EXPECT_TRUE(std::filesystem::exists(folder / "shared.txt"));
    }
    // Destroying second released its share, so first can still read, and its Close is now the last
    // one: the descriptor closes and the file is removed.
    EXPECT_EQ(first.Read(buffer, 6, 0), 6u);
    EXPECT_EQ(first.Close(), QK_OK);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(folder / "shared.txt"));
}

} // namespace
} // namespace QK
