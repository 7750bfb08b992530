// Lookups over the stored workspaces.
#include "state/workspace_records.h"

#include <algorithm>

namespace korvix {

PersistedWorkspaces& ensure_workspaces(StoreData& data) {
    // Created in place, so every caller afterwards finds a record.
    if (!data.workspaces) data.workspaces.emplace();
    return *data.workspaces;
}

std::vector<Workspace>* workspace_list(StoreData& data) {
    // Null, not an empty list, marks a record without workspaces; callers must check for it.
    return data.workspaces ? &data.workspaces->workspaces : nullptr;
}

const std::vector<Workspace>* workspace_list(const StoreData& data) {
    return data.workspaces ? &data.workspaces->workspaces : nullptr;
}

Workspace* find_workspace(StoreData& data, const std::string& workspace_id) {
    auto* list = workspace_list(data);
    if (!list) return nullptr;
    // Linear scan; the first workspace with the id is returned.
    for (Workspace& ws : *list)
        if (ws.id == workspace_id) return &ws;
    return nullptr;
}

const Workspace* find_workspace(const StoreData& data, const std::string& workspace_id) {
    // The const overload reuses the mutable search through const_cast. That search only reads, and
    // a const pointer is returned.
    return find_workspace(const_cast<StoreData&>(data), workspace_id);
}

Pane* find_pane(StoreData& data, const std::string& pane_id) {
    auto* list = workspace_list(data);
    if (!list) return nullptr;
    // Every workspace is searched, parked ones included.
    for (Workspace& ws : *list)
        for (Pane& pane : ws.panes)
            if (pane.id == pane_id) return &pane;
    return nullptr;
}

Workspace* workspace_of_pane(StoreData& data, const std::string& pane_id) {
    auto* list = workspace_list(data);
    if (!list) return nullptr;
    for (Workspace& ws : *list)
        for (const Pane& pane : ws.panes)
            if (pane.id == pane_id) return &ws;
    return nullptr;
}

const Workspace* workspace_of_pane(const StoreData& data, const std::string& pane_id) {
    return workspace_of_pane(const_cast<StoreData&>(data), pane_id);
}

const Workspace* running_workspace_of(const StoreData& data, const std::string& pane_id) {
    const auto* list = workspace_list(data);
    if (!list) return nullptr;
    for (const Workspace& ws : *list) {
        // Parked workspaces are skipped, so a pane held by both a parked and an unparked workspace
        // resolves to the unparked one.
        if (ws.parked) continue;
        for (const Pane& pane : ws.panes)
            if (pane.id == pane_id) return &ws;
    }
    return nullptr;
}

std::optional<std::string> active_workspace_id(const StoreData& data, const std::string& window_id) {
    const auto* list = workspace_list(data);
    if (!list) return std::nullopt;
    // Non-null here, since the list was found.
    const auto& active = data.workspaces->activeByWindow;
    if (auto it = active.find(window_id); it != active.end()) {
        for (const Workspace& ws : *list)
            if (ws.id == it->second) {
                // The remembered id counts only while its workspace is on this window. Otherwise
                // the search stops and falls through to the window's first workspace.
                if (ws.windowId == window_id) return ws.id;
                break;
            }
    }
    // First workspace in list order on the window; nullopt when the window has none.
    for (const Workspace& ws : *list)
        if (ws.windowId == window_id) return ws.id;
    return std::nullopt;
}

const Workspace* active_workspace(const StoreData& data, const std::string& window_id) {
    auto id = active_workspace_id(data, window_id);
    return id ? find_workspace(data, *id) : nullptr;
}

void fix_active_workspaces(StoreData& data) {
    const auto* list = workspace_list(data);
    if (!list) return;
    std::vector<std::string> windows;
    // Distinct window ids, in list order.
    for (const Workspace& ws : *list)
        if (std::find(windows.begin(), windows.end(), ws.windowId) == windows.end()) windows.push_back(ws.windowId);
    // Each entry is rewritten to the resolved id, so a remembered workspace now on another window
    // becomes this window's first one. Windows without workspaces are not written.
    for (const std::string& window : windows)
        if (auto id = active_workspace_id(data, window)) data.workspaces->activeByWindow[window] = *id;
}

}  // namespace korvix
