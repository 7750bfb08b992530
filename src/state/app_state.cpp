// Building the application state from its services, and its start-up and quit across them.
#include "state/app_state.h"

namespace korvix {

AppState::AppState(StoreData data, bool saves_blocked, AppPorts ports)
    : ctx_(std::move(data), saves_blocked, std::move(ports)),
      windows_(ctx_),
      terminals_(ctx_, windows_),
      workspaces_(ctx_, windows_, terminals_),
      settings_(ctx_, terminals_),
      updates_(ctx_) {
    workspaces_.fix_active_workspaces();
    std::optional<std::string> focus;
    if (const Workspace* ws = workspaces_.active_workspace(std::string(default_window_id())); ws && ws->activePaneId)
        focus = *ws->activePaneId;
    // The first window focuses that pane; its first frame comes before the pane's shell runs, so
    // the start-up asks again once it does.
    windows_.request_focus(focus, FocusCause::Operation);
    terminals_.start_up(focus);
}

AppState::~AppState() {
    // Tasks first, so nothing fires into a half-destroyed state; then the shells, each killed.
    terminals_.cancel_tasks();
    ctx_.cancel_save();
    updates_.cancel_checks();
    terminals_.shutdown();
}

void AppState::shutdown() {
    if (ctx_.shut_down) return;
    ctx_.quitting = true;
    terminals_.capture_pane_cwds();
    // The final write below supersedes any pending one; neither the poll nor an update check may
    // act after it.
    ctx_.cancel_save();
    updates_.cancel_checks();
    terminals_.shutdown();
    ctx_.save_store();
    ctx_.shut_down = true;
}

}  // namespace korvix
