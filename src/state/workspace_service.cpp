// Workspace and pane operations. Each changing operation requests a redraw first, then a save.
#include "state/workspace_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "state/workspace_records.h"
#include "util/utf8.h"

namespace korvix {

namespace {

// Outside text made valid, trimmed and cut to a number of characters.
std::string clean_name(std::string_view text, size_t max_chars) {
    const std::string trimmed = trim_unicode_space(text);
    return std::string(utf8::cut_chars(trimmed, max_chars));
}

}  // namespace

Pane new_auto_pane(bool auto_color, const std::vector<Pane>& existing) {
    Pane pane;
    pane.id = random_id("p");
    if (!auto_color) return pane;
    std::array<bool, kPaneColorCount> used{};
    for (const Pane& p : existing)
        if (p.color && static_cast<size_t>(*p.color) < used.size()) used[static_cast<size_t>(*p.color)] = true;
    for (int c = 0; c < kPaneColorCount; ++c)
        if (!used[static_cast<size_t>(c)]) {
            pane.color = static_cast<PaneColor>(c);
            return pane;
        }
    pane.color = static_cast<PaneColor>(existing.size() % kPaneColorCount);
    return pane;
}

std::string trim_unicode_space(std::string_view text) { return utf8::trim_space(text); }

WorkspaceService::WorkspaceService(StateContext& ctx, WindowService& windows, TerminalService& terminals)
    : ctx_(ctx), windows_(windows), terminals_(terminals) {
    // First start (or a store without workspaces): one workspace with one cyan terminal.
    if (!ctx_.data.workspaces || ctx_.data.workspaces->workspaces.empty()) {
        Workspace first = Workspace::make("Workspace 1", std::string(default_window_id()));
        Pane pane;
        pane.id = random_id("p");
        pane.color = PaneColor::Cyan;
        first.activePaneId = pane.id;
        first.panes.push_back(std::move(pane));
        PersistedWorkspaces record;
        record.activeByWindow[std::string(default_window_id())] = first.id;
        record.workspaces.push_back(std::move(first));
        ctx_.data.workspaces = std::move(record);
    }
    terminals_.on_shell_exit([this](const std::string& pane_id) { close_pane_if_running(pane_id); });
}

// ---- Lookups ----

std::optional<std::string> WorkspaceService::active_workspace_id(const std::string& window_id) const {
    return korvix::active_workspace_id(ctx_.data, window_id);
}

const Workspace* WorkspaceService::active_workspace(const std::string& window_id) const {
    return korvix::active_workspace(ctx_.data, window_id);
}

void WorkspaceService::fix_active_workspaces() { korvix::fix_active_workspaces(ctx_.data); }

Workspace* WorkspaceService::workspace_mut(const std::string& workspace_id) {
    return korvix::find_workspace(ctx_.data, workspace_id);
}

Pane* WorkspaceService::pane_mut(const std::string& pane_id) { return find_pane(ctx_.data, pane_id); }

const Workspace* WorkspaceService::find_workspace(const std::string& workspace_id) const {
    return korvix::find_workspace(std::as_const(ctx_.data), workspace_id);
}

const Workspace* WorkspaceService::workspace_of_pane(const std::string& pane_id) const {
    return korvix::workspace_of_pane(std::as_const(ctx_.data), pane_id);
}

// ---- Panes ----

void WorkspaceService::add_terminal() {
    auto id = active_workspace_id(windows_.current_window());
    Workspace* ws = id ? workspace_mut(*id) : nullptr;
    if (!ws || ws->parked) return;
    Pane pane = new_auto_pane(ctx_.data.settings.workspaces.autoColor, ws->panes);
    const std::string pane_id = pane.id;
    ws->panes.push_back(std::move(pane));
    ws->activePaneId = pane_id;
    terminals_.start_missing_terminals();
    windows_.request_focus(pane_id, FocusCause::Operation);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::close_pane(const std::string& id) { close_pane_for(id, FocusCause::Operation); }

void WorkspaceService::close_pane_for(const std::string& id, FocusCause cause) {
    // A copy: the id may belong to a record that this call removes.
    const std::string pane_id = id;
    terminals_.stop_terminal(pane_id);
    ctx_.data.paneCwds.erase(pane_id);
    if (auto* list = workspace_list(ctx_.data)) {
        for (Workspace& ws : *list) {
            auto it = std::find_if(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == pane_id; });
            if (it == ws.panes.end()) continue;
            // A hand-edited store may list the pane twice: remove every copy.
            ws.panes.erase(
                std::remove_if(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == pane_id; }),
                ws.panes.end());
            if (ws.activePaneId == pane_id)
                ws.activePaneId = ws.panes.empty() ? std::nullopt : std::optional<std::string>(ws.panes.back().id);
        }
    }
    if (const Workspace* ws = active_workspace(windows_.current_window()); ws && ws->activePaneId)
        windows_.request_focus(*ws->activePaneId, cause);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::close_pane_if_running(const std::string& pane_id) {
    if (terminals_.has_terminal(pane_id)) close_pane_for(pane_id, FocusCause::ShellEnded);
}

void WorkspaceService::set_active_pane(const std::string& pane_id) {
    if (auto* list = workspace_list(ctx_.data)) {
        for (Workspace& ws : *list)
            if (std::any_of(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == pane_id; })) {
                ws.activePaneId = pane_id;
                break;
            }
    }
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::reveal_pane(const std::string& pane_id) {
    Workspace* ws = korvix::workspace_of_pane(ctx_.data, pane_id);
    if (!ws) return;
    ensure_workspaces(ctx_.data).activeByWindow[ws->windowId] = ws->id;
    ws->activePaneId = pane_id;
    windows_.set_settings_open(ws->windowId, false);
    windows_.request_focus(pane_id, FocusCause::Operation);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::swap_panes(const std::string& pane_a, const std::string& pane_b) {
    if (auto* list = workspace_list(ctx_.data)) {
        for (Workspace& ws : *list) {
            auto find = [&](const std::string& id) {
                return std::find_if(ws.panes.begin(), ws.panes.end(), [&](const Pane& p) { return p.id == id; });
            };
            auto a = find(pane_a), b = find(pane_b);
            if (a == ws.panes.end() || b == ws.panes.end()) continue;
            if (a != b) std::iter_swap(a, b);
            break;
        }
    }
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::move_pane_to_workspace(const std::string& id, const std::string& workspace_id) {
    const std::string pane_id = id;  // the pane record it may belong to is moved below
    Workspace* source = korvix::workspace_of_pane(ctx_.data, pane_id);
    if (!source || source->id == workspace_id) return;
    Workspace* target = workspace_mut(workspace_id);
    if (!target || target->parked) return;
    auto it = std::find_if(source->panes.begin(), source->panes.end(), [&](const Pane& p) { return p.id == pane_id; });
    Pane pane = std::move(*it);
    source->panes.erase(it);
    if (source->activePaneId == pane_id)
        source->activePaneId =
            source->panes.empty() ? std::nullopt : std::optional<std::string>(source->panes.front().id);
    target->panes.push_back(std::move(pane));
    target->activePaneId = pane_id;
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::set_pane_name(const std::string& pane_id, std::string_view text) {
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    pane->name = clean_name(text, kNameChars);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::set_pane_note(const std::string& pane_id, std::string_view text) {
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    const std::string clean = utf8::sanitize(text);
    pane->note = std::string(utf8::cut_chars(clean, kNoteChars));
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::set_pane_color(const std::string& pane_id, PaneColor color) {
    // The swatch index comes from the interface; a value outside the eight would reach the store.
    if (static_cast<int>(color) >= kPaneColorCount) return;
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    pane->color = color;
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::clear_pane_color(const std::string& pane_id) {
    Pane* pane = pane_mut(pane_id);
    if (!pane) return;
    pane->color.reset();
    ctx_.request_redraw();
    ctx_.schedule_save();
}

// ---- Workspaces ----

std::string WorkspaceService::append_new_workspace(const std::string& window_id) {
    PersistedWorkspaces& record = ensure_workspaces(ctx_.data);
    Workspace ws = Workspace::make("Workspace " + std::to_string(record.workspaces.size() + 1), window_id);
    Pane pane = new_auto_pane(ctx_.data.settings.workspaces.autoColor, {});
    ws.activePaneId = pane.id;
    ws.panes.push_back(std::move(pane));
    std::string id = ws.id;
    record.workspaces.push_back(std::move(ws));
    terminals_.start_missing_terminals();
    return id;
}

void WorkspaceService::add_workspace() {
    const std::string id = append_new_workspace(windows_.current_window());
    select_workspace(id);
}

void WorkspaceService::select_workspace(const std::string& workspace_id) {
    ensure_workspaces(ctx_.data).activeByWindow[windows_.current_window()] = workspace_id;
    windows_.set_settings_open(windows_.current_window(), false);
    windows_.drop_popover();
    if (const Workspace* ws = find_workspace(workspace_id); ws && ws->activePaneId)
        windows_.request_focus(*ws->activePaneId, FocusCause::Operation);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::rename_workspace(const std::string& workspace_id, std::string_view text) {
    std::string name = clean_name(text, kNameChars);
    if (name.empty()) return;
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->name = std::move(name);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::set_workspace_folder(const std::string& workspace_id, std::string_view folder) {
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->folder = utf8::sanitize(folder);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::set_parked(const std::string& workspace_id, bool parked) {
    if (parked) {
        terminals_.capture_pane_cwds();
        if (Workspace* ws = workspace_mut(workspace_id)) {
            for (const Pane& pane : ws->panes) terminals_.stop_terminal(pane.id);
            ws->parked = true;
        }
    } else {
        if (Workspace* ws = workspace_mut(workspace_id)) ws->parked = false;
        terminals_.start_missing_terminals();
    }
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::remove_workspace(const std::string& workspace_id) {
    if (auto* list = workspace_list(ctx_.data)) {
        auto it = std::find_if(list->begin(), list->end(), [&](const Workspace& ws) { return ws.id == workspace_id; });
        if (it != list->end()) {
            for (const Pane& pane : it->panes) {
                terminals_.stop_terminal(pane.id);
                ctx_.data.paneCwds.erase(pane.id);
            }
            list->erase(it);
        }
    }
    fix_active_workspaces();
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::commit_rename(std::optional<std::string> text, const EditTarget& target, bool refocus) {
    if (text && target.kind == EditTarget::Kind::Workspace) rename_workspace(target.id, *text);
    windows_.close_editor(refocus);
}

// ---- Layout ----

void WorkspaceService::set_layout(const std::string& workspace_id, LayoutMode mode) {
    windows_.close_popover();
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->layout = mode;
    ws->split.reset();
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::reset_split(const std::string& workspace_id) {
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->split.reset();
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::set_split_ratio(const std::string& workspace_id, double ratio) {
    // A drag over a zero-sized split divides by zero; such a ratio must not reach the store.
    if (!std::isfinite(ratio)) return;
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws) return;
    ws->split = std::min(std::max(ratio, 0.2), 0.8);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

// ---- Between windows ----

void WorkspaceService::add_workspace_in_window(const std::string& window_id) {
    const std::string id = append_new_workspace(window_id);
    ensure_workspaces(ctx_.data).activeByWindow[window_id] = id;
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void WorkspaceService::move_workspace_to_window(const std::string& workspace_id, const std::string& window_id) {
    Workspace* ws = workspace_mut(workspace_id);
    if (!ws || ws->windowId == window_id) return;
    ws->windowId = window_id;
    windows_.drop_popover();
    fix_active_workspaces();
    ensure_workspaces(ctx_.data).activeByWindow[window_id] = workspace_id;
    windows_.request_focus(ws->activePaneId, FocusCause::Operation);
    ctx_.request_redraw();
    ctx_.schedule_save();
}

std::string WorkspaceService::move_to_new_window(const std::string& workspace_id) {
    std::string id = windows_.next_window_id();
    windows_.register_window(id);
    move_workspace_to_window(workspace_id, id);
    return id;
}

}  // namespace korvix
