/*
 * Validates, repairs, cuts, counts, trims, lowers and escapes UTF-8 text. sequence_length is the
 * strict byte-level check behind valid and sanitize, reporting the maximal subpart to replace; the
 * other functions walk the text with decode_at from the header, or by spotting lead bytes, and
 * trim_space sanitizes first so its walk sees only well-formed input. Case mapping draws on
 * utf8proc for categories and single-character lowering, with two special cases handled here.
 */
#include "util/utf8.h"

#include <utf8proc.h>

#include <vector>

#include "util/chars.h"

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
    // C0 and C1 leads would be overlong and F5..FF lead past U+10FFFF, so those leads and stray
    // continuation bytes fail at once with a subpart of 1.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        // The second byte's range excludes overlongs (E0 needs A0..BF, F0 needs 90..BF),
        // surrogates (ED needs 80..9F) and values past U+10FFFF (F4 needs 80..8F).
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
        // sub counts the lead and every continuation accepted so far: E2 82 followed by "A"
        // replaces two bytes by one U+FFFD and keeps the "A".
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
    // Valid input is copied as it is, without the per-sequence rebuild.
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
            // The first lead byte past max_chars characters marks the cut; max_chars 0 gives an
            // empty view for any non-empty text.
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

std::string trim_space(std::string_view text) {
    // Sanitizing first means decode_at sees only well-formed sequences in the copy the result is
    // cut from.
    const std::string clean = sanitize(text);
    std::string_view s = clean;
    // The first and the end of the last non-space character.
    size_t begin = s.size(), end = 0;
    for (size_t i = 0; i < s.size();) {
        const Decoded d = decode_at(s, i);
        if (!chars::is_white_space(d.cp)) {
            if (begin == s.size()) begin = i;
            end = i + d.len;
        }
        i += d.len;
    }
    // Empty or all-space text leaves begin at the size and end at 0, giving an empty string.
    if (begin >= end) return {};
    return std::string(s.substr(begin, end - begin));
}

namespace {

bool is_cased_letter(char32_t c) {
    const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT;
}

}  // namespace

std::string lower(std::string_view s) {
    std::vector<char32_t> cps;
    cps.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Decoded d = decode_at(s, i);
        i += d.len;
        cps.push_back(d.cp);
    }
    std::string out;
    out.reserve(s.size());
    for (size_t k = 0; k < cps.size(); ++k) {
        const char32_t c = cps[k];
        // ASCII is lowered here without utf8proc.
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        if (c == 0x130) {  // capital I with dot above: "i" and a combining dot
            append(out, U'i');
            append(out, 0x307);
            continue;
        }
        if (c == 0x3A3) {  // capital sigma: final form at the end of a word
            // Final sigma only when a cased letter precedes and none follows: the last "Σ" of
            // "ΟΔΟΣ" becomes "ς", a lone "Σ" becomes "σ".
            const bool after_letter = k > 0 && is_cased_letter(cps[k - 1]);
            const bool before_letter = k + 1 < cps.size() && is_cased_letter(cps[k + 1]);
            append(out, after_letter && !before_letter ? 0x3C2 : 0x3C3);
            continue;
        }
        append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
    return out;
}

std::string escape_controls(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const utf8::Decoded d = decode_at(text, i);
        // decode_at marks an ill-formed byte as U+FFFD with length 1; a real U+FFFD in the text is
        // three bytes long and passes through unchanged.
        if (d.cp == 0xFFFD && d.len == 1) {
            // Not UTF-8: a lone 0x9b is a control sequence to some terminals.
            const auto byte = static_cast<unsigned char>(text[i]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (d.cp == '\n') {
            out += "\\n";
        } else if (d.cp == '\r') {
            out += "\\r";
        } else if (d.cp == '\t') {
            out += "\\t";
        } else if (chars::is_control(d.cp)) {
            out += "\\u00";
            out += kHex[d.cp >> 4];
            out += kHex[d.cp & 0xF];
        } else {
            out.append(text, i, d.len);
        }
        i += d.len;
    }
    return out;
}

}  // namespace korvix::utf8
