// The root view: title rules, the current window on presses and activation, the bindings whatever
// has the focus, the rectangle it records, and the coalesced refresh.
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "app_test_util.h"
#include "ui/kit/parts.h"
#include "ui/root.h"

namespace korvix::uitest {
namespace {

TEST(WindowTitle, ModifiedMarkersSurviveTheWindowSystem) {
    EXPECT_EQ(platform_window_title("a[*]b"), "a[*][*]b");
    EXPECT_EQ(platform_window_title("[*][*]"), "[*][*][*][*]");
    EXPECT_EQ(platform_window_title("plain"), "plain");
}

class RootTest : public ProgramTest {
protected:
    // "main" shows "Alpha" (panes pa1, pa2), "w2" shows "Beta [*] x" (pane pb1).
    void SetUp() override {
        ProgramTest::SetUp();
        write_workspaces({workspace("wa", "Alpha", "main", {pane("pa1"), pane("pa2")}),
                          workspace("wb", "Beta [*] x", "w2", {pane("pb1")}), workspace("wc", "Gamma", "main", {})});
        start();
        ASSERT_TRUE(window("main") && window("w2"));
    }
};

TEST_F(RootTest, TitleFollowsTheActiveWorkspaceAndItsTerminal) {
    Root* root = window("main")->root();
    struct Case {
        std::string shell_title;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"", "Alpha"},
        {"    ", "Alpha"},
        {"  htop  ", "Alpha \u00B7 htop"},
        {"\x1b[31mred", "Alpha \u00B7 [31mred"},
    };
    for (const Case& c : cases) {
        shells->titles["pa1"] = c.shell_title;
        root->refresh_title();
        EXPECT_EQ(root->last_title(), c.want) << c.shell_title;
        EXPECT_EQ(window("main")->windowHandle()->title().toStdString(), c.want);
    }
    // The title of a terminal that is not the active pane plays no part.
    shells->titles["pa1"] = "";
    shells->titles["pa2"] = "other";
    root->refresh_title();
    EXPECT_EQ(root->last_title(), "Alpha");
    // A workspace without panes: its name alone. A window without workspaces: the program's name.
    state().select_workspace("wc");
    QTest::qWait(1);
    EXPECT_EQ(root->last_title(), "Gamma");
    EXPECT_EQ(window_title(state(), "w7"), "korvix");
}

TEST_F(RootTest, TitleTicksEverySecond) {
    Root* root = window("main")->root();
    EXPECT_EQ(root->last_title(), "Alpha");
    // A shell title changes without any state change: the tick picks it up.
    shells->titles["pa1"] = "make";
    EXPECT_TRUE(wait_until([&] { return root->last_title() == "Alpha \u00B7 make"; }, 2500)) << root->last_title();
}

TEST_F(RootTest, MarkersInANameReachThePlatformTitleUnchanged) {
    EXPECT_EQ(window("w2")->root()->last_title(), "Beta [*] x");
    EXPECT_EQ(window("w2")->windowHandle()->title(), QString("Beta [*] x"));
}

// A control that takes the press for itself and notes which window was current by then.
class Grabby final : public QWidget {
public:
    Grabby(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {}
    std::string current_at_press;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        current_at_press = state_.current_window();
        e->accept();
    }

private:
    AppState& state_;
};

TEST_F(RootTest, PressAnywhereMakesTheWindowCurrentBeforeControlsReact) {
    MainWindow* w2 = window("w2");
    auto* grabby = new Grabby(state(), w2->root());
    grabby->setGeometry(10, 10, 60, 40);
    grabby->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w2));

    for (const auto& [press, dbl] : {std::pair{true, false}, std::pair{false, true}}) {
        state().set_current_window("main");
        const QPoint at = grabby->mapTo(w2, QPoint(5, 5));
        if (press)
            QTest::mouseClick(w2->windowHandle(), Qt::LeftButton, {}, at);
        else
            QTest::mouseDClick(w2->windowHandle(), Qt::RightButton, {}, at);
        EXPECT_EQ(state().current_window(), "w2");
        EXPECT_EQ(grabby->current_at_press, "w2");
    }
    // A press on the empty body and on the menu bar count too.
    state().set_current_window("main");
    QTest::mouseClick(w2->windowHandle(), Qt::LeftButton, {}, w2->rect().center());
    EXPECT_EQ(state().current_window(), "w2");
    state().set_current_window("main");
    QTest::mouseClick(w2->windowHandle(), Qt::LeftButton, {}, QPoint(w2->width() - 5, 5));
    EXPECT_EQ(state().current_window(), "w2");
}

TEST_F(RootTest, ActivationMakesTheWindowCurrent) {
    state().set_current_window("main");
    window("w2")->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window("w2")));
    EXPECT_EQ(state().current_window(), "w2");
    window("main")->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window("main")));
    EXPECT_EQ(state().current_window(), "main");
}

// A focus-hungry child, as the terminal will be: it claims every key through ShortcutOverride
// except the bindings, and eats every key press.
class Hungry final : public QWidget {
public:
    explicit Hungry(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int keys = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!is_key_binding(*k)) {
                k->accept();
                return true;
            }
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // QTest presses the modifier keys too.
        if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift && e->key() != Qt::Key_Alt) ++keys;
        e->accept();
    }
};

TEST_F(RootTest, BindingsFireWhateverChildHasTheFocus) {
    MainWindow* w = window("main");
    auto* hungry = new Hungry(w->root());
    hungry->setGeometry(0, 0, 100, 100);
    hungry->show();
    auto* field = new QLineEdit(w->root());
    field->setGeometry(0, 120, 100, 24);
    field->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    for (QWidget* target : {static_cast<QWidget*>(hungry), static_cast<QWidget*>(field)}) {
        target->setFocus();
        ASSERT_EQ(w->focusWidget(), target);
        const size_t before = state().store().workspaces->workspaces.size();
        state().set_current_window("w2");
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(state().store().workspaces->workspaces.size(), before + 1);
        // The command acted on the window it came from.
        EXPECT_EQ(state().current_window(), "main");
        EXPECT_EQ(state().active_workspace("main")->name, "Workspace " + std::to_string(before + 1));

        QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(state().sidebar_hidden("main"));
        QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(state().sidebar_hidden("main"));
        QTest::keyClick(target, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(state().settings_open("main"));
        QTest::keyClick(target, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(state().settings_open("main"));
    }
    // Ordinary keys still reach the child.
    hungry->setFocus();
    QTest::keyClick(hungry, Qt::Key_A);
    QTest::keyClick(hungry, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(hungry->keys, 2);

    QTest::keyClick(hungry, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NE(window("w3"), nullptr);
    QTest::keyClick(hungry, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quit_requests, 1);
    EXPECT_EQ(hungry->keys, 2);
}

// Another window of the program (a pop-out monitor): the bindings work there too, whatever has the
// focus. The window commands need a main window and do nothing from it.
TEST_F(RootTest, BindingsFireInTheProgramsOtherWindows) {
    QWidget popout;
    popout.resize(300, 200);
    auto* hungry = new Hungry(&popout);
    hungry->setGeometry(0, 0, 100, 100);
    popout.show();
    auto focus_popout = [&] {
        popout.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&popout));
        hungry->setFocus();
        ASSERT_EQ(popout.focusWidget(), hungry);
    };
    focus_popout();
    EXPECT_EQ(program->active_main_window(), "");

    const size_t before = state().store().workspaces->workspaces.size();
    QTest::keyClick(hungry, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state().store().workspaces->workspaces.size(), before);
    QTest::keyClick(hungry, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NE(window("w3"), nullptr);
    EXPECT_EQ(state().store().workspaces->workspaces.size(), before + 1);
    focus_popout();
    QTest::keyClick(hungry, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quit_requests, 1);
    EXPECT_EQ(hungry->keys, 0);
}

TEST(KeyBindings, RecognisedInTheFormQtDelivers) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool bound;
    };
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    const std::vector<Case> cases = {
        {Qt::Key_T, cs, true},
        {Qt::Key_W, cs, true},
        {Qt::Key_N, cs, true},
        {Qt::Key_B, cs, true},
        {Qt::Key_Q, cs, true},
        {Qt::Key_Comma, cs, true},
        {Qt::Key_Less, cs, true},  // Ctrl+Shift+comma on a US layout
        {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_T, cs | Qt::KeypadModifier, true},
        {Qt::Key_T, Qt::ControlModifier, false},
        {Qt::Key_N, cs | Qt::AltModifier, false},
        {Qt::Key_Less, Qt::ControlModifier, false},
        {Qt::Key_A, cs, false},
        {Qt::Key_Q, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::ShortcutOverride, c.key, c.mods);
        EXPECT_EQ(is_key_binding(e), c.bound) << std::hex << c.key << " " << c.mods.toInt();
    }
    EXPECT_EQ(key_sequence("ctrl-shift-,"), QKeySequence("Ctrl+Shift+,"));
    EXPECT_EQ(key_sequence("ctrl-alt-n"), QKeySequence("Ctrl+Alt+N"));
    EXPECT_TRUE(key_sequence("hyper-x").isEmpty());
}

TEST_F(RootTest, RectangleIsRecordedOnceMovesSettle) {
    MainWindow* w = window("main");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto recorded = [this]() -> std::optional<WindowBounds> {
        const auto& map = state().store().windowBounds;
        auto it = map.find("main");
        return it == map.end() ? std::nullopt : std::optional<WindowBounds>(it->second);
    };
    const QRect target(50, 60, 640, 480);  // inside the screen: offscreen moves nothing
    w->setGeometry(target);
    const WindowBounds want{static_cast<double>(target.x()), static_cast<double>(target.y()), 640, 480, false};
    // Not while the window is still moving.
    EXPECT_NE(recorded(), want);
    ASSERT_TRUE(wait_until([&] { return recorded() == want; }, 2000))
        << (recorded() ? recorded()->x : -1) << "," << (recorded() ? recorded()->y : -1);
    // The same rectangle again changes nothing and schedules no save.
    ASSERT_TRUE(wait_until([&] { return !state().save_pending(); }, 2000));
    w->root()->record_bounds();
    EXPECT_FALSE(state().save_pending());
    // Maximized: the restored rectangle, flagged.
    w->showMaximized();
    w->root()->record_bounds();
    if (w->isMaximized()) {
        EXPECT_EQ(recorded(), (WindowBounds{want.x, want.y, 640, 480, true}));
    }
    w->showNormal();
    // Minimized: nothing is recorded.
    w->showMinimized();
    w->setGeometry(target.adjusted(0, 0, 50, 50));
    w->root()->record_bounds();
    if (w->isMinimized()) {
        EXPECT_EQ(recorded()->width, 640);
    }
}

TEST_F(RootTest, ManyChangesInOneTurnRefreshOnce) {
    Root* root = window("main")->root();
    QTest::qWait(1);
    const int before = root->sync_count();
    state().add_workspace();
    state().toggle_sidebar();
    state().rename_workspace(*state().active_workspace_id("main"), "Renamed");
    EXPECT_EQ(root->sync_count(), before);  // never inside the operations
    QCoreApplication::processEvents();
    EXPECT_EQ(root->sync_count(), before + 1);
    EXPECT_EQ(root->last_title(), "Renamed");
    auto* title = root->findChild<Part*>("panes-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Renamed");
}

}  // namespace
}  // namespace korvix::uitest
