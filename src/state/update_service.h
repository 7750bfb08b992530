#pragma once
// The state's side of updates: what the user is shown, the automatic checks and the requests to
// install. The network side runs behind the Updater port.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "state/state_context.h"
#include "state/update_status.h"

namespace korvix {

class UpdateService {
public:
    inline static constexpr std::chrono::milliseconds kFirstUpdateCheck{10000};
    inline static constexpr std::chrono::milliseconds kUpdateCheckInterval{21600 * 1000};

    explicit UpdateService(StateContext& ctx) : ctx_(ctx) {}

    const std::optional<UpdateInfo>& available_update() const { return available_update_; }
    const UpdateStatus& update_status() const { return update_status_; }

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
    void set_available_update(std::optional<UpdateInfo> update) { available_update_ = std::move(update); }
    // Quitting: no automatic check starts any more.
    void cancel_checks() { update_check_task_.reset(); }

private:
    void schedule_update_check(std::chrono::milliseconds delay);

    StateContext& ctx_;
    std::unique_ptr<TimerHandle> update_check_task_;
    std::optional<UpdateInfo> available_update_;
    UpdateStatus update_status_;
};

}  // namespace korvix
