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
void append(std::string& out, char32_t cp);

// Decodes the scalar value starting at byte i of valid UTF-8 into out; returns its length in bytes.
size_t decode_at(std::string_view s, size_t i, char32_t& out);

// Unicode White_Space.
bool is_space(char32_t c);

// The text (ill-formed bytes replaced) with Unicode white space removed at both ends.
std::string trim_space(std::string_view s);

// Lower case by the full Unicode rules (one character may become two; a final capital sigma
// becomes the final small sigma). Expects valid UTF-8.
std::string lower(std::string_view s);

}  // namespace korvix::utf8
