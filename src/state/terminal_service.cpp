// The running terminals of the state: which panes get a shell, where it starts, how it ends, and
// the working folders remembered for the next start.
#include "state/terminal_service.h"

#include <algorithm>

#include "state/workspace_records.h"
#include "util/utf8.h"

namespace korvix {

TerminalService::~TerminalService() {
    cancel_tasks();
    stop_all();
}

void TerminalService::cancel_tasks() {
    alive_.reset();
    cwd_poll_task_.reset();
    startup_task_.reset();
}

TerminalSession* TerminalService::terminal(const std::string& pane_id) const {
    auto it = terminals_.find(pane_id);
    return it == terminals_.end() ? nullptr : it->second.get();
}

std::vector<std::string> TerminalService::terminal_ids() const {
    std::vector<std::string> ids;
    for (const auto& [id, session] : terminals_) ids.push_back(id);
    return ids;
}

void TerminalService::stop_terminal(const std::string& id) {
    // The id may be the key of the entry erased below (quit walks the map by its keys).
    const std::string pane_id = id;
    auto it = terminals_.find(pane_id);
    if (it == terminals_.end()) return;
    std::unique_ptr<TerminalSession> session = std::move(it->second);
    terminals_.erase(it);
    exit_tokens_.erase(pane_id);  // a late exit report of this shell no longer closes the pane
    if (session) session->kill();
    session.reset();
}

void TerminalService::stop_all() {
    while (!terminals_.empty()) stop_terminal(terminals_.begin()->first);
}

void TerminalService::insert_terminal(const std::string& pane_id, std::unique_ptr<TerminalSession> session) {
    // A shell must never outlive its entry: a replaced session is killed, not just dropped.
    stop_terminal(pane_id);
    terminals_.emplace(pane_id, std::move(session));
}

void TerminalService::apply_config(const TerminalSettings& settings, const Theme& theme) {
    for (auto& [id, session] : terminals_) session->apply_config(settings, theme);
}

void TerminalService::shutdown() {
    cwd_poll_task_.reset();
    startup_task_.reset();
    startup_queue_.clear();
    startup_waiting_.clear();
    stop_all();
}

bool TerminalService::qualifies(const std::string& folder) const {
    return !folder.empty() && ctx_.ports.files->is_directory(folder);
}

std::string TerminalService::choose_start_folder(const Workspace& workspace, const std::string& pane_id,
                                                 std::vector<std::string>* refused) const {
    // A folder that exists but refuses this user would leave the pane without a shell: the next
    // folder of the order is taken instead, and the refused one is named.
    auto enterable = [&](const std::string& folder) {
        if (ctx_.ports.files->can_enter(folder)) return true;
        if (refused && std::find(refused->begin(), refused->end(), folder) == refused->end())
            refused->push_back(folder);
        return false;
    };
    if (auto it = ctx_.data.paneCwds.find(pane_id);
        it != ctx_.data.paneCwds.end() && qualifies(it->second) && enterable(it->second))
        return it->second;
    if (qualifies(workspace.folder) && enterable(workspace.folder)) return workspace.folder;
    const std::string& start = ctx_.data.settings.terminal.startDirectory;
    if (qualifies(start) && enterable(start)) return start;
    if (auto home = ctx_.ports.files->profile_folder(); home && !home->empty() && enterable(*home)) return *home;
    return ".";
}

std::string TerminalService::new_terminal_folder(const Workspace& workspace, const std::string& pane_id) const {
    return choose_start_folder(workspace, pane_id, nullptr);
}

std::optional<std::string> TerminalService::pane_folder(const std::string& pane_id) const {
    if (auto it = ctx_.data.paneCwds.find(pane_id); it != ctx_.data.paneCwds.end() && qualifies(it->second))
        return it->second;
    const Workspace* ws = workspace_of_pane(ctx_.data, pane_id);
    if (ws && qualifies(ws->folder)) return ws->folder;
    return std::nullopt;
}

std::map<std::string, std::string> TerminalService::collect_pane_folders(const Workspace& workspace) const {
    std::map<std::string, std::string> folders;
    for (const Pane& pane : workspace.panes)
        if (auto folder = pane_folder(pane.id)) folders.emplace(pane.id, std::move(*folder));
    return folders;
}

void TerminalService::start_missing_terminals() {
    const auto* list = workspace_list(ctx_.data);
    if (!list) return;
    // Select every start first, with its folder, against the map as it is now. A pane id that
    // appears twice (a hand-edited store) gets one shell, not two.
    std::vector<PendingStart> wanted;
    std::set<std::string> chosen;
    for (const Workspace& ws : *list) {
        if (ws.parked) continue;
        for (const Pane& pane : ws.panes) {
            if (terminals_.count(pane.id) || startup_waiting_.count(pane.id) || !chosen.insert(pane.id).second)
                continue;
            PendingStart start{pane.id, {}, {}};
            start.folder = choose_start_folder(ws, pane.id, &start.refused);
            wanted.push_back(std::move(start));
        }
    }
    start_sessions(wanted);
}

void TerminalService::start_sessions(const std::vector<PendingStart>& starts) {
    if (starts.empty()) return;
    const Theme theme = ctx_.ports.theme->current();
    const TerminalSettings settings = ctx_.data.settings.terminal;
    for (const PendingStart& start : starts) {
        const std::string& pane_id = start.pane_id;
        for (const std::string& folder : start.refused)
            ctx_.ports.errors->line("cannot enter the folder " + folder + "; the shell for " + pane_id + " starts in " +
                                    start.folder + " instead");
        std::weak_ptr<char> alive = alive_;
        // The exit may be reported after this shell was stopped and a new one started for the same
        // pane (park, then launch): only the shell that holds the token may close the pane.
        auto token = std::make_shared<char>();
        std::weak_ptr<char> mine = token;
        auto on_exit = [this, alive, mine, id = pane_id] {
            if (alive.lock() && mine.lock() && on_shell_exit_) on_shell_exit_(id);
        };
        auto started = ctx_.ports.launcher->start(settings, theme, start.folder, pane_id, std::move(on_exit));
        if (started) {
            insert_terminal(pane_id, std::move(started.value()));
            exit_tokens_[pane_id] = std::move(token);
        } else {
            ctx_.ports.errors->line("could not start a shell for " + pane_id + ": " + started.error().text());
        }
    }
}

void TerminalService::start_up(std::optional<std::string> focus_pane) {
    if (const auto* list = workspace_list(ctx_.data)) {
        for (const Workspace& ws : *list) {
            if (ws.parked) continue;
            for (const Pane& pane : ws.panes)
                if (startup_waiting_.insert(pane.id).second) startup_queue_.push_back(pane.id);
        }
        if (!startup_queue_.empty())
            startup_task_ =
                ctx_.ports.scheduler->schedule(std::chrono::milliseconds(0), [this] { run_startup_batch(); });
    }
    // Taken by the first frame, before that pane's shell runs: asked again once it does.
    startup_focus_ = std::move(focus_pane);
    start_cwd_poll();
}

void TerminalService::run_startup_batch() {
    if (ctx_.quitting) {
        // The quit is on its way: no shell starts only to be stopped again.
        startup_queue_.clear();
        startup_waiting_.clear();
        startup_focus_.reset();
        startup_task_.reset();
        return;
    }
    std::vector<PendingStart> batch;
    // Chosen now, not when queued: a pane closed or a workspace parked meanwhile starts nothing.
    while (!startup_queue_.empty() && batch.size() < kStartBatch) {
        const std::string pane_id = std::move(startup_queue_.front());
        startup_queue_.pop_front();
        startup_waiting_.erase(pane_id);
        const Workspace* ws = running_workspace_of(ctx_.data, pane_id);
        if (!ws || terminals_.count(pane_id)) continue;
        PendingStart start{pane_id, {}, {}};
        start.folder = choose_start_folder(*ws, pane_id, &start.refused);
        batch.push_back(std::move(start));
    }
    start_sessions(batch);
    if (startup_focus_ && terminals_.count(*startup_focus_)) {
        // Still the pane the user looks at: its window focuses it now that it has a terminal.
        const Workspace* ws = workspace_of_pane(ctx_.data, *startup_focus_);
        if (ws && ws->activePaneId == startup_focus_ && active_workspace_id(ctx_.data, ws->windowId) == ws->id &&
            !windows_.focus_request())
            windows_.request_focus(startup_focus_, FocusCause::Operation);
        startup_focus_.reset();
    }
    // Replacing the handle drops the one whose callback this is, which the scheduler allows.
    if (!startup_queue_.empty()) {
        startup_task_ = ctx_.ports.scheduler->schedule(std::chrono::milliseconds(0), [this] { run_startup_batch(); });
    } else {
        startup_task_.reset();
        startup_focus_.reset();
    }
    if (!batch.empty()) ctx_.request_redraw();
}

// ---- Folders ----

std::optional<FolderPair> TerminalService::reported_pair(const std::string& pane_id,
                                                         const TerminalSession& session) const {
    auto cwd = session.reported_cwd();
    if (!cwd) return std::nullopt;
    // Shells report arbitrary bytes; the store holds valid UTF-8 only.
    return FolderPair{pane_id, utf8::sanitize(*cwd)};
}

std::vector<ProcessItem> TerminalService::collect_shell_processes() const {
    std::vector<ProcessItem> items;
    for (const auto& [id, session] : terminals_) {
        if (session->reported_cwd()) continue;
        if (auto pid = session->process_id()) items.push_back({id, *pid});
    }
    return items;
}

std::vector<FolderPair> collect_process_cwds(const std::vector<ProcessItem>& items, const FileProbe& files) {
    std::vector<FolderPair> pairs;
    for (const ProcessItem& item : items)
        if (auto cwd = files.process_cwd(item.pid); cwd && !cwd->empty())
            pairs.emplace_back(item.pane_id, utf8::sanitize(*cwd));
    return pairs;
}

void TerminalService::capture_pane_cwds() {
    // Shells that report nothing: ask the system directly (cheap, and it runs only at park and quit).
    for (auto& [pane_id, folder] : collect_process_cwds(collect_shell_processes(), *ctx_.ports.files))
        ctx_.data.paneCwds[pane_id] = folder;
    for (const auto& [id, session] : terminals_)
        if (auto pair = reported_pair(id, *session)) ctx_.data.paneCwds[pair->first] = pair->second;
}

void TerminalService::merge_pane_cwds(const std::vector<FolderPair>& pairs) {
    std::vector<FolderPair> all;
    // Folders found by the job count only for terminals still running: a pane closed meanwhile must
    // not get its forgotten entry back.
    for (const auto& [pane_id, folder] : pairs)
        if (terminals_.count(pane_id)) all.emplace_back(pane_id, utf8::sanitize(folder));
    for (const auto& [id, session] : terminals_)
        if (auto pair = reported_pair(id, *session)) all.push_back(std::move(*pair));
    bool changed = false;
    for (auto& [pane_id, folder] : all) {
        auto it = ctx_.data.paneCwds.find(pane_id);
        if (it != ctx_.data.paneCwds.end() && it->second == folder) continue;
        ctx_.data.paneCwds[pane_id] = folder;
        changed = true;
    }
    if (changed) ctx_.schedule_save();
}

void TerminalService::start_cwd_poll() {
    cwd_poll_task_ = ctx_.ports.scheduler->schedule(kCwdPollInterval, [this] { run_cwd_poll(); });
}

void TerminalService::run_cwd_poll() {
    std::vector<ProcessItem> items = collect_shell_processes();
    std::weak_ptr<char> alive = alive_;
    const FileProbe* files = ctx_.ports.files;
    ctx_.ports.jobs->run([this, alive, files, items = std::move(items)]() -> std::function<void()> {
        std::vector<FolderPair> pairs = collect_process_cwds(items, *files);
        return [this, alive, pairs = std::move(pairs)] {
            if (!alive.lock() || ctx_.shut_down) return;
            merge_pane_cwds(pairs);
            start_cwd_poll();
        };
    });
}

}  // namespace korvix
