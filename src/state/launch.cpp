// Start-up, window opening and closing, and the quit path.
#include "state/launch.h"

namespace korvix {

std::unique_ptr<AppState> launch_app(LoadedStore loaded, const AppPorts& ports, LaunchHost& host,
                                     WindowSystem& windows) {
    if (Result<void> fonts = host.register_bundled_fonts(); !fonts)
        ports.errors->line("could not load the bundled font: " + fonts.error().text());
    // Starting from the defaults hides every workspace: say why, and where the old file went.
    if (loaded.outcome == LoadOutcome::Unreadable || loaded.outcome == LoadOutcome::SetAside)
        ports.errors->line(loaded.note);
    // The theme must be in place before the state starts terminals, which take their colours from it.
    ports.theme->install(loaded.data.settings.appearance.theme);
    auto state = std::make_unique<AppState>(std::move(loaded.data), loaded.saves_blocked, ports);
    state->start_auto_update_check();
    host.install_key_bindings();
    host.install_action_handlers(*state);
    host.install_menu_bar();
    AppState* raw = state.get();
    host.register_quit_hook([raw] { quit_hook(*raw); });
    bool any_open = false;
    for (const std::string& id : state->window_ids())
        any_open = open_main_window(*state, windows, *ports.errors, id) || any_open;
    if (!any_open) {
        // Nothing would ever end a program without windows: quit, saving as every quit does.
        on_quit(*state, windows);
        return state;
    }
    windows.activate();
    return state;
}

bool open_main_window(AppState& state, WindowSystem& windows, ErrorSink& errors, const std::string& window_id) {
    state.register_window(window_id);
    const Rect fallback = default_main_window_rect(windows.primary_display());
    const OpeningBounds bounds =
        display_bounds_for_window(state.saved_bounds(false, window_id), fallback, windows.displays());
    if (windows.open_main_window(window_id, bounds)) return true;
    errors.line("could not open the window " + window_id);
    state.window_open_failed(window_id);
    return false;
}

bool on_main_window_should_close(AppState* state, WindowSystem& windows, const std::string& window_id) {
    if (!state) return true;
    // While quitting, the platform is already closing every window: asking again would recurse.
    if (!state->window_closed(window_id) && !state->quitting()) on_quit(*state, windows);
    return true;
}

void on_quit(AppState& state, WindowSystem& windows) {
    state.set_quitting();
    windows.quit();
}

void quit_hook(AppState& state) { state.shutdown(); }

std::string on_new_window(AppState& state, WindowSystem& windows, ErrorSink& errors) {
    const std::string id = state.next_window_id();
    state.register_window(id);
    state.add_workspace_in_window(id);
    open_main_window(state, windows, errors, id);
    return id;
}

std::string move_workspace_to_new_window(AppState& state, WindowSystem& windows, ErrorSink& errors,
                                         const std::string& workspace_id) {
    const std::string id = state.move_to_new_window(workspace_id);
    open_main_window(state, windows, errors, id);
    return id;
}

}  // namespace korvix
