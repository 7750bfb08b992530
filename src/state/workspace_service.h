#pragma once
// Workspaces and their panes: adding, arranging, naming, parking, removing and moving them between
// windows. Each changing operation requests a redraw first, then a save.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/workspace.h"
#include "state/state_context.h"
#include "state/terminal_service.h"
#include "state/window_service.h"

namespace korvix {

// A new pane: fresh id, no name or note; with automatic colours the first colour not in use.
Pane new_auto_pane(bool auto_color, const std::vector<Pane>& existing);

// Text with Unicode white space removed at both ends.
std::string trim_unicode_space(std::string_view text);

class WorkspaceService {
public:
    inline static constexpr size_t kNameChars = 60;
    inline static constexpr size_t kNoteChars = 2000;

    // A record without workspaces (the first start) gets one workspace with one cyan terminal.
    // Closes the pane of a shell that ends by itself.
    WorkspaceService(StateContext& ctx, WindowService& windows, TerminalService& terminals);

    // ---- Lookups (no redraw, no save) ----
    std::optional<std::string> active_workspace_id(const std::string& window_id) const;
    const Workspace* active_workspace(const std::string& window_id) const;
    void fix_active_workspaces();
    Workspace* workspace_mut(const std::string& workspace_id);
    Pane* pane_mut(const std::string& pane_id);
    const Workspace* find_workspace(const std::string& workspace_id) const;
    // The first workspace holding the pane.
    const Workspace* workspace_of_pane(const std::string& pane_id) const;

    // ---- Panes ----
    void add_terminal();
    void close_pane(const std::string& pane_id);
    void close_pane_if_running(const std::string& pane_id);
    void set_active_pane(const std::string& pane_id);
    void reveal_pane(const std::string& pane_id);
    void swap_panes(const std::string& pane_a, const std::string& pane_b);
    void move_pane_to_workspace(const std::string& pane_id, const std::string& workspace_id);
    void set_pane_name(const std::string& pane_id, std::string_view text);
    void set_pane_note(const std::string& pane_id, std::string_view text);
    void set_pane_color(const std::string& pane_id, PaneColor color);
    void clear_pane_color(const std::string& pane_id);

    // ---- Workspaces ----
    void add_workspace();
    void select_workspace(const std::string& workspace_id);
    void rename_workspace(const std::string& workspace_id, std::string_view text);
    // The rename field's end: a workspace's new name when there is text, then the editor closes.
    void commit_rename(std::optional<std::string> text, const EditTarget& target, bool refocus);
    void set_workspace_folder(const std::string& workspace_id, std::string_view folder);
    void set_parked(const std::string& workspace_id, bool parked);
    void remove_workspace(const std::string& workspace_id);
    void set_layout(const std::string& workspace_id, LayoutMode mode);
    void reset_split(const std::string& workspace_id);
    void set_split_ratio(const std::string& workspace_id, double ratio);

    // ---- Between windows ----
    void add_workspace_in_window(const std::string& window_id);
    void move_workspace_to_window(const std::string& workspace_id, const std::string& window_id);
    // Opens the next window id and moves the workspace there; the new id.
    std::string move_to_new_window(const std::string& workspace_id);

private:
    // Closes the pane; the focus request it makes says why it closed.
    void close_pane_for(const std::string& pane_id, FocusCause cause);
    // Appends "Workspace N" with one new pane on the window and starts its terminal; its id.
    std::string append_new_workspace(const std::string& window_id);

    StateContext& ctx_;
    WindowService& windows_;
    TerminalService& terminals_;
};

}  // namespace korvix
