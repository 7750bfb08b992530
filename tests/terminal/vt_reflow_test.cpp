// Resizing: reflow of wrapped lines on the primary screen, rows into and out of the history.
#include <gtest/gtest.h>

#include "vt_test_util.h"

namespace korvix::vt {
namespace {

using testing::Emu;

// Joins every line from the top of history to the bottom of the screen with '|', then strips
// trailing separators so empty bottom rows do not count.
std::string all_lines(const Emu& e) {
    std::string out;
    for (int32_t l = e.term.topmost_line(); l <= e.term.bottommost_line(); ++l) {
        if (!out.empty()) out += '|';
        out += e.row(l);
    }
    while (!out.empty() && out.back() == '|') out.pop_back();
    return out;
}

TEST(Reflow, NarrowerRewrapsAndCarriesTheCursor) {
    Emu e(10, 4, 100);
    e.feed("0123456789ab\r\nxy");
    e.term.resize(5, 4);
    // Width 5 splits the first line into three rows, only the first two flagged as wrapped, and
    // the cursor stays after 'y' in column 2 of row 3.
    EXPECT_EQ(all_lines(e), "01234|56789|ab|xy");
    EXPECT_EQ(e.term.cursor(), (GridPoint{3, 2}));
    EXPECT_TRUE(e.term.line_wrapped(0));
    EXPECT_TRUE(e.term.line_wrapped(1));
    EXPECT_FALSE(e.term.line_wrapped(2));
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
}

TEST(Reflow, WiderJoinsWrappedRows) {
    Emu e(5, 4, 100);
    e.feed("0123456789ab\r\nxy");
    e.term.resize(20, 4);
    EXPECT_EQ(e.screen(), "0123456789ab|xy");
    // The three wrapped rows join into one line at width 20, pulling 'xy' up to row 1 with the
    // cursor still after 'y'.
    EXPECT_EQ(e.term.cursor(), (GridPoint{1, 2}));
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
}

TEST(Reflow, RoundTripKeepsText) {
    Emu e(12, 5, 100);
    e.feed(
        "The quick brown fox jumps over the lazy "
        "dog\r\n\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\r\n$ ");
    const std::string before = all_lines(e);
    const GridPoint cursor = e.term.cursor();
    // The narrow widths force the wide characters onto rows of their own. Text, wrap flags and
    // cursor must survive every rewrap and come back unchanged at width 12.
    for (size_t cols : {7, 3, 2, 30, 5, 12}) {
        e.term.resize(cols, 5);
        ASSERT_EQ(e.term.check_invariants(), std::nullopt) << cols;
    }
    EXPECT_EQ(all_lines(e), before);
    EXPECT_EQ(e.term.cursor(), cursor);
}

TEST(Reflow, WideCharactersStayWhole) {
    Emu e(6, 3, 100);
    e.feed("ab\xe4\xb8\xad\xe6\x96\x87");  // "ab中文" exactly 6 columns
    // At width 5 the second wide character cannot start in column 4, so that cell becomes a
    // leading spacer and the character moves whole to row 1.
    e.term.resize(5, 3);
    EXPECT_EQ(e.row(0), "ab\xe4\xb8\xad");
    EXPECT_TRUE(e.cell(0, 4).flags & flag::leading_spacer);
    EXPECT_EQ(e.row(1), "\xe6\x96\x87");
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
}

TEST(Reflow, PendingWrapCursorAtExactWidth) {
    Emu e(5, 3, 100);
    e.feed("abcde");
    EXPECT_TRUE(e.term.cursor_pending_wrap());
    e.term.resize(8, 3);
    // The cursor waiting past 'e' lands on column 5 after widening, so the next character
    // continues the same line.
    EXPECT_EQ(e.term.cursor(), (GridPoint{0, 5}));
    e.feed("f");
    EXPECT_EQ(e.row(0), "abcdef");
}

TEST(Reflow, SavedCursorMovesToo) {
    Emu e(10, 4, 100);
    e.feed(
        "0123456789abc\x1b"
        "7\r\n");
    // The cursor saved at row 1 column 3, after 'abc', is rewrapped with the text, so ESC 8 puts
    // 'X' right after 'abc' on the third row.
    e.term.resize(5, 4);
    e.feed(
        "\x1b"
        "8X");
    EXPECT_EQ(all_lines(e), "01234|56789|abcX");
}

TEST(Resize, FewerRowsPushIntoHistoryMoreRowsPullBack) {
    Emu e(10, 5, 100);
    e.feed("a\r\nb\r\nc\r\nd");
    // Going to 2 rows moves 'a' and 'b' into history with the cursor on row 1; growing to 4 pulls
    // them back, and the cursor row follows the text.
    e.term.resize(10, 2);
    EXPECT_EQ(e.screen(), "c|d");
    EXPECT_EQ(e.term.history_size(), 2u);
    EXPECT_EQ(e.term.cursor(), (GridPoint{1, 1}));
    e.term.resize(10, 4);
    EXPECT_EQ(e.screen(), "a|b|c|d");
    EXPECT_EQ(e.term.history_size(), 0u);
    EXPECT_EQ(e.term.cursor(), (GridPoint{3, 1}));
}

TEST(Resize, BlankRowsBelowTheCursorGoFirst) {
    Emu e(10, 5, 100);
    e.feed("a\r\nb");
    // Empty rows below the cursor are dropped before any text row is pushed, so 'a' and 'b' stay
    // on screen.
    e.term.resize(10, 2);
    EXPECT_EQ(e.screen(), "a|b");
    EXPECT_EQ(e.term.history_size(), 0u);
}

TEST(Resize, AlternateScreenIsCutNotReflowed) {
    Emu e(10, 4, 100);
    e.feed("primary line long\x1b[?1049h\x1b[4;1H0123456789");
    e.term.resize(5, 2);
    // The alternate screen is cut, not rewrapped: it becomes an empty row over '01234'.
    EXPECT_EQ(e.screen(), "|01234");
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
    e.feed("\x1b[?1049l");
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
    // The hidden primary screen was still rewrapped to width 5, as shown once the alternate screen
    // is left.
    EXPECT_EQ(all_lines(e), "prima|ry li|ne lo|ng");
}

TEST(Resize, TinySizesAndTabStops) {
    Emu e(10, 4, 100);
    e.feed("\xe4\xb8\xad\xe6\x96\x87 wide");
    e.term.resize(1, 1);
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
    e.term.resize(20, 3);
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
    e.feed("\x1b[3g");
    e.term.resize(30, 3);
    e.feed("\r\n\tx");
    // CSI 3g cleared every stop, yet the tab reaches column 8, so after resizing to 30 columns a
    // stop at column 8 exists again.
    EXPECT_EQ(e.row(e.term.cursor().line), "        x");
}

}  // namespace
}  // namespace korvix::vt
