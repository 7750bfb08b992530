// Settings setters: copy, change one field, normalise, store, apply, redraw, save.
#include "state/settings_service.h"

#include "util/utf8.h"

namespace korvix {

SettingsService::SettingsService(StateContext& ctx, TerminalService& terminals) : ctx_(ctx), terminals_(terminals) {
    // The feed exists only when a factory was supplied; it starts at the stored interval.
    if (ctx_.ports.make_resource_feed)
        resource_feed_ = ctx_.ports.make_resource_feed(ctx_.data.settings.resources.intervalMs);
}

template <class F>
void SettingsService::change_settings(F&& change) {
    // The change is made on a copy, and the whole record is then normalised, so a setter may push
    // a value out of range and normalize decides what is stored.
    Settings next = ctx_.data.settings;
    change(next);
    ctx_.data.settings = Settings::normalize(std::move(next));
    // Applied only after the store, so the theme, the feed and the terminals read the new values;
    // the redraw and save follow.
    apply_settings();
    ctx_.request_redraw();
    ctx_.schedule_save();
}

void SettingsService::set_theme(ThemeMode mode) {
    change_settings([&](Settings& s) { s.appearance.theme = mode; });
}
void SettingsService::set_start_maximized(bool on) {
    change_settings([&](Settings& s) { s.window.startMaximized = on; });
}
void SettingsService::set_font(FontChoice font) {
    change_settings([&](Settings& s) { s.terminal.font = font; });
}

void SettingsService::set_text_setting(std::string_view key, std::string_view text) {
    // The key picks a string field of the terminal settings through a pointer to member.
    const TerminalTextField field = terminal_text_field(key);
    // Trimmed here, before normalisation sees it.
    std::string value = utf8::trim_space(text);
    change_settings([&](Settings& s) { s.terminal.*field = std::move(value); });
}

void SettingsService::font_size_down() {
    // The steps are one point of font size and 0.05 of line height; any limits are left to
    // normalize.
    change_settings([](Settings& s) { s.terminal.fontSize -= 1.0; });
}
void SettingsService::font_size_up() {
    change_settings([](Settings& s) { s.terminal.fontSize += 1.0; });
}
void SettingsService::line_height_down() {
    change_settings([](Settings& s) { s.terminal.lineHeight -= 0.05; });
}
void SettingsService::line_height_up() {
    change_settings([](Settings& s) { s.terminal.lineHeight += 0.05; });
}
void SettingsService::set_cursor_style(CursorStyle style) {
    change_settings([&](Settings& s) { s.terminal.cursorStyle = style; });
}
void SettingsService::set_cursor_blink(bool on) {
    change_settings([&](Settings& s) { s.terminal.cursorBlink = on; });
}
void SettingsService::set_scrollback(uint32_t lines) {
    change_settings([&](Settings& s) { s.terminal.scrollback = lines; });
}
void SettingsService::set_copy_on_select(bool on) {
    change_settings([&](Settings& s) { s.terminal.copyOnSelect = on; });
}
void SettingsService::set_start_directory(std::string_view folder) {
    // The folder prompt's answer is kept as chosen, only made valid text.
    std::string value = utf8::sanitize(folder);
    change_settings([&](Settings& s) { s.terminal.startDirectory = std::move(value); });
}
void SettingsService::set_restore_on_launch(bool on) {
    change_settings([&](Settings& s) { s.workspaces.restoreOnLaunch = on; });
}
void SettingsService::set_auto_color(bool on) {
    change_settings([&](Settings& s) { s.workspaces.autoColor = on; });
}
void SettingsService::set_interval_ms(uint32_t interval_ms) {
    change_settings([&](Settings& s) { s.resources.intervalMs = interval_ms; });
}
void SettingsService::set_network_unit(NetworkUnit unit) {
    change_settings([&](Settings& s) { s.resources.networkUnit = unit; });
}
void SettingsService::set_popout_always_on_top(bool on) {
    change_settings([&](Settings& s) { s.resources.popoutAlwaysOnTop = on; });
}
void SettingsService::set_sidebar_cpu(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.cpu = on; });
}
void SettingsService::set_sidebar_ram(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.ram = on; });
}
void SettingsService::set_sidebar_disk(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.disk = on; });
}
void SettingsService::set_sidebar_net(bool on) {
    change_settings([&](Settings& s) { s.resources.showInSidebar.net = on; });
}
void SettingsService::set_auto_check(bool on) {
    change_settings([&](Settings& s) { s.updates.autoCheck = on; });
}

void SettingsService::apply_settings() {
    // The theme is installed first because the terminals take it with their settings.
    const Theme theme = ctx_.ports.theme->install(ctx_.data.settings.appearance.theme);
    // Without a feed only the theme and the terminals are updated.
    if (resource_feed_) resource_feed_->set_interval_ms(ctx_.data.settings.resources.intervalMs);
    terminals_.apply_config(ctx_.data.settings.terminal, theme);
}

void SettingsService::reset_settings() {
    // Reset takes the default-constructed settings directly, without normalize, then applies,
    // redraws and saves as the setters do.
    ctx_.data.settings = Settings{};
    apply_settings();
    ctx_.request_redraw();
    ctx_.schedule_save();
}

}  // namespace korvix
