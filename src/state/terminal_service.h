#pragma once
// The running terminals: which panes get a shell and when, where it starts, how it ends, and the
// working folders remembered for the next start.
#include <chrono>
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

#include "model/workspace.h"
#include "state/state_context.h"
#include "state/window_service.h"

namespace korvix {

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

class TerminalService {
public:
    inline static constexpr std::chrono::milliseconds kCwdPollInterval{5000};
    // Shells started per turn of the event loop while the stored workspaces come up.
    inline static constexpr size_t kStartBatch = 2;

    // The windows get the focus request of the first shell the start-up brings up.
    TerminalService(StateContext& ctx, WindowService& windows) : ctx_(ctx), windows_(windows) {}
    // Kills every shell still running.
    ~TerminalService();
    TerminalService(const TerminalService&) = delete;
    TerminalService& operator=(const TerminalService&) = delete;

    // Called with the pane id when a shell ends by itself (never for one the state stopped).
    void on_shell_exit(std::function<void(const std::string&)> handler) { on_shell_exit_ = std::move(handler); }

    // ---- Reading ----
    bool has_terminal(const std::string& pane_id) const { return terminals_.count(pane_id) != 0; }
    // Whether shells of the start-up are still waiting for their turn.
    bool starting_up() const { return !startup_waiting_.empty(); }
    TerminalSession* terminal(const std::string& pane_id) const;
    std::vector<std::string> terminal_ids() const;

    // ---- Start-up ----
    // Queues the terminals of every unparked workspace: they start from the event loop,
    // kStartBatch at a time in workspace and pane order. Once the given pane's shell runs, its
    // window is asked again to focus it. Starts the working-folder poll.
    void start_up(std::optional<std::string> focus_pane);

    // ---- Starting and stopping ----
    // Starts at once every pane that should run a shell and has none, except those the start-up
    // has queued (they come in their turn).
    void start_missing_terminals();
    // The one way a terminal leaves the map: remove the entry, kill the shell, then drop it.
    void stop_terminal(const std::string& id);
    // Hands the settings in force to every running terminal.
    void apply_config(const TerminalSettings& settings, const Theme& theme);
    // Quitting: the poll stops, shells still waiting for their turn never start (their panes
    // reopen at the next start), and every running shell ends.
    void shutdown();
    // Before the state goes: no timer or late callback reaches it any more.
    void cancel_tasks();

    // ---- Folders ----
    // The first folder of the start order that exists and can be entered.
    std::string new_terminal_folder(const Workspace& workspace, const std::string& pane_id) const;
    std::optional<std::string> pane_folder(const std::string& pane_id) const;
    // pane id -> folder for every pane of the workspace that has one (see pane_folder).
    std::map<std::string, std::string> collect_pane_folders(const Workspace& workspace) const;
    void capture_pane_cwds();
    std::vector<ProcessItem> collect_shell_processes() const;
    void merge_pane_cwds(const std::vector<FolderPair>& pairs);

private:
    void insert_terminal(const std::string& pane_id, std::unique_ptr<TerminalSession> session);
    void stop_all();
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
    void run_startup_batch();
    bool qualifies(const std::string& folder) const;
    std::optional<FolderPair> reported_pair(const std::string& pane_id, const TerminalSession& session) const;
    void start_cwd_poll();
    void run_cwd_poll();

    StateContext& ctx_;
    WindowService& windows_;
    std::function<void(const std::string&)> on_shell_exit_;

    std::map<std::string, std::unique_ptr<TerminalSession>> terminals_;
    std::unique_ptr<TimerHandle> cwd_poll_task_;
    // Start-up: pane ids whose shells wait for their batch, in order, and the same as a set.
    std::unique_ptr<TimerHandle> startup_task_;
    std::deque<std::string> startup_queue_;
    std::set<std::string> startup_waiting_;
    // The pane the first window focuses, once its shell runs.
    std::optional<std::string> startup_focus_;
    // One token per running shell; its exit hook acts only while its token is here.
    std::map<std::string, std::shared_ptr<char>> exit_tokens_;
    // Callbacks that may arrive after the state is gone (shell exits, background results) hold
    // this weakly and do nothing once it has expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace korvix
