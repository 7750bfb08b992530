#pragma once
// Workspaces and panes, the same records in memory and in the store file, and their ids.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvix {

enum class LayoutMode : uint8_t {
    Columns = 0,
    Rows = 1,
    Grid = 2,
    Quarters = 3,
    MainLeft = 4,
    MainRight = 5,
    MainTop = 6,
    Auto = 7,
};
inline constexpr int kLayoutModeCount = 8;

// Every text that is not one of the seven other names gives auto.
LayoutMode layout_mode_from_name(std::string_view name);
std::string_view layout_mode_name(LayoutMode mode);

enum class PaneColor : uint8_t { Cyan = 0, Blue, Green, Amber, Orange, Rose, Violet, Graphite };
inline constexpr int kPaneColorCount = 8;

// Exact names only (letter case counts).
std::optional<PaneColor> pane_color_from_name(std::string_view name);
std::string_view pane_color_name(PaneColor color);

struct Pane {
    std::string id;
    std::string name;  // empty: shown under a default "Terminal N" name
    std::string note;
    std::optional<PaneColor> color;

    bool operator==(const Pane&) const = default;
};

std::string_view default_window_id();

struct Workspace {
    std::string id;
    std::string name;
    std::string windowId = std::string(default_window_id());
    bool parked = false;
    std::string folder;  // empty: no project folder
    LayoutMode layout = LayoutMode::Auto;
    std::optional<double> split;
    std::vector<Pane> panes;
    std::optional<std::string> activePaneId;

    bool operator==(const Workspace&) const = default;

    // A fresh workspace with a new id; the caller adds its first pane.
    static Workspace make(std::string name, std::string window_id);
};

// A new random id: the prefix, then a 32-bit and a 16-bit draw in lower-case hex, no zero fill.
std::string random_id(std::string_view prefix);
// The id text for the two draws; exposed so the form can be tested without randomness.
std::string format_id(std::string_view prefix, uint32_t high, uint16_t low);

}  // namespace korvix
