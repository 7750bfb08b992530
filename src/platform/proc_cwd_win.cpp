#include "platform/proc_cwd.h"

namespace korvix::platform {

// Windows offers no supported way to read another process's current folder.
std::optional<std::string> process_cwd(uint32_t) { return std::nullopt; }

}  // namespace korvix::platform
