// Update checks, the status shown and install requests.
#include "state/update_service.h"

#include <algorithm>

#include "util/utf8.h"

namespace korvix {

// The first check runs kFirstUpdateCheck (10 s) after this call. Each run then schedules the next
// one, so the checks form a chain of one-shot timers.
void UpdateService::start_auto_update_check() { schedule_update_check(kFirstUpdateCheck); }

// Each call replaces update_check_task_, so only the newest timer is held. cancel_checks resets
// that handle to end the chain.
void UpdateService::schedule_update_check(std::chrono::milliseconds delay) {
    update_check_task_ = ctx_.ports.scheduler->schedule(delay, [this] {
        // The setting is read each time the timer fires, not when it is scheduled, so turning
        // automatic checks off stops the checks but not the timer chain. An automatic check passes
        // manual = false.
        if (ctx_.data.settings.updates.autoCheck) start_update_check(false);
        // Rescheduled whether or not a check ran, every 21600 s (6 hours), so turning the setting
        // back on takes effect at the next tick.
        schedule_update_check(kUpdateCheckInterval);
    });
}

void UpdateService::start_update_check(bool manual) {
    // A running check or download is left alone; a new Checking status would otherwise replace the
    // download's progress.
    if (update_status_.is<UpdateStatus::Checking>() || update_status_.is<UpdateStatus::Downloading>()) return;
    // Checking is shown before the updater port is asked, and apply_update_check_result later
    // replaces it with the outcome.
    update_status_ = UpdateStatus::Checking{};
    ctx_.request_redraw();
    if (ctx_.ports.updater) ctx_.ports.updater->start_check(manual);
}

void UpdateService::install_update() {
    // Nothing can be installed until a check has stored an update in available_update_.
    if (!available_update_) return;
    // One download at a time: a second click, or an automatic install racing a click, does nothing.
    // Nor during a check, whose result would replace the download's status and let a second
    // install start while the first one runs.
    if (update_status_.is<UpdateStatus::Downloading>() || update_status_.is<UpdateStatus::Checking>()) return;
    if (!ctx_.ports.updater) return;
    // An installed copy downloads and installs itself, starting at 0 percent, with progress
    // reported through set_download_progress. Otherwise the user gets the download page, and the
    // status is not changed.
    if (ctx_.ports.updater->installed_copy()) {
        update_status_ = UpdateStatus::Downloading{0};
        ctx_.request_redraw();
        ctx_.ports.updater->start_install(*available_update_);
    } else {
        ctx_.ports.updater->open_download_page();
    }
}

void UpdateService::dismiss_update() {
    // Only an offer or an error can be dismissed. During a check, a download or when up to date,
    // this does nothing. available_update_ is kept.
    if (!update_status_.is<UpdateStatus::Available>() && !update_status_.is<UpdateStatus::Failed>()) return;
    update_status_ = UpdateStatus::NotChecked{};
    ctx_.request_redraw();
}

void UpdateService::apply_update_check_result(const UpdateCheckResult& result, bool manual, bool auto_install) {
    // A false result means the check itself failed. A present result holding nullopt means there
    // is no newer version.
    if (!result) {
        // An automatic check fails silently.
        update_status_ = manual ? UpdateStatus(UpdateStatus::Failed{utf8::sanitize(result.error().text())})
                                : UpdateStatus(UpdateStatus::NotChecked{});
    } else if (!result.value()) {
        update_status_ = UpdateStatus::UpToDate{};
    } else {
        const UpdateInfo& info = *result.value();
        // Version and notes come from the feed, so they are sanitized before display. The whole
        // UpdateInfo, with url and sha512, is kept for install_update.
        update_status_ = UpdateStatus::Available{utf8::sanitize(info.version), utf8::sanitize(info.notes)};
        available_update_ = info;
        // The status is Available by now, so install_update's guards let it through.
        if (auto_install) install_update();
    }
    ctx_.request_redraw();
}

void UpdateService::set_download_progress(uint8_t percent) {
    // Progress that arrives after a failure or a dismissal is ignored, so it cannot bring a
    // Downloading status back.
    if (!update_status_.is<UpdateStatus::Downloading>()) return;
    // Clamped: a report of 150 shows as 100.
    update_status_ = UpdateStatus::Downloading{std::min<uint8_t>(percent, 100)};
    ctx_.request_redraw();
}

void UpdateService::install_failed(const Error& error) {
    update_status_ = UpdateStatus::Failed{utf8::sanitize(error.text())};
    ctx_.request_redraw();
}

void UpdateService::set_update_status(UpdateStatus status) {
    // Text set from outside gets the same sanitizing as the text built here.
    if (auto* available = std::get_if<UpdateStatus::Available>(&status.value)) {
        available->version = utf8::sanitize(available->version);
        available->notes = utf8::sanitize(available->notes);
    } else if (auto* failed = std::get_if<UpdateStatus::Failed>(&status.value)) {
        failed->message = utf8::sanitize(failed->message);
    }
    update_status_ = std::move(status);
    ctx_.request_redraw();
}

}  // namespace korvix
