// How a window's body tiles its workspace's terminals: cells from the layout tree.
#include <gtest/gtest.h>

#include "ui/window_body.h"

namespace korvix::uitest {
namespace {

// One layout to check: a mode, a pane count, an optional split ratio, and the rectangle expected
// for each pane.
struct TileCase {
    LayoutMode mode;
    unsigned panes;
    std::optional<double> split;
    std::vector<QRect> cells;  // by pane index
};

TEST(WindowBodyTiles, CellsTileTheAreaWithOnePixelGaps) {
    // The odd sizes leave an even 1000 by 600 once the one-pixel gap is taken. Two columns get 500
    // each, the second starting at 501. A 0.25 row split gives heights 150 and 450, the second
    // starting at 151.
    const QRect area(0, 0, 1001, 601);
    const TileCase cases[] = {
        {LayoutMode::Auto, 1, std::nullopt, {QRect(0, 0, 1001, 601)}},
        {LayoutMode::Columns, 2, std::nullopt, {QRect(0, 0, 500, 601), QRect(501, 0, 500, 601)}},
        {LayoutMode::Rows, 2, 0.25, {QRect(0, 0, 1001, 150), QRect(0, 151, 1001, 450)}},
        {LayoutMode::MainLeft, 3, std::nullopt,
         {QRect(0, 0, 600, 601), QRect(601, 0, 400, 300), QRect(601, 301, 400, 300)}},
        {LayoutMode::Quarters, 3, std::nullopt,
         {QRect(0, 0, 500, 300), QRect(501, 0, 500, 300), QRect(0, 301, 500, 300)}},
    };
    for (const TileCase& c : cases) {
        const auto cells = split_cells(build_split_tree(c.mode, c.panes, c.split), area, 1);
        ASSERT_EQ(cells.size(), c.cells.size()) << layout_mode_name(c.mode);
        for (const auto& [index, rect] : cells) {
            // Checked first, so an index outside the expected list fails the test instead of
            // reading past c.cells.
            ASSERT_LT(index, c.cells.size());
            EXPECT_EQ(rect, c.cells[index]) << layout_mode_name(c.mode) << " pane " << index;
        }
    }
}

}  // namespace
}  // namespace korvix::uitest
