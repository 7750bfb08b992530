#pragma once
// The updater behind the state's Updater port: runs the check and the install as background jobs,
// polls the download's progress, and hands every outcome back to the state on the UI thread.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "state/app_state.h"
#include "state/ports.h"
#include "updater/install.h"

namespace korvix::updater {

// Set when the program no longer wants a job's outcome; the job should end soon.
using CancelFlag = std::atomic<bool>;

// The blocking work and the platform's answers. The first two run on the background pool.
struct UpdaterHooks {
    std::function<UpdateCheckResult(const CancelFlag&)> check;
    std::function<Result<void>(const UpdateInfo&, ProgressCell&, const CancelFlag&)> install;
    std::function<bool()> installed_copy;
    // Whether a found update is installed at once (KORVIX_UPDATE_AUTOINSTALL).
    std::function<bool()> auto_install;
    std::function<void()> open_download_page;
    // After the setup has started: end the application the normal way (quit hook, save).
    std::function<void()> quit;
};

inline constexpr std::string_view kAutoInstallVariable = "KORVIX_UPDATE_AUTOINSTALL";

// The real check and install (network, files, setup start) and the environment's answers. The
// page opener and the quit are the UI's.
UpdaterHooks system_updater_hooks(InstallOptions options, std::function<void()> open_download_page,
                                  std::function<void()> quit);

class UpdaterService final : public Updater {
public:
    inline static constexpr std::chrono::milliseconds kProgressInterval{250};

    UpdaterService(Scheduler& scheduler, JobRunner& jobs, UpdaterHooks hooks);
    ~UpdaterService() override;

    // The state that outcomes go to; null drops every later outcome and cancels the running jobs,
    // so that the program's end does not wait for a slow server.
    void bind(AppState* state);
    bool install_running() const { return install_running_; }

    void start_check(bool manual) override;
    bool installed_copy() const override;
    void start_install(const UpdateInfo& update) override;
    void open_download_page() override;

private:
    void poll_progress();

    Scheduler& scheduler_;
    JobRunner& jobs_;
    UpdaterHooks hooks_;
    AppState* state_ = nullptr;
    bool install_running_ = false;
    std::shared_ptr<ProgressCell> progress_;
    std::unique_ptr<TimerHandle> progress_timer_;
    std::shared_ptr<CancelFlag> cancelled_ = std::make_shared<CancelFlag>(false);
    // Outcomes that arrive after the service is gone are dropped.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace korvix::updater
