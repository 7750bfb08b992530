#pragma once
// Opening a resource monitor's pop-out window, or bringing back the one already open.
#include "state/app_state.h"
#include "state/monitor_kind.h"

namespace korvix {

// The monitor windows arrive with the resource monitors; until then this does nothing.
void open_monitor_window(AppState& state, MonitorKind kind);

}  // namespace korvix
