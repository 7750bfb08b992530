#include "terminal/colors.h"

#include <algorithm>
#include <cmath>

namespace korvix {

ColorTable default_color_table() {
    static constexpr uint8_t ansi[16][3] = {
        {0x00, 0x00, 0x00}, {0xCC, 0x00, 0x00}, {0x4E, 0x9A, 0x06}, {0xC4, 0xA0, 0x00},
        {0x34, 0x65, 0xA4}, {0x75, 0x50, 0x7B}, {0x06, 0x98, 0x9A}, {0xD3, 0xD7, 0xCF},
        {0x55, 0x57, 0x53}, {0xEF, 0x29, 0x29}, {0x8A, 0xE2, 0x34}, {0xFC, 0xE9, 0x4F},
        {0x72, 0x9F, 0xCF}, {0xAD, 0x7F, 0xA8}, {0x34, 0xE2, 0xE2}, {0xEE, 0xEE, 0xEC},
    };
    ColorTable t;
    for (size_t i = 0; i < 16; ++i) {
        t[i] = rgb_to_hsla(ansi[i][0], ansi[i][1], ansi[i][2]);
        t[256 + i] = t[i];
    }
    auto level = [](int n) { return static_cast<uint8_t>(n == 0 ? 0 : 55 + 40 * n); };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                t[static_cast<size_t>(16 + 36 * r + 6 * g + b)] = rgb_to_hsla(level(r), level(g), level(b));
    for (int i = 0; i < 24; ++i) t[static_cast<size_t>(232 + i)] = Hsla{0, 0, (8.0f + 10.0f * i) / 255.0f, 1};
    t[ColorTable::foreground] = rgb_to_hsla(0xD4, 0xD4, 0xD4);
    t[ColorTable::background] = rgb_to_hsla(0x1E, 0x1E, 0x1E);
    t[ColorTable::cursor] = rgb_to_hsla(0xFF, 0xFF, 0xFF);
    return t;
}

Hsla resolve_color(const ColorTable& table, vt::Color color, const vt::DynamicColors& dynamic) {
    switch (color.kind) {
        case vt::Color::Rgb: return rgb_to_hsla(color.r, color.g, color.b);
        case vt::Color::Indexed: return table[color.index()];
        default: break;
    }
    const uint16_t k = color.named_number();
    if (k < dynamic.size() && dynamic[k]) return rgb_to_hsla(dynamic[k]->r, dynamic[k]->g, dynamic[k]->b);
    if (k < 16) return table[256 + k];
    if (k == 256) return table[ColorTable::foreground];
    if (k == 257) return table[ColorTable::background];
    if (k == 258) return table[ColorTable::cursor];
    if (k >= 259 && k <= 266) {
        Hsla c = table[256 + (k - 259)];
        c.l *= 0.7f;
        return c;
    }
    if (k == 267) {
        Hsla c = table[ColorTable::foreground];
        c.l = std::min(c.l * 1.2f, 1.0f);
        return c;
    }
    if (k == 268) {
        Hsla c = table[ColorTable::foreground];
        c.l *= 0.7f;
        return c;
    }
    return table[ColorTable::foreground];
}

namespace {

uint8_t channel8(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

Rgb8 to_rgb8(Hsla c) {
    const RgbF f = hsla_to_rgb(c);
    return {channel8(f.r), channel8(f.g), channel8(f.b)};
}

std::array<vt::RgbColor, 259> query_colors_of(const ColorTable& table) {
    std::array<vt::RgbColor, 259> out{};
    auto put = [&](size_t k, Hsla c) {
        const Rgb8 v = to_rgb8(c);
        out[k] = {v.r, v.g, v.b};
    };
    for (size_t i = 0; i < 256; ++i) put(i, i < 16 ? table[256 + i] : table[i]);
    put(vt::named_foreground, table[ColorTable::foreground]);
    put(vt::named_background, table[ColorTable::background]);
    put(vt::named_cursor, table[ColorTable::cursor]);
    return out;
}

}  // namespace korvix
