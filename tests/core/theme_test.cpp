#include "theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvix {
namespace {

// Hue is compared around the circle: 0.9999999 and 0 are the same red.
void expect_near(const Hsla& got, const Hsla& want, float tol = 2e-6f) {
    const float dh = std::fabs(got.h - want.h);
    EXPECT_LE(std::fmin(dh, 1.0f - dh), tol) << "hue " << got.h << " vs " << want.h;
    EXPECT_NEAR(got.s, want.s, tol);
    EXPECT_NEAR(got.l, want.l, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

// The palette's colours as RGB(A) hex, which the HSLA values must reproduce through the shared
// conversion; 0 in alpha means opaque.
struct Slot {
    const char* name;
    Hsla Theme::*field;
    uint32_t dark_rgb, dark_alpha, light_rgb, light_alpha;
};

const std::vector<Slot>& slots() {
    static const std::vector<Slot> s = {
        {"background", &Theme::background, 0x141414, 0, 0xF8F8F8, 0},
        {"text", &Theme::text, 0xF0F0F0, 0, 0x161616, 0},
        {"sidebar", &Theme::sidebar, 0x0D0D0D, 0, 0xF0F0F0, 0},
        {"accent", &Theme::accent, 0x52E5F1, 0, 0x1D56B1, 0},
        {"accent_text", &Theme::accent_text, 0x0D0D0D, 0, 0xF8F8F8, 0},
        {"surface", &Theme::surface, 0x1F1F1F, 0, 0xEEEEEE, 0},
        {"muted", &Theme::muted, 0x9A9A9A, 0, 0x5A5A5A, 0},
        {"hover", &Theme::hover, 0x262626, 0, 0xE6E6E6, 0},
        {"border", &Theme::border, 0xFFFFFF, 0x17, 0x000000, 0x1C},
        {"border_strong", &Theme::border_strong, 0xFFFFFF, 0x24, 0x000000, 0x29},
        {"cyan", &Theme::cyan, 0x52E5F1, 0, 0x0B8FA1, 0},
        {"blue", &Theme::blue, 0x5B93F0, 0, 0x1D56B1, 0},
        {"green", &Theme::green, 0x00C853, 0, 0x007A33, 0},
        {"amber", &Theme::amber, 0xF2B84B, 0, 0xA8680A, 0},
        {"orange", &Theme::orange, 0xF98A47, 0, 0xC2500F, 0},
        {"rose", &Theme::rose, 0xF2677C, 0, 0xC2334D, 0},
        {"violet", &Theme::violet, 0xA98BF5, 0, 0x7040C8, 0},
        {"graphite", &Theme::graphite, 0x9A9A9A, 0, 0x5A5A5A, 0},
    };
    return s;
}

Hsla from_hex(uint32_t rgb, uint32_t alpha) {
    Hsla c = rgb_hex(rgb);
    if (alpha) c.a = static_cast<float>(alpha) / 255.0f;
    return c;
}

TEST(ThemePalettes, EveryColourMatchesItsRgbValue) {
    const Theme dark = Theme::dark(), light = Theme::light();
    EXPECT_TRUE(dark.is_dark);
    EXPECT_FALSE(light.is_dark);
    ASSERT_EQ(slots().size(), 18u);
    for (const Slot& s : slots()) {
        SCOPED_TRACE(s.name);
        expect_near(dark.*(s.field), from_hex(s.dark_rgb, s.dark_alpha), 1e-5f);
        expect_near(light.*(s.field), from_hex(s.light_rgb, s.light_alpha), 1e-5f);
    }
}

TEST(ThemePalettes, ExactKeyEntries) {
    const Theme dark = Theme::dark(), light = Theme::light();
    EXPECT_EQ(dark.background, (Hsla{0.0f, 0.0f, 0.078431375f, 1.0f}));
    EXPECT_EQ(dark.accent, (Hsla{0.51257861f, 0.85026741f, 0.63333333f, 1.0f}));
    EXPECT_EQ(dark.border, (Hsla{0.0f, 0.0f, 1.0f, 0.090196081f}));
    EXPECT_EQ(light.text, (Hsla{0.0f, 0.0f, 0.086274512f, 1.0f}));
    EXPECT_EQ(light.border_strong, (Hsla{0.0f, 0.0f, 0.0f, 0.16078432f}));
    EXPECT_EQ(light.rose, (Hsla{0.969697f, 0.58367348f, 0.48039216f, 1.0f}));
}

TEST(ThemePalettes, SharedValuesStaySeparateFields) {
    const Theme dark = Theme::dark(), light = Theme::light();
    EXPECT_EQ(dark.accent, dark.cyan);
    EXPECT_EQ(dark.accent_text, dark.sidebar);
    EXPECT_EQ(dark.graphite, dark.muted);
    EXPECT_EQ(light.accent, light.blue);
    EXPECT_EQ(light.accent_text, light.background);
    EXPECT_EQ(light.graphite, light.muted);
    // Sharing a value is a property of the palette, not an alias: the light accent is not cyan.
    EXPECT_NE(light.accent, light.cyan);
    EXPECT_NE(dark.accent_text, dark.background);
}

TEST(ThemePalettes, PaneColoursAreTheLastEightSlots) {
    for (const Theme& t : {Theme::dark(), Theme::light()}) {
        const Hsla* slots10 = &t.cyan;
        for (int c = 0; c < kPaneColorCount; ++c) {
            EXPECT_EQ(t.pane_color(static_cast<PaneColor>(c)), slots10[c]) << c;
        }
    }
    EXPECT_EQ(Theme::light().pane_color(PaneColor::Rose), Theme::light().rose);
}

TEST(ThemeChoice, ModeAndSystemAppearance) {
    struct Case {
        ThemeMode mode;
        bool system_light;
        bool dark;
    };
    const Case cases[] = {
        {ThemeMode::Light, false, false}, {ThemeMode::Light, true, false},  {ThemeMode::Dark, true, true},
        {ThemeMode::Dark, false, true},   {ThemeMode::System, true, false}, {ThemeMode::System, false, true},
    };
    for (const Case& c : cases) {
        const Theme t = choose_theme(c.mode, c.system_light);
        EXPECT_EQ(t, c.dark ? Theme::dark() : Theme::light())
            << static_cast<int>(c.mode) << " light system " << c.system_light;
    }
}

TEST(MixColors, EndsGiveBackTheInputsOpaque) {
    const Theme dark = Theme::dark();
    const Hsla a = dark.rose, b = dark.border;  // b is translucent
    expect_near(mix_colors(a, b, 0.0f), a, 1e-5f);
    const Hsla at_b = mix_colors(a, b, 1.0f);
    EXPECT_NEAR(at_b.l, 1.0f, 1e-6f);
    EXPECT_EQ(at_b.s, 0.0f);
    EXPECT_EQ(at_b.h, 0.0f);
    EXPECT_EQ(at_b.a, 1.0f);
    expect_near(mix_colors(dark.violet, dark.amber, 1.0f), dark.amber, 1e-5f);
}

TEST(MixColors, GreysStayGrey) {
    const Hsla white{0, 0, 1, 1}, black{0, 0, 0, 1};
    const Hsla mid = mix_colors(white, black, 0.5f);
    EXPECT_EQ(mid, (Hsla{0.0f, 0.0f, 0.5f, 1.0f}));
    // Greys with odd hues keep hue 0: saturation 0 means the hue is meaningless.
    const Hsla g = mix_colors({0.3f, 0.0f, 0.2f, 0.4f}, {0.8f, 0.0f, 0.9f, 1.0f}, 0.25f);
    EXPECT_EQ(g.h, 0.0f);
    EXPECT_EQ(g.s, 0.0f);
    EXPECT_NEAR(g.l, 0.375f, 1e-6f);
    EXPECT_EQ(g.a, 1.0f);
}

TEST(MixColors, CardBackgroundOfBothThemes) {
    const Theme dark = Theme::dark(), light = Theme::light();
    const Hsla d = mix_colors(dark.background, dark.text, 0.07f);
    EXPECT_NEAR(d.l, 0.078431375f + (0.94117647f - 0.078431375f) * 0.07f, 1e-6f);
    EXPECT_EQ(d.s, 0.0f);
    const Hsla l = mix_colors(light.background, light.text, 0.07f);
    EXPECT_NEAR(l.l, 0.97254902f + (0.086274512f - 0.97254902f) * 0.07f, 1e-6f);
    EXPECT_EQ(l.a, 1.0f);
}

TEST(MixColors, HueOneIsHueZeroAndChannelsBlendLinearly) {
    const Hsla red0{0.0f, 1.0f, 0.5f, 1.0f}, red1{1.0f, 1.0f, 0.5f, 1.0f};
    expect_near(mix_colors(red1, red1, 0.0f), red0, 1e-6f);
    EXPECT_EQ(mix_colors(red1, red1, 0.0f), mix_colors(red0, red0, 0.0f));
    // Red to blue at 0.5 is (0.5, 0, 0.5): magenta at lightness 0.25.
    const Hsla m = mix_colors(red0, {2.0f / 3.0f, 1.0f, 0.5f, 1.0f}, 0.5f);
    EXPECT_NEAR(m.h, 5.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(m.s, 1.0f, 1e-6f);
    EXPECT_NEAR(m.l, 0.25f, 1e-6f);
    // t beyond 0..1 is not clamped; the channel clamp happens only on the way in.
    const Hsla over = mix_colors({0, 0, 0.2f, 1}, {0, 0, 0.4f, 1}, 2.0f);
    EXPECT_NEAR(over.l, 0.6f, 1e-6f);
}

TEST(MixColors, NotANumberInputsDoNotLeakOut) {
    const Hsla nan_hue{std::nanf(""), 1.0f, 0.5f, 1.0f};
    const Hsla out = mix_colors(nan_hue, {0, 0, 0, 1}, 0.5f);
    EXPECT_FALSE(std::isnan(out.h));
    EXPECT_FALSE(std::isnan(out.s));
    EXPECT_FALSE(std::isnan(out.l));
}

}  // namespace
}  // namespace korvix
