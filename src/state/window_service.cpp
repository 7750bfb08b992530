// Main windows: ids, opening and closing, remembered rectangles, and the view state of each
// window. None of the view state is stored, so nothing there saves.
#include "state/window_service.h"

#include <algorithm>
#include <cmath>

#include "state/workspace_records.h"

namespace korvix {

bool plausible_bounds(const WindowBounds& b) {
    // 32767 is the largest signed 16-bit coordinate. isfinite comes first because a NaN fails both
    // range comparisons and would otherwise pass.
    constexpr double kLimit = 32767.0;
    for (double v : {b.x, b.y, b.width, b.height})
        if (!std::isfinite(v) || v < -kLimit || v > kLimit) return false;
    return true;
}

OpeningBounds display_bounds_for_window(const std::optional<WindowBounds>& saved, const Rect& fallback,
                                        const std::vector<Rect>& displays) {
    // Example: a saved 800 x 600 window at x = 1800 on a display spanning 0..1920 gives dx =
    // min(2600, 1920) - max(1800, 0) = 120, which is enough. At x = 1801, dx is 119, and if no
    // other display overlaps enough the fallback is used.
    if (saved && plausible_bounds(*saved) && saved->width >= 200 && saved->height >= 120) {
        const WindowBounds& s = *saved;
        for (const Rect& d : displays) {
            const double dx = std::min(s.x + s.width, d.x + d.width) - std::max(s.x, d.x);
            const double dy = std::min(s.y + s.height, d.y + d.height) - std::max(s.y, d.y);
            // The first display that overlaps enough wins. Only a saved rectangle keeps maximized;
            // the fallback never opens maximized.
            if (dx >= 120 && dy >= 60) return {Rect{s.x, s.y, s.width, s.height}, s.maximized};
        }
    }
    return {fallback, false};
}

Rect default_main_window_rect(const std::optional<Rect>& primary) {
    if (!primary) return {0, 0, 1280, 800};
    // Example: a primary display at 0,0 sized 1920 x 1080 gives x = 960 - 640 = 320 and y = 540 -
    // 400 = 140.
    return {primary->x + primary->width / 2 - 640, primary->y + primary->height / 2 - 400, 1280, 800};
}

// ---- Windows ----

bool WindowService::settings_open(const std::string& window_id) const {
    // find rather than operator[], so a const lookup inserts nothing. A window never recorded
    // counts as closed.
    auto it = settings_open_.find(window_id);
    return it != settings_open_.end() && it->second;
}

void WindowService::register_window(const std::string& window_id) {
    // An id is listed once however often the window registers.
    if (std::find(open_windows_.begin(), open_windows_.end(), window_id) == open_windows_.end())
        open_windows_.push_back(window_id);
}

void WindowService::window_open_failed(const std::string& id) {
    const std::string window_id = id;  // may be an element of the list it is removed from
    open_windows_.erase(std::remove(open_windows_.begin(), open_windows_.end(), window_id), open_windows_.end());
}

bool WindowService::window_closed(const std::string& id) {
    const std::string window_id = id;  // may be an element of the list it is removed from
    open_windows_.erase(std::remove(open_windows_.begin(), open_windows_.end(), window_id), open_windows_.end());
    // The window's view state is forgotten, so a later window with the same id starts with
    // settings closed and the sidebar shown.
    settings_open_.erase(window_id);
    sidebar_hidden_.erase(window_id);
    // While quitting, or after the last window closes, workspaces keep their window id and nothing
    // is saved here.
    if (!ctx_.quitting && !open_windows_.empty()) {
        // Copied, since the target is the earliest registered window still open.
        const std::string target = open_windows_.front();
        if (auto* list = workspace_list(ctx_.data))
            for (Workspace& ws : *list)
                if (ws.windowId == window_id) ws.windowId = target;
        // Moved workspaces can leave activeByWindow pointing at a workspace of another window.
        // This resolves each window's entry again.
        fix_active_workspaces(ctx_.data);
        ctx_.request_redraw();
        ctx_.schedule_save();
    }
    return !open_windows_.empty();
}

std::vector<std::string> WindowService::window_ids() const {
    // Distinct window ids in order of first appearance; the sort below reorders them.
    std::vector<std::string> ids;
    if (const auto* list = workspace_list(ctx_.data))
        for (const Workspace& ws : *list)
            if (std::find(ids.begin(), ids.end(), ws.windowId) == ids.end()) ids.push_back(ws.windowId);
    const std::string main(default_window_id());
    std::sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
        // main sorts before everything. The rest are in string order, so {"w2", "main", "w10"}
        // becomes main, w10, w2.
        if ((a == main) != (b == main)) return a == main;
        return a < b;
    });
    // With no workspaces, the main window is still listed.
    if (ids.empty()) ids.push_back(main);
    return ids;
}

std::string WindowService::next_window_id() const {
    // The loop ends because open_windows_ is finite. With main, w2 and w4 open, this gives w3.
    for (unsigned n = 2;; ++n) {
        // Appended, not "w" + ...: g++ 12 at -O3 warns (-Wrestrict) on a literal prefixed to a
        // temporary string.
        std::string id = "w";
        id += std::to_string(n);
        if (std::find(open_windows_.begin(), open_windows_.end(), id) == open_windows_.end()) return id;
    }
}

void WindowService::remember_bounds(bool popout, const std::string& key, const WindowBounds& bounds) {
    // A rectangle the next start could not use is not worth a write (and a non-finite one would
    // damage the store).
    if (!plausible_bounds(bounds)) return;
    // Pop-outs and main windows use separate maps, so one key can appear in both.
    auto& map = popout ? ctx_.data.widgetBounds : ctx_.data.windowBounds;
    // An unchanged rectangle schedules no save, so repeated events with the same bounds cause no
    // writes.
    if (auto it = map.find(key); it != map.end() && it->second == bounds) return;
    map[key] = bounds;
    ctx_.schedule_save();
}

std::optional<WindowBounds> WindowService::saved_bounds(bool popout, const std::string& key) const {
    const auto& map = popout ? ctx_.data.widgetBounds : ctx_.data.windowBounds;
    auto it = map.find(key);
    // An implausible stored value reads as absent, though it stays in the map.
    if (it == map.end() || !plausible_bounds(it->second)) return std::nullopt;
    return it->second;
}

// ---- Editors, popovers and per-window view state ----

void WindowService::open_editor(EditTarget target) {
    // Only one of a popover and an editor is shown at a time. editor_window_ records which window
    // the editor belongs to.
    popover_.reset();
    editor_window_ = current_window_;
    editing_ = std::move(target);
    ctx_.request_redraw();
}

void WindowService::close_editor(bool refocus) {
    editing_.reset();
    // The keyboard goes back to the current window's active pane as an Operation request, which a
    // text field in use does not block.
    if (refocus)
        if (const Workspace* ws = active_workspace(ctx_.data, current_window_); ws && ws->activePaneId)
            request_focus(*ws->activePaneId, FocusCause::Operation);
    ctx_.request_redraw();
}

void WindowService::toggle_popover(Popover popover) {
    editing_.reset();
    popover_window_ = current_window_;
    // Asking again for the same popover (same kind and workspace) closes it; a different one
    // replaces it. popover_window_ is updated in both cases.
    if (popover_ == popover)
        popover_.reset();
    else
        popover_ = std::move(popover);
    ctx_.request_redraw();
}

void WindowService::open_popover(Popover popover) {
    // Unlike toggle_popover, this keeps the same popover open and leaves an open editor in place.
    popover_window_ = current_window_;
    popover_ = std::move(popover);
    ctx_.request_redraw();
}

void WindowService::close_popover() {
    // No redraw when nothing was open.
    if (!popover_) return;
    popover_.reset();
    ctx_.request_redraw();
}

void WindowService::close_popover_and_pane_editor() {
    close_popover();
    // Only a pane editor closes here, with refocus.
    if (editing_ && editing_->kind == EditTarget::Kind::Pane) close_editor(true);
}

void WindowService::toggle_sidebar() {
    // erase returns 0 when the window was not hidden, and then it is inserted, so each call flips
    // the state.
    if (!sidebar_hidden_.erase(current_window_)) sidebar_hidden_.insert(current_window_);
    ctx_.request_redraw();
}

void WindowService::toggle_settings_page() {
    // An unknown window reads as closed, so its first toggle opens the page.
    set_settings_open(current_window_, !settings_open(current_window_));
    ctx_.request_redraw();
}

void WindowService::close_settings_page() {
    set_settings_open(current_window_, false);
    ctx_.request_redraw();
}

void WindowService::set_settings_section(SettingsSection section) {
    // The section is one value shared by all windows.
    settings_section_ = section;
    ctx_.request_redraw();
}

void WindowService::show_reset_confirm() {
    reset_confirm_ = true;
    ctx_.request_redraw();
}

void WindowService::hide_reset_confirm() {
    reset_confirm_ = false;
    ctx_.request_redraw();
}

void WindowService::toggle_parked_list() {
    // One value for all windows, like reset_confirm_.
    parked_open_ = !parked_open_;
    ctx_.request_redraw();
}

std::optional<std::string> WindowService::take_focus_request(const std::string& window_id, bool field_in_use) {
    if (!focus_request_) return std::nullopt;
    // The request names a pane; the window must hold that pane's workspace.
    const Workspace* ws = workspace_of_pane(ctx_.data, *focus_request_);
    // In these cases the request stays pending, for the right window or a later call. A pane found
    // in no workspace also stays pending.
    if (!ws || ws->windowId != window_id || settings_open(window_id)) return std::nullopt;
    std::optional<std::string> taken = std::move(focus_request_);
    // A moved-from optional is still engaged, so it is reset explicitly.
    focus_request_.reset();
    // The request is consumed before this check, so a dropped ShellEnded request does not come
    // back later.
    if (field_in_use && focus_cause_ == FocusCause::ShellEnded) return std::nullopt;
    return taken;
}

}  // namespace korvix
