#pragma once
// What a main window's views need from the program besides the application state.
#include <functional>
#include <string>

#include "ui/desktop.h"

namespace korvix {

struct WindowServices {
    Desktop desktop;
    // Moves a workspace to a new main window and opens that window.
    std::function<void(const std::string& workspace_id)> move_to_new_window;
};

}  // namespace korvix
