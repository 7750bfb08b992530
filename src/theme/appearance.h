#pragma once
// Reading the desktop's light/dark preference, as plain decisions the platform code feeds.
#include <cstdint>
#include <optional>

namespace korvix {

// The desktop portal's "color-scheme" value: 1 prefers dark, 2 prefers light, anything else
// (0 = no preference) says nothing.
inline std::optional<bool> color_scheme_is_light(uint32_t value) {
    if (value == 1) return false;
    if (value == 2) return true;
    return std::nullopt;
}

// Without a stated preference the window colour decides: dark below lightness 128 of 255.
inline bool window_lightness_is_light(int lightness) { return lightness >= 128; }

}  // namespace korvix
