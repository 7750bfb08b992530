#pragma once
// The working folder of another process, where the platform can tell.
#include <cstdint>
#include <optional>
#include <string>

namespace korvix::platform {

// Linux: the target of /proc/<pid>/cwd, valid UTF-8 (ill-formed bytes become U+FFFD); nothing when
// the process is gone, unreadable, or its folder was deleted. Windows: always nothing.
std::optional<std::string> process_cwd(uint32_t pid);

}  // namespace korvix::platform
