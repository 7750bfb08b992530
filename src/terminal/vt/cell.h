#pragma once
// Cells, colours and rows of the terminal grid.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvix::vt {

// A colour as the emulator keeps it: a named colour (0-15 ANSI, 256 foreground,
// 257 background, 258 cursor, 259-268 dim/bright variants), a palette index or RGB.
struct Color {
    enum Kind : uint8_t { Named = 0, Indexed = 1, Rgb = 2 };
    uint8_t kind = Named;
    uint8_t r = 0, g = 0, b = 0;  // Named: number in r | g << 8; Indexed: r
    constexpr bool operator==(const Color& o) const { return kind == o.kind && r == o.r && g == o.g && b == o.b; }

    static constexpr Color named(uint16_t n) {
        return Color{Named, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 0};
    }
    static constexpr Color indexed(uint8_t i) { return Color{Indexed, i, 0, 0}; }
    static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{Rgb, r, g, b}; }
    uint16_t named_number() const { return static_cast<uint16_t>(r | (g << 8)); }
    uint8_t index() const { return r; }
};

inline constexpr uint16_t named_foreground = 256;
inline constexpr uint16_t named_background = 257;
inline constexpr uint16_t named_cursor = 258;
inline constexpr Color default_fg = Color::named(named_foreground);
inline constexpr Color default_bg = Color::named(named_background);

namespace flag {
inline constexpr uint16_t bold = 1 << 0;
inline constexpr uint16_t dim = 1 << 1;
inline constexpr uint16_t italic = 1 << 2;
inline constexpr uint16_t underline = 1 << 3;
inline constexpr uint16_t double_underline = 1 << 4;
inline constexpr uint16_t undercurl = 1 << 5;
inline constexpr uint16_t dotted_underline = 1 << 6;
inline constexpr uint16_t dashed_underline = 1 << 7;
inline constexpr uint16_t inverse = 1 << 8;
inline constexpr uint16_t hidden = 1 << 9;
inline constexpr uint16_t strikeout = 1 << 10;
inline constexpr uint16_t wide = 1 << 11;            // first half of a double-width character
inline constexpr uint16_t wide_spacer = 1 << 12;     // second half of a double-width character
inline constexpr uint16_t leading_spacer = 1 << 13;  // last column left empty: the wide character moved on
inline constexpr uint16_t wrapline = 1 << 14;        // last cell of a soft-wrapped row
inline constexpr uint16_t has_extras = 1 << 15;      // zero-width characters stored in the row
inline constexpr uint16_t all_underlines =
    underline | double_underline | undercurl | dotted_underline | dashed_underline;
inline constexpr uint16_t spacers = wide_spacer | leading_spacer;
}  // namespace flag

struct Cell {
    char32_t ch = U' ';
    Color fg = default_fg;
    Color bg = default_bg;
    uint16_t flags = 0;
    uint16_t link = 0;  // hyperlink id, 0 = none

    bool operator==(const Cell&) const = default;
    // A cell that an erase would leave behind with default colours.
    bool is_blank() const {
        return (ch == U' ' || ch == 0) && bg == default_bg && (flags & ~flag::wrapline) == 0 && link == 0;
    }
};
static_assert(sizeof(Cell) == 16, "cells are kept small");

// Sets the cells [first, last) to c. The copies move whole cells, four at a time: filled field
// by field, as the compiler may otherwise do, erasing a row takes several times the stores.
inline void fill_cells(Cell* first, Cell* last, const Cell& c) {
    unsigned char four[4 * sizeof(Cell)];
    for (size_t k = 0; k < 4; ++k) std::memcpy(four + k * sizeof(Cell), &c, sizeof(Cell));
    for (; last - first >= 4; first += 4) std::memcpy(static_cast<void*>(first), four, sizeof four);
    for (; first != last; ++first) std::memcpy(static_cast<void*>(first), &c, sizeof(Cell));
}

// Zero-width characters (combining marks, joiners, selectors) that belong to one cell.
struct CellExtras {
    uint16_t column = 0;
    std::u32string chars;
    bool operator==(const CellExtras&) const = default;
};

struct Row {
    std::vector<Cell> cells;
    std::vector<CellExtras> extras;  // sorted by column; usually empty
    // Every cell from this index on is a default blank (Cell{}); writers raise it with touch().
    uint32_t used = 0;

    void touch(size_t end) {
        if (end > used) used = static_cast<uint32_t>(end);
    }

    bool wrapped() const { return !cells.empty() && (cells.back().flags & flag::wrapline); }
    const std::u32string* extras_at(size_t column) const {
        for (const auto& e : extras)
            if (e.column == column) return &e.chars;
        return nullptr;
    }
    void reset(size_t columns, const Cell& blank) {
        const bool plain = blank == Cell{};
        if (plain && cells.size() == columns)
            std::fill(cells.begin(), cells.begin() + std::min<size_t>(used, columns), blank);
        else
            cells.assign(columns, blank);
        used = plain ? 0 : static_cast<uint32_t>(columns);
        extras.clear();
    }
    // Index one past the last cell that is not blank.
    size_t content_length() const {
        size_t n = std::min<size_t>(used, cells.size());
        while (n > 0 && cells[n - 1].is_blank()) --n;
        return n;
    }
};

// Appends the text of cells [from, to): spacers left out, empty cells as spaces, zero-width extras
// after their cell. Returns the length `out` would have without the trailing blanks just added.
size_t append_row_text(const Row& row, size_t from, size_t to, std::string& out);

// Compact form of a history row: attribute runs plus UTF-8 text.
void pack_row(const Row& row, std::string& out);
// Rebuilds the row at the given width (padded with blanks or cut).
void unpack_row(const std::string& packed, size_t columns, Row& out);
// Appends a packed row's text as search sees it: spacers left out, NUL as a space, and for a
// wrapped row the blanks up to `columns`. Returns false (appending nothing) when the row holds
// zero-width characters; the caller then unpacks it.
bool packed_row_text(const std::string& packed, size_t columns, std::string& out);

// The header byte of a packed row: bit 0 the wrap mark, bit 1 set when some cell has a hyperlink.
inline constexpr char packed_links_flag = 2;
// The hyperlink ids of a packed row, one per run of cells that carries one (an id may repeat).
void packed_row_links(const std::string& packed, std::vector<uint16_t>& out);

}  // namespace korvix::vt
