#pragma once
// A program with two real terminal views (no shells behind them) and its menus, driven by keys and
// clicks as the offscreen platform delivers them.
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "../core/resource_fakes.h"
#include "app_test_util.h"
#include "find_element.h"
#include "terminal/view/view.h"
#include "terminal_view_test_util.h"
#include "ui/kit/text_input.h"
#include "ui/menus.h"
#include "ui/root.h"
#include "ui/terminal_launcher.h"

namespace korvix::uitest {

// Qt's own warnings, kept while a test runs (and still printed): an ambiguous key is reported only
// there.
inline std::vector<std::string>* g_qt_messages = nullptr;
inline QtMessageHandler g_previous_handler = nullptr;

inline void keep_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_qt_messages) g_qt_messages->push_back(text.toStdString());
    if (g_previous_handler) g_previous_handler(type, context, text);
}

struct Binding {
    Action action;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
};

// The seven bindings, as the offscreen platform delivers them.
inline const std::vector<Binding>& bindings() {
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    static const std::vector<Binding> all = {
        {Action::NewTerminal, Qt::Key_T, cs},   {Action::CloseTerminal, Qt::Key_W, cs},
        {Action::NewWorkspace, Qt::Key_N, cs},  {Action::NewWindow, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier},
        {Action::ToggleSidebar, Qt::Key_B, cs}, {Action::OpenSettings, Qt::Key_Comma, cs},
        {Action::Quit, Qt::Key_Q, cs},
    };
    return all;
}

inline std::string name_of(Action a) { return std::string(action_name(a)); }

class KeyboardProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        g_qt_messages = &qt_messages;
        g_previous_handler = qInstallMessageHandler(keep_message);
        write_workspaces({workspace("wa", "Alpha", "main", {pane("pa1"), pane("pa2")})});
        launch();
    }

    // Starts the program over the store there is, with its main window shown.
    void launch() {
        ProgramOptions o = options();
        o.open_popout = nullptr;  // the real pop-out windows
        o.make_stats = [this] { return std::make_unique<testing::FakeStats>(machine); };
        // Real terminal views without shells, which claim keys as the program's own do; what they
        // would send to a shell is kept. Each reads a console of its own, whose end is the shell's.
        consoles.clear();
        o.start_terminal = [this](const TerminalSettings&, const Theme&, const std::string&, const std::string& pane,
                                  std::function<void()> on_exit) -> Result<std::unique_ptr<TerminalSession>> {
            auto console = std::make_unique<FakeReader>();
            consoles[pane] = console.get();
            auto* view = shell_less_view(
                [this, pane](std::string_view bytes) {
                    sent.append(bytes);
                    sent_to[pane].append(bytes);
                },
                std::move(console));
            view->set_reserved_keys([](const QKeyEvent& key) { return is_key_binding(key); });
            report_exit_later(view, std::move(on_exit));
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

    // Starts again from a store of one workspace with two terminals, the second active.
    void restart() {
        program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Workspace ws = workspace("wa", "Alpha", "main", {pane("pa1"), pane("pa2")});
        ws.activePaneId = "pa2";
        write_workspaces({ws});
        quit_requests = 0;
        fired.clear();
        sent.clear();
        sent_to.clear();
        launch();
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
    TextInput* click_shell_field() { return click_setting_field("shell"); }
    TextInput* click_setting_field(const std::string& key) {
        show_panes(true);
        state().set_settings_section(SettingsSection::Terminal);
        settle();
        auto* field =
            qobject_cast<TextInput*>(find_element(main()->root(), QString::fromStdString("setting-input:" + key)));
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

    // The pane's shell ends: its console reaches its end. A terminal in sight notices at once,
    // one out of sight once it is shown again.
    void end_console(const std::string& pane) {
        auto it = consoles.find(pane);
        ASSERT_NE(it, consoles.end()) << pane;
        it->second->finish();
        consoles.erase(it);
    }
    void end_shell(const std::string& pane) {
        end_console(pane);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(wait_until([&] { return !state().has_terminal(pane); }, 5000)) << pane;
        settle();
    }

    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
        settle();
    }

    void double_click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseDClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
        settle();
    }

    // Chooses a menu item with the mouse, as a user does.
    void choose_menu_item(const std::string& menu_title, Action action) {
        open_by_click(menu_title);
        QAction* item = menu_item(action);
        ASSERT_NE(item, nullptr);
        QMenu* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(m, nullptr);
        QTest::mouseClick(m->windowHandle(), Qt::LeftButton, {}, m->actionGeometry(item).center());
        settle();
        menus_closed();
    }

    TextInput* focused_field(MainWindow* w) const { return qobject_cast<TextInput*>(w->focusWidget()); }
    TerminalView* view_of(const std::string& pane) const { return terminal_view_of(state(), pane); }

    // The main window's menu item of a command.
    QAction* menu_item(Action action) const {
        const std::string_view name = action_name(action);
        return main()->findChild<QAction*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }

    testing::Machine machine;
    std::map<std::string, int> fired;
    std::vector<std::string> qt_messages;
    std::string sent;                             // what the terminals sent to their shells
    std::map<std::string, std::string> sent_to;   // the same by pane
    std::map<std::string, FakeReader*> consoles;  // by pane, while its view reads it
};

}  // namespace korvix::uitest
