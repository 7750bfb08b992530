/*
 * Computes caret targets and offset conversions over UTF-8 text, decoding one character at a time
 * with decode_at so that a stray byte still advances by itself. Grapheme steps ask utf8proc for a
 * break between each pair of adjacent code points. Word steps test white space only. The UTF-16
 * conversions count two units for each code point at or above 0x10000.
 */
#include "text_input/text_offsets.h"

#include <utf8proc.h>

#include "util/utf8.h"

namespace korvix::text_input {
namespace {

// A byte that does not start a well-formed sequence counts as one character of its own, so a
// damaged text still moves in whole steps.
using utf8::decode_at;
using utf8::Decoded;

// The start of the character that ends at byte i (0 < i <= size).
size_t char_start_before(std::string_view s, size_t i) {
    // Walks back over at most three continuation bytes. For example, with i just past a three-byte
    // character, it steps back over two continuation bytes to the lead byte.
    size_t start = i - 1;
    for (size_t back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80; ++back)
        --start;
    // A lead byte whose sequence does not reach i was a stray byte; step one byte only.
    if (start + decode_at(s, start).len != i) return i - 1;
    return start;
}

size_t utf16_units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

}  // namespace

size_t text_line_start(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    // rfind runs on the prefix, so a newline at offset itself is ignored and a caret just before a
    // line break stays on its own line.
    const size_t nl = text.substr(0, offset).rfind('\n');
    return nl == std::string_view::npos ? 0 : nl + 1;
}

size_t text_line_end(std::string_view text, size_t offset) {
    if (offset > text.size()) return text.size();
    const size_t nl = text.find('\n', offset);
    return nl == std::string_view::npos ? text.size() : nl;
}

size_t next_grapheme_boundary(std::string_view text, size_t offset) {
    if (offset >= text.size()) return text.size();
    Decoded prev = decode_at(text, offset);
    // The first code point is taken unconditionally, so the result moves at least one character,
    // and segmentation starts fresh at offset.
    size_t pos = offset + prev.len;
    utf8proc_int32_t state = 0;
    while (pos < text.size()) {
        const Decoded cur = decode_at(text, pos);
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev.cp),
                                             static_cast<utf8proc_int32_t>(cur.cp), &state))
            break;
        prev = cur;
        pos += cur.len;
    }
    return pos;
}

size_t prev_grapheme_boundary(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    if (offset == 0) return 0;
    // Segmentation always breaks after a line feed, so starting at the line that holds the
    // character before the caret gives the same clusters as starting at the text's start.
    const size_t from = text_line_start(text, offset - 1);
    // The scan ends at offset and last keeps the latest break seen. With no break after from, the
    // cluster starts at from.
    const std::string_view head = text.substr(0, offset);
    Decoded prev = decode_at(head, from);
    size_t pos = from + prev.len, last = from;
    utf8proc_int32_t state = 0;
    while (pos < head.size()) {
        const Decoded cur = decode_at(head, pos);
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev.cp),
                                             static_cast<utf8proc_int32_t>(cur.cp), &state))
            last = pos;
        prev = cur;
        pos += cur.len;
    }
    return last;
}

size_t next_word_end(std::string_view text, size_t offset) {
    size_t pos = offset > text.size() ? text.size() : offset;
    // Both loops look only at white space. From 0 in "foo, bar" this stops at 4, after the comma.
    while (pos < text.size()) {
        const Decoded d = decode_at(text, pos);
        if (!is_white_space(d.cp)) break;
        pos += d.len;
    }
    while (pos < text.size()) {
        const Decoded d = decode_at(text, pos);
        if (is_white_space(d.cp)) break;
        pos += d.len;
    }
    return pos;
}

size_t prev_word_start(std::string_view text, size_t offset) {
    size_t pos = offset > text.size() ? text.size() : offset;
    while (pos > 0) {
        const size_t start = char_start_before(text, pos);
        if (!is_white_space(decode_at(text, start).cp)) break;
        pos = start;
    }
    while (pos > 0) {
        const size_t start = char_start_before(text, pos);
        if (is_white_space(decode_at(text, start).cp)) break;
        pos = start;
    }
    return pos;
}

size_t vertical_move_target(std::string_view text, size_t offset, bool up) {
    if (offset > text.size()) offset = text.size();
    const size_t line_start = text_line_start(text, offset);
    size_t column = 0;
    // The column counts code points, not clusters or widths, so a combining mark adds a column.
    for (size_t i = line_start; i < offset; i += decode_at(text, i).len) ++column;

    size_t target_start;
    if (up) {
        if (line_start == 0) return 0;
        target_start = text_line_start(text, line_start - 1);
    } else {
        const size_t line_end = text_line_end(text, offset);
        if (line_end == text.size()) return text.size();
        target_start = line_end + 1;
    }
    const size_t target_end = text_line_end(text, target_start);
    size_t pos = target_start;
    // Example: column 5 carried onto the line "ab" stops at that line's end, two characters in.
    for (size_t n = 0; n < column && pos < target_end; ++n) pos += decode_at(text, pos).len;
    return pos < target_end ? pos : target_end;
}

std::string to_single_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string fold_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the CR of a CR-LF pair is skipped; the LF is copied on the next step.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

size_t byte_to_utf16(std::string_view text, size_t byte_offset) {
    if (byte_offset > text.size()) byte_offset = text.size();
    size_t units = 0;
    for (size_t i = 0; i < byte_offset;) {
        const Decoded d = decode_at(text, i);
        // A byte offset inside a character stops the count before it, so that character's units
        // are left out.
        if (i + d.len > byte_offset) break;
        units += utf16_units(d.cp);
        i += d.len;
    }
    return units;
}

size_t utf16_to_byte(std::string_view text, size_t utf16_offset) {
    size_t units = 0, i = 0;
    // Stops once units reach the target. In "a" followed by a four-byte character, target 2 lands
    // past that character, at units 3 and byte 5.
    while (i < text.size() && units < utf16_offset) {
        const Decoded d = decode_at(text, i);
        units += utf16_units(d.cp);
        i += d.len;
    }
    return i;
}

size_t floor_char_boundary(std::string_view text, size_t offset) {
    // At or past the end this answers the text length. Otherwise it scans from byte 0, so the cost
    // grows with offset.
    if (offset >= text.size()) return text.size();
    size_t i = 0;
    while (i < text.size()) {
        const size_t next = i + decode_at(text, i).len;
        if (next > offset) return i;
        i = next;
    }
    return text.size();
}

}  // namespace korvix::text_input
