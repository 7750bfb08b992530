#pragma once
// The settings: each setter copies the record, changes one field, normalises, stores, applies the
// result to the theme, the resource feed and every running terminal, then redraws and saves.
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/settings.h"
#include "resources/feed.h"
#include "state/state_context.h"
#include "state/terminal_service.h"

namespace korvix {

class SettingsService {
public:
    // Starts the resource feed at the stored interval.
    SettingsService(StateContext& ctx, TerminalService& terminals);

    const Settings& settings() const { return ctx_.data.settings; }
    const std::shared_ptr<ResourceFeed>& resource_feed() const { return resource_feed_; }

    void set_theme(ThemeMode mode);
    void set_start_maximized(bool on);
    void set_font(FontChoice font);
    // key: "shell", "start_directory" or "custom_font"; any other key changes nothing.
    void set_text_setting(std::string_view key, std::string_view text);
    void font_size_down();
    void font_size_up();
    void line_height_down();
    void line_height_up();
    void set_cursor_style(CursorStyle style);
    void set_cursor_blink(bool on);
    void set_scrollback(uint32_t lines);
    void set_copy_on_select(bool on);
    void set_start_directory(std::string_view folder);
    void set_restore_on_launch(bool on);
    void set_auto_color(bool on);
    void set_interval_ms(uint32_t interval_ms);
    void set_network_unit(NetworkUnit unit);
    void set_popout_always_on_top(bool on);
    void set_sidebar_cpu(bool on);
    void set_sidebar_ram(bool on);
    void set_sidebar_disk(bool on);
    void set_sidebar_net(bool on);
    void set_auto_check(bool on);
    void apply_settings();
    void reset_settings();

private:
    template <class F>
    void change_settings(F&& change);

    StateContext& ctx_;
    TerminalService& terminals_;
    std::shared_ptr<ResourceFeed> resource_feed_;
};

}  // namespace korvix
