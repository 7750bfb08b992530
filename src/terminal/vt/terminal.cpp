// The emulator's writing path: printing, line feeds and scrolling into the history, erasing,
// cursor moves and the C0 controls. The whole printing path stays in this file so that the
// compiler can inline it.
#include "terminal/vt/terminal.h"

#include <algorithm>

#include "terminal/vt/width.h"

namespace korvix::vt {
namespace {

// DEC special graphics for 0x5F..0x7E.
constexpr char32_t dec_graphics[] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// Character insertion and deletion move the wrap mark's cell; the row keeps its wrap state.
void keep_wrap(Row& r, bool wrapped) {
    // The marks that belong to the last column only lose their meaning when cells move.
    for (auto& c : r.cells) c.flags &= static_cast<uint16_t>(~(flag::wrapline | flag::leading_spacer));
    // The wrap mark is restored on whatever cell is last now, and the touch makes the row's used
    // length cover it.
    if (wrapped && !r.cells.empty()) {
        r.cells.back().flags |= flag::wrapline;
        r.touch(r.cells.size());
    }
}

}  // namespace

// Sizes are clamped to 1..65535, so a request for 0 columns gives 1. Both screens get rows_
// default rows, and the scroll region covers the whole screen.
Terminal::Terminal(size_t columns, size_t rows, size_t history_capacity)
    : cols_(std::max<size_t>(1, std::min<size_t>(columns, 65535))),
      rows_(std::max<size_t>(1, std::min<size_t>(rows, 65535))),
      history_capacity_(history_capacity),
      query_colors_(default_query_colors()) {
    primary_.raw().resize(rows_);
    alt_.raw().resize(rows_);
    for (auto& r : primary_.raw()) r.reset(cols_, Cell{});
    for (auto& r : alt_.raw()) r.reset(cols_, Cell{});
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    reset_tabs();
    damage_.assign(rows_, false);
    links_.resize(1);
    link_history_rows_.resize(1);
#ifdef KORVIX_TERMINAL_REPLIES
    replies_enabled_ = true;
#endif
}

// An erased or inserted cell takes only the current background; foreground, attributes and link
// stay default.
Cell Terminal::blank() const {
    Cell c;
    c.bg = cur_.attrs.bg;
    return c;
}

void Terminal::reset_tabs() {
    tabs_.assign(cols_, false);
    // Stops fall on columns 8, 16, ..., never on column 0; with 20 columns they are 8 and 16.
    for (size_t i = 8; i < cols_; i += 8) tabs_[i] = true;
}

// Returns the damage gathered since the last call and clears it, so each change is reported once.
Terminal::Damage Terminal::take_damage() {
    Damage d;
    d.full = damage_full_;
    d.rows = damage_;
    std::fill(damage_.begin(), damage_.end(), false);
    damage_full_ = false;
    return d;
}

// A write to any row inside the selection's line span drops the selection. Alternate-screen rows
// are used as they are; primary rows go through abs_of to line up with selection_'s line numbers.
void Terminal::touch_row_selection(uint32_t row) {
    if (!selection_) return;
    int64_t abs = alt_active_ ? row : abs_of(static_cast<int32_t>(row));
    int64_t lo = std::min(selection_->anchor_line, selection_->end_line);
    int64_t hi = std::max(selection_->anchor_line, selection_->end_line);
    if (abs >= lo && abs <= hi) selection_.reset();
}

// ---------------------------------------------------------------- writing

void Terminal::clear_wide_at(Row& row, uint32_t col) {
    // Both halves of a wide character become blanks (keeping their colours) when either
    // half is overwritten, erased or moved.
    Cell& c = row.cells[col];
    // A cleared cell keeps its colours and only the wrapline flag, and loses its combining
    // characters.
    auto blank_cell = [&](uint32_t at) {
        Cell& x = row.cells[at];
        if (x.flags & flag::has_extras) std::erase_if(row.extras, [&](const CellExtras& e) { return e.column == at; });
        x.ch = U' ';
        x.flags &= static_cast<uint16_t>(flag::wrapline);
    };
    // A wide character in the last column has no spacer after it, so only its own cell is blanked.
    if ((c.flags & flag::wide) && col + 1 < cols_) {
        blank_cell(col + 1);
        blank_cell(col);
    } else if ((c.flags & flag::wide_spacer) && col > 0) {
        blank_cell(col - 1);
        blank_cell(col);
    } else if (c.flags & flag::has_extras) {
        std::erase_if(row.extras, [&](const CellExtras& e) { return e.column == col; });
        c.flags &= static_cast<uint16_t>(~flag::has_extras);
    }
}

// The wrap mark on the last cell is what later joins this row to the next as one logical line;
// touch(cols_) keeps that cell inside the used length. The linefeed may scroll the region.
void Terminal::wrap_line() {
    Row& r = screen()[cur_.row];
    r.cells[cols_ - 1].flags |= flag::wrapline;
    r.touch(cols_);
    cur_.pending_wrap = false;
    linefeed();
    cur_.col = 0;
}

// Another character set or insert mode needs print() for each byte, for the DEC graphics mapping
// or the shift. Otherwise each turn of the outer loop handles one row: a pending wrap first, then
// bytes straight into the cells until the last column.
void Terminal::print_ascii(const char* s, size_t n) {
    if (cur_.charsets[cur_.gl] != Charset::Ascii || modes_.insert) {
        for (size_t i = 0; i < n; ++i) print(static_cast<unsigned char>(s[i]));
        return;
    }
    const Cell tmpl{U' ', cur_.attrs.fg, cur_.attrs.bg, cur_.attrs.flags, cur_.attrs.link};
    size_t i = 0;
    while (i < n) {
        if (cur_.pending_wrap) wrap_line();
        Row& row = screen()[cur_.row];
        damage_row(cur_.row);
        touch_row_selection(cur_.row);
        Cell* cells = row.cells.data();
        uint32_t col = cur_.col;
        const uint32_t last = static_cast<uint32_t>(cols_ - 1);
        // Write as much as fits on this row.
        for (; i < n; ++i) {
            Cell& c = cells[col];
            if (c.flags & (flag::wide | flag::wide_spacer | flag::has_extras)) clear_wide_at(row, col);
            Cell v = tmpl;
            v.ch = static_cast<unsigned char>(s[i]);
            c = v;
            if (col < last) {
                ++col;
            } else {
                cur_.pending_wrap = modes_.autowrap;
                ++i;
                break;
            }
        }
        cur_.col = col;
        // A row filled up to its last column counts all cols_ cells as used.
        row.touch(cur_.pending_wrap || col == cols_ - 1 ? cols_ : col);
        // With 80 columns, the cursor at 78 and autowrap off, "abcd" puts a at 78 and b at 79,
        // then d replaces b at 79; c would be overwritten anyway and is skipped.
        if (!modes_.autowrap && i < n && col == cols_ - 1) {
            // Without autowrap the rest overwrites the last column.
            cells[col] = tmpl;
            cells[col].ch = static_cast<unsigned char>(s[n - 1]);
            i = n;
        }
    }
    // REP repeats the last byte of the run.
    last_printed_ = static_cast<unsigned char>(s[n - 1]);
    last_printed_valid_ = true;
}

// In DEC graphics, 0x5F..0x7E index the table from 0x5F, so 'q' (0x71) becomes entry 18, U+2500.
// Zero-width characters join the previous cell instead of taking one.
void Terminal::print(char32_t cp) {
    if (cp < 0x80 && cur_.charsets[cur_.gl] == Charset::DecGraphics && cp >= 0x5F && cp <= 0x7E)
        cp = dec_graphics[cp - 0x5F];
    int w = char_width(cp);
    if (w == 0) {
        attach_zero_width(cp);
        return;
    }
    put_char(cp, w);
}

// Like print_ascii, but for decoded characters of width 0, 1 or 2; the rare cases run through
// attach_zero_width or put_char one at a time, and the rest are written in bulk per row.
void Terminal::print_run(const char32_t* s, size_t n) {
    if (cur_.charsets[cur_.gl] != Charset::Ascii || modes_.insert) {
        for (size_t i = 0; i < n; ++i) print(s[i]);
        return;
    }
    const Cell tmpl{U' ', cur_.attrs.fg, cur_.attrs.bg, cur_.attrs.flags, cur_.attrs.link};
    Cell spacer = tmpl;
    spacer.flags |= flag::wide_spacer;
    constexpr uint16_t special = flag::wide | flag::wide_spacer | flag::has_extras;
    const uint32_t last = static_cast<uint32_t>(cols_ - 1);
    const bool autowrap = modes_.autowrap;
    size_t i = 0;
    while (i < n) {
        {
            // The rare cases go one character at a time: a zero-width character at the start of
            // a row's stretch, a wide character that has to move on (or does not fit).
            const char32_t cp = s[i];
            // ASCII is width 1 without a width lookup.
            const int w = cp < 0x80 ? 1 : char_width(cp);
            if (w == 0) {
                attach_zero_width(cp);
                ++i;
                continue;
            }
            // With a pending wrap the character lands in column 0 of the next row and fits unless
            // the screen has one column; otherwise a cursor in the last column cannot hold both
            // halves. put_char then decides on wrapping or dropping.
            if (w == 2 && (cur_.pending_wrap ? last < 1 : cur_.col + 1 > last)) {
                put_char(cp, 2);
                ++i;
                continue;
            }
        }
        if (cur_.pending_wrap) wrap_line();
        // Then as many characters as fit on the cursor's row, with the cursor in locals and the
        // row's bookkeeping (damage, selection, used length) done once.
        const uint32_t row_index = cur_.row;
        Row& r = screen()[row_index];
        damage_row(row_index);
        touch_row_selection(row_index);
        Cell* cells = r.cells.data();
        uint32_t col = cur_.col;
        uint32_t end = 0;  // one past the last cell written
        bool pending = false;
        bool wrote = false;
        char32_t printed = 0;
        while (i < n) {
            const char32_t cp = s[i];
            const int w = cp < 0x80 ? 1 : char_width(cp);
            // cur_.col and the used length are brought up to date first, because attach_zero_width
            // finds its cell through the cursor.
            if (w == 0) {
                cur_.col = col;
                r.touch(end);
                attach_zero_width(cp);
                ++i;
                continue;
            }
            // A wide character that no longer fits leaves the row; the outer loop then hands it to
            // put_char.
            if (w == 2 && col + 1 > last) break;
            ++i;
            wrote = true;
            printed = cp;
            if (cells[col].flags & special) clear_wide_at(r, col);
            Cell v = tmpl;
            v.ch = cp;
            if (w == 1) {
                cells[col] = v;
                end = col + 1;
                if (col < last) {
                    ++col;
                } else if (autowrap) {
                    pending = true;
                    break;
                }
            } else {
                if (cells[col + 1].flags & special) clear_wide_at(r, col + 1);
                v.flags |= flag::wide;
                cells[col] = v;
                cells[col + 1] = spacer;
                end = col + 2;
                // A wide character in the last two columns leaves the cursor on its spacer column,
                // with a pending wrap if autowrap is on.
                if (col + 2 <= last) {
                    col += 2;
                } else {
                    col = last;
                    if (autowrap) {
                        pending = true;
                        break;
                    }
                }
            }
        }
        cur_.col = col;
        cur_.pending_wrap = pending;
        r.touch(end);
        // A row turn that only attached zero-width characters leaves last_printed_ as it was.
        if (wrote) {
            last_printed_ = printed;
            last_printed_valid_ = true;
        }
    }
}

// The target is the cell left of the cursor, or the last column while a wrap is pending; in column
// 0 with no pending wrap the character is dropped. A spacer passes it to its wide character. Each
// cell keeps at most 16 such characters; extra ones are dropped, though the row is still damaged.
void Terminal::attach_zero_width(char32_t cp) {
    uint32_t col;
    if (cur_.pending_wrap)
        col = static_cast<uint32_t>(cols_ - 1);
    else if (cur_.col > 0)
        col = cur_.col - 1;
    else
        return;  // nothing to attach to
    Row& row = screen()[cur_.row];
    if ((row.cells[col].flags & flag::wide_spacer) && col > 0) --col;
    row.cells[col].flags |= flag::has_extras;
    row.touch(col + 1);
    for (auto& e : row.extras) {
        if (e.column == col) {
            if (e.chars.size() < 16) e.chars.push_back(cp);
            damage_row(cur_.row);
            return;
        }
    }
    CellExtras e{static_cast<uint16_t>(col), std::u32string(1, cp)};
    // extras stays sorted by column, which the insertion point relies on.
    auto it = std::lower_bound(row.extras.begin(), row.extras.end(), col,
                               [](const CellExtras& x, uint32_t c) { return x.column < c; });
    row.extras.insert(it, std::move(e));
    damage_row(cur_.row);
}

void Terminal::put_char(char32_t cp, int width) {
    if (cur_.pending_wrap) wrap_line();
    // A one-column screen shows wide characters as narrow ones.
    if (width == 2 && cols_ < 2) width = 1;
    // With 80 columns and the cursor at 79, a wide character leaves a leading_spacer blank at 79
    // and is written to columns 0 and 1 of the next row; without autowrap it is dropped.
    if (width == 2 && cur_.col + 1 >= cols_) {
        if (!modes_.autowrap) return;  // cannot fit
        Row& r = screen()[cur_.row];
        clear_wide_at(r, cur_.col);
        Cell lead = blank();
        lead.flags = flag::leading_spacer;
        r.cells[cur_.col] = lead;
        r.touch(cols_);
        wrap_line();
    }
    Row& row = screen()[cur_.row];
    damage_row(cur_.row);
    touch_row_selection(cur_.row);
    const uint32_t col = cur_.col;
    // Insert mode makes room first, so the cells cleared below are the ones that got shifted in.
    if (modes_.insert) insert_blanks(row, col, static_cast<uint32_t>(width));
    constexpr uint16_t special = flag::wide | flag::wide_spacer | flag::has_extras;
    if (row.cells[col].flags & special) clear_wide_at(row, col);
    if (width == 2 && (row.cells[col + 1].flags & special)) clear_wide_at(row, col + 1);
    Cell c{cp, cur_.attrs.fg, cur_.attrs.bg, cur_.attrs.flags, cur_.attrs.link};
    if (width == 2) c.flags |= flag::wide;
    row.cells[col] = c;
    row.touch(col + static_cast<uint32_t>(width));
    if (width == 2) {
        Cell s = c;
        s.ch = U' ';
        // The spacer carries the attributes but not the wide flag, so the cell's own flags say
        // which half it is.
        s.flags = static_cast<uint16_t>(cur_.attrs.flags | flag::wide_spacer);
        row.cells[col + 1] = s;
    }
    uint32_t next = col + static_cast<uint32_t>(width);
    // The cursor never passes the last column; a pending wrap marks that the next character starts
    // a new row.
    if (next >= cols_) {
        cur_.col = static_cast<uint32_t>(cols_ - 1);
        cur_.pending_wrap = modes_.autowrap;
    } else {
        cur_.col = next;
    }
    last_printed_ = cp;
    last_printed_valid_ = true;
}

// ---------------------------------------------------------------- inserting and deleting characters

void Terminal::insert_blanks(Row& r, uint32_t col, uint32_t n) {
    // Callers keep n at most cols_ - col.
    const uint32_t cols = static_cast<uint32_t>(cols_);
    const bool was_wrapped = r.wrapped();
    // Inserting inside a wide character splits it; one pushed off the edge loses its spacer.
    if (r.cells[col].flags & flag::wide_spacer) clear_wide_at(r, col);
    // This cell moves to the last column; its spacer would be pushed off the edge, so the pair is
    // blanked. With 10 columns and n = 3, cell 6 moves to 9 and its spacer at 7 would go to 10.
    if (cols - n > 0 && (r.cells[cols - n - 1].flags & flag::wide)) clear_wide_at(r, cols - n - 1);
    std::move_backward(r.cells.begin() + col, r.cells.end() - n, r.cells.end());
    std::fill(r.cells.begin() + col, r.cells.begin() + col + n, blank());
    r.touch(cols_);
    // Combining characters move with their cells, and any pushed past the edge are removed.
    for (auto& e : r.extras)
        if (e.column >= col) e.column = static_cast<uint16_t>(e.column + n);
    std::erase_if(r.extras, [&](const CellExtras& e) { return e.column >= cols; });
    keep_wrap(r, was_wrapped);
}

void Terminal::insert_chars(uint32_t count) {
    // With 80 columns and the cursor at 75, inserting 10 inserts 5.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(cols_) - cur_.col);
    insert_blanks(screen()[cur_.row], cur_.col, n);
    cur_.pending_wrap = false;
    damage_row(cur_.row);
    touch_row_selection(cur_.row);
}

void Terminal::delete_chars(uint32_t count) {
    const uint32_t cols = static_cast<uint32_t>(cols_);
    const uint32_t n = std::min<uint32_t>(count, cols - cur_.col);
    Row& r = screen()[cur_.row];
    const bool was_wrapped = r.wrapped();
    // Deleting half of a wide character blanks the other half.
    if (r.cells[cur_.col].flags & flag::wide_spacer) clear_wide_at(r, cur_.col);
    // The first cell that stays, if it is a spacer, would lose its wide character to the deletion,
    // so both halves are blanked.
    if (cur_.col + n < cols && (r.cells[cur_.col + n].flags & flag::wide_spacer)) clear_wide_at(r, cur_.col + n);
    std::move(r.cells.begin() + cur_.col + n, r.cells.end(), r.cells.begin() + cur_.col);
    std::fill(r.cells.end() - n, r.cells.end(), blank());
    r.touch(cols_);
    // Combining characters in the deleted range go; those after it move left by n.
    std::erase_if(r.extras, [&](const CellExtras& e) { return e.column >= cur_.col && e.column < cur_.col + n; });
    for (auto& e : r.extras)
        if (e.column >= cur_.col + n) e.column = static_cast<uint16_t>(e.column - n);
    keep_wrap(r, was_wrapped);
    cur_.pending_wrap = false;
    damage_row(cur_.row);
    touch_row_selection(cur_.row);
}

// ---------------------------------------------------------------- scrolling

void Terminal::push_history(Row& row) {
    // lines_pushed_ counts every line even with no history kept. When history is full, the oldest
    // line's string buffer is reused for the new one, and shrunk if its capacity is more than 4 ×
    // size + 256. Links are released for the dropped line and retained for the stored one.
    ++lines_pushed_;
    if (history_capacity_ == 0) return;
    if (history_.size() >= history_capacity_) {
        // Reuse the oldest line's buffer for the newest one.
        release_links(history_.front());
        std::string recycled = std::move(history_.front());
        history_.pop_front();
        pack_row(row, pack_buf_);
        recycled.assign(pack_buf_);
        if (recycled.capacity() > 4 * recycled.size() + 256) recycled.shrink_to_fit();
        history_.push_back(std::move(recycled));
    } else {
        pack_row(row, pack_buf_);
        history_.emplace_back(pack_buf_);
    }
    retain_links(history_.back());
    // A scrolled-back view moves one line further back so it keeps showing the same text, up to
    // the whole history.
    if (display_offset_ > 0) display_offset_ = std::min(display_offset_ + 1, history_.size());
}

// n is capped at the region height. Rows go to history only on the primary screen and only from a
// region that starts at row 0.
void Terminal::scroll_up(uint32_t top, uint32_t bottom, uint32_t n, bool allow_history) {
    auto& s = screen();
    uint32_t height = bottom - top + 1;
    n = std::min(n, height);
    if (n == 0) return;
    const bool to_history = allow_history && !alt_active_ && top == 0;
    const bool whole = top == 0 && bottom == rows_ - 1;
    // A full-screen scroll into history keeps the selection: its line numbers still name the same
    // text, and it is only clamped below to the oldest line kept.
    if (selection_ && !(to_history && whole)) {
        for (uint32_t r = top; r <= bottom && selection_; ++r) touch_row_selection(r);
    }
    if (to_history) {
        for (uint32_t i = 0; i < n; ++i) push_history(s[i]);
        if (!whole) {
            // Rows below the region keep their place although the counter moved on.
            selection_.reset();
        }
        if (selection_) {
            int64_t oldest = abs_of(topmost_line());
            if (std::max(selection_->anchor_line, selection_->end_line) < oldest) {
                selection_.reset();
            } else {
                // A selection end that fell out of history moves to column 0 of the oldest line
                // still kept.
                auto clamp = [&](int64_t& l, uint32_t& c) {
                    if (l < oldest) {
                        l = oldest;
                        c = 0;
                    }
                };
                clamp(selection_->anchor_line, selection_->anchor_col);
                clamp(selection_->end_line, selection_->end_col);
            }
        }
    }
    Cell b = blank();
    // For the whole screen the ring advances instead of rows being moved: the top row, cleared,
    // becomes the bottom row, and every row is damaged.
    if (whole) {
        // The ring turns: the top row (now saved) becomes the new bottom row.
        for (uint32_t i = 0; i < n; ++i) {
            s[0].reset(cols_, b);
            s.advance();
        }
        damage_all();
        return;
    }
    auto& v = s.ordered();
    // For a region 2..5 with n = 1, rows 2,3,4,5 become 3,4,5,2, and the last one is cleared.
    std::rotate(v.begin() + top, v.begin() + top + n, v.begin() + bottom + 1);
    for (uint32_t i = bottom + 1 - n; i <= bottom; ++i) s[i].reset(cols_, b);
    for (uint32_t r = top; r <= bottom; ++r) damage_row(r);
}

void Terminal::scroll_down(uint32_t top, uint32_t bottom, uint32_t n) {
    auto& s = screen();
    uint32_t height = bottom - top + 1;
    n = std::min(n, height);
    if (n == 0) return;
    for (uint32_t r = top; r <= bottom && selection_; ++r) touch_row_selection(r);
    auto& v = s.ordered();
    // For a region 2..5 with n = 1, rows 2,3,4,5 become 5,2,3,4, and row 2 is cleared.
    std::rotate(v.begin() + top, v.begin() + bottom + 1 - n, v.begin() + bottom + 1);
    Cell b = blank();
    for (uint32_t i = top; i < top + n; ++i) s[i].reset(cols_, b);
    for (uint32_t r = top; r <= bottom; ++r) damage_row(r);
}

// The region scrolls only when the cursor is on its bottom margin; below the margin the cursor
// moves down until the last row and then stays.
void Terminal::linefeed() {
    cur_.pending_wrap = false;
    if (cur_.row == bottom_)
        scroll_up(top_, bottom_, 1);
    else if (cur_.row + 1 < rows_)
        ++cur_.row;
}

void Terminal::reverse_index() {
    cur_.pending_wrap = false;
    if (cur_.row == top_)
        scroll_down(top_, bottom_, 1);
    else if (cur_.row > 0)
        --cur_.row;
}

// ---------------------------------------------------------------- erasing

void Terminal::erase_cells(uint32_t row, uint32_t from, uint32_t to) {
    // to is clamped to the row width, and a range that is empty after that changes nothing. A wide
    // character cut by either edge is blanked whole.
    to = std::min<uint32_t>(to, static_cast<uint32_t>(cols_));
    if (from >= to) return;
    Row& r = screen()[row];
    if (r.cells[from].flags & flag::wide_spacer) clear_wide_at(r, from);
    if (r.cells[to - 1].flags & flag::wide) clear_wide_at(r, to - 1);
    const Cell b = blank();
    // With a default blank only the written part is filled; with used = 40, erasing 30..80 fills
    // 30..40 and sets used to 30.
    if (b == Cell{}) {
        // The cells from `used` on are default blanks already: only the written part is filled,
        // and erasing up to the end moves the mark back.
        const uint32_t used = std::min<uint32_t>(r.used, static_cast<uint32_t>(cols_));
        if (from < used) {
            fill_cells(r.cells.data() + from, r.cells.data() + std::min(to, used), b);
            if (to >= used) r.used = from;
        }
    } else {
        fill_cells(r.cells.data() + from, r.cells.data() + to, b);
        r.touch(to);
    }
    if (!r.extras.empty())
        std::erase_if(r.extras, [&](const CellExtras& e) { return e.column >= from && e.column < to; });
    damage_row(row);
    touch_row_selection(row);
}

void Terminal::erase_rows(uint32_t from, uint32_t to) {
    // Each row is erased whole, with the current background.
    for (uint32_t r = from; r < to && r < rows_; ++r) erase_cells(r, 0, static_cast<uint32_t>(cols_));
}

// ---------------------------------------------------------------- cursor

void Terminal::goto_abs(uint32_t row, uint32_t col) {
    // Clamps to the screen and clears a pending wrap.
    cur_.row = std::min<uint32_t>(row, static_cast<uint32_t>(rows_ - 1));
    cur_.col = std::min<uint32_t>(col, static_cast<uint32_t>(cols_ - 1));
    cur_.pending_wrap = false;
}

// Origin mode counts rows from the top margin and keeps the cursor in the region: with top_ = 5
// and bottom_ = 10, row 20 becomes 10.
void Terminal::move_to(int64_t row, int64_t col) {
    if (modes_.origin) {
        row += top_;
        row = std::clamp<int64_t>(row, top_, bottom_);
    }
    row = std::clamp<int64_t>(row, 0, static_cast<int64_t>(rows_) - 1);
    col = std::clamp<int64_t>(col, 0, static_cast<int64_t>(cols_) - 1);
    goto_abs(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

// ---------------------------------------------------------------- C0 controls

void Terminal::execute(uint8_t c) {
    // Any control sits between a character and a following REP, so the repeat no longer applies.
    last_printed_valid_ = false;  // REP repeats only a character that came right before it
    switch (c) {
        case 0x07: emit_event(EmulatorEvent::Bell); break;
        // After printing into the last column of 80, BS moves to 78. Either branch steps left from
        // any column but 0, and the pending wrap is always cleared.
        case 0x08:
            if (cur_.col > 0 && !cur_.pending_wrap)
                --cur_.col;
            else if (cur_.pending_wrap && cur_.col > 0)
                --cur_.col;
            cur_.pending_wrap = false;
            break;
        // The cursor goes to the next stop after it, or to the last column when none is left.
        case 0x09: {
            uint32_t c2 = cur_.col + 1;
            while (c2 < cols_ && !tabs_[c2]) ++c2;
            cur_.col = std::min<uint32_t>(c2, static_cast<uint32_t>(cols_ - 1));
            cur_.pending_wrap = false;
            break;
        }
        // VT and FF act as LF; in newline mode all three also return to column 0.
        case 0x0A:
        case 0x0B:
        case 0x0C:
            linefeed();
            if (modes_.newline) cur_.col = 0;
            break;
        case 0x0D:
            cur_.col = 0;
            cur_.pending_wrap = false;
            break;
        // SO makes G1 the active set and SI makes it G0; print_ascii and print_run consult it
        // through cur_.gl.
        case 0x0E: cur_.gl = 1; break;
        case 0x0F: cur_.gl = 0; break;
        default: break;
    }
}

}  // namespace korvix::vt
