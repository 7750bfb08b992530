// The window title: the active workspace's name with its active terminal's title, cleaned.
#include <gtest/gtest.h>

#include "state_fakes.h"
#include "viewmodel/window_title.h"

namespace korvix::testing {
namespace {

TEST(WindowTitle, ShellTitlesAreCleaned) {
    struct Case {
        std::string in, want;
    };
    const std::string long_title(300, 'x');
    const std::vector<Case> cases = {
        {"", ""},
        {"   \t ", ""},
        {"  vim  ", "vim"},
        {"a\x1b]0;b\x07"
         "c",
         "a]0;bc"},                               // an escape sequence loses its controls
        {"one\ntwo\r\nthree", "one two  three"},  // line breaks separate words
        {"x\xC2\x9By", "xy"},                     // a C1 control
        {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},
        {"bad\xFF"
         "byte",
         "bad\xEF\xBF\xBD"
         "byte"},  // invalid UTF-8 replaced
        {long_title, std::string(kTerminalTitleChars, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_terminal_title(c.in), c.want) << c.in;
}

TEST(WindowTitle, NameAndShellTitle) {
    struct Case {
        std::string name, shell, want;
    };
    const std::vector<Case> cases = {
        {"Work", "", "Work"},
        {"Work", " \u3000\t", "Work"},  // only white space: the name alone
        {"Work", "  vim  ", "Work \u00B7 vim"},
        {"A [*] b", "x", "A [*] b \u00B7 x"},  // the name exactly as typed
        {"  spaced  ", "", "  spaced  "},
    };
    for (const Case& c : cases) EXPECT_EQ(compose_window_title(c.name, c.shell), c.want) << c.shell;
}

TEST(WindowTitle, FromTheState) {
    Harness h;
    StoreData d = store_with({workspace("wA", {pane("a1"), pane("a2")}), workspace("wE", {})});
    h.make(std::move(d));
    // The fake shells set no title: the workspace's name alone.
    EXPECT_EQ(window_title(*h.state, "main"), "WS wA");
    h.state->set_current_window("main");
    h.state->select_workspace("wE");
    EXPECT_EQ(window_title(*h.state, "main"), "WS wE");
    EXPECT_EQ(window_title(*h.state, "w4"), "korvix");
}

}  // namespace
}  // namespace korvix::testing
