// The colour table and the conversion of emulator colours.
#include <gtest/gtest.h>

#include "terminal/colors.h"

namespace korvix {
namespace {

using vt::Color;

constexpr float eps = 1e-5f;

void expect_near(const Hsla& a, const Hsla& b) {
    EXPECT_NEAR(a.h, b.h, eps);
    EXPECT_NEAR(a.s, b.s, eps);
    EXPECT_NEAR(a.l, b.l, eps);
    EXPECT_NEAR(a.a, b.a, eps);
}

TEST(RgbToHsla, KnownColours) {
    expect_near(rgb_to_hsla(0x80, 0x80, 0x80), {0, 0, 128.0f / 255, 1});
    expect_near(rgb_to_hsla(255, 0, 0), {0, 1, 0.5f, 1});
    expect_near(rgb_to_hsla(0, 255, 0), {1.0f / 3, 1, 0.5f, 1});
    expect_near(rgb_to_hsla(0, 0, 255), {2.0f / 3, 1, 0.5f, 1});
    // Red is the maximum and green < blue: the remainder keeps its sign and 360 is added.
    expect_near(rgb_to_hsla(255, 0, 128), {(360.0f - 60.0f * (128.0f / 255)) / 360.0f, 1, 0.5f, 1});
    expect_near(rgb_to_hsla(0xFF, 0x8C, 0x1A), {0.08296943f, 1, 0.5509804f, 1});
}

TEST(ColorTable, DefaultLayout) {
    const ColorTable t = default_color_table();
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(t[i], t[256 + i]) << i;
    expect_near(t[1], rgb_to_hsla(0xCC, 0, 0));
    expect_near(t[196], rgb_to_hsla(255, 0, 0));
    expect_near(t[16 + 36 * 1 + 6 * 2 + 3], rgb_to_hsla(95, 135, 175));
    expect_near(t[232], {0, 0, 8.0f / 255, 1});
    expect_near(t[255], {0, 0, 238.0f / 255, 1});
    expect_near(t[ColorTable::foreground], {0, 0, 212.0f / 255, 1});
    expect_near(t[ColorTable::background], {0, 0, 30.0f / 255, 1});
    expect_near(t[ColorTable::cursor], {0, 0, 1, 1});
}

TEST(ResolveColor, Rules) {
    const ColorTable t = default_color_table();
    vt::DynamicColors none{};
    expect_near(resolve_color(t, Color::rgb(0x80, 0x80, 0x80), none), {0, 0, 128.0f / 255, 1});
    EXPECT_EQ(resolve_color(t, Color::indexed(196), none), t[196]);
    EXPECT_EQ(resolve_color(t, Color::named(1), none), t[257]);
    EXPECT_EQ(resolve_color(t, Color::named(256), none), t[272]);
    EXPECT_EQ(resolve_color(t, Color::named(257), none), t[273]);
    EXPECT_EQ(resolve_color(t, Color::named(258), none), t[274]);
    Hsla dim_red = resolve_color(t, Color::named(260), none);
    EXPECT_NEAR(dim_red.h, t[1].h, eps);
    EXPECT_NEAR(dim_red.s, t[1].s, eps);
    EXPECT_NEAR(dim_red.l, 0.4f * 0.7f, eps);
    EXPECT_NEAR(resolve_color(t, Color::named(267), none).l, 212.0f / 255 * 1.2f, eps);
    EXPECT_NEAR(resolve_color(t, Color::named(268), none).l, 212.0f / 255 * 0.7f, eps);
    EXPECT_EQ(resolve_color(t, Color::named(300), none), t[272]);

    ColorTable bright = t;
    bright[ColorTable::foreground].l = 0.9f;
    EXPECT_FLOAT_EQ(resolve_color(bright, Color::named(267), none).l, 1.0f);
}

TEST(ResolveColor, DynamicColoursApplyToNamedOnly) {
    const ColorTable t = default_color_table();
    vt::DynamicColors d{};
    d[1] = vt::RgbColor{0, 0, 255};
    d[260] = vt::RgbColor{0, 255, 0};
    d[257] = vt::RgbColor{255, 255, 255};
    expect_near(resolve_color(t, Color::named(1), d), rgb_to_hsla(0, 0, 255));
    EXPECT_EQ(resolve_color(t, Color::indexed(1), d), t[1]);
    // A set dynamic dim colour is painted as set, without the 0.7 factor.
    expect_near(resolve_color(t, Color::named(260), d), rgb_to_hsla(0, 255, 0));
    expect_near(resolve_color(t, Color::named(257), d), {0, 0, 1, 1});
}

}  // namespace
}  // namespace korvix
