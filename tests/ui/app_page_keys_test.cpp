// While a window shows its settings page, no terminal of that window takes the keyboard: typed keys
// never reach a shell the user cannot see. The terminal that is due takes it once the page closes.
#include "app_keys_fixture.h"

namespace korvix::uitest {
namespace {

class PageKeysTest : public KeyboardProgramTest {};

// Each step that asks for a terminal while the page is shown (a new one, the active one closed, a
// shell that ends behind the page) or none, with the keyboard on the page or in one of its fields,
// then each way of closing the page. Keys typed meanwhile reach no terminal, the page stays, and once
// it closes the due terminal has the keyboard and the next keys.
TEST_F(PageKeysTest, NoTerminalTakesTheKeyboardBehindTheSettingsPage) {
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    struct Step {
        const char* name;
        std::function<void()> run;
        bool new_terminal;  // the due terminal is the one the step added
        const char* due;    // otherwise this one
    };
    const std::vector<Step> steps = {
        {"no step", [] {}, false, "pa2"},
        {"Ctrl+Shift+T", [&] { press(Qt::Key_T, cs); }, true, ""},
        {"Ctrl+Shift+W", [&] { press(Qt::Key_W, cs); }, false, "pa1"},
        // A terminal out of sight notices its end once it is shown again.
        {"the active terminal's shell ending", [&] { end_console("pa2"); }, false, "pa1"},
    };
    struct Closing {
        const char* name;
        std::function<void()> run;
        const char* chosen;  // the terminal the closing itself chose, if any
    };
    const auto click_element = [&](const char* name) {
        return [&, name] { click(find_element(main()->root(), name)); };
    };
    const std::vector<Closing> closings = {
        {"its binding", [&] { press(Qt::Key_Comma, cs); }, nullptr},
        {"the menu", [&] { choose_menu_item("korvix", Action::OpenSettings); }, nullptr},
        {"the gear", click_element("open-settings"), nullptr},
        {"the back button", click_element("settings-back"), nullptr},
        {"a workspace chosen in the sidebar", click_element("ws:0"), nullptr},
        {"a terminal chosen in the sidebar", click_element("pane-item:0"), "pa1"},
    };
    for (const Step& step : steps) {
        for (const Closing& closing : closings) {
            for (const bool in_field : {false, true}) {
                SCOPED_TRACE(std::string(step.name) + ", closed by " + closing.name +
                             (in_field ? ", typing in Start folder" : ""));
                restart();
                if (HasFatalFailure()) return;
                show_panes(false);
                if (HasFatalFailure()) return;
                TextInput* field = nullptr;
                if (in_field) {
                    field = click_setting_field("start_directory");
                    ASSERT_NE(field, nullptr);
                    type("/x");
                } else {
                    press(Qt::Key_Comma, cs);
                    ASSERT_TRUE(state().settings_open("main"));
                }
                const auto before = state().active_workspace("main")->panes;
                step.run();
                if (HasFatalFailure()) return;
                std::string due = step.due;
                if (step.new_terminal) {
                    const auto& panes = state().active_workspace("main")->panes;
                    ASSERT_EQ(panes.size(), before.size() + 1);
                    due = panes.back().id;
                }
                if (closing.chosen) due = closing.chosen;
                type("Q");
                EXPECT_EQ(sent, "");
                EXPECT_TRUE(state().settings_open("main"));
                if (field) {
                    EXPECT_EQ(focused_field(main()), field);
                }
                closing.run();
                if (HasFatalFailure()) return;
                EXPECT_FALSE(state().settings_open("main"));
                // The steps that leave Terminal 1 due end Terminal 2.
                ASSERT_TRUE(
                    wait_until([&] { return step.due != std::string("pa1") || !state().has_terminal("pa2"); }, 5000));
                settle();
                if (in_field) {
                    EXPECT_EQ(state().settings().terminal.startDirectory, "/xQ");
                }
                EXPECT_EQ(state().active_workspace("main")->activePaneId, due);
                EXPECT_EQ(main()->focusWidget(), view_of(due));
                sent.clear();
                sent_to.clear();
                type("ls");
                EXPECT_EQ(sent_to[due], "ls");
                EXPECT_EQ(sent, "ls");
            }
        }
    }
}

}  // namespace
}  // namespace korvix::uitest
