// The key bindings beside the menus: each binding fires exactly once whatever holds the focus, the
// menu bar included (after a menu closed with Escape, or a lone Alt press), and each menu item still
// shows its key.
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
        // Real terminal views without shells, which claim keys as the program's own do.
        o.start_terminal = [](const TerminalSettings&, const Theme&, const std::string&, const std::string&,
                              std::function<void()>) -> Result<std::unique_ptr<TerminalSession>> {
            auto* view = shell_less_view([](std::string_view) {});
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
        TerminalView* view = terminal_view_of(state(), state().active_workspace("main")->activePaneId.value_or(""));
        ASSERT_NE(view, nullptr);
        view->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), view);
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

    // Presses a key where the keyboard sends it: to the open menu, else to the focused window.
    void press(Qt::Key key, Qt::KeyboardModifiers mods) {
        QWindow* target = QGuiApplication::focusWindow();
        if (QWidget* popup = QApplication::activePopupWidget()) target = popup->windowHandle();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
        settle();
    }

    bool alt_focuses_the_menu_bar() const {
        return bar()->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar()) != 0;
    }

    testing::Machine machine;
    std::map<std::string, int> fired;
    std::vector<std::string> qt_messages;
};

// The reported fault: a menu opened from the bar and closed with Escape leaves the focus on the menu
// bar, and the keys of the menu items must not compete with the bindings from there.
TEST_F(MenuBindingsTest, BindingsFireOnceAfterAMenuClosedWithEscape) {
    for (const Binding& b : bindings()) {
        show_panes(false);
        open_by_click("korvix");
        press(Qt::Key_Escape, Qt::NoModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), bar());
        const size_t workspaces = state().store().workspaces->workspaces.size();
        const bool sidebar_hidden = state().sidebar_hidden("main");
        const int quits = quit_requests;

        press(b.key, b.mods);
        EXPECT_EQ(fired[name_of(b.action)], 1) << name_of(b.action);
        fired.clear();
        // What the user sees happen, for a few of them.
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
        {"menu bar after Escape",
         [&] {
             show_panes(false);
             open_by_click("Shell");
             press(Qt::Key_Escape, Qt::NoModifier);
             ASSERT_EQ(QApplication::focusWidget(), bar());
         }},
        {"open menu",
         [&] {
             show_panes(false);
             open_by_click("View");
         }},
        {"menu bar after a lone Alt",
         [&] {
             show_panes(false);
             // Alt pressed and released alone: where the style navigates menu bars by keys (Fusion
             // does, on every platform), the menu bar takes the focus.
             press(Qt::Key_Alt, Qt::AltModifier);
             if (alt_focuses_the_menu_bar()) {
                 ASSERT_EQ(QApplication::focusWidget(), bar());
             }
         }},
        {"settings page",
         [&] {
             show_panes(false);
             show_panes(true);
         }},
        {"settings text field",
         [&] {
             show_panes(true);
             state().set_settings_section(SettingsSection::Terminal);
             settle();
             QWidget* field = find_element(main()->root(), "setting-input:shell");
             ASSERT_NE(field, nullptr);
             QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, {}, field->mapTo(main(), QPoint(8, 8)));
             settle();
             ASSERT_TRUE(field->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == field);
         }},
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
