// Settings setters: normalise, store, apply to theme, feed and live terminals, redraw, save.
#include <gtest/gtest.h>

#include "state_fakes.h"
#include "viewmodel/settings_page.h"

namespace korvix::testing {
namespace {

// Each case builds a fresh harness with one running pane and font size 31, then calls one setter.
// It checks the stored value, then that each redraw came with exactly one scheduled save, one
// theme install, one feed interval set and one shell reconfigure. Every setter must run that whole
// apply path.
TEST(Setters, EachAppliesRedrawsAndSavesEvenWithoutChange) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> call;
        std::function<bool(const Settings&)> holds;
    };
    // Cases cover clamping and defaults: scrollback 300000 is held at 200000, and interval 1500 is
    // not accepted and becomes 2000.
    const Case cases[] = {
        {"theme", [](AppState& s) { s.set_theme(ThemeMode::Light); },
         [](const Settings& x) { return x.appearance.theme == ThemeMode::Light; }},
        {"start_maximized", [](AppState& s) { s.set_start_maximized(false); },
         [](const Settings& x) { return !x.window.startMaximized; }},
        {"font", [](AppState& s) { s.set_font(FontChoice::Custom); },
         [](const Settings& x) { return x.terminal.font == FontChoice::Custom; }},
        {"cursor_style", [](AppState& s) { s.set_cursor_style(CursorStyle::Bar); },
         [](const Settings& x) { return x.terminal.cursorStyle == CursorStyle::Bar; }},
        {"cursor_blink", [](AppState& s) { s.set_cursor_blink(true); },
         [](const Settings& x) { return x.terminal.cursorBlink; }},
        {"scrollback_clamped", [](AppState& s) { s.set_scrollback(300000); },
         [](const Settings& x) { return x.terminal.scrollback == 200000; }},
        {"copy_on_select", [](AppState& s) { s.set_copy_on_select(true); },
         [](const Settings& x) { return x.terminal.copyOnSelect; }},
        {"restore_on_launch", [](AppState& s) { s.set_restore_on_launch(false); },
         [](const Settings& x) { return !x.workspaces.restoreOnLaunch; }},
        {"auto_color", [](AppState& s) { s.set_auto_color(false); },
         [](const Settings& x) { return !x.workspaces.autoColor; }},
        {"interval_invalid", [](AppState& s) { s.set_interval_ms(1500); },
         [](const Settings& x) { return x.resources.intervalMs == 2000; }},
        {"interval", [](AppState& s) { s.set_interval_ms(5000); },
         [](const Settings& x) { return x.resources.intervalMs == 5000; }},
        {"network_unit", [](AppState& s) { s.set_network_unit(NetworkUnit::Bits); },
         [](const Settings& x) { return x.resources.networkUnit == NetworkUnit::Bits; }},
        {"popout_on_top", [](AppState& s) { s.set_popout_always_on_top(false); },
         [](const Settings& x) { return !x.resources.popoutAlwaysOnTop; }},
        {"sidebar_metrics",
         [](AppState& s) {
             // Four setters in one case, so this case expects four redraws, four saves and four
             // reconfigures.
             s.set_sidebar_cpu(false);
             s.set_sidebar_ram(false);
             s.set_sidebar_disk(false);
             s.set_sidebar_net(false);
         },
         [](const Settings& x) {
             return x.resources.showInSidebar == SidebarMetrics{false, false, false, false};
         }},
        {"auto_check", [](AppState& s) { s.set_auto_check(false); },
         [](const Settings& x) { return !x.updates.autoCheck; }},
        {"font_size_at_top",
         [](AppState& s) {
             // From 31 the first step reaches 32 and the second is held there, yet it still
             // redraws and saves.
             s.font_size_up();
             s.font_size_up();
         },
         [](const Settings& x) { return x.terminal.fontSize == 32.0; }},
        {"font_size_down", [](AppState& s) { s.font_size_down(); },
         [](const Settings& x) { return x.terminal.fontSize == 30.0; }},
        {"custom_font_trimmed", [](AppState& s) { s.set_text_setting("custom_font", "  Iosevka \t"); },
         [](const Settings& x) { return x.terminal.customFontFamily == "Iosevka"; }},
        {"shell_blank_is_empty", [](AppState& s) { s.set_text_setting("shell", "   "); },
         [](const Settings& x) { return x.terminal.shell.empty(); }},
        {"start_directory_key", [](AppState& s) { s.set_text_setting("start_directory", " /srv "); },
         [](const Settings& x) { return x.terminal.startDirectory == "/srv"; }},
        {"start_directory_prompt_untrimmed", [](AppState& s) { s.set_start_directory(" /srv "); },
         [](const Settings& x) { return x.terminal.startDirectory == " /srv "; }},
        {"start_directory_invalid_utf8", [](AppState& s) { s.set_start_directory("/a\xC0"); },
         [](const Settings& x) { return x.terminal.startDirectory == "/a\xEF\xBF\xBD"; }},
    };
    for (const Case& c : cases) {
        Harness h;
        StoreData data = store_with({workspace("wA", {pane("a1")})});
        // 31 sits one step below the top of the font range, so the font cases land on 32 and 30.
        data.settings.terminal.fontSize = 31.0;
        AppState& s = h.make(data);
        // Baselines are taken after start-up, which itself installs the theme and builds the feed.
        const int installs = h.theme.installs;
        const int feed_sets = h.feed->sets;
        c.call(s);
        EXPECT_TRUE(c.holds(s.settings())) << c.name;
        EXPECT_GE(h.redraws, 1) << c.name;
        // Each redraw is matched by exactly one save schedule.
        EXPECT_EQ(h.redraws, h.saves_scheduled()) << c.name;
        EXPECT_EQ(h.theme.installs - installs, h.redraws) << c.name;
        EXPECT_EQ(h.feed->sets - feed_sets, h.redraws) << c.name;
        // The shell started with the settings in force, so its configs count only calls made after
        // start.
        EXPECT_EQ(h.launcher.shell("a1")->configs, h.redraws) << c.name;
        // Every setter stores settings at version 2.
        EXPECT_EQ(s.settings().version, 2u) << c.name;
    }
}

TEST(Setters, LineHeightStepsAreExactSumsThenClamped) {
    Harness h;
    AppState& s = h.make();
    // Each step of 0.05 is added in floating point, so values carry the sum's rounding; 1.15 minus
    // one step gives 1.0999999999999999. At 1.0 the step is clamped and the value stays 1.0.
    const double expected[] = {1.2, 1.15, 1.0999999999999999, 1.0499999999999998, 1.0, 1.0};
    for (double e : expected) {
        s.line_height_down();
        EXPECT_EQ(s.settings().terminal.lineHeight, e);
    }
    // Up from the clamped 1.0 gives exactly 1.05.
    s.line_height_up();
    EXPECT_EQ(s.settings().terminal.lineHeight, 1.05);
}

TEST(Setters, LongCustomFontIsCutAtACharacterBoundary) {
    Harness h;
    AppState& s = h.make();
    std::string name;
    // 67 repeats of a three-byte sequence make 201 bytes. The cut keeps 198 bytes, 66 whole
    // repeats, rather than splitting the last one.
    for (int i = 0; i < 67; ++i) name += "\xE2\x82\xAC";  // 201 bytes
    s.set_text_setting("custom_font", name);
    EXPECT_EQ(s.settings().terminal.customFontFamily.size(), 198u);
}

// A text field sets the setting it shows: any key but "shell" and "start_directory" stands for the
// custom font, in the setter and in what the page reads back.
TEST(Setters, TextKeysMapAsTheFieldsReadThem) {
    // The empty key, "font", a wrong case and a trailing space all fall back to the custom font;
    // only the exact "shell" and "start_directory" pick other fields.
    for (const char* key : {"custom_font", "", "font", "Shell", "custom_font ", "shell", "start_directory"}) {
        SCOPED_TRACE(key);
        Harness h;
        AppState& s = h.make();
        s.set_text_setting(key, " Iosevka ");
        EXPECT_EQ(setting_field_value(s.settings(), key), "Iosevka");
        Settings expected;
        // terminal_text_field gives a member pointer, so the expected terminal differs from the
        // defaults only in the field the key names.
        expected.terminal.*terminal_text_field(key) = "Iosevka";
        EXPECT_EQ(s.settings().terminal, expected.terminal);
        // One call, one scheduled save, whatever the key.
        EXPECT_EQ(h.saves_scheduled(), 1);
    }
}

TEST(ApplySettings, ThemeFeedAndLiveTerminals) {
    Harness h;
    // The system reports dark, while the stored mode is Light.
    h.theme.system_is_light = false;
    StoreData data = store_with({workspace("wA", {pane("a1"), pane("a2")})});
    data.settings.appearance.theme = ThemeMode::Light;
    AppState& s = h.make(data);
    // System mode follows system_is_light, so the installed theme turns dark and each running
    // shell is reconfigured once with it.
    s.set_theme(ThemeMode::System);  // the system is dark
    EXPECT_TRUE(h.theme.installed.is_dark);
    for (const char* id : {"a1", "a2"}) {
        EXPECT_TRUE(h.launcher.shell(id)->dark);
        EXPECT_EQ(h.launcher.shell(id)->configs, 1);
    }
    s.set_interval_ms(1000);
    // The interval reaches the live feed.
    EXPECT_EQ(h.feed->interval, 1000u);
}

TEST(ResetSettings, DefaultsWithoutTouchingWorkspaces) {
    Harness h;
    StoreData data = store_with({workspace("wA", {pane("a1")})});
    data.settings.terminal.fontSize = 20;
    data.settings.terminal.cursorStyle = CursorStyle::Bar;
    data.paneCwds["a1"] = "/x";
    AppState& s = h.make(data);
    // Copied before the reset, to compare after.
    const auto workspaces = s.store().workspaces;
    // Showing and hiding the confirmation in between leaves the reset itself unaffected.
    s.show_reset_confirm();
    s.hide_reset_confirm();
    s.reset_settings();
    // All settings return to their defaults, e.g. a font size of 13.
    EXPECT_EQ(s.settings(), Settings{});
    EXPECT_EQ(s.settings().terminal.fontSize, 13.0);
    EXPECT_EQ(s.store().workspaces, workspaces);
    // Remembered pane folders are store data, not settings, so they survive the reset.
    EXPECT_EQ(s.store().paneCwds.at("a1"), "/x");
    // The reset is one change: one save and one reconfigure.
    EXPECT_EQ(h.saves_scheduled(), 1);
    EXPECT_EQ(h.launcher.shell("a1")->configs, 1);
}

}  // namespace
}  // namespace korvix::testing
