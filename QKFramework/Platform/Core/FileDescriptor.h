// File descriptors of the operating system and the calls made on them.
//
// Paths are UTF-8 with "/" separators (Paths.h turns the framework's paths into that form).
// Every descriptor is opened close-on-exec, so programs the editor starts inherit none.
// Failures answer -1 (or false) and leave the reason in errno, which callers may report.
//
// Only regular files are opened by path. What lies at a path the user's environment names
// may be a named pipe (opening it waits for a writer that may never come), a device (whose
// bytes never end, or that must never be written into) or a socket: such a path is refused
// at once, as a file that cannot be read. A path seen to hold such a file is not opened at
// all, since opening a device can act on it (a serial line raises its control signals). What
// the look cannot rule out is a swap between the look and the open: a special file put at the
// path in that moment is opened, without waiting and without becoming the program's terminal,
// and closed again at once, never read or written.
#pragma once

#include "QKFramework/Platform/Core/UniqueHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QK
{

// Closes a descriptor; false when the system reported an error (data may not have reached
// the disk).
bool CloseDescriptor(int descriptor) noexcept;

struct DescriptorTraits
{
    using Handle = int;
    static constexpr int Invalid() noexcept { return -1; }
    static void Close(int descriptor) noexcept { CloseDescriptor(descriptor); }
};

using UniqueDescriptor = UniqueHandle<DescriptorTraits>;

struct DescriptorOpenOptions
{
    bool write = false;     // read and write; otherwise read only
    bool create = false;    // create the file when it is missing (permission 0666 less the umask)
    bool exclusive = false; // with create: fail when the file exists
};

// The descriptor of the regular file at path (links followed), in blocking mode; -1 when it
// cannot be opened. Nothing at path is waited for or opened unless it is a regular file: a
// folder is refused with EISDIR, anything else that is not a regular file with EINVAL (a
// socket: ENXIO), with create too. What was opened is checked again, against a file swapped
// in after the look; that open neither waits nor takes a terminal.
int OpenDescriptor(const char* path, const DescriptorOpenOptions& options) noexcept;

// The whole contents of the regular file at path (opened as OpenDescriptor does); false when
// it cannot be opened or read to its end, or holds more than most bytes (contents is then
// empty).
bool ReadWholeFile(const char* path, std::size_t most, std::string& contents);

// Reads up to count bytes; the number read (0 at the end of the file) or -1. An interrupted
// call is repeated.
std::int64_t ReadDescriptor(int descriptor, void* buffer, std::size_t count) noexcept;

// Writes all count bytes unless the system refuses; the number written or -1. A write cut
// short (a full disk) ends with -1.
std::int64_t WriteDescriptor(int descriptor, const void* buffer, std::size_t count) noexcept;

// Origin 0 start, 1 current position, 2 end. The new position or -1.
std::int64_t SeekDescriptor(int descriptor, std::int64_t offset, int origin) noexcept;

// The size in bytes of what the descriptor refers to, or -1.
std::int64_t GetDescriptorSize(int descriptor) noexcept;

// Forces written data to the disk; false on failure.
bool SyncDescriptor(int descriptor) noexcept;

} // namespace QK
