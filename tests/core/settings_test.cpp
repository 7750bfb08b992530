#include <gtest/gtest.h>

#include <string>

#include "model/settings.h"

using namespace korvix;

TEST(SettingsNormalize, DefaultsAreAlreadyNormal) { EXPECT_EQ(Settings::normalize(Settings{}), Settings{}); }

TEST(SettingsNormalize, BringsEveryFieldIntoRange) {
    Settings s;
    s.version = 0;
    s.terminal.optionAsMeta = true;
    s.terminal.fontSize = 100;
    s.terminal.lineHeight = 0.2;
    s.terminal.scrollback = 100;
    s.terminal.shell = std::string(600, 's');
    s.terminal.startDirectory = std::string(1200, 'd');
    std::string font;
    for (int i = 0; i < 67; ++i) font += "\xe4\xb8\xad";  // 201 bytes of three-byte characters
    s.terminal.customFontFamily = font;
    s.resources.intervalMs = 1500;

    const Settings n = Settings::normalize(s);
    EXPECT_EQ(n.version, 2u);
    EXPECT_FALSE(n.terminal.optionAsMeta);
    EXPECT_EQ(n.terminal.fontSize, 32.0);
    EXPECT_EQ(n.terminal.lineHeight, 1.0);
    EXPECT_EQ(n.terminal.scrollback, 500u);
    EXPECT_EQ(n.terminal.shell.size(), 500u);
    EXPECT_EQ(n.terminal.startDirectory.size(), 1000u);
    EXPECT_EQ(n.terminal.customFontFamily, font.substr(0, 198));
    EXPECT_EQ(n.resources.intervalMs, 2000u);
}

TEST(SettingsNormalize, TableOfLimits) {
    const struct {
        double font_size, line_height;
        uint32_t scrollback, interval;
        double want_font, want_line;
        uint32_t want_scrollback, want_interval;
    } cases[] = {
        {8.9, 2.5, 300000, 3000, 9.0, 2.0, 200000, 2000},
        {9.0, 1.0, 500, 1000, 9.0, 1.0, 500, 1000},
        {32.0, 2.0, 200000, 5000, 32.0, 2.0, 200000, 5000},
        {13.5, 1.0499999999999998, 10001, 0, 13.5, 1.0499999999999998, 10001, 2000},
    };
    for (const auto& c : cases) {
        Settings s;
        s.terminal.fontSize = c.font_size;
        s.terminal.lineHeight = c.line_height;
        s.terminal.scrollback = c.scrollback;
        s.resources.intervalMs = c.interval;
        const Settings n = Settings::normalize(s);
        EXPECT_EQ(n.terminal.fontSize, c.want_font);
        EXPECT_EQ(n.terminal.lineHeight, c.want_line);
        EXPECT_EQ(n.terminal.scrollback, c.want_scrollback);
        EXPECT_EQ(n.resources.intervalMs, c.want_interval);
    }
}

TEST(SettingsNormalize, VersionTwoKeepsOptionAsMeta) {
    Settings s;
    s.version = 2;
    s.terminal.optionAsMeta = true;
    EXPECT_TRUE(Settings::normalize(s).terminal.optionAsMeta);
}

TEST(SettingsNormalize, CutTextsStayValidUtf8) {
    Settings s;
    s.terminal.shell = std::string(499, 'a') + "\xc3\xa9";  // the two-byte character straddles the limit
    s.terminal.startDirectory = "/tmp/\xff";
    const Settings n = Settings::normalize(s);
    EXPECT_EQ(n.terminal.shell, std::string(499, 'a'));
    EXPECT_EQ(n.terminal.startDirectory, "/tmp/\xEF\xBF\xBD");
}
