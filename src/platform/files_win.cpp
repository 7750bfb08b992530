#include <windows.h>

#include <string>

#include "platform/files.h"

namespace korvix::platform {
namespace {

Error last_error(const std::string& what) {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string msg = n ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == '.')) msg.pop_back();
    return Error(msg).context(what);
}

}  // namespace

Result<void> write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
    const std::string what = "could not write " + path.string();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error(what);
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
            Error e = last_error(what);
            CloseHandle(h);
            return e;
        }
        done += written;
    }
    if (!FlushFileBuffers(h)) {
        Error e = last_error(what);
        CloseHandle(h);
        return e;
    }
    if (!CloseHandle(h)) return last_error(what);
    return {};
}

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error("could not rename " + from.string() + " to " + to.string());
    return {};
}

}  // namespace korvix::platform
