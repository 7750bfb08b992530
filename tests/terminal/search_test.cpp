// Regular-expression search over history and screen.
#include <gtest/gtest.h>

#include "terminal/vt/search.h"
#include "vt_test_util.h"

namespace korvix::vt {
namespace {

using testing::Emu;

// A query without upper-case letters matches case-insensitively, so "foo" hits all three spellings
// while "Foo" hits only itself; the second row checks the same rule for a non-ASCII letter, and
// has_upper_case ignores digits and punctuation.
TEST(Search, SmartCase) {
    Emu e(20, 3);
    e.feed("Foo foo FOO\r\n\xc3\xa9t\xc3\xa9 \xc3\x89T\xc3\x89");
    EXPECT_EQ(search_grid(e.term, "foo").size(), 3u);
    EXPECT_EQ(search_grid(e.term, "Foo").size(), 1u);
    EXPECT_EQ(search_grid(e.term, "\xc3\xa9t\xc3\xa9").size(), 2u);  // é folds to É
    EXPECT_EQ(search_grid(e.term, "\xc3\x89T\xc3\x89").size(), 1u);
    EXPECT_TRUE(has_upper_case("\xc3\x89"));
    EXPECT_FALSE(has_upper_case("\xc3\xa9-1"));
}

// With five columns the fed text wraps into the three rows shown, so a match can start on one row
// and end on the next; start and end are both inclusive cells.
TEST(Search, MatchesSpanWrappedRowsAndMapToCells) {
    Emu e(5, 4);
    e.feed(
        "xx\xe4\xb8\xad"
        "abc needle");  // "xx中a" | "bc ne" | "edle"
    // Escaping turns the query into plain text rather than a pattern.
    auto m = search_grid(e.term, escape_search_query("\xe4\xb8\xad"
                                                     "ab"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].start, (GridPoint{0, 2}));
    EXPECT_EQ(m[0].end, (GridPoint{1, 0}));
    m = search_grid(e.term, "needle");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].start, (GridPoint{1, 3}));
    EXPECT_EQ(m[0].end, (GridPoint{2, 3}));
    // A match ending on a wide character ends on its spacer.
    m = search_grid(e.term, "x\xe4\xb8\xad");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].end, (GridPoint{0, 3}));
}

// Six "ab ab" lines on a two-row screen leave the first five in history as lines -5 to -1 and the
// last on row 0 above the empty cursor row, giving 12 matches oldest first; the third argument
// caps the count.
TEST(Search, OrderFromOldestHistoryAndLimit) {
    Emu e(10, 2, 100);
    for (int i = 0; i < 6; ++i) e.feed("ab ab\r\n");
    auto m = search_grid(e.term, "ab");
    ASSERT_EQ(m.size(), 12u);
    EXPECT_EQ(m.front().start, (GridPoint{-5, 0}));
    EXPECT_EQ(m.back().start, (GridPoint{0, 3}));
    EXPECT_TRUE(std::is_sorted(m.begin(), m.end(), [](auto& a, auto& b) { return a.start < b.start; }));
    EXPECT_EQ(search_grid(e.term, "ab", 5).size(), 5u);
}

TEST(Search, LiteralQueriesAndBadPatterns) {
    Emu e(30, 2);
    e.feed("a.b axb (x) [y] c++ 1-2 #&~");
    const char* literal[] = {"a.b", "(x)", "[y]", "c++", "1-2", "#&~"};
    for (const char* q : literal) {
        // Each query holds pattern metacharacters, yet once escaped it matches only its own text.
        auto m = search_grid(e.term, escape_search_query(q));
        EXPECT_EQ(m.size(), 1u) << q;
    }
    bool ok = true;
    // An unparsable pattern gives no matches and reports the failure through the ok pointer.
    EXPECT_TRUE(search_grid(e.term, "(", search_max_matches, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(search_grid(e.term, "").empty());
    // Empty matches mark nothing and do not loop.
    EXPECT_TRUE(search_grid(e.term, "z*").empty());
    EXPECT_EQ(escape_search_query("\\.+*?()|[]{}^$#&-~"), "\\\\\\.\\+\\*\\?\\(\\)\\|\\[\\]\\{\\}\\^\\$\\#\\&\\-\\~");
}

TEST(Search, HostilePatternStaysLinear) {
    Emu e(200, 5, 100);
    // One row of 199 'a' with no 'b', so both patterns must scan it and fail.
    e.feed(std::string(199, 'a') + "\r\n");
    // Exponential for a backtracking engine; RE2 answers at once.
    EXPECT_TRUE(search_grid(e.term, "(a*)*b").empty());
    EXPECT_TRUE(search_grid(e.term, "(a|aa)+$b").empty());
}

}  // namespace
}  // namespace korvix::vt
