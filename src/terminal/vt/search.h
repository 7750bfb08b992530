#pragma once
// Regular-expression search over the grid (history and screen), in linear time.
#include <string>
#include <string_view>
#include <vector>

#include "terminal/vt/terminal.h"

namespace korvix::vt {

struct SearchMatch {
    GridPoint start, end;  // first and last cell, inclusive
    bool operator==(const SearchMatch&) const = default;
};

inline constexpr size_t search_max_matches = 5000;

// True when the text holds an upper-case letter of any script (the search then respects case).
bool has_upper_case(std::string_view text);

// The query with the 18 characters \.+*?()|[]{}^$#&-~ escaped, so it matches literally.
std::string escape_search_query(std::string_view query);

// Every match of the pattern from the oldest history line to the bottom right, in reading
// order, at most `limit`. Case is ignored unless the pattern holds an upper-case letter.
// Matches may span wrapped rows. A pattern that does not compile gives no matches; `ok`
// then reports false.
std::vector<SearchMatch> search_grid(const Terminal& term, std::string_view pattern, size_t limit = search_max_matches,
                                     bool* ok = nullptr);

}  // namespace korvix::vt
