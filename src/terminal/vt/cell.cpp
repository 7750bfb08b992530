/*
 * Converts grid rows to and from a compact byte string, and reads text and hyperlink ids directly
 * from that string without building cells. pack_row writes a header byte, a varint content length,
 * runs of equal attributes and then the zero-width extras. Each run is 12 attribute bytes, a
 * 2-byte count and varint characters. unpack_row, packed_row_text and packed_row_links walk this
 * same layout. A wide character is stored once, without its spacer, and readers recreate or count
 * that spacer. append_row_text works on unpacked rows instead.
 */
#include "terminal/vt/cell.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "util/utf8.h"

namespace korvix::vt {
namespace {

// Base-128, low bits first, high bit set on every byte but the last; e.g. 300 becomes 0xAC 0x02.
inline void put_varint(std::string& out, uint32_t v) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
        return;
    }
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Advances p past what it reads and stops at end or after five bytes, returning the bits read so
// far on truncated input.
uint32_t get_varint(const unsigned char*& p, const unsigned char* end) {
    uint32_t v = 0;
    int shift = 0;
    while (p < end && shift < 35) {
        unsigned char b = *p++;
        v |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
    }
    return v;
}

// Code points are stored as varints too: one byte for ASCII, three for CJK.
constexpr size_t attr_size = 12;

// pack_row copies 8 bytes from offset 4 (fg, bg) and 4 bytes from offset 12 (flags, link), so it
// depends on this layout.
static_assert(offsetof(Cell, fg) == 4 && offsetof(Cell, flags) == 12 && offsetof(Cell, link) == 14);

// Writes a number (a code point, a count) as a varint of at most 5 bytes.
inline char* put_code_point(char* dst, uint32_t ch) {
    // Same encoding as put_varint, written into a buffer the caller has sized, with the common
    // lengths unrolled; e.g. 0x4E2D is at least 0x4000 and takes three bytes.
    if (ch < 0x80) {
        *dst++ = static_cast<char>(ch);
    } else if (ch < 0x4000) {
        dst[0] = static_cast<char>((ch & 0x7F) | 0x80);
        dst[1] = static_cast<char>(ch >> 7);
        dst += 2;
    } else if (ch < 0x200000) {
        dst[0] = static_cast<char>((ch & 0x7F) | 0x80);
        dst[1] = static_cast<char>(((ch >> 7) & 0x7F) | 0x80);
        dst[2] = static_cast<char>(ch >> 14);
        dst += 3;
    } else {
        while (ch >= 0x80) {
            *dst++ = static_cast<char>((ch & 0x7F) | 0x80);
            ch >>= 7;
        }
        *dst++ = static_cast<char>(ch);
    }
    return dst;
}

}  // namespace

void pack_row(const Row& row, std::string& out) {
    out.clear();
    // Only cells up to the last non-blank one are written; unpack_row pads the rest back with
    // blanks.
    const size_t len = row.content_length();
    out.reserve(len + 16);
    // Bit 0 is the wrap mark; the link bit is ORed in at the end.
    out.push_back(row.wrapped() ? 1 : 0);
    put_varint(out, static_cast<uint32_t>(len));
    // These flags are not stored: the wrap mark lives in the header and has_extras is rebuilt from
    // the extras list.
    constexpr uint16_t mask = static_cast<uint16_t>(~(flag::wrapline | flag::has_extras));
    const Cell* cells = row.cells.data();
    const size_t total = row.cells.size();
    size_t i = 0;
    // Runs of equal attributes: 12 bytes of attributes, a 2-byte count, then the characters
    // as varints (the spacer of a wide character is implied). One pass, no allocation
    // beyond the output.
    out.resize(out.size() + len * 4 + (attr_size + 2) * 2);
    // dst writes into a tail sized for len cells at 4 bytes each plus two run headers.
    char* dst = out.data() + out.size() - (len * 4 + (attr_size + 2) * 2);
    const char* base = out.data();
    size_t room = len * 4 + (attr_size + 2) * 2;
    uint16_t any_link = 0;
    while (i < len) {
        const Cell& head = cells[i];
        // Before each run the tail must fit a header plus 4 bytes per remaining cell; growing may
        // move the string, so base and dst are re-derived from the offset.
        if (room < attr_size + 2 + (len - i) * 4) {
            size_t at = static_cast<size_t>(dst - base);
            out.resize(out.size() + attr_size + 2 + (len - i) * 4);
            base = out.data();
            dst = out.data() + at;
            room = out.size() - at;
        }
        char* run = dst;
        const uint16_t fl = head.flags & mask;
        any_link |= head.link;
        std::memcpy(run, &head.fg, 4);
        std::memcpy(run + 4, &head.bg, 4);
        std::memcpy(run + 8, &fl, 2);
        std::memcpy(run + 10, &head.link, 2);
        dst += attr_size + 2;
        // The run's attributes in locals: writes through dst may alias any cell.
        uint64_t colors;
        uint32_t rest;
        // colors covers fg and bg, rest covers flags and link; the mask lets cells that differ
        // only in wrapline or has_extras join the run.
        std::memcpy(&colors, reinterpret_cast<const char*>(&head) + 4, 8);
        std::memcpy(&rest, reinterpret_cast<const char*>(&head) + 12, 4);
        const uint32_t rest_mask = static_cast<uint32_t>(mask) | 0xFFFF0000u;
        rest &= rest_mask;
        auto same = [&](const Cell* cell) {
            uint64_t cc;
            uint32_t cr;
            std::memcpy(&cc, reinterpret_cast<const char*>(cell) + 4, 8);
            std::memcpy(&cr, reinterpret_cast<const char*>(cell) + 12, 4);
            return cc == colors && (cr & rest_mask) == rest;
        };
        size_t j = i;
        size_t count;
        if (!(fl & flag::wide)) {
            // No cell of a narrow run is wide, so every cell is one character.
            for (; j < len && same(cells + j); ++j) dst = put_code_point(dst, cells[j].ch);
            count = j - i;
        } else {
            // count is in characters, not cells: a wide character and its skipped spacer count
            // once.
            count = 0;
            for (; j < len && same(cells + j); ++j, ++count) {
                const uint32_t ch = cells[j].ch;
                dst = put_code_point(dst, ch);
                // The spacer of a wide character is implied.
                if (ch >= 0x80 && j + 1 < total && (cells[j + 1].flags & flag::wide_spacer)) ++j;
            }
        }
        // Fills the count slot left after the run's attributes.
        const auto count16 = static_cast<uint16_t>(count);
        std::memcpy(run + attr_size, &count16, 2);
        // room shrinks by the whole run, header and characters.
        room -= static_cast<size_t>(dst - run);
        i = j;
    }
    // The zero-width characters: a count, then column, length and characters of each, written
    // straight into room sized for the longest varints.
    size_t extras_room = 5;
    // Up to 5 bytes each for the column and the length, plus 5 per character; e.g. one extra of
    // two characters reserves 5 + 10 + 10 = 25.
    for (const auto& e : row.extras) extras_room += 10 + 5 * e.chars.size();
    const size_t at = static_cast<size_t>(dst - base);
    out.resize(at + extras_room);
    dst = out.data() + at;
    dst = put_code_point(dst, static_cast<uint32_t>(row.extras.size()));
    for (const auto& e : row.extras) {
        dst = put_code_point(dst, e.column);
        dst = put_code_point(dst, static_cast<uint32_t>(e.chars.size()));
        for (char32_t c : e.chars) dst = put_code_point(dst, c);
    }
    // Trims the unused reserve so that only written bytes remain.
    out.resize(static_cast<size_t>(dst - out.data()));
    // Set last, because only the run loop knows whether any run carried a link id.
    if (any_link) out[0] = static_cast<char>(out[0] | packed_links_flag);
}

void unpack_row(const std::string& packed, size_t columns, Row& out) {
    out.cells.clear();
    out.extras.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
    const auto* end = p + packed.size();
    // A string with no header unpacks to a row of default blanks.
    if (p == end) {
        out.cells.assign(columns, Cell{});
        return;
    }
    // Only bit 0 is read; the link bit matters only to packed_row_links.
    const bool wrapped = *p++ & 1;
    const uint32_t len = get_varint(p, end);
    out.cells.reserve(std::max<size_t>(columns, len));
    // Stops once len cells are built or no complete run header remains.
    while (out.cells.size() < len && p + attr_size + 2 <= end) {
        Cell c;
        std::memcpy(&c.fg, p, 4);
        std::memcpy(&c.bg, p + 4, 4);
        std::memcpy(&c.flags, p + 8, 2);
        std::memcpy(&c.link, p + 10, 2);
        uint16_t n16;
        std::memcpy(&n16, p + attr_size, 2);
        p += attr_size + 2;
        uint32_t n = n16;
        // A zero count ends the runs.
        if (n == 0) break;
        for (uint32_t k = 0; k < n && p < end; ++k) {
            c.ch = get_varint(p, end);
            out.cells.push_back(c);
            // Each character of a wide run is followed by a spacer copy (a space, wide cleared,
            // wide_spacer set), so it fills two cells.
            if (c.flags & flag::wide) {
                Cell s = c;
                s.ch = U' ';
                s.flags = static_cast<uint16_t>((c.flags & ~flag::wide) | flag::wide_spacer);
                out.cells.push_back(s);
            }
        }
    }
    uint32_t n_extras = get_varint(p, end);
    for (uint32_t k = 0; k < n_extras && p < end; ++k) {
        CellExtras e;
        e.column = static_cast<uint16_t>(get_varint(p, end));
        uint32_t n = get_varint(p, end);
        for (uint32_t m = 0; m < n && p < end; ++m) e.chars.push_back(get_varint(p, end));
        // has_extras was stripped when packing and is restored here.
        if (e.column < out.cells.size()) out.cells[e.column].flags |= flag::has_extras;
        out.extras.push_back(std::move(e));
    }
    // used counts the cells actually decoded, capped at the width.
    out.used = static_cast<uint32_t>(std::min(out.cells.size(), columns));
    out.cells.resize(columns, Cell{});
    if (columns > 0) {
        // A wide character cut by the width loses its spacer: blank it.
        Cell& last = out.cells[columns - 1];
        if (last.flags & flag::wide) {
            last.ch = U' ';
            last.flags &= static_cast<uint16_t>(~flag::wide);
        }
        // The wrap mark goes on the new last cell, and a wrapped row counts as fully used.
        if (wrapped) {
            last.flags |= flag::wrapline;
            out.used = static_cast<uint32_t>(columns);
        }
    }
    // Extras beyond the width are dropped along with their cells.
    std::erase_if(out.extras, [&](const CellExtras& e) { return e.column >= columns; });
}

bool packed_row_text(const std::string& packed, size_t columns, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
    const auto* end = p + packed.size();
    // Empty input appends nothing and succeeds.
    if (p == end) return true;
    const bool wrapped = *p++ & 1;
    const uint32_t len = get_varint(p, end);
    const size_t start = out.size();
    uint32_t seen = 0;
    while (seen < len && p + attr_size + 2 <= end) {
        uint16_t flags, n;
        std::memcpy(&flags, p + 8, 2);
        std::memcpy(&n, p + attr_size, 2);
        p += attr_size + 2;
        if (n == 0) break;
        const bool skip = flags & flag::spacers;
        // seen counts columns, two per character of a wide run, to compare with len and columns.
        const uint32_t step = (flags & flag::wide) ? 2 : 1;
        for (uint16_t k = 0; k < n && p < end; ++k) {
            // ASCII takes the one-byte path without calling get_varint.
            uint32_t ch = *p;
            if (ch < 0x80) {
                ++p;
            } else {
                ch = get_varint(p, end);
            }
            seen += step;
            // Spacer runs still consume their characters and columns but add no text.
            if (skip) continue;
            if (ch == 0) ch = ' ';
            utf8::append(out, static_cast<char32_t>(ch));
        }
    }
    // A nonzero extras count rolls back this row's text, so the caller can unpack the row instead.
    if (p < end && get_varint(p, end) != 0) {
        out.resize(start);
        return false;
    }
    // A wrapped row's trailing blanks count as text; e.g. 6 of 80 columns seen adds 74 spaces.
    if (wrapped && seen < columns) out.append(columns - seen, ' ');
    return true;
}

void packed_row_links(const std::string& packed, std::vector<uint16_t>& out) {
    out.clear();
    // Without the header's link bit, no run is read.
    if (packed.empty() || !(packed[0] & packed_links_flag)) return;
    const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
    const auto* end = p + packed.size();
    ++p;
    const uint32_t len = get_varint(p, end);
    uint32_t seen = 0;
    while (seen < len && p + attr_size + 2 <= end) {
        uint16_t link, flags;
        std::memcpy(&flags, p + 8, 2);
        std::memcpy(&link, p + 10, 2);
        uint16_t n16;
        std::memcpy(&n16, p + attr_size, 2);
        p += attr_size + 2;
        // One id per run, so neighbouring runs with the same link repeat it.
        if (link) out.push_back(link);
        uint32_t n = n16;
        for (uint32_t k = 0; k < n && p < end; ++k) {
            // Characters are decoded only to move p past them.
            get_varint(p, end);
            seen += (flags & flag::wide) ? 2 : 1;
        }
        // Checked after the id is recorded, so a run with a zero count still contributes its link.
        if (n == 0) break;
    }
}

size_t append_row_text(const Row& row, size_t from, size_t to, std::string& out) {
    // keep marks the end of the last non-space character, so callers trim trailing blanks by
    // resizing to it; e.g. "ab  " appended to an empty out returns 2.
    size_t keep = out.size();
    for (size_t c = from; c < to && c < row.cells.size(); ++c) {
        const Cell& cell = row.cells[c];
        if (cell.flags & flag::spacers) continue;
        const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
        utf8::append(out, ch);
        if (cell.flags & flag::has_extras)
            if (const auto* ex = row.extras_at(c))
                for (char32_t x : *ex) utf8::append(out, x);
        if (ch != U' ') keep = out.size();
    }
    return keep;
}

}  // namespace korvix::vt
