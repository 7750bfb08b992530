#pragma once
// Finding workspaces and panes in the store record. Nothing here redraws or saves.
#include <optional>
#include <string>
#include <vector>

#include "model/store.h"
#include "model/workspace.h"

namespace korvix {

// The stored workspaces, made empty when the record has none.
PersistedWorkspaces& ensure_workspaces(StoreData& data);
// The list, or null when the record has no workspaces.
std::vector<Workspace>* workspace_list(StoreData& data);
const std::vector<Workspace>* workspace_list(const StoreData& data);

Workspace* find_workspace(StoreData& data, const std::string& workspace_id);
const Workspace* find_workspace(const StoreData& data, const std::string& workspace_id);
Pane* find_pane(StoreData& data, const std::string& pane_id);
// The first workspace holding the pane.
Workspace* workspace_of_pane(StoreData& data, const std::string& pane_id);
const Workspace* workspace_of_pane(const StoreData& data, const std::string& pane_id);
// The first unparked workspace that holds the pane: the one its shell belongs to.
const Workspace* running_workspace_of(const StoreData& data, const std::string& pane_id);

// The window's remembered workspace while it is still on that window, else its first one.
std::optional<std::string> active_workspace_id(const StoreData& data, const std::string& window_id);
const Workspace* active_workspace(const StoreData& data, const std::string& window_id);
// Makes every window's remembered workspace one that is on that window.
void fix_active_workspaces(StoreData& data);

}  // namespace korvix
