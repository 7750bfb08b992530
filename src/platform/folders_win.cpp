#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/folders.h"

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

}  // namespace korvix::platform
