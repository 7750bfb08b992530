#include <system_error>

#include "platform/paths.h"

namespace korvix::platform {

Result<std::filesystem::path> temp_folder() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    if (ec) return Error(ec.message()).context("no temporary folder");
    return p;
}

Result<std::filesystem::path> own_executable() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Error(ec.message());
    return p;
}

}  // namespace korvix::platform
