#include "platform/detached.h"
#include "platform/process_win_text.h"
#include "util/fs_path.h"

namespace korvix::platform {

Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    const std::wstring app = program.wstring();
    // The path is quoted with the arguments: the temporary folder may hold blanks.
    std::wstring line = to_wide(windows_command_line(path_to_utf8(program), args));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
        return Error(win_error_text(GetLastError()));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {};
}

uint64_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace korvix::platform
