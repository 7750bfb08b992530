/*
 * Gives the monitor pop-out entry point; it ignores both arguments.
 */
#include "ui/app_popouts.h"

namespace korvix {

void open_monitor_window(AppState&, MonitorKind) {}

}  // namespace korvix
