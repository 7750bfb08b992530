/*
 * On Windows converts between UTF-8 text and the UTF-16 native path by hand, decoding with
 * utf8::decode_at and encoding with utf8::append; elsewhere the bytes pass through unchanged.
 */
#include "util/fs_path.h"

#include "util/utf8.h"

namespace korvix {

#ifdef _WIN32

std::filesystem::path path_from_utf8(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode_at(text, i);
        // decode_at gives ill-formed bytes as U+FFFD with length 1, so the loop always advances.
        i += d.len;
        if (d.cp < 0x10000) {
            wide.push_back(static_cast<wchar_t>(d.cp));
        } else {
            // Values above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D then 0xDE00.
            wide.push_back(static_cast<wchar_t>(0xD800 + ((d.cp - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((d.cp - 0x10000) & 0x3FF)));
        }
    }
    return std::filesystem::path(std::move(wide));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // Going through char16_t keeps each unit in 0..0xFFFF.
        char32_t cp = static_cast<char16_t>(wide[i]);
        // A high surrogate combines only with a low one right after it; otherwise it stays
        // unpaired.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate still left here is unpaired and would encode to ill-formed UTF-8, so it
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        utf8::append(out, cp);
    }
    return out;
}

#else

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.native(); }

#endif

}  // namespace korvix
