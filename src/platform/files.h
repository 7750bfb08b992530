#pragma once
// File writes that survive a crash or power loss at any moment.
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace korvix::platform {

// Creates or truncates the file, writes all bytes and forces them to disk before returning.
Result<void> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Moves `from` over `to` in one step (the target is always either the old or the new file) and
// makes the change of the folder durable.
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace korvix::platform
