// The terminal configuration and the child environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/child_environment.h"
#include "session/terminal_config.h"

namespace korvix::session {
namespace {

TEST(TerminalConfig, DefaultsFollowTheSettings) {
    TerminalPalette palette;
    palette.ansi[1] = {205, 49, 49};
    palette.foreground = {204, 204, 204};
    TerminalConfig c = terminal_config_from_settings(TerminalSettings{}, palette);
    EXPECT_EQ(c.font_family, "Geist Mono");
    EXPECT_EQ(c.columns, 80u);
    EXPECT_EQ(c.rows, 24u);
    EXPECT_EQ(c.scrollback, 10000u);
    EXPECT_EQ(c.margins, (Margins{8, 8, 8, 8}));
    EXPECT_EQ(c.colors, palette);
    EXPECT_DOUBLE_EQ(c.font_size, 13.0);
    EXPECT_DOUBLE_EQ(c.line_height, 1.25);
    EXPECT_FALSE(c.cursor_blinking);
    EXPECT_EQ(c.cursor_style, CursorStyle::Block);
}

TEST(TerminalConfig, FontAndCursorChoices) {
    struct Case {
        FontChoice font;
        std::string custom;
        std::string family;
    };
    // The platform's own monospace family: fontconfig's alias on Linux.
#ifdef _WIN32
    const std::string system_family = "Consolas";
#else
    const std::string system_family = "monospace";
#endif
    const std::vector<Case> fonts = {
        {FontChoice::System, "Fira", system_family},
        {FontChoice::Custom, "  Fira Code \t", "Fira Code"},
        {FontChoice::Custom, " \t ", system_family},
        {FontChoice::Custom, "No Such Font", "No Such Font"},
    };
    for (const auto& f : fonts) {
        TerminalSettings s;
        s.font = f.font;
        s.customFontFamily = f.custom;
        EXPECT_EQ(terminal_config_from_settings(s, {}).font_family, f.family) << f.custom;
    }
    for (CursorStyle style : {CursorStyle::Bar, CursorStyle::Block, CursorStyle::Underline}) {
        TerminalSettings s;
        s.cursorStyle = style;
        s.cursorBlink = true;
        s.scrollback = 200000;
        s.fontSize = 17.5;
        s.optionAsMeta = true;
        s.copyOnSelect = true;
        auto c = terminal_config_from_settings(s, {});
        EXPECT_EQ(c.cursor_style, style);
        EXPECT_TRUE(c.cursor_blinking);
        EXPECT_EQ(c.scrollback, 200000u);
        EXPECT_DOUBLE_EQ(c.font_size, 17.5);
        EXPECT_TRUE(c.option_as_meta);
        EXPECT_TRUE(c.copy_on_select);
    }
}

TEST(EnvironmentFilter, NamesAndPrefixesCompareWithCase) {
    for (const char* name : {"INIT_CWD", "CLAUDECODE", "CLAUDE_PID", "CLAUDE_EFFORT", "CLAUDE_CODE_EXECPATH",
                             "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_CODE_CHILD_SESSION", "npm_config_cache", "npm_",
                             "ELECTRON_RUN_AS_NODE", "ELECTRON_", "CLAUDE_CODE_SESSION_ID", "CLAUDE_CODE_MESSAGING_X"})
        EXPECT_TRUE(is_filtered_variable(name)) << name;
    for (const char* name : {"NPM_CONFIG_CACHE", "init_cwd", "INIT_CWD2", "CLAUDE", "CLAUDE_CODE",
                             "CLAUDE_CODE_SESSION", "ELECTRON", "npm", "PATH", "Npm_x", ""})
        EXPECT_FALSE(is_filtered_variable(name)) << name;
}

struct EnvFixture : ::testing::Test {
    platform::CommandSpec run(const std::vector<std::string>& env, bool en_us_exists = true) {
        platform::CommandSpec cmd;
        cmd.set_env("PROMPT", "$E]9;9;$P$E\\$P$G");  // set before, untouched
        add_child_environment(cmd, env, "1.2.3", [&](const std::string& name) {
            asked = name;
            return en_us_exists;
        });
        return cmd;
    }
    std::string asked;
};

TEST_F(EnvFixture, RemovesFilteredAndSizeVariablesAndSetsTerminalNames) {
    auto cmd = run({"PATH=/bin", "npm_config_cache=/x", "NPM_CONFIG_CACHE=/y", "ELECTRON_RUN_AS_NODE=1", "CLAUDECODE=1",
                    "TERM=dumb", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(cmd.env_remove,
              (std::vector<std::string>{"npm_config_cache", "ELECTRON_RUN_AS_NODE", "CLAUDECODE", "LINES", "COLUMNS"}));
    EXPECT_EQ(cmd.env_set, (std::vector<std::pair<std::string, std::string>>{{"PROMPT", "$E]9;9;$P$E\\$P$G"},
                                                                             {"TERM", "xterm-256color"},
                                                                             {"COLORTERM", "truecolor"},
                                                                             {"TERM_PROGRAM", "korvix"},
                                                                             {"TERM_PROGRAM_VERSION", "1.2.3"}}));
}

TEST_F(EnvFixture, LangIsSetOnlyWithoutLangAndLcAll) {
    auto value_of = [](const platform::CommandSpec& c, const std::string& name) -> std::string {
        for (const auto& kv : c.env_set) {
            if (kv.first == name) return kv.second;
        }
        return "<unset>";
    };
    EXPECT_EQ(value_of(run({"PATH=/bin"}), "LANG"), "en_US.UTF-8");
    EXPECT_EQ(asked, "en_US.UTF-8");
    EXPECT_EQ(value_of(run({"PATH=/bin"}, false), "LANG"), "C.UTF-8");
    EXPECT_EQ(value_of(run({"LC_ALL=C"}), "LANG"), "<unset>");
    EXPECT_EQ(value_of(run({"LANG="}), "LANG"), "<unset>");  // present but empty counts as present
    EXPECT_EQ(value_of(run({"LC_CTYPE=C.UTF-8", "lang=x"}), "LANG"), "en_US.UTF-8");
}

}  // namespace
}  // namespace korvix::session
