// OSC 8 hyperlinks on cells and the bounded link table.
#include <gtest/gtest.h>

#include "tests/terminal/vt_test_util.h"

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
    e.feed("\x1b]8;;http://a.b\x07" "abcdefg\x1b]8;;\x07\r\n\r\n\r\n");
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

TEST(Hyperlink, ClipboardPayloadBounds) {
    Emu e;
    e.feed("\x1b]52;c;" + std::string(Parser::osc_max + 4, 'Q') + "\x07");
    e.feed("\x1b]52;c;!!notbase64\x07");
    EXPECT_TRUE(e.rec.events.empty());
}

}  // namespace
}  // namespace korvix::vt
