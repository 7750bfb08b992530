/*
 * build_window_view_model copies everything one window draws out of AppState into a
 * WindowViewModel: workspaces of this window, its active workspace, editor and popover state only
 * when they belong to this window, settings, resource history and the set of running terminals.
 * focused_panes is the one input taken from the caller. workspace() then searches the copied list
 * by id.
 */
#include "viewmodel/window_view_model.h"

#include <algorithm>

#include "state/app_state.h"

namespace korvix {

const Workspace* WindowViewModel::workspace(const std::string& workspace_id) const {
    auto it =
        std::find_if(workspaces.begin(), workspaces.end(), [&](const Workspace& ws) { return ws.id == workspace_id; });
    // The pointer points into this record's workspaces and is valid only while that vector is
    // unchanged.
    return it == workspaces.end() ? nullptr : &*it;
}

WindowViewModel build_window_view_model(const AppState& state, const std::string& window_id, float window_height,
                                        std::set<std::string> focused_panes) {
    WindowViewModel vm;
    vm.window_id = window_id;
    vm.window_ids = state.open_windows();
    vm.window_height = window_height;

    if (const Workspace* active = state.active_workspace(window_id)) {
        vm.active_workspace_id = active->id;
        vm.active_workspace = *active;
        // No folder is examined here: a folder on an unreachable drive would stall every refresh.
        if (active->parked)
            for (const Pane& pane : active->panes)
                if (auto it = state.store().paneCwds.find(pane.id); it != state.store().paneCwds.end())
                    vm.remembered_folders.emplace(pane.id, it->second);
    }
    // Only workspaces whose windowId matches are kept, in stored order; with no stored record the
    // list stays empty.
    if (const auto& record = state.store().workspaces) {
        for (const Workspace& ws : record->workspaces)
            if (ws.windowId == window_id) vm.workspaces.push_back(ws);
    }

    vm.settings_open = state.settings_open(window_id);
    vm.sidebar_hidden = state.sidebar_hidden(window_id);
    vm.parked_list_open = state.parked_open();

    // An editor opened in another window is ignored. A pane editor is kept only when some
    // workspace still holds the pane.
    if (const auto& editing = state.editing(); editing && state.editor_window() == window_id) {
        if (editing->kind == EditTarget::Kind::Workspace) {
            vm.rename = *editing;
        } else if (state.workspace_of_pane(editing->id)) {
            vm.pane_editor = editing->id;
        }
    }
    // A popover opened in another window is ignored.
    if (const auto& popover = state.popover(); popover && state.popover_window() == window_id) vm.popover = *popover;

    vm.settings = state.settings();
    vm.network_unit = vm.settings.resources.networkUnit;
    if (const auto& feed = state.resource_feed()) vm.samples = feed->history();
    vm.update_status = state.update_status();
    // With no windows listed this window counts as first.
    vm.is_first_window = vm.window_ids.empty() || vm.window_ids.front() == window_id;

    // Every running terminal is listed, whichever window holds it.
    for (const std::string& id : state.terminal_ids()) vm.running_panes.insert(id);
    vm.focused_panes = std::move(focused_panes);

    vm.confirm_reset = state.reset_confirm();
    vm.settings_section = state.settings_section();
    return vm;
}

}  // namespace korvix
