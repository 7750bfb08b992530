/*
 * Renders terminal lines as plain text with trailing blanks trimmed, and whole screens as text.
 */
#include "terminal/vt/dump.h"

namespace korvix::vt {

std::string row_text(const Terminal& term, int32_t line) {
    Row row;
    term.read_line(line, row);
    std::string out;
    const size_t keep = append_row_text(row, 0, row.cells.size(), out);
    out.resize(keep);
    return out;
}

std::string dump_screen(const Terminal& term) {
    std::string out;
    for (size_t r = 0; r < term.screen_lines(); ++r) {
        out += row_text(term, static_cast<int32_t>(r));
        out.push_back('\n');
    }
    auto c = term.cursor();
    // Each screen row ends with a newline, and a final line gives the cursor's line and column.
    out += "cursor " + std::to_string(c.line) + " " + std::to_string(c.column) + "\n";
    return out;
}

}  // namespace korvix::vt
