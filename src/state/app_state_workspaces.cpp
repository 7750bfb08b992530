// Workspace and pane operations. Each changing operation requests a redraw first, then a save.
#include <algorithm>
#include <array>
#include <cmath>

#include "state/app_state.h"
#include "util/utf8.h"

namespace korvix {

namespace {

// Outside text made valid, trimmed and cut to a number of characters.
std::string clean_name(std::string_view text, size_t max_chars) {
    // Trimming comes before the cut, so leading and trailing spaces do not use up the character
    // limit.
    const std::string trimmed = trim_unicode_space(text);
    return std::string(utf8::cut_chars(trimmed, max_chars));
}

}  // namespace

Pane new_auto_pane(bool auto_color, const std::vector<Pane>& existing) {
    Pane pane;
    pane.id = random_id("p");
    // Without auto colour the pane has no colour at all.
    if (!auto_color) return pane;
    std::array<bool, kPaneColorCount> used{};
    // Stored colours outside the range are skipped instead of indexing past the array.
    for (const Pane& p : existing)
        if (p.color && static_cast<size_t>(*p.color) < used.size()) used[static_cast<size_t>(*p.color)] = true;
    // Takes the lowest colour no existing pane uses: colours 0, 1 and 3 in use give 2.
    for (int c = 0; c < kPaneColorCount; ++c)
        if (!used[static_cast<size_t>(c)]) {
            pane.color = static_cast<PaneColor>(c);
            return pane;
        }
    // With every colour in use the colours repeat by pane count, modulo kPaneColorCount.
    pane.color = static_cast<PaneColor>(existing.size() % kPaneColorCount);
    return pane;
}

// ---- Panes ----

void AppState::add_terminal() {
    auto id = active_workspace_id(current_window_);
    Workspace* ws = id ? workspace_mut(*id) : nullptr;
    // A window with no active workspace, or a parked one, gets no new pane.
    if (!ws || ws->parked) return;
    Pane pane = new_auto_pane(data_.settings.workspaces.autoColor, ws->panes);
    // Copied before the move, since the pane is moved-from afterwards.
    const std::string pane_id = pane.id;
    ws->panes.push_back(std::move(pane));
    ws->activePaneId = pane_id;
    start_missing_terminals();
    focus_request_ = pane_id;
    request_redraw();
    schedule_save();
}

void AppState::close_pane(const std::string& id) {
    // A copy: the id may belong to a record that this call removes.
    const std::string pane_id = id;
    // The terminal is stopped and its remembered folder dropped even when no workspace lists the
    // pane.
    stop_terminal(pane_id);
    data_.paneCwds.erase(pane_id);
    if (auto* list = workspace_list()) {
        for (Workspace& ws : *list) {
            auto it = std::find_if(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == pane_id; });
            if (it == ws.panes.end()) continue;
            // A hand-edited store may list the pane twice: remove every copy.
            ws.panes.erase(std::remove_if(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == pane_id; }),
                           ws.panes.end());
            // A closed active pane hands the active role to the last remaining pane; an emptied
            // workspace has none.
            if (ws.activePaneId == pane_id)
                ws.activePaneId = ws.panes.empty() ? std::nullopt : std::optional<std::string>(ws.panes.back().id);
        }
    }
    // Focus goes to the current window's active pane, even when the closed pane was in another
    // window.
    if (const Workspace* ws = active_workspace(current_window_); ws && ws->activePaneId) focus_request_ = *ws->activePaneId;
    request_redraw();
    schedule_save();
}

void AppState::set_active_pane(const std::string& pane_id) {
    if (auto* list = workspace_list()) {
        // Only the first workspace listing the pane changes; an unknown id still redraws and
        // saves.
        for (Workspace& ws : *list)
            if (std::any_of(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == pane_id; })) {
                ws.activePaneId = pane_id;
                break;
            }
    }
    request_redraw();
    schedule_save();
}

void AppState::reveal_pane(const std::string& pane_id) {
    Workspace* ws = const_cast<Workspace*>(workspace_of_pane(pane_id));
    if (!ws) return;
    // The workspace becomes active in its own window, not the current one, and that window's
    // settings page closes so the pane can be seen.
    ensure_workspaces().activeByWindow[ws->windowId] = ws->id;
    ws->activePaneId = pane_id;
    set_settings_open(ws->windowId, false);
    focus_request_ = pane_id;
    request_redraw();
    schedule_save();
}

void AppState::swap_panes(const std::string& pane_a, const std::string& pane_b) {
    if (auto* list = workspace_list()) {
        for (Workspace& ws : *list) {
            auto find = [&](const std::string& id) {
                return std::find_if(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == id; });
            };
            auto a = find(pane_a), b = find(pane_b);
            // Both panes must be in the same workspace; a pair split across workspaces is never
            // swapped.
            if (a == ws.panes.end() || b == ws.panes.end()) continue;
            // A pane swapped with itself leaves the order unchanged but still ends the search.
            if (a != b) std::iter_swap(a, b);
            break;
        }
    }
    request_redraw();
    schedule_save();
}

void AppState::move_pane_to_workspace(const std::string& id, const std::string& workspace_id) {
    const std::string pane_id = id;  // the pane record it may belong to is moved below
    Workspace* source = const_cast<Workspace*>(workspace_of_pane(pane_id));
    if (!source || source->id == workspace_id) return;
    Workspace* target = workspace_mut(workspace_id);
    // Unknown or parked targets refuse the pane; a move within the same workspace has already
    // returned.
    if (!target || target->parked) return;
    // Found for certain, since source was chosen by workspace_of_pane for this id.
    auto it = std::find_if(source->panes.begin(), source->panes.end(), [&](const Pane& p) { return p.id == pane_id; });
    Pane pane = std::move(*it);
    source->panes.erase(it);
    // The source's active role falls back to its first remaining pane.
    if (source->activePaneId == pane_id)
        source->activePaneId = source->panes.empty() ? std::nullopt : std::optional<std::string>(source->panes.front().id);
    target->panes.push_back(std::move(pane));
    // The moved pane becomes active in the target; which workspace is active in each window is
    // left unchanged.
    target->activePaneId = pane_id;
    request_redraw();
    schedule_save();
}

void AppState::set_pane_name(const std::string& pane_id, std::string_view text) {
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    // An empty result is stored, which clears the name.
    pane->name = clean_name(text, kNameChars);
    request_redraw();
    schedule_save();
}

void AppState::set_pane_note(const std::string& pane_id, std::string_view text) {
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    // Notes are only made valid text and cut, not trimmed, so their spacing and line breaks stay.
    const std::string clean = utf8::sanitize(text);
    pane->note = std::string(utf8::cut_chars(clean, kNoteChars));
    request_redraw();
    schedule_save();
}

void AppState::set_pane_color(const std::string& pane_id, PaneColor color) {
    // The swatch index comes from the interface; a value outside the eight would reach the store.
    if (static_cast<int>(color) >= kPaneColorCount) return;
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    pane->color = color;
    request_redraw();
    schedule_save();
}

void AppState::clear_pane_color(const std::string& pane_id) {
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    pane->color.reset();
    request_redraw();
    schedule_save();
}

// ---- Workspaces ----

std::string AppState::append_new_workspace(const std::string& window_id) {
    PersistedWorkspaces& record = ensure_workspaces();
    // Numbered from the count before the append: with three workspaces the new one is "Workspace
    // 4", so names can repeat after removals.
    Workspace ws = Workspace::make("Workspace " + std::to_string(record.workspaces.size() + 1), window_id);
    // An empty list for the existing panes means auto colour gives the first pane colour 0.
    Pane pane = new_auto_pane(data_.settings.workspaces.autoColor, {});
    // A new workspace starts with exactly one pane, already active.
    ws.activePaneId = pane.id;
    ws.panes.push_back(std::move(pane));
    std::string id = ws.id;
    record.workspaces.push_back(std::move(ws));
    start_missing_terminals();
    return id;
}

void AppState::add_workspace() {
    const std::string id = append_new_workspace(current_window_);
    // Selection also closes the settings page and the popover and moves focus to the new pane.
    select_workspace(id);
}

void AppState::select_workspace(const std::string& workspace_id) {
    // The id is stored without a lookup; focus is requested only when the workspace exists and has
    // an active pane.
    ensure_workspaces().activeByWindow[current_window_] = workspace_id;
    set_settings_open(current_window_, false);
    popover_.reset();
    if (const Workspace* ws = find_workspace(workspace_id); ws && ws->activePaneId) focus_request_ = *ws->activePaneId;
    request_redraw();
    schedule_save();
}

void AppState::rename_workspace(const std::string& workspace_id, std::string_view text) {
    std::string name = clean_name(text, kNameChars);
    // A name that trims to nothing keeps the old name.
    if (name.empty()) return;
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->name = std::move(name);
    request_redraw();
    schedule_save();
}

void AppState::set_workspace_folder(const std::string& workspace_id, std::string_view folder) {
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    // Folders are made valid text but not trimmed, and an empty folder is stored as is.
    ws->folder = utf8::sanitize(folder);
    request_redraw();
    schedule_save();
}

void AppState::set_parked(const std::string& workspace_id, bool parked) {
    if (parked) {
        // The working folders are captured while the shells still run, before the loop stops them.
        capture_pane_cwds();
        if (Workspace* ws = workspace_mut(workspace_id)) {
            for (const Pane& pane : ws->panes) stop_terminal(pane.id);
            ws->parked = true;
        }
    } else {
        if (Workspace* ws = workspace_mut(workspace_id)) ws->parked = false;
        // Terminals are started even when the workspace was not found.
        start_missing_terminals();
    }
    request_redraw();
    schedule_save();
}

void AppState::remove_workspace(const std::string& workspace_id) {
    if (auto* list = workspace_list()) {
        auto it = std::find_if(list->begin(), list->end(), [&](const Workspace& ws) { return ws.id == workspace_id; });
        if (it != list->end()) {
            // Every pane's terminal is stopped and its remembered folder dropped before the record
            // goes.
            for (const Pane& pane : it->panes) {
                stop_terminal(pane.id);
                data_.paneCwds.erase(pane.id);
            }
            list->erase(it);
        }
    }
    // Runs even when the id was unknown.
    fix_active_workspaces();
    request_redraw();
    schedule_save();
}

// ---- Layout ----

void AppState::set_layout(const std::string& workspace_id, LayoutMode mode) {
    close_popover();
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->layout = mode;
    // A new layout starts with no split ratio of its own.
    ws->split.reset();
    request_redraw();
    schedule_save();
}

void AppState::reset_split(const std::string& workspace_id) {
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->split.reset();
    request_redraw();
    schedule_save();
}

void AppState::set_split_ratio(const std::string& workspace_id, double ratio) {
    // A drag over a zero-sized split divides by zero; such a ratio must not reach the store.
    if (!std::isfinite(ratio)) return;
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    // Clamped to 0.2 through 0.8: a drag to 0.95 stores 0.8, one to 0.1 stores 0.2.
    ws->split = std::min(std::max(ratio, 0.2), 0.8);
    request_redraw();
    schedule_save();
}

}  // namespace korvix
