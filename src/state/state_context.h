#pragma once
// What the services of the application state share: the ports everything leaves through, the
// store record they change, the redraw request, the delayed save and the quit flags. UI thread only.
#include <chrono>
#include <functional>
#include <memory>

#include "model/store.h"
#include "state/ports.h"
#include "util/observers.h"
#include "util/tasks.h"

namespace korvix {

struct StateContext {
    inline static constexpr std::chrono::milliseconds kSaveDelay{400};

    StateContext(StoreData store, bool blocked, AppPorts app_ports)
        : ports(std::move(app_ports)), data(std::move(store)), saves_blocked(blocked) {}

    AppPorts ports;
    StoreData data;
    bool saves_blocked = false;
    // Set before the platform is asked to quit; closing windows then keeps their workspaces.
    bool quitting = false;
    // The final write has happened; nothing may overwrite it later.
    bool shut_down = false;
    // Notified on every redraw request.
    ObserverList observers;

    // An observer may add or remove observers; one removed meanwhile is not called any more (a
    // window closing inside a redraw).
    void request_redraw() { observers.notify(); }
    // Writes the store kSaveDelay after the last of a burst of changes.
    void schedule_save();
    // Writes the whole store now; a failure becomes one "could not save: " line.
    void save_store();
    void cancel_save() { save_task_.reset(); }
    bool save_pending() const { return save_task_ != nullptr; }

private:
    std::unique_ptr<TimerHandle> save_task_;
};

}  // namespace korvix
