#include "QKFramework/Platform/Core/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace QK
{

bool CloseDescriptor(int descriptor) noexcept
{
    // Linux releases the descriptor even when close is interrupted; a retry could close a
    // descriptor another thread has just been given.
    return ::close(descriptor) == 0 || errno == EINTR;
}

namespace
{

// The refusal of a file that is no regular file, in errno.
int RefusalOf(mode_t mode) noexcept
{
    if (S_ISDIR(mode))
        return EISDIR;
    // What opening a socket's path answers.
    if (S_ISSOCK(mode))
        return ENXIO;
    return EINVAL;
}

} // namespace

int OpenDescriptor(const char* path, const DescriptorOpenOptions& options) noexcept
{
    // The kind is looked at before anything is opened: opening a device can act on it (a
    // serial line raises its control signals), and a pipe's opening is seen by its writer. An
    // exclusive creation opens nothing that exists, whatever it is. Where the look fails, the
    // open fails for the same reason.
    struct stat status;
    if (!(options.create && options.exclusive) && ::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
    {
        errno = RefusalOf(status.st_mode);
        return -1;
    }
    // The path may name something else by the time it is opened. Without O_NONBLOCK a named
    // pipe put there meanwhile would keep the open waiting for its other end; O_NOCTTY keeps a
    // terminal from becoming the program's own.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.write ? O_RDWR : O_RDONLY);
    if (options.create)
        flags |= O_CREAT | (options.exclusive ? O_EXCL : 0);
    UniqueDescriptor descriptor;
    do
        descriptor.Reset(::open(path, flags, 0666));
    while (!descriptor && errno == EINTR);
    if (!descriptor)
        return -1;
    // Something else may have been put at the path since the look: what was opened decides.
    if (::fstat(descriptor.Get(), &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode))
    {
        descriptor.Reset();
        errno = RefusalOf(status.st_mode);
        return -1;
    }
    const int statusFlags = ::fcntl(descriptor.Get(), F_GETFL);
    if (statusFlags < 0 || ::fcntl(descriptor.Get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
        return -1;
    return descriptor.Release();
}

bool ReadWholeFile(const char* path, std::size_t most, std::string& contents)
{
    contents.clear();
    UniqueDescriptor file(OpenDescriptor(path, {}));
    if (!file)
        return false;
    char chunk[65536];
    for (;;)
    {
        const std::int64_t count = ReadDescriptor(file.Get(), chunk, sizeof chunk);
        if (count == 0)
            return true;
        if (count < 0 || static_cast<std::size_t>(count) > most - contents.size())
        {
            contents.clear();
            return false;
        }
        contents.append(chunk, static_cast<std::size_t>(count));
    }
}

std::int64_t ReadDescriptor(int descriptor, void* buffer, std::size_t count) noexcept
{
    if (count > SSIZE_MAX)
        count = SSIZE_MAX;
    ssize_t result;
    do
        result = ::read(descriptor, buffer, count);
    while (result < 0 && errno == EINTR);
    return result;
}

std::int64_t WriteDescriptor(int descriptor, const void* buffer, std::size_t count) noexcept
{
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count)
    {
        const ssize_t result = ::write(descriptor, bytes + done, count - done);
        if (result < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (result == 0)
        {
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(result);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t SeekDescriptor(int descriptor, std::int64_t offset, int origin) noexcept
{
    int whence;
    switch (origin)
    {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

std::int64_t GetDescriptorSize(int descriptor) noexcept
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return -1;
    return status.st_size;
}

bool SyncDescriptor(int descriptor) noexcept
{
    return ::fsync(descriptor) == 0;
}

} // namespace QK
