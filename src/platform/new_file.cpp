#include "platform/new_file.h"

#include "platform/files.h"

namespace korvix::platform {

Result<void> create_new_private_folder(const std::filesystem::path& folder) {
    if (folder.has_parent_path())
        if (auto r = create_folders(folder.parent_path()); !r) return r;
    return create_new_private_folder_only(folder);
}

}  // namespace korvix::platform
