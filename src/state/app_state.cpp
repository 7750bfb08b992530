// Construction, observers, lookups, saving, updates and shut-down of the application state.
#include "state/app_state.h"

#include <algorithm>

#include "util/utf8.h"

namespace korvix {

std::string trim_unicode_space(std::string_view text) { return utf8::trim_space(text); }

AppState::AppState(StoreData data, bool saves_blocked, AppPorts ports)
    : ports_(std::move(ports)), data_(std::move(data)), saves_blocked_(saves_blocked) {
    // First start (or a store without workspaces): one workspace with one cyan terminal.
    if (!data_.workspaces || data_.workspaces->workspaces.empty()) {
        Workspace first = Workspace::make("Workspace 1", std::string(default_window_id()));
        Pane pane;
        pane.id = random_id("p");
        pane.color = PaneColor::Cyan;
        first.activePaneId = pane.id;
        first.panes.push_back(std::move(pane));
        PersistedWorkspaces record;
        record.activeByWindow[std::string(default_window_id())] = first.id;
        record.workspaces.push_back(std::move(first));
        data_.workspaces = std::move(record);
    }
    if (ports_.make_resource_feed) resource_feed_ = ports_.make_resource_feed(data_.settings.resources.intervalMs);
    fix_active_workspaces();
    queue_startup_terminals();
    if (const Workspace* ws = active_workspace(std::string(default_window_id())); ws && ws->activePaneId) {
        focus_request_ = *ws->activePaneId;
        // Taken by the first frame, before that pane's shell runs: asked again once it does.
        startup_focus_ = *ws->activePaneId;
    }
    start_cwd_poll();
}

AppState::~AppState() {
    // Tasks first, so nothing fires into a half-destroyed state; then the shells, each killed.
    alive_.reset();
    save_task_.reset();
    cwd_poll_task_.reset();
    update_check_task_.reset();
    startup_task_.reset();
    while (!terminals_.empty()) stop_terminal(terminals_.begin()->first);
}

// ---- Observers ----

AppState::ObserverId AppState::observe(std::function<void()> on_change) {
    return observers_.add(std::move(on_change));
}

void AppState::unobserve(ObserverId id) { observers_.remove(id); }

// An observer may add or remove observers; one removed meanwhile is not called any more (a
// window closing inside a redraw).
void AppState::request_redraw() { observers_.notify(); }

// ---- Reading ----

bool AppState::settings_open(const std::string& window_id) const {
    auto it = settings_open_.find(window_id);
    return it != settings_open_.end() && it->second;
}

TerminalSession* AppState::terminal(const std::string& pane_id) const {
    auto it = terminals_.find(pane_id);
    return it == terminals_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AppState::terminal_ids() const {
    std::vector<std::string> ids;
    for (const auto& [id, session] : terminals_) ids.push_back(id);
    return ids;
}

// ---- Lookups ----

PersistedWorkspaces& AppState::ensure_workspaces() {
    if (!data_.workspaces) data_.workspaces.emplace();
    return *data_.workspaces;
}

std::vector<Workspace>* AppState::workspace_list() {
    return data_.workspaces ? &data_.workspaces->workspaces : nullptr;
}

const std::vector<Workspace>* AppState::workspace_list() const {
    return data_.workspaces ? &data_.workspaces->workspaces : nullptr;
}

std::optional<std::string> AppState::active_workspace_id(const std::string& window_id) const {
    const auto* list = workspace_list();
    if (!list) return std::nullopt;
    const auto& active = data_.workspaces->activeByWindow;
    if (auto it = active.find(window_id); it != active.end()) {
        for (const Workspace& ws : *list)
            if (ws.id == it->second) {
                if (ws.windowId == window_id) return ws.id;
                break;
            }
    }
    for (const Workspace& ws : *list)
        if (ws.windowId == window_id) return ws.id;
    return std::nullopt;
}

const Workspace* AppState::active_workspace(const std::string& window_id) const {
    auto id = active_workspace_id(window_id);
    return id ? find_workspace(*id) : nullptr;
}

void AppState::fix_active_workspaces() {
    const auto* list = workspace_list();
    if (!list) return;
    std::vector<std::string> windows;
    for (const Workspace& ws : *list)
        if (std::find(windows.begin(), windows.end(), ws.windowId) == windows.end()) windows.push_back(ws.windowId);
    for (const std::string& window : windows)
        if (auto id = active_workspace_id(window)) data_.workspaces->activeByWindow[window] = *id;
}

Workspace* AppState::workspace_mut(const std::string& workspace_id) {
    auto* list = workspace_list();
    if (!list) return nullptr;
    for (Workspace& ws : *list)
        if (ws.id == workspace_id) return &ws;
    return nullptr;
}

const Workspace* AppState::find_workspace(const std::string& workspace_id) const {
    return const_cast<AppState*>(this)->workspace_mut(workspace_id);
}

Pane* AppState::pane_mut(const std::string& pane_id) {
    auto* list = workspace_list();
    if (!list) return nullptr;
    for (Workspace& ws : *list)
        for (Pane& pane : ws.panes)
            if (pane.id == pane_id) return &pane;
    return nullptr;
}

const Workspace* AppState::workspace_of_pane(const std::string& pane_id) const {
    const auto* list = workspace_list();
    if (!list) return nullptr;
    for (const Workspace& ws : *list)
        for (const Pane& pane : ws.panes)
            if (pane.id == pane_id) return &ws;
    return nullptr;
}

// ---- Saving ----

void AppState::schedule_save() {
    if (shut_down_) return;  // the final write has happened; nothing may overwrite it later
    // Replacing the handle cancels the pending save: a burst of changes writes once.
    save_task_ = ports_.scheduler->schedule(kSaveDelay, [this] {
        save_task_.reset();
        save_store();
    });
}

void AppState::save_store() {
    Result<void> result = ports_.store_writer->save(data_, saves_blocked_);
    if (!result) ports_.errors->line("could not save: " + result.error().text());
}

// ---- Updates ----

void AppState::start_auto_update_check() { schedule_update_check(kFirstUpdateCheck); }

void AppState::schedule_update_check(std::chrono::milliseconds delay) {
    update_check_task_ = ports_.scheduler->schedule(delay, [this] {
        if (data_.settings.updates.autoCheck) start_update_check(false);
        schedule_update_check(kUpdateCheckInterval);
    });
}

void AppState::start_update_check(bool manual) {
    if (update_status_.is<UpdateStatus::Checking>() || update_status_.is<UpdateStatus::Downloading>()) return;
    update_status_ = UpdateStatus::Checking{};
    request_redraw();
    if (ports_.updater) ports_.updater->start_check(manual);
}

void AppState::install_update() {
    if (!available_update_) return;
    // One download at a time: a second click, or an automatic install racing a click, does nothing.
    // Nor during a check, whose result would replace the download's status and let a second
    // install start while the first one runs.
    if (update_status_.is<UpdateStatus::Downloading>() || update_status_.is<UpdateStatus::Checking>()) return;
    if (!ports_.updater) return;
    if (ports_.updater->installed_copy()) {
        update_status_ = UpdateStatus::Downloading{0};
        request_redraw();
        ports_.updater->start_install(*available_update_);
    } else {
        ports_.updater->open_download_page();
    }
}

void AppState::dismiss_update() {
    if (!update_status_.is<UpdateStatus::Available>() && !update_status_.is<UpdateStatus::Failed>()) return;
    update_status_ = UpdateStatus::NotChecked{};
    request_redraw();
}

void AppState::apply_update_check_result(const UpdateCheckResult& result, bool manual, bool auto_install) {
    if (!result) {
        // An automatic check fails silently.
        update_status_ = manual ? UpdateStatus(UpdateStatus::Failed{utf8::sanitize(result.error().text())})
                                : UpdateStatus(UpdateStatus::NotChecked{});
    } else if (!result.value()) {
        update_status_ = UpdateStatus::UpToDate{};
    } else {
        const UpdateInfo& info = *result.value();
        update_status_ = UpdateStatus::Available{utf8::sanitize(info.version), utf8::sanitize(info.notes)};
        available_update_ = info;
        if (auto_install) install_update();
    }
    request_redraw();
}

void AppState::set_download_progress(uint8_t percent) {
    if (!update_status_.is<UpdateStatus::Downloading>()) return;
    update_status_ = UpdateStatus::Downloading{std::min<uint8_t>(percent, 100)};
    request_redraw();
}

void AppState::install_failed(const Error& error) {
    update_status_ = UpdateStatus::Failed{utf8::sanitize(error.text())};
    request_redraw();
}

void AppState::set_update_status(UpdateStatus status) {
    if (auto* available = std::get_if<UpdateStatus::Available>(&status.value)) {
        available->version = utf8::sanitize(available->version);
        available->notes = utf8::sanitize(available->notes);
    } else if (auto* failed = std::get_if<UpdateStatus::Failed>(&status.value)) {
        failed->message = utf8::sanitize(failed->message);
    }
    update_status_ = std::move(status);
    request_redraw();
}

void AppState::set_available_update(std::optional<UpdateInfo> update) { available_update_ = std::move(update); }

// ---- Quitting ----

void AppState::set_quitting() { quitting_ = true; }

void AppState::shutdown() {
    if (shut_down_) return;
    quitting_ = true;
    capture_pane_cwds();
    // The final write below supersedes any pending one; the poll must not write after it either.
    save_task_.reset();
    cwd_poll_task_.reset();
    update_check_task_.reset();
    // Shells still waiting for their turn never start: their panes reopen at the next start.
    startup_task_.reset();
    startup_queue_.clear();
    startup_waiting_.clear();
    while (!terminals_.empty()) stop_terminal(terminals_.begin()->first);
    save_store();
    shut_down_ = true;
}

}  // namespace korvix
