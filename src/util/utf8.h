#pragma once
// UTF-8 helpers for texts that come from outside or that have length limits.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvix::utf8 {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool valid(std::string_view s);

// The text with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
std::string sanitize(std::string_view s);

// The longest prefix of whole characters that fits in max_bytes. Expects valid UTF-8.
std::string_view cut_bytes(std::string_view s, size_t max_bytes);

// The first max_chars Unicode scalar values. Expects valid UTF-8.
std::string_view cut_chars(std::string_view s, size_t max_chars);

// Number of Unicode scalar values. Expects valid UTF-8.
size_t char_count(std::string_view s);

// Appends the UTF-8 form of a scalar value.
inline void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct Decoded {
    char32_t cp;
    size_t len;  // bytes taken from the input, at least 1
};

// Decodes the character at s[i]. An ill-formed byte comes back as U+FFFD with length 1, so a
// caller walking the text always moves forward.
inline Decoded decode_at(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    size_t need;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        cp = b0 & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    if (i + need > s.size()) return {0xFFFD, 1};
    for (size_t k = 1; k < need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are ill-formed too.
    if ((need == 3 && cp < 0x800) || (need == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {0xFFFD, 1};
    }
    return {cp, need};
}

// The text (ill-formed bytes replaced) with Unicode white space removed at both ends.
std::string trim_space(std::string_view s);

// Lower case by the full Unicode rules (one character may become two; a final capital sigma
// becomes the final small sigma). Expects valid UTF-8.
std::string lower(std::string_view s);

// The text made safe for one line on a terminal: control characters (C0, DEL, C1) become "\n",
// "\r", "\t" or "\u001b"-style escapes and ill-formed bytes "\xff"-style ones; all other text,
// backslashes included, stays as it is.
std::string escape_controls(std::string_view s);

}  // namespace korvix::utf8
