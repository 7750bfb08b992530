#pragma once
// Where the program keeps its files, per platform. Read afresh on every call: nothing is cached.
#include <filesystem>
#include <optional>
#include <string>

namespace korvix::platform {

// The user's roaming application-data folder (Linux: $XDG_CONFIG_HOME when absolute, else
// $HOME/.config), or nothing when the platform cannot say.
std::optional<std::filesystem::path> roaming_data_folder();

// The user's profile (home) folder, or nothing.
std::optional<std::string> profile_folder();

// Whether this process may make the folder its working folder (search permission on POSIX,
// traverse access on Windows). A path given as UTF-8.
bool can_enter_folder(const std::string& path);

}  // namespace korvix::platform
