#pragma once
// Offsets in a field's UTF-8 text: lines, grapheme clusters, words, and the UTF-16 offsets that
// the platform's input-method protocol speaks. Every offset is a byte offset on a character
// boundary unless its name says UTF-16.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/chars.h"

namespace korvix::text_input {

// Words end at Unicode White_Space; punctuation is part of a word.
using chars::is_white_space;

// Just after the last "\n" before offset, or 0.
size_t text_line_start(std::string_view text, size_t offset);
// The first "\n" at or after offset, or the text length.
size_t text_line_end(std::string_view text, size_t offset);

// Extended grapheme clusters: the end of the cluster that starts at offset (offset itself at
// the end), and the start of the cluster that ends at offset (0 at the start).
size_t next_grapheme_boundary(std::string_view text, size_t offset);
size_t prev_grapheme_boundary(std::string_view text, size_t offset);

// Skip white space, then the word: forwards to its end, backwards to its start.
size_t next_word_end(std::string_view text, size_t offset);
size_t prev_word_start(std::string_view text, size_t offset);

// The caret target of Up or Down: the same column (in characters) on the line above or below,
// stopping at that line's end; the start of the text from the first line going up, the end of
// the text from the last line going down.
size_t vertical_move_target(std::string_view text, size_t offset, bool up);

// Every CR and every LF becomes one space ("\r\n" gives two).
std::string to_single_line(std::string_view text);
// Every "\r\n" becomes "\n"; a lone "\r" stays.
std::string fold_crlf(std::string_view text);

// UTF-16 code units of the text before the byte offset.
size_t byte_to_utf16(std::string_view text, size_t byte_offset);
// The first character boundary whose UTF-16 offset is at least the given one, or the text length:
// an offset inside a surrogate pair moves forward to the end of that character.
size_t utf16_to_byte(std::string_view text, size_t utf16_offset);
// UTF-16 length of the whole text.
inline size_t utf16_length(std::string_view text) { return byte_to_utf16(text, text.size()); }

// The start of the character that holds byte offset (the offset itself on a boundary).
size_t floor_char_boundary(std::string_view text, size_t offset);

}  // namespace korvix::text_input
