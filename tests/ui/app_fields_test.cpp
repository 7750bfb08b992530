// A text field the user is typing in when the program ends or the field goes away: every way of
// ending applies what it holds as leaving it would, and a field that goes out of sight gives the
// keyboard to the window's active terminal.
#include "app_keys_fixture.h"

namespace korvix::uitest {
namespace {

class FieldsTest : public KeyboardProgramTest {
protected:
    // The platform's end of the program, as Qt runs it after quit(): every main window still open
    // gets its close event, then the application's end runs the quit hook.
    void quit_round() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MainWindow*>(w) && w->isVisible()) w->close();
        program->run_quit_hook();
    }
};

// Each field, typed into and left focused, then each way the program or its window ends: the last
// save holds what the field held.
TEST_F(FieldsTest, EveryWayOfEndingAppliesTheFocusedField) {
    struct Field {
        const char* name;
        // Opens the field in the window, types into it and leaves it focused.
        std::function<void(const std::string& window)> type;
        std::function<void(const StoreData&, const Workspace& ws)> check;
    };
    const std::vector<Field> fields = {
        {"workspace rename",
         [&](const std::string& id) {
             double_click(find_element(window(id)->root(), "ws:0"));
             ASSERT_NE(focused_field(window(id)), nullptr);
             press(Qt::Key_End, Qt::NoModifier);
             type("R");
         },
         [](const StoreData& saved, const Workspace& ws) {
             bool found = false;
             for (const Workspace& w : saved.workspaces->workspaces) {
                 if (w.id != ws.id) continue;
                 found = true;
                 EXPECT_EQ(w.name, ws.name + "R");
             }
             EXPECT_TRUE(found);
         }},
        {"start folder",
         [&](const std::string& id) {
             state().set_current_window(id);
             state().toggle_settings_page();
             state().set_settings_section(SettingsSection::Terminal);
             settle();
             auto* field = qobject_cast<TextInput*>(find_element(window(id)->root(), "setting-input:start_directory"));
             ASSERT_NE(field, nullptr);
             QTest::mouseClick(window(id)->windowHandle(), Qt::LeftButton, {}, field->mapTo(window(id), QPoint(8, 8)));
             settle();
             ASSERT_EQ(focused_field(window(id)), field);
             type("/var");
         },
         [](const StoreData& saved, const Workspace&) { EXPECT_EQ(saved.settings.terminal.startDirectory, "/var"); }},
        {"pane editor",
         [&](const std::string& id) {
             state().set_current_window(id);
             state().open_editor(EditTarget::pane(*state().active_workspace(id)->activePaneId));
             settle();
             ASSERT_NE(focused_field(window(id)), nullptr);
             type("Build");
             press(Qt::Key_Tab, Qt::NoModifier);
             type("todo");
             ASSERT_EQ(focused_field(window(id))->objectName(), "pane-note-input");
         },
         [](const StoreData& saved, const Workspace& ws) {
             for (const Workspace& w : saved.workspaces->workspaces)
                 for (const Pane& p : w.panes)
                     if (p.id == *ws.activePaneId) {
                         EXPECT_EQ(p.name, "Build");
                         EXPECT_EQ(p.note, "todo");
                         return;
                     }
             ADD_FAILURE() << "no pane " << *ws.activePaneId;
         }},
    };
    struct Way {
        const char* name;
        bool second_window;  // the field is in a second window, which closes
        std::function<void()> end;
    };
    const std::vector<Way> ways = {
        {"the menu's Quit", false,
         [&] {
             choose_menu_item("korvix", Action::Quit);
             ASSERT_EQ(quit_requests, 1);
             quit_round();
         }},
        {"Ctrl+Shift+Q", false,
         [&] {
             press(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_EQ(quit_requests, 1);
             quit_round();
         }},
        {"closing the last window", false,
         [&] {
             main()->close();
             ASSERT_EQ(quit_requests, 1);
             quit_round();
         }},
        {"an end signal", false,
         [&] {
             program->quit_from_outside();
             ASSERT_EQ(quit_requests, 1);
             quit_round();
         }},
        {"an end signal while another program has the keyboard", false,
         [&] {
             // Qt reports no loss of focus in a window that is not active.
             QWidget other;
             other.show();
             activate(&other);
             ASSERT_FALSE(main()->isActiveWindow());
             program->quit_from_outside();
             ASSERT_EQ(quit_requests, 1);
             quit_round();
         }},
        {"an end that skips the close round", false, [&] { program->run_quit_hook(); }},
        {"closing one window of several", true,
         [&] {
             window("w2")->close();
             settle();
             EXPECT_EQ(quit_requests, 0);
             main()->close();
             ASSERT_EQ(quit_requests, 1);
             quit_round();
         }},
    };
    for (const Field& field : fields) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(field.name) + ", " + way.name);
            restart();
            if (HasFatalFailure()) return;
            std::string id = "main";
            if (way.second_window) {
                program->dispatch(Action::NewWindow, "main");
                id = "w2";
                ASSERT_NE(window(id), nullptr);
                window(id)->resize(1280, 800);
                activate(window(id));
                settle();
            }
            const Workspace ws = *state().active_workspace(id);
            field.type(id);
            if (HasFatalFailure()) return;
            way.end();
            if (HasFatalFailure()) return;
            ASSERT_TRUE(state().is_shut_down());
            const StoreData saved = read_store();
            ASSERT_TRUE(saved.workspaces);
            field.check(saved, ws);
        }
    }
}

// A field that goes out of sight or away while it has the keyboard, without the user choosing
// another place: what was typed counts as left, and the keyboard goes to the window's active
// terminal (Terminal 2 here), not to whichever terminal comes next in Qt's focus chain.
TEST_F(FieldsTest, AFieldThatGoesAwayGivesTheKeyboardToTheActiveTerminal) {
    struct Case {
        const char* name;
        std::function<void()> open_and_type;
        std::function<void()> take_away;
        std::string active_after;
        std::function<void()> check;
    };
    auto rename = [&] {
        double_click(find_element(main()->root(), "ws:0"));
        ASSERT_NE(focused_field(main()), nullptr);
        type("C");
    };
    auto renamed = [&] { EXPECT_EQ(state().active_workspace("main")->name, "C"); };
    const std::vector<Case> cases = {
        {"the sidebar hidden during a rename by Ctrl+Shift+B", rename,
         [&] { press(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier); }, "pa2", renamed},
        {"the sidebar hidden during a rename from the View menu", rename,
         [&] { choose_menu_item("View", Action::ToggleSidebar); }, "pa2", renamed},
        {"the settings page closed by Ctrl+Shift+, in the start folder",
         [&] {
             ASSERT_NE(click_setting_field("start_directory"), nullptr);
             type("/var");
         },
         [&] { press(Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier); }, "pa2",
         [&] { EXPECT_EQ(state().settings().terminal.startDirectory, "/var"); }},
        {"the pane editor closed with its terminal by Ctrl+Shift+W",
         [&] {
             state().set_current_window("main");
             state().open_editor(EditTarget::pane("pa2"));
             settle();
             ASSERT_NE(focused_field(main()), nullptr);
             type("N");
         },
         [&] { press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier); }, "pa1",
         [&] { EXPECT_EQ(find_element(main()->root(), "pane-name-input"), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        activate(main());
        c.open_and_type();
        if (HasFatalFailure()) return;
        c.take_away();
        if (HasFatalFailure()) return;
        c.check();
        EXPECT_EQ(state().active_workspace("main")->activePaneId, c.active_after);
        EXPECT_EQ(main()->focusWidget(), view_of(c.active_after));
        type("ls");
        EXPECT_EQ(sent, "ls");
        EXPECT_EQ(sent_to[c.active_after], "ls");
        EXPECT_EQ(state().active_workspace("main")->activePaneId, c.active_after);
    }
}

// A shell that ends in another pane while the user types in a text field that stays: the field
// keeps the keyboard, applies nothing early and takes the keys that follow, Enter and Escape
// included; no terminal gets any of them. The field of the closing pane's own editor goes with it,
// and the keyboard then goes to the active terminal (Terminal 2 here).
TEST_F(FieldsTest, AShellEndingElsewhereLeavesTheKeyboardInTheField) {
    struct Case {
        const char* name;
        std::function<void()> open;           // opens the field in "main", focused, and types "build" into it
        std::function<std::string()> ending;  // the pane whose shell ends
        bool keeps;
        std::function<void()> finish;  // the keys that end the field
        std::function<void()> check;   // what was applied in the end
        std::string keyboard_after;    // the terminal that has the keyboard then, if any
    };
    const auto renamed_to = [&](const std::string& name) {
        return [&, name] { EXPECT_EQ(state().active_workspace("main")->name, name); };
    };
    const auto pane_named = [&](const std::string& id, const std::string& name, const std::string& note) {
        return [&, id, name, note] {
            const Pane* p = state().pane_mut(id);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->name, name);
            EXPECT_EQ(p->note, note);
        };
    };
    const auto rename = [&] {
        double_click(find_element(main()->root(), "ws:0"));
        type("build");
    };
    const auto edit_title = [&](const char* title) {
        return [&, title] {
            click(find_element(main()->root(), title));
            type("build");
        };
    };
    const auto pane = [](const char* id) { return [id] { return std::string(id); }; };
    std::string other;  // the terminal of a second window
    const std::vector<Case> cases = {
        {"the rename field, ended by Enter", rename, pane("pa1"), true, [&] { press(Qt::Key_Return, Qt::NoModifier); },
         renamed_to("build-server"), "pa2"},
        {"the rename field, ended by Escape", rename, pane("pa1"), true, [&] { press(Qt::Key_Escape, Qt::NoModifier); },
         renamed_to("Alpha"), "pa2"},
        {"the pane editor's name field", edit_title("pane-title:1"), pane("pa1"), true,
         [&] { press(Qt::Key_Escape, Qt::NoModifier); }, pane_named("pa2", "build-server", ""), "pa2"},
        {"the pane editor's note field",
         [&] {
             click(find_element(main()->root(), "pane-title:1"));
             press(Qt::Key_Tab, Qt::NoModifier);
             type("build");
         },
         pane("pa1"), true, [&] { press(Qt::Key_Return, Qt::ControlModifier); }, pane_named("pa2", "", "build-server"),
         "pa2"},
        {"a settings field, the shell in another window",
         [&] {
             program->dispatch(Action::NewWindow, "main");
             ASSERT_NE(window("w2"), nullptr);
             window("w2")->resize(900, 600);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(window("w2")));
             other = *state().active_workspace("w2")->activePaneId;
             activate(main());
             ASSERT_NE(click_setting_field("start_directory"), nullptr);
             type("build");
         },
         [&] { return other; }, true, [&] { press(Qt::Key_Return, Qt::NoModifier); },
         [&] { EXPECT_EQ(state().settings().terminal.startDirectory, "build-server"); }, ""},
        {"the editor of the pane that closes", edit_title("pane-title:0"), pane("pa1"), false, [] {}, [] {}, "pa2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        activate(main());
        c.open();
        if (HasFatalFailure()) return;
        TextInput* field = focused_field(main());
        ASSERT_NE(field, nullptr);
        const std::string name_before = state().active_workspace("main")->name;
        const std::string folder_before = state().settings().terminal.startDirectory;
        end_shell(c.ending());
        if (HasFatalFailure()) return;
        type("-server");
        if (c.keeps) {
            ASSERT_EQ(focused_field(main()), field);
            EXPECT_EQ(field->text(), "build-server");
            // Nothing was applied on the way.
            EXPECT_EQ(state().active_workspace("main")->name, name_before);
            EXPECT_EQ(state().settings().terminal.startDirectory, folder_before);
            c.finish();
            EXPECT_EQ(sent, "");
        } else {
            EXPECT_EQ(sent_to["pa2"], "-server");
        }
        c.check();
        sent.clear();
        sent_to.clear();
        type("ls");
        if (c.keyboard_after.empty()) {
            EXPECT_EQ(sent, "");
        } else {
            EXPECT_EQ(main()->focusWidget(), view_of(c.keyboard_after));
            EXPECT_EQ(sent_to[c.keyboard_after], "ls");
            EXPECT_EQ(sent, "ls");
        }
        EXPECT_EQ(state().active_workspace("main")->activePaneId, "pa2");
    }
}

}  // namespace
}  // namespace korvix::uitest
