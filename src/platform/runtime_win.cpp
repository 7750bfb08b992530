#include "platform/runtime.h"

namespace korvix::platform {

// Only the POSIX shells read hook files; PowerShell and cmd get theirs on the command line.
Result<std::filesystem::path> private_runtime_folder() { return Error("no shell integration folder on this platform"); }

Result<void> write_private_file(const std::filesystem::path&, const std::string&, std::string_view) {
    return Error("no shell integration folder on this platform");
}

}  // namespace korvix::platform
