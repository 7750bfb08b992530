/*
 * Converts between RGB and HSLA with the usual hexcone formulas; the byte, Rgb8 and hex overloads
 * scale to 0..1 floats and all end in the RgbF conversion.
 */
#include "util/color.h"

#include <algorithm>
#include <cmath>

namespace korvix {

Hsla rgb_to_hsla(RgbF c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float l = (mx + mn) / 2.0f, d = mx - mn;
    // With no chroma, hue and saturation are undefined and set to 0; only lightness remains.
    if (d == 0.0f) return {0.0f, 0.0f, l, 1.0f};
    const float s = d / (1.0f - std::fabs(2.0f * l - 1.0f));
    float deg;
    if (mx == c.r)
        deg = 60.0f * std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g)
        deg = 60.0f * ((c.b - c.r) / d + 2.0f);
    else
        deg = 60.0f * ((c.r - c.g) / d + 4.0f);
    // fmod keeps its dividend's sign, so red with more blue than green goes negative: magenta
    // (1,0,1) gives -60, then 300 degrees, h = 0.8333.
    if (deg < 0.0f) deg += 360.0f;
    return {deg / 360.0f, s, l, 1.0f};
}

Hsla rgb_to_hsla(Rgb8 c) { return rgb_to_hsla(RgbF{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}); }

Hsla rgb_to_hsla(uint8_t r, uint8_t g, uint8_t b) { return rgb_to_hsla(Rgb8{r, g, b}); }

Hsla rgb_hex(uint32_t v) {
    // Bits 16..23 are red, 8..15 green and 0..7 blue; 0xFF8000 is (255,128,0).
    return rgb_to_hsla(Rgb8{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

RgbF hsla_to_rgb(Hsla c) {
    const float l = c.l, s = c.s;
    if (s == 0.0f) return {l, l, l};
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    auto channel = [&](float t) {
        // The hue shifted by a third is wrapped back into 0..1 before the segment is picked.
        if (t < 0.0f) t += 1.0f;
        if (t > 1.0f) t -= 1.0f;
        if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
        if (t < 0.5f) return q;
        if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
        return p;
    };
    return {channel(c.h + 1.0f / 3.0f), channel(c.h), channel(c.h - 1.0f / 3.0f)};
}

}  // namespace korvix
