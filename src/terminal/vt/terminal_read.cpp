// Reading the grid (screen and history), display scrolling, selection and the invariants.
#include "terminal/vt/terminal.h"

#include <algorithm>

#include "util/utf8.h"

namespace korvix::vt {

void Terminal::read_line(int32_t line, Row& out) const {
    if (line >= 0) {
        if (static_cast<size_t>(line) < rows_) {
            const Row& r = screen()[static_cast<size_t>(line)];
            out.cells.assign(r.cells.begin(), r.cells.end());
            out.extras = r.extras;
            out.used = r.used;
            return;
        }
    } else if (!alt_active_) {
        int64_t idx = static_cast<int64_t>(history_.size()) + line;
        if (idx >= 0) {
            // History rows are stored packed and are unpacked to the current width.
            unpack_row(history_[static_cast<size_t>(idx)], cols_, out);
            return;
        }
    }
    out.cells.assign(cols_, Cell{});
    out.extras.clear();
    out.used = 0;
}

bool Terminal::append_line_text(int32_t line, std::string& out, Row& scratch) const {
    if (line < 0 && !alt_active_) {
        int64_t idx = static_cast<int64_t>(history_.size()) + line;
        if (idx >= 0) {
            const std::string& packed = history_[static_cast<size_t>(idx)];
            // History rows are read as text straight from their packed form when packed_row_text
            // succeeds; bit 0 of the first packed byte is the wrap mark, and on failure the row is
            // unpacked below.
            if (packed_row_text(packed, cols_, out)) return !packed.empty() && (packed[0] & 1);
        }
    }
    read_line(line, scratch);
    const bool wrapped = scratch.wrapped();
    // A wrapped row keeps all its columns, trailing blanks included, because the text goes on into
    // the next line; other rows stop at their content length.
    const size_t n = wrapped ? cols_ : scratch.content_length();
    for (size_t c = 0; c < n; ++c) {
        const Cell& cell = scratch.cells[c];
        // Spacer cells add no text, so a wide character is written once.
        if (cell.flags & flag::spacers) continue;
        // An unwritten cell (ch 0) is written as a space, so gaps inside a line keep their width.
        const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
        if (ch < 0x80)
            out.push_back(static_cast<char>(ch));
        else
            utf8::append(out, ch);
        // Zero-width characters follow the base character of their cell.
        if (cell.flags & flag::has_extras)
            if (const auto* ex = scratch.extras_at(c))
                for (char32_t x : *ex) utf8::append(out, x);
    }
    return wrapped;
}

Cell Terminal::cell(GridPoint p) const {
    if (p.column >= cols_) return Cell{};
    if (p.line >= 0) {
        if (static_cast<size_t>(p.line) >= rows_) return Cell{};
        return screen()[static_cast<size_t>(p.line)].cells[p.column];
    }
    // Each history lookup unpacks the whole row just to return a single cell.
    Row r;
    read_line(p.line, r);
    return r.cells[p.column];
}

bool Terminal::line_wrapped(int32_t line) const {
    if (line >= 0) return static_cast<size_t>(line) < rows_ && screen()[static_cast<size_t>(line)].wrapped();
    if (alt_active_) return false;
    int64_t idx = static_cast<int64_t>(history_.size()) + line;
    if (idx < 0) return false;
    const std::string& h = history_[static_cast<size_t>(idx)];
    return !h.empty() && (h[0] & 1);
}

const Hyperlink* Terminal::hyperlink(uint16_t id) const {
    // Id 0 means no link, and ids past the table return null as well.
    if (id == 0 || id >= links_.size()) return nullptr;
    return &links_[id];
}

std::optional<std::string_view> Terminal::hyperlink_at(GridPoint p) const {
    const Hyperlink* l = hyperlink(cell(p).link);
    if (!l) return std::nullopt;
    return std::string_view(l->uri);
}

bool Terminal::cell_has_hyperlink(int32_t line, uint32_t column, std::string_view uri) const {
    auto u = hyperlink_at(GridPoint{line, column});
    return u && *u == uri;
}

// ---------------------------------------------------------------- display

void Terminal::set_display_offset(size_t off) {
    // The offset is capped at the history size, and the screen is damaged only when it really
    // changes.
    off = std::min(off, history_size());
    if (off != display_offset_) damage_all();
    display_offset_ = off;
}

void Terminal::scroll_display(int32_t lines) {
    // A positive count scrolls further back into the history; scrolling below the newest row stops
    // at 0.
    int64_t off = static_cast<int64_t>(display_offset_) + lines;
    set_display_offset(static_cast<size_t>(std::max<int64_t>(0, off)));
}

void Terminal::scroll_to_point(GridPoint p) {
    int64_t off = static_cast<int64_t>(display_offset_);
    // row is where p shows up on the display; if it is above the top, p is moved to the first row,
    // and if it is below the bottom, to the last. With 24 rows, offset 0 and line -5, row is -5
    // and the offset becomes 5.
    int64_t row = p.line + off;
    if (row < 0)
        off = -static_cast<int64_t>(p.line);
    else if (row >= static_cast<int64_t>(rows_))
        off = static_cast<int64_t>(rows_) - 1 - p.line;
    set_display_offset(static_cast<size_t>(std::max<int64_t>(0, off)));
}

void Terminal::clear_history() {
    history_.clear();
    // With the history empty this only zeroes every hyperlink count, so those links can be freed
    // by the next collection.
    recount_history_links();
    display_offset_ = 0;
    // The selection is dropped because its absolute lines may point into rows that no longer
    // exist.
    selection_.reset();
    damage_all();
}

// ---------------------------------------------------------------- selection

bool Terminal::is_separator(char32_t c) const { return c == 0 || word_separators_.find(c) != std::u32string::npos; }

GridPoint Terminal::clamp_point(GridPoint p) const {
    p.line = std::clamp(p.line, topmost_line(), bottommost_line());
    // cols_ - 1 assumes at least one column.
    p.column = std::min<uint32_t>(p.column, static_cast<uint32_t>(cols_ - 1));
    return p;
}

GridPoint Terminal::prev_point(GridPoint p) const {
    if (p.column > 0) return {p.line, p.column - 1};
    return {p.line - 1, static_cast<uint32_t>(cols_ - 1)};
}

GridPoint Terminal::next_point(GridPoint p) const {
    if (p.column + 1 < cols_) return {p.line, p.column + 1};
    return {p.line + 1, 0};
}

void Terminal::start_selection(SelectionKind kind, GridPoint p, Side side) {
    p = clamp_point(p);
    // On the primary screen the line is stored in absolute form, so the selection stays on the
    // same text as rows move into history; on the alternate screen the line is kept as it is.
    int64_t abs = alt_active_ ? p.line : abs_of(p.line);
    selection_ = Selection{kind, abs, p.column, side, abs, p.column, side};
}

void Terminal::update_selection(GridPoint p, Side side) {
    if (!selection_) return;
    p = clamp_point(p);
    selection_->end_line = alt_active_ ? p.line : abs_of(p.line);
    selection_->end_col = p.column;
    selection_->end_side = side;
}

void Terminal::select_all() {
    start_selection(SelectionKind::Simple, GridPoint{topmost_line(), 0}, Side::Left);
    update_selection(GridPoint{bottommost_line(), static_cast<uint32_t>(cols_ - 1)}, Side::Right);
}

// Walks left from p until the cell before it is a separator; it continues onto the previous line
// only when that line is soft-wrapped, moving off a wide character's spacer and past a leading
// spacer in the last column.
GridPoint Terminal::semantic_start(GridPoint p) const {
    Row row;
    read_line(p.line, row);
    auto ch_at = [&](uint32_t col) { return row.cells[col]; };
    if (ch_at(p.column).flags & flag::wide_spacer && p.column > 0) --p.column;
    if (is_separator(ch_at(p.column).ch)) return p;
    for (;;) {
        GridPoint q = p;
        if (q.column == 0) {
            if (q.line <= topmost_line() || !line_wrapped(q.line - 1)) return p;
            q = {q.line - 1, static_cast<uint32_t>(cols_ - 1)};
            read_line(q.line, row);
            if ((row.cells[q.column].flags & flag::leading_spacer) && q.column > 0) --q.column;
        } else {
            --q.column;
        }
        Cell c = row.cells[q.column];
        if ((c.flags & flag::wide_spacer) && q.column > 0) {
            --q.column;
            c = row.cells[q.column];
        }
        if (is_separator(c.ch)) return p;
        p = q;
    }
}

// Mirrors semantic_start going right, and moves on to the next line only when this line is
// soft-wrapped and the end of the row, or a leading spacer, is reached.
GridPoint Terminal::semantic_end(GridPoint p) const {
    Row row;
    read_line(p.line, row);
    if ((row.cells[p.column].flags & flag::wide_spacer) && p.column > 0) --p.column;
    auto end_of = [&](GridPoint x) {
        // A wide character's selection covers its spacer.
        if ((row.cells[x.column].flags & flag::wide) && x.column + 1 < cols_) ++x.column;
        return x;
    };
    if (is_separator(row.cells[p.column].ch)) return end_of(p);
    for (;;) {
        GridPoint q = end_of(p);
        // A leading spacer in the last column holds no text, so reaching it counts as the end of
        // the row.
        if (q.column + 1 >= cols_ || (row.cells[q.column + 1].flags & flag::leading_spacer)) {
            if (q.line >= bottommost_line() || !line_wrapped(q.line)) return q;
            q = {q.line + 1, 0};
            read_line(q.line, row);
        } else {
            ++q.column;
        }
        if (is_separator(row.cells[q.column].ch)) {
            return end_of(p);
        }
        p = q;
    }
}

std::optional<SelectionRange> Terminal::selection_range() const {
    if (!selection_) return std::nullopt;
    const Selection& s = *selection_;
    auto to_point = [&](int64_t abs, uint32_t col) {
        int64_t line = alt_active_ ? abs : line_of(abs);
        // Ends whose lines have left the readable range are clamped to the top or bottom corner.
        if (line < topmost_line()) return GridPoint{topmost_line(), 0};
        if (line > bottommost_line()) return GridPoint{bottommost_line(), static_cast<uint32_t>(cols_ - 1)};
        return GridPoint{static_cast<int32_t>(line), std::min<uint32_t>(col, static_cast<uint32_t>(cols_ - 1))};
    };
    GridPoint a = to_point(s.anchor_line, s.anchor_col), b = to_point(s.end_line, s.end_col);
    Side sa = s.anchor_side, sb = s.end_side;
    // The ends are put in reading order; when both sit on one cell, a left end following a right
    // anchor is swapped as well.
    if (b < a || (a == b && sb == Side::Left && sa == Side::Right)) {
        std::swap(a, b);
        std::swap(sa, sb);
    }
    switch (s.kind) {
        case SelectionKind::Simple: {
            if (a == b) {
                if (sa == sb) return std::nullopt;
            } else {
                // A right side excludes its own cell at the start and a left side does so at the
                // end. Clicking the right half of column 5 and dragging to the left half of column
                // 6 moves a to 6 and b to 5, so b < a and nothing is selected.
                if (sa == Side::Right) {
                    if (a.column + 1 >= cols_ && a.line >= bottommost_line()) return std::nullopt;
                    a = next_point(a);
                }
                if (sb == Side::Left) {
                    if (b.column == 0 && b.line <= topmost_line()) return std::nullopt;
                    b = prev_point(b);
                }
                if (b < a) return std::nullopt;
            }
            // Both halves of a wide character go together.
            if (cell(a).flags & flag::wide_spacer && a.column > 0) --a.column;
            if (cell(b).flags & flag::wide && b.column + 1 < cols_) ++b.column;
            return SelectionRange{a, b};
        }
        case SelectionKind::Semantic: return SelectionRange{semantic_start(a), semantic_end(b)};
        case SelectionKind::Lines: {
            while (a.line > topmost_line() && line_wrapped(a.line - 1)) --a.line;
            while (b.line < bottommost_line() && line_wrapped(b.line)) ++b.line;
            return SelectionRange{{a.line, 0}, {b.line, static_cast<uint32_t>(cols_ - 1)}};
        }
    }
    return std::nullopt;
}

std::string Terminal::text_in(GridPoint start, GridPoint end) const {
    std::string out;
    Row row;
    for (int32_t line = start.line; line <= end.line; ++line) {
        read_line(line, row);
        uint32_t from = line == start.line ? start.column : 0;
        uint32_t to = line == end.line ? end.column : static_cast<uint32_t>(cols_ - 1);
        const bool reaches_end = to == cols_ - 1;
        const bool soft = reaches_end && row.wrapped();
        // Only the columns from..to of the row are appended; when the range reaches the last
        // column of a row that is not soft-wrapped, out is cut back to the length append_row_text
        // returns.
        const size_t keep = append_row_text(row, from, std::min<size_t>(to + 1, cols_), out);
        if (!soft && reaches_end) out.resize(keep);
        // Soft-wrapped rows join the next line with no newline, so wrapped text is copied as one
        // line.
        if (line != end.line && !soft) out.push_back('\n');
    }
    return out;
}

std::optional<std::string> Terminal::selection_text() const {
    auto r = selection_range();
    if (!r) return std::nullopt;
    return text_in(r->start, r->end);
}

// ---------------------------------------------------------------- invariants

std::optional<std::string> Terminal::check_invariants() const {
    // Returns a message for the first rule that fails, or nothing when all of them hold.
    if (cur_.row >= rows_ || cur_.col >= cols_) return "cursor out of bounds";
    if (top_ > bottom_ || bottom_ >= rows_) return "bad scroll region";
    if (history_.size() > history_capacity_) return "history over capacity";
    if (display_offset_ > history_size()) return "display offset past the history";
    for (const ScreenRows* scr : {&primary_, &alt_}) {
        if (scr->size() != rows_) return "wrong number of rows";
        for (const auto& r : scr->raw()) {
            if (r.cells.size() != cols_) return "row of wrong width";
            // Every cell from the used mark to the end must be default, because readers stop at
            // used.
            for (size_t c = r.used; c < cols_; ++c)
                if (!(r.cells[c] == Cell{})) return "written cell past the row's used mark";
            for (size_t c = 0; c < cols_; ++c) {
                const Cell& cell = r.cells[c];
                if ((cell.flags & flag::wrapline) && c != cols_ - 1) return "wrap mark before the last column";
                if (cell.flags & flag::wide) {
                    if (c + 1 >= cols_ || !(r.cells[c + 1].flags & flag::wide_spacer))
                        return "wide character without its spacer";
                }
                if (cell.flags & flag::wide_spacer) {
                    if (c == 0 || !(r.cells[c - 1].flags & flag::wide)) return "spacer without its wide character";
                }
                if ((cell.flags & flag::leading_spacer) && c != cols_ - 1)
                    return "leading spacer before the last column";
            }
            for (const auto& e : r.extras)
                if (e.column >= cols_ || !(r.cells[e.column].flags & flag::has_extras))
                    return "zero-width characters on a cell not marked";
            for (const Cell& cell : r.cells)
                if (cell.link && (cell.link >= links_.size() || links_[cell.link].uri.empty()))
                    return "cell with a hyperlink id that is not in use";
        }
    }
    // The per-id counts of history rows match the history.
    std::vector<uint32_t> rows(links_.size(), 0);
    std::vector<uint16_t> ids;
    for (const auto& h : history_) {
        packed_row_links(h, ids);
        for (uint16_t id : ids) {
            if (id >= links_.size() || links_[id].uri.empty()) return "history row with a hyperlink id not in use";
            ++rows[id];
        }
    }
    if (rows != link_history_rows_) return "hyperlink counts differ from the history";
    return std::nullopt;
}

}  // namespace korvix::vt
