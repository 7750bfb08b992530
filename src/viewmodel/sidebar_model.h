#pragma once
// What the sidebar shows and where the workspace menu opens, decided from the window's record.
// Plain C++; the widgets only draw these decisions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/workspace.h"
#include "viewmodel/window_view_model.h"

namespace korvix {

inline constexpr float kSidebarWidth = 240.0f;
inline constexpr float kWorkspaceRowHeight = 32.0f;
inline constexpr float kMenuCardWidth = 256.0f;
// A parked row's dots button and launch button carry this much added to the row's index.
inline constexpr uint64_t kParkedMenuIndexOffset = 1000;

// Whether the text holds any character other than Unicode white space.
bool has_visible_text(std::string_view text);
// The pane's name as stored when it holds something visible; "Terminal N" (N = index + 1) else.
std::string pane_display_name(const Pane& pane, size_t index);
// The text before the first line feed, without a carriage return at its end.
std::string_view note_first_line(std::string_view note);

struct PaneEntryModel {
    std::string pane_id;
    size_t index = 0;  // position in the workspace: ("pane-item", index)
    std::string label;
    std::string note_line;  // empty: no note line
    std::optional<PaneColor> color;
    bool active = false;
    bool operator==(const PaneEntryModel&) const = default;
};

struct WorkspaceRowModel {
    bool parked_row = false;  // ("parked", index) instead of ("ws", index)
    size_t index = 0;
    std::string workspace_id;
    std::string name;
    size_t pane_count = 0;
    bool active = false;
    bool parked = false;
    bool renaming = false;
    // The row's card is open: the menu, or the delete confirmation in its place.
    bool menu_open = false;
    bool confirming = false;
    bool operator==(const WorkspaceRowModel&) const = default;

    const char* id_name() const { return parked_row ? "parked" : "ws"; }
    uint64_t menu_index() const { return parked_row ? index + kParkedMenuIndexOffset : index; }
    // Parked rows are drawn dimmed, unless the workspace is the active one.
    bool dimmed() const { return parked && !active; }
};

struct SidebarModel {
    std::vector<WorkspaceRowModel> rows;  // the unparked workspaces, in order
    // The row (an index into rows) that the active workspace's terminal entries follow.
    std::optional<size_t> entries_after;
    std::vector<PaneEntryModel> entries;
    size_t parked_count = 0;
    bool parked_unfolded = false;
    std::string parked_label;                    // "Parked  N"
    std::vector<WorkspaceRowModel> parked_rows;  // empty while folded
    bool operator==(const SidebarModel&) const = default;
};

SidebarModel build_sidebar_model(const WindowViewModel& vm);

// ---- The workspace menu ----

enum class MenuCommand : uint8_t {
    Rename,
    ChooseFolder,
    RevealFolder,
    ClearFolder,
    TogglePark,
    MoveTo,
    MoveToNew,
    Delete
};

struct WorkspaceMenuEntry {
    enum class Kind : uint8_t { Item, Section, FolderLine, Divider };
    Kind kind = Kind::Item;
    std::string id;                 // element id name of an item
    std::optional<uint64_t> index;  // ("m-move", k)
    std::string label;              // item label, section heading or folder line
    bool danger = false;
    MenuCommand command = MenuCommand::Rename;
    std::string window;  // the target of a move
    bool operator==(const WorkspaceMenuEntry&) const = default;
};

struct WorkspaceMenuModel {
    std::string workspace_id;
    bool confirming = false;
    std::vector<WorkspaceMenuEntry> entries;  // the menu; empty while confirming
    std::string confirm_text;                 // the delete confirmation's question
    bool has_folder = false;
    size_t other_windows = 0;
    bool operator==(const WorkspaceMenuModel&) const = default;
};

// The open main windows other than this one, in byte order of their ids ("main" < "w10" < "w2").
std::vector<std::string> other_windows(const std::vector<std::string>& window_ids, const std::string& window_id);
// "Window 1" for "main"; else the id without its leading "w"s ("w2" gives "Window 2").
std::string window_label(std::string_view window_id);
// 'Delete "name"? Its 3 terminals will be stopped.'
std::string delete_confirmation_text(std::string_view name, size_t panes);

WorkspaceMenuModel build_workspace_menu(const Workspace& workspace, bool confirming,
                                        const std::vector<std::string>& window_ids, const std::string& window_id);

// ---- Where the card opens ----

// The card's expected height: 28 px per other window, plus 356 with a project folder, 300 without.
float menu_height_estimate(size_t other_windows, bool has_folder);
// Above the row when it would not fit below and does fit above; below otherwise (even cut off).
bool menu_opens_above(float row_top, float window_height, float height_estimate);

struct CardPosition {
    float x = 0;
    float y = 0;
    bool operator==(const CardPosition&) const = default;
};
// The card's top left corner in window coordinates: its right edge 4 px inside the row's, its top
// 30 px below the row's top, or (above) its bottom 30 px above the row's bottom. It never starts
// left of the window's edge plus 4 px, where it would be cut off.
CardPosition menu_card_position(float row_top, float row_right, float card_height, bool above);

// ---- Clicks ----

enum class RowClick : uint8_t { Select, Rename };
// One click (or a keyboard activation) selects; a second click of a double click renames.
RowClick row_click_action(int click_count, bool from_keyboard);

// ---- The rename field a window holds ----

// What becomes of the rename field a window holds (for `held`) at a refresh.
enum class HeldRename : uint8_t {
    Keep,        // still the window's rename target, shown in its row
    Commit,      // the rename ended elsewhere or its workspace left: apply the text as a blur would
    RenameOnly,  // another kind of editor replaced it: apply the text, leave that editor open
    Drop,        // another workspace's rename replaced it: its text must not rename anything
};
HeldRename held_rename_fate(const EditTarget& held, const WindowViewModel& vm,
                            const std::optional<EditTarget>& editing);

}  // namespace korvix
