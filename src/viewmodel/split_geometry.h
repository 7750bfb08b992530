#pragma once
// Pixel geometry of a layout tree: where each terminal cell, each open slot and the one divider go
// inside the panes body. Integer rectangles with exact 1 px gaps; float weights are rounded
// cumulatively, so the cells always tile the area without drift or overlap.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/split_tree.h"

namespace korvix {

struct PxRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }    // one past the last column
    int bottom() const { return y + height; }  // one past the last row
    bool contains(double px, double py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    bool operator==(const PxRect&) const = default;
};

inline constexpr int kSplitGap = 1;
inline constexpr int kDividerThickness = 8;
inline constexpr int kDividerLine = 2;
inline constexpr double kMinSplitRatio = 0.2;
inline constexpr double kMaxSplitRatio = 0.8;

// The draggable line of the split that has a main child.
struct DividerGeometry {
    PxRect split;           // the split's whole area: what a drag measures the pointer against
    PxRect handle;          // the 8 px grab area, centred on the gap between the two children
    PxRect line;            // the 2 px line drawn inside the handle while it is hovered
    bool vertical = false;  // children stacked: the divider is horizontal
    uint8_t main = 0;       // 1: the ratio counts from the far edge
    float ratio = 0.5f;     // the split's ratio when the frame was built
    bool operator==(const DividerGeometry&) const = default;
};

struct SplitGeometry {
    // (pane index, rectangle) for every leaf, in depth-first order.
    std::vector<std::pair<unsigned, PxRect>> leaves;
    // (slot number from 1, rectangle) for every empty cell, in depth-first order.
    std::vector<std::pair<unsigned, PxRect>> open_slots;
    // Present when the tree has a split with a main child (at most one such split exists).
    std::optional<DividerGeometry> divider;
    bool operator==(const SplitGeometry&) const = default;
};

// Lays the tree out in `area`. Children of a split share its length minus the gaps by their
// weights (a weight that is negative or not finite counts as 0; all zero: equal shares); an area
// too small for its gaps gives empty rectangles, never negative ones.
SplitGeometry layout_split_tree(const SplitNode& tree, PxRect area, int gap = kSplitGap);

// The main child's share for a divider dragged to the pointer (coordinates of the same space as
// `divider.split`), clamped to [0.2, 0.8]. None when the split has no length, so nothing that is
// not a finite number ever reaches the state.
std::optional<double> split_ratio_at(const DividerGeometry& divider, double pointer_x, double pointer_y);

}  // namespace korvix
