#pragma once
// What the settings page shows and what each of its controls does, as plain data: the navigation,
// the groups and rows of every section, the one table from a control's element id to its state
// operation and shown value, and the texts that depend on the settings or the update status.
// The widgets only lay this out. No widget toolkit here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/settings.h"
#include "state/update_status.h"
#include "state/view_state.h"

namespace korvix {

class AppState;

// ---- Navigation ----

struct SettingsNavItem {
    SettingsSection section;
    std::string_view label;
};

inline constexpr std::array<SettingsNavItem, 7> kSettingsNav{{
    {SettingsSection::Appearance, "Appearance"},
    {SettingsSection::Terminal, "Terminal"},
    {SettingsSection::Workspaces, "Workspaces"},
    {SettingsSection::Resources, "Resources"},
    {SettingsSection::Updates, "Updates"},
    {SettingsSection::Shortcuts, "Shortcuts"},
    {SettingsSection::About, "About"},
}};

// The section whose content is shown: the selected one, Appearance for a value outside the table.
SettingsSection shown_settings_section(SettingsSection selected);
// Whether the navigation button of that row is highlighted (none for a value outside the table).
bool settings_nav_selected(size_t row, SettingsSection selected);

// ---- Controls ----

enum class SettingControlKind : uint8_t {
    Switch,  // calls its setter with the opposite of the shown value
    Option,  // calls its setter with its own value, also when already selected
    Step,    // a stepper button
    Button,  // a text button that runs one state operation
};

// One control of the page that acts on the application state.
struct SettingControl {
    std::string_view name;  // element id; with `index` the id of a repeated element
    int index;              // option or stepper position from 0; -1 for a plain id
    SettingsSection section;
    SettingControlKind kind;
    std::string_view label;  // an option's text; empty for the others
    // Switch: whether it is on; Option: whether it is selected. Null for steps and buttons.
    bool (*shown)(const Settings&);
    // The operation of a click, given the settings the page was drawn with.
    void (*run)(AppState& state, const Settings& drawn);

    // The widget's object name: "theme:1", "restore".
    std::string object_name() const;
};

// Every control that calls the state, in page order. The navigation, the back button, "choose-dir",
// "show-store" and the links are not in it: they are the frame's or reach the desktop.
std::span<const SettingControl> setting_controls();
const SettingControl* find_setting_control(std::string_view name, int index = -1);

// ---- Sections: groups and rows ----

enum class SettingRowKind : uint8_t {
    Switch,        // key: the switch's id
    Options,       // key: the option group's key
    Stepper,       // key: the stepper's id ("size", "height")
    TextField,     // key: the text field's key
    StartFolder,   // the "start_directory" field and "choose-dir"
    Version,       // the running version
    UpdateStatus,  // the status line, "check-now" and, while one is available, "install-now"
    KeyBadge,      // key: the key text of a shortcut
    AboutBlurb,    // what the program is, a column in place of a row
    Links,         // the six reference buttons
    ShowStore,     // "show-store"
    Reset,         // "reset-settings" or the confirmation
};

struct SettingRowSpec {
    std::string_view label;
    std::string_view hint;  // empty: none
    SettingRowKind kind;
    std::string_view key;
};

struct SettingGroupSpec {
    std::string_view title;
    std::string_view intro;  // empty: none
    std::span<const SettingRowSpec> rows;
};

// The groups of a section, top to bottom.
std::span<const SettingGroupSpec> settings_section_groups(SettingsSection section);
// Whether the row is shown under these settings ("Font family" only with a custom font).
bool setting_row_shown(const SettingRowSpec& row, const Settings& settings);

// ---- Texts ----

inline constexpr std::string_view kAboutTitle = "korvix";
inline constexpr std::string_view kAboutText =
    "A terminal workspace by Ostrel: many terminals in one window, each with a name, a note and a color, "
    "plus live resource monitors you can pop out.";
inline constexpr std::string_view kResetQuestion = "Put every setting back to its default?";
inline constexpr std::string_view kStartFolderPrompt = "Choose the folder new terminals start in";

// The running version ("0.2.3").
std::string_view settings_version_text();
// "Version 0.2.3".
std::string about_version_text();
// "13 px", "13.5 px": the shortest decimal form of the size.
std::string font_size_text(double px);
// "1.25", "1.30": always two decimals.
std::string line_height_text(double height);
// The text of a stepper's value ("size" or "height").
std::string stepper_value_text(std::string_view key, const Settings& settings);
// The Updates section's status line.
std::string update_status_text(const UpdateStatus& status);
// "Download" is offered only while an update is available.
bool offers_install(const UpdateStatus& status);

struct ScrollbackOption {
    std::string_view label;
    uint32_t lines;
};
inline constexpr std::array<ScrollbackOption, 5> kScrollbackOptions{{
    {"1k", 1000},
    {"5k", 5000},
    {"10k", 10000},
    {"50k", 50000},
    {"200k", 200000},
}};
// The option of exactly that many lines; none for any other value.
std::optional<size_t> scrollback_option(uint32_t lines);

struct ShortcutRow {
    std::string_view action;
    std::string_view keys;
};
inline constexpr std::array<ShortcutRow, 10> kShortcutRows{{
    {"New terminal", "Ctrl+Shift+T"},
    {"Close terminal", "Ctrl+Shift+W"},
    {"New workspace", "Ctrl+Shift+N"},
    {"Show or hide the sidebar", "Ctrl+Shift+B"},
    {"Settings", "Ctrl+Shift+,"},
    {"Copy", "Ctrl+Shift+C"},
    {"Paste", "Ctrl+Shift+V"},
    {"Find in the terminal", "Ctrl+Shift+F"},
    {"Next or previous match", "Enter, Shift+Enter"},
    {"Open a link", "Ctrl + click"},
}};

// ---- About links: fixed addresses, never built from stored text ----
// Every address stays under the reserved .example domain until the real pages exist: a guessed
// address on someone else's site could lead anywhere.

struct AboutLink {
    std::string_view id;
    std::string_view label;
    std::string_view url;
};
inline constexpr std::array<AboutLink, 6> kAboutLinks{{
    {"l-web", "Website", "https://korvix.example/"},
    {"l-mail", "Email", "mailto:hello@korvix.example"},
    {"l-linkedin", "LinkedIn", "https://linkedin.korvix.example/company/korvix"},
    {"l-instagram", "Instagram", "https://instagram.korvix.example/korvix"},
    {"l-git", "GitHub", "https://github.korvix.example/korvix"},
    {"l-rate", "Rate korvix on Google \u2605\u2605\u2605\u2605\u2605", "https://review.korvix.example/google"},
}};

// ---- The settings text fields a window keeps while its Terminal section is shown ----

struct SettingFieldSpec {
    std::string_view key;
    std::string_view placeholder;
};
inline constexpr std::array<SettingFieldSpec, 3> kSettingFields{{
    {"shell", "Login shell"},
    {"start_directory", "Home folder"},
    {"custom_font", "Font name"},
}};

// The setting a field's key shows: "shell", "start_directory", any other key the custom font.
const std::string& setting_field_value(const Settings& settings, std::string_view key);
// Whether a window keeps its settings fields: only while it shows the Terminal section.
bool wants_setting_fields(bool settings_open, SettingsSection section);
// Whether a field a window already holds stays: it shows the stored value, or the user is in it.
bool keeps_setting_field(std::string_view field_text, bool focused, const Settings& settings, std::string_view key);

// ---- "Show in folder" ----

enum class PathKind : uint8_t { Missing, File, Folder, Other };

struct RevealTarget {
    std::string path;
    bool select_file = false;  // show the folder with this file selected; else open the folder
    bool operator==(const RevealTarget&) const = default;
};

// What "Show in folder" shows for the store file: the file in its folder when it exists, else its
// folder when that is an existing folder; nothing for a relative path or anything else.
template <class Probe>
std::optional<RevealTarget> store_reveal_target(const std::string& store_path, Probe&& kind_of);

// The folder part of an absolute path ("" when it has none).
std::string parent_folder(std::string_view path);
bool is_absolute_path(std::string_view path);

template <class Probe>
std::optional<RevealTarget> store_reveal_target(const std::string& store_path, Probe&& kind_of) {
    if (!is_absolute_path(store_path)) return std::nullopt;
    const PathKind kind = kind_of(store_path);
    if (kind == PathKind::File || kind == PathKind::Other) return RevealTarget{store_path, true};
    if (kind == PathKind::Folder) return RevealTarget{store_path, false};
    const std::string parent = parent_folder(store_path);
    if (!parent.empty() && kind_of(parent) == PathKind::Folder) return RevealTarget{parent, false};
    return std::nullopt;
}

}  // namespace korvix
