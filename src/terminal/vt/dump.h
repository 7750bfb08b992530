#pragma once
// Plain-text form of the screen, as reference terminals print it.
#include <string>

#include "terminal/vt/terminal.h"

namespace korvix::vt {

// Every visible screen row (a wide character once, spacers left out, trailing blanks
// removed), one per line, then "cursor ROW COL" with 0-based numbers.
std::string dump_screen(const Terminal& term);

// One row's text as dump_screen prints it.
std::string row_text(const Terminal& term, int32_t line);

}  // namespace korvix::vt
