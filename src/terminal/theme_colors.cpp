/*
 * Derives terminal colours from the theme's dark flag alone. terminal_palette picks one of two
 * fixed sets of 16 ANSI colours with a foreground, background and cursor. color_table_from_palette
 * converts these to HSLA and writes them over the default colour table, and
 * terminal_colors_for_theme chains the two steps.
 */
#include "terminal/theme_colors.h"

namespace korvix {

namespace {

constexpr session::Rgb rgb(uint32_t v) {
    // Unpacks 0xRRGGBB by truncating shifts: 0x52E5F1 gives {0x52, 0xE5, 0xF1}.
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace

session::TerminalPalette terminal_palette(bool dark) {
    static constexpr uint32_t dark_ansi[16] = {
        0x1D1D1D, 0xEF7A7A, 0x6FD086, 0xE6C06A, 0x6E9BF0, 0xD08AE6, 0x52E5F1, 0xC4C4C4,
        0x5A5A5A, 0xFF9A9A, 0x8CE8A0, 0xF5D88A, 0x8FB4FF, 0xE6A8F5, 0x8AF0F8, 0xF0F0F0,
    };
    static constexpr uint32_t light_ansi[16] = {
        0x161616, 0xC2334D, 0x007A33, 0xA8680A, 0x1D56B1, 0x7040C8, 0x0B8FA1, 0x9A9A9A,
        0x5A5A5A, 0xD94A64, 0x1A9A4D, 0xC2801A, 0x3A72CC, 0x8A5CDD, 0x1FA8BA, 0x4A4A4A,
    };
    session::TerminalPalette p;
    const uint32_t* ansi = dark ? dark_ansi : light_ansi;
    for (size_t i = 0; i < 16; ++i) p.ansi[i] = rgb(ansi[i]);
    // Background and cursor are the theme's background and accent.
    p.foreground = rgb(dark ? 0xE6E6E6 : 0x161616);
    p.background = rgb(dark ? 0x141414 : 0xF8F8F8);
    // The cursor repeats ANSI entry 6 of the dark set and entry 4 of the light set.
    p.cursor = rgb(dark ? 0x52E5F1 : 0x1D56B1);
    return p;
}

session::TerminalPalette terminal_palette_for_theme(const Theme& theme) { return terminal_palette(theme.is_dark); }

ColorTable color_table_from_palette(const session::TerminalPalette& palette) {
    ColorTable t = default_color_table();
    auto hsla = [](session::Rgb c) { return rgb_to_hsla(c.r, c.g, c.b); };
    for (size_t i = 0; i < 16; ++i) {
        t[i] = hsla(palette.ansi[i]);
        // Each ANSI colour is also copied to entry 256 + i.
        t[256 + i] = t[i];
    }
    t[ColorTable::foreground] = hsla(palette.foreground);
    t[ColorTable::background] = hsla(palette.background);
    t[ColorTable::cursor] = hsla(palette.cursor);
    return t;
}

ColorTable terminal_colors_for_theme(const Theme& theme) {
    return color_table_from_palette(terminal_palette_for_theme(theme));
}

}  // namespace korvix
