// Editors, popovers and per-window view state. None of it is stored, so nothing here saves.
#include "state/app_state.h"

namespace korvix {

// The flag is stored per window id, so one window's settings page never opens or closes another's.
void AppState::set_settings_open(const std::string& window_id, bool open) { settings_open_[window_id] = open; }

// Opening an editor drops any open popover, so the two are never shown together; the editor
// belongs to the window that was current at the call.
void AppState::open_editor(EditTarget target) {
    popover_.reset();
    editor_window_ = current_window_;
    editing_ = std::move(target);
    request_redraw();
}

// With refocus, the active pane of the current window's active workspace is asked to take focus; a
// workspace without an active pane leaves any earlier request in place.
void AppState::close_editor(bool refocus) {
    editing_.reset();
    if (refocus)
        if (const Workspace* ws = active_workspace(current_window_); ws && ws->activePaneId)
            focus_request_ = *ws->activePaneId;
    request_redraw();
}

// A missing text (a cancelled edit) only closes the editor; only workspace targets are renamed
// here, and a name that trims to nothing is ignored by rename_workspace.
void AppState::commit_rename(std::optional<std::string> text, const EditTarget& target, bool refocus) {
    if (text && target.kind == EditTarget::Kind::Workspace) rename_workspace(target.id, *text);
    close_editor(refocus);
}

// The same popover again closes it and a different one replaces it; either way any editor is
// dropped first.
void AppState::toggle_popover(Popover popover) {
    editing_.reset();
    popover_window_ = current_window_;
    if (popover_ == popover)
        popover_.reset();
    else
        popover_ = std::move(popover);
    request_redraw();
}

void AppState::open_popover(Popover popover) {
    popover_window_ = current_window_;
    popover_ = std::move(popover);
    request_redraw();
}

void AppState::close_popover() {
    // Returns before the redraw when nothing is open, so repeated calls are harmless.
    if (!popover_) return;
    popover_.reset();
    request_redraw();
}

void AppState::close_popover_and_pane_editor() {
    close_popover();
    if (editing_ && editing_->kind == EditTarget::Kind::Pane) close_editor(true);
}

void AppState::toggle_sidebar() {
    // erase returns how many it removed: a window found in the set is shown again, one not found
    // becomes hidden.
    if (!sidebar_hidden_.erase(current_window_)) sidebar_hidden_.insert(current_window_);
    request_redraw();
}

void AppState::toggle_settings_page() {
    set_settings_open(current_window_, !settings_open(current_window_));
    request_redraw();
}

void AppState::close_settings_page() {
    set_settings_open(current_window_, false);
    request_redraw();
}

void AppState::set_settings_section(SettingsSection section) {
    settings_section_ = section;
    request_redraw();
}

void AppState::show_reset_confirm() {
    reset_confirm_ = true;
    request_redraw();
}

void AppState::hide_reset_confirm() {
    reset_confirm_ = false;
    request_redraw();
}

void AppState::toggle_parked_list() {
    parked_open_ = !parked_open_;
    request_redraw();
}

// The request is handed out once, and only to the window that holds the pane's workspace; another
// window asking leaves it queued, and a pane in no workspace is never answered.
std::optional<std::string> AppState::take_focus_request(const std::string& window_id) {
    if (!focus_request_) return std::nullopt;
    const Workspace* ws = workspace_of_pane(*focus_request_);
    if (!ws || ws->windowId != window_id) return std::nullopt;
    std::optional<std::string> taken = std::move(focus_request_);
    focus_request_.reset();
    return taken;
}

}  // namespace korvix
