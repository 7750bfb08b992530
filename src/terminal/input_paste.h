#pragma once
// Pasted and typed text on its way to the shell.
#include <string>
#include <string_view>

#include "terminal/input.h"

namespace korvix::input {

// The text without C0 controls, DEL and C1 controls. Ill-formed UTF-8 comes back as U+FFFD.
std::string strip_control_chars(std::string_view text);

// Line endings as a terminal's Enter sends them: CR LF becomes CR, then every LF becomes CR.
std::string fold_line_endings(std::string_view text);

// The text with every ESC [ 2 0 1 ~ removed, including those that only appear once an inner one
// is taken out, so nothing inside a bracketed paste can end it early.
std::string remove_paste_end_marks(std::string_view text);

// The bytes of a paste: folded, and bracketed when the shell asked for it. Empty for an empty
// text.
std::string paste_bytes(std::string_view text, const InputModes& modes);

// The bytes of committed typed text (including input-method text): folded, never bracketed.
std::string typed_text_bytes(std::string_view text);

// What a clipboard paste adds to a one-line search query: the first line (without the CR of a
// CR LF ending) with control characters removed.
std::string clipboard_query_text(std::string_view clipboard);

}  // namespace korvix::input
