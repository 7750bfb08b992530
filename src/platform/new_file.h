#pragma once
// A new folder and a new file that nobody else can have prepared: in a shared temporary folder
// another user could otherwise create the name first, or put a link there, and swap what we write.
#include <filesystem>
#include <memory>
#include <string_view>

#include "util/result.h"

namespace korvix::platform {

// Creates the folder's missing parents, then the folder itself, which must not exist yet
// (mode 0700 on POSIX). The error is the system's.
Result<void> create_new_private_folder(const std::filesystem::path& folder);

// The folder alone, which must not exist yet and whose parent must (mode 0700 on POSIX).
Result<void> create_new_private_folder_only(const std::filesystem::path& folder);

// A file created by this program, for writing; closed when dropped.
class NewFile {
public:
    virtual ~NewFile() = default;
    // Writes every byte (short writes continue).
    virtual Result<void> write(std::string_view bytes) = 0;
    virtual Result<void> close() = 0;
};

// Creates the file, which must not exist yet and is never followed through a link. On POSIX it
// gets mode 0700, so the program in it can be started. The error is the system's.
Result<std::unique_ptr<NewFile>> create_new_file(const std::filesystem::path& path);

}  // namespace korvix::platform
