/*
 * Converts a split tree into integer pixel rectangles. layout_split_tree clamps the area and gap
 * and runs a Placer, which recurses: leaves and empty cells are recorded in depth-first order,
 * with empty cells numbered from 1 by slot_counter. A split divides its length among its children
 * by weight and recurses into each piece, and the first split recorded with a main child yields
 * the divider. split_ratio_at maps a pointer on that divider back to a clamped ratio.
 */
#include "viewmodel/split_geometry.h"

#include <algorithm>
#include <cmath>

namespace korvix {

namespace {

// NaN, infinities, zero and negative weights all count as 0.
double usable_weight(float w) { return std::isfinite(w) && w > 0.0f ? static_cast<double>(w) : 0.0; }

struct Placer {
    int gap;
    unsigned slot_counter = 0;
    SplitGeometry out;

    void place(const SplitNode& node, PxRect area) {
        switch (node.kind) {
            case SplitNode::Kind::Leaf: out.leaves.emplace_back(node.leaf, area); return;
            // Pre-increment, so the first open slot is numbered 1.
            case SplitNode::Kind::Empty: out.open_slots.emplace_back(++slot_counter, area); return;
            case SplitNode::Kind::Split: break;
        }
        const size_t n = node.children.size();
        // A split with no children adds nothing.
        if (n == 0) return;
        const int origin = node.vertical ? area.y : area.x;
        const int length = std::max(0, node.vertical ? area.height : area.width);
        const int end_of_area = origin + length;
        const double gaps = static_cast<double>(gap) * static_cast<double>(n - 1);
        // When the gaps exceed the length, usable is 0 and every child gets an empty span.
        const double usable = std::max(0.0, length - gaps);
        double total = 0;
        for (const SplitChild& c : node.children) total += usable_weight(c.weight);

        std::vector<std::pair<int, int>> spans;  // [start, end) of each child along the split
        spans.reserve(n);
        double cumulative = 0;
        int start = origin;
        for (size_t i = 0; i < n; ++i) {
            const double share =
                total > 0 ? usable * usable_weight(node.children[i].weight) / total : usable / static_cast<double>(n);
            cumulative += share;
            // Rounding the running sum (not each share) keeps the total exact.
            int end = origin + static_cast<int>(std::floor(cumulative + 0.5)) + static_cast<int>(i) * gap;
            // Example: length 100, gap 1, three equal weights: usable 98; ends 33, 65 + 1 = 66,
            // and the last forced to 100, giving widths 33, 32, 33.
            if (i + 1 == n) end = end_of_area;
            // The clamp keeps spans in order and inside the area, so no width is negative.
            end = std::clamp(end, start, end_of_area);
            spans.emplace_back(start, end);
            // Capping at end_of_area keeps start inside the area when a gap would overshoot it.
            start = std::min(end + gap, end_of_area);
        }

        for (size_t i = 0; i < n; ++i) {
            const auto [s, e] = spans[i];
            const PxRect sub =
                node.vertical ? PxRect{area.x, s, area.width, e - s} : PxRect{s, area.y, e - s, area.height};
            place(node.children[i].node, sub);
        }

        // Children are placed first, so a nested split with a main child sets the divider before
        // its ancestor can; !out.divider keeps that first one.
        if (node.main != SplitNode::kNoMain && n >= 2 && !out.divider) {
            DividerGeometry d;
            d.split = area;
            d.vertical = node.vertical;
            d.main = node.main;
            d.ratio = node.ratio;
            // Centred on the gap after the first child. With an odd gap the extra pixel goes first.
            const int boundary = spans[0].second;
            // Example: gap 1, handle 8: floor(-3.5) = -4, so the handle spans 4 px either side of
            // the gap pixel's start; the 2 px line starts 1 px before it.
            const int handle_start = boundary + static_cast<int>(std::floor((gap - kDividerThickness) / 2.0));
            const int line_start = boundary + static_cast<int>(std::floor((gap - kDividerLine) / 2.0));
            if (node.vertical) {
                d.handle = {area.x, handle_start, area.width, kDividerThickness};
                d.line = {area.x, line_start, area.width, kDividerLine};
            } else {
                d.handle = {handle_start, area.y, kDividerThickness, area.height};
                d.line = {line_start, area.y, kDividerLine, area.height};
            }
            out.divider = d;
        }
    }
};

}  // namespace

SplitGeometry layout_split_tree(const SplitNode& tree, PxRect area, int gap) {
    // Negative sizes become 0 before layout.
    area.width = std::max(0, area.width);
    area.height = std::max(0, area.height);
    // A negative gap counts as 0.
    Placer placer{std::max(0, gap), 0, {}};
    placer.place(tree, area);
    return std::move(placer.out);
}

std::optional<double> split_ratio_at(const DividerGeometry& divider, double pointer_x, double pointer_y) {
    const double length = divider.vertical ? divider.split.height : divider.split.width;
    // A zero or negative length would divide by nothing, so no ratio is given.
    if (!(length > 0)) return std::nullopt;
    const double offset = divider.vertical ? pointer_y - divider.split.y : pointer_x - divider.split.x;
    double r = offset / length;
    // With main 1 the ratio counts from the far edge: a pointer 75% along gives 0.25.
    if (divider.main == 1) r = 1.0 - r;
    // Non-finite pointer coordinates give a non-finite r, which is rejected here.
    if (!std::isfinite(r)) return std::nullopt;
    // Example: 0.1 becomes 0.2; 0.95 becomes 0.8 below.
    if (r < kMinSplitRatio) r = kMinSplitRatio;
    if (r > kMaxSplitRatio) r = kMaxSplitRatio;
    return r;
}

}  // namespace korvix
