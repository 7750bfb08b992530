/*
 * Builds the tiling tree for a layout mode, a pane count and an optional divider ratio, out of
 * pane leaves, empty cells and weighted splits. build_split_tree first turns Quarters past four
 * panes and Auto into a concrete mode and clamps the ratio. It then hands off to one helper per
 * shape: equal_run for even runs, grid for rows of two or three cells, quarters for a fixed
 * two-by-two, and main_layout for a main pane beside the rest. Each call builds a new tree from
 * its arguments alone.
 */
#include "layout/split_tree.h"

#include <algorithm>

namespace korvix {

SplitNode SplitNode::make_leaf(unsigned index) {
    SplitNode n;
    n.kind = Kind::Leaf;
    n.leaf = index;
    return n;
}

SplitNode SplitNode::make_empty() {
    SplitNode n;
    n.kind = Kind::Empty;
    return n;
}

SplitNode SplitNode::make_split(std::vector<SplitChild> children, bool vertical, float ratio, uint8_t main) {
    SplitNode n;
    n.kind = Kind::Split;
    n.children = std::move(children);
    n.vertical = vertical;
    n.ratio = ratio;
    n.main = main;
    return n;
}

// Ratio counts only for splits with a main child. Splits from equal_run and grid keep the default
// ratio with kNoMain, so their ratio never tells two trees apart. Children compare weight and node
// through SplitChild's defaulted equality.
bool SplitNode::operator==(const SplitNode& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Leaf: return leaf == o.leaf;
        case Kind::Empty: return true;
        case Kind::Split:
            return children == o.children && main == o.main && vertical == o.vertical &&
                   (main == kNoMain || ratio == o.ratio);
    }
    return false;
}

namespace {

// Panes first..last-1 as equal cells (or the one leaf when there is one).
SplitNode equal_run(unsigned first, unsigned last, bool vertical) {
    // Callers pass last > first. A run of one pane is a bare leaf, so main_layout with two panes
    // gets leaf 1 as its rest.
    if (last - first == 1) return SplitNode::make_leaf(first);
    std::vector<SplitChild> kids;
    for (unsigned i = first; i < last; ++i) kids.push_back({1.0f, SplitNode::make_leaf(i)});
    return SplitNode::make_split(std::move(kids), vertical);
}

SplitNode grid(unsigned n) {
    // Three columns from five panes up, two below, and the row count rounds up: 5 panes give 3 by
    // 2, and 7 give 3 by 3 with pane 6 alone as a full-width leaf.
    const unsigned cols = n >= 5 ? 3 : 2;
    const unsigned rows = (n + cols - 1) / cols;
    std::vector<SplitChild> row_nodes;
    for (unsigned r = 0; r < rows; ++r) {
        const unsigned first = r * cols, last = std::min((r + 1) * cols, n);
        const unsigned cells = last - first;
        if (cells == 1) {
            row_nodes.push_back({1.0f, SplitNode::make_leaf(first)});
            continue;
        }
        std::vector<SplitChild> kids;
        for (unsigned i = first; i < last; ++i) kids.push_back({1.0f, SplitNode::make_leaf(i)});
        // A short last row keeps the cell width of full rows; its last pane takes the rest.
        if (cells < cols) kids.back().weight = static_cast<float>(cols - cells + 1);
        // With 5 panes the second row holds panes 3 and 4 with weights 1 and 2, so pane 3 matches
        // a full row's cell and pane 4 spans two.
        row_nodes.push_back({1.0f, SplitNode::make_split(std::move(kids), false)});
    }
    if (row_nodes.size() == 1) return std::move(row_nodes.front().node);
    return SplitNode::make_split(std::move(row_nodes), true);
}

SplitNode quarters(unsigned n) {
    // Pane 0 is a leaf even for zero panes, and cells past the count are empty: two panes fill the
    // top row and leave the bottom row empty.
    auto cell = [n](unsigned i) { return i == 0 || i < n ? SplitNode::make_leaf(i) : SplitNode::make_empty(); };
    std::vector<SplitChild> top{{1.0f, cell(0)}, {1.0f, cell(1)}};
    std::vector<SplitChild> bottom{{1.0f, cell(2)}, {1.0f, cell(3)}};
    std::vector<SplitChild> rows{{1.0f, SplitNode::make_split(std::move(top), false)},
                                 {1.0f, SplitNode::make_split(std::move(bottom), false)}};
    return SplitNode::make_split(std::move(rows), true);
}

float default_ratio(LayoutMode mode) {
    const bool main = mode == LayoutMode::MainLeft || mode == LayoutMode::MainRight || mode == LayoutMode::MainTop;
    return main ? 0.6f : 0.5f;
}

SplitNode main_layout(LayoutMode mode, unsigned n, float t) {
    const bool rest_vertical = mode != LayoutMode::MainTop;
    SplitNode rest = equal_run(1, n, rest_vertical);
    if (mode == LayoutMode::MainRight) {
        // MainRight lists the rest first, so ratio, the first child's share, is 1 - t and the main
        // child is index 1. With t = 0.6 the rest gets 0.4 and pane 0 gets 0.6.
        std::vector<SplitChild> kids{{1.0f - t, std::move(rest)}, {t, SplitNode::make_leaf(0)}};
        return SplitNode::make_split(std::move(kids), false, 1.0f - t, 1);
    }
    std::vector<SplitChild> kids{{t, SplitNode::make_leaf(0)}, {1.0f - t, std::move(rest)}};
    return SplitNode::make_split(std::move(kids), mode == LayoutMode::MainTop, t, 0);
}

}  // namespace

SplitNode build_split_tree(LayoutMode mode, unsigned n, std::optional<double> split) {
    // Auto borrows the tiling of another mode for the pane count.
    if (mode == LayoutMode::Quarters && n > 4) mode = LayoutMode::Grid;
    if (mode == LayoutMode::Auto) {
        if (n == 2)
            mode = LayoutMode::Columns;
        else if (n == 3)
            mode = LayoutMode::MainLeft;
        else if (n >= 4)
            mode = LayoutMode::Grid;
    }
    float t = split ? static_cast<float>(*split) : default_ratio(mode);
    if (!(t >= 0.2f)) t = 0.2f;  // also catches NaN
    // A split of 0.95 becomes 0.8 and 0.05 becomes 0.2.
    if (t > 0.8f) t = 0.8f;

    // Quarters comes before the pane-count check because it draws its cells even for zero or one
    // pane, and it ignores the ratio.
    if (mode == LayoutMode::Quarters) return quarters(n);
    if (n < 2) return SplitNode::make_leaf(0);
    switch (mode) {
        case LayoutMode::Columns:
        case LayoutMode::Rows: {
            const bool vertical = mode == LayoutMode::Rows;
            // Only two-pane columns or rows use the ratio, with pane 0 as the main child; three or
            // more get equal cells.
            if (n == 2) {
                std::vector<SplitChild> kids{{t, SplitNode::make_leaf(0)}, {1.0f - t, SplitNode::make_leaf(1)}};
                return SplitNode::make_split(std::move(kids), vertical, t, 0);
            }
            return equal_run(0, n, vertical);
        }
        case LayoutMode::Grid: return grid(n);
        default: return main_layout(mode, n, t);
    }
}

}  // namespace korvix
