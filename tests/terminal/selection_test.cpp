// Selection kinds, ranges and text: wide characters, wrapped words, history.
#include <gtest/gtest.h>

#include "vt_test_util.h"

namespace korvix::vt {
namespace {

using testing::Emu;

// Starts a selection at a on side sa, drags it to b on side sb and returns its text, which is
// nullopt when nothing ended up selected.
std::optional<std::string> select(Emu& e, SelectionKind kind, GridPoint a, Side sa, GridPoint b, Side sb) {
    e.term.start_selection(kind, a, sa);
    e.term.update_selection(b, sb);
    return e.term.selection_text();
}

// Side tells which half of a cell the pointer is on; a cell is taken only when the range covers
// it, so from the right half of column 1 to the right half of column 4 gives "llo" without the
// 'e'.
TEST(Selection, SimpleRangesAndSides) {
    Emu e(10, 3);
    e.feed("hello world");
    // A click without movement selects nothing.
    e.term.start_selection(SelectionKind::Simple, {0, 2}, Side::Left);
    EXPECT_TRUE(e.term.has_selection_object());
    EXPECT_TRUE(e.term.selection_empty());
    EXPECT_EQ(e.term.selection_text(), std::nullopt);
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 2}, Side::Right, {0, 2}, Side::Right), std::nullopt);
    // Across a cell from its left half to its right half selects it.
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 1}, Side::Left, {0, 1}, Side::Right), "e");
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 1}, Side::Right, {0, 4}, Side::Right), "llo");
    // Backwards drags order the points.
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 4}, Side::Right, {0, 0}, Side::Left), "hello");
    // Across a soft wrap: no newline.
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 6}, Side::Left, {1, 0}, Side::Right), "world");
}

TEST(Selection, WideCharactersCountOnce) {
    Emu e(10, 3);
    e.feed(
        "a\xe4\xb8\xad\xe6\x96\x87"
        "b");  // a 中 文 b: columns 0, 1-2, 3-4, 5
    // Starting on the right half of 中 still takes the whole character.
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 2}, Side::Left, {0, 3}, Side::Right), "\xe4\xb8\xad\xe6\x96\x87");
    // The range widens to both columns of each wide character: column 1 is the left half of the
    // first and column 4 the right half of the second.
    auto r = e.term.selection_range();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, (GridPoint{0, 1}));
    EXPECT_EQ(r->end, (GridPoint{0, 4}));
    // A Semantic click on the right half of a wide character takes the whole run, as nothing in it
    // separates words.
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 4}, Side::Left, {0, 4}, Side::Left),
              "a\xe4\xb8\xad\xe6\x96\x87"
              "b");
}

// Columns run "cat " 0-3, '(' 4 and "foo.bar" 5-11, so '.' stays inside a word while parentheses,
// quotes, ':' and the character between x and y end one; column 15 is x and column 20 is a.
TEST(Selection, SemanticUsesWordSeparators) {
    Emu e(40, 3);
    e.feed("cat (foo.bar) \"x\xe2\x94\x82y\" a:b,c");
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 6}, Side::Left, {0, 6}, Side::Left), "foo.bar");
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 1}, Side::Right, {0, 1}, Side::Right), "cat");
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 15}, Side::Left, {0, 15}, Side::Left), "x");
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 20}, Side::Left, {0, 20}, Side::Left), "a");
    // On a separator: just that character.
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 4}, Side::Left, {0, 4}, Side::Left), "(");
    // Dragging extends word by word.
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 1}, Side::Left, {0, 6}, Side::Left), "cat (foo.bar");
}

// Eight columns split the text as shown, so the clicked word runs across rows 0 and 1 and "ok"
// across rows 1 and 2; soft wraps do not split words.
TEST(Selection, SemanticCrossesWrappedRows) {
    Emu e(8, 4);
    e.feed("say abcdefghij ok");  // "say abcd" | "efghij o" | "k"
    EXPECT_EQ(select(e, SelectionKind::Semantic, {1, 2}, Side::Left, {1, 2}, Side::Left), "abcdefghij");
    EXPECT_EQ(select(e, SelectionKind::Semantic, {2, 0}, Side::Left, {2, 0}, Side::Left), "ok");
}

// The wide character does not fit in the last column of row 0, so a spacer fills that column and
// the character starts row 1; the word still joins both rows from either side and the spacer adds
// no text.
TEST(Selection, SemanticWithWideCharacterMovedToNextRow) {
    Emu e(5, 3);
    e.feed(
        "abcd\xe4\xb8\xad"
        "ef gh");  // "abcd" + leading spacer | "中ef g" | "h"
    EXPECT_EQ(select(e, SelectionKind::Semantic, {0, 1}, Side::Left, {0, 1}, Side::Left),
              "abcd\xe4\xb8\xad"
              "ef");
    EXPECT_EQ(select(e, SelectionKind::Semantic, {1, 1}, Side::Left, {1, 1}, Side::Left),
              "abcd\xe4\xb8\xad"
              "ef");
}

// Five columns give rows "abcde", "fg", "xy  " and "z"; a Lines selection grows to whole logical
// lines, drops trailing blanks and also works dragged backwards.
TEST(Selection, LinesTakeWholeLogicalLines) {
    Emu e(5, 4);
    e.feed("abcdefg\r\nxy  \r\nz");
    EXPECT_EQ(select(e, SelectionKind::Lines, {1, 0}, Side::Left, {1, 0}, Side::Left), "abcdefg");
    EXPECT_EQ(select(e, SelectionKind::Lines, {0, 3}, Side::Left, {2, 0}, Side::Left), "abcdefg\nxy");
    EXPECT_EQ(select(e, SelectionKind::Lines, {3, 0}, Side::Left, {2, 0}, Side::Left), "xy\nz");
}

TEST(Selection, TextKeepsCombiningMarksAndTrimsHardLines) {
    Emu e(10, 3);
    e.feed("e\xcc\x81t\xc3\xa9   \r\n  b");
    // The combining accent stays with its base letter, blanks before the hard line end are dropped
    // and leading blanks on the next row are kept.
    EXPECT_EQ(select(e, SelectionKind::Simple, {0, 0}, Side::Left, {1, 9}, Side::Right), "e\xcc\x81t\xc3\xa9\n  b");
}

TEST(Selection, SelectAllCoversHistoryAndScreen) {
    Emu e(6, 2, 10);
    e.feed("one\r\ntwo\r\nthree");
    // "one" has scrolled into history as line -1, so select_all runs from there to column 5, the
    // last one, of the bottom row.
    e.term.select_all();
    EXPECT_EQ(e.term.selection_text(), "one\ntwo\nthree");
    auto r = e.term.selection_range();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, (GridPoint{-1, 0}));
    EXPECT_EQ(r->end, (GridPoint{1, 5}));
}

TEST(Selection, MovesWithScrollingAndClearsOnOverwrite) {
    Emu e(6, 3, 10);
    e.feed("aa\r\nbb\r\ncc");
    EXPECT_EQ(select(e, SelectionKind::Simple, {1, 0}, Side::Left, {1, 1}, Side::Right), "bb");
    // Each line feed at the bottom scrolls once, so "bb" moves from row 1 to history line -1 and
    // the selection moves with it.
    e.feed("\r\nnew\r\n");
    auto r = e.term.selection_range();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start.line, -1);
    EXPECT_EQ(e.term.selection_text(), "bb");
    // Output over the selected row drops the selection.
    e.feed("\x1b[1;1HXX");
    // Row 0 now holds "cc", which is not selected, so the selection survives; the next write lands
    // on the newly selected row 0 and removes it.
    EXPECT_TRUE(e.term.has_selection_object());
    select(e, SelectionKind::Simple, {0, 0}, Side::Left, {0, 1}, Side::Right);
    e.feed("\x1b[1;1HYY");
    EXPECT_FALSE(e.term.has_selection_object());
}

TEST(Selection, ResizeAndClearHistoryDropIt) {
    Emu e(6, 3, 10);
    e.feed("abc");
    select(e, SelectionKind::Simple, {0, 0}, Side::Left, {0, 2}, Side::Right);
    // Resizing, and below clearing history, each remove the selection object outright.
    e.term.resize(8, 3);
    EXPECT_FALSE(e.term.has_selection_object());
    select(e, SelectionKind::Simple, {0, 0}, Side::Left, {0, 2}, Side::Right);
    e.term.clear_history();
    EXPECT_FALSE(e.term.has_selection_object());
}

TEST(Selection, PointsOutsideTheGridAreClamped) {
    Emu e(6, 2, 10);
    e.feed("ab");
    // Both points are clamped into the grid: with no history the range runs from row 0 column 0 to
    // the end of row 1, and the blank row 1 adds only the line break after "ab".
    EXPECT_EQ(select(e, SelectionKind::Simple, {-50, 0}, Side::Left, {50, 99}, Side::Right), "ab\n");
}

}  // namespace
}  // namespace korvix::vt
