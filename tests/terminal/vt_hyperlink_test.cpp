// OSC 8 hyperlinks on cells and the bounded link table.
#include <gtest/gtest.h>

#include "vt_test_util.h"

namespace korvix::vt {
namespace {

using testing::Emu;

TEST(Hyperlink, TagsWrittenCells) {
    Emu e(20, 3);
    e.feed("a\x1b]8;id=x;https://ex.am/p\x1b\\link\x1b]8;;\x1b\\b");
    EXPECT_EQ(e.term.hyperlink_at({0, 0}), std::nullopt);
    EXPECT_EQ(e.term.hyperlink_at({0, 1}), "https://ex.am/p");
    EXPECT_EQ(e.term.hyperlink_at({0, 4}), "https://ex.am/p");
    EXPECT_EQ(e.term.hyperlink_at({0, 5}), std::nullopt);
    EXPECT_TRUE(e.term.cell_has_hyperlink(0, 2, "https://ex.am/p"));
    EXPECT_FALSE(e.term.cell_has_hyperlink(0, 2, "https://ex.am/q"));
    const Hyperlink* l = e.term.hyperlink(e.cell(0, 1).link);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->id, "x");
}

TEST(Hyperlink, SurvivesHistoryAndWrapping) {
    Emu e(5, 2, 10);
    e.feed(
        "\x1b]8;;http://a.b\x07"
        "abcdefg\x1b]8;;\x07\r\n\r\n\r\n");
    EXPECT_EQ(e.term.hyperlink_at({-3, 0}), "http://a.b");
    EXPECT_EQ(e.term.hyperlink_at({-2, 1}), "http://a.b");
    EXPECT_TRUE(e.term.line_wrapped(-3));
}

TEST(Hyperlink, OverlongOrInvalidUriIsNotALink) {
    Emu e(10, 2);
    e.feed("\x1b]8;;" + std::string(hyperlink_uri_max + 1, 'u') + "\x07x");
    EXPECT_EQ(e.term.hyperlink_at({0, 0}), std::nullopt);
    e.feed("\x1b]8;;http://\xff\x07y");
    EXPECT_EQ(e.term.hyperlink_at({0, 1}), std::nullopt);
}

TEST(Hyperlink, TableDropsLinksNoCellUses) {
    Emu e(20, 2, 5);
    for (int i = 0; i < 20000; ++i) e.feed("\x1b]8;;https://x/" + std::to_string(i) + "\x07L\x1b]8;;\x07\r\n");
    // Only the links still on screen or in the 5 history lines can be alive, plus slack
    // since the last collection.
    EXPECT_LT(e.term.hyperlink_count(), 2100u);
    EXPECT_EQ(e.term.hyperlink_at({-5, 0}), "https://x/19994");
    EXPECT_EQ(e.term.hyperlink_at({0, 0}), "https://x/19999");
}

// Line i reads "L<i>" and links to https://x/<i>: every id that is still shown or kept must
// still name its own link, however often ids were collected and reused.
std::string numbered_link_line(int i) {
    const std::string n = std::to_string(i);
    return "\x1b]8;;https://x/" + n + "\x07L" + n + "\x1b]8;;\x07\r\n";
}

void expect_lines_keep_their_links(const Emu& e) {
    for (int32_t line = e.term.topmost_line(); line <= e.term.bottommost_line(); ++line) {
        const std::string text = e.row(line);
        if (text.empty()) continue;
        ASSERT_EQ(text[0], 'L') << line;
        const auto uri = e.term.hyperlink_at({line, 0});
        ASSERT_TRUE(uri) << text;
        ASSERT_EQ(*uri, "https://x/" + text.substr(1)) << line;
    }
}

TEST(Hyperlink, ReusedIdsNeverNameALinkStillInUse) {
    Emu e(20, 4, 3000);
    int n = 0;
    for (int round = 0; round < 8; ++round) {
        for (int k = 0; k < 1500; ++k) e.feed(numbered_link_line(n++));
        // The history is rebuilt by a reflow, cut by a smaller capacity, and rows move between
        // the screen and the history as the height changes.
        if (round == 2) e.term.resize(13, 4);
        if (round == 3) e.term.set_history_capacity(2000);
        if (round == 4) e.term.resize(13, 9);
        if (round == 5) e.term.resize(20, 3);
        if (round == 6) e.term.clear_history();
        ASSERT_EQ(e.term.check_invariants(), std::nullopt) << round;
        expect_lines_keep_their_links(e);
    }
    EXPECT_EQ(e.term.hyperlink_at({e.term.bottommost_line() - 1, 0}), "https://x/" + std::to_string(n - 1));
    // The table stays near what the largest history held, not what was ever written.
    EXPECT_LE(e.term.hyperlink_count(), 2 * (3000 + 4) + link_collect_interval);
}

TEST(Hyperlink, FullTableLinksNewOutputAgainOnceOldRowsLeave) {
    // More lines of history than there are ids: the table fills with links still in use, the
    // text that cannot get an id stays plain, and new output is linked again once old rows go.
    Emu e(12, 2, 66000);
    int n = 0;
    while (n < 65535 + 100) e.feed(numbered_link_line(n++));
    EXPECT_EQ(e.term.hyperlink_count(), 65535u);
    EXPECT_EQ(e.term.hyperlink_at({-1, 0}), std::nullopt);  // no id left for it
    while (n < 68000) e.feed(numbered_link_line(n++));
    EXPECT_EQ(e.term.hyperlink_at({0, 0}), "https://x/67999");
    // Line 0 holds number 67999: the oldest kept line still has its link, the one written while
    // the table was full has none.
    EXPECT_EQ(e.row(1999 - 67999), "L1999");
    EXPECT_EQ(e.term.hyperlink_at({1999 - 67999, 0}), "https://x/1999");
    EXPECT_EQ(e.row(65600 - 67999), "L65600");
    EXPECT_EQ(e.term.hyperlink_at({65600 - 67999, 0}), std::nullopt);
    EXPECT_EQ(e.term.check_invariants(), std::nullopt);
}

TEST(Hyperlink, ClipboardPayloadBounds) {
    Emu e;
    e.feed("\x1b]52;c;" + std::string(Parser::osc_max + 4, 'Q') + "\x07");
    e.feed("\x1b]52;c;!!notbase64\x07");
    EXPECT_TRUE(e.rec.events.empty());
}

}  // namespace
}  // namespace korvix::vt
