#pragma once
// A private folder for the small files that the shell integration hands to shells.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvix::platform {

// "korvix" under the user's runtime folder ($XDG_RUNTIME_DIR), else under the cache folder
// ($XDG_CACHE_HOME, else ~/.cache), else a fresh folder under the temporary folder. Created
// with mode 0700; a folder that is not ours, not a real folder, or open to others is refused.
Result<std::filesystem::path> private_runtime_folder();

// Replaces `folder`/`name` with the content (mode 0600), atomically: a shell that starts at the
// same moment reads the old file or the new one, never half of one.
Result<void> write_private_file(const std::filesystem::path& folder, const std::string& name, std::string_view content);

}  // namespace korvix::platform
