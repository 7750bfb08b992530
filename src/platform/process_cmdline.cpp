#include "platform/process_cmdline.h"

#include <algorithm>

#include "platform/env.h"

namespace korvix::platform {

std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string out = quote_windows_argument(program);
    for (const auto& a : args) {
        out += ' ';
        out += quote_windows_argument(a);
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += u'\uFFFD';
            // One replacement for the lead byte and the continuation bytes that follow it.
            size_t skip = 1;
            while (skip < len && i + skip < n && (s[i + skip] & 0xC0) == 0x80) ++skip;
            i += skip;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::u16string windows_environment_block(const std::vector<std::string>& entries) {
    std::vector<std::u16string> wide;
    wide.reserve(entries.size());
    for (const auto& e : entries) wide.push_back(utf8_to_utf16(e));
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    auto name_of = [](const std::u16string& e) {
        auto eq = e.find(u'=', e.empty() ? 0 : 1);
        return std::u16string_view(e).substr(0, eq);
    };
    std::stable_sort(wide.begin(), wide.end(), [&](const std::u16string& a, const std::u16string& b) {
        auto x = name_of(a), y = name_of(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [&](char16_t p, char16_t q) { return upper(p) < upper(q); });
    });
    std::u16string block;
    for (const auto& w : wide) {
        block += w;
        block += u'\0';
    }
    if (wide.empty()) block += u'\0';
    block += u'\0';
    return block;
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "\\server\share\..." (and "\\?\..."): a folder that does not depend on the
// current folder or the current drive's folder.
bool is_absolute_folder(std::string_view folder) {
    if (folder.size() >= 3 && folder[1] == ':' && is_separator(folder[2])) {
        const char d = static_cast<char>(folder[0] | 0x20);
        return d >= 'a' && d <= 'z';
    }
    return folder.size() >= 3 && is_separator(folder[0]) && is_separator(folder[1]);
}

std::string in_folder(std::string_view folder, std::string_view file) {
    std::string out(folder);
    if (!is_separator(out.back())) out += '\\';
    out += file;
    return out;
}

}  // namespace

std::optional<std::string> resolve_windows_program(std::string_view program, std::string_view system_folder,
                                                   std::string_view search_path,
                                                   const std::function<bool(const std::string&)>& is_file) {
    if (program.empty()) return std::nullopt;
    if (program.find_first_of("/\\:") != std::string_view::npos) return std::string(program);
    std::string file(program);
    if (file.find('.') == std::string::npos) file += ".exe";

    std::string lower = file;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::string system_copy;
    if (lower == "cmd.exe") system_copy = "cmd.exe";
    if (lower == "powershell.exe") system_copy = "WindowsPowerShell\\v1.0\\powershell.exe";
    if (!system_copy.empty() && is_absolute_folder(system_folder)) {
        std::string candidate = in_folder(system_folder, system_copy);
        if (is_file(candidate)) return candidate;
    }

    for (;;) {
        const size_t semicolon = search_path.find(';');
        std::string folder;
        for (char c : search_path.substr(0, semicolon)) {
            if (c != '"') folder += c;
        }
        if (is_absolute_folder(folder)) {
            std::string candidate = in_folder(folder, file);
            if (is_file(candidate)) return candidate;
        }
        if (semicolon == std::string_view::npos) break;
        search_path.remove_prefix(semicolon + 1);
    }
    return std::nullopt;
}

}  // namespace korvix::platform
