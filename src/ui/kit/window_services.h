#pragma once
// What a main window's views need from the program besides the application state.
#include <filesystem>
#include <functional>
#include <string>

#include "resources/monitor_kind.h"
#include "ui/kit/desktop.h"

namespace korvix {

struct WindowServices {
    Desktop desktop;
    // Moves a workspace to a new main window and opens that window.
    std::function<void(const std::string& workspace_id)> move_to_new_window;
    // Opens the pop-out of a monitor kind, or brings its open one to the front.
    std::function<void(MonitorKind kind)> open_popout;
    // The store file, which the settings page shows in the file manager.
    std::filesystem::path store_file;
};

}  // namespace korvix
