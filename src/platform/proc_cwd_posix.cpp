#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/proc_cwd.h"
#include "util/utf8.h"

namespace korvix::platform {

std::optional<std::string> process_cwd(uint32_t pid) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
    if (ec) return std::nullopt;
    std::string text = target.string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.empty() ||
        (text.size() >= kDeleted.size() && std::string_view(text).substr(text.size() - kDeleted.size()) == kDeleted))
        return std::nullopt;
    return utf8::sanitize(text);
}

}  // namespace korvix::platform
