/*
 * Builds the two fixed themes from literal HSLA values, picks between them by mode, maps pane
 * colours to theme fields, and blends colours. A blend converts both colours to RGB, clamps each
 * channel, interpolates linearly and converts back, so the hue moves along the straight RGB path,
 * not around the hue circle.
 */
#include "theme/theme.h"

#include <cmath>

namespace korvix {

Theme Theme::dark() {
    Theme t;
    t.background = {0.0f, 0.0f, 0.078431375f, 1.0f};
    t.text = {0.0f, 0.0f, 0.94117647f, 1.0f};
    t.sidebar = {0.0f, 0.0f, 0.050980393f, 1.0f};
    // Accent and cyan share one value here, so a cyan pane matches the accent.
    t.accent = {0.51257861f, 0.85026741f, 0.63333333f, 1.0f};
    t.accent_text = {0.0f, 0.0f, 0.050980393f, 1.0f};
    t.surface = {0.0f, 0.0f, 0.12156863f, 1.0f};
    t.muted = {0.0f, 0.0f, 0.60392159f, 1.0f};
    t.hover = {0.0f, 0.0f, 0.14901961f, 1.0f};
    // The two border colours are the only ones below full alpha, so they blend with whatever is
    // drawn under them.
    t.border = {0.0f, 0.0f, 1.0f, 0.090196081f};
    t.border_strong = {0.0f, 0.0f, 1.0f, 0.14117648f};
    t.cyan = {0.51257861f, 0.85026741f, 0.63333333f, 1.0f};
    t.blue = {0.60402685f, 0.83240223f, 0.6490196f, 1.0f};
    t.green = {0.4025f, 1.0f, 0.39215687f, 1.0f};
    t.amber = {0.10878243f, 0.86528498f, 0.62156862f, 1.0f};
    t.orange = {0.06273409f, 0.93684208f, 0.627451f, 1.0f};
    t.rose = {0.97482014f, 0.84242427f, 0.67647058f, 1.0f};
    t.violet = {0.71383649f, 0.84126985f, 0.75294119f, 1.0f};
    t.graphite = {0.0f, 0.0f, 0.60392159f, 1.0f};
    t.is_dark = true;
    return t;
}

Theme Theme::light() {
    Theme t;
    t.background = {0.0f, 0.0f, 0.97254902f, 1.0f};
    t.text = {0.0f, 0.0f, 0.086274512f, 1.0f};
    t.sidebar = {0.0f, 0.0f, 0.94117647f, 1.0f};
    // In the light theme the accent equals blue instead of cyan.
    t.accent = {0.60247749f, 0.71844661f, 0.40392157f, 1.0f};
    t.accent_text = {0.0f, 0.0f, 0.97254902f, 1.0f};
    t.surface = {0.0f, 0.0f, 0.93333334f, 1.0f};
    t.muted = {0.0f, 0.0f, 0.35294119f, 1.0f};
    t.hover = {0.0f, 0.0f, 0.90196079f, 1.0f};
    t.border = {0.0f, 0.0f, 0.0f, 0.10980392f};
    t.border_strong = {0.0f, 0.0f, 0.0f, 0.16078432f};
    t.cyan = {0.51999998f, 0.87209302f, 0.33725491f, 1.0f};
    t.blue = {0.60247749f, 0.71844661f, 0.40392157f, 1.0f};
    t.green = {0.40300548f, 1.0f, 0.23921569f, 1.0f};
    t.amber = {0.099156119f, 0.88764048f, 0.34901962f, 1.0f};
    t.orange = {0.06052142f, 0.85645932f, 0.40980393f, 1.0f};
    t.rose = {0.969697f, 0.58367348f, 0.48039216f, 1.0f};
    t.violet = {0.72549015f, 0.55284554f, 0.51764709f, 1.0f};
    t.graphite = {0.0f, 0.0f, 0.35294119f, 1.0f};
    t.is_dark = false;
    return t;
}

Hsla Theme::pane_color(PaneColor color) const {
    switch (color) {
        case PaneColor::Cyan: return cyan;
        case PaneColor::Blue: return blue;
        case PaneColor::Green: return green;
        case PaneColor::Amber: return amber;
        case PaneColor::Orange: return orange;
        case PaneColor::Rose: return rose;
        case PaneColor::Violet: return violet;
        case PaneColor::Graphite: return graphite;
    }
    // Reached only by a value outside the enum, which falls back to graphite.
    return graphite;
}

Theme choose_theme(ThemeMode mode, bool system_is_light) {
    switch (mode) {
        case ThemeMode::Light: return Theme::light();
        case ThemeMode::Dark: return Theme::dark();
        case ThemeMode::System: break;
    }
    // System mode, and any value outside the enum, follow system_is_light.
    return system_is_light ? Theme::light() : Theme::dark();
}

Hsla mix_colors(Hsla a, Hsla b, float t) {
    auto clamp01 = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };  // NaN gives 0
    // Hue is a fraction of a turn: a full turn (1.0) is red, the same as 0, exactly.
    auto wrap = [](Hsla c) {
        // Subtracting floor maps a hue of 1.0 to 0 and a hue of -0.25 to 0.75. An infinite or NaN
        // hue is left as is.
        if (std::isfinite(c.h)) c.h -= std::floor(c.h);
        return c;
    };
    const RgbF x = hsla_to_rgb(wrap(a)), y = hsla_to_rgb(wrap(b));
    const RgbF ca{clamp01(x.r), clamp01(x.g), clamp01(x.b)};
    const RgbF cb{clamp01(y.r), clamp01(y.g), clamp01(y.b)};
    // t is not clamped, so t = 2 extrapolates past b and a channel can leave 0..1 before it is
    // converted back.
    const RgbF m{ca.r + (cb.r - ca.r) * t, ca.g + (cb.g - ca.g) * t, ca.b + (cb.b - ca.b) * t};
    Hsla out = rgb_to_hsla(m);
    out.a = 1.0f;
    return out;
}

}  // namespace korvix
