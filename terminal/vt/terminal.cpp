/*
 * Keeps a character-cell terminal screen up to date from parsed control input: execute,
 * esc_dispatch, csi_dispatch and osc_dispatch change cursor, modes and colours, while print_ascii,
 * print_run and put_char write cells into the primary or alternate screen. Rows that scroll off
 * the primary screen's top are packed into a bounded string history, which read_line, cell and the
 * text methods unpack on demand. Writes, erases and scrolls mark rows as damaged for take_damage
 * and drop a selection they overlap; the selection itself is stored in absolute lines. Resizing
 * reflows history and primary screen at the new width.
 */
#include "terminal/vt/terminal.h"

#include <algorithm>
#include <cstring>

#include "terminal/vt/width.h"
#include "util/utf8.h"

namespace korvix::vt {
namespace {

// DEC special graphics for 0x5F..0x7E.
constexpr char32_t dec_graphics[] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534,
    0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// RGB values for the 16 named colours; default_query_colors copies them into indices 0 to 15 of
// the table that OSC 4 queries report while no override is set.
constexpr RgbColor ansi_rgb[16] = {
    {0x00, 0x00, 0x00}, {0xCC, 0x00, 0x00}, {0x4E, 0x9A, 0x06}, {0xC4, 0xA0, 0x00},
    {0x34, 0x65, 0xA4}, {0x75, 0x50, 0x7B}, {0x06, 0x98, 0x9A}, {0xD3, 0xD7, 0xCF},
    {0x55, 0x57, 0x53}, {0xEF, 0x29, 0x29}, {0x8A, 0xE2, 0x34}, {0xFC, 0xE9, 0x4F},
    {0x72, 0x9F, 0xCF}, {0xAD, 0x7F, 0xA8}, {0x34, 0xE2, 0xE2}, {0xEE, 0xEE, 0xEC},
};

// Widens an 8-bit component to 16 bits by multiplying by 257, which repeats the byte, and prints
// it as four lowercase hex digits for rgb: replies; 0x12 becomes 0x1212, written "1212".
std::string hex4(uint8_t v) {
    static const char* digits = "0123456789abcdef";
    unsigned x = v * 257u;
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i) {
        s[i] = digits[x & 15];
        x >>= 4;
    }
    return s;
}

// Returns the value of one hex digit in either case, or -1 so that callers reject the whole colour
// spec.
int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One colour component of n hex digits, scaled to 8 bits.
std::optional<uint8_t> hex_component(std::string_view s) {
    // One to four digits are accepted; an empty or longer component rejects the spec.
    if (s.empty() || s.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        int h = hexval(c);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(h);
    }
    // Scales with rounding from the n-digit range to 0..255: for "8" max is 15 and (8*255 + 7) /
    // 15 gives 136; for "ff" max is 255 and the value stays 255.
    unsigned max = (1u << (4 * s.size())) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// Accepts "rgb:R/G/B" with one to four hex digits per component, each scaled on its own, or "#"
// with 3, 6, 9 or 12 hex digits split into three equal groups; every other form yields nullopt.
std::optional<RgbColor> parse_color_spec(std::string_view s) {
    if (s.starts_with("rgb:")) {
        s.remove_prefix(4);
        size_t a = s.find('/');
        if (a == std::string_view::npos) return std::nullopt;
        // The blue part is everything after the second slash, so an extra slash there fails
        // hex_component as a non-hex digit.
        size_t b = s.find('/', a + 1);
        if (b == std::string_view::npos) return std::nullopt;
        auto r = hex_component(s.substr(0, a));
        auto g = hex_component(s.substr(a + 1, b - a - 1));
        auto bl = hex_component(s.substr(b + 1));
        if (!r || !g || !bl) return std::nullopt;
        return RgbColor{*r, *g, *bl};
    }
    if (s.starts_with("#")) {
        s.remove_prefix(1);
        if (s.empty() || s.size() % 3 != 0 || s.size() > 12) return std::nullopt;
        // n is the digit count per component: #abc gives n=1 and a becomes 0xa0, #aabbcc keeps
        // each pair, #aaabbbccc shifts 0xaaa right by 4 to 0xaa, and 12 digits shift by 8.
        size_t n = s.size() / 3;
        uint8_t out[3];
        for (size_t k = 0; k < 3; ++k) {
            unsigned v = 0;
            for (size_t d = 0; d < n; ++d) {
                int h = hexval(s[k * n + d]);
                if (h < 0) return std::nullopt;
                v = v * 16 + static_cast<unsigned>(h);
            }
            // #rgb keeps the digits as the high nibble; longer forms keep the top byte.
            out[k] = static_cast<uint8_t>(n == 1 ? v << 4 : v >> (4 * (n - 2)));
        }
        return RgbColor{out[0], out[1], out[2]};
    }
    return std::nullopt;
}

// Decodes standard base64 by shifting 6 bits per character into acc and emitting a byte each time
// 8 or more bits are pending. Decoding stops at the first '=', leftover bits under 8 are dropped,
// and any other character outside the alphabet, whitespace included, fails the whole input; empty
// input gives an empty string.
std::optional<std::string> base64_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else return std::nullopt;
        // Only the low bits still pending are read by the shift below, so older bits moving out of
        // the 32-bit accumulator do not matter.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// Decodes UTF-8 (already well formed) into code points.
std::u32string to_u32(std::string_view s) {
    // The lead byte sets the sequence length and its payload bits; each continuation byte adds six
    // more, so 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (b < 0x80) { cp = b; n = 1; }
        else if (b < 0xE0) { cp = b & 0x1F; n = 2; }
        else if (b < 0xF0) { cp = b & 0x0F; n = 3; }
        else { cp = b & 0x07; n = 4; }
        // A sequence cut off at the end keeps the bits read so far, and i then moves past the end,
        // which ends the loop.
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Character insertion and deletion move the wrap mark's cell; the row keeps its wrap state.
void keep_wrap(Row& r, bool wrapped) {
    // The marks that belong to the last column only lose their meaning when cells move.
    for (auto& c : r.cells) c.flags &= static_cast<uint16_t>(~(flag::wrapline | flag::leading_spacer));
    // The mark goes back onto whatever cell now ends the row; touch is needed because
    // check_invariants rejects any non-default cell past the row's used mark.
    if (wrapped && !r.cells.empty()) {
        r.cells.back().flags |= flag::wrapline;
        r.touch(r.cells.size());
    }
}

}  // namespace

// Builds the 259 colours that OSC colour queries fall back to: 0 to 15 from ansi_rgb, 16 to 231 a
// 6x6x6 cube, 232 to 255 a grey ramp, and 256 to 258 for OSC 10, 11 and 12.
std::array<RgbColor, 259> default_query_colors() {
    std::array<RgbColor, 259> c{};
    for (int i = 0; i < 16; ++i) c[i] = ansi_rgb[i];
    // Cube levels are 0 for step 0 and 55 + 40*n otherwise, so steps run 0, 95, 135, 175, 215,
    // 255; index 16 + 36*5 = 196 is (255, 0, 0).
    auto level = [](int n) { return static_cast<uint8_t>(n == 0 ? 0 : 55 + 40 * n); };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) c[16 + 36 * r + 6 * g + b] = {level(r), level(g), level(b)};
    // The ramp starts at 8 and rises by 10, so index 255 (i = 23) is 238.
    for (int i = 0; i < 24; ++i) {
        auto v = static_cast<uint8_t>(8 + 10 * i);
        c[232 + i] = {v, v, v};
    }
    // Entry 256 + k - 10 answers OSC k for k = 10, 11, 12, as osc_color computes the index.
    c[256] = {0xD4, 0xD4, 0xD4};
    c[257] = {0x1E, 0x1E, 0x1E};
    c[258] = {0xFF, 0xFF, 0xFF};
    return c;
}

// Sizes are clamped to 1..65535 so every row has a last column and columns fit the 16-bit column
// of CellExtras.
Terminal::Terminal(size_t columns, size_t rows, size_t history_capacity)
    : cols_(std::max<size_t>(1, std::min<size_t>(columns, 65535))),
      rows_(std::max<size_t>(1, std::min<size_t>(rows, 65535))),
      history_capacity_(history_capacity),
      query_colors_(default_query_colors()) {
    // Both screens are allocated up front with default cells; bottom_ on the last row makes the
    // scroll region the whole screen.
    primary_.raw().resize(rows_);
    alt_.raw().resize(rows_);
    for (auto& r : primary_.raw()) r.reset(cols_, Cell{});
    for (auto& r : alt_.raw()) r.reset(cols_, Cell{});
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    reset_tabs();
    damage_.assign(rows_, false);
    // Slot 0 means no link: hyperlink() returns null for it and collect_links always keeps it
    // marked.
    links_.resize(1);
#ifdef KORVIX_TERMINAL_REPLIES
    replies_enabled_ = true;
#endif
}

// Shrinking drops the oldest lines first; the display offset is clamped so the view stays within
// the shortened history.
void Terminal::set_history_capacity(size_t lines) {
    history_capacity_ = lines;
    while (history_.size() > history_capacity_) history_.pop_front();
    display_offset_ = std::min(display_offset_, history_size());
}

// Cells cleared by erase, insert, delete and scroll take the current background colour and nothing
// else, so an erased area keeps the background set by SGR.
Cell Terminal::blank() const {
    Cell c;
    c.bg = cur_.attrs.bg;
    return c;
}

// Tab stops every 8 columns starting at column 8; column 0 is never a stop.
void Terminal::reset_tabs() {
    tabs_.assign(cols_, false);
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

// A write to any row between the selection's anchor and end lines drops the selection, whichever
// endpoint is higher.
void Terminal::touch_row_selection(uint32_t row) {
    if (!selection_) return;
    // On the primary screen rows become absolute lines through abs_of; on the alternate screen,
    // where selections are stored by screen row, the row number is used as is.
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
    // Only the wrapline flag survives, so a blanked last cell keeps the row's wrap state; the
    // cell's colours stay. Its extras entry is removed first because has_extras is cleared with
    // the other flags.
    auto blank_cell = [&](uint32_t at) {
        Cell& x = row.cells[at];
        if (x.flags & flag::has_extras)
            std::erase_if(row.extras, [&](const CellExtras& e) { return e.column == at; });
        x.ch = U' ';
        x.flags &= static_cast<uint16_t>(flag::wrapline);
    };
    // The bound check keeps a wide flag on the last column, which has no spacer, from indexing
    // past the row.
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

// Marks the cursor row as soft-wrapped on its last cell, then moves down one row (scrolling at the
// region bottom) and to column 0; the print paths call it before writing when a wrap is pending.
void Terminal::wrap_line() {
    Row& r = screen()[cur_.row];
    r.cells[cols_ - 1].flags |= flag::wrapline;
    r.touch(cols_);
    cur_.pending_wrap = false;
    linefeed();
    cur_.col = 0;
}

// Fast path for a byte run when GL holds ASCII and insert mode is off; otherwise each byte goes
// through print. It fills the cursor row from one template cell and does the damage and selection
// bookkeeping once per row instead of once per byte.
void Terminal::print_ascii(const char* s, size_t n) {
    if (cur_.charsets[cur_.gl] != Charset::Ascii || modes_.insert) {
        for (size_t i = 0; i < n; ++i) print(static_cast<unsigned char>(s[i]));
        return;
    }
    const Cell tmpl{U' ', cur_.attrs.fg, cur_.attrs.bg, cur_.attrs.flags, cur_.attrs.link};
    size_t i = 0;
    while (i < n) {
        // A pending wrap left at the end of the previous row is resolved at the top of each pass,
        // so one run can span many rows.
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
            // Overwriting half of a wide character or a cell with extras clears the pair and the
            // extras first, keeping wide and spacer cells paired.
            if (c.flags & (flag::wide | flag::wide_spacer | flag::has_extras)) clear_wide_at(row, col);
            Cell v = tmpl;
            v.ch = static_cast<unsigned char>(s[i]);
            c = v;
            // At the last column the cursor does not move; with autowrap the wrap is deferred
            // through pending_wrap until another character arrives, and i still advances because
            // this byte was written.
            if (col < last) {
                ++col;
            } else {
                cur_.pending_wrap = modes_.autowrap;
                ++i;
                break;
            }
        }
        cur_.col = col;
        // The used mark reaches the full width when the cursor ended on the last column, otherwise
        // the cursor column: "ab" written from column 0 leaves col 2 and touches 2.
        row.touch(cur_.pending_wrap || col == cols_ - 1 ? cols_ : col);
        if (!modes_.autowrap && i < n && col == cols_ - 1) {
            // Without autowrap the rest overwrites the last column.
            cells[col] = tmpl;
            // Only the final byte matters: "xyz" reaching the last column writes x in the loop,
            // then z directly, since y would be overwritten.
            cells[col].ch = static_cast<unsigned char>(s[n - 1]);
            i = n;
        }
    }
    // Remembered for CSI b, which repeats the last printed character.
    last_printed_ = static_cast<unsigned char>(s[n - 1]);
    last_printed_valid_ = true;
}

// Maps 0x5F..0x7E through dec_graphics when GL holds DEC special graphics, then either attaches a
// zero-width code point to the previous cell or writes it with put_char at its width.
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

// Code-point counterpart of print_ascii that also handles wide and zero-width characters; it falls
// back to print for non-ASCII charsets or insert mode. Each outer pass first handles the rare
// cases one at a time, then writes as many characters as fit on the cursor row.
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
            // Code points below 0x80 count as width 1 without a char_width lookup.
            const int w = cp < 0x80 ? 1 : char_width(cp);
            if (w == 0) {
                attach_zero_width(cp);
                ++i;
                continue;
            }
            // put_char handles a wide character that cannot start where it would land: on the last
            // column it leaves a leading spacer and wraps (or drops the character without
            // autowrap), and on a one-column screen it writes it narrow.
            if (w == 2 && (cur_.pending_wrap ? last < 1 : cur_.col + 1 > last)) {
                put_char(cp, 2);
                ++i;
                continue;
            }
        }
        // Resolved here so the stretch below always starts with no wrap pending.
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
            // attach_zero_width reads cur_.col and the row, so the local cursor and used length
            // are stored first; the mark then goes on the cell just before col.
            if (w == 0) {
                cur_.col = col;
                r.touch(end);
                attach_zero_width(cp);
                ++i;
                continue;
            }
            // A wide character that no longer fits ends this stretch; the next outer pass sends it
            // to put_char through the check above.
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
                // Without autowrap a narrow character at the last column leaves col there, so each
                // following character overwrites that cell.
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
                // A pair ending on the last column parks the cursor on its spacer, and with
                // autowrap the wrap pends; without it the next character overwrites the spacer and
                // clear_wide_at blanks the pair.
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
        // end stays 0 when the stretch only attached zero-width marks, leaving the used mark as it
        // was.
        r.touch(end);
        if (wrote) {
            last_printed_ = printed;
            last_printed_valid_ = true;
        }
    }
}

// Attaches a combining mark to the cell before the cursor, or to the last column when a wrap is
// pending, since the cursor then still sits on the character just written. At column 0 with no
// wrap pending the mark is dropped.
void Terminal::attach_zero_width(char32_t cp) {
    uint32_t col;
    if (cur_.pending_wrap)
        col = static_cast<uint32_t>(cols_ - 1);
    else if (cur_.col > 0)
        col = cur_.col - 1;
    else
        return;  // nothing to attach to
    Row& row = screen()[cur_.row];
    // A mark aimed at a spacer goes to the wide character to its left.
    if ((row.cells[col].flags & flag::wide_spacer) && col > 0) --col;
    row.cells[col].flags |= flag::has_extras;
    row.touch(col + 1);
    for (auto& e : row.extras) {
        if (e.column == col) {
            // Each cell keeps at most 16 marks; later ones are dropped, though the row is still
            // damaged.
            if (e.chars.size() < 16) e.chars.push_back(cp);
            damage_row(cur_.row);
            return;
        }
    }
    CellExtras e{static_cast<uint16_t>(col), std::u32string(1, cp)};
    // Inserting at lower_bound keeps row.extras sorted by column.
    auto it = std::lower_bound(row.extras.begin(), row.extras.end(), col,
                               [](const CellExtras& x, uint32_t c) { return x.column < c; });
    row.extras.insert(it, std::move(e));
    damage_row(cur_.row);
}

// General single-character write used by print, print_run's rare cases and REP: it resolves a
// pending wrap, narrows a wide character on a one-column screen, moves one that would cross the
// edge to the next row, shifts the row in insert mode, clears any pair or marks under the target,
// writes the cell and its spacer, and advances the cursor.
void Terminal::put_char(char32_t cp, int width) {
    if (cur_.pending_wrap) wrap_line();
    if (width == 2 && cols_ < 2) width = 1;
    // With 80 columns and the cursor on column 79, a wide character cannot fit: without autowrap
    // it is dropped; with autowrap column 79 becomes a blank leading_spacer and the character
    // lands at columns 0 and 1 of the next row.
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
    if (modes_.insert) {
        // Shift the rest of the row right by the character's width.
        const bool was_wrapped = row.wrapped();
        // A spacer at the insertion point would be split from its wide character by the shift, so
        // the pair is blanked first.
        if (row.cells[col].flags & flag::wide_spacer) clear_wide_at(row, col);
        // Cells from keep_end on are pushed off the row: with 10 columns and width 2, keep_end is
        // 8, and a wide character at 7 would lose its spacer at 8, so that pair is blanked too.
        const uint32_t keep_end = static_cast<uint32_t>(cols_) - static_cast<uint32_t>(width);
        if (keep_end > col && (row.cells[keep_end - 1].flags & flag::wide)) clear_wide_at(row, keep_end - 1);
        auto& cells = row.cells;
        std::move_backward(cells.begin() + col, cells.end() - width, cells.end());
        for (int k = 0; k < width; ++k) cells[col + k] = blank();
        row.touch(cols_);
        // Marks on cells pushed off are dropped and the remaining ones at or after the cursor move
        // right by width.
        std::erase_if(row.extras, [&](const CellExtras& e) { return e.column >= keep_end; });
        for (auto& e : row.extras)
            if (e.column >= col) e.column = static_cast<uint16_t>(e.column + width);
        // The shift may have moved the wrap mark away from the last column, so it is placed again
        // from the state read before.
        keep_wrap(row, was_wrapped);
    }
    constexpr uint16_t special = flag::wide | flag::wide_spacer | flag::has_extras;
    if (row.cells[col].flags & special) clear_wide_at(row, col);
    // The edge check above guarantees col + 1 is inside the row for a wide character.
    if (width == 2 && (row.cells[col + 1].flags & special)) clear_wide_at(row, col + 1);
    Cell c{cp, cur_.attrs.fg, cur_.attrs.bg, cur_.attrs.flags, cur_.attrs.link};
    if (width == 2) c.flags |= flag::wide;
    row.cells[col] = c;
    row.touch(col + static_cast<uint32_t>(width));
    if (width == 2) {
        Cell s = c;
        s.ch = U' ';
        // The spacer keeps the character's colours and attribute flags but never the wide flag.
        s.flags = static_cast<uint16_t>(cur_.attrs.flags | flag::wide_spacer);
        row.cells[col + 1] = s;
    }
    uint32_t next = col + static_cast<uint32_t>(width);
    // A character ending at the right edge parks the cursor on the last column; with autowrap the
    // move to the next row waits in pending_wrap, without it the next character overwrites the
    // last column.
    if (next >= cols_) {
        cur_.col = static_cast<uint32_t>(cols_ - 1);
        cur_.pending_wrap = modes_.autowrap;
    } else {
        cur_.col = next;
    }
    last_printed_ = cp;
    last_printed_valid_ = true;
}

// ---------------------------------------------------------------- scrolling

void Terminal::push_history(Row& row) {
    // lines_pushed_ counts every line that leaves the screen top, even with no history kept;
    // reflow and resize adjust it alongside the history.
    ++lines_pushed_;
    if (history_capacity_ == 0) return;
    if (history_.size() >= history_capacity_) {
        // Reuse the oldest line's buffer for the newest one.
        std::string recycled = std::move(history_.front());
        history_.pop_front();
        pack_row(row, pack_buf_);
        recycled.assign(pack_buf_);
        // A reused buffer is shrunk only when far too large: 100 bytes in a 2000-byte buffer
        // exceeds 4*100 + 256 = 656, so it is shrunk.
        if (recycled.capacity() > 4 * recycled.size() + 256) recycled.shrink_to_fit();
        history_.push_back(std::move(recycled));
    } else {
        pack_row(row, pack_buf_);
        history_.emplace_back(pack_buf_);
    }
    // While scrolled back the offset grows by one so the view keeps showing the same lines as new
    // ones arrive, capped at the history size.
    if (display_offset_ > 0) display_offset_ = std::min(display_offset_ + 1, history_.size());
}

// Moves rows top..bottom up by n (capped at the region height) and blanks n rows at the bottom.
// Rows go to the history only when allowed, on the primary screen, with a region starting at row
// 0; a whole-screen scroll turns the ring instead of moving rows.
void Terminal::scroll_up(uint32_t top, uint32_t bottom, uint32_t n, bool allow_history) {
    auto& s = screen();
    uint32_t height = bottom - top + 1;
    n = std::min(n, height);
    if (n == 0) return;
    // A whole-screen scroll into the history leaves each selected line at the same absolute line,
    // so only other scrolls drop a selection they cross.
    const bool to_history = allow_history && !alt_active_ && top == 0;
    const bool whole = top == 0 && bottom == rows_ - 1;
    if (selection_ && !(to_history && whole)) {
        for (uint32_t r = top; r <= bottom && selection_; ++r) touch_row_selection(r);
    }
    if (to_history) {
        for (uint32_t i = 0; i < n; ++i) push_history(s[i]);
        if (!whole) {
            // Rows below the region keep their place although the counter moved on.
            selection_.reset();
        }
        // Selection ends older than the oldest reachable line are pulled to its start; a selection
        // lying entirely before it is dropped.
        if (selection_) {
            int64_t oldest = abs_of(topmost_line());
            if (std::max(selection_->anchor_line, selection_->end_line) < oldest) {
                selection_.reset();
            } else {
                auto clamp = [&](int64_t& l, uint32_t& c) {
                    if (l < oldest) { l = oldest; c = 0; }
                };
                clamp(selection_->anchor_line, selection_->anchor_col);
                clamp(selection_->end_line, selection_->end_col);
            }
        }
    }
    Cell b = blank();
    if (whole) {
        // The ring turns: the top row (now saved) becomes the new bottom row.
        for (uint32_t i = 0; i < n; ++i) {
            // Row 0 is blanked before advance, after which it serves as the bottom row; repeating
            // n times scrolls n lines.
            s[0].reset(cols_, b);
            s.advance();
        }
        damage_all();
        return;
    }
    auto& v = s.ordered();
    // Rows top+n..bottom move up to top, and the n rows that were on top land at the bottom to be
    // blanked: with top 2, bottom 5, n 1, rows 3 to 5 move to 2 to 4 and old row 2 becomes row 5.
    std::rotate(v.begin() + top, v.begin() + top + n, v.begin() + bottom + 1);
    for (uint32_t i = bottom + 1 - n; i <= bottom; ++i) s[i].reset(cols_, b);
    for (uint32_t r = top; r <= bottom; ++r) damage_row(r);
}

// Moves rows top..bottom down by n (capped at the region height), blanking n rows at the top;
// nothing reaches or leaves the history, and a selection crossing the region is dropped.
void Terminal::scroll_down(uint32_t top, uint32_t bottom, uint32_t n) {
    auto& s = screen();
    uint32_t height = bottom - top + 1;
    n = std::min(n, height);
    if (n == 0) return;
    for (uint32_t r = top; r <= bottom && selection_; ++r) touch_row_selection(r);
    auto& v = s.ordered();
    // With top 0, bottom 3, n 1, rows 0 to 2 move to 1 to 3 and old row 3 lands at row 0 to be
    // blanked.
    std::rotate(v.begin() + top, v.begin() + bottom + 1 - n, v.begin() + bottom + 1);
    Cell b = blank();
    for (uint32_t i = top; i < top + n; ++i) s[i].reset(cols_, b);
    for (uint32_t r = top; r <= bottom; ++r) damage_row(r);
}

void Terminal::linefeed() {
    cur_.pending_wrap = false;
    // Only the region's bottom row scrolls; a cursor below the region moves down to the last
    // screen row and stays there.
    if (cur_.row == bottom_)
        scroll_up(top_, bottom_, 1);
    else if (cur_.row + 1 < rows_)
        ++cur_.row;
}

// Mirror of linefeed: at the region's top row the region scrolls down, elsewhere the cursor moves
// up until row 0.
void Terminal::reverse_index() {
    cur_.pending_wrap = false;
    if (cur_.row == top_)
        scroll_down(top_, bottom_, 1);
    else if (cur_.row > 0)
        --cur_.row;
}

// ---------------------------------------------------------------- erasing

void Terminal::erase_cells(uint32_t row, uint32_t from, uint32_t to) {
    // Erases [from, to) with blank cells, clamping to at the row width; empty ranges do nothing.
    // Blank cells carry no flags, so erasing through the last column also clears the row's wrap
    // mark.
    to = std::min<uint32_t>(to, static_cast<uint32_t>(cols_));
    if (from >= to) return;
    Row& r = screen()[row];
    // A spacer at from or a wide character at to - 1 would be split by the erase, so its whole
    // pair is blanked first.
    if (r.cells[from].flags & flag::wide_spacer) clear_wide_at(r, from);
    if (r.cells[to - 1].flags & flag::wide) clear_wide_at(r, to - 1);
    Cell b = blank();
    std::fill(r.cells.begin() + from, r.cells.begin() + to, b);
    // Default cells may lie past the used mark, so touch is only needed when the current
    // background makes blank differ from Cell{}.
    if (!(b == Cell{})) r.touch(to);
    std::erase_if(r.extras, [&](const CellExtras& e) { return e.column >= from && e.column < to; });
    damage_row(row);
    touch_row_selection(row);
}

// Erases whole rows [from, to), clipped to the screen.
void Terminal::erase_rows(uint32_t from, uint32_t to) {
    for (uint32_t r = from; r < to && r < rows_; ++r) erase_cells(r, 0, static_cast<uint32_t>(cols_));
}

// ---------------------------------------------------------------- cursor

void Terminal::goto_abs(uint32_t row, uint32_t col) {
    // Absolute position clamped to the screen, ignoring origin mode and the scroll region; any
    // pending wrap is cancelled.
    cur_.row = std::min<uint32_t>(row, static_cast<uint32_t>(rows_ - 1));
    cur_.col = std::min<uint32_t>(col, static_cast<uint32_t>(cols_ - 1));
    cur_.pending_wrap = false;
}

// In origin mode rows count from the region top and stay inside it: with a region of rows 5..10,
// row 0 becomes 5 and row 20 becomes 10. Columns always clamp to the screen.
void Terminal::move_to(int64_t row, int64_t col) {
    if (modes_.origin) {
        row += top_;
        row = std::clamp<int64_t>(row, top_, bottom_);
    }
    row = std::clamp<int64_t>(row, 0, static_cast<int64_t>(rows_) - 1);
    col = std::clamp<int64_t>(col, 0, static_cast<int64_t>(cols_) - 1);
    goto_abs(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

// Each screen has its own saved slot; position, attributes, pending wrap, origin mode and charsets
// are saved together.
void Terminal::save_cursor() {
    SavedCursor& s = alt_active_ ? saved_alt_ : saved_primary_;
    s.row = cur_.row;
    s.col = cur_.col;
    s.attrs = cur_.attrs;
    s.pending_wrap = cur_.pending_wrap;
    s.origin = modes_.origin;
    s.charsets = cur_.charsets;
    s.gl = cur_.gl;
}

void Terminal::restore_cursor() {
    const SavedCursor& s = alt_active_ ? saved_alt_ : saved_primary_;
    goto_abs(s.row, s.col);
    cur_.attrs = s.attrs;
    // A pending wrap only makes sense on the last column, so it is dropped when the restored
    // column is any other.
    cur_.pending_wrap = s.pending_wrap && cur_.col == cols_ - 1;
    modes_.origin = s.origin;
    cur_.charsets = s.charsets;
    cur_.gl = s.gl;
}

// Switching in optionally saves the cursor and clears the alternate screen with blank cells;
// switching out optionally clears it and restores the cursor. set_mode maps 47 to neither, 1047 to
// clearing on exit and 1049 to saving, restoring and clearing on entry. Every real switch drops
// the selection and the scrolled-back view and damages the whole screen.
void Terminal::set_alt_screen(bool on, bool save, bool clear) {
    // Entering while already shown only clears when asked; leaving while already on the primary
    // screen does nothing.
    if (on == alt_active_) {
        if (on && clear) erase_rows(0, static_cast<uint32_t>(rows_));
        return;
    }
    if (on) {
        if (save) save_cursor();
        alt_active_ = true;
        modes_.alt_screen = true;
        if (clear) {
            Cell b = blank();
            for (auto& r : alt_.raw()) r.reset(cols_, b);
        }
    } else {
        if (clear) {
            Cell b = blank();
            for (auto& r : alt_.raw()) r.reset(cols_, b);
        }
        alt_active_ = false;
        modes_.alt_screen = false;
        if (save) restore_cursor();
    }
    selection_.reset();
    display_offset_ = 0;
    damage_all();
}

// ---------------------------------------------------------------- controls

void Terminal::execute(uint8_t c) {
    last_printed_valid_ = false;  // REP repeats only a character that came right before it
    // C0 controls: BEL raises an event, BS, HT and CR move the cursor, LF, VT and FF feed a line,
    // SO and SI select G1 or G0 into GL; other codes are ignored.
    switch (c) {
    case 0x07:
        emit_event(EmulatorEvent::Bell);
        break;
    // Both branches step left from any column but 0, so right after a character in the last column
    // a backspace lands on the column before it.
    case 0x08:
        if (cur_.col > 0 && !cur_.pending_wrap) --cur_.col;
        else if (cur_.pending_wrap && cur_.col > 0) --cur_.col;
        cur_.pending_wrap = false;
        break;
    // Moves to the next tab stop right of the cursor, or to the last column when none is left.
    case 0x09: {
        uint32_t c2 = cur_.col + 1;
        while (c2 < cols_ && !tabs_[c2]) ++c2;
        cur_.col = std::min<uint32_t>(c2, static_cast<uint32_t>(cols_ - 1));
        cur_.pending_wrap = false;
        break;
    }
    // LF, VT and FF all feed a line; newline mode adds a carriage return.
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
    // cur_.gl indexes cur_.charsets, so SO maps G1 into GL and SI maps G0 back.
    case 0x0E:
        cur_.gl = 1;
        break;
    case 0x0F:
        cur_.gl = 0;
        break;
    default:
        break;
    }
}

// Plain ESC finals: 7 and 8 save and restore the cursor, D index, E next line, M reverse index, H
// sets a tab stop, c full reset, = and > switch the keypad mode. With one intermediate, ( ) * +
// designate G0 to G3: final '0' selects DEC graphics and any other final ASCII.
void Terminal::esc_dispatch(std::string_view inter, char final) {
    last_printed_valid_ = false;
    if (inter.empty()) {
        switch (final) {
        case '7': save_cursor(); break;
        case '8': restore_cursor(); break;
        case 'D': linefeed(); break;
        case 'E': linefeed(); cur_.col = 0; break;
        case 'M': reverse_index(); break;
        // The bound check guards tabs_ against a cursor column past its end.
        case 'H': if (cur_.col < cols_) tabs_[cur_.col] = true; break;
        case 'c': full_reset(); break;
        case '=': modes_.app_keypad = true; break;
        case '>': modes_.app_keypad = false; break;
        default: break;
        }
        return;
    }
    if (inter.size() == 1) {
        char i = inter[0];
        if (i == '(' || i == ')' || i == '*' || i == '+') {
            cur_.charsets[i == '(' ? 0 : i == ')' ? 1 : i == '*' ? 2 : 3] =
                final == '0' ? Charset::DecGraphics : Charset::Ascii;
        } else if (i == '#' && final == '8') {
            // DECALN: fill the screen with E.
            top_ = 0;
            // The scroll region resets, and cells start from default attributes rather than the
            // current background before being filled.
            bottom_ = static_cast<uint32_t>(rows_ - 1);
            for (auto& r : screen().raw()) {
                // Each filled row is touched to full width because its cells are no longer
                // default.
                r.reset(cols_, Cell{});
                for (auto& c : r.cells) c.ch = U'E';
                r.touch(cols_);
            }
            selection_.reset();
            goto_abs(0, 0);
            damage_all();
        }
    }
}

// ---------------------------------------------------------------- CSI

int Terminal::mode_value(uint16_t mode, bool priv) const {
    // DECRQM answer codes: 1 set, 2 reset, 0 unrecognised. Modes 47, 1047 and 1049 all report
    // whether the alternate screen is shown.
    auto v = [](bool b) { return b ? 1 : 2; };
    if (!priv) {
        if (mode == 4) return v(modes_.insert);
        if (mode == 20) return v(modes_.newline);
        return 0;
    }
    switch (mode) {
    case 1: return v(modes_.app_cursor);
    case 5: return v(modes_.reverse_video);
    case 6: return v(modes_.origin);
    case 7: return v(modes_.autowrap);
    case 12: return v(modes_.cursor_blink);
    case 25: return v(modes_.show_cursor);
    case 47:
    case 1047:
    case 1049: return v(alt_active_);
    case 1000: return v(modes_.mouse_click);
    case 1002: return v(modes_.mouse_drag);
    case 1003: return v(modes_.mouse_motion);
    case 1004: return v(modes_.focus_events);
    case 1005: return v(modes_.utf8_mouse);
    case 1006: return v(modes_.sgr_mouse);
    case 1007: return v(modes_.alt_scroll);
    case 1015: return v(modes_.urxvt_mouse);
    case 2004: return v(modes_.bracketed_paste);
    case 2026: return v(modes_.sync_update);
    default: return 0;
    }
}

// Applies SM/RM (priv 0) and DECSET/DECRST (priv '?') to each parameter in order; other prefixes
// change nothing.
void Terminal::set_mode(const Params& p, char priv, bool on) {
    for (size_t i = 0; i < p.size(); ++i) {
        uint16_t m = p.at(i);
        if (priv == 0) {
            if (m == 4) modes_.insert = on;
            else if (m == 20) modes_.newline = on;
            continue;
        }
        if (priv != '?') continue;
        switch (m) {
        case 1: modes_.app_cursor = on; break;
        case 5:
            if (modes_.reverse_video != on) damage_all();
            modes_.reverse_video = on;
            break;
        case 6:
            modes_.origin = on;
            // Turning origin mode on homes the cursor to the region top, turning it off to the
            // screen's top-left.
            move_to(0, 0);
            break;
        // Turning autowrap off cancels any wrap already pending.
        case 7: modes_.autowrap = on; if (!on) cur_.pending_wrap = false; break;
        case 12: modes_.cursor_blink = on; break;
        case 25: modes_.show_cursor = on; break;
        case 47: set_alt_screen(on, false, false); break;
        case 1047: set_alt_screen(on, false, !on); break;
        // Saves or restores the cursor without switching screens.
        case 1048: on ? save_cursor() : restore_cursor(); break;
        case 1049: set_alt_screen(on, true, on); break;
        case 1000:
        case 1002:
        case 1003:
            // One tracking mode at a time, as xterm keeps it.
            if (on) {
                // Setting one of 1000, 1002 or 1003 clears the other two; resetting any of them
                // clears all three.
                modes_.mouse_click = m == 1000;
                modes_.mouse_drag = m == 1002;
                modes_.mouse_motion = m == 1003;
            } else {
                modes_.mouse_click = modes_.mouse_drag = modes_.mouse_motion = false;
            }
            break;
        case 1004: modes_.focus_events = on; break;
        case 1005: modes_.utf8_mouse = on; break;
        case 1006: modes_.sgr_mouse = on; break;
        case 1007: modes_.alt_scroll = on; break;
        case 1015: modes_.urxvt_mouse = on; break;
        case 2004: modes_.bracketed_paste = on; break;
        case 2026:
            modes_.sync_update = on;
            if (on) pause_ = true;  // the processor holds the following bytes back
            break;
        default: break;
        }
    }
}

void Terminal::sgr(const Params& p) {
    Attrs& a = cur_.attrs;
    if (p.empty()) {
        a.fg = default_fg;
        a.bg = default_bg;
        a.flags = 0;
        return;
    }
    size_t i = 0;
    const size_t n = p.size();
    while (i < n) {
        const uint16_t v = p.at(i);
        // nsub counts the colon sub-parameters following slot i, so each SGR item with its
        // sub-parameters is handled as one unit and consumed says how many slots to skip.
        size_t nsub = 0;
        while (p.is_sub(i + 1 + nsub)) ++nsub;
        size_t consumed = 1 + nsub;
        // Parses 38/48/58 colours in colon form (38:5:n or 38:2:[space:]r:g:b) or semicolon form
        // (38;5;n or 38;2;r;g;b). Values above 255 leave the colour unchanged but still consume
        // their slots, so the next item is read correctly.
        auto extended = [&](Color& target, bool apply) {
            std::optional<Color> c;
            if (nsub > 0) {
                uint16_t kind = p.at(i + 1);
                if (kind == 5 && nsub >= 2 && p.at(i + 2) <= 255) {
                    c = Color::indexed(static_cast<uint8_t>(p.at(i + 2)));
                } else if (kind == 2 && nsub >= 4) {
                    // 38:2:1:255:0:0 has nsub 5 and reads red from i+3; 38:2:255:0:0 has nsub 4
                    // and reads red from i+2.
                    size_t base = nsub >= 5 ? i + 3 : i + 2;  // optional colour space id
                    uint16_t r = p.at(base), g = p.at(base + 1), b = p.at(base + 2);
                    if (r <= 255 && g <= 255 && b <= 255)
                        c = Color::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                }
            } else {
                // A bare 38 at the end of the list consumes only itself.
                if (i + 1 >= n) {
                    consumed = 1;
                } else {
                    uint16_t kind = p.at(i + 1);
                    if (kind == 5) {
                        // The count is capped at what is left, so a trailing "38;5" consumes 2
                        // slots and sets nothing.
                        consumed = std::min<size_t>(3, n - i);
                        if (i + 2 < n && p.at(i + 2) <= 255) c = Color::indexed(static_cast<uint8_t>(p.at(i + 2)));
                    } else if (kind == 2) {
                        consumed = std::min<size_t>(5, n - i);
                        if (i + 4 < n) {
                            uint16_t r = p.at(i + 2), g = p.at(i + 3), b = p.at(i + 4);
                            if (r <= 255 && g <= 255 && b <= 255)
                                c = Color::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                               static_cast<uint8_t>(b));
                        }
                    } else {
                        // An unknown kind consumes the introducer and the kind only.
                        consumed = 2;
                    }
                }
            }
            if (c && apply) target = *c;
        };
        switch (v) {
        case 0: a.fg = default_fg; a.bg = default_bg; a.flags = 0; break;
        case 1: a.flags |= flag::bold; break;
        case 2: a.flags |= flag::dim; break;
        case 3: a.flags |= flag::italic; break;
        case 4: {
            a.flags &= static_cast<uint16_t>(~flag::all_underlines);
            // 4 with a sub-parameter picks a style 0 to 5, where 4:0 removes underline; plain 4 is
            // a single underline; 6 and above leave none.
            uint16_t kind = nsub > 0 ? p.at(i + 1) : 1;
            static constexpr uint16_t kinds[] = {0, flag::underline, flag::double_underline, flag::undercurl,
                                                 flag::dotted_underline, flag::dashed_underline};
            if (kind < 6) a.flags |= kinds[kind];
            break;
        }
        case 7: a.flags |= flag::inverse; break;
        case 8: a.flags |= flag::hidden; break;
        case 9: a.flags |= flag::strikeout; break;
        case 21:
            a.flags &= static_cast<uint16_t>(~flag::all_underlines);
            a.flags |= flag::double_underline;
            break;
        case 22: a.flags &= static_cast<uint16_t>(~(flag::bold | flag::dim)); break;
        case 23: a.flags &= static_cast<uint16_t>(~flag::italic); break;
        case 24: a.flags &= static_cast<uint16_t>(~flag::all_underlines); break;
        case 27: a.flags &= static_cast<uint16_t>(~flag::inverse); break;
        case 28: a.flags &= static_cast<uint16_t>(~flag::hidden); break;
        case 29: a.flags &= static_cast<uint16_t>(~flag::strikeout); break;
        case 38: extended(a.fg, true); break;
        case 39: a.fg = default_fg; break;
        case 48: extended(a.bg, true); break;
        case 49: a.bg = default_bg; break;
        // The underline colour is parsed only to consume its slots and is then discarded.
        case 58: {
            Color ignored;
            extended(ignored, false);
            break;
        }
        default:
            // 30-37 and 40-47 pick named colours 0-7; 90-97 and 100-107 pick the bright ones,
            // 8-15.
            if (v >= 30 && v <= 37) a.fg = Color::named(v - 30);
            else if (v >= 40 && v <= 47) a.bg = Color::named(v - 40);
            else if (v >= 90 && v <= 97) a.fg = Color::named(v - 90 + 8);
            else if (v >= 100 && v <= 107) a.bg = Color::named(v - 100 + 8);
            break;  // 5, 6, 53, 55, 59 and unknown values are ignored
        }
        i += consumed;
    }
}

void Terminal::csi_dispatch(const Params& p, std::string_view inter, char priv, char final) {
    // Every CSI except a plain 'b' invalidates REP, so REP may follow REP.
    if (final != 'b' || priv || !inter.empty()) last_printed_valid_ = false;
    const uint32_t rows = static_cast<uint32_t>(rows_), cols = static_cast<uint32_t>(cols_);
    if (!inter.empty()) {
        // DECSCUSR: 0 restores the default; 1-2 block, 3-4 underline, 5-6 bar, odd values
        // blinking, so 4 is a steady underline; 7 and above are ignored.
        if (inter == " " && final == 'q' && priv == 0) {
            uint16_t n = p.at(0);
            if (n == 0) {
                cursor_style_.reset();
            } else if (n <= 6) {
                CursorShape shape = n <= 2 ? CursorShape::Block : n <= 4 ? CursorShape::Underline : CursorShape::Beam;
                cursor_style_ = CursorStyle{shape, (n % 2) == 1};
            }
        } else if (inter == "$" && final == 'p') {
            // Replies CSI [?] mode ; value $y, with the '?' echoed for private modes.
            uint16_t m = p.at(0);
            std::string r = "\x1b[";
            if (priv == '?') r += '?';
            r += std::to_string(m) + ";" + std::to_string(mode_value(m, priv == '?')) + "$y";
            reply(r);
        } else if (inter == "!" && final == 'p') {
            soft_reset();
        }
        return;
    }
    if (priv == '>' || priv == '<' || priv == '=') {
        // Only a secondary device attributes request with parameter 0 gets an answer.
        if (priv == '>' && final == 'c' && p.at(0) == 0) reply("\x1b[>0;10;1c");
        return;  // keyboard protocol and modifier queries are not answered
    }
    if (priv == '?') {
        switch (final) {
        case 'h': set_mode(p, priv, true); break;
        case 'l': set_mode(p, priv, false); break;
        // The '?' forms of ED and EL are handled like the plain ones.
        case 'J': goto erase_display;
        case 'K': goto erase_line;
        case 'n':
            // The row is reported relative to the region top in origin mode, and both values are
            // 1-based.
            if (p.at(0) == 6) {
                uint32_t r = cur_.row + 1 - (modes_.origin ? top_ : 0);
                reply("\x1b[?" + std::to_string(r) + ";" + std::to_string(cur_.col + 1) + "R");
            }
            break;
        default: break;
        }
        return;
    }

    switch (final) {
    case '@': {
        // n is capped at the cells from the cursor to the edge: with 10 columns, cursor 3 and n 2,
        // cells 3-7 move to 5-9, cells 3 and 4 become blank and old cells 8 and 9 are lost.
        uint32_t n = std::min<uint32_t>(p.at_nz(0, 1), cols - cur_.col);
        Row& r = screen()[cur_.row];
        const bool was_wrapped = r.wrapped();
        // Inserting inside a wide character splits it; one pushed off the edge loses its spacer.
        if (r.cells[cur_.col].flags & flag::wide_spacer) clear_wide_at(r, cur_.col);
        // A wide character at cols - n - 1 would have its spacer pushed off; the check skips that
        // when n covers the whole row.
        if (cols - n > 0 && (r.cells[cols - n - 1].flags & flag::wide)) clear_wide_at(r, cols - n - 1);
        std::move_backward(r.cells.begin() + cur_.col, r.cells.end() - n, r.cells.end());
        std::fill(r.cells.begin() + cur_.col, r.cells.begin() + cur_.col + n, blank());
        r.touch(cols_);
        for (auto& e : r.extras)
            if (e.column >= cur_.col) e.column = static_cast<uint16_t>(e.column + n);
        // Marks shifted past the edge belong to lost cells and are dropped.
        std::erase_if(r.extras, [&](const CellExtras& e) { return e.column >= cols; });
        keep_wrap(r, was_wrapped);
        cur_.pending_wrap = false;
        damage_row(cur_.row);
        touch_row_selection(cur_.row);
        break;
    }
    case 'A': {
        // Stops at the region top when the cursor is at or below it, otherwise at row 0: with top
        // 5, row 8 and n 10 the cursor lands on 5, from row 3 on 0.
        uint32_t n = p.at_nz(0, 1);
        uint32_t limit = cur_.row >= top_ ? top_ : 0;
        goto_abs(cur_.row >= limit + n ? cur_.row - n : limit, cur_.col);
        break;
    }
    case 'B':
    case 'e': {
        // Stops at the region bottom when the cursor is at or above it, otherwise at the last row.
        uint32_t n = p.at_nz(0, 1);
        uint32_t limit = cur_.row <= bottom_ ? bottom_ : rows - 1;
        goto_abs(std::min(cur_.row + n, limit), cur_.col);
        break;
    }
    case 'C':
    case 'a':
        // Clamped to the last column; there is no wrap to the next row.
        goto_abs(cur_.row, std::min(cur_.col + p.at_nz(0, 1), cols - 1));
        break;
    case 'D': {
        // Stops at column 0; there is no reverse wrap.
        uint32_t n = p.at_nz(0, 1);
        goto_abs(cur_.row, cur_.col >= n ? cur_.col - n : 0);
        break;
    }
    case 'E':
    case 'F': {
        // Same row limits as CUD and CUU, also moving to column 0.
        uint32_t n = p.at_nz(0, 1);
        if (final == 'E') {
            uint32_t limit = cur_.row <= bottom_ ? bottom_ : rows - 1;
            goto_abs(std::min(cur_.row + n, limit), 0);
        } else {
            uint32_t limit = cur_.row >= top_ ? top_ : 0;
            goto_abs(cur_.row >= limit + n ? cur_.row - n : limit, 0);
        }
        break;
    }
    case 'G':
    case '`':
        // Parameters go through at_nz with default 1, and the value minus one is the 0-based
        // column; goto_abs clamps positions past the edge.
        goto_abs(cur_.row, p.at_nz(0, 1) - 1u);
        break;
    case 'H':
    case 'f':
        // 1-based row and column become 0-based; move_to applies origin mode.
        move_to(static_cast<int64_t>(p.at_nz(0, 1)) - 1, static_cast<int64_t>(p.at_nz(1, 1)) - 1);
        break;
    case 'I':
        // Capped at the column count, since more tabs cannot move further.
        for (uint32_t n = std::min<uint32_t>(p.at_nz(0, 1), cols); n > 0; --n) execute(0x09);
        break;
    case 'J':
    erase_display:
        cur_.pending_wrap = false;
        // 0 erases from the cursor to the end, 1 from the start through the cursor's cell, 2 the
        // whole screen, 3 only the history.
        switch (p.at(0)) {
        case 0:
            erase_cells(cur_.row, cur_.col, cols);
            erase_rows(cur_.row + 1, rows);
            break;
        case 1:
            erase_rows(0, cur_.row);
            erase_cells(cur_.row, 0, cur_.col + 1);
            break;
        case 2: erase_rows(0, rows); break;
        case 3: clear_history(); break;
        default: break;
        }
        break;
    case 'K':
    erase_line:
        cur_.pending_wrap = false;
        // 0 erases from the cursor to the row end, 1 from the row start through the cursor's cell,
        // 2 the whole row.
        switch (p.at(0)) {
        case 0: erase_cells(cur_.row, cur_.col, cols); break;
        case 1: erase_cells(cur_.row, 0, cur_.col + 1); break;
        case 2: erase_cells(cur_.row, 0, cols); break;
        default: break;
        }
        break;
    case 'L':
        // Only inside the scroll region: rows from the cursor to the region bottom move down by n,
        // pushing rows out at the bottom.
        if (cur_.row >= top_ && cur_.row <= bottom_) {
            scroll_down(cur_.row, bottom_, p.at_nz(0, 1));
            goto_abs(cur_.row, 0);
        }
        break;
    case 'M':
        if (cur_.row >= top_ && cur_.row <= bottom_) {
            scroll_up(cur_.row, bottom_, p.at_nz(0, 1), false);  // deleted lines never reach the history
            goto_abs(cur_.row, 0);
        }
        break;
    case 'P': {
        // With 10 columns, cursor 2 and n 3, cells 5-9 move to 2-6 and cells 7-9 become blank; n
        // is capped at the cells left on the row.
        uint32_t n = std::min<uint32_t>(p.at_nz(0, 1), cols - cur_.col);
        Row& r = screen()[cur_.row];
        const bool was_wrapped = r.wrapped();
        // Deleting half of a wide character blanks the other half.
        if (r.cells[cur_.col].flags & flag::wide_spacer) clear_wide_at(r, cur_.col);
        if (cur_.col + n < cols && (r.cells[cur_.col + n].flags & flag::wide_spacer)) clear_wide_at(r, cur_.col + n);
        std::move(r.cells.begin() + cur_.col + n, r.cells.end(), r.cells.begin() + cur_.col);
        std::fill(r.cells.end() - n, r.cells.end(), blank());
        r.touch(cols_);
        // Marks on deleted cells are dropped and later ones move left by n.
        std::erase_if(r.extras, [&](const CellExtras& e) { return e.column >= cur_.col && e.column < cur_.col + n; });
        for (auto& e : r.extras)
            if (e.column >= cur_.col + n) e.column = static_cast<uint16_t>(e.column - n);
        keep_wrap(r, was_wrapped);
        cur_.pending_wrap = false;
        damage_row(cur_.row);
        touch_row_selection(cur_.row);
        break;
    }
    case 'S':
        // Lines scrolled off go to the history under the same conditions as a line feed.
        scroll_up(top_, bottom_, p.at_nz(0, 1));
        break;
    case 'T':
        // Acts only with at most one parameter; longer parameter lists are ignored.
        if (p.size() <= 1) scroll_down(top_, bottom_, p.at_nz(0, 1));
        break;
    case 'X':
        // Erases n cells from the cursor without moving it; erase_cells clamps at the row end.
        erase_cells(cur_.row, cur_.col, cur_.col + p.at_nz(0, 1));
        cur_.pending_wrap = false;
        break;
    case 'Z': {
        // Each step goes back to the previous tab stop or to column 0, and stepping ends once
        // column 0 is reached.
        for (uint32_t n = std::min<uint32_t>(p.at_nz(0, 1), cols); n > 0 && cur_.col > 0; --n) {
            uint32_t c2 = cur_.col - 1;
            while (c2 > 0 && !tabs_[c2]) --c2;
            cur_.col = c2;
        }
        cur_.pending_wrap = false;
        break;
    }
    case 'b':
        // Repeats the last printed character n times through put_char, so wrapping and insert mode
        // apply; n is capped at the screen's cell count and zero-width characters are never
        // repeated.
        if (last_printed_valid_) {
            int w = char_width(last_printed_);
            size_t n = std::min<size_t>(p.at_nz(0, 1), cols_ * rows_);
            for (size_t k = 0; k < n; ++k) {
                if (w > 0) put_char(last_printed_, w);
            }
        }
        break;
    case 'c':
        // Answers only primary device attributes with parameter 0.
        if (p.at(0) == 0) reply("\x1b[?62;22c");
        break;
    case 'd':
        // Row through move_to, so origin mode applies; the column is kept.
        move_to(static_cast<int64_t>(p.at_nz(0, 1)) - 1, cur_.col);
        break;
    case 'g':
        // 0 clears the stop at the cursor, 3 clears all stops.
        if (p.at(0) == 0 && cur_.col < cols) tabs_[cur_.col] = false;
        else if (p.at(0) == 3) std::fill(tabs_.begin(), tabs_.end(), false);
        break;
    case 'h': set_mode(p, 0, true); break;
    case 'l': set_mode(p, 0, false); break;
    case 'm': sgr(p); break;
    case 'n':
        // 5 reports an OK status, 6 the cursor position in the same form as the '?' variant.
        if (p.at(0) == 5) {
            reply("\x1b[0n");
        } else if (p.at(0) == 6) {
            uint32_t r = cur_.row + 1 - (modes_.origin ? top_ : 0);
            reply("\x1b[" + std::to_string(r) + ";" + std::to_string(cur_.col + 1) + "R");
        }
        break;
    case 'r': {
        // Defaults cover the whole screen, and the bottom is clamped to it.
        uint32_t t = p.at_nz(0, 1), b = p.at_nz(1, static_cast<uint16_t>(std::min<size_t>(rows_, 65535)));
        b = std::min(b, rows);
        // A region needs at least two rows, so "5;3" or "4;4" is ignored; on 24 rows "2" gives top
        // 1 and bottom 23, and a valid region homes the cursor.
        if (t < b) {
            top_ = t - 1;
            bottom_ = b - 1;
            move_to(0, 0);
        }
        break;
    }
    case 's': save_cursor(); break;
    case 'u': restore_cursor(); break;
    case 't':
        // 22 pushes the title onto a bounded stack, dropping the oldest entry when full; 23 pops
        // it back and announces it.
        if (p.at(0) == 22) {
            if (title_stack_.size() >= title_stack_max) title_stack_.erase(title_stack_.begin());
            title_stack_.push_back(title_);
        } else if (p.at(0) == 23 && !title_stack_.empty()) {
            std::string t = std::move(title_stack_.back());
            title_stack_.pop_back();
            title_ = t;
            emit_event(EmulatorEvent::Title, t);
        }
        break;  // window reports (e.g. the title report) are never answered
    default:
        break;
    }
}

// ---------------------------------------------------------------- OSC

void Terminal::emit_event(EmulatorEvent::Kind k, std::string text) {
    // Events are dropped when no listener is set.
    if (listener_) listener_->send_event(EmulatorEvent{k, std::move(text)});
}

void Terminal::set_title(std::string_view raw) {
    // The title is made valid UTF-8, C0 and C1 controls and DEL are removed, and at most
    // title_max_chars code points are kept; the stored and announced titles match.
    std::string clean = utf8::sanitize(raw);
    std::string out;
    size_t chars = 0;
    for (char32_t cp : to_u32(clean)) {
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
        if (++chars > title_max_chars) break;
        utf8::append(out, cp);
    }
    title_ = out;
    emit_event(EmulatorEvent::Title, std::move(out));
}

uint16_t Terminal::add_hyperlink(std::string_view id, std::string_view uri) {
    std::string key;
    // The key joins id and uri with a NUL, so id "a" with uri "x" and an empty id with uri "ax"
    // get different keys, and a repeated pair reuses its index.
    key.reserve(id.size() + uri.size() + 1);
    key.append(id).push_back('\0');
    key.append(uri);
    if (auto it = link_index_.find(key); it != link_index_.end()) return it->second;
    // Live links are all entries minus slot 0 and the freed slots.
    const size_t live = links_.size() - 1 - free_links_.size();
    // Collects only when no slot is free and either the table reached 65536 entries or live links
    // reached twice the count after the last collection plus 1024: 100 survivors then mean another
    // collection at 1224.
    if (free_links_.empty() && (links_.size() >= 65536 || live >= 2 * links_at_last_collect_ + 1024)) collect_links();
    uint16_t idx;
    if (!free_links_.empty()) {
        idx = free_links_.back();
        free_links_.pop_back();
        links_[idx] = Hyperlink{std::string(id), std::string(uri)};
    } else if (links_.size() < 65536) {
        idx = static_cast<uint16_t>(links_.size());
        links_.push_back(Hyperlink{std::string(id), std::string(uri)});
    } else {
        return 0;  // every id is on screen or in the history: the text stays plain
    }
    link_index_.emplace(std::move(key), idx);
    return idx;
}

void Terminal::collect_links() {
    // Mark and sweep over link ids: every id found on either screen, in the history, in the
    // current and saved attributes or as the current link is kept.
    std::vector<bool> used(65536, false);
    auto mark_rows = [&](const ScreenRows& rows) {
        for (const auto& r : rows.raw())
            for (const auto& c : r.cells)
                if (c.link) used[c.link] = true;
    };
    mark_rows(primary_);
    mark_rows(alt_);
    for (const auto& h : history_) mark_packed_links(h, used);
    // Ids held by attributes survive even if no cell carries them yet, so text printed later keeps
    // a valid link.
    used[cur_.attrs.link] = true;
    used[saved_primary_.attrs.link] = true;
    used[saved_alt_.attrs.link] = true;
    used[current_link_] = true;
    used[0] = true;
    free_links_.clear();
    for (size_t i = 1; i < links_.size(); ++i) {
        if (used[i]) continue;
        Hyperlink& l = links_[i];
        // Freed slots hold an empty Hyperlink and have no index entry to remove.
        if (!l.uri.empty() || !l.id.empty()) {
            std::string key = l.id;
            key.push_back('\0');
            key += l.uri;
            link_index_.erase(key);
        }
        l = Hyperlink{};
        free_links_.push_back(static_cast<uint16_t>(i));
    }
    // The survivor count sets the threshold for the next collection in add_hyperlink.
    links_at_last_collect_ = links_.size() - 1 - free_links_.size();
}

void Terminal::osc_hyperlink(std::string_view payload) {
    // payload: params ; uri
    size_t semi = payload.find(';');
    // The uri is everything after the first ';', so it may itself contain ';'.
    if (semi == std::string_view::npos) return;
    std::string_view params = payload.substr(0, semi);
    std::string_view uri = payload.substr(semi + 1);
    // An empty, oversized or invalid uri ends the current link, so following text is plain.
    if (uri.empty() || uri.size() > hyperlink_uri_max || !utf8::valid(uri)) {
        current_link_ = 0;
        cur_.attrs.link = 0;
        return;
    }
    std::string_view id;
    // Parameters are colon-separated key=value pairs; the last id= wins and other keys are
    // ignored.
    while (!params.empty()) {
        size_t colon = params.find(':');
        std::string_view kv = params.substr(0, colon);
        if (kv.starts_with("id=")) id = kv.substr(3);
        if (colon == std::string_view::npos) break;
        params.remove_prefix(colon + 1);
    }
    // Overlong ids are truncated to hyperlink_id_max bytes before lookup.
    if (id.size() > hyperlink_id_max) id = id.substr(0, hyperlink_id_max);
    current_link_ = add_hyperlink(id, uri);
    cur_.attrs.link = current_link_;
}

void Terminal::osc_clipboard(std::string_view payload) {
    size_t semi = payload.find(';');
    if (semi == std::string_view::npos) return;
    // The selection parameter before the ';' is not used.
    std::string_view data = payload.substr(semi + 1);
    if (data == "?") return;  // reading the clipboard is refused
    auto decoded = base64_decode(data);
    // Undecodable or oversized data is dropped; the rest is made valid UTF-8 before the event
    // carries it.
    if (!decoded || decoded->size() > clipboard_max_bytes) return;
    emit_event(EmulatorEvent::ClipboardStore, utf8::sanitize(*decoded));
}

void Terminal::osc_color(std::string_view payload, bool bel) {
    // Replies end with the same terminator the request used, BEL or ST.
    const std::string_view term = bel ? "\x07" : "\x1b\\";
    size_t semi = payload.find(';');
    std::string_view num = payload.substr(0, semi);
    std::string_view rest = semi == std::string_view::npos ? std::string_view{} : payload.substr(semi + 1);
    // An override set through OSC 4 or 10-12 wins over the default table.
    auto current = [&](size_t idx) -> RgbColor {
        if (dynamic_[idx]) return *dynamic_[idx];
        return query_colors_[idx];
    };
    auto rgb_text = [&](RgbColor c) { return "rgb:" + hex4(c.r) + "/" + hex4(c.g) + "/" + hex4(c.b); };
    auto parse_num = [](std::string_view s) -> std::optional<unsigned> {
        // At most five decimal digits, so the value stays below 100000 without overflow.
        if (s.empty() || s.size() > 5) return std::nullopt;
        unsigned v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        return v;
    };
    auto n = parse_num(num);
    if (!n) return;
    if (*n == 4) {
        while (!rest.empty()) {
            size_t a = rest.find(';');
            // A trailing index with no spec ends the list.
            if (a == std::string_view::npos) return;
            auto idx = parse_num(rest.substr(0, a));
            rest.remove_prefix(a + 1);
            size_t b = rest.find(';');
            std::string_view spec = rest.substr(0, b);
            rest = b == std::string_view::npos ? std::string_view{} : rest.substr(b + 1);
            // An unparsable or out-of-range index skips its pair but the list continues.
            if (!idx || *idx > 255) continue;
            if (spec == "?") {
                reply("\x1b]4;" + std::to_string(*idx) + ";" + rgb_text(current(*idx)) + std::string(term));
            } else if (auto c = parse_color_spec(spec)) {
                dynamic_[*idx] = *c;
                damage_all();
            }
        }
        return;
    }
    if (*n >= 10 && *n <= 12) {
        unsigned k = *n;
        // Each further spec applies to the next number: "10;?;#ff0000" queries 10 and sets 11, and
        // nothing past 12 is read.
        while (k <= 12) {
            size_t b = rest.find(';');
            std::string_view spec = rest.substr(0, b);
            // OSC 10, 11 and 12 use entries 256, 257 and 258.
            size_t idx = 256 + (k - 10);
            if (spec == "?") {
                reply("\x1b]" + std::to_string(k) + ";" + rgb_text(current(idx)) + std::string(term));
            } else if (auto c = parse_color_spec(spec)) {
                dynamic_[idx] = *c;
                damage_all();
            }
            if (b == std::string_view::npos) break;
            rest.remove_prefix(b + 1);
            ++k;
        }
        return;
    }
    if (*n == 104) {
        // Without parameters only the 256 palette entries reset; the 256-258 entries are left
        // alone.
        if (rest.empty()) {
            for (size_t i = 0; i < 256; ++i) dynamic_[i].reset();
        } else {
            while (!rest.empty()) {
                size_t b = rest.find(';');
                auto idx = parse_num(rest.substr(0, b));
                if (idx && *idx < 256) dynamic_[*idx].reset();
                if (b == std::string_view::npos) break;
                rest.remove_prefix(b + 1);
            }
        }
        damage_all();
        return;
    }
    if (*n >= 110 && *n <= 112) {
        // 110, 111 and 112 reset entries 256, 257 and 258.
        dynamic_[256 + (*n - 110)].reset();
        damage_all();
    }
}

void Terminal::osc_dispatch(std::string_view payload, bool bel) {
    size_t semi = payload.find(';');
    std::string_view num = payload.substr(0, semi);
    // Titles, hyperlinks and clipboard get the text after the number; colour commands reparse the
    // full payload because they need the number.
    std::string_view rest = semi == std::string_view::npos ? std::string_view{} : payload.substr(semi + 1);
    if (num == "0" || num == "2") {
        set_title(rest);
    } else if (num == "8") {
        osc_hyperlink(rest);
    } else if (num == "52") {
        osc_clipboard(rest);
    } else if (num == "4" || num == "10" || num == "11" || num == "12" || num == "104" || num == "110" ||
               num == "111" || num == "112") {
        osc_color(payload, bel);
    }
    // 1 (icon name), 7 and 9 (folder reports, read by the core's own scanner), 133, 777, 1337: ignored.
}

// ---------------------------------------------------------------- resets

void Terminal::soft_reset() {
    // Resets modes, scroll region, attributes, charsets, pending wrap and both saved cursors;
    // screen contents, cursor position, tab stops, title and the shown screen are left as they
    // are.
    modes_.insert = false;
    modes_.origin = false;
    modes_.autowrap = true;
    modes_.show_cursor = true;
    modes_.app_cursor = false;
    modes_.app_keypad = false;
    top_ = 0;
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    cur_.attrs = Attrs{};
    cur_.charsets = {};
    cur_.gl = 0;
    cur_.pending_wrap = false;
    saved_primary_ = SavedCursor{};
    saved_alt_ = SavedCursor{};
}

void Terminal::full_reset() {
    // Leaves the alternate screen first without restoring the cursor, then resets everything but
    // the history: modes, cursor, both screens to default cells, tabs, colour overrides, cursor
    // style, title and title stack.
    if (alt_active_) set_alt_screen(false, false, false);
    modes_ = TerminalModes{};
    cur_ = CursorState{};
    saved_primary_ = SavedCursor{};
    saved_alt_ = SavedCursor{};
    top_ = 0;
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    // Cells are reset to Cell{}, not blank(), so no background survives the reset.
    for (auto& r : primary_.raw()) r.reset(cols_, Cell{});
    for (auto& r : alt_.raw()) r.reset(cols_, Cell{});
    reset_tabs();
    cursor_style_.reset();
    dynamic_ = DynamicColors{};
    title_stack_.clear();
    current_link_ = 0;
    last_printed_valid_ = false;
    selection_.reset();
    display_offset_ = 0;
    damage_all();
    title_.clear();
    emit_event(EmulatorEvent::Title, {});
}

// ---------------------------------------------------------------- resize

namespace {

void fit_row(Row& r, size_t columns) {
    const bool wrapped = r.wrapped();
    // Resizes an alternate-screen row without reflow: cells are cut or padded with defaults and
    // the used mark is clamped to the new width.
    r.cells.resize(columns, Cell{});
    r.used = std::min<uint32_t>(r.used, static_cast<uint32_t>(columns));
    // A wide character now in the last column is turned into a non-default blank below, so used
    // must cover it first.
    if (r.cells.back().flags & flag::wide) r.touch(columns);
    for (auto& c : r.cells) c.flags &= static_cast<uint16_t>(~(flag::wrapline | flag::leading_spacer));
    Cell& last = r.cells.back();
    if (last.flags & flag::wide) {
        last.ch = U' ';
        last.flags &= static_cast<uint16_t>(~(flag::wide | flag::has_extras));
    }
    // Marks past the edge or on a cell whose has_extras flag was cleared go away.
    std::erase_if(r.extras, [&](const CellExtras& e) {
        return e.column >= columns || !(r.cells[e.column].flags & flag::has_extras);
    });
    // The wrap mark is placed again on the new last cell.
    if (wrapped) {
        last.flags |= flag::wrapline;
        r.touch(columns);
    }
}

}  // namespace

// Rewraps history and primary screen to a new width. Old rows are joined into logical lines, each
// line is cut into rows of the new width, the newest rows_ rows become the screen and older ones
// are packed into a new history bounded by its capacity. cols_ is not changed here; resize sets it
// after the call.
void Terminal::reflow(size_t columns) {
    // Points that move with the text: the cursor (when the primary screen is shown) and the
    // primary screen's saved cursor.
    struct Tracked {
        // Pointers to the tracked fields, written back at the end.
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
    // With the alternate screen shown the live cursor belongs to it, so only the saved primary
    // cursor moves with the text.
    if (!alt_active_) tracked.push_back({&cur_.row, &cur_.col, &cur_.pending_wrap});
    tracked.push_back({&saved_primary_.row, &saved_primary_.col, &saved_primary_.pending_wrap});

    const size_t old_hist = history_.size();
    size_t last_used = 0;
    // Rows after the last one with content or holding a tracked point are not carried over:
    // content in rows 0-3 and the cursor on row 10 means rows 0 to 10 are read.
    for (size_t r = 0; r < rows_; ++r)
        if (primary_[r].content_length() > 0) last_used = r;
    for (auto& t : tracked) last_used = std::max<size_t>(last_used, std::min<size_t>(*t.row, rows_ - 1));

    std::deque<std::string> new_history;
    std::deque<Row> tail;  // newest output rows, not packed yet
    size_t out_rows = 0;
    std::string packed;
    // Output rows collect in tail; once it holds more than rows_ rows, the oldest is packed into
    // the new history (when a history is kept), trimmed to capacity.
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
    // Cuts the collected logical line into rows of the new width. Cells are copied one at a time
    // and spacers are regenerated rather than copied; every row but the last gets the wrap mark on
    // its last cell, and the last row is padded with default cells.
    auto flush_line = [&]() {
        Row cur;
        cur.cells.reserve(columns);
        size_t extra_pos = 0;
        // A tracked point at offset k gets the output row and column where cell k lands.
        auto place_tracked = [&](size_t k) {
            for (auto& t : tracked)
                if (t.seen && !t.placed && t.line == line_index && t.offset == k) {
                    t.out_row = out_rows;
                    t.out_col = static_cast<uint32_t>(cur.cells.size());
                    t.placed = true;
                }
        };
        auto new_row = [&]() {
            while (cur.cells.size() < columns) cur.cells.push_back(Cell{});
            cur.cells.back().flags |= flag::wrapline;
            emit_row(std::move(cur));
            cur = Row{};
            cur.cells.reserve(columns);
        };
        for (size_t k = 0; k < line.size(); ++k) {
            Cell c = line[k];
            // With fewer than two columns wide characters are written narrow, and spacers are
            // dropped as always.
            const bool wide = (c.flags & flag::wide) && columns >= 2;
            if (c.flags & flag::wide && columns < 2) c.flags &= static_cast<uint16_t>(~flag::wide);
            if (c.flags & flag::wide_spacer) {
                // Placed with its wide character.
                place_tracked(k);
                continue;
            }
            // A full row is emitted before the next cell is placed.
            if (cur.cells.size() == columns) new_row();
            // A wide character that would cross the edge leaves a leading spacer at the end of the
            // row and starts the next one.
            if (wide && cur.cells.size() + 2 > columns) {
                Cell lead;
                lead.flags = flag::leading_spacer;
                cur.cells.push_back(lead);
                new_row();
            }
            place_tracked(k);
            while (extra_pos < line_extras.size() && line_extras[extra_pos].first < k) ++extra_pos;
            // extra_pos only moves forward, which relies on line_extras rising in offset as rows
            // are read in order.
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
            // A point past the text keeps its distance from the end: with width 10 and the last
            // row holding 4 cells, a point 3 beyond lands at column 7; exactly at the width it
            // parks on the last column with a pending wrap, and further out it is clamped there.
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
    // Input is the whole history plus screen rows through last_used.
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
        // Wrapped rows contribute their full width, since blanks before a wrap are text; other
        // rows contribute up to content_length, trimming trailing blanks.
        size_t n = wrapped ? cols_ : r.content_length();
        // A leading spacer only marks a wide character moved to the next row and is not part of
        // the text.
        if (wrapped && (r.cells[cols_ - 1].flags & flag::leading_spacer)) --n;
        if (i >= old_hist) {
            const uint32_t screen_row = static_cast<uint32_t>(i - old_hist);
            for (auto& t : tracked) {
                if (*t.row != screen_row) continue;
                t.line = line_index;
                t.seen = true;
                // The offset counts cells already in the line plus the column, plus one when a
                // wrap is pending: on the second row of a line at width 80, column 5 gives 85.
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
        // A line ends at an unwrapped row or at the last input row.
        if (!wrapped || i + 1 == total_in) flush_line();
    }

    // Output row index of the first row kept on screen.
    const size_t first_screen = out_rows - tail.size();
    history_ = std::move(new_history);
    // The count of lines pushed off changes by the difference between old and new history sizes.
    lines_pushed_ = lines_pushed_ - old_hist + history_.size();
    auto& prim = primary_.ordered();
    // The newest output rows become the primary screen, padded with blank rows at the bottom when
    // there are fewer than rows_.
    prim.assign(std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    while (prim.size() < rows_) {
        Row r;
        r.reset(columns, Cell{});
        prim.push_back(std::move(r));
    }
    for (auto& t : tracked) {
        // Points that ended up in the history are pinned to row 0.
        size_t row = t.out_row >= first_screen ? t.out_row - first_screen : 0;
        *t.row = static_cast<uint32_t>(std::min(row, rows_ - 1));
        *t.col = t.out_col;
        *t.pending = t.out_pending;
    }
}

void Terminal::resize(size_t columns, size_t rows) {
    // Sizes are clamped like the constructor's; an unchanged size does nothing, and any other
    // change drops the selection and the scrolled-back view.
    columns = std::clamp<size_t>(columns, 1, 65535);
    rows = std::clamp<size_t>(rows, 1, 65535);
    if (columns == cols_ && rows == rows_) return;
    selection_.reset();
    display_offset_ = 0;

    if (columns != cols_) {
        reflow(columns);
        for (auto& r : alt_.raw()) fit_row(r, columns);
        // On the alternate screen the live cursor was not reflowed, so it is clamped and loses any
        // pending wrap.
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
        // Shrinking first drops blank rows below the primary cursor from the bottom: going from 24
        // to 20 rows with the cursor on row 5 and rows 20-23 blank loses those four and sends
        // nothing to the history.
        while (primary_rows.size() > rows && primary_rows.size() - 1 > prow && primary_rows.back().content_length() == 0)
            primary_rows.pop_back();
        // Rows still over the limit leave from the top into the history, and the cursor moves up
        // with its text.
        while (primary_rows.size() > rows) {
            ++lines_pushed_;
            if (history_capacity_ > 0) {
                pack_row(primary_rows.front(), pack_buf_);
                history_.emplace_back(pack_buf_);
                if (history_.size() > history_capacity_) history_.pop_front();
            }
            primary_rows.erase(primary_rows.begin());
            if (prow > 0) --prow;
        }
        // Growing pulls the newest history lines back above the screen, moving the cursor down;
        // once the history is empty, blank rows go at the bottom.
        while (primary_rows.size() < rows) {
            if (!history_.empty()) {
                Row r;
                unpack_row(history_.back(), cols_, r);
                history_.pop_back();
                // The pushed-line count goes back down to match the lines taken out of the
                // history.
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
            // Only as many top rows are dropped as keep the cursor's row on screen: from 24 to 20
            // rows with the cursor on 22, three rows go, the cursor moves to 19, and the extra
            // bottom row is cut.
            uint32_t& arow = alt_active_ ? cur_.row : saved_alt_.row;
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
    // A pending wrap survives only where the cursor is still on the last column.
    if (cur_.col != cols_ - 1) cur_.pending_wrap = false;
    top_ = 0;
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    reset_tabs();
    // Damage flags are resized to the new row count before the full repaint is marked.
    damage_.assign(rows_, false);
    damage_all();
}

// ---------------------------------------------------------------- reading

void Terminal::read_line(int32_t line, Row& out) const {
    // Non-negative lines are rows of the shown screen; negative lines count back through the
    // primary history, -1 being the newest (with 100 lines, index 99). Lines outside both, or any
    // negative line on the alternate screen, give a blank row.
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
            unpack_row(history_[static_cast<size_t>(idx)], cols_, out);
            return;
        }
    }
    out.cells.assign(cols_, Cell{});
    out.extras.clear();
    out.used = 0;
}

bool Terminal::append_line_text(int32_t line, std::string& out, Row& scratch) const {
    // Appends a line's text and returns whether the line wraps into the next. History lines are
    // converted straight from their packed form when packed_row_text succeeds, with the wrap state
    // in the low bit of the first packed byte.
    if (line < 0 && !alt_active_) {
        int64_t idx = static_cast<int64_t>(history_.size()) + line;
        if (idx >= 0) {
            const std::string& packed = history_[static_cast<size_t>(idx)];
            if (packed_row_text(packed, cols_, out)) return !packed.empty() && (packed[0] & 1);
        }
    }
    read_line(line, scratch);
    // Wrapped rows contribute their full width, others stop at content_length; spacers are
    // skipped, empty cells read as spaces and marks follow their cell.
    const bool wrapped = scratch.wrapped();
    const size_t n = wrapped ? cols_ : scratch.content_length();
    for (size_t c = 0; c < n; ++c) {
        const Cell& cell = scratch.cells[c];
        if (cell.flags & flag::spacers) continue;
        const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
        if (ch < 0x80)
            out.push_back(static_cast<char>(ch));
        else
            utf8::append(out, ch);
        if (cell.flags & flag::has_extras)
            if (const auto* ex = scratch.extras_at(c))
                for (char32_t x : *ex) utf8::append(out, x);
    }
    return wrapped;
}

Cell Terminal::cell(GridPoint p) const {
    if (p.column >= cols_) return Cell{};
    // Screen cells are read in place; history cells need the whole packed row unpacked.
    if (p.line >= 0) {
        if (static_cast<size_t>(p.line) >= rows_) return Cell{};
        return screen()[static_cast<size_t>(p.line)].cells[p.column];
    }
    Row r;
    read_line(p.line, r);
    return r.cells[p.column];
}

bool Terminal::line_wrapped(int32_t line) const {
    // History rows keep the wrap state in the low bit of the first packed byte; the alternate
    // screen has no history, so negative lines there never wrap.
    if (line >= 0) return static_cast<size_t>(line) < rows_ && screen()[static_cast<size_t>(line)].wrapped();
    if (alt_active_) return false;
    int64_t idx = static_cast<int64_t>(history_.size()) + line;
    if (idx < 0) return false;
    const std::string& h = history_[static_cast<size_t>(idx)];
    return !h.empty() && (h[0] & 1);
}

const Hyperlink* Terminal::hyperlink(uint16_t id) const {
    // Id 0 and ids past the table give null; a freed slot yields an empty entry.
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
    off = std::min(off, history_size());
    // The whole screen is repainted only when the view actually moves.
    if (off != display_offset_) damage_all();
    display_offset_ = off;
}

void Terminal::scroll_display(int32_t lines) {
    // Positive values scroll back into the history; the result is clamped to 0 and to the history
    // size.
    int64_t off = static_cast<int64_t>(display_offset_) + lines;
    set_display_offset(static_cast<size_t>(std::max<int64_t>(0, off)));
}

void Terminal::scroll_to_point(GridPoint p) {
    int64_t off = static_cast<int64_t>(display_offset_);
    // The view row is line plus offset; the offset changes only when the point is off screen: with
    // 24 rows, offset 0 and line -30, the offset becomes 30 and the point shows on row 0.
    int64_t row = p.line + off;
    if (row < 0)
        off = -static_cast<int64_t>(p.line);
    else if (row >= static_cast<int64_t>(rows_))
        off = static_cast<int64_t>(rows_) - 1 - p.line;
    set_display_offset(static_cast<size_t>(std::max<int64_t>(0, off)));
}

void Terminal::clear_history() {
    history_.clear();
    display_offset_ = 0;
    selection_.reset();
    damage_all();
}

// ---------------------------------------------------------------- selection

bool Terminal::is_separator(char32_t c) const {
    // An empty cell (character 0) always separates words.
    return c == 0 || word_separators_.find(c) != std::u32string::npos;
}

GridPoint Terminal::clamp_point(GridPoint p) const {
    p.line = std::clamp(p.line, topmost_line(), bottommost_line());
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

std::optional<SelectionKind> Terminal::selection_kind() const {
    if (!selection_) return std::nullopt;
    return selection_->kind;
}

GridPoint Terminal::semantic_start(GridPoint p) const {
    Row row;
    read_line(p.line, row);
    auto ch_at = [&](uint32_t col) { return row.cells[col]; };
    // A spacer counts as its wide character, and a separator under the start point makes the point
    // its own word.
    if (ch_at(p.column).flags & flag::wide_spacer && p.column > 0) --p.column;
    if (is_separator(ch_at(p.column).ch)) return p;
    for (;;) {
        GridPoint q = p;
        if (q.column == 0) {
            // The walk crosses into the previous line only when that line wrapped, and a leading
            // spacer at its end is skipped.
            if (q.line <= topmost_line() || !line_wrapped(q.line - 1)) return p;
            q = {q.line - 1, static_cast<uint32_t>(cols_ - 1)};
            read_line(q.line, row);
            if ((row.cells[q.column].flags & flag::leading_spacer) && q.column > 0) --q.column;
        } else {
            --q.column;
        }
        Cell c = row.cells[q.column];
        // A spacer met on the way left is read as its wide character.
        if ((c.flags & flag::wide_spacer) && q.column > 0) {
            --q.column;
            c = row.cells[q.column];
        }
        if (is_separator(c.ch)) return p;
        p = q;
    }
}

GridPoint Terminal::semantic_end(GridPoint p) const {
    Row row;
    read_line(p.line, row);
    // Walks right from p the same way semantic_start walks left, widening each result so a wide
    // character's spacer is included.
    if ((row.cells[p.column].flags & flag::wide_spacer) && p.column > 0) --p.column;
    auto end_of = [&](GridPoint x) {
        // A wide character's selection covers its spacer.
        if ((row.cells[x.column].flags & flag::wide) && x.column + 1 < cols_) ++x.column;
        return x;
    };
    if (is_separator(row.cells[p.column].ch)) return end_of(p);
    for (;;) {
        GridPoint q = end_of(p);
        // A leading spacer in the next column ends the row's text like the edge does; the walk
        // then continues only into a line this one wraps into.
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
        // Stored absolute lines become current grid lines; endpoints that scrolled out of reach
        // are clamped to the first or last reachable cell.
        int64_t line = alt_active_ ? abs : line_of(abs);
        if (line < topmost_line()) return GridPoint{topmost_line(), 0};
        if (line > bottommost_line()) return GridPoint{bottommost_line(), static_cast<uint32_t>(cols_ - 1)};
        return GridPoint{static_cast<int32_t>(line), std::min<uint32_t>(col, static_cast<uint32_t>(cols_ - 1))};
    };
    GridPoint a = to_point(s.anchor_line, s.anchor_col), b = to_point(s.end_line, s.end_col);
    Side sa = s.anchor_side, sb = s.end_side;
    // The anchor may come after the end, so the endpoints and their sides are put in order.
    if (b < a || (a == b && sb == Side::Left && sa == Side::Right)) {
        std::swap(a, b);
        std::swap(sa, sb);
    }
    switch (s.kind) {
    case SelectionKind::Simple: {
        if (a == b) {
            if (sa == sb) return std::nullopt;
        } else {
            // A point on a cell's right half excludes that cell as the start, one on a left half
            // excludes it as the end: from the right of cell 5 to the left of cell 9 selects 6
            // through 8; the same cell and side selects nothing.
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
    case SelectionKind::Semantic:
        return SelectionRange{semantic_start(a), semantic_end(b)};
    // Lines selections grow to whole logical lines, following wraps in both directions.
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
        // A line taken to its last column joins the next without a newline when it wrapped; at a
        // hard line end the text is cut back to the length append_row_text returns, trimming
        // trailing blanks.
        const bool reaches_end = to == cols_ - 1;
        const bool soft = reaches_end && row.wrapped();
        const size_t keep = append_row_text(row, from, std::min<size_t>(to + 1, cols_), out);
        if (!soft && reaches_end) out.resize(keep);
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
    // Returns the first broken rule as text, or nullopt.
    if (cur_.row >= rows_ || cur_.col >= cols_) return "cursor out of bounds";
    if (top_ > bottom_ || bottom_ >= rows_) return "bad scroll region";
    if (history_.size() > history_capacity_) return "history over capacity";
    if (display_offset_ > history_size()) return "display offset past the history";
    for (const ScreenRows* scr : {&primary_, &alt_}) {
        if (scr->size() != rows_) return "wrong number of rows";
        // Cells past the used mark must be exactly Cell{}, which is why the write paths touch a
        // row after placing a non-default cell.
        for (const auto& r : scr->raw()) {
            if (r.cells.size() != cols_) return "row of wrong width";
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
                if ((cell.flags & flag::leading_spacer) && c != cols_ - 1) return "leading spacer before the last column";
            }
            for (const auto& e : r.extras)
                if (e.column >= cols_ || !(r.cells[e.column].flags & flag::has_extras))
                    return "zero-width characters on a cell not marked";
        }
    }
    return std::nullopt;
}

}  // namespace korvix::vt
