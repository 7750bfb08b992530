#pragma once
// Where the running program lives and where temporary files go.
#include <filesystem>

#include "util/result.h"

namespace korvix::platform {

// The system's temporary folder (Linux: TMPDIR and its kin, else /tmp; Windows: the per-user
// folder of GetTempPath2W or GetTempPathW). An error when it is not a folder.
Result<std::filesystem::path> temp_folder();

// The running program's own file (Linux: /proc/self/exe; Windows: GetModuleFileNameW).
Result<std::filesystem::path> own_executable();

}  // namespace korvix::platform
