#include "platform/env.h"
#include "platform/process_win_text.h"

namespace korvix::platform {

std::vector<std::string> own_environment() {
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return out;
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) out.push_back(from_wide(p));
    FreeEnvironmentStringsW(block);
    return out;
}

// The child's LANG only matters to programs from POSIX worlds; Windows has no locale list to ask.
bool locale_available(const std::string&) { return true; }

}  // namespace korvix::platform
