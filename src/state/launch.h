#pragma once
// Start-up, main window opening and closing, new windows and quitting, as plain functions over the
// state and the services of the UI framework.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/ports.h"
#include "state/store_file.h"

namespace korvix {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual std::vector<Rect> displays() const = 0;
    virtual std::optional<Rect> primary_display() const = 0;
    // Opens the main window of the id (its close hook, then its root view); false when the platform
    // could not open it.
    virtual bool open_main_window(const std::string& window_id, const OpeningBounds& bounds) = 0;
    // Asks the platform to end the application; its quit sequence then runs the quit hook once.
    virtual void quit() = 0;
    // Brings the application to the front.
    virtual void activate() = 0;
};

// The start-up steps that belong to the UI framework.
class LaunchHost {
public:
    virtual ~LaunchHost() = default;
    virtual Result<void> register_bundled_fonts() = 0;
    virtual void install_key_bindings() = 0;
    virtual void install_action_handlers(AppState& state) = 0;
    virtual void install_menu_bar() = 0;
    virtual void register_quit_hook(std::function<void()> hook) = 0;
};

// The start-up routine. The store was loaded once by the caller; its record chooses the theme and
// builds the state. When not one main window opens, the program quits the normal way.
std::unique_ptr<AppState> launch_app(LoadedStore loaded, const AppPorts& ports, LaunchHost& host,
                                     WindowSystem& windows);

// Registers the window, chooses its rectangle and opens it. A window that fails to open is
// reported and leaves the open windows again.
bool open_main_window(AppState& state, WindowSystem& windows, ErrorSink& errors, const std::string& window_id);

// The close hook of a main window; the answer is always "let it close". With no state left to
// ask, the window closes all the same.
bool on_main_window_should_close(AppState* state, WindowSystem& windows, const std::string& window_id);

// Every way of quitting goes through here: mark the state quitting, then ask the platform.
void on_quit(AppState& state, WindowSystem& windows);

// The quit hook: runs the state's shut-down (once, however often it is called).
void quit_hook(AppState& state);

// A new main window with its own new workspace; the new window id.
std::string on_new_window(AppState& state, WindowSystem& windows, ErrorSink& errors);

// Moves a workspace to a new window and opens it; the new window id.
std::string move_workspace_to_new_window(AppState& state, WindowSystem& windows, ErrorSink& errors,
                                         const std::string& workspace_id);

}  // namespace korvix
