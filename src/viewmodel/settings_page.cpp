/*
 * Implements the settings page as constant data plus small lookups. Macros build one control
 * table: each entry pairs an element id and index with a function reading its shown value and a
 * function running a state operation on click. Constant row and group tables describe each
 * section, and their row keys name entries of that control table or of the text fields. The text
 * helpers format stepper values and the update status. The path helpers back the header's store
 * reveal. Sections outside the navigation table are mapped to Appearance, both when the page picks
 * its content and when it picks its groups.
 */
#include "viewmodel/settings_page.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <type_traits>

#include "state/app_state.h"
#include "updater/version.h"
#include "util/fs_path.h"

namespace korvix {

// ---- Navigation ----

SettingsSection shown_settings_section(SettingsSection selected) {
    // A linear search over the navigation table: the selected section is kept only if an entry
    // names it, so any enum value with no entry falls back to Appearance.
    for (const SettingsNavItem& item : kSettingsNav)
        if (item.section == selected) return selected;
    return SettingsSection::Appearance;
}

// The bounds check comes first, so a row past the seventh entry gives false instead of reading
// past the array.
bool settings_nav_selected(size_t row, SettingsSection selected) {
    return row < kSettingsNav.size() && kSettingsNav[row].section == selected;
}

// ---- Controls ----

std::string SettingControl::object_name() const {
    // With index 1 the name "theme" becomes "theme:1"; index 0 still gets a suffix ("font:0");
    // only a negative index, -1 for plain ids, leaves the bare name.
    std::string out(name);
    if (index >= 0) {
        out += ':';
        out += std::to_string(index);
    }
    return out;
}

namespace {

using Kind = SettingControlKind;
using S = SettingsSection;

// Captureless lambdas: the table is built once and holds plain function pointers.
#define KX_SWITCH(id, section, field, setter)                                         \
    SettingControl {                                                                  \
        id, -1, section, Kind::Switch, {}, [](const Settings& s) { return s.field; }, \
            [](AppState& st, const Settings& drawn) { st.setter(!drawn.field); }      \
    }
// The setter always receives the option's own constant and ignores the drawn settings. A switch,
// by contrast, sets the opposite of the value the page was drawn with, so a click acts on what the
// user saw, not on a state that changed meanwhile.
#define KX_OPTION(id, i, section, label, field, value, setter)                                   \
    SettingControl {                                                                             \
        id, i, section, Kind::Option, label, [](const Settings& s) { return s.field == value; }, \
            [](AppState& st, const Settings&) { st.setter(value); }                              \
    }
// Steps are always in the Terminal section and have no shown value; below, index 0 is the down
// button and index 1 the up button.
#define KX_STEP(id, i, operation)                                                                          \
    SettingControl {                                                                                       \
        id, i, S::Terminal, Kind::Step, {}, nullptr, [](AppState& st, const Settings&) { st.operation(); } \
    }
// `action` is an expression written in terms of `st`; "reset-yes" uses a comma expression so the
// confirmation is hidden before the settings are reset.
#define KX_BUTTON(id, section, action)                                                            \
    SettingControl {                                                                              \
        id, -1, section, Kind::Button, {}, nullptr, [](AppState& st, const Settings&) { action; } \
    }

// Order here is page order. Lookup returns the first entry with a matching name and index, so each
// pair must be unique. The scrollback values match the lines in kScrollbackOptions, so a value set
// here maps back through scrollback_option.
const SettingControl kControls[] = {
    // Appearance
    KX_OPTION("theme", 0, S::Appearance, "System", appearance.theme, ThemeMode::System, set_theme),
    KX_OPTION("theme", 1, S::Appearance, "Light", appearance.theme, ThemeMode::Light, set_theme),
    KX_OPTION("theme", 2, S::Appearance, "Dark", appearance.theme, ThemeMode::Dark, set_theme),
    KX_SWITCH("maximized", S::Appearance, window.startMaximized, set_start_maximized),
    // Terminal
    KX_OPTION("font", 0, S::Terminal, "Geist Mono", terminal.font, FontChoice::GeistMono, set_font),
    KX_OPTION("font", 1, S::Terminal, "System", terminal.font, FontChoice::System, set_font),
    KX_OPTION("font", 2, S::Terminal, "Custom", terminal.font, FontChoice::Custom, set_font),
    KX_STEP("size", 0, font_size_down),
    KX_STEP("size", 1, font_size_up),
    KX_STEP("height", 0, line_height_down),
    KX_STEP("height", 1, line_height_up),
    // Block first: the display order is not the order of the value set.
    KX_OPTION("cursor", 0, S::Terminal, "Block", terminal.cursorStyle, CursorStyle::Block, set_cursor_style),
    KX_OPTION("cursor", 1, S::Terminal, "Bar", terminal.cursorStyle, CursorStyle::Bar, set_cursor_style),
    KX_OPTION("cursor", 2, S::Terminal, "Underline", terminal.cursorStyle, CursorStyle::Underline, set_cursor_style),
    KX_SWITCH("blink", S::Terminal, terminal.cursorBlink, set_cursor_blink),
    KX_OPTION("scrollback", 0, S::Terminal, "1k", terminal.scrollback, 1000u, set_scrollback),
    KX_OPTION("scrollback", 1, S::Terminal, "5k", terminal.scrollback, 5000u, set_scrollback),
    KX_OPTION("scrollback", 2, S::Terminal, "10k", terminal.scrollback, 10000u, set_scrollback),
    KX_OPTION("scrollback", 3, S::Terminal, "50k", terminal.scrollback, 50000u, set_scrollback),
    KX_OPTION("scrollback", 4, S::Terminal, "200k", terminal.scrollback, 200000u, set_scrollback),
    KX_SWITCH("copy-select", S::Terminal, terminal.copyOnSelect, set_copy_on_select),
    // Workspaces
    KX_SWITCH("restore", S::Workspaces, workspaces.restoreOnLaunch, set_restore_on_launch),
    KX_SWITCH("auto-color", S::Workspaces, workspaces.autoColor, set_auto_color),
    // Resources
    KX_OPTION("interval", 0, S::Resources, "1 s", resources.intervalMs, 1000u, set_interval_ms),
    KX_OPTION("interval", 1, S::Resources, "2 s", resources.intervalMs, 2000u, set_interval_ms),
    KX_OPTION("interval", 2, S::Resources, "5 s", resources.intervalMs, 5000u, set_interval_ms),
    KX_OPTION("unit", 0, S::Resources, "Bytes/s", resources.networkUnit, NetworkUnit::Bytes, set_network_unit),
    KX_OPTION("unit", 1, S::Resources, "Bits/s", resources.networkUnit, NetworkUnit::Bits, set_network_unit),
    KX_SWITCH("on-top", S::Resources, resources.popoutAlwaysOnTop, set_popout_always_on_top),
    KX_SWITCH("sb-cpu", S::Resources, resources.showInSidebar.cpu, set_sidebar_cpu),
    KX_SWITCH("sb-ram", S::Resources, resources.showInSidebar.ram, set_sidebar_ram),
    KX_SWITCH("sb-disk", S::Resources, resources.showInSidebar.disk, set_sidebar_disk),
    KX_SWITCH("sb-net", S::Resources, resources.showInSidebar.net, set_sidebar_net),
    // Updates
    KX_SWITCH("auto-check", S::Updates, updates.autoCheck, set_auto_check),
    KX_BUTTON("check-now", S::Updates, st.start_update_check(true)),
    KX_BUTTON("install-now", S::Updates, st.install_update()),
    // About
    KX_BUTTON("reset-settings", S::About, st.show_reset_confirm()),
    KX_BUTTON("reset-yes", S::About, (st.hide_reset_confirm(), st.reset_settings())),
    KX_BUTTON("reset-no", S::About, st.hide_reset_confirm()),
};

#undef KX_BUTTON
#undef KX_SWITCH
#undef KX_OPTION
#undef KX_STEP

// ---- Sections ----

using R = SettingRowKind;

// Row keys must equal a control name in kControls (or a field key), since widgets look up the
// control by that key; an Options row uses the name its options share.
constexpr SettingRowSpec kAppearanceRows[] = {
    {"Theme", {}, R::Options, "theme"},
    {"Open as large as the screen",
     "A normal resizable window, not full-screen mode. Applies the next time korvix starts.", R::Switch, "maximized"},
};
constexpr SettingGroupSpec kAppearance[] = {
    {"Appearance", "korvix follows the system by default.", kAppearanceRows},
};

// The "custom_font" row is the only one setting_row_shown can hide.
constexpr SettingRowSpec kTextRows[] = {
    {"Font", "Applied to every open terminal right away.", R::Options, "font"},
    {"Font family", "The name of a monospaced font installed on this computer.", R::TextField, "custom_font"},
    {"Font size", {}, R::Stepper, "size"},
    {"Line height", {}, R::Stepper, "height"},
    {"Cursor", {}, R::Options, "cursor"},
    {"Blinking cursor", "The cursor blinks while the terminal has the keyboard focus. Programs can still ask for it.",
     R::Switch, "blink"},
    {"Scrollback", "Lines kept per terminal, for scrolling back. Applies to terminals you open next.", R::Options,
     "scrollback"},
};
// These TextField and StartFolder keys are also keys of kSettingFields, read through
// setting_field_value.
constexpr SettingRowSpec kShellRows[] = {
    {"Shell", "Empty uses your login shell (PowerShell on Windows). A name like fish, or a full path.", R::TextField,
     "shell"},
    {"Start folder", "Where a terminal without a project folder starts. Empty is your home folder.", R::StartFolder,
     "start_directory"},
};
constexpr SettingRowSpec kBehaviorRows[] = {
    {"Copy on select", "Copies text to the clipboard as soon as you select it.", R::Switch, "copy-select"},
};
constexpr SettingGroupSpec kTerminal[] = {
    {"Text", {}, kTextRows},
    {"Shell", "Applies to terminals you open next.", kShellRows},
    {"Behavior", {}, kBehaviorRows},
};

constexpr SettingRowSpec kWorkspacesRows[] = {
    {"Reopen workspaces when korvix starts",
     "Every workspace, terminal, name and note is there again, and each terminal starts in the folder it was in.",
     R::Switch, "restore"},
    {"Give new terminals a color", "Each new terminal takes the next free color, so you can tell them apart.",
     R::Switch, "auto-color"},
};
constexpr SettingGroupSpec kWorkspaces[] = {
    {"Workspaces", {}, kWorkspacesRows},
};

constexpr SettingRowSpec kResourcesRows[] = {
    {"Update every", {}, R::Options, "interval"},
    {"Network speed in", {}, R::Options, "unit"},
    {"Keep pop-outs on top", "Pop-out monitor windows stay above other windows.", R::Switch, "on-top"},
};
constexpr SettingRowSpec kSidebarRows[] = {
    {"CPU", {}, R::Switch, "sb-cpu"},
    {"RAM", {}, R::Switch, "sb-ram"},
    {"Disk", {}, R::Switch, "sb-disk"},
    {"Network", {}, R::Switch, "sb-net"},
};
constexpr SettingGroupSpec kResources[] = {
    {"Resources", "CPU, RAM, disk and network, in the sidebar and as pop-out windows.", kResourcesRows},
    {"Show in the sidebar", {}, kSidebarRows},
};

constexpr SettingRowSpec kUpdatesRows[] = {
    {"Check for updates automatically", {}, R::Switch, "auto-check"},
    {"Version", "This is the version you are running.", R::Version, {}},
    {"Status", "korvix looks at startup and every few hours.", R::UpdateStatus, {}},
};
constexpr SettingGroupSpec kUpdates[] = {
    {"Updates", "korvix tells you when a new version is out and updates itself when you say so.", kUpdatesRows},
};

// Built at compile time from kShortcutRows, so the shortcut list exists once: the action becomes
// the label and the key text becomes the row key.
constexpr auto make_shortcut_rows() {
    std::array<SettingRowSpec, kShortcutRows.size()> rows{};
    for (size_t i = 0; i < kShortcutRows.size(); ++i)
        rows[i] = SettingRowSpec{kShortcutRows[i].action, {}, R::KeyBadge, kShortcutRows[i].keys};
    return rows;
}
constexpr auto kShortcutSpecRows = make_shortcut_rows();
constexpr SettingGroupSpec kShortcuts[] = {
    {"Shortcuts", "Shown for reference. Remapping is not available yet.", kShortcutSpecRows},
};

// These rows have an empty label and key; their kind alone tells the widget what to draw.
constexpr SettingRowSpec kAboutRows[] = {{{}, {}, R::AboutBlurb, {}}};
constexpr SettingRowSpec kReferenceRows[] = {{{}, {}, R::Links, {}}};
constexpr SettingRowSpec kDataRows[] = {
    {"Settings file", {}, R::ShowStore, "show-store"},
    {"Reset all settings", "Restores every option to its default. Workspaces are kept.", R::Reset, {}},
};
constexpr SettingGroupSpec kAbout[] = {
    {"About", {}, kAboutRows},
    {"References", {}, kReferenceRows},
    {"Your data", {}, kDataRows},
};

// std::to_chars of a double: the shortest text that reads back as the same value.
std::string shortest(double v) {
    // 64 characters exceed the longest shortest-form text of a double, so r.ptr always ends the
    // written text.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

// A span over a static table: it stays valid for the whole program run.
std::span<const SettingControl> setting_controls() { return kControls; }

// A linear search; the default index -1 finds plain ids only, so "theme" without an index finds
// nothing, because its options use 0 to 2.
const SettingControl* find_setting_control(std::string_view name, int index) {
    for (const SettingControl& c : kControls)
        if (c.name == name && c.index == index) return &c;
    return nullptr;
}

std::span<const SettingGroupSpec> settings_section_groups(SettingsSection section) {
    // Normalizing first means a section value with no navigation entry shows the Appearance
    // groups, matching what shown_settings_section reports.
    switch (shown_settings_section(section)) {
        case S::Appearance: return kAppearance;
        case S::Terminal: return kTerminal;
        case S::Workspaces: return kWorkspaces;
        case S::Resources: return kResources;
        case S::Updates: return kUpdates;
        case S::Shortcuts: return kShortcuts;
        case S::About: return kAbout;
    }
    // Gives the function a return value on every path after the switch.
    return kAppearance;
}

bool setting_row_shown(const SettingRowSpec& row, const Settings& settings) {
    // Only the custom font field depends on the settings: it appears when the font choice is
    // Custom.
    if (row.kind == R::TextField && row.key == "custom_font") return settings.terminal.font == FontChoice::Custom;
    return true;
}

// ---- Texts ----

std::string_view settings_version_text() { return updater::kRunningVersion; }

std::string about_version_text() { return "Version " + std::string(settings_version_text()); }

// 13.0 gives "13 px" and 13.5 gives "13.5 px".
std::string font_size_text(double px) { return shortest(px) + " px"; }

std::string line_height_text(double height) {
    // NaN and infinity are caught first. In fixed form, 1.3 gives "1.30". A value as large as
    // 1e300 needs about 300 digits, so to_chars reports an error with the 64-byte buffer, and the
    // text becomes "n/a".
    if (!std::isfinite(height)) return "n/a";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, height, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("n/a");
}

std::string stepper_value_text(std::string_view key, const Settings& settings) {
    // Any key other than "size" or "height" gives an empty text.
    if (key == "size") return font_size_text(settings.terminal.fontSize);
    if (key == "height") return line_height_text(settings.terminal.lineHeight);
    return {};
}

std::string update_status_text(const UpdateStatus& status) {
    // std::visit dispatches on the status variant. The last branch takes every alternative not
    // tested above, so that alternative must carry a `message`. The download percent is cast to
    // unsigned, so 42.7 shows as "42%".
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, UpdateStatus::NotChecked>)
                return "Not checked yet.";
            else if constexpr (std::is_same_v<T, UpdateStatus::Checking>)
                return "Checking\u2026";
            else if constexpr (std::is_same_v<T, UpdateStatus::UpToDate>)
                return "You are up to date.";
            else if constexpr (std::is_same_v<T, UpdateStatus::Available>)
                return "Version " + v.version + " is available.";
            else if constexpr (std::is_same_v<T, UpdateStatus::Downloading>)
                return "Downloading the update: " + std::to_string(static_cast<unsigned>(v.percent)) + "%";
            else
                return "The check did not work: " + v.message;
        },
        status.value);
}

// Installing is offered only in the Available state, not while downloading.
bool offers_install(const UpdateStatus& status) { return status.is<UpdateStatus::Available>(); }

// Only an exact match counts: 5000 gives option 1, while 2000 gives no option, so no button shows
// as selected.
std::optional<size_t> scrollback_option(uint32_t lines) {
    for (size_t i = 0; i < kScrollbackOptions.size(); ++i)
        if (kScrollbackOptions[i].lines == lines) return i;
    return std::nullopt;
}

// ---- Settings text fields ----

const std::string& setting_field_value(const Settings& settings, std::string_view key) {
    // terminal_text_field gives a pointer to a string member of the terminal settings. The
    // returned reference points into `settings` and lives only as long as it does.
    return settings.terminal.*terminal_text_field(key);
}

bool wants_setting_fields(bool settings_open, SettingsSection section) {
    return settings_open && section == SettingsSection::Terminal;
}

bool keeps_setting_field(std::string_view field_text, bool focused, const Settings& settings, std::string_view key) {
    // A focused field is never replaced while the user types; otherwise a field stays only while
    // its text equals the stored value, so a value changed elsewhere refreshes it.
    return focused || field_text == setting_field_value(settings, key);
}

// ---- Paths ----

std::string parent_folder(std::string_view path) {
    // A relative path or a bare root ("/" has no relative part) gives "". "/a/b/c.json" gives
    // "/a/b", and "/a/b/" gives "/a".
    const std::filesystem::path p = path_from_utf8(path);
    if (!p.is_absolute() || !p.has_relative_path()) return {};
    std::filesystem::path parent = p.parent_path();
    // "/a/b/" names the folder "/a/b": its parent is "/a".
    if (!p.has_filename()) parent = parent.parent_path();
    return path_to_utf8(parent);
}

// Checked after the UTF-8 conversion, so the platform's own rule for absolute paths applies.
bool is_absolute_path(std::string_view path) { return path_from_utf8(path).is_absolute(); }

}  // namespace korvix
