#pragma once
// The terminal's colour table and the conversion of emulator colours to painted colours.
#include <array>
#include <cstdint>

#include "terminal/vt/cell.h"
#include "terminal/vt/terminal.h"
#include "util/color.h"

namespace korvix {

// 0-15 ANSI, 16-231 cube, 232-255 greys, 256-271 the named ANSI colours (equal to 0-15),
// 272 foreground, 273 background, 274 cursor.
struct ColorTable {
    static constexpr size_t size = 275;
    static constexpr size_t foreground = 272, background = 273, cursor = 274;
    std::array<Hsla, size> colors{};

    Hsla& operator[](size_t i) { return colors[i]; }
    const Hsla& operator[](size_t i) const { return colors[i]; }
    bool operator==(const ColorTable&) const = default;
};

ColorTable default_color_table();

// The colour to paint for an emulator colour; dynamic colours apply to named colours only.
Hsla resolve_color(const ColorTable& table, vt::Color color, const vt::DynamicColors& dynamic);

// A colour as 8-bit channels, rounded the way painting rounds it.
Rgb8 to_rgb8(Hsla c);
// What colour queries answer while the shell has set nothing: the colours the table paints
// (0-255 the palette, 256 foreground, 257 background, 258 cursor).
std::array<vt::RgbColor, 259> query_colors_of(const ColorTable& table);

}  // namespace korvix
