/*
 * Checks the colour tables built for the dark and light themes. Chosen entries of each table are
 * checked against fixed RGB values. The background, cursor and foreground entries are checked
 * against the theme's own fields. The first 16 entries are checked against their copies at 256 +
 * i. Expected values go through rgb_to_hsla, so they are compared with table entries as Hsla
 * values.
 */
#include <gtest/gtest.h>

#include "terminal/theme_colors.h"

namespace korvix {
namespace {

// Splits 0xRRGGBB into bytes with red on top, e.g. 0xEF7A7A gives 0xEF, 0x7A, 0x7A; the uint8_t
// casts drop any bits above 24.
Hsla hex(uint32_t v) { return rgb_to_hsla(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }

struct Expect {
    bool dark;
    size_t index;
    uint32_t rgb;
};

TEST(ThemeColors, EntriesOfBothSets) {
    const Expect cases[] = {
        {true, ColorTable::background, 0x141414},
        {true, ColorTable::cursor, 0x52E5F1},
        {true, ColorTable::foreground, 0xE6E6E6},
        {true, 1, 0xEF7A7A},
        {true, 15, 0xF0F0F0},
        {true, 256 + 6, 0x52E5F1},
        {true, 8, 0x5A5A5A},
        {false, 8, 0x5A5A5A},
        {false, 1, 0xC2334D},
        {false, 256 + 1, 0xC2334D},
        {false, ColorTable::foreground, 0x161616},
        {false, ColorTable::background, 0xF8F8F8},
        {false, ColorTable::cursor, 0x1D56B1},
        {false, 15, 0x4A4A4A},
        // The cube and the greys are the same under both themes.
        {true, 196, 0xFF0000},
        {false, 196, 0xFF0000},
        {false, 232, 0x080808},
    };
    // Both tables are built once, and each case picks one by its dark flag.
    const ColorTable dark = terminal_colors_for_theme(Theme::dark());
    const ColorTable light = terminal_colors_for_theme(Theme::light());
    for (const Expect& e : cases) {
        const ColorTable& t = e.dark ? dark : light;
        // The message names the theme and index, so a failing row of the list can be found.
        EXPECT_EQ(t[e.index], hex(e.rgb)) << (e.dark ? "dark " : "light ") << e.index;
    }
}

// Background and cursor come from the theme's background and accent fields for both themes;
// foreground is checked against text only for light.
TEST(ThemeColors, BackgroundAndCursorAreTheThemesOwn) {
    for (const Theme& theme : {Theme::dark(), Theme::light()}) {
        const ColorTable t = terminal_colors_for_theme(theme);
        EXPECT_EQ(t[ColorTable::background], theme.background);
        EXPECT_EQ(t[ColorTable::cursor], theme.accent);
    }
    EXPECT_EQ(terminal_colors_for_theme(Theme::light())[ColorTable::foreground], Theme::light().text);
}

TEST(ThemeColors, NamedAndIndexedBaseColoursAgree) {
    for (bool dark : {true, false}) {
        const ColorTable t = color_table_from_palette(terminal_palette(dark));
        // For each base colour, entry i and entry 256 + i must hold the same value.
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(t[i], t[256 + i]) << i;
        EXPECT_EQ(resolve_color(t, vt::Color::named(1), {}), t[1]);
        EXPECT_EQ(resolve_color(t, vt::default_bg, {}), t[ColorTable::background]);
    }
}

}  // namespace
}  // namespace korvix
