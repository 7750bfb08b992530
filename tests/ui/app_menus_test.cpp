// The menus and the keyboard: a lone Alt or a closed menu leaves the keyboard where the user was
// typing, each binding fires exactly once whatever holds the focus and closes an open menu, and each
// menu item still shows its key.
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "app_keys_fixture.h"
#include "ui/monitors/popouts.h"

namespace korvix::uitest {
namespace {

class MenuBindingsTest : public KeyboardProgramTest {};

// Alt is the shell's key: pressed alone it leaves the keyboard where the user was typing, and the
// next line goes there rather than into the menus.
TEST_F(MenuBindingsTest, ALoneAltLeavesTheKeyboardWhereItIs) {
    show_panes(false);
    TerminalView* view = active_view();
    lone_alt();
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(bar()->activeAction(), nullptr);
    expect_line_reaches_terminal();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // F10, which opens the menus in some programs, is the shell's too.
    sent.clear();
    press(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(sent, "\x1b[21~");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(bar()->activeAction(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view);

    // Twice in a row, and in a text field.
    TextInput* field = click_shell_field();
    ASSERT_NE(field, nullptr);
    const std::string before = field->text();
    lone_alt();
    lone_alt();
    EXPECT_EQ(QApplication::focusWidget(), field);
    type("zsh");
    EXPECT_EQ(field->text(), before + "zsh");
    EXPECT_EQ(bar()->activeAction(), nullptr);
    press(Qt::Key_Escape, Qt::NoModifier);
}

// However a menu closes, the keyboard is back where it was before it opened, and what is typed next
// arrives there.
TEST_F(MenuBindingsTest, AClosedMenuGivesTheKeyboardBack) {
    struct Close {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Close> ways = {
        {"Escape", [&] { press(Qt::Key_Escape, Qt::NoModifier); }},
        {"a click beside the menus",
         [&] {
             const QPoint empty(bar()->width() - 10, bar()->height() / 2);
             ASSERT_EQ(bar()->actionAt(empty), nullptr);
             QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, {}, bar()->mapTo(main(), empty));
             settle();
         }},
        {"a chosen item",
         [&] {
             QAction* item = menu_item(Action::ToggleSidebar);
             ASSERT_NE(item, nullptr);
             QMenu* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(m, nullptr);
             QTest::mouseClick(m->windowHandle(), Qt::LeftButton, {}, m->actionGeometry(item).center());
             settle();
             EXPECT_EQ(fired[name_of(Action::ToggleSidebar)], 1);
             fired.clear();
         }},
    };
    for (const Close& way : ways) {
        SCOPED_TRACE(way.how);
        show_panes(false);
        TerminalView* view = active_view();
        open_by_click("View");
        if (HasFatalFailure()) return;
        way.close();
        if (HasFatalFailure()) return;
        menus_closed();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), view);
        EXPECT_EQ(bar()->activeAction(), nullptr);
        expect_line_reaches_terminal();
    }

    // A text field gets it back too.
    TextInput* field = click_shell_field();
    ASSERT_NE(field, nullptr);
    const std::string before = field->text();
    open_by_click("Shell");
    press(Qt::Key_Escape, Qt::NoModifier);
    menus_closed();
    EXPECT_EQ(QApplication::focusWidget(), field);
    type("zsh");
    EXPECT_EQ(field->text(), before + "zsh");
    press(Qt::Key_Escape, Qt::NoModifier);
}

// A menu opened with the mouse works with the keys while it is open: Left and Right go to the
// neighbouring menus, Up and Down through the items, Enter chooses one.
TEST_F(MenuBindingsTest, AnOpenMenuWorksWithTheArrowsAndEnter) {
    show_panes(false);
    TerminalView* view = active_view();
    open_by_click("korvix");
    press(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), menu("Shell"));
    press(Qt::Key_Right, Qt::NoModifier);
    press(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), menu("View"));
    press(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), menu("Resources"));
    press(Qt::Key_Right, Qt::NoModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), menu("View"));
    press(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(menu("View")->activeAction(),
              menu_item(Action::ToggleSidebar));
    const bool hidden = state().sidebar_hidden("main");
    press(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(fired[name_of(Action::ToggleSidebar)], 1);
    EXPECT_NE(state().sidebar_hidden("main"), hidden);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    menus_closed();
    EXPECT_EQ(QApplication::focusWidget(), view);

    // Up and Down move through the items of a longer menu.
    open_by_click("Shell");
    press(Qt::Key_Down, Qt::NoModifier);
    press(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(menu("Shell")->activeAction(),
              menu_item(Action::CloseTerminal));
    press(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(menu("Shell")->activeAction(),
              menu_item(Action::NewTerminal));
}

// A binding pressed while a menu is open closes it: its result is not left under the menu.
TEST_F(MenuBindingsTest, ABindingClosesAnOpenMenu) {
    show_panes(false);
    const size_t panes = state().active_workspace("main")->panes.size();
    open_by_click("Shell");
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fired[name_of(Action::NewTerminal)], 1);
    EXPECT_EQ(state().active_workspace("main")->panes.size(), panes + 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(menu("Shell")->isVisible());
    EXPECT_EQ(bar()->activeAction(), nullptr);
    // The new terminal has the keyboard.
    menus_closed();
    EXPECT_EQ(QApplication::focusWidget(), active_view());
    type("ls");
    EXPECT_EQ(sent, "ls");
}

// After a menu closed with Escape each binding fires once and does what the user sees it do.
TEST_F(MenuBindingsTest, BindingsFireOnceAfterAMenuClosedWithEscape) {
    for (const Binding& b : bindings()) {
        show_panes(false);
        open_by_click("korvix");
        press(Qt::Key_Escape, Qt::NoModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        menus_closed();
        ASSERT_EQ(QApplication::focusWidget(), active_view());
        const size_t workspaces = state().store().workspaces->workspaces.size();
        const bool sidebar_hidden = state().sidebar_hidden("main");
        const int quits = quit_requests;

        press(b.key, b.mods);
        EXPECT_EQ(fired[name_of(b.action)], 1) << name_of(b.action);
        fired.clear();
        if (b.action == Action::NewWorkspace) {
            EXPECT_EQ(state().store().workspaces->workspaces.size(), workspaces + 1);
            EXPECT_EQ(state().active_workspace("main")->name, "Workspace " + std::to_string(workspaces + 1));
        }
        if (b.action == Action::ToggleSidebar) {
            EXPECT_NE(state().sidebar_hidden("main"), sidebar_hidden);
        }
        if (b.action == Action::Quit) {
            EXPECT_EQ(quit_requests, quits + 1);
        }
    }
}

// No binding is ambiguous or lost wherever the focus is: each fires exactly once.
TEST_F(MenuBindingsTest, EveryBindingFiresOnceWhereverTheFocusIs) {
    struct Place {
        const char* name;
        std::function<void()> enter;
    };
    const std::vector<Place> places = {
        {"terminal", [&] { show_panes(false); }},
        {"terminal after a menu closed with Escape",
         [&] {
             show_panes(false);
             open_by_click("Shell");
             press(Qt::Key_Escape, Qt::NoModifier);
             menus_closed();
             ASSERT_EQ(QApplication::focusWidget(), active_view());
         }},
        {"open menu",
         [&] {
             show_panes(false);
             open_by_click("View");
         }},
        {"terminal after a lone Alt",
         [&] {
             show_panes(false);
             lone_alt();
             ASSERT_EQ(QApplication::focusWidget(), active_view());
         }},
        {"menu bar",
         [&] {
             // Not where a user can put it any more, but a binding must not depend on that.
             show_panes(false);
             bar()->setFocus(Qt::OtherFocusReason);
             ASSERT_EQ(QApplication::focusWidget(), bar());
         }},
        {"settings page",
         [&] {
             show_panes(false);
             show_panes(true);
         }},
        {"settings text field", [&] { ASSERT_NE(click_shell_field(), nullptr); }},
        {"pop-out window",
         [&] {
             close_popups();
             program->open_popout(MonitorKind::Processes);
             PopoutWindow* w = program->popout_windows()->window(MonitorKind::Processes);
             ASSERT_NE(w, nullptr);
             activate(w);
         }},
    };
    for (const Place& place : places) {
        for (const Binding& b : bindings()) {
            place.enter();
            if (HasFatalFailure()) return;
            press(b.key, b.mods);
            EXPECT_EQ(fired[name_of(b.action)], 1) << place.name << ": " << name_of(b.action);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << place.name << ": " << name_of(b.action);
            fired.erase(name_of(b.action));
            for (const auto& [other, n] : fired) EXPECT_EQ(n, 0) << place.name << ": " << other;
            fired.clear();
        }
    }
}

// Records what a menu hands its style for each item: the label, and after a tab what goes into the
// key column.
class ItemRecorder final : public QProxyStyle {
public:
    ItemRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                if (item->menuItemType == QStyleOptionMenuItem::Normal) {
                    texts.push_back(item->text);
                    key_column = std::max(key_column, item->reservedShortcutWidth);
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<QString> texts;
    mutable int key_column = 0;
};

// Each item that has a binding shows its key in the menu's key column, as Qt lays out and paints it.
TEST_F(MenuBindingsTest, MenuItemsShowTheirKeys) {
    for (const MenuModel& model : menu_bar_model()) {
        show_panes(false);
        open_by_click(model.title);
        QMenu* m = menu(model.title);
        ItemRecorder recorder;
        m->setStyle(&recorder);
        m->grab();
        m->setStyle(nullptr);
        std::vector<QString> want;
        bool any_key = false;
        for (const MenuEntry& e : model.entries) {
            if (!e.action) continue;
            QString text = action_label(*e.action);
            if (auto seq = binding_of(*e.action)) {
                text += QLatin1Char('\t') + seq->toString(QKeySequence::NativeText);
                any_key = true;
            }
            want.push_back(text);
        }
        EXPECT_EQ(recorder.texts, want) << model.title;
        // The column is as wide as the widest key.
        if (any_key)
            EXPECT_GT(recorder.key_column, 40) << model.title;
        else
            EXPECT_EQ(recorder.key_column, 0) << model.title;
    }
    EXPECT_EQ(binding_of(Action::Quit)->toString(QKeySequence::NativeText), "Ctrl+Shift+Q");
    EXPECT_EQ(binding_of(Action::OpenSettings)->toString(QKeySequence::NativeText), "Ctrl+Shift+,");
    EXPECT_EQ(binding_of(Action::NewWindow)->toString(QKeySequence::NativeText), "Ctrl+Alt+N");
}

}  // namespace
}  // namespace korvix::uitest
