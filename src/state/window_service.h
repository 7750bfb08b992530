#pragma once
// Main windows and what each one shows that is not stored: which windows are open and which one
// acts, the settings page and sidebar of each, the one editor and popover, the focus request, the
// remembered rectangles and the pop-out record.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/bounds.h"
#include "model/store.h"
#include "resources/monitor_kind.h"
#include "state/state_context.h"
#include "state/view_state.h"

namespace korvix {

// A remembered rectangle is usable only when every member is finite and within ±32767.
bool plausible_bounds(const WindowBounds& bounds);

// The saved rectangle when it is large enough and overlaps some display enough, else the default.
OpeningBounds display_bounds_for_window(const std::optional<WindowBounds>& saved, const Rect& fallback,
                                        const std::vector<Rect>& displays);

// 1280 x 800 centred on the primary display; at the origin without one.
Rect default_main_window_rect(const std::optional<Rect>& primary_display);

// What asked for a terminal to take the keyboard: an operation of the user's or the start-up, or
// a shell that ended by itself, which is no reason to take the keyboard from a text field.
enum class FocusCause : uint8_t { Operation, ShellEnded };

// An opaque handle of a pop-out window, given by the window system.
using WindowHandle = uint64_t;

class WindowService {
public:
    explicit WindowService(StateContext& ctx) : ctx_(ctx) {}

    // ---- Reading ----
    const std::string& current_window() const { return current_window_; }
    const std::vector<std::string>& open_windows() const { return open_windows_; }
    bool settings_open(const std::string& window_id) const;
    bool sidebar_hidden(const std::string& window_id) const { return sidebar_hidden_.count(window_id) != 0; }
    const std::map<MonitorKind, WindowHandle>& popouts() const { return popouts_; }
    const std::optional<EditTarget>& editing() const { return editing_; }
    const std::string& editor_window() const { return editor_window_; }
    const std::optional<Popover>& popover() const { return popover_; }
    const std::string& popover_window() const { return popover_window_; }
    const std::optional<std::string>& focus_request() const { return focus_request_; }
    bool parked_open() const { return parked_open_; }
    bool reset_confirm() const { return reset_confirm_; }
    SettingsSection settings_section() const { return settings_section_; }

    // ---- Windows ----
    void set_current_window(const std::string& window_id) { current_window_ = window_id; }
    void register_window(const std::string& window_id);
    // A window that never opened leaves the open windows again, so it cannot keep the program alive.
    void window_open_failed(const std::string& window_id);
    // Hands the window's workspaces to the first window still open (unless quitting). Whether any
    // main window remains open.
    bool window_closed(const std::string& window_id);
    // The windows the workspaces are on, the main window first; the main window alone when none.
    std::vector<std::string> window_ids() const;
    // The first "wN" (from 2) not open.
    std::string next_window_id() const;
    void remember_bounds(bool popout, const std::string& key, const WindowBounds& bounds);
    void record_popout(MonitorKind kind, WindowHandle window) { popouts_[kind] = window; }
    // The remembered rectangle of a main window or a pop-out, when it is plausible.
    std::optional<WindowBounds> saved_bounds(bool popout, const std::string& key) const;

    // ---- Editors, popovers and per-window view state (redraw, never a save) ----
    void open_editor(EditTarget target);
    void close_editor(bool refocus);
    void toggle_popover(Popover popover);
    void open_popover(Popover popover);
    void close_popover();
    // A press outside an open popover or pane editor: closes the popover, and the pane editor with
    // focus back to its terminal. A rename field stays; it ends through its own focus loss.
    void close_popover_and_pane_editor();
    void toggle_sidebar();
    void toggle_settings_page();
    void close_settings_page();
    void set_settings_section(SettingsSection section);
    void show_reset_confirm();
    void hide_reset_confirm();
    void toggle_parked_list();
    // The pane to focus, once, by the window that shows it. A window that shows its settings page
    // leaves the request waiting: a terminal behind the page must not take typed keys. A request
    // that a shell's end made is dropped while the user types in a text field of the window
    // (`field_in_use`), which keeps the keyboard.
    std::optional<std::string> take_focus_request(const std::string& window_id, bool field_in_use = false);

    // ---- For the other services: no redraw ----
    void set_settings_open(const std::string& window_id, bool open) { settings_open_[window_id] = open; }
    // Every focus request goes through here, with what made it: a request replaces the one before,
    // cause and all.
    void request_focus(std::optional<std::string> pane_id, FocusCause cause) {
        focus_request_ = std::move(pane_id);
        focus_cause_ = cause;
    }
    void drop_popover() { popover_.reset(); }

private:
    StateContext& ctx_;
    std::string current_window_ = "main";
    std::vector<std::string> open_windows_;
    std::map<std::string, bool> settings_open_;
    std::set<std::string> sidebar_hidden_;
    std::map<MonitorKind, WindowHandle> popouts_;

    std::optional<EditTarget> editing_;
    std::optional<Popover> popover_;
    std::string popover_window_;
    std::string editor_window_;
    std::optional<std::string> focus_request_;
    FocusCause focus_cause_ = FocusCause::Operation;
    bool parked_open_ = false;
    bool reset_confirm_ = false;
    SettingsSection settings_section_ = SettingsSection::Appearance;
};

}  // namespace korvix
