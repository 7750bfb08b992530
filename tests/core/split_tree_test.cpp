/*
 * Checks the tree build_split_tree makes for every layout mode and pane count. It draws each tree
 * as a compact string and compares it with a picture that expected assembles from the mode, the
 * count and the main and rest shares. The tests cover the default ratios, a stored ratio clamped
 * to 0.2–0.8, and main-right's reversed child order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "layout/split_tree.h"

using namespace korvix;

namespace {

// Compact picture of a tree: leaves by index, "_" for an empty cell, "[a, b]" side by side,
// "[a / b]" stacked, "*w" for a weight other than 1, "@ratio^main" for a split with a divider.
std::string draw(const SplitNode& n) {
    std::ostringstream out;
    switch (n.kind) {
        case SplitNode::Kind::Leaf: out << n.leaf; break;
        case SplitNode::Kind::Empty: out << "_"; break;
        case SplitNode::Kind::Split:
            out << "[";
            for (size_t i = 0; i < n.children.size(); ++i) {
                if (i) out << (n.vertical ? " / " : ", ");
                out << draw(n.children[i].node);
                // Weights print at the stream's default precision, so 0.6f shows as "0.6" and
                // matches the expected strings.
                if (n.children[i].weight != 1.0f) out << "*" << n.children[i].weight;
            }
            out << "]";
            // The cast prints the main child's index as digits whatever integer type holds it.
            if (n.main != SplitNode::kNoMain) out << "@" << n.ratio << "^" << int(n.main);
            break;
    }
    return out.str();
}

// For example, run(1, 4, " / ") gives "[1 / 2 / 3]"; an empty range gives "[]".
std::string run(unsigned first, unsigned last, const char* sep) {
    std::string s = "[";
    for (unsigned i = first; i < last; ++i) s += (i > first ? sep : "") + std::to_string(i);
    return s + "]";
}

// Indexed by pane count 0–9 in rows of up to three. A last row of two weights its second pane 2 so
// the row fills three columns, and a last row of one pane is a bare leaf.
const char* const kGrid[10] = {
    "0",
    "0",
    "[0, 1]",
    "[[0, 1] / 2]",
    "[[0, 1] / [2, 3]]",
    "[[0, 1, 2] / [3, 4*2]]",
    "[[0, 1, 2] / [3, 4, 5]]",
    "[[0, 1, 2] / [3, 4, 5] / 6]",
    "[[0, 1, 2] / [3, 4, 5] / [6, 7*2]]",
    "[[0, 1, 2] / [3, 4, 5] / [6, 7, 8]]",
};

// With two panes the rest is the bare leaf 1, otherwise a run of the others. Columns and rows
// carry weights and a divider only with two panes. Main-right lists the rest first, records rest_t
// as its ratio and names child 1 as main.
std::string expected(LayoutMode mode, unsigned n, const std::string& t, const std::string& rest_t) {
    const std::string main_rest_v = n == 2 ? "1" : run(1, n, " / ");
    const std::string main_rest_h = n == 2 ? "1" : run(1, n, ", ");
    switch (mode) {
        case LayoutMode::Columns:
            return n < 2 ? "0" : n == 2 ? "[0*" + t + ", 1*" + rest_t + "]@" + t + "^0" : run(0, n, ", ");
        case LayoutMode::Rows:
            return n < 2 ? "0" : n == 2 ? "[0*" + t + " / 1*" + rest_t + "]@" + t + "^0" : run(0, n, " / ");
        case LayoutMode::Grid: return kGrid[n];
        case LayoutMode::Quarters: {
            const char* q[5] = {"[[0, _] / [_, _]]", "[[0, _] / [_, _]]", "[[0, 1] / [_, _]]", "[[0, 1] / [2, _]]",
                                "[[0, 1] / [2, 3]]"};
            return n <= 4 ? q[n] : kGrid[n];
        }
        case LayoutMode::MainLeft: return n < 2 ? "0" : "[0*" + t + ", " + main_rest_v + "*" + rest_t + "]@" + t + "^0";
        case LayoutMode::MainRight:
            return n < 2 ? "0" : "[" + main_rest_v + "*" + rest_t + ", 0*" + t + "]@" + rest_t + "^1";
        case LayoutMode::MainTop: return n < 2 ? "0" : "[0*" + t + " / " + main_rest_h + "*" + rest_t + "]@" + t + "^0";
        case LayoutMode::Auto:
            return n < 2    ? "0"
                   : n == 2 ? expected(LayoutMode::Columns, 2, t, rest_t)
                   : n == 3 ? expected(LayoutMode::MainLeft, 3, t, rest_t)
                            : kGrid[n];
    }
    return "?";
}

}  // namespace

TEST(SplitTree, EveryModeAndPaneCountWithDefaultRatios) {
    for (int m = 0; m < kLayoutModeCount; ++m) {
        const auto mode = static_cast<LayoutMode>(m);
        for (unsigned n = 0; n <= 9; ++n) {
            // Main modes, and Auto with three panes, default to 0.6 for the main pane; the other
            // modes split evenly.
            const bool main_mode = mode == LayoutMode::MainLeft || mode == LayoutMode::MainRight ||
                                   mode == LayoutMode::MainTop || (mode == LayoutMode::Auto && n == 3);
            const std::string t = main_mode ? "0.6" : "0.5", rest = main_mode ? "0.4" : "0.5";
            EXPECT_EQ(draw(build_split_tree(mode, n, std::nullopt)), expected(mode, n, t, rest))
                << layout_mode_name(mode) << " " << n;
        }
    }
}

TEST(SplitTree, StoredRatioIsClampedAndIsTheMainPanesShare) {
    const struct {
        double split;
        const char *t, *rest;
    } ratios[] = {{0.7, "0.7", "0.3"}, {0.1, "0.2", "0.8"}, {0.95, "0.8", "0.2"}, {0.2, "0.2", "0.8"}};
    for (const auto& r : ratios) {
        for (int m = 0; m < kLayoutModeCount; ++m) {
            const auto mode = static_cast<LayoutMode>(m);
            for (unsigned n = 1; n <= 9; ++n) {
                EXPECT_EQ(draw(build_split_tree(mode, n, r.split)), expected(mode, n, r.t, r.rest))
                    << layout_mode_name(mode) << " " << n << " " << r.split;
            }
        }
    }
}

TEST(SplitTree, MainRightPutsTheMainPaneSecond) {
    const SplitNode tree = build_split_tree(LayoutMode::MainRight, 3, 0.7);
    ASSERT_EQ(tree.kind, SplitNode::Kind::Split);
    EXPECT_EQ(tree.main, 1);
    // The ratio equals the first child's weight, which here is the rest's 0.3, while the main
    // pane's 0.7 is its own weight.
    EXPECT_FLOAT_EQ(tree.ratio, 0.3f);
    EXPECT_FLOAT_EQ(tree.children[0].weight, 0.3f);
    EXPECT_FLOAT_EQ(tree.children[1].weight, 0.7f);
    EXPECT_EQ(tree.children[1].node, SplitNode::make_leaf(0));
}
