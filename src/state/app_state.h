#pragma once
// The one application state: everything the user arranged, the windows and their view state, the
// running terminals and the update status, with every operation on them. Plain C++; everything
// that leaves the state goes through the ports it is built with. UI thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/settings.h"
#include "model/store.h"
#include "model/workspace.h"
#include "resources/monitor_kind.h"
#include "state/ports.h"
#include "state/update_status.h"
#include "state/view_state.h"
#include "util/observers.h"

namespace korvix {

// A rectangle in logical pixels, screen coordinates.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// Where a window opens and whether maximized.
struct OpeningBounds {
    Rect rect;
    bool maximized = false;
    bool operator==(const OpeningBounds&) const = default;
};

// A remembered rectangle is usable only when every member is finite and within ±32767.
bool plausible_bounds(const WindowBounds& bounds);

// The saved rectangle when it is large enough and overlaps some display enough, else the default.
OpeningBounds display_bounds_for_window(const std::optional<WindowBounds>& saved, const Rect& fallback,
                                        const std::vector<Rect>& displays);

// 1280 x 800 centred on the primary display; at the origin without one.
Rect default_main_window_rect(const std::optional<Rect>& primary_display);

// A new pane: fresh id, no name or note; with automatic colours the first colour not in use.
Pane new_auto_pane(bool auto_color, const std::vector<Pane>& existing);

// Text with Unicode white space removed at both ends.
std::string trim_unicode_space(std::string_view text);

// (pane id, shell process id) of a terminal that has not reported a folder.
struct ProcessItem {
    std::string pane_id;
    uint32_t pid = 0;
    bool operator==(const ProcessItem&) const = default;
};
// (pane id, folder).
using FolderPair = std::pair<std::string, std::string>;

// Finds each process's working folder; runs on the background pool.
std::vector<FolderPair> collect_process_cwds(const std::vector<ProcessItem>& items, const FileProbe& files);

// An opaque handle of a pop-out window, given by the window system.
using WindowHandle = uint64_t;

class AppState {
public:
    inline static constexpr std::chrono::milliseconds kSaveDelay{400};
    inline static constexpr std::chrono::milliseconds kCwdPollInterval{5000};
    inline static constexpr std::chrono::milliseconds kFirstUpdateCheck{10000};
    inline static constexpr std::chrono::milliseconds kUpdateCheckInterval{21600 * 1000};
    // Shells started per turn of the event loop while the stored workspaces come up.
    inline static constexpr size_t kStartBatch = 2;
    inline static constexpr size_t kNameChars = 60;
    inline static constexpr size_t kNoteChars = 2000;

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
    ObserverId observe(std::function<void()> on_change);
    void unobserve(ObserverId id);

    // ---- Reading ----
    const StoreData& store() const { return data_; }
    const Settings& settings() const { return data_.settings; }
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
    const std::shared_ptr<ResourceFeed>& resource_feed() const { return resource_feed_; }
    const std::optional<UpdateInfo>& available_update() const { return available_update_; }
    const UpdateStatus& update_status() const { return update_status_; }
    bool quitting() const { return quitting_; }
    bool save_pending() const { return save_task_ != nullptr; }
    bool has_terminal(const std::string& pane_id) const { return terminals_.count(pane_id) != 0; }
    // Whether shells of the start-up are still waiting for their turn.
    bool starting_up() const { return !startup_waiting_.empty(); }
    TerminalSession* terminal(const std::string& pane_id) const;
    std::vector<std::string> terminal_ids() const;

    // ---- Windows ----
    void set_current_window(const std::string& window_id);
    void register_window(const std::string& window_id);
    // A window that never opened leaves the open windows again, so it cannot keep the program alive.
    void window_open_failed(const std::string& window_id);
    // Whether any main window remains open.
    bool window_closed(const std::string& window_id);
    std::vector<std::string> window_ids() const;
    std::string next_window_id() const;
    void add_workspace_in_window(const std::string& window_id);
    void move_workspace_to_window(const std::string& workspace_id, const std::string& window_id);
    std::string move_to_new_window(const std::string& workspace_id);
    void remember_bounds(bool popout, const std::string& key, const WindowBounds& bounds);
    void record_popout(MonitorKind kind, WindowHandle window);
    // The remembered rectangle of a main window or a pop-out, when it is plausible.
    std::optional<WindowBounds> saved_bounds(bool popout, const std::string& key) const;

    // ---- Panes ----
    void add_terminal();
    void close_pane(const std::string& pane_id);
    void set_active_pane(const std::string& pane_id);
    void reveal_pane(const std::string& pane_id);
    void swap_panes(const std::string& pane_a, const std::string& pane_b);
    void move_pane_to_workspace(const std::string& pane_id, const std::string& workspace_id);
    void set_pane_name(const std::string& pane_id, std::string_view text);
    void set_pane_note(const std::string& pane_id, std::string_view text);
    void set_pane_color(const std::string& pane_id, PaneColor color);
    void clear_pane_color(const std::string& pane_id);

    // ---- Workspaces ----
    void add_workspace();
    void select_workspace(const std::string& workspace_id);
    void rename_workspace(const std::string& workspace_id, std::string_view text);
    void set_workspace_folder(const std::string& workspace_id, std::string_view folder);
    void set_parked(const std::string& workspace_id, bool parked);
    void remove_workspace(const std::string& workspace_id);
    void set_layout(const std::string& workspace_id, LayoutMode mode);
    void reset_split(const std::string& workspace_id);
    void set_split_ratio(const std::string& workspace_id, double ratio);

    // ---- Lookups (no redraw, no save) ----
    std::optional<std::string> active_workspace_id(const std::string& window_id) const;
    const Workspace* active_workspace(const std::string& window_id) const;
    void fix_active_workspaces();
    Workspace* workspace_mut(const std::string& workspace_id);
    Pane* pane_mut(const std::string& pane_id);
    const Workspace* find_workspace(const std::string& workspace_id) const;
    // The first workspace holding the pane.
    const Workspace* workspace_of_pane(const std::string& pane_id) const;

    // ---- Editors, popovers and per-window view state (redraw, never a save) ----
    void open_editor(EditTarget target);
    void close_editor(bool refocus);
    void commit_rename(std::optional<std::string> text, const EditTarget& target, bool refocus);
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
    std::optional<std::string> take_focus_request(const std::string& window_id);

    // ---- Settings ----
    void set_theme(ThemeMode mode);
    void set_start_maximized(bool on);
    void set_font(FontChoice font);
    // key: "shell", "start_directory" or "custom_font"; any other key changes nothing.
    void set_text_setting(std::string_view key, std::string_view text);
    void font_size_down();
    void font_size_up();
    void line_height_down();
    void line_height_up();
    void set_cursor_style(CursorStyle style);
    void set_cursor_blink(bool on);
    void set_scrollback(uint32_t lines);
    void set_copy_on_select(bool on);
    void set_start_directory(std::string_view folder);
    void set_restore_on_launch(bool on);
    void set_auto_color(bool on);
    void set_interval_ms(uint32_t interval_ms);
    void set_network_unit(NetworkUnit unit);
    void set_popout_always_on_top(bool on);
    void set_sidebar_cpu(bool on);
    void set_sidebar_ram(bool on);
    void set_sidebar_disk(bool on);
    void set_sidebar_net(bool on);
    void set_auto_check(bool on);
    void apply_settings();
    void reset_settings();

    // ---- Terminals ----
    // Starts at once every pane that should run a shell and has none, except those the start-up
    // has queued (they come in their turn).
    void start_missing_terminals();
    // The first folder of the start order that exists and can be entered.
    std::string new_terminal_folder(const Workspace& workspace, const std::string& pane_id) const;
    std::optional<std::string> pane_folder(const std::string& pane_id) const;
    // pane id -> folder for every pane of the workspace that has one (see pane_folder).
    std::map<std::string, std::string> collect_pane_folders(const Workspace& workspace) const;
    void close_pane_if_running(const std::string& pane_id);
    void capture_pane_cwds();
    std::vector<ProcessItem> collect_shell_processes() const;
    void merge_pane_cwds(const std::vector<FolderPair>& pairs);

    // ---- Saving ----
    void schedule_save();
    // Writes the whole store now; a failure becomes one "could not save: " line.
    void save_store();

    // ---- Updates ----
    // The automatic check: 10 s after the call, then every 6 hours, while automatic checks are on.
    void start_auto_update_check();
    void start_update_check(bool manual);
    void install_update();
    void dismiss_update();
    // A finished check: nothing newer, an update (kept for installing; installed at once when
    // asked), or an error, shown after a manual check and dropped after an automatic one.
    void apply_update_check_result(const UpdateCheckResult& result, bool manual, bool auto_install);
    // The download's percent; only while downloading.
    void set_download_progress(uint8_t percent);
    void install_failed(const Error& error);
    void set_update_status(UpdateStatus status);
    void set_available_update(std::optional<UpdateInfo> update);

    // ---- Quitting ----
    // Set before the platform is asked to quit; closing windows then keeps their workspaces.
    void set_quitting();
    // Records the folders, ends every shell and writes the store at once. Runs once; later calls
    // do nothing.
    void shutdown();
    bool is_shut_down() const { return shut_down_; }

private:
    void request_redraw();
    PersistedWorkspaces& ensure_workspaces();
    // Appends "Workspace N" with one new pane on the window and starts its terminal; its id.
    std::string append_new_workspace(const std::string& window_id);
    std::vector<Workspace>* workspace_list();
    const std::vector<Workspace>* workspace_list() const;
    // The one way a terminal leaves the map: remove the entry, kill the shell, then drop it.
    void stop_terminal(const std::string& id);
    void insert_terminal(const std::string& pane_id, std::unique_ptr<TerminalSession> session);
    // One shell to start, with its folder and the folders passed over on the way (they exist but
    // refuse to be entered).
    struct PendingStart {
        std::string pane_id;
        std::string folder;
        std::vector<std::string> refused;
    };
    std::string choose_start_folder(const Workspace& workspace, const std::string& pane_id,
                                    std::vector<std::string>* refused) const;
    void start_sessions(const std::vector<PendingStart>& starts);
    // The first unparked workspace that holds the pane: the one its shell belongs to.
    const Workspace* running_workspace_of(const std::string& pane_id) const;
    void queue_startup_terminals();
    void run_startup_batch();
    bool qualifies(const std::string& folder) const;
    std::optional<FolderPair> reported_pair(const std::string& pane_id, const TerminalSession& session) const;
    template <class F>
    void change_settings(F&& change);
    void start_cwd_poll();
    void schedule_update_check(std::chrono::milliseconds delay);
    void run_cwd_poll();
    void set_settings_open(const std::string& window_id, bool open);

    AppPorts ports_;
    StoreData data_;
    bool saves_blocked_ = false;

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
    bool parked_open_ = false;
    bool reset_confirm_ = false;
    SettingsSection settings_section_ = SettingsSection::Appearance;

    std::map<std::string, std::unique_ptr<TerminalSession>> terminals_;
    std::shared_ptr<ResourceFeed> resource_feed_;
    std::unique_ptr<TimerHandle> save_task_;
    std::unique_ptr<TimerHandle> cwd_poll_task_;
    std::unique_ptr<TimerHandle> update_check_task_;
    // Start-up: pane ids whose shells wait for their batch, in order, and the same as a set.
    std::unique_ptr<TimerHandle> startup_task_;
    std::deque<std::string> startup_queue_;
    std::set<std::string> startup_waiting_;
    // The pane the first window focuses, once its shell runs.
    std::optional<std::string> startup_focus_;

    std::optional<UpdateInfo> available_update_;
    UpdateStatus update_status_;
    bool quitting_ = false;
    bool shut_down_ = false;

    ObserverList observers_;
    // One token per running shell; its exit hook acts only while its token is here.
    std::map<std::string, std::shared_ptr<char>> exit_tokens_;
    // Callbacks that may arrive after the state is gone (shell exits, background results) hold
    // this weakly and do nothing once it has expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace korvix
