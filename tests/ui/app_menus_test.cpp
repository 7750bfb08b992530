// The menus and the keyboard: a lone Alt or a closed menu leaves the keyboard where the user was
// typing, each binding fires exactly once whatever holds the focus and closes an open menu, and each
// menu item still shows its key.
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWindow>

#include "../core/resource_fakes.h"
#include "app_test_util.h"
#include "find_element.h"
#include "terminal/view/view.h"
#include "ui/kit/text_input.h"
#include "ui/menus.h"
#include "ui/monitors/popouts.h"
#include "ui/root.h"
#include "ui/terminal_launcher.h"

namespace korvix::uitest {
namespace {

// Qt's own warnings, kept while a test runs (and still printed): an ambiguous key is reported only
// there.
std::vector<std::string>* g_qt_messages = nullptr;
QtMessageHandler g_previous_handler = nullptr;

void keep_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_qt_messages) g_qt_messages->push_back(text.toStdString());
    if (g_previous_handler) g_previous_handler(type, context, text);
}

struct Binding {
    Action action;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
};

// The seven bindings, as the offscreen platform delivers them.
const std::vector<Binding>& bindings() {
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    static const std::vector<Binding> all = {
        {Action::NewTerminal, Qt::Key_T, cs},   {Action::CloseTerminal, Qt::Key_W, cs},
        {Action::NewWorkspace, Qt::Key_N, cs},  {Action::NewWindow, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier},
        {Action::ToggleSidebar, Qt::Key_B, cs}, {Action::OpenSettings, Qt::Key_Comma, cs},
        {Action::Quit, Qt::Key_Q, cs},
    };
    return all;
}

std::string name_of(Action a) { return std::string(action_name(a)); }

class MenuBindingsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        g_qt_messages = &qt_messages;
        g_previous_handler = qInstallMessageHandler(keep_message);
        write_workspaces({workspace("wa", "Alpha", "main", {pane("pa1"), pane("pa2")})});
        ProgramOptions o = options();
        o.open_popout = nullptr;  // the real pop-out windows
        o.make_stats = [this] { return std::make_unique<testing::FakeStats>(machine); };
        // Real terminal views without shells, which claim keys as the program's own do; what they
        // would send to a shell is kept.
        o.start_terminal = [this](const TerminalSettings&, const Theme&, const std::string&, const std::string&,
                                  std::function<void()>) -> Result<std::unique_ptr<TerminalSession>> {
            auto* view = shell_less_view([this](std::string_view bytes) { sent.append(bytes); });
            view->set_reserved_keys([](const QKeyEvent& key) { return is_key_binding(key); });
            return view_session(view);
        };
        start_shown(std::move(o));
        if (HasFatalFailure()) return;
        // Every trigger of a command's actions: the binding's own and the windows' menu items.
        for (QObject* owner : {static_cast<QObject*>(program.get()), static_cast<QObject*>(window("main"))}) {
            for (QAction* a : owner->findChildren<QAction*>()) {
                std::string name = a->objectName().toStdString();
                if (name.rfind("binding:", 0) == 0) name.erase(0, 8);
                if (!action_from_name(name)) continue;
                QObject::connect(a, &QAction::triggered, a, [this, name] { ++fired[name]; });
            }
        }
    }

    void TearDown() override {
        close_popups();
        qInstallMessageHandler(g_previous_handler);
        g_qt_messages = nullptr;
        for (const std::string& m : qt_messages) EXPECT_EQ(m.find("Ambiguous shortcut"), std::string::npos) << m;
        ProgramTest::TearDown();
    }

    MainWindow* main() const { return window("main"); }
    QMenuBar* bar() const { return main()->menuBar(); }
    QMenu* menu(const std::string& title) const {
        return bar()->findChild<QMenu*>(QString::fromStdString("menu-" + title));
    }

    static void close_popups() {
        while (QWidget* p = QApplication::activePopupWidget()) p->close();
    }

    void activate(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    TerminalView* active_view() const {
        return terminal_view_of(state(), state().active_workspace("main")->activePaneId.value_or(""));
    }

    // The main window shows its panes (or its settings page), with the active terminal focused.
    void show_panes(bool settings) {
        close_popups();
        activate(main());
        if (state().settings_open("main") != settings) {
            state().set_current_window("main");
            state().toggle_settings_page();
        }
        settle();
        if (settings) return;
        TerminalView* view = active_view();
        ASSERT_NE(view, nullptr);
        view->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), view);
        sent.clear();
    }

    // The settings page's shell field, focused by a click.
    TextInput* click_shell_field() {
        show_panes(true);
        state().set_settings_section(SettingsSection::Terminal);
        settle();
        auto* field = qobject_cast<TextInput*>(find_element(main()->root(), "setting-input:shell"));
        EXPECT_NE(field, nullptr);
        if (!field) return nullptr;
        QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, {}, field->mapTo(main(), QPoint(8, 8)));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), field);
        return field;
    }

    // Opens a menu of the bar with a click on its title, as a user does.
    void open_by_click(const std::string& title) {
        QMenu* m = menu(title);
        ASSERT_NE(m, nullptr);
        const QRect r = bar()->actionGeometry(m->menuAction());
        QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, {}, bar()->mapTo(main(), r.center()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
        ASSERT_EQ(QApplication::activePopupWidget(), m);
    }

    // The offscreen platform makes a popup the active window when it shows, and no window when it
    // hides; window systems leave the window under a menu active throughout. This puts that back
    // once the menus are closed.
    void menus_closed() {
        if (QApplication::activePopupWidget()) return;
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus->isVisible() && focus->type() != Qt::Popup) return;
        main()->activateWindow();
        EXPECT_TRUE(wait_until([this] { return QGuiApplication::focusWindow() == main()->windowHandle(); }, 5000));
    }

    // Where the keyboard sends a key: the open menu, else the focused window.
    QWindow* key_target() {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
        menus_closed();
        return QGuiApplication::focusWindow();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers mods) {
        QWindow* target = key_target();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
        settle();
    }

    // Alt pressed and released alone (QTest sends the key with and without Alt among the modifiers,
    // so either form a platform reports is covered).
    void lone_alt() { press(Qt::Key_Alt, Qt::AltModifier); }

    void type(const std::string& text) {
        for (const char c : text) {
            QWindow* target = key_target();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c);
        }
        settle();
    }

    // A line typed where the keyboard is now reaches the focused terminal, Return included, and
    // chooses no menu item (the first one opens the settings page).
    void expect_line_reaches_terminal() {
        sent.clear();
        type("echo two");
        press(Qt::Key_Return, Qt::NoModifier);
        EXPECT_EQ(sent, "echo two\r");
        EXPECT_FALSE(state().settings_open("main"));
    }

    // The main window's menu item of a command.
    QAction* menu_item(Action action) const {
        const std::string_view name = action_name(action);
        return main()->findChild<QAction*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }

    testing::Machine machine;
    std::map<std::string, int> fired;
    std::vector<std::string> qt_messages;
    std::string sent;  // what the terminals sent to their shells
};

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
