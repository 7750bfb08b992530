// Settings setters: copy, change one field, normalise, store, apply, redraw, save.
#include "state/app_state.h"
#include "util/utf8.h"

namespace korvix {

// Every setter below funnels through this: the change runs on a copy, so the stored settings are
// only ever replaced whole, by the normalized result. The stored record is set before
// apply_settings because apply reads it, and only then come the redraw and the delayed save.
template <class F>
void AppState::change_settings(F&& change) {
    Settings next = data_.settings;
    change(next);
    // Settings::normalize sees every change, so a setter needs no range checks of its own.
    data_.settings = Settings::normalize(std::move(next));
    apply_settings();
    request_redraw();
    schedule_save();
}

void AppState::set_theme(ThemeMode mode) {
    change_settings([&](Settings& s) { s.appearance.theme = mode; });
}
void AppState::set_start_maximized(bool on) {
    change_settings([&](Settings& s) { s.window.startMaximized = on; });
}
void AppState::set_font(FontChoice font) {
    change_settings([&](Settings& s) { s.terminal.font = font; });
}

void AppState::set_text_setting(std::string_view key, std::string_view text) {
    // A pointer to member picks which of the three terminal text fields the key names, so one
    // change_settings call serves all three.
    std::string TerminalSettings::*field = nullptr;
    if (key == "start_directory")
        field = &TerminalSettings::startDirectory;
    else if (key == "shell")
        field = &TerminalSettings::shell;
    else if (key == "custom_font")
        field = &TerminalSettings::customFontFamily;
    else
        return;  // a field the page does not have changes nothing
    // These three fields are trimmed, while set_start_directory below keeps its text untrimmed and
    // only sanitized.
    std::string value = trim_unicode_space(text);
    change_settings([&](Settings& s) { s.terminal.*field = std::move(value); });
}

void AppState::font_size_down() {
    // The step is not bounded here; whatever normalize makes of the result is what gets stored and
    // applied.
    change_settings([](Settings& s) { s.terminal.fontSize -= 1.0; });
}
void AppState::font_size_up() {
    change_settings([](Settings& s) { s.terminal.fontSize += 1.0; });
}
void AppState::line_height_down() {
    change_settings([](Settings& s) { s.terminal.lineHeight -= 0.05; });
}
void AppState::line_height_up() {
    change_settings([](Settings& s) { s.terminal.lineHeight += 0.05; });
}
void AppState::set_cursor_style(CursorStyle style) {
    change_settings([&](Settings& s) { s.terminal.cursorStyle = style; });
}
void AppState::set_cursor_blink(bool on) {
    change_settings([&](Settings& s) { s.terminal.cursorBlink = on; });
}
void AppState::set_scrollback(uint32_t lines) {
    change_settings([&](Settings& s) { s.terminal.scrollback = lines; });
}
void AppState::set_copy_on_select(bool on) {
    change_settings([&](Settings& s) { s.terminal.copyOnSelect = on; });
}
void AppState::set_start_directory(std::string_view folder) {
    // The folder prompt's answer is kept as chosen, only made valid text.
    std::string value = utf8::sanitize(folder);
    change_settings([&](Settings& s) { s.terminal.startDirectory = std::move(value); });
}
void AppState::set_restore_on_launch(bool on) {
    change_settings([&](Settings& s) { s.workspaces.restoreOnLaunch = on; });
}
void AppState::set_auto_color(bool on) {
    change_settings([&](Settings& s) { s.workspaces.autoColor = on; });
}
void AppState::set_interval_ms(uint32_t interval_ms) {
    change_settings([&](Settings& s) { s.resources.intervalMs = interval_ms; });
}
void AppState::set_network_unit(NetworkUnit unit) {
    change_settings([&](Settings& s) { s.resources.networkUnit = unit; });
}
void AppState::set_popout_always_on_top(bool on) {
    change_settings([&](Settings& s) { s.resources.popoutAlwaysOnTop = on; });
}
void AppState::set_sidebar_cpu(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.cpu = on; });
}
void AppState::set_sidebar_ram(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.ram = on; });
}
void AppState::set_sidebar_disk(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.disk = on; });
}
void AppState::set_sidebar_net(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.net = on; });
}
void AppState::set_auto_check(bool on) {
    change_settings([&](Settings& s) { s.updates.autoCheck = on; });
}

void AppState::apply_settings() {
    // The theme is installed first because its result is handed to every running session below.
    const Theme theme = ports_.theme->install(data_.settings.appearance.theme);
    // The feed may be absent; then only the theme and the terminals get the new values.
    if (resource_feed_) resource_feed_->set_interval_ms(data_.settings.resources.intervalMs);
    // Running shells take the new terminal settings in place; apply itself neither redraws nor
    // saves, so callers do both.
    for (auto& [id, session] : terminals_) session->apply_config(data_.settings.terminal, theme);
}

void AppState::reset_settings() {
    // The defaults are stored without passing through normalize, unlike every single-field change
    // above.
    data_.settings = Settings{};
    apply_settings();
    request_redraw();
    schedule_save();
}

}  // namespace korvix
