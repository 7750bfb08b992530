#pragma once
// Starting a program that outlives this one.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace korvix::platform {

// Starts the program with the arguments (an argument array: no shell, no command text to parse)
// in its own session and process group, detached from this program's terminal, with this
// program's environment and folder and no open files of ours besides the standard streams.
// Does not wait for it. Linux: posix_spawn with POSIX_SPAWN_SETSID; Windows: CreateProcessW with
// DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP. The error is the system's.
Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

uint64_t current_process_id();

}  // namespace korvix::platform
