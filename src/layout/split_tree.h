#pragma once
// The tiling of a workspace: a small tree built fresh from (mode, pane count, split ratio).
#include <cstdint>
#include <optional>
#include <vector>

#include "model/workspace.h"

namespace korvix {

struct SplitChild;

struct SplitNode {
    enum class Kind : uint8_t { Leaf, Empty, Split };
    static constexpr uint8_t kNoMain = 2;

    Kind kind = Kind::Leaf;
    unsigned leaf = 0;                 // Leaf: index into the workspace's panes
    std::vector<SplitChild> children;  // Split: in display order
    float ratio = 0.5f;                // Split: share of the first child, where the divider sits
    uint8_t main = kNoMain;            // Split: index of the main child (0 or 1), or kNoMain
    bool vertical = false;             // Split: children stacked top to bottom

    static SplitNode make_leaf(unsigned index);
    static SplitNode make_empty();
    static SplitNode make_split(std::vector<SplitChild> children, bool vertical, float ratio = 0.5f,
                                uint8_t main = kNoMain);

    bool operator==(const SplitNode&) const;
};

struct SplitChild {
    float weight = 1.0f;
    SplitNode node;
    bool operator==(const SplitChild&) const = default;
};

// Pure and total: any pane count gives a tree.
SplitNode build_split_tree(LayoutMode mode, unsigned pane_count, std::optional<double> split);

}  // namespace korvix
