#pragma once
// The eighteen colours every view draws with, in a dark and a light variant.
#include "model/settings.h"
#include "model/workspace.h"
#include "util/color.h"

namespace korvix {

struct Theme {
    Hsla background;
    Hsla text;
    Hsla sidebar;
    Hsla accent;
    Hsla accent_text;
    Hsla surface;
    Hsla muted;
    Hsla hover;
    Hsla border;
    Hsla border_strong;
    Hsla cyan;
    Hsla blue;
    Hsla green;
    Hsla amber;
    Hsla orange;
    Hsla rose;
    Hsla violet;
    Hsla graphite;
    bool is_dark = true;

    bool operator==(const Theme&) const = default;

    static Theme dark();
    static Theme light();

    // The colour a pane of that colour is drawn in under this theme.
    Hsla pane_color(PaneColor color) const;
};

// Light for "light", dark for "dark"; "system" follows the system appearance.
Theme choose_theme(ThemeMode mode, bool system_is_light);

// The one red of destructive menu items, the same in both themes.
inline constexpr Hsla kDangerColor{0.98f, 0.8f, 0.62f, 1.0f};

// Blends a towards b by t through RGB (alphas ignored, t not clamped); the result is opaque.
Hsla mix_colors(Hsla a, Hsla b, float t);

}  // namespace korvix
