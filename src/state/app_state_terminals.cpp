// The running terminals of the state: which panes get a shell, where it starts, how it ends, and
// the working folders remembered for the next start.
#include <algorithm>
#include <set>

#include "state/app_state.h"
#include "util/utf8.h"

namespace korvix {

void AppState::stop_terminal(const std::string& id) {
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

void AppState::insert_terminal(const std::string& pane_id, std::unique_ptr<TerminalSession> session) {
    // A shell must never outlive its entry: a replaced session is killed, not just dropped.
    stop_terminal(pane_id);
    terminals_.emplace(pane_id, std::move(session));
}

bool AppState::qualifies(const std::string& folder) const {
    return !folder.empty() && ports_.files->is_directory(folder);
}

std::string AppState::choose_start_folder(const Workspace& workspace, const std::string& pane_id,
                                          std::vector<std::string>* refused) const {
    // A folder that exists but refuses this user would leave the pane without a shell: the next
    // folder of the order is taken instead, and the refused one is named.
    auto enterable = [&](const std::string& folder) {
        if (ports_.files->can_enter(folder)) return true;
        if (refused && std::find(refused->begin(), refused->end(), folder) == refused->end()) refused->push_back(folder);
        return false;
    };
    if (auto it = data_.paneCwds.find(pane_id);
        it != data_.paneCwds.end() && qualifies(it->second) && enterable(it->second))
        return it->second;
    if (qualifies(workspace.folder) && enterable(workspace.folder)) return workspace.folder;
    const std::string& start = data_.settings.terminal.startDirectory;
    if (qualifies(start) && enterable(start)) return start;
    if (auto home = ports_.files->profile_folder(); home && !home->empty() && enterable(*home)) return *home;
    return ".";
}

std::string AppState::new_terminal_folder(const Workspace& workspace, const std::string& pane_id) const {
    return choose_start_folder(workspace, pane_id, nullptr);
}

std::optional<std::string> AppState::pane_folder(const std::string& pane_id) const {
    if (auto it = data_.paneCwds.find(pane_id); it != data_.paneCwds.end() && qualifies(it->second))
        return it->second;
    const Workspace* ws = workspace_of_pane(pane_id);
    if (ws && qualifies(ws->folder)) return ws->folder;
    return std::nullopt;
}

std::map<std::string, std::string> AppState::collect_pane_folders(const Workspace& workspace) const {
    std::map<std::string, std::string> folders;
    for (const Pane& pane : workspace.panes)
        if (auto folder = pane_folder(pane.id)) folders.emplace(pane.id, std::move(*folder));
    return folders;
}

const Workspace* AppState::running_workspace_of(const std::string& pane_id) const {
    const auto* list = workspace_list();
    if (!list) return nullptr;
    for (const Workspace& ws : *list) {
        if (ws.parked) continue;
        for (const Pane& pane : ws.panes)
            if (pane.id == pane_id) return &ws;
    }
    return nullptr;
}

void AppState::start_missing_terminals() {
    const auto* list = workspace_list();
    if (!list) return;
    // Select every start first, with its folder, against the map as it is now. A pane id that
    // appears twice (a hand-edited store) gets one shell, not two.
    std::vector<PendingStart> wanted;
    std::set<std::string> chosen;
    for (const Workspace& ws : *list) {
        if (ws.parked) continue;
        for (const Pane& pane : ws.panes) {
            if (terminals_.count(pane.id) || startup_waiting_.count(pane.id) || !chosen.insert(pane.id).second) continue;
            PendingStart start{pane.id, {}, {}};
            start.folder = choose_start_folder(ws, pane.id, &start.refused);
            wanted.push_back(std::move(start));
        }
    }
    start_sessions(wanted);
}

void AppState::start_sessions(const std::vector<PendingStart>& starts) {
    if (starts.empty()) return;
    const Theme theme = ports_.theme->current();
    const TerminalSettings settings = data_.settings.terminal;
    for (const PendingStart& start : starts) {
        const std::string& pane_id = start.pane_id;
        for (const std::string& folder : start.refused)
            ports_.errors->line("cannot enter the folder " + folder + "; the shell for " + pane_id + " starts in " +
                                start.folder + " instead");
        std::weak_ptr<char> alive = alive_;
        // The exit may be reported after this shell was stopped and a new one started for the same
        // pane (park, then launch): only the shell that holds the token may close the pane.
        auto token = std::make_shared<char>();
        std::weak_ptr<char> mine = token;
        auto on_exit = [this, alive, mine, id = pane_id] {
            if (alive.lock() && mine.lock()) close_pane_if_running(id);
        };
        auto started = ports_.launcher->start(settings, theme, start.folder, pane_id, std::move(on_exit));
        if (started) {
            insert_terminal(pane_id, std::move(started.value()));
            exit_tokens_[pane_id] = std::move(token);
        } else {
            ports_.errors->line("could not start a shell for " + pane_id + ": " + started.error().text());
        }
    }
}

void AppState::queue_startup_terminals() {
    const auto* list = workspace_list();
    if (!list) return;
    for (const Workspace& ws : *list) {
        if (ws.parked) continue;
        for (const Pane& pane : ws.panes)
            if (startup_waiting_.insert(pane.id).second) startup_queue_.push_back(pane.id);
    }
    if (!startup_queue_.empty())
        startup_task_ = ports_.scheduler->schedule(std::chrono::milliseconds(0), [this] { run_startup_batch(); });
}

void AppState::run_startup_batch() {
    if (quitting_) {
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
        const Workspace* ws = running_workspace_of(pane_id);
        if (!ws || terminals_.count(pane_id)) continue;
        PendingStart start{pane_id, {}, {}};
        start.folder = choose_start_folder(*ws, pane_id, &start.refused);
        batch.push_back(std::move(start));
    }
    start_sessions(batch);
    if (startup_focus_ && terminals_.count(*startup_focus_)) {
        // Still the pane the user looks at: its window focuses it now that it has a terminal.
        const Workspace* ws = workspace_of_pane(*startup_focus_);
        if (ws && ws->activePaneId == startup_focus_ && active_workspace_id(ws->windowId) == ws->id && !focus_request_)
            focus_request_ = startup_focus_;
        startup_focus_.reset();
    }
    // Replacing the handle drops the one whose callback this is, which the scheduler allows.
    if (!startup_queue_.empty()) {
        startup_task_ = ports_.scheduler->schedule(std::chrono::milliseconds(0), [this] { run_startup_batch(); });
    } else {
        startup_task_.reset();
        startup_focus_.reset();
    }
    if (!batch.empty()) request_redraw();
}

void AppState::close_pane_if_running(const std::string& pane_id) {
    if (terminals_.count(pane_id)) close_pane(pane_id);
}

std::optional<FolderPair> AppState::reported_pair(const std::string& pane_id, const TerminalSession& session) const {
    auto cwd = session.reported_cwd();
    if (!cwd) return std::nullopt;
    // Shells report arbitrary bytes; the store holds valid UTF-8 only.
    return FolderPair{pane_id, utf8::sanitize(*cwd)};
}

std::vector<ProcessItem> AppState::collect_shell_processes() const {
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

void AppState::capture_pane_cwds() {
    // Shells that report nothing: ask the system directly (cheap, and it runs only at park and quit).
    for (auto& [pane_id, folder] : collect_process_cwds(collect_shell_processes(), *ports_.files))
        data_.paneCwds[pane_id] = folder;
    for (const auto& [id, session] : terminals_)
        if (auto pair = reported_pair(id, *session)) data_.paneCwds[pair->first] = pair->second;
}

void AppState::merge_pane_cwds(const std::vector<FolderPair>& pairs) {
    std::vector<FolderPair> all;
    // Folders found by the job count only for terminals still running: a pane closed meanwhile must
    // not get its forgotten entry back.
    for (const auto& [pane_id, folder] : pairs)
        if (terminals_.count(pane_id)) all.emplace_back(pane_id, utf8::sanitize(folder));
    for (const auto& [id, session] : terminals_)
        if (auto pair = reported_pair(id, *session)) all.push_back(std::move(*pair));
    bool changed = false;
    for (auto& [pane_id, folder] : all) {
        auto it = data_.paneCwds.find(pane_id);
        if (it != data_.paneCwds.end() && it->second == folder) continue;
        data_.paneCwds[pane_id] = folder;
        changed = true;
    }
    if (changed) schedule_save();
}

void AppState::start_cwd_poll() {
    cwd_poll_task_ = ports_.scheduler->schedule(kCwdPollInterval, [this] { run_cwd_poll(); });
}

void AppState::run_cwd_poll() {
    std::vector<ProcessItem> items = collect_shell_processes();
    std::weak_ptr<char> alive = alive_;
    const FileProbe* files = ports_.files;
    ports_.jobs->run([this, alive, files, items = std::move(items)]() -> std::function<void()> {
        std::vector<FolderPair> pairs = collect_process_cwds(items, *files);
        return [this, alive, pairs = std::move(pairs)] {
            if (!alive.lock() || shut_down_) return;
            merge_pane_cwds(pairs);
            start_cwd_poll();
        };
    });
}

}  // namespace korvix
