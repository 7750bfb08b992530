// The text fields a window's root owns besides the rename field: the pane editor's name and note,
// and the settings page's three texts, with what their events do.
#include "app_test_util.h"
#include "ui/kit/text_input.h"
#include "ui/root.h"

namespace korvix::uitest {
namespace {

class RootEditors : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Pane named = pane("p2");
        named.name = "db";
        named.note = "psql";
        write_workspaces({workspace("wa", "Alpha", "main", {pane("p1"), named, pane("p3")}),
                          workspace("wb", "Beta", "w2", {pane("q1")})});
        start();
        ASSERT_TRUE(window("main") && window("w2"));
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Root* root(const std::string& id = "main") { return window(id)->root(); }
    void open_pane_editor(const std::string& pane, const std::string& win = "main") {
        state().set_current_window(win);
        state().open_editor(EditTarget::pane(pane));
        settle();
    }
};

TEST_F(RootEditors, PaneEditorFieldsFollowTheEditorAndItsWindow) {
    open_pane_editor("p3");
    const auto& editor = root()->pane_editor();
    ASSERT_TRUE(editor && editor->name && editor->note);
    EXPECT_EQ(editor->pane_id, "p3");
    EXPECT_EQ(editor->name->text(), "");
    EXPECT_EQ(editor->name->placeholder(), "Terminal 3");
    EXPECT_FALSE(editor->name->multi_line());
    EXPECT_TRUE(editor->note->multi_line());
    EXPECT_EQ(editor->note->rows(), 4);
    EXPECT_FALSE(root("w2")->pane_editor());

    // Another pane: new fields with its texts.
    QPointer<TextInput> old = editor->name;
    open_pane_editor("p2");
    ASSERT_TRUE(root()->pane_editor());
    EXPECT_EQ(root()->pane_editor()->name->text(), "db");
    EXPECT_EQ(root()->pane_editor()->note->text(), "psql");
    EXPECT_TRUE(old.isNull());
    // Closed: the fields go.
    state().close_editor(false);
    settle();
    EXPECT_FALSE(root()->pane_editor());
}

TEST_F(RootEditors, PaneEditorEventsEditNameAndNoteAndClose) {
    open_pane_editor("p2");
    TextInput* name = root()->pane_editor()->name;
    TextInput* note = root()->pane_editor()->note;
    // The name's text is all selected: typing replaces it, and every key applies at once.
    QTest::keyClicks(name, "web");
    EXPECT_EQ(state().workspace_of_pane("p2")->panes[1].name, "web");
    QTest::keyClicks(note, " -U");
    EXPECT_EQ(state().workspace_of_pane("p2")->panes[1].note, "psql -U");
    // Enter in the note adds a line; Ctrl+Enter closes the editor.
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_EQ(state().workspace_of_pane("p2")->panes[1].note, "psql -U\n");
    EXPECT_TRUE(state().editing());

    // Tab goes from one field to the other once they are placed.
    name->show();
    note->show();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(window("main")->focusWidget(), note);
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_EQ(window("main")->focusWidget(), name);

    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(state().editing());
    EXPECT_EQ(state().focus_request(), std::optional<std::string>("p1"));
    settle();
    EXPECT_FALSE(root()->pane_editor());

    open_pane_editor("p2");
    QTest::keyClick(root()->pane_editor()->name, Qt::Key_Escape);
    EXPECT_FALSE(state().editing());
}

TEST_F(RootEditors, SettingsTextsApplyOnEnterOrFocusLossOnly) {
    EXPECT_EQ(root()->setting_input("shell"), nullptr);
    state().set_current_window("main");
    state().toggle_settings_page();
    state().set_settings_section(SettingsSection::Terminal);
    settle();
    TextInput* shell = root()->setting_input("shell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->placeholder(), "Login shell");
    EXPECT_EQ(root()->setting_input("start_directory")->placeholder(), "Home folder");
    EXPECT_EQ(root()->setting_input("custom_font")->placeholder(), "Font name");
    EXPECT_EQ(root("w2")->setting_input("shell"), nullptr);

    QTest::keyClicks(shell, "/bin/zsh");
    EXPECT_EQ(state().settings().terminal.shell, "");
    QTest::keyClick(shell, Qt::Key_Return);
    EXPECT_EQ(state().settings().terminal.shell, "/bin/zsh");

    // A change made elsewhere shows while the field has no focus.
    state().set_text_setting("custom_font", "Iosevka");
    settle();
    EXPECT_EQ(root()->setting_input("custom_font")->text(), "Iosevka");

    // Leaving the section drops the fields.
    state().set_settings_section(SettingsSection::About);
    settle();
    EXPECT_EQ(root()->setting_input("shell"), nullptr);
}

}  // namespace
}  // namespace korvix::uitest
