#pragma once
// Colours as the program keeps them: HSLA, four floats in 0..1 (hue as a fraction of a turn).
#include <cstdint>

namespace korvix {

struct Hsla {
    float h = 0, s = 0, l = 0, a = 1;
    bool operator==(const Hsla&) const = default;
    // The same colour with its alpha multiplied by a factor.
    Hsla with_alpha_factor(float f) const { return {h, s, l, a * f}; }
};

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

struct RgbF {
    float r = 0, g = 0, b = 0;  // 0..1
};

// The one RGB to HSLA conversion; alpha is 1.
Hsla rgb_to_hsla(Rgb8 rgb);
Hsla rgb_to_hsla(RgbF rgb);
Hsla rgb_to_hsla(uint8_t r, uint8_t g, uint8_t b);
Hsla rgb_hex(uint32_t rrggbb);
// Back to RGB channels in 0..1 (alpha dropped).
RgbF hsla_to_rgb(Hsla c);

}  // namespace korvix
