#pragma once
// The application state's ports, served by Qt: timers, the background pool, the theme, and the
// stand-ins for services that arrive later (terminals).
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "state/app_state.h"
#include "state/ports.h"

namespace korvix {

// Single-shot timers on the UI thread. Dropping a handle cancels its timer, also from inside the
// timer's own callback.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;

private:
    // Parent of every timer, so the scheduler's end cancels what is still pending.
    std::unique_ptr<QObject> owner_;
};

// Jobs on a private pool; each result runs on the UI thread unless the runner is gone by then.
// The runner's end waits for the jobs still running, which may use the other ports.
class QtJobRunner final : public JobRunner {
public:
    QtJobRunner();
    ~QtJobRunner() override;
    void run(std::function<std::function<void()>()> job) override;
    // Waits for every job; their results are posted but not yet run.
    void wait_for_jobs();

private:
    QThreadPool pool_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// Chooses the theme for the mode and installs it as the views' global theme.
class QtThemeInstaller final : public ThemeInstaller {
public:
    // Asked only for ThemeMode::System; the desktop's appearance by default.
    explicit QtThemeInstaller(std::function<bool()> system_is_light = {});
    Theme install(ThemeMode mode) override;
    Theme current() const override;

private:
    std::function<bool()> system_is_light_;
};

// Starts terminals through a replaceable function, so the terminal view plugs in later. Without
// one, every start fails.
class FunctionTerminalLauncher final : public TerminalLauncher {
public:
    using StartFn = std::function<Result<std::unique_ptr<TerminalSession>>(
        const TerminalSettings&, const Theme&, const std::string& folder, const std::string& pane_id,
        std::function<void()> on_exit)>;
    inline static constexpr const char* kUnavailable = "terminals are not available in this build";

    explicit FunctionTerminalLauncher(StartFn start = {}) : start_(std::move(start)) {}
    void set(StartFn start) { start_ = std::move(start); }
    Result<std::unique_ptr<TerminalSession>> start(const TerminalSettings& settings, const Theme& theme,
                                                   const std::string& folder, const std::string& pane_id,
                                                   std::function<void()> on_exit) override;

private:
    StartFn start_;
};

}  // namespace korvix
