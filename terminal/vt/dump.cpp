/*
 * Renders a terminal's screen as plain text: one line per screen row with wide-character spacers
 * skipped, zero-width marks placed after their cell and trailing blanks cut, then a final line
 * with the cursor's row and column.
 */
#include "terminal/vt/dump.h"

#include "util/utf8.h"

namespace korvix::vt {

std::string row_text(const Terminal& term, int32_t line) {
    Row row;
    term.read_line(line, row);
    std::string out;
    size_t keep = 0;
    for (size_t c = 0; c < row.cells.size(); ++c) {
        const Cell& cell = row.cells[c];
        if (cell.flags & flag::spacers) continue;
        char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
        utf8::append(out, ch);
        if (cell.flags & flag::has_extras)
            if (const auto* ex = row.extras_at(c))
                for (char32_t x : *ex) utf8::append(out, x);
        // keep records the length just after the last non-blank character and its marks, so the
        // resize below cuts only trailing spaces, including empty cells shown as spaces.
        if (ch != U' ') keep = out.size();
    }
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
    out += "cursor " + std::to_string(c.line) + " " + std::to_string(c.column) + "\n";
    return out;
}

}  // namespace korvix::vt
