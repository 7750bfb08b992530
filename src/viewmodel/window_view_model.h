#pragma once
// What one main window shows, copied out of the application state at each refresh. The sidebar,
// the panes area and the settings page draw from this record alone and keep the state only to
// call its operations. Plain C++: no widget toolkit here.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/settings.h"
#include "model/workspace.h"
#include "resources/sample.h"
#include "state/update_status.h"
#include "state/view_state.h"

namespace korvix {

class AppState;

struct WindowViewModel {
    std::string window_id;
    // The open main windows, in the state's order.
    std::vector<std::string> window_ids;
    // Height of the window's content area, in pixels.
    float window_height = 0;

    // The window's active workspace (a copy), when it has one.
    std::optional<std::string> active_workspace_id;
    std::optional<Workspace> active_workspace;
    // Every workspace of this window, in stored order.
    std::vector<Workspace> workspaces;

    bool settings_open = false;
    bool sidebar_hidden = false;
    // The sidebar's parked list was unfolded by the user (one flag for every window).
    bool parked_list_open = false;

    // The workspace whose inline rename field this window shows.
    std::optional<EditTarget> rename;
    // The pane whose name/note/colour editor this window shows; only a pane that exists.
    std::optional<std::string> pane_editor;
    // The open popover, only when it was opened in this window.
    std::optional<Popover> popover;

    Settings settings;
    NetworkUnit network_unit = NetworkUnit::Bytes;
    // The resource feed's history, oldest first.
    std::deque<ResourceSample> samples;
    UpdateStatus update_status;
    // The update banner shows only in the first open main window (or when none is listed).
    bool is_first_window = true;

    // When the active workspace is parked: pane id -> its remembered folder, not checked here (the
    // parked view checks each folder once, off the UI thread). Empty otherwise.
    std::map<std::string, std::string> remembered_folders;
    // Panes with a running terminal (any window's); their views are looked up by pane id.
    std::set<std::string> running_panes;
    // Panes whose terminal holds this window's keyboard focus (at most one).
    std::set<std::string> focused_panes;

    bool confirm_reset = false;
    SettingsSection settings_section = SettingsSection::Appearance;
    // The window's settings text fields by key ("shell", ...), each with the serial number of the
    // field the window holds, so a replaced field counts as a change. Empty unless the window
    // shows the Terminal section; the window fills it in, the state knows nothing of fields.
    std::map<std::string, uint64_t> setting_inputs;

    bool operator==(const WindowViewModel&) const = default;

    // The click-outside layer lies over the window while a popover or the pane editor is open.
    bool shows_dismiss_layer() const { return popover.has_value() || pane_editor.has_value(); }
    // The workspace record of this window with the id, if any.
    const Workspace* workspace(const std::string& workspace_id) const;
};

// Builds the record of one window. focused_panes comes from the toolkit (which terminal has the
// window's keyboard focus); everything else is read from the state.
WindowViewModel build_window_view_model(const AppState& state, const std::string& window_id, float window_height,
                                        std::set<std::string> focused_panes = {});

}  // namespace korvix
