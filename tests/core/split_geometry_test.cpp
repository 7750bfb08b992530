/*
 * Checks the pixel geometry that layout_split_tree gives for trees from build_split_tree, and the
 * ratio that split_ratio_at reads from a pointer over a divider. Each test builds a tree from a
 * layout mode, a pane count and an optional stored ratio, and lays it out in an area. It then
 * compares the cells, open slots and divider with exact rectangles, with tiling rules or with the
 * stored ratio. The expected values assume a 1 px gap between siblings and an 8 px handle centred
 * on the gap of a two-child split.
 */
#include "viewmodel/split_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace korvix;

namespace {

// Plain integer rectangle that keeps the expected values short; expect_rects turns each into a
// PxRect before comparing.
struct Box {
    int x, y, w, h;
};

// Compares (index, rectangle) pairs position by position, so the order the layout emits them
// matters as much as their values; the size assertion stops the loop from indexing past the
// shorter list.
void expect_rects(const std::vector<std::pair<unsigned, PxRect>>& got,
                  const std::vector<std::pair<unsigned, Box>>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const auto& [gi, g] = got[i];
        const auto& [wi, w] = want[i];
        EXPECT_EQ(gi, wi) << what << " #" << i;
        EXPECT_EQ(g, (PxRect{w.x, w.y, w.w, w.h}))
            << what << " #" << i << ": " << g.x << "," << g.y << " " << g.width << "x" << g.height;
    }
}

// One table row; a missing split means the mode's default ratio, and a missing handle means the
// layout must produce no divider.
struct GeometryCase {
    const char* name;
    LayoutMode mode;
    unsigned panes;
    std::optional<double> split;
    PxRect area;
    std::vector<std::pair<unsigned, Box>> leaves;
    std::vector<std::pair<unsigned, Box>> open_slots;
    std::optional<Box> handle;  // the divider's grab area
};

// Exact pixels for the shapes the panes area draws.
TEST(SplitGeometry, PlacesCellsSlotsAndTheDividerOnTheGap) {
    // Two columns in 1001 px leave 1000 after the gap, so 500 and 500 with the second cell at 501
    // and the handle from 496 around the gap at 500. Three columns in 100 px leave 98; the
    // cumulative edges 32.67 and 65.33 round to 33 and 65, giving widths 33, 32, 33. In main-right
    // at 0.7, the rest gets 0.3 of 999, which is 300 px, and the main pane gets 699 from 301.
    const std::vector<GeometryCase> cases = {
        {"one pane fills the area", LayoutMode::Auto, 1, {}, {0, 0, 640, 480}, {{0, {0, 0, 640, 480}}}, {}, {}},
        {"two columns split 1 px apart at the ratio",
         LayoutMode::Columns,
         2,
         {},
         {0, 0, 1001, 400},
         {{0, {0, 0, 500, 400}}, {1, {501, 0, 500, 400}}},
         {},
         Box{496, 0, 8, 400}},
        {"two rows at 0.75",
         LayoutMode::Rows,
         2,
         0.75,
         {10, 20, 300, 401},
         {{0, {10, 20, 300, 300}}, {1, {10, 321, 300, 100}}},
         {},
         Box{10, 316, 300, 8}},
        {"three columns: equal shares rounded cumulatively, no divider",
         LayoutMode::Columns,
         3,
         {},
         {0, 0, 100, 50},
         {{0, {0, 0, 33, 50}}, {1, {34, 0, 32, 50}}, {2, {67, 0, 33, 50}}},
         {},
         {}},
        {"main-right keeps the main pane second with its share",
         LayoutMode::MainRight,
         3,
         0.7,
         {0, 0, 1000, 600},
         {{1, {0, 0, 300, 300}}, {2, {0, 301, 300, 299}}, {0, {301, 0, 699, 600}}},
         {},
         Box{296, 0, 8, 600}},
        {"main-top: the rest side by side below",
         LayoutMode::MainTop,
         3,
         {},
         {0, 0, 801, 501},
         {{0, {0, 0, 801, 300}}, {1, {0, 301, 400, 200}}, {2, {401, 301, 400, 200}}},
         {},
         Box{0, 296, 801, 8}},
        {"quarters with two panes: two slots numbered in reading order",
         LayoutMode::Quarters,
         2,
         {},
         {0, 0, 201, 101},
         {{0, {0, 0, 100, 50}}, {1, {101, 0, 100, 50}}},
         {{1, {0, 51, 100, 50}}, {2, {101, 51, 100, 50}}},
         {}},
        {"grid of five: the last pane takes the rest of its row",
         LayoutMode::Grid,
         5,
         {},
         {0, 0, 302, 201},
         {{0, {0, 0, 100, 100}},
          {1, {101, 0, 100, 100}},
          {2, {202, 0, 100, 100}},
          {3, {0, 101, 100, 100}},
          {4, {101, 101, 201, 100}}},
         {},
         {}},
        {"an area too small for its gaps gives empty cells, never negative ones",
         LayoutMode::Columns,
         4,
         {},
         {0, 0, 2, 10},
         {{0, {0, 0, 0, 10}}, {1, {1, 0, 0, 10}}, {2, {2, 0, 0, 10}}, {3, {2, 0, 0, 10}}},
         {},
         {}},
    };
    // The divider's split must equal the whole area because in each case it belongs to the root
    // split.
    for (const GeometryCase& c : cases) {
        const SplitGeometry g = layout_split_tree(build_split_tree(c.mode, c.panes, c.split), c.area);
        expect_rects(g.leaves, c.leaves, c.name);
        expect_rects(g.open_slots, c.open_slots, c.name);
        ASSERT_EQ(g.divider.has_value(), c.handle.has_value()) << c.name;
        if (c.handle) {
            EXPECT_EQ(g.divider->handle, (PxRect{c.handle->x, c.handle->y, c.handle->w, c.handle->h})) << c.name;
            EXPECT_EQ(g.divider->split, c.area) << c.name;
        }
    }
}

// The tilings the window showed before it had pane headers, cell by pane index.
TEST(SplitGeometry, LeavesByPaneIndex) {
    struct Case {
        LayoutMode mode;
        unsigned panes;
        std::optional<double> split;
        std::vector<PxRect> cells;
    };
    // The odd sizes leave 1000 by 600 after one gap; for example, main-left at its default 0.6
    // gives 600 px, and the rest gets 400 from 601, stacked 300 and 300.
    const PxRect area{0, 0, 1001, 601};
    const Case cases[] = {
        {LayoutMode::Auto, 1, std::nullopt, {{0, 0, 1001, 601}}},
        {LayoutMode::Columns, 2, std::nullopt, {{0, 0, 500, 601}, {501, 0, 500, 601}}},
        {LayoutMode::Rows, 2, 0.25, {{0, 0, 1001, 150}, {0, 151, 1001, 450}}},
        {LayoutMode::MainLeft, 3, std::nullopt, {{0, 0, 600, 601}, {601, 0, 400, 300}, {601, 301, 400, 300}}},
        {LayoutMode::Quarters, 3, std::nullopt, {{0, 0, 500, 300}, {501, 0, 500, 300}, {0, 301, 500, 300}}},
    };
    for (const Case& c : cases) {
        const SplitGeometry g = layout_split_tree(build_split_tree(c.mode, c.panes, c.split), area);
        ASSERT_EQ(g.leaves.size(), c.cells.size()) << layout_mode_name(c.mode);
        // Cells are looked up by pane index rather than by emission order; the bound check keeps
        // the lookup inside cells.
        for (const auto& [index, rect] : g.leaves) {
            ASSERT_LT(index, c.cells.size());
            EXPECT_EQ(rect, c.cells[index]) << layout_mode_name(c.mode) << " pane " << index;
        }
    }
}

// Whatever the mode, pane count and size: every cell and slot lies inside the area, none
// overlaps another, every pane appears once, and the divider's line covers the gap it sits on.
TEST(SplitGeometry, CellsTileTheAreaForEveryModeCountAndSize) {
    // The areas include an offset origin and a tiny 7x5 one, and n starts at 0 so a layout with no
    // panes is covered too.
    const std::vector<PxRect> areas = {{0, 0, 640, 381}, {0, 0, 333, 217}, {5, 7, 97, 61}, {0, 0, 7, 5}};
    const std::vector<std::optional<double>> splits = {std::nullopt, 0.2, 0.37, 0.8};
    for (int m = 0; m < kLayoutModeCount; ++m)
        for (unsigned n = 0; n <= 10; ++n)
            for (const PxRect& area : areas)
                for (const auto& split : splits) {
                    const auto mode = static_cast<LayoutMode>(m);
                    const SplitGeometry g = layout_split_tree(build_split_tree(mode, n, split), area);
                    const std::string what = std::string(layout_mode_name(mode)) + " n=" + std::to_string(n) + " " +
                                             std::to_string(area.width) + "x" + std::to_string(area.height);
                    // One counter per pixel relative to the area's origin; a count above one means
                    // two rectangles overlap.
                    std::vector<int> cover(static_cast<size_t>(area.width * area.height), 0);
                    // At least one entry, because even zero panes lay out pane 0.
                    std::vector<int> seen(std::max(1u, n), 0);
                    // A failed ASSERT returns only from this lambda, so the bounds checks also
                    // keep the pixel loop from writing outside cover.
                    auto mark = [&](const PxRect& r) {
                        ASSERT_GE(r.width, 0) << what;
                        ASSERT_GE(r.height, 0) << what;
                        ASSERT_GE(r.x, area.x) << what;
                        ASSERT_GE(r.y, area.y) << what;
                        ASSERT_LE(r.right(), area.right()) << what;
                        ASSERT_LE(r.bottom(), area.bottom()) << what;
                        for (int y = r.y; y < r.bottom(); ++y)
                            for (int x = r.x; x < r.right(); ++x)
                                ASSERT_EQ(++cover[static_cast<size_t>((y - area.y) * area.width + (x - area.x))], 1)
                                    << what << " overlap at " << x << "," << y;
                    };
                    for (const auto& [i, r] : g.leaves) {
                        mark(r);
                        ASSERT_LT(i, std::max(1u, n)) << what;
                        ++seen[i];
                    }
                    for (const auto& [k, r] : g.open_slots) mark(r);
                    // Zero would mean a pane was dropped and two would mean it was placed twice.
                    for (unsigned i = 0; i < std::max(1u, n); ++i) EXPECT_EQ(seen[i], 1) << what << " pane " << i;
                    // This runs only for areas over 20 px each way. It probes the line's second
                    // column at mid-height for side-by-side children, or the line's second row at
                    // mid-width for stacked ones. That pixel must belong to no cell or slot.
                    if (g.divider && area.width > 20 && area.height > 20) {
                        // The gap pixel after the first child lies under the 2 px line.
                        const PxRect& line = g.divider->line;
                        const int gx = g.divider->vertical ? area.x + area.width / 2 : line.x + 1;
                        const int gy = g.divider->vertical ? line.y + 1 : area.y + area.height / 2;
                        EXPECT_EQ(cover[static_cast<size_t>((gy - area.y) * area.width + (gx - area.x))], 0) << what;
                    }
                }
}

// The divider sits where the state's ratio puts the main pane's edge, within a pixel.
TEST(SplitGeometry, DividerFollowsTheStoredRatio) {
    const PxRect area{0, 0, 1200, 800};
    struct Case {
        LayoutMode mode;
        unsigned panes;
        double split;
        double expected_fraction;  // of the width or height, from the near edge
    };
    // Main-right stores 0.7 as the main pane's share, but the main pane sits on the far side, so
    // its edge is at 0.3 from the near edge. Auto with three panes builds a main split.
    for (const Case& c : std::vector<Case>{{LayoutMode::Columns, 2, 0.3, 0.3},
                                           {LayoutMode::Rows, 2, 0.65, 0.65},
                                           {LayoutMode::MainLeft, 4, 0.7, 0.7},
                                           {LayoutMode::MainRight, 3, 0.7, 0.3},
                                           {LayoutMode::MainTop, 3, 0.25, 0.25},
                                           {LayoutMode::Auto, 3, 0.55, 0.55}}) {
        const SplitGeometry g = layout_split_tree(build_split_tree(c.mode, c.panes, c.split), area);
        ASSERT_TRUE(g.divider) << layout_mode_name(c.mode);
        const double length = g.divider->vertical ? area.height : area.width;
        // The 8 px handle puts the gap at its start plus 4; for columns at 0.3, 1199 × 0.3 = 359.7
        // rounds to 360, the handle starts at 356, and the centre of 360 equals 0.3 × 1200.
        const double centre = g.divider->vertical ? g.divider->handle.y + 4.0 : g.divider->handle.x + 4.0;
        EXPECT_NEAR(centre, c.expected_fraction * length, 1.0) << layout_mode_name(c.mode);
    }
}

TEST(SplitGeometry, NonFiniteOrNegativeWeightsCountAsNothing) {
    // Builds a side-by-side split directly, so weights that build_split_tree would never produce
    // can reach the layout.
    SplitNode tree = SplitNode::make_split({{std::numeric_limits<float>::quiet_NaN(), SplitNode::make_leaf(0)},
                                            {-3.0f, SplitNode::make_leaf(1)},
                                            {2.0f, SplitNode::make_leaf(2)}},
                                           false);
    // 102 px less two gaps leaves 100; NaN and −3 count as zero, so leaf 2 takes all 100 px while
    // the empty cells sit at 0 and 1, each followed by its gap.
    const SplitGeometry g = layout_split_tree(tree, {0, 0, 102, 10});
    expect_rects(g.leaves, {{0, {0, 0, 0, 10}}, {1, {1, 0, 0, 10}}, {2, {2, 0, 100, 10}}}, "weights");
    // All weights zero: equal shares.
    tree.children[2].weight = 0.0f;
    expect_rects(layout_split_tree(tree, {0, 0, 32, 10}).leaves,
                 {{0, {0, 0, 10, 10}}, {1, {11, 0, 10, 10}}, {2, {22, 0, 10, 10}}}, "all zero");
}

// The move rule of a divider drag: the pointer's share of the split, measured from the main
// child's edge, clamped to [0.2, 0.8]; nothing when the split has no length.
TEST(SplitGeometry, RatioFromThePointer) {
    // Each variant changes one field of side: the main child placed second, stacked children, or a
    // split with no width.
    DividerGeometry side;
    side.split = {100, 50, 1000, 400};
    DividerGeometry far_main = side;
    far_main.main = 1;
    DividerGeometry stacked = side;
    stacked.vertical = true;
    DividerGeometry flat = side;
    flat.split.width = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const DividerGeometry* divider;
        double x, y;
        std::optional<double> ratio;
    };
    // For example, (850 − 100) / 1000 = 0.75, and 1000 gives 0.9, clamped to 0.8. With the main
    // child second, the measure starts at the far edge 1100, so (1100 − 400) / 1000 = 0.7. Stacked
    // uses y, giving (150 − 50) / 400 = 0.25.
    for (const Case& c : std::vector<Case>{
             {"three quarters across", &side, 850, 0, 0.75},
             {"past 80 %", &side, 1000, 0, 0.8},
             {"left of the split", &side, -500, 0, 0.2},
             {"main child second: measured from the far edge", &far_main, 400, 0, 0.7},
             {"stacked: the pointer's height counts", &stacked, 0, 150, 0.25},
             {"a split without width", &flat, 100, 0, std::nullopt},
             {"a pointer that is not a number", &side, nan, 0, std::nullopt},
             {"an infinite pointer", &side, inf, 0, std::nullopt},
         }) {
        const auto r = split_ratio_at(*c.divider, c.x, c.y);
        ASSERT_EQ(r.has_value(), c.ratio.has_value()) << c.name;
        if (r) {
            EXPECT_DOUBLE_EQ(*r, *c.ratio) << c.name;
        }
    }
}

}  // namespace
