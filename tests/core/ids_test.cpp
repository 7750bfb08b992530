/*
 * Checks workspace and pane ids: format_id writes a prefix and two numbers in lowercase hex
 * without zero fill, random_id gives distinct ids of that form, and Workspace::make starts an
 * empty workspace on the given window.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/workspace.h"

using namespace korvix;

TEST(Ids, HexWithoutZeroFill) {
    EXPECT_EQ(format_id("w", 0x0000ab12, 0x000f), "wab12f");
    EXPECT_EQ(format_id("p", 0, 0), "p00");
    // The largest values give 8 + 4 hex digits after the prefix.
    EXPECT_EQ(format_id("w", 0xffffffff, 0xffff), "wffffffffffff");
}

TEST(Ids, RandomIdsHaveTheFormAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = random_id("p");
        // 3 and 13 are the lengths format_id gives for (0, 0) and for the largest values, prefix
        // included.
        ASSERT_GE(id.size(), 3u);
        ASSERT_LE(id.size(), 13u);
        ASSERT_EQ(id[0], 'p');
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Ids, NewWorkspaceIsEmptyOnItsWindow) {
    const Workspace w = Workspace::make("Workspace 1", "w2");
    EXPECT_EQ(w.id[0], 'w');
    EXPECT_EQ(w.windowId, "w2");
    EXPECT_EQ(w.layout, LayoutMode::Auto);
    EXPECT_FALSE(w.parked || w.split || w.activePaneId || !w.panes.empty() || !w.folder.empty());
    EXPECT_EQ(Workspace{}.windowId, default_window_id());
}
