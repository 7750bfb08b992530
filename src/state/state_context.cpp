// The delayed save shared by the state's services.
#include "state/state_context.h"

namespace korvix {

void StateContext::schedule_save() {
    if (shut_down) return;  // the final write has happened; nothing may overwrite it later
    // Replacing the handle cancels the pending save: a burst of changes writes once.
    save_task_ = ports.scheduler->schedule(kSaveDelay, [this] {
        save_task_.reset();
        save_store();
    });
}

void StateContext::save_store() {
    Result<void> result = ports.store_writer->save(data, saves_blocked);
    if (!result) ports.errors->line("could not save: " + result.error().text());
}

}  // namespace korvix
