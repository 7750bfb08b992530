/*
 * Finds regex matches over history and screen. Each logical line (rows appended while
 * append_line_text reports a continuation) is built as UTF-8 text and searched with RE2, and each
 * match's byte range is mapped back to grid cells. The byte-to-cell map is built only for lines
 * with a non-empty match, by walking the same rows and counting each cell's UTF-8 length.
 */
#include "terminal/vt/search.h"

#include <re2/re2.h>
#include <utf8proc.h>

#include "util/utf8.h"

namespace korvix::vt {

bool has_upper_case(std::string_view text) {
    std::string clean = utf8::sanitize(text);
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(clean.data());
    utf8proc_ssize_t len = static_cast<utf8proc_ssize_t>(clean.size());
    while (len > 0) {
        utf8proc_int32_t cp;
        utf8proc_ssize_t n = utf8proc_iterate(p, len, &cp);
        if (n <= 0) break;
        if (utf8proc_isupper(cp)) return true;
        p += n;
        len -= n;
    }
    return false;
}

std::string escape_search_query(std::string_view query) {
    static constexpr std::string_view special = "\\.+*?()|[]{}^$#&-~";
    std::string out;
    out.reserve(query.size() * 2);
    for (char c : query) {
        if (special.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::vector<SearchMatch> search_grid(const Terminal& term, std::string_view pattern, size_t limit, bool* ok) {
    std::vector<SearchMatch> out;
    if (ok) *ok = false;
    // An empty pattern returns no matches and leaves *ok false, like a pattern that fails to
    // compile.
    if (pattern.empty()) return out;
    RE2::Options opts;
    opts.set_encoding(RE2::Options::EncodingUTF8);
    opts.set_log_errors(false);
    // "Foo" is matched case-sensitively, while "foo" also finds "FOO".
    opts.set_case_sensitive(has_upper_case(pattern));
    RE2 re(re2::StringPiece(pattern.data(), pattern.size()), opts);
    if (!re.ok()) return out;
    if (ok) *ok = true;

    const size_t cols = term.columns();
    const int32_t first = term.topmost_line(), last = term.bottommost_line();
    std::string text;
    Row scratch;
    struct Place {
        GridPoint cell;
        uint32_t last_column;  // the spacer's column for a wide character
    };
    std::vector<Place> at;  // cell of each byte of text, built only for lines with a match
    int32_t line = first;
    while (line <= last && out.size() < limit) {
        // One logical line: rows joined across wrap marks.
        text.clear();
        int32_t l = line;
        while (term.append_line_text(l, text, scratch) && l < last) ++l;
        re2::StringPiece input(text);
        size_t pos = 0;
        bool mapped = false;
        while (pos <= text.size() && out.size() < limit) {
            re2::StringPiece m;
            if (!re.Match(input, pos, text.size(), RE2::UNANCHORED, &m, 1)) break;
            const size_t s = static_cast<size_t>(m.data() - text.data());
            const size_t e = s + m.size();
            if (m.empty()) {
                // Stepping one byte past an empty match keeps the loop moving; pos <= text.size()
                // still lets a match be found at the end of the text.
                pos = s + 1;  // empty matches mark no cells
                continue;
            }
            if (!mapped) {
                // Walk the rows again, the same way the text was built, to place each byte.
                at.clear();
                for (int32_t r = line; r <= l; ++r) {
                    term.read_line(r, scratch);
                    // A wrapped row takes all its columns and any other row only its written
                    // length, so trailing blanks belong to the text only inside a wrapped line.
                    const size_t n = scratch.wrapped() ? cols : scratch.content_length();
                    for (size_t c = 0; c < n; ++c) {
                        const Cell& cell = scratch.cells[c];
                        if (cell.flags & flag::spacers) continue;
                        size_t bytes = 0;
                        const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
                        // Code points below 0x80 take 1 byte, below 0x800 take 2, below 0x10000
                        // take 3, otherwise 4: U+00E9 takes 2 bytes and U+4E2D takes 3.
                        bytes += ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
                        if (cell.flags & flag::has_extras)
                            if (const auto* ex = scratch.extras_at(c))
                                for (char32_t x : *ex) bytes += x < 0x80 ? 1 : x < 0x800 ? 2 : x < 0x10000 ? 3 : 4;
                        const auto col = static_cast<uint32_t>(c);
                        // A wide character's match extends to its spacer, unless it sits in the
                        // last column where there is none.
                        const uint32_t last_col = (cell.flags & flag::wide) && c + 1 < cols ? col + 1 : col;
                        at.insert(at.end(), bytes, Place{GridPoint{r, col}, last_col});
                    }
                }
                mapped = true;
                // A length mismatch stops the search in this line without adding any matches from
                // it.
                if (at.size() != text.size()) break;  // cannot happen; never index past the map
            }
            // A match that ends on a wide character ends on its spacer.
            GridPoint a = at[s].cell, b{at[e - 1].cell.line, at[e - 1].last_column};
            out.push_back(SearchMatch{a, b});
            pos = e;
        }
        // Searching resumes on the row after the logical line, so a wrapped line is never searched
        // twice.
        line = l + 1;
    }
    return out;
}

}  // namespace korvix::vt
