#include "platform/env.h"
#include "platform/process_win_text.h"

namespace korvix::platform {

std::vector<std::string> own_environment() {
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return out;
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) out.push_back(from_wide(p));
    FreeEnvironmentStringsW(block);
    return out;
}

namespace {

// The variable's UTF-16 value, or nothing when it is not set.
std::optional<std::wstring> wide_variable(std::string_view name) {
    const std::wstring wname = to_wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();  // set and empty
        }
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);  // n counts the terminating zero here
    }
}

bool valid_utf16(std::wstring_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> environment_text(std::string_view name) {
    auto value = wide_variable(name);
    if (!value || !valid_utf16(*value)) return std::nullopt;
    return from_wide(*value);
}

bool environment_present(std::string_view name) { return wide_variable(name).has_value(); }

// The child's LANG only matters to programs from POSIX worlds; Windows has no locale list to ask.
bool locale_available(const std::string&) { return true; }

}  // namespace korvix::platform
