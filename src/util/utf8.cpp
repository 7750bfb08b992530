#include "util/utf8.h"

namespace korvix::utf8 {
namespace {

// Length of the well-formed sequence at s[i], or 0 when it is ill-formed. On 0, `sub` holds the
// length of the maximal subpart to replace by one U+FFFD.
size_t sequence_length(std::string_view s, size_t i, size_t& sub) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    sub = 1;
    if (b0 < 0x80) return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k < need; ++k) {
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
        sub = k + 1;
    }
    return need;
}

}  // namespace

bool valid(std::string_view s) {
    size_t sub;
    for (size_t i = 0; i < s.size();) {
        const size_t n = sequence_length(s, i, sub);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string sanitize(std::string_view s) {
    if (valid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    size_t sub;
    for (size_t i = 0; i < s.size();) {
        const size_t n = sequence_length(s, i, sub);
        if (n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += sub;
        }
    }
    return out;
}

std::string_view cut_bytes(std::string_view s, size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    size_t end = max_bytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

std::string_view cut_chars(std::string_view s, size_t max_chars) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == max_chars) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

size_t char_count(std::string_view s) {
    size_t count = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace korvix::utf8
