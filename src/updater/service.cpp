/*
 * Connects the updater to the app: system_updater_hooks wires check, install and environment
 * queries to the real functions, and UpdaterService runs checks and installs as jobs whose
 * returned callbacks apply the outcome to the bound AppState. Each job captures a weak pointer to
 * alive_ and the current shared cancel flag; the destructor and bind(nullptr) set that flag, and
 * the destructor also expires alive_ so late callbacks return without touching the service. During
 * an install a scheduler timer polls the shared progress cell and reschedules itself until the
 * install ends.
 */
#include "updater/service.h"

#include "platform/env.h"
#include "updater/check.h"

namespace korvix::updater {

UpdaterHooks system_updater_hooks(InstallOptions options, std::function<void()> open_download_page,
                                  std::function<void()> quit) {
    UpdaterHooks h;
    h.check = [](const CancelFlag& cancelled) { return check_feed(feed_base_url(), &cancelled); };
    // The options are captured by value so the hook does not depend on the caller's object.
    h.install = [options](const UpdateInfo& info, ProgressCell& progress, const CancelFlag& cancelled) {
        return install_update(info, progress, options, &cancelled);
    };
    h.installed_copy = [options] { return running_copy_installed_by_setup(options); };
    h.auto_install = [] { return platform::environment_present(kAutoInstallVariable); };
    h.open_download_page = std::move(open_download_page);
    h.quit = std::move(quit);
    return h;
}

UpdaterService::UpdaterService(Scheduler& scheduler, JobRunner& jobs, UpdaterHooks hooks)
    : scheduler_(scheduler), jobs_(jobs), hooks_(std::move(hooks)) {}

UpdaterService::~UpdaterService() {
    // Setting the flag lets a running check or download stop early; resetting alive_ makes their
    // callbacks return without touching this object.
    cancelled_->store(true);
    alive_.reset();
    progress_timer_.reset();
}

void UpdaterService::bind(AppState* state) {
    state_ = state;
    if (state_) return;
    progress_timer_.reset();
    cancelled_->store(true);
    // The old flag stays set for jobs still holding it, and later jobs receive the new, unset one.
    cancelled_ = std::make_shared<CancelFlag>(false);
}

void UpdaterService::start_check(bool manual) {
    std::weak_ptr<char> alive = alive_;
    auto check = hooks_.check;
    auto cancelled = cancelled_;
    jobs_.run([this, alive, check, cancelled, manual]() -> std::function<void()> {
        auto result = std::make_shared<UpdateCheckResult>(
            check ? check(*cancelled) : UpdateCheckResult(Error("update checks are not available")));
        return [this, alive, result, manual] {
            // The check result is dropped once the service is gone or no state is bound.
            if (!alive.lock() || !state_) return;
            // Auto-install is only asked for when the check succeeded and found an update.
            const bool auto_install = result->ok() && result->value() && hooks_.auto_install && hooks_.auto_install();
            state_->apply_update_check_result(*result, manual, auto_install);
        };
    });
}

bool UpdaterService::installed_copy() const { return hooks_.installed_copy && hooks_.installed_copy(); }

void UpdaterService::start_install(const UpdateInfo& update) {
    // One install at a time, whatever the caller's state says.
    if (install_running_ || !hooks_.install) return;
    install_running_ = true;
    // A new cell per install makes each install start from 0 instead of the last percent.
    progress_ = std::make_shared<ProgressCell>(0);
    std::weak_ptr<char> alive = alive_;
    auto install = hooks_.install;
    auto progress = progress_;
    auto cancelled = cancelled_;
    jobs_.run([this, alive, install, progress, cancelled, update]() -> std::function<void()> {
        auto outcome = std::make_shared<Result<void>>(install(update, *progress, *cancelled));
        return [this, alive, outcome] {
            if (!alive.lock()) return;
            // The flag is cleared before the state check, so another install can start even while
            // no state is bound.
            install_running_ = false;
            progress_timer_.reset();
            if (!state_) return;
            if (!outcome->ok()) {
                state_->install_failed(outcome->error());
                return;
            }
            // The setup runs now: quit the normal way, so the shells stop and the store is written.
            state_->set_quitting();
            if (hooks_.quit) hooks_.quit();
        };
    });
    // Polling begins alongside the job; poll_progress stops rescheduling once install_running_ is
    // false or the state is unbound.
    progress_timer_ = scheduler_.schedule(kProgressInterval, [this] { poll_progress(); });
}

void UpdaterService::poll_progress() {
    if (!install_running_ || !state_ || !progress_) return;
    state_->set_download_progress(progress_->load(std::memory_order_relaxed));
    // Scheduling replaces the handle whose callback is running; the scheduler allows that.
    progress_timer_ = scheduler_.schedule(kProgressInterval, [this] { poll_progress(); });
}

void UpdaterService::open_download_page() {
    if (hooks_.open_download_page) hooks_.open_download_page();
}

}  // namespace korvix::updater
