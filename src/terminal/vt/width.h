#pragma once
#include <cstdint>

namespace korvix::vt {

namespace detail {
// Widths of U+0000..U+1FFFF, filled before main runs.
inline constexpr char32_t width_table_end = 0x20000;
extern const uint8_t* const width_table;
int compute_width(char32_t cp);
}  // namespace detail

// Columns a character takes: 0 (combining, joiners), 1 or 2. Aligned with the C library's
// wcwidth on Linux, which is what shells count with.
inline int char_width(char32_t cp) {
    return cp < detail::width_table_end ? detail::width_table[cp] : detail::compute_width(cp);
}

}  // namespace korvix::vt
