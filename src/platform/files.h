#pragma once
// File writes that survive a crash or power loss at any moment, and bounded reads of files that
// anyone may have put in the program's place.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvix::platform {

// Creates the folder and every missing parent; an existing folder is fine. The error is the
// system's, in UTF-8 (on Windows from the wide system call, not the ANSI code page).
Result<void> create_folders(const std::filesystem::path& folder);

// Replaces the file at `path` with one that holds `bytes`, in one step: `path` is always either
// the old file or the whole new one, and the new file and the change of the folder are forced to
// disk. The new file is written beside `path` under a name of its own for each call (`path`'s
// name, ".tmp." and 16 hex digits), created new and never through a link, and it is the file
// written that takes `path`'s name: nothing at, or appearing at, a temporary name is opened or
// stays in its place. Leftovers of earlier calls (that pattern, or the name with ".tmp" alone)
// are removed first and block nothing; someone who replaces each new temporary file as it appears
// can make the call fail. On POSIX a file that could not be written whole (past the file-size
// limit, say) is removed at once; a failed move leaves the new text in its temporary file. On
// Windows a virus scanner, an indexer or a backup program may hold `path` open for a moment
// without delete sharing; the move is then tried again for up to `held_for` (a save at
// quit would be lost otherwise). A POSIX rename is never held up.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                          std::chrono::milliseconds held_for = std::chrono::seconds(1));

// Whether `name` (a bare file name) is one replace_file gives, or gave, a temporary file of
// `path`. Nothing else in the folder is ever taken for a leftover.
bool is_temporary_name(const std::filesystem::path& name, const std::filesystem::path& path);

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

// Whether `path` itself is a symbolic link (not followed). On Windows a symbolic link is a
// reparse point with the symbolic-link tag; junctions and other reparse points are not links.
bool is_symbolic_link(const std::filesystem::path& path);

// Where a write that replaces the file at `path` must land so that a symbolic link there stays a
// link: the end of the chain of links (a relative target counts from its link's folder), which may
// not exist yet; `path` itself when it is no link. Fails (with ErrorKind::NotRegular) when `path`,
// or the end of its links, is something other than a regular file, so that nothing replaces it:
// only a folder at `path` itself is returned, as the rename over it fails anyway. Fails on a
// loop, and when a name on the way cannot be examined.
Result<std::filesystem::path> replace_target(const std::filesystem::path& path);

// One step along a chain of links: what a name is, without following it.
struct LinkStep {
    enum class Kind {
        Missing,  // nothing has the name
        Link,     // a symbolic link; `target` is what it holds, relative or absolute
        Regular,  // a regular file
        Folder,   // a folder (on Windows also a junction or a mount point)
        Other,    // a FIFO, a socket, a device
    };
    Kind kind = Kind::Missing;
    std::filesystem::path target;
};
Result<LinkStep> examine_name(const std::filesystem::path& path);

#ifdef _WIN32
// The target a symbolic-link reparse point holds, from the bytes FSCTL_GET_REPARSE_POINT gives:
// an absolute one as a Win32 path, a relative one as it is. Nothing for another tag or a
// malformed buffer.
std::optional<std::filesystem::path> symbolic_link_target(const void* data, size_t size);
#endif

}  // namespace korvix::platform
