// The screen and its history when the size or the history's capacity changes: the primary
// screen and the history reflow to a new width; the alternate screen is cut or padded.
#include "terminal/vt/terminal.h"

#include <algorithm>
#include <deque>

namespace korvix::vt {

// Shrinking the capacity drops the oldest lines until the history fits; a capacity of 0 empties
// it, and the view offset is clamped to what remains.
void Terminal::set_history_capacity(size_t lines) {
    history_capacity_ = lines;
    while (history_.size() > history_capacity_) drop_oldest_history();
    display_offset_ = std::min(display_offset_, history_size());
}

namespace {

// Cuts or pads an alternate-screen row without rejoining wrapped text, clearing wrapline and
// leading_spacer everywhere and moving the wrap state to the new last cell.
void fit_row(Row& r, size_t columns) {
    const bool wrapped = r.wrapped();
    r.cells.resize(columns, Cell{});
    r.used = std::min<uint32_t>(r.used, static_cast<uint32_t>(columns));
    if (r.cells.back().flags & flag::wide) r.touch(columns);
    for (auto& c : r.cells) c.flags &= static_cast<uint16_t>(~(flag::wrapline | flag::leading_spacer));
    Cell& last = r.cells.back();
    // A wide character now in the last column has lost its second half, so it becomes a blank; its
    // extras then go too, as has_extras is cleared before the erase below.
    if (last.flags & flag::wide) {
        last.ch = U' ';
        last.flags &= static_cast<uint16_t>(~(flag::wide | flag::has_extras));
    }
    std::erase_if(r.extras, [&](const CellExtras& e) {
        return e.column >= columns || !(r.cells[e.column].flags & flag::has_extras);
    });
    if (wrapped) {
        last.flags |= flag::wrapline;
        r.touch(columns);
    }
}

}  // namespace

// Joins the primary screen's history and its rows up to the last used one into logical lines,
// where a row with wrapline set continues into the next, and splits each line again at the new
// width; the newest rows become the screen and older ones a new, capped history.
void Terminal::reflow(size_t columns) {
    // Points that move with the text: the cursor (when the primary screen is shown) and the
    // primary screen's saved cursor.
    struct Tracked {
        uint32_t* row;
        uint32_t* col;
        bool* pending;
        size_t line = 0;     // logical line index
        size_t offset = 0;   // cell offset within it
        size_t out_row = 0;  // new absolute row
        uint32_t out_col = 0;
        bool out_pending = false;
        bool seen = false;  // its row has been read
        bool placed = false;
    };
    std::vector<Tracked> tracked;
    // The live cursor is tracked only while the primary screen is shown; otherwise it belongs to
    // the alternate rows, which are not reflowed.
    if (!alt_active_) tracked.push_back({&cur_.row, &cur_.col, &cur_.pending_wrap});
    tracked.push_back({&saved_primary_.row, &saved_primary_.col, &saved_primary_.pending_wrap});

    const size_t old_hist = history_.size();
    // last_used is the last row with content, raised to any tracked point's row, so blank rows
    // below the text and the cursor are not fed in as lines.
    size_t last_used = 0;
    for (size_t r = 0; r < rows_; ++r)
        if (primary_[r].content_length() > 0) last_used = r;
    for (auto& t : tracked) last_used = std::max<size_t>(last_used, std::min<size_t>(*t.row, rows_ - 1));

    std::deque<std::string> new_history;
    std::deque<Row> tail;  // newest output rows, not packed yet
    size_t out_rows = 0;
    std::string packed;
    // Only the newest rows_ rows stay in tail; older ones are packed into new_history, which is
    // trimmed to history_capacity_, or discarded when the capacity is 0.
    auto emit_row = [&](Row&& r) {
        r.used = static_cast<uint32_t>(r.cells.size());
        tail.push_back(std::move(r));
        ++out_rows;
        if (tail.size() > rows_) {
            if (history_capacity_ > 0) {
                pack_row(tail.front(), packed);
                new_history.emplace_back(packed);
                if (new_history.size() > history_capacity_) new_history.pop_front();
            }
            tail.pop_front();
        }
    };

    std::vector<Cell> line;
    std::vector<std::pair<size_t, std::u32string>> line_extras;
    size_t line_index = 0;
    auto flush_line = [&]() {
        Row cur;
        cur.cells.reserve(columns);
        size_t extra_pos = 0;
        auto place_tracked = [&](size_t k) {
            for (auto& t : tracked)
                if (t.seen && !t.placed && t.line == line_index && t.offset == k) {
                    t.out_row = out_rows;
                    t.out_col = static_cast<uint32_t>(cur.cells.size());
                    t.placed = true;
                }
        };
        // wrapline on the last cell marks that the logical line continues in the next row.
        auto new_row = [&]() {
            while (cur.cells.size() < columns) cur.cells.push_back(Cell{});
            cur.cells.back().flags |= flag::wrapline;
            emit_row(std::move(cur));
            cur = Row{};
            cur.cells.reserve(columns);
        };
        for (size_t k = 0; k < line.size(); ++k) {
            Cell c = line[k];
            // At a width of 1 a wide character is kept as one narrow cell with no spacer.
            const bool wide = (c.flags & flag::wide) && columns >= 2;
            if (c.flags & flag::wide && columns < 2) c.flags &= static_cast<uint16_t>(~flag::wide);
            if (c.flags & flag::wide_spacer) {
                // Placed with its wide character.
                place_tracked(k);
                continue;
            }
            if (cur.cells.size() == columns) new_row();
            // A wide character that would straddle the edge moves to the next row behind a
            // leading_spacer. Example: 5 columns with 4 used puts the spacer in column 4 and the
            // character in columns 0–1 below.
            if (wide && cur.cells.size() + 2 > columns) {
                Cell lead;
                lead.flags = flag::leading_spacer;
                cur.cells.push_back(lead);
                new_row();
            }
            place_tracked(k);
            while (extra_pos < line_extras.size() && line_extras[extra_pos].first < k) ++extra_pos;
            if (extra_pos < line_extras.size() && line_extras[extra_pos].first == k) {
                c.flags |= flag::has_extras;
                cur.extras.push_back({static_cast<uint16_t>(cur.cells.size()), line_extras[extra_pos].second});
            } else {
                c.flags &= static_cast<uint16_t>(~flag::has_extras);
            }
            cur.cells.push_back(c);
            if (wide) {
                Cell s = c;
                s.ch = U' ';
                s.flags = static_cast<uint16_t>((c.flags & ~(flag::wide | flag::has_extras)) | flag::wide_spacer);
                cur.cells.push_back(s);
            }
        }
        // Points past the end of the text.
        for (auto& t : tracked) {
            if (!t.seen || t.placed || t.line != line_index) continue;
            size_t beyond = t.offset - line.size();
            size_t col = cur.cells.size() + beyond;
            t.out_row = out_rows;
            if (col >= columns) {
                t.out_col = static_cast<uint32_t>(columns - 1);
                t.out_pending = col == columns;
            } else {
                t.out_col = static_cast<uint32_t>(col);
            }
            t.placed = true;
        }
        while (cur.cells.size() < columns) cur.cells.push_back(Cell{});
        emit_row(std::move(cur));
        line.clear();
        line_extras.clear();
        ++line_index;
    };

    Row tmp;
    const size_t total_in = old_hist + last_used + 1;
    for (size_t i = 0; i < total_in; ++i) {
        const Row* rp;
        if (i < old_hist) {
            unpack_row(history_[i], cols_, tmp);
            rp = &tmp;
        } else {
            rp = &primary_[i - old_hist];
        }
        const Row& r = *rp;
        const bool wrapped = r.wrapped();
        // A wrapped row gives all its cells and an unwrapped one only its content, dropping
        // trailing blanks; a leading_spacer ending a wrapped row only padded a wide character that
        // moved down, so it is left out.
        size_t n = wrapped ? cols_ : r.content_length();
        if (wrapped && (r.cells[cols_ - 1].flags & flag::leading_spacer)) --n;
        if (i >= old_hist) {
            const uint32_t screen_row = static_cast<uint32_t>(i - old_hist);
            for (auto& t : tracked) {
                if (*t.row != screen_row) continue;
                t.line = line_index;
                t.seen = true;
                // The offset is the cells already in the line plus the column, plus one for a
                // pending wrap. Example: at 80 columns, column 5 of a line's second row gives 85.
                t.offset = line.size() + *t.col + (*t.pending ? 1 : 0);
            }
        }
        const size_t base = line.size();
        for (size_t k = 0; k < n; ++k) {
            Cell c = r.cells[k];
            c.flags &= static_cast<uint16_t>(~flag::wrapline);
            if (c.flags & flag::leading_spacer) c.flags &= static_cast<uint16_t>(~flag::leading_spacer);
            line.push_back(c);
        }
        for (const auto& e : r.extras)
            if (e.column < n) line_extras.emplace_back(base + e.column, e.chars);
        // A line ends at an unwrapped row, or at the last row read even if that row is wrapped.
        if (!wrapped || i + 1 == total_in) flush_line();
    }

    const size_t first_screen = out_rows - tail.size();
    history_ = std::move(new_history);
    recount_history_links();
    lines_pushed_ = lines_pushed_ - old_hist + history_.size();
    auto& prim = primary_.ordered();
    prim.assign(std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    while (prim.size() < rows_) {
        Row r;
        r.reset(columns, Cell{});
        prim.push_back(std::move(r));
    }
    for (auto& t : tracked) {
        // A point whose row went into history lands on the top row.
        size_t row = t.out_row >= first_screen ? t.out_row - first_screen : 0;
        *t.row = static_cast<uint32_t>(std::min(row, rows_ - 1));
        *t.col = t.out_col;
        *t.pending = t.out_pending;
    }
}

void Terminal::resize(size_t columns, size_t rows) {
    // Clamping to at least 1 keeps rows_ - 1 and cols_ - 1 from underflowing.
    columns = std::clamp<size_t>(columns, 1, 65535);
    rows = std::clamp<size_t>(rows, 1, 65535);
    if (columns == cols_ && rows == rows_) return;
    selection_.reset();
    display_offset_ = 0;

    // The width changes first, at the old row count; cols_ is set only afterwards because reflow
    // reads rows at the old width.
    if (columns != cols_) {
        reflow(columns);
        for (auto& r : alt_.raw()) fit_row(r, columns);
        if (alt_active_) {
            cur_.col = std::min<uint32_t>(cur_.col, static_cast<uint32_t>(columns - 1));
            cur_.pending_wrap = false;
        }
        cols_ = columns;
    }

    if (rows != rows_) {
        // Primary screen: fewer rows push the top into the history (blank rows under the cursor
        // go first); more rows pull lines back from the history.
        uint32_t& prow = alt_active_ ? saved_primary_.row : cur_.row;
        auto& primary_rows = primary_.ordered();
        auto& alt_rows = alt_.ordered();
        // Blank bottom rows below the cursor go first, so text is pushed into history only when no
        // empty rows remain.
        while (primary_rows.size() > rows && primary_rows.size() - 1 > prow &&
               primary_rows.back().content_length() == 0)
            primary_rows.pop_back();
        // lines_pushed_ counts every row leaving the top, even when the capacity is 0; the cursor
        // row moves up with the text.
        while (primary_rows.size() > rows) {
            ++lines_pushed_;
            if (history_capacity_ > 0) {
                pack_row(primary_rows.front(), pack_buf_);
                history_.emplace_back(pack_buf_);
                retain_links(history_.back());
                if (history_.size() > history_capacity_) drop_oldest_history();
            }
            primary_rows.erase(primary_rows.begin());
            if (prow > 0) --prow;
        }
        // Growing pulls the newest history lines back on top and moves the cursor down, then pads
        // the bottom with blanks once the history is empty.
        while (primary_rows.size() < rows) {
            if (!history_.empty()) {
                Row r;
                unpack_row(history_.back(), cols_, r);
                release_links(history_.back());
                history_.pop_back();
                --lines_pushed_;
                primary_rows.insert(primary_rows.begin(), std::move(r));
                ++prow;
            } else {
                Row r;
                r.reset(cols_, Cell{});
                primary_rows.push_back(std::move(r));
            }
        }
        // Alternate screen: keep the cursor's row, cut or pad.
        if (alt_rows.size() > rows) {
            uint32_t& arow = alt_active_ ? cur_.row : saved_alt_.row;
            // Only enough top rows go to keep the cursor's row on screen, then the bottom is cut.
            // Example: 24→10 rows with the cursor on row 15 drops 6, keeping old rows 6–15 with
            // the cursor on row 9.
            size_t drop_top = arow >= rows ? arow - rows + 1 : 0;
            alt_rows.erase(alt_rows.begin(), alt_rows.begin() + static_cast<std::ptrdiff_t>(drop_top));
            arow -= static_cast<uint32_t>(drop_top);
            alt_rows.resize(rows);
        }
        while (alt_rows.size() < rows) {
            Row r;
            r.reset(cols_, Cell{});
            alt_rows.push_back(std::move(r));
        }
        rows_ = rows;
    }

    auto clamp_saved = [&](SavedCursor& s) {
        s.row = std::min<uint32_t>(s.row, static_cast<uint32_t>(rows_ - 1));
        s.col = std::min<uint32_t>(s.col, static_cast<uint32_t>(cols_ - 1));
    };
    clamp_saved(saved_primary_);
    clamp_saved(saved_alt_);
    cur_.row = std::min<uint32_t>(cur_.row, static_cast<uint32_t>(rows_ - 1));
    cur_.col = std::min<uint32_t>(cur_.col, static_cast<uint32_t>(cols_ - 1));
    if (cur_.col != cols_ - 1) cur_.pending_wrap = false;
    top_ = 0;
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    reset_tabs();
    damage_.assign(rows_, false);
    damage_all();
}

}  // namespace korvix::vt
