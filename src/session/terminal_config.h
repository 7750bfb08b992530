#pragma once
// What a terminal view is built from, derived from the terminal settings and the theme's palette.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/settings.h"

namespace korvix::session {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The theme's terminal colours: the 16 ANSI colours (normal 0-7, bright 8-15) and the default
// foreground, background and cursor.
struct TerminalPalette {
    std::array<Rgb, 16> ansi{};
    Rgb foreground{};
    Rgb background{};
    Rgb cursor{};
    bool operator==(const TerminalPalette&) const = default;
};

struct Margins {
    float left = 8.0f, top = 8.0f, right = 8.0f, bottom = 8.0f;
    bool operator==(const Margins&) const = default;
};

struct TerminalConfig {
    std::string font_family;
    uint64_t columns = 80;
    uint64_t rows = 24;
    uint64_t scrollback = 10000;
    Margins margins;
    TerminalPalette colors;
    // Pixels, as the setting holds them (13.5 paints at 13.5 px), and a multiple of the size.
    double font_size = 13.0;
    double line_height = 1.25;
    bool cursor_blinking = false;
    CursorStyle cursor_style = CursorStyle::Block;
    // Alt with a character key sends ESC and the character instead of the character Alt makes.
    bool option_as_meta = false;
    // A finished mouse selection goes to the clipboard.
    bool copy_on_select = false;
    bool operator==(const TerminalConfig&) const = default;
};

// The platform's own monospace family: Consolas on Windows; elsewhere the fontconfig alias,
// which resolves to the monospace font the system is set up with.
#ifdef _WIN32
inline constexpr std::string_view system_monospace_family = "Consolas";
#else
inline constexpr std::string_view system_monospace_family = "monospace";
#endif

TerminalConfig terminal_config_from_settings(const TerminalSettings& settings, const TerminalPalette& palette);

// Blanks (ASCII white space) removed at both ends.
std::string trim_blanks(std::string_view text);

}  // namespace korvix::session
