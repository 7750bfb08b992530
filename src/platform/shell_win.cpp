/*
 * Windows versions: a fixed shell name, and a lookup that succeeds for any existing file or
 * folder.
 */
#include "platform/process_win_text.h"
#include "platform/shell.h"

namespace korvix::platform {

std::string default_shell() { return "powershell.exe"; }

bool path_metadata_readable(const std::string& path) {
    return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace korvix::platform
