#pragma once
// The one application state: everything the user arranged, the windows and their view state, the
// running terminals and the update status, with every operation on them. Plain C++; everything
// that leaves the state goes through the ports it is built with. UI thread only.
//
// The work is done by the services it owns, each over its part of the state; this front only
// builds them, forwards to them and runs start-up and quit across them:
//   WorkspaceService  workspaces and panes, moving workspaces between windows
//   WindowService     open windows, per-window view state, remembered rectangles, pop-outs
//   TerminalService   running shells, the start-up batches, working folders
//   SettingsService   the settings record and applying it, the resource feed
//   UpdateService     update checks, the status shown, install requests
//   StateContext      what they share: ports, the store record, redraw, the delayed save
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"
#include "model/store.h"
#include "model/workspace.h"
#include "resources/monitor_kind.h"
#include "state/ports.h"
#include "state/settings_service.h"
#include "state/state_context.h"
#include "state/terminal_service.h"
#include "state/update_service.h"
#include "state/update_status.h"
#include "state/view_state.h"
#include "state/window_service.h"
#include "state/workspace_service.h"
#include "util/observers.h"

namespace korvix {

class AppState {
public:
    inline static constexpr std::chrono::milliseconds kSaveDelay = StateContext::kSaveDelay;
    inline static constexpr std::chrono::milliseconds kCwdPollInterval = TerminalService::kCwdPollInterval;
    inline static constexpr std::chrono::milliseconds kFirstUpdateCheck = UpdateService::kFirstUpdateCheck;
    inline static constexpr std::chrono::milliseconds kUpdateCheckInterval = UpdateService::kUpdateCheckInterval;
    // Shells started per turn of the event loop while the stored workspaces come up.
    inline static constexpr size_t kStartBatch = TerminalService::kStartBatch;
    inline static constexpr size_t kNameChars = WorkspaceService::kNameChars;
    inline static constexpr size_t kNoteChars = WorkspaceService::kNoteChars;

    // Builds the state from the store record loaded once at start-up. Starts the resource feed and
    // the working-folder poll, and queues the terminals of every unparked workspace: they start
    // from the event loop, kStartBatch at a time in workspace and pane order, so the windows open
    // (and a quit is heard) before the last shell runs.
    AppState(StoreData data, bool saves_blocked, AppPorts ports);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // ---- Observers: notified on every redraw request ----
    using ObserverId = ObserverList::Id;
    ObserverId observe(std::function<void()> on_change) { return ctx_.observers.add(std::move(on_change)); }
    void unobserve(ObserverId id) { ctx_.observers.remove(id); }

    // ---- Reading ----
    const StoreData& store() const { return ctx_.data; }
    const Settings& settings() const { return settings_.settings(); }
    const std::string& current_window() const { return windows_.current_window(); }
    const std::vector<std::string>& open_windows() const { return windows_.open_windows(); }
    bool settings_open(const std::string& window_id) const { return windows_.settings_open(window_id); }
    bool sidebar_hidden(const std::string& window_id) const { return windows_.sidebar_hidden(window_id); }
    const std::map<MonitorKind, WindowHandle>& popouts() const { return windows_.popouts(); }
    const std::optional<EditTarget>& editing() const { return windows_.editing(); }
    const std::string& editor_window() const { return windows_.editor_window(); }
    const std::optional<Popover>& popover() const { return windows_.popover(); }
    const std::string& popover_window() const { return windows_.popover_window(); }
    const std::optional<std::string>& focus_request() const { return windows_.focus_request(); }
    bool parked_open() const { return windows_.parked_open(); }
    bool reset_confirm() const { return windows_.reset_confirm(); }
    SettingsSection settings_section() const { return windows_.settings_section(); }
    const std::shared_ptr<ResourceFeed>& resource_feed() const { return settings_.resource_feed(); }
    const std::optional<UpdateInfo>& available_update() const { return updates_.available_update(); }
    const UpdateStatus& update_status() const { return updates_.update_status(); }
    bool quitting() const { return ctx_.quitting; }
    bool save_pending() const { return ctx_.save_pending(); }
    bool has_terminal(const std::string& pane_id) const { return terminals_.has_terminal(pane_id); }
    // Whether shells of the start-up are still waiting for their turn.
    bool starting_up() const { return terminals_.starting_up(); }
    TerminalSession* terminal(const std::string& pane_id) const { return terminals_.terminal(pane_id); }
    std::vector<std::string> terminal_ids() const { return terminals_.terminal_ids(); }

    // ---- Windows ----
    void set_current_window(const std::string& window_id) { windows_.set_current_window(window_id); }
    void register_window(const std::string& window_id) { windows_.register_window(window_id); }
    // A window that never opened leaves the open windows again, so it cannot keep the program alive.
    void window_open_failed(const std::string& window_id) { windows_.window_open_failed(window_id); }
    // Whether any main window remains open.
    bool window_closed(const std::string& window_id) { return windows_.window_closed(window_id); }
    std::vector<std::string> window_ids() const { return windows_.window_ids(); }
    std::string next_window_id() const { return windows_.next_window_id(); }
    void add_workspace_in_window(const std::string& window_id) { workspaces_.add_workspace_in_window(window_id); }
    void move_workspace_to_window(const std::string& workspace_id, const std::string& window_id) {
        workspaces_.move_workspace_to_window(workspace_id, window_id);
    }
    std::string move_to_new_window(const std::string& workspace_id) {
        return workspaces_.move_to_new_window(workspace_id);
    }
    void remember_bounds(bool popout, const std::string& key, const WindowBounds& bounds) {
        windows_.remember_bounds(popout, key, bounds);
    }
    void record_popout(MonitorKind kind, WindowHandle window) { windows_.record_popout(kind, window); }
    // The remembered rectangle of a main window or a pop-out, when it is plausible.
    std::optional<WindowBounds> saved_bounds(bool popout, const std::string& key) const {
        return windows_.saved_bounds(popout, key);
    }

    // ---- Panes ----
    void add_terminal() { workspaces_.add_terminal(); }
    void close_pane(const std::string& pane_id) { workspaces_.close_pane(pane_id); }
    void set_active_pane(const std::string& pane_id) { workspaces_.set_active_pane(pane_id); }
    void reveal_pane(const std::string& pane_id) { workspaces_.reveal_pane(pane_id); }
    void swap_panes(const std::string& pane_a, const std::string& pane_b) { workspaces_.swap_panes(pane_a, pane_b); }
    void move_pane_to_workspace(const std::string& pane_id, const std::string& workspace_id) {
        workspaces_.move_pane_to_workspace(pane_id, workspace_id);
    }
    void set_pane_name(const std::string& pane_id, std::string_view text) { workspaces_.set_pane_name(pane_id, text); }
    void set_pane_note(const std::string& pane_id, std::string_view text) { workspaces_.set_pane_note(pane_id, text); }
    void set_pane_color(const std::string& pane_id, PaneColor color) { workspaces_.set_pane_color(pane_id, color); }
    void clear_pane_color(const std::string& pane_id) { workspaces_.clear_pane_color(pane_id); }

    // ---- Workspaces ----
    void add_workspace() { workspaces_.add_workspace(); }
    void select_workspace(const std::string& workspace_id) { workspaces_.select_workspace(workspace_id); }
    void rename_workspace(const std::string& workspace_id, std::string_view text) {
        workspaces_.rename_workspace(workspace_id, text);
    }
    void set_workspace_folder(const std::string& workspace_id, std::string_view folder) {
        workspaces_.set_workspace_folder(workspace_id, folder);
    }
    void set_parked(const std::string& workspace_id, bool parked) { workspaces_.set_parked(workspace_id, parked); }
    void remove_workspace(const std::string& workspace_id) { workspaces_.remove_workspace(workspace_id); }
    void set_layout(const std::string& workspace_id, LayoutMode mode) { workspaces_.set_layout(workspace_id, mode); }
    void reset_split(const std::string& workspace_id) { workspaces_.reset_split(workspace_id); }
    void set_split_ratio(const std::string& workspace_id, double ratio) {
        workspaces_.set_split_ratio(workspace_id, ratio);
    }

    // ---- Lookups (no redraw, no save) ----
    std::optional<std::string> active_workspace_id(const std::string& window_id) const {
        return workspaces_.active_workspace_id(window_id);
    }
    const Workspace* active_workspace(const std::string& window_id) const {
        return workspaces_.active_workspace(window_id);
    }
    void fix_active_workspaces() { workspaces_.fix_active_workspaces(); }
    Workspace* workspace_mut(const std::string& workspace_id) { return workspaces_.workspace_mut(workspace_id); }
    Pane* pane_mut(const std::string& pane_id) { return workspaces_.pane_mut(pane_id); }
    const Workspace* find_workspace(const std::string& workspace_id) const {
        return workspaces_.find_workspace(workspace_id);
    }
    // The first workspace holding the pane.
    const Workspace* workspace_of_pane(const std::string& pane_id) const {
        return workspaces_.workspace_of_pane(pane_id);
    }

    // ---- Editors, popovers and per-window view state (redraw, never a save) ----
    void open_editor(EditTarget target) { windows_.open_editor(std::move(target)); }
    void close_editor(bool refocus) { windows_.close_editor(refocus); }
    void commit_rename(std::optional<std::string> text, const EditTarget& target, bool refocus) {
        workspaces_.commit_rename(std::move(text), target, refocus);
    }
    void toggle_popover(Popover popover) { windows_.toggle_popover(std::move(popover)); }
    void open_popover(Popover popover) { windows_.open_popover(std::move(popover)); }
    void close_popover() { windows_.close_popover(); }
    // A press outside an open popover or pane editor: closes the popover, and the pane editor with
    // focus back to its terminal. A rename field stays; it ends through its own focus loss.
    void close_popover_and_pane_editor() { windows_.close_popover_and_pane_editor(); }
    void toggle_sidebar() { windows_.toggle_sidebar(); }
    void toggle_settings_page() { windows_.toggle_settings_page(); }
    void close_settings_page() { windows_.close_settings_page(); }
    void set_settings_section(SettingsSection section) { windows_.set_settings_section(section); }
    void show_reset_confirm() { windows_.show_reset_confirm(); }
    void hide_reset_confirm() { windows_.hide_reset_confirm(); }
    void toggle_parked_list() { windows_.toggle_parked_list(); }
    // The pane whose terminal the window is to focus now. While the window shows its settings page
    // the request waits for the page to close. `field_in_use`: the user is typing in a text field
    // of the window that stays shown; a request made by a shell's end is then dropped.
    std::optional<std::string> take_focus_request(const std::string& window_id, bool field_in_use = false) {
        return windows_.take_focus_request(window_id, field_in_use);
    }

    // ---- Settings ----
    void set_theme(ThemeMode mode) { settings_.set_theme(mode); }
    void set_start_maximized(bool on) { settings_.set_start_maximized(on); }
    void set_font(FontChoice font) { settings_.set_font(font); }
    // key: "shell", "start_directory" or "custom_font"; any other key changes nothing.
    void set_text_setting(std::string_view key, std::string_view text) { settings_.set_text_setting(key, text); }
    void font_size_down() { settings_.font_size_down(); }
    void font_size_up() { settings_.font_size_up(); }
    void line_height_down() { settings_.line_height_down(); }
    void line_height_up() { settings_.line_height_up(); }
    void set_cursor_style(CursorStyle style) { settings_.set_cursor_style(style); }
    void set_cursor_blink(bool on) { settings_.set_cursor_blink(on); }
    void set_scrollback(uint32_t lines) { settings_.set_scrollback(lines); }
    void set_copy_on_select(bool on) { settings_.set_copy_on_select(on); }
    void set_start_directory(std::string_view folder) { settings_.set_start_directory(folder); }
    void set_restore_on_launch(bool on) { settings_.set_restore_on_launch(on); }
    void set_auto_color(bool on) { settings_.set_auto_color(on); }
    void set_interval_ms(uint32_t interval_ms) { settings_.set_interval_ms(interval_ms); }
    void set_network_unit(NetworkUnit unit) { settings_.set_network_unit(unit); }
    void set_popout_always_on_top(bool on) { settings_.set_popout_always_on_top(on); }
    void set_sidebar_cpu(bool on) { settings_.set_sidebar_cpu(on); }
    void set_sidebar_ram(bool on) { settings_.set_sidebar_ram(on); }
    void set_sidebar_disk(bool on) { settings_.set_sidebar_disk(on); }
    void set_sidebar_net(bool on) { settings_.set_sidebar_net(on); }
    void set_auto_check(bool on) { settings_.set_auto_check(on); }
    void apply_settings() { settings_.apply_settings(); }
    void reset_settings() { settings_.reset_settings(); }

    // ---- Terminals ----
    // Starts at once every pane that should run a shell and has none, except those the start-up
    // has queued (they come in their turn).
    void start_missing_terminals() { terminals_.start_missing_terminals(); }
    // The first folder of the start order that exists and can be entered.
    std::string new_terminal_folder(const Workspace& workspace, const std::string& pane_id) const {
        return terminals_.new_terminal_folder(workspace, pane_id);
    }
    std::optional<std::string> pane_folder(const std::string& pane_id) const { return terminals_.pane_folder(pane_id); }
    // pane id -> folder for every pane of the workspace that has one (see pane_folder).
    std::map<std::string, std::string> collect_pane_folders(const Workspace& workspace) const {
        return terminals_.collect_pane_folders(workspace);
    }
    void close_pane_if_running(const std::string& pane_id) { workspaces_.close_pane_if_running(pane_id); }
    void capture_pane_cwds() { terminals_.capture_pane_cwds(); }
    std::vector<ProcessItem> collect_shell_processes() const { return terminals_.collect_shell_processes(); }
    void merge_pane_cwds(const std::vector<FolderPair>& pairs) { terminals_.merge_pane_cwds(pairs); }

    // ---- Saving ----
    void schedule_save() { ctx_.schedule_save(); }
    // Writes the whole store now; a failure becomes one "could not save: " line.
    void save_store() { ctx_.save_store(); }

    // ---- Updates ----
    // The automatic check: 10 s after the call, then every 6 hours, while automatic checks are on.
    void start_auto_update_check() { updates_.start_auto_update_check(); }
    void start_update_check(bool manual) { updates_.start_update_check(manual); }
    void install_update() { updates_.install_update(); }
    void dismiss_update() { updates_.dismiss_update(); }
    // A finished check: nothing newer, an update (kept for installing; installed at once when
    // asked), or an error, shown after a manual check and dropped after an automatic one.
    void apply_update_check_result(const UpdateCheckResult& result, bool manual, bool auto_install) {
        updates_.apply_update_check_result(result, manual, auto_install);
    }
    // The download's percent; only while downloading.
    void set_download_progress(uint8_t percent) { updates_.set_download_progress(percent); }
    void install_failed(const Error& error) { updates_.install_failed(error); }
    void set_update_status(UpdateStatus status) { updates_.set_update_status(std::move(status)); }
    void set_available_update(std::optional<UpdateInfo> update) { updates_.set_available_update(std::move(update)); }

    // ---- Quitting ----
    // Set before the platform is asked to quit; closing windows then keeps their workspaces.
    void set_quitting() { ctx_.quitting = true; }
    // Records the folders, ends every shell and writes the store at once. Runs once; later calls
    // do nothing.
    void shutdown();
    bool is_shut_down() const { return ctx_.shut_down; }

private:
    // Built in this order; each service gets the ones declared before it that it needs.
    StateContext ctx_;
    WindowService windows_;
    TerminalService terminals_;
    WorkspaceService workspaces_;
    SettingsService settings_;
    UpdateService updates_;
};

}  // namespace korvix
