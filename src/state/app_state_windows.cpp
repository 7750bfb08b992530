// The state's side of main windows: ids, opening and closing, moving workspaces between windows,
// remembered rectangles and the pop-out record.
#include <algorithm>
#include <cmath>

#include "state/app_state.h"

namespace korvix {

// NaN and infinities fail isfinite, so they are rejected along with values outside ±32767.
bool plausible_bounds(const WindowBounds& b) {
    constexpr double kLimit = 32767.0;
    for (double v : {b.x, b.y, b.width, b.height})
        if (!std::isfinite(v) || v < -kLimit || v > kLimit) return false;
    return true;
}

OpeningBounds display_bounds_for_window(const std::optional<WindowBounds>& saved, const Rect& fallback,
                                        const std::vector<Rect>& displays) {
    // The saved rectangle, with its maximised flag, is used only when plausible, at least 200 by
    // 120, and overlapping some display by at least 120 by 60.
    if (saved && plausible_bounds(*saved) && saved->width >= 200 && saved->height >= 120) {
        const WindowBounds& s = *saved;
        for (const Rect& d : displays) {
            // Example: saved x 1800, width 400 on a display from 0 of width 1920 gives dx =
            // min(2200, 1920) - max(1800, 0) = 120, which just passes.
            const double dx = std::min(s.x + s.width, d.x + d.width) - std::max(s.x, d.x);
            const double dy = std::min(s.y + s.height, d.y + d.height) - std::max(s.y, d.y);
            if (dx >= 120 && dy >= 60) return {Rect{s.x, s.y, s.width, s.height}, s.maximized};
        }
    }
    // A missing, too small or off-screen rectangle opens the fallback unmaximised.
    return {fallback, false};
}

Rect default_main_window_rect(const std::optional<Rect>& primary) {
    if (!primary) return {0, 0, 1280, 800};
    // Centres 1280 by 800 on the primary display: a display at 0,0 of 1920 by 1080 gives the
    // origin 320,140.
    return {primary->x + primary->width / 2 - 640, primary->y + primary->height / 2 - 400, 1280, 800};
}

void AppState::set_current_window(const std::string& window_id) { current_window_ = window_id; }

void AppState::register_window(const std::string& window_id) {
    // A second registration adds nothing, so the list keeps each id once, in order of first
    // registration.
    if (std::find(open_windows_.begin(), open_windows_.end(), window_id) == open_windows_.end())
        open_windows_.push_back(window_id);
}

void AppState::window_open_failed(const std::string& id) {
    const std::string window_id = id;  // may be an element of the list it is removed from
    // Erase-remove drops every entry equal to the id.
    open_windows_.erase(std::remove(open_windows_.begin(), open_windows_.end(), window_id), open_windows_.end());
}

bool AppState::window_closed(const std::string& id) {
    const std::string window_id = id;  // may be an element of the list it is removed from
    open_windows_.erase(std::remove(open_windows_.begin(), open_windows_.end(), window_id), open_windows_.end());
    settings_open_.erase(window_id);
    sidebar_hidden_.erase(window_id);
    // While quitting, or after the last window, workspaces keep their window id, so window_ids
    // still lists that window at the next start; otherwise they move to the first remaining
    // window.
    if (!quitting_ && !open_windows_.empty()) {
        // Copied, so the id stays valid while the workspaces are rewritten.
        const std::string target = open_windows_.front();
        if (auto* list = workspace_list())
            for (Workspace& ws : *list)
                if (ws.windowId == window_id) ws.windowId = target;
        fix_active_workspaces();
        request_redraw();
        schedule_save();
    }
    // False once no window is open; the close hook then quits.
    return !open_windows_.empty();
}

std::vector<std::string> AppState::window_ids() const {
    std::vector<std::string> ids;
    if (const auto* list = workspace_list())
        for (const Workspace& ws : *list)
            if (std::find(ids.begin(), ids.end(), ws.windowId) == ids.end()) ids.push_back(ws.windowId);
    const std::string main(default_window_id());
    // Puts the default window first and the rest in plain string order, so "w10" comes before
    // "w2".
    std::sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
        if ((a == main) != (b == main)) return a == main;
        return a < b;
    });
    // With no workspaces the default window is still returned, so start-up always has one window
    // to open.
    if (ids.empty()) ids.push_back(main);
    return ids;
}

std::string AppState::next_window_id() const {
    // Numbering starts at 2 and takes the lowest number not among the open windows: with w2 and w4
    // open the result is w3.
    for (unsigned n = 2;; ++n) {
        // Appended, not "w" + ...: g++ 12 at -O3 warns (-Wrestrict) on a literal prefixed to a
        // temporary string.
        std::string id = "w";
        id += std::to_string(n);
        if (std::find(open_windows_.begin(), open_windows_.end(), id) == open_windows_.end()) return id;
    }
}

void AppState::add_workspace_in_window(const std::string& window_id) {
    const std::string id = append_new_workspace(window_id);
    ensure_workspaces().activeByWindow[window_id] = id;
    request_redraw();
    schedule_save();
}

void AppState::move_workspace_to_window(const std::string& workspace_id, const std::string& window_id) {
    Workspace* ws = workspace_mut(workspace_id);
    // A move to the window the workspace already has changes nothing and skips the redraw and
    // save.
    if (!ws || ws->windowId == window_id) return;
    ws->windowId = window_id;
    popover_.reset();
    // The active workspaces are fixed after the window change, then the moved workspace becomes
    // active in its new window and its active pane is asked to take focus.
    fix_active_workspaces();
    ensure_workspaces().activeByWindow[window_id] = workspace_id;
    focus_request_ = ws->activePaneId;
    request_redraw();
    schedule_save();
}

std::string AppState::move_to_new_window(const std::string& workspace_id) {
    std::string id = next_window_id();
    // Registered before the move, so a later next_window_id call cannot hand out the same id.
    register_window(id);
    move_workspace_to_window(workspace_id, id);
    return id;
}

void AppState::remember_bounds(bool popout, const std::string& key, const WindowBounds& bounds) {
    // A rectangle the next start could not use is not worth a write (and a non-finite one would
    // damage the store).
    if (!plausible_bounds(bounds)) return;
    // popout selects the widget map, so a window and a pop-out may use the same key without
    // clashing.
    auto& map = popout ? data_.widgetBounds : data_.windowBounds;
    // An unchanged rectangle skips the save.
    if (auto it = map.find(key); it != map.end() && it->second == bounds) return;
    map[key] = bounds;
    schedule_save();
}

std::optional<WindowBounds> AppState::saved_bounds(bool popout, const std::string& key) const {
    const auto& map = popout ? data_.widgetBounds : data_.windowBounds;
    auto it = map.find(key);
    // A stored rectangle that fails the plausibility check reads as none, the same as a missing
    // key.
    if (it == map.end() || !plausible_bounds(it->second)) return std::nullopt;
    return it->second;
}

void AppState::record_popout(MonitorKind kind, WindowHandle window) { popouts_[kind] = window; }

}  // namespace korvix
