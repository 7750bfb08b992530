#pragma once
// The settings record with every default, and its value sets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/cursor_style.h"

namespace korvix {

enum class ThemeMode : uint8_t { System = 0, Light = 1, Dark = 2 };
enum class FontChoice : uint8_t { GeistMono = 0, System = 1, Custom = 2 };
enum class NetworkUnit : uint8_t { Bytes = 0, Bits = 1 };

// File names of the value sets; from-name lookups are exact (letter case counts).
std::string_view theme_mode_name(ThemeMode v);
std::string_view font_choice_name(FontChoice v);
std::string_view cursor_style_name(CursorStyle v);
std::string_view network_unit_name(NetworkUnit v);
std::optional<ThemeMode> theme_mode_from_name(std::string_view name);
std::optional<FontChoice> font_choice_from_name(std::string_view name);
std::optional<CursorStyle> cursor_style_from_name(std::string_view name);
std::optional<NetworkUnit> network_unit_from_name(std::string_view name);

struct AppearanceSettings {
    ThemeMode theme = ThemeMode::System;
    bool operator==(const AppearanceSettings&) const = default;
};

struct WindowSettings {
    bool startMaximized = true;
    bool operator==(const WindowSettings&) const = default;
};

struct TerminalSettings {
    FontChoice font = FontChoice::GeistMono;
    std::string customFontFamily;
    double fontSize = 13.0;
    double lineHeight = 1.25;
    CursorStyle cursorStyle = CursorStyle::Block;
    bool cursorBlink = false;
    uint32_t scrollback = 10000;
    std::string shell;
    std::string startDirectory;
    bool optionAsMeta = false;
    bool copyOnSelect = false;
    bool suggestions = true;
    bool operator==(const TerminalSettings&) const = default;
};

// The text setting a settings text field edits, by the field's key: "shell", "start_directory",
// and for any other key (the page's "custom_font") the custom font family. Reading and writing a
// field go through this one mapping, so a field always shows what it sets.
using TerminalTextField = std::string TerminalSettings::*;
TerminalTextField terminal_text_field(std::string_view key);

struct WorkspaceSettings {
    bool restoreOnLaunch = true;
    bool autoColor = true;
    bool operator==(const WorkspaceSettings&) const = default;
};

struct UpdateSettings {
    bool autoCheck = true;
    bool operator==(const UpdateSettings&) const = default;
};

struct SidebarMetrics {
    bool cpu = true;
    bool ram = true;
    bool disk = true;
    bool net = true;
    bool operator==(const SidebarMetrics&) const = default;
};

struct ResourceSettings {
    uint32_t intervalMs = 2000;
    NetworkUnit networkUnit = NetworkUnit::Bytes;
    bool popoutAlwaysOnTop = true;
    SidebarMetrics showInSidebar;
    bool operator==(const ResourceSettings&) const = default;
};

namespace settings_limits {
inline constexpr uint32_t current_version = 2;
}  // namespace settings_limits

struct Settings {
    uint32_t version = settings_limits::current_version;
    AppearanceSettings appearance;
    WindowSettings window;
    TerminalSettings terminal;
    WorkspaceSettings workspaces;
    UpdateSettings updates;
    ResourceSettings resources;

    bool operator==(const Settings&) const = default;

    // The record brought into the limits of settings_fields.h; never fails.
    static Settings normalize(Settings settings);
};

}  // namespace korvix
