// What byte streams leave on the screen: writing, wrapping, widths, editing, regions, charsets.
#include <gtest/gtest.h>

#include <string>

#include "vt_test_util.h"

namespace korvix::vt {
namespace {

using testing::Emu;

// One screen test: terminal size, bytes to feed, expected screen text, and the final cursor
// position.
struct ScreenCase {
    const char* name;
    size_t cols, rows;
    std::string input;
    std::string screen;  // rows joined by '|', trailing empty rows dropped
    // Cursor row and column, both zero-based, compared as a GridPoint.
    int32_t row;
    uint32_t col;
};

class Screen : public ::testing::TestWithParam<ScreenCase> {};

// Each case gets a fresh terminal of its own size; check_invariants returning nullopt means the
// grid's internal rules still hold after the stream.
TEST_P(Screen, Matches) {
    const auto& c = GetParam();
    Emu e(c.cols, c.rows);
    e.feed(c.input);
    EXPECT_EQ(e.screen(), c.screen);
    EXPECT_EQ(e.term.cursor(), (GridPoint{c.row, c.col}));
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
}

// These cases follow the deferred wrap. Writing the last character of a 10-column row leaves the
// cursor on column 9 until more is printed, so CR LF then adds no blank row, and BS moves to
// column 8. A wide character that would begin in column 9 moves whole to the next row, leaving the
// cursor at column 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Screen,
    ::testing::Values(
        ScreenCase{"deferred_wrap_then_crlf_no_blank_line", 10, 4, "0123456789\r\nab", "0123456789|ab", 1, 2},
        ScreenCase{"deferred_wrap_then_print", 10, 4, "0123456789X", "0123456789|X", 1, 1},
        ScreenCase{"cursor_waits_in_last_column", 10, 4, "0123456789", "0123456789", 0, 9},
        ScreenCase{"wide_in_last_column_moves_on", 10, 4, "012345678\xe4\xb8\xad", "012345678|\xe4\xb8\xad", 1, 2},
        ScreenCase{"narrow_over_wide_half", 10, 4, "\xe4\xb8\xad\xe6\x96\x87\x1b[1;2Hx", " x\xe6\x96\x87", 0, 2},
        ScreenCase{"wide_over_wide", 10, 4, "\xe4\xb8\xad\x1b[1;1H\xe6\x96\x87", "\xe6\x96\x87", 0, 2},
        ScreenCase{"combining_after_wrap_joins_last_cell", 10, 4, "012345678e\xcc\x81", "012345678e\xcc\x81", 0, 9},
        ScreenCase{"combining_at_start_dropped", 10, 4,
                   "\xcc\x81"
                   "a",
                   "a", 0, 1},
        ScreenCase{"ri_at_region_top_scrolls_region", 10, 4, "a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[2;1H\x1bM", "a||b|d", 1, 0},
        ScreenCase{"ind_at_region_bottom_scrolls_region", 10, 4,
                   "a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[3;1H\x1b"
                   "D",
                   "a|c||d", 2, 0},
        ScreenCase{"il_outside_region_does_nothing", 10, 4, "a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[4;1H\x1b[L", "a|b|c|d", 3,
                   0},
        ScreenCase{"dl_outside_region_does_nothing", 10, 4, "a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[1;1H\x1b[M", "a|b|c|d", 0,
                   0},
        ScreenCase{"il_pushes_down", 10, 4, "a\r\nb\r\nc\x1b[2;1H\x1b[L", "a||b|c", 1, 0},
        ScreenCase{"dl_pulls_up", 10, 4, "a\r\nb\r\nc\x1b[1;1H\x1b[M", "b|c", 0, 0},
        ScreenCase{"ich_before_wide", 10, 4,
                   "a\xe4\xb8\xad"
                   "b\x1b[1;1H\x1b[2@",
                   "  a\xe4\xb8\xad"
                   "b",
                   0, 0},
        ScreenCase{"dch_on_wide_half", 10, 4,
                   "a\xe4\xb8\xad"
                   "b\x1b[1;2H\x1b[P",
                   "a b", 0, 1},
        ScreenCase{"dch_cuts_wide_at_boundary", 10, 4, "a\xe4\xb8\xad\xe6\x96\x87\x1b[1;1H\x1b[2P", " \xe6\x96\x87", 0,
                   0},
        ScreenCase{"dch_moves_leading_spacer", 5, 3, "abcd\xe4\xb8\xad\x1b[1;1H\x1b[P", "bcd|\xe4\xb8\xad", 0, 0},
        ScreenCase{"insert_mode_pushes_wide_off", 5, 3, "abc\xe4\xb8\xad\x1b[1;1H\x1b[4hX", "Xabc", 0, 1},
        ScreenCase{"el_from_spacer_clears_wide", 10, 4, "\xe4\xb8\xad\xe6\x96\x87\x1b[1;2H\x1b[K", "", 0, 1},
        ScreenCase{"el_left", 10, 4, "abcdef\x1b[1;3H\x1b[1K", "   def", 0, 2},
        ScreenCase{"ech", 10, 4, "abcdef\x1b[1;2H\x1b[2X", "a  def", 0, 1},
        ScreenCase{"ed_below", 10, 4, "abc\r\ndef\x1b[1;2H\x1b[J", "a", 0, 1},
        ScreenCase{"ed_above", 10, 4, "abc\r\ndef\x1b[2;2H\x1b[1J", "|  f", 1, 1},
        ScreenCase{"tab_stops_every_8", 20, 2, "\tx\ty", "        x       y", 0, 17},
        ScreenCase{"tbc_then_hts", 10, 4, "\x1b[3g\x1b[1;4H\x1bH\r\tz", "   z", 0, 4},
        ScreenCase{"tab_without_stops_goes_to_last_column", 10, 4, "\x1b[3g\ty", "         y", 0, 9},
        ScreenCase{"cbt", 20, 2, "\x1b[1;15H\x1b[Zx", "        x", 0, 9},
        ScreenCase{"decsc_decrc_across_1049", 10, 4,
                   "ab\x1b"
                   "7\x1b[?1049hXY\x1b[?1049l\x1b"
                   "8c",
                   "abc", 0, 3},
        ScreenCase{"alt_screen_hides_primary", 10, 4, "ab\x1b[?1049hXY", "  XY", 0, 4},
        ScreenCase{"origin_mode_cup", 10, 4, "\x1b[2;3r\x1b[?6h\x1b[1;1HX\x1b[5;1HY", "|X|Y", 2, 1},
        ScreenCase{"rep_repeats_last_char", 10, 4, "ab\x1b[3b", "abbbb", 0, 5},
        ScreenCase{"so_si_graphics", 10, 4, "\x1b)0a\x0eqx\x0fq", "a\xe2\x94\x80\xe2\x94\x82q", 0, 4},
        ScreenCase{"dec_graphics_g0", 10, 4, "\x1b(0lqk\x1b(Bq", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90q", 0, 4},
        ScreenCase{"invalid_utf8_replaced", 10, 4,
                   "a\xff"
                   "b",
                   "a\xef\xbf\xbd"
                   "b",
                   0, 3},
        ScreenCase{"autowrap_off_overwrites_last", 10, 4, "\x1b[?7l0123456789AB", "012345678B", 0, 9},
        ScreenCase{"insert_mode", 10, 4, "abc\x1b[1;1H\x1b[4hX", "Xabc", 0, 1},
        ScreenCase{"bs_from_pending_wrap", 10, 4, "0123456789\x08X", "01234567X9", 0, 9},
        ScreenCase{"decaln", 3, 2, "\x1b#8", "EEE|EEE", 0, 0},
        ScreenCase{"cha_vpa", 10, 4, "\x1b[3Gx\x1b[2dy", "  x|   y", 1, 4},
        ScreenCase{"cnl_cpl", 10, 4, "ab\x1b[Ec\x1b[Fd", "db|c", 0, 1},
        ScreenCase{"cuu_clamps", 10, 4, "\x1b[5Ax", "x", 0, 1},
        ScreenCase{"cup_zero_is_one", 10, 4, "ab\x1b[0;0Hx", "xb", 0, 1},
        ScreenCase{"ris_clears", 10, 4,
                   "ab\x1b"
                   "c",
                   "", 0, 0},
        ScreenCase{"decstr_keeps_text", 10, 4, "\x1b[?7lab\x1b[!p", "ab", 0, 2},
        ScreenCase{"lf_vt_ff_all_feed", 10, 4,
                   "a\nb\x0b"
                   "c\x0c"
                   "d",
                   "a| b|  c|   d", 3, 4},
        ScreenCase{"scroll_up_su", 10, 4, "a\r\nb\r\nc\x1b[S", "b|c", 2, 1},
        ScreenCase{"scroll_down_sd", 10, 4, "a\r\nb\x1b[T", "|a|b", 1, 1},
        ScreenCase{"one_column_wide_char", 1, 2, "\xe4\xb8\xad", "\xe4\xb8\xad", 0, 0},
        ScreenCase{"dcs_payload_not_printed", 10, 4, "a\x1bP1$tx\x1b\\b", "ab", 0, 2},
        ScreenCase{"title_not_printed", 10, 4,
                   "a\x1b]0;title\x07"
                   "b",
                   "ab", 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// One SGR case: the sequence, plus the foreground, background and flags the printed cell must
// carry.
struct SgrCase {
    const char* name;
    std::string input;
    Color fg, bg;
    // The whole flag set is compared, so a case also fails if any extra flag gets set.
    uint16_t flags;
};

class Sgr : public ::testing::TestWithParam<SgrCase> {};

TEST_P(Sgr, CellAttributes) {
    const auto& c = GetParam();
    Emu e;
    // The appended 'x' takes on the attributes, and it lands in the first cell.
    e.feed(c.input + "x");
    Cell cell = e.cell(0, 0);
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.flags, c.flags);
}

// Malformed colour arguments consume their own parameters but leave the rest working. In
// 38;2;300;0;0;1 the out-of-range colour is dropped yet 1 still sets bold. In 38;9;1 an unknown
// kind skips two parameters, so 1 still reads as bold. Bold with 31 keeps named colour 1 rather
// than a bright one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sgr,
    ::testing::Values(SgrCase{"named", "\x1b[31;42m", Color::named(1), Color::named(2), 0},
                      SgrCase{"bright", "\x1b[97;101m", Color::named(15), Color::named(9), 0},
                      SgrCase{"defaults", "\x1b[31;42m\x1b[39;49m", default_fg, default_bg, 0},
                      SgrCase{"indexed", "\x1b[38;5;196;48;5;7m", Color::indexed(196), Color::indexed(7), 0},
                      SgrCase{"truecolor", "\x1b[38;2;1;2;3m", Color::rgb(1, 2, 3), default_bg, 0},
                      SgrCase{"colon_truecolor_with_space", "\x1b[38:2::1:2:3m", Color::rgb(1, 2, 3), default_bg, 0},
                      SgrCase{"colon_truecolor_without_space", "\x1b[48:2:1:2:3m", default_fg, Color::rgb(1, 2, 3), 0},
                      SgrCase{"colon_indexed", "\x1b[38:5:100m", Color::indexed(100), default_bg, 0},
                      SgrCase{"colon_then_more", "\x1b[38:5:100;1m", Color::indexed(100), default_bg, flag::bold},
                      SgrCase{"truncated_indexed", "\x1b[38;5m", default_fg, default_bg, 0},
                      SgrCase{"unknown_kind_skips_two", "\x1b[38;9;1m", default_fg, default_bg, flag::bold},
                      SgrCase{"out_of_range_rgb_keeps_rest", "\x1b[38;2;300;0;0;1m", default_fg, default_bg,
                              flag::bold},
                      SgrCase{"index_out_of_range", "\x1b[38;5;300;4m", default_fg, default_bg, flag::underline},
                      SgrCase{"underline_colour_ignored", "\x1b[58;2;1;2;3;1m", default_fg, default_bg, flag::bold},
                      SgrCase{"underline_kinds", "\x1b[4:3m", default_fg, default_bg, flag::undercurl},
                      SgrCase{"underline_off_by_kind", "\x1b[4m\x1b[4:0m", default_fg, default_bg, 0},
                      SgrCase{"double_underline", "\x1b[21m", default_fg, default_bg, flag::double_underline},
                      SgrCase{"flags", "\x1b[1;2;3;7;8;9m", default_fg, default_bg,
                              flag::bold | flag::dim | flag::italic | flag::inverse | flag::hidden | flag::strikeout},
                      SgrCase{"flags_off", "\x1b[1;2;3;4;7;8;9m\x1b[22;23;24;27;28;29m", default_fg, default_bg, 0},
                      SgrCase{"bold_does_not_brighten", "\x1b[1;31m", Color::named(1), default_bg, flag::bold},
                      SgrCase{"blink_and_overline_ignored", "\x1b[5;53m", default_fg, default_bg, 0},
                      SgrCase{"reset_empty", "\x1b[1;31m\x1b[m", default_fg, default_bg, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Erasing fills with the current background. EL from column 1 leaves column 0 at the default and
// gives columns 1 to 9 named colour 4, and ED 2 reaches the last cell.
TEST(Erase, UsesCurrentBackground) {
    Emu e;
    e.feed("abc\x1b[44m\x1b[1;2H\x1b[K");
    EXPECT_EQ(e.cell(0, 0).bg, default_bg);
    for (uint32_t c = 1; c < 10; ++c) EXPECT_EQ(e.cell(0, c).bg, Color::named(4)) << c;
    e.feed("\x1b[2J");
    EXPECT_EQ(e.cell(3, 9).bg, Color::named(4));
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
}

// Only the row cut by autowrap is flagged, with the flag on its last cell, column 4. Row 1 ended
// with CR LF, and row 2 was never filled.
TEST(Wrap, MarksOnlySoftWraps) {
    Emu e(5, 4);
    e.feed("abcdefg\r\nhi");
    EXPECT_TRUE(e.term.line_wrapped(0));
    EXPECT_FALSE(e.term.line_wrapped(1));
    EXPECT_FALSE(e.term.line_wrapped(2));
    EXPECT_TRUE(e.cell(0, 4).flags & flag::wrapline);
}

// With 'abcd' written at width 5, the wide character cannot fit in column 4. That cell becomes a
// leading spacer and the row counts as wrapped. The character takes cells 0 and 1 of the next row
// as wide and wide_spacer.
TEST(Wrap, WideCharacterLeavesLeadingSpacer) {
    Emu e(5, 3);
    e.feed("abcd\xe4\xb8\xad");
    EXPECT_TRUE(e.cell(0, 4).flags & flag::leading_spacer);
    EXPECT_TRUE(e.term.line_wrapped(0));
    EXPECT_TRUE(e.cell(1, 0).flags & flag::wide);
    EXPECT_TRUE(e.cell(1, 1).flags & flag::wide_spacer);
}

// After 20 lines each ending in CR LF, the 3-row screen holds line18, line19 and an empty cursor
// row. The capacity 5 history keeps line13 to line17 at lines -5 to -1.
TEST(History, LinesScrollIntoHistoryUpToCapacity) {
    Emu e(10, 3, 5);
    for (int i = 0; i < 20; ++i) e.feed("line" + std::to_string(i) + "\r\n");
    EXPECT_EQ(e.term.history_size(), 5u);
    EXPECT_EQ(e.row(-5), "line13");
    EXPECT_EQ(e.row(-1), "line17");
    EXPECT_EQ(e.row(0), "line18");
    // Lowering the capacity to 2 drops the oldest lines first, leaving line16 and line17.
    e.term.set_history_capacity(2);
    EXPECT_EQ(e.term.history_size(), 2u);
    EXPECT_EQ(e.row(-2), "line16");
}

// Lines scrolled off the alternate screen are never kept, and leaving it adds none of its rows.
TEST(History, AlternateScreenKeepsNone) {
    Emu e(10, 3, 50);
    e.feed("\x1b[?1049h");
    for (int i = 0; i < 10; ++i) e.feed("x\r\n");
    EXPECT_EQ(e.term.history_size(), 0u);
    e.feed("\x1b[?1049l");
    EXPECT_EQ(e.term.history_size(), 0u);
}

// Deleting lines with CSI M, and scrolling inside a region that starts below the top row, both
// discard the lines that leave.
TEST(History, DeletedLinesAndRegionsDoNotReachHistory) {
    Emu e(10, 4, 50);
    e.feed("a\r\nb\r\nc\r\nd\x1b[1;1H\x1b[2M");
    EXPECT_EQ(e.term.history_size(), 0u);
    e.feed("\x1b[2;4r\x1b[4;1H\n\n");
    EXPECT_EQ(e.term.history_size(), 0u);
}

// ED 3 empties the history, resets the scrolled-back view to offset 0, and removes a selection
// that began in history line -1. The screen 'c|d' is left untouched.
TEST(History, ClearHistoryAndEd3) {
    Emu e(10, 2, 50);
    e.feed("a\r\nb\r\nc\r\nd");
    EXPECT_EQ(e.term.history_size(), 2u);
    e.term.scroll_display(1);
    e.term.start_selection(SelectionKind::Simple, {-1, 0}, Side::Left);
    e.feed("\x1b[3J");
    EXPECT_EQ(e.term.history_size(), 0u);
    EXPECT_EQ(e.term.display_offset(), 0u);
    EXPECT_FALSE(e.term.has_selection_object());
    EXPECT_EQ(e.screen(), "c|d");
}

// Scrolling back is capped at the history size 5. While scrolled back, a new history line raises
// the offset by one so the same text stays in view. scroll_to_point moves only when the target is
// out of view: line -6 needs offset 6, -5 is then already shown, and a screen line returns to 0.
TEST(Display, ScrollingClampsAndFollowsNewOutput) {
    Emu e(10, 2, 50);
    for (int i = 0; i < 6; ++i) e.feed(std::to_string(i) + "\r\n");
    // History: 0 1 2 3 4; screen: 5, empty.
    e.term.scroll_display(100);
    EXPECT_EQ(e.term.display_offset(), 5u);
    e.term.scroll_display(-2);
    EXPECT_EQ(e.term.display_offset(), 3u);
    e.feed("x\r\n");  // a line enters the history: the viewed text stays still
    EXPECT_EQ(e.term.display_offset(), 4u);
    e.term.scroll_to_bottom();
    EXPECT_EQ(e.term.display_offset(), 0u);
    e.term.scroll_to_point({-6, 0});
    EXPECT_EQ(e.term.display_offset(), 6u);
    e.term.scroll_to_point({-5, 0});  // already visible
    EXPECT_EQ(e.term.display_offset(), 6u);
    e.term.scroll_to_point({1, 0});
    EXPECT_EQ(e.term.display_offset(), 0u);
}

TEST(Modes, SetAndReset) {
    Emu e;
    // m is a reference, so each check reads the state left by the sequences fed so far.
    const auto& m = e.term.modes();
    EXPECT_TRUE(m.show_cursor);
    EXPECT_TRUE(m.alt_scroll);
    EXPECT_TRUE(m.autowrap);
    e.feed("\x1b[?1h\x1b[?2004h\x1b[?1000h\x1b[?1006h\x1b[?25l\x1b[?1007l\x1b[?1049h");
    EXPECT_TRUE(m.app_cursor);
    EXPECT_TRUE(m.bracketed_paste);
    EXPECT_TRUE(m.mouse_click);
    EXPECT_TRUE(m.sgr_mouse);
    EXPECT_TRUE(m.mouse_reporting());
    EXPECT_FALSE(m.show_cursor);
    EXPECT_FALSE(m.alt_scroll);
    EXPECT_TRUE(m.alt_screen);
    e.feed("\x1b[?1002h");
    // Setting 1002 turns on mouse_drag and also clears the mouse_click mode that 1000 set.
    EXPECT_FALSE(m.mouse_click);
    EXPECT_TRUE(m.mouse_drag);
    e.feed("\x1b[?1002l\x1b[?1049l\x1b[?1l");
    EXPECT_FALSE(m.mouse_reporting());
    EXPECT_FALSE(m.alt_screen);
    EXPECT_FALSE(m.app_cursor);
    e.feed("\x1b=");
    EXPECT_TRUE(m.app_keypad);
    // Keyboard-protocol and modifier requests change nothing.
    TerminalModes before = m;
    e.feed("\x1b[>4;2m\x1b[>1u\x1b[<u\x1b[=1;1u\x1b[?u\x1b[?69h");
    // The copy taken before is compared whole, so a stray change to any field fails.
    EXPECT_EQ(m, before);
}

TEST(CursorShape, DecscusrAndDefault) {
    Emu e;
    // The configured default is Bar with true. DECSCUSR 1 to 6 pick block, underline or bar, with
    // true for odd values and false for even ones. 0 returns to the configured default rather than
    // a fixed style.
    e.term.set_default_cursor({CursorStyle::Bar, true});
    EXPECT_EQ(e.term.cursor_appearance(), (CursorAppearance{CursorStyle::Bar, true}));
    const std::pair<const char*, CursorAppearance> table[] = {
        {"\x1b[1 q", {CursorStyle::Block, true}},     {"\x1b[2 q", {CursorStyle::Block, false}},
        {"\x1b[3 q", {CursorStyle::Underline, true}}, {"\x1b[4 q", {CursorStyle::Underline, false}},
        {"\x1b[5 q", {CursorStyle::Bar, true}},       {"\x1b[6 q", {CursorStyle::Bar, false}},
        {"\x1b[0 q", {CursorStyle::Bar, true}},
    };
    for (auto [seq, cursor] : table) {
        e.feed(seq);
        // seq + 1 skips the ESC byte, so the message shows the readable rest of the sequence.
        EXPECT_EQ(e.term.cursor_appearance(), cursor) << seq + 1;
    }
}

// take_damage returns the changed rows and clears them. The first call empties what setup left,
// writing on row 3 marks only index 2, and the next call no longer reports it. A line feed on the
// bottom row scrolls and is reported as full damage.
TEST(Damage, ReportsChangedRows) {
    Emu e(10, 4);
    e.term.take_damage();
    e.feed("\x1b[3;1Hx");
    auto d = e.term.take_damage();
    EXPECT_FALSE(d.full);
    EXPECT_TRUE(d.rows[2]);
    EXPECT_FALSE(d.rows[0]);
    EXPECT_FALSE(e.term.take_damage().rows[2]);
    e.feed("\x1b[4;1H\n");
    EXPECT_TRUE(e.term.take_damage().full);
}

}  // namespace
}  // namespace korvix::vt
