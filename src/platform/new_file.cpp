#include "platform/new_file.h"

#include <system_error>

namespace korvix::platform {

Result<void> create_new_private_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (ec) return Error(ec.message());
    }
    return create_new_private_folder_only(folder);
}

}  // namespace korvix::platform
