#pragma once
// The temporary files of replace_file, shared by its POSIX and Windows forms.
#include <filesystem>

namespace korvix::platform {

// A fresh temporary name for `path`, in its folder: its name, ".tmp." and 16 hex digits drawn
// anew for each call.
std::filesystem::path temporary_name(const std::filesystem::path& path);

// Removes what earlier calls left at temporary names of `path` (anything but a folder; a link
// itself, never what it leads to). Whatever cannot be removed stays: it blocks nothing.
void remove_temporary_leftovers(const std::filesystem::path& path);

}  // namespace korvix::platform
