#pragma once
// Transient view state of the main windows: the open editor, the open popover, settings sections.
#include <cstdint>
#include <string>
#include <utility>

namespace korvix {

// What an inline editor edits: a workspace's rename field or a pane's name/note/colour editor.
struct EditTarget {
    enum class Kind : uint8_t { Workspace, Pane };
    Kind kind = Kind::Workspace;
    std::string id;

    static EditTarget workspace(std::string workspace_id) { return {Kind::Workspace, std::move(workspace_id)}; }
    static EditTarget pane(std::string pane_id) { return {Kind::Pane, std::move(pane_id)}; }
    bool operator==(const EditTarget&) const = default;
};

// The one floating panel that may be open.
struct Popover {
    enum class Kind : uint8_t { LayoutPicker, WorkspaceMenu, ConfirmDelete };
    Kind kind = Kind::LayoutPicker;
    std::string workspace_id;  // empty for the layout picker

    static Popover layout_picker() { return {Kind::LayoutPicker, {}}; }
    static Popover workspace_menu(std::string id) { return {Kind::WorkspaceMenu, std::move(id)}; }
    static Popover confirm_delete(std::string id) { return {Kind::ConfirmDelete, std::move(id)}; }
    // Same variant and, where there is one, the same workspace.
    bool operator==(const Popover&) const = default;
};

// Sections of the settings page, in navigation order.
enum class SettingsSection : uint8_t {
    Appearance = 0,
    Terminal = 1,
    Workspaces = 2,
    Resources = 3,
    Updates = 4,
    Shortcuts = 5,
    About = 6,
};

}  // namespace korvix
