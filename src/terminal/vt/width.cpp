/*
 * Works out how many terminal columns a code point takes. A table of widths for code points below
 * width_table_end is filled by a static object's constructor, which calls compute_width for each
 * of them, and char_width reads it; larger code points go to compute_width directly. compute_width
 * answers the low range by rule, then checks the override ranges, then asks utf8proc.
 */
#include "terminal/vt/width.h"

#include <utf8proc.h>

#include <algorithm>
#include <iterator>

namespace korvix::vt {
namespace {

struct WidthRange {
    char32_t first, last;
    int8_t width;
};

// Code points where utf8proc and glibc's wcwidth disagree; glibc wins.
constexpr WidthRange overrides[] = {
#include "terminal/vt/width_overrides.inc"
};

}  // namespace

namespace detail {
namespace {

struct WidthTable {
    uint8_t w[width_table_end];
    WidthTable() {
        for (char32_t c = 0; c < width_table_end; ++c) w[c] = static_cast<uint8_t>(compute_width(c));
    }
};
const WidthTable table;

}  // namespace

const uint8_t* const width_table = table.w;

int compute_width(char32_t cp) {
    if (cp < 0x300) return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) ? 0 : 1;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 1;
    // upper_bound relies on overrides being sorted by first; the range just before the first one
    // starting above cp is the only candidate.
    auto it = std::upper_bound(std::begin(overrides), std::end(overrides), cp,
                               [](char32_t c, const WidthRange& r) { return c < r.first; });
    if (it != std::begin(overrides)) {
        --it;
        if (cp <= it->last) return it->width;
    }
    if (cp > 0x10FFFF) return 1;
    int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
    if (w > 2) w = 2;
    if (w == 0) {
        // Unassigned code points print as one column, like glibc.
        auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
        if (cat == UTF8PROC_CATEGORY_CN || cat == UTF8PROC_CATEGORY_CO) return 1;
    }
    return w;
}

}  // namespace detail
}  // namespace korvix::vt
