// windows.h first: the shell's headers need its types.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/folders.h"
#include "util/fs_path.h"

namespace korvix::platform {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(hr) && raw) out = std::filesystem::path(raw);
    CoTaskMemFree(raw);  // owed on failure too
    return out;
}

}  // namespace

std::optional<std::filesystem::path> roaming_data_folder() { return known_folder(FOLDERID_RoamingAppData); }

std::optional<std::string> profile_folder() {
    const auto p = known_folder(FOLDERID_Profile);
    if (!p) return std::nullopt;
    const std::wstring& w = p->native();
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return std::nullopt;  // an unpaired surrogate is not a folder we can name
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

bool can_enter_folder(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path p = path_from_utf8(path);
    // A folder opens only with backup semantics; traverse access is what a working folder needs.
    HANDLE h = CreateFileW(p.c_str(), FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Backup semantics open files as well as folders.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return folder;
}

}  // namespace korvix::platform
