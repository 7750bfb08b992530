#include "state/system_ports.h"

#include <cstdio>
#include <system_error>

#include "platform/folders.h"
#include "platform/proc_cwd.h"
#include "state/store_file.h"
#include "util/fs_path.h"
#include "util/utf8.h"

namespace korvix {

Result<void> DataDirStoreWriter::save(const StoreData& data, bool saves_blocked) {
    return save_store(data, saves_blocked);
}

Result<void> FolderStoreWriter::save(const StoreData& data, bool saves_blocked) {
    if (saves_blocked) return Error("the damaged store could not be set aside");
    return save_store_in(dir_, data);
}

bool SystemFileProbe::is_directory(const std::string& path) const {
    std::error_code ec;
    const auto status = std::filesystem::status(path_from_utf8(path), ec);
    return !ec && std::filesystem::is_directory(status);
}

bool SystemFileProbe::can_enter(const std::string& path) const { return platform::can_enter_folder(path); }

std::optional<std::string> SystemFileProbe::profile_folder() const {
    auto home = platform::profile_folder();
    if (!home || home->empty()) return std::nullopt;
    return utf8::sanitize(*home);
}

std::optional<std::string> SystemFileProbe::process_cwd(uint32_t pid) const { return platform::process_cwd(pid); }

void StderrSink::line(std::string_view text) {
    // Lines quote names and texts from outside (a store's strings, a folder a shell reported): a
    // newline would split the line, a NUL cut it short, an escape sequence drive the terminal.
    std::string out = utf8::escape_controls(text);
    out += '\n';
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace korvix
