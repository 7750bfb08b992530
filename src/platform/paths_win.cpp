#include "platform/paths.h"
#include "platform/process_win_text.h"

#include <string>

namespace korvix::platform {

Result<std::filesystem::path> temp_folder() {
    // GetTempPath2W (Windows 11, later Windows 10 updates) gives SYSTEM its own folder; look it up
    // at run time so older systems still start.
    using TempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);
    static const TempPathFn temp_path2 = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<TempPathFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W")))
                      : nullptr;
    }();
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = temp_path2 ? temp_path2(MAX_PATH + 1, buffer) : GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH + 1) return Error(win_error_text(GetLastError())).context("no temporary folder");
    return std::filesystem::path(std::wstring(buffer, n));
}

Result<std::filesystem::path> own_executable() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return Error(win_error_text(GetLastError()));
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) return Error(win_error_text(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace korvix::platform
