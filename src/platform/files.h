#pragma once
// File writes that survive a crash or power loss at any moment, and bounded reads of files that
// anyone may have put in the program's place.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvix::platform {

// Writes a temporary file that replace_file then moves over its target, and forces it to disk.
// The folder may be shared, so whatever already has the name is removed first (a link or a FIFO
// itself, never what it leads to) and the file is created new, never through a link: nothing
// planted there is opened, blocks the call or gets written. Something that takes the name in
// between fails the write. Only for temporary files: it deletes what is at `path`.
Result<void> write_temporary_file(const std::filesystem::path& path, std::string_view bytes);

// The outcome of reading a whole file that must be a regular one.
struct FileRead {
    enum class Status {
        Read,        // bytes holds the whole file
        NotRegular,  // a folder, a FIFO, a device, or a link to one: not opened for reading
        TooLarge,    // a regular file above the limit; nothing kept
        Failed,      // it could not be examined, opened or read (error says why)
    };
    Status status = Status::Failed;
    std::string bytes;
    std::string error;
};

// Reads the whole file when it is a regular file (links followed) of at most `limit` bytes. A FIFO
// or a device never blocks the call and is never read.
FileRead read_regular_file(const std::filesystem::path& path, uint64_t limit);

// Where a write that replaces the file at `path` must land so that a symbolic link there stays a
// link: the end of the chain of links (a relative target counts from its link's folder), which may
// not exist yet. `path` itself when it is no link, or when the chain ends at something other than a
// regular file (replacing the link then is all a save can sensibly do). Fails on a loop.
Result<std::filesystem::path> replace_target(const std::filesystem::path& path);

// Moves `from` over `to` in one step (the target is always either the old or the new file) and
// makes the change of the folder durable. On Windows a virus scanner, an indexer or a backup
// program may hold `to` open for a moment without delete sharing; the move is then tried again
// for up to `held_for` (a save at quit would be lost otherwise). A POSIX rename is never held up.
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::chrono::milliseconds held_for = std::chrono::seconds(1));

}  // namespace korvix::platform
