// The panes area inside a real main window: terminal views without shells, the root's editor
// fields, the sidebar's rows as drop targets, driven through the window system's path.
#include <QLabel>
#include <QWindow>

#include "app_test_util.h"
#include "find_element.h"
#include "terminal/view/view.h"
#include "ui/kit/drag.h"
#include "ui/kit/text_input.h"
#include "ui/panes/pane_cell.h"
#include "ui/panes/panes_area.h"
#include "ui/root.h"
#include "ui/sidebar/workspace_row.h"
#include "ui/terminal_launcher.h"

namespace korvix::uitest {
namespace {

class PanesWindowTest : public ProgramTest {
public:
    // main: "Alpha" (pa1..pa4 in columns) and "Beta" (pb1).
    void SetUp() override {
        ProgramTest::SetUp();
        Workspace alpha = workspace("wa", "Alpha", "main", {pane("pa1"), pane("pa2"), pane("pa3"), pane("pa4")});
        alpha.layout = LayoutMode::Columns;
        write_workspaces({alpha, workspace("wb", "Beta", "main", {pane("pb1")})});
        ProgramOptions o = options();
        auto revealed = revealed_;
        o.desktop.reveal_folder = [revealed](const std::string& folder) {
            revealed->push_back(folder);
            return true;
        };
        auto started = started_views;
        auto typed = typed_;
        // Real terminal views, fed by nothing: no shell runs; what they would write is kept.
        o.start_terminal = [started, typed](const TerminalSettings&, const Theme&, const std::string&,
                                            const std::string& pane,
                                            std::function<void()>) -> Result<std::unique_ptr<TerminalSession>> {
            auto* view = shell_less_view([typed, pane](std::string_view bytes) { (*typed)[pane] += bytes; });
            (*started)[pane].push_back(view);
            return view_session(view);
        };
        start_shown(std::move(o));
        if (HasFatalFailure()) return;
    }

    Root* root() const { return window("main")->root(); }
    QWidget* el(const QString& name) const { return find_element(root(), name); }
    QWindow* handle() const { return window("main")->windowHandle(); }
    QPoint at(QWidget* w) const { return w->mapTo(window("main"), w->rect().center()); }
    TerminalView* view(const std::string& pane) const { return terminal_view_of(state(), pane); }

    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(handle(), Qt::LeftButton, {}, at(w));
        settle();
    }

    // Drags a pane header by the title's right end (free of buttons) to a point.
    void drag_header(int index, QPoint to) {
        QWidget* header = el(QString("pane-header:%1").arg(index));
        ASSERT_NE(header, nullptr);
        const QPoint from = header->mapTo(window("main"), QPoint(header->width() - 80, header->height() / 2));
        QTest::mousePress(handle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(handle(), from + QPoint(0, 20));
        QTest::mouseMove(handle(), to);
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, to);
        settle();
    }

    std::vector<std::string> order(const std::string& ws) const {
        std::vector<std::string> ids;
        for (const Pane& p : state().find_workspace(ws)->panes) ids.push_back(p.id);
        return ids;
    }

    std::shared_ptr<std::vector<std::string>> revealed_ = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::map<std::string, std::string>> typed_ = std::make_shared<std::map<std::string, std::string>>();
    std::shared_ptr<std::map<std::string, std::vector<TerminalView*>>> started_views =
        std::make_shared<std::map<std::string, std::vector<TerminalView*>>>();
};

// A swap moves cells, never views: the focused terminal keeps the keyboard focus and no shell
// starts again.
TEST_F(PanesWindowTest, SwappingByHeaderKeepsTheViewsAndTheFocus) {
    click(view("pa1"));
    ASSERT_EQ(window("main")->focusWidget(), view("pa1"));
    QWidget* cell = view("pa1")->parentWidget();
    drag_header(0, at(el("pane:2")));
    EXPECT_EQ(order("wa"), (std::vector<std::string>{"pa3", "pa2", "pa1", "pa4"}));
    EXPECT_EQ(view("pa1")->parentWidget(), cell);
    EXPECT_EQ(el("pane:2"), cell);
    EXPECT_EQ(window("main")->focusWidget(), view("pa1"));
    for (const char* id : {"pa1", "pa2", "pa3", "pa4"}) EXPECT_EQ((*started_views)[id].size(), 1u) << id;
}

// A header dropped on a sidebar row moves the terminal there; it keeps running and shows again
// when that workspace is shown.
TEST_F(PanesWindowTest, DroppingAHeaderOnAWorkspaceRowMovesThePane) {
    TerminalView* moved = view("pa2");
    auto* row = qobject_cast<WorkspaceRow*>(el("ws:1"));
    ASSERT_NE(row, nullptr);
    drag_header(1, at(row));
    EXPECT_EQ(order("wa"), (std::vector<std::string>{"pa1", "pa3", "pa4"}));
    EXPECT_EQ(order("wb"), (std::vector<std::string>{"pb1", "pa2"}));
    EXPECT_EQ(moved->parentWidget(), nullptr) << "Beta is not shown: its view is handed back";
    click(row);
    ASSERT_EQ(state().active_workspace_id("main"), "wb");
    EXPECT_EQ(view("pa2"), moved);
    EXPECT_EQ(moved->parentWidget(), el("pane:1"));
    EXPECT_TRUE(moved->isVisible());
    EXPECT_EQ((*started_views)["pa2"].size(), 1u);
}

// The window's name and note fields sit in the editor card: every keystroke applies, Tab
// alternates, Enter in the note adds a line, Ctrl+Enter closes and gives the terminal the focus.
TEST_F(PanesWindowTest, TheEditorsFieldsApplyAsYouType) {
    click(el("pane-title:2"));
    QWidget* card = find_element(root(), "pane-editor");
    ASSERT_NE(card, nullptr);
    auto* name = qobject_cast<TextInput*>(find_element(root(), "pane-name-input"));
    auto* note = qobject_cast<TextInput*>(find_element(root(), "pane-note-input"));
    ASSERT_TRUE(name && note);
    EXPECT_TRUE(card->isAncestorOf(name));
    EXPECT_EQ(window("main")->focusWidget(), name);
    EXPECT_EQ(name->placeholder(), QStringLiteral("Terminal 3"));
    QTest::keyClicks(name, "  logs ");
    settle();
    EXPECT_EQ(state().find_workspace("wa")->panes[2].name, "logs");
    EXPECT_EQ(qobject_cast<Part*>(el("pane:2")->findChild<Part*>("pane-name"))->text(), QStringLiteral("logs"));
    QTest::keyClick(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(window("main")->focusWidget(), note);
    QTest::keyClicks(note, "tail");
    QTest::keyClick(note, Qt::Key_Return);
    QTest::keyClicks(note, "grep");
    settle();
    EXPECT_EQ(state().find_workspace("wa")->panes[2].note, "tail\ngrep");
    EXPECT_EQ(el("pane-title:2")->toolTip(), QStringLiteral("tail\ngrep"));
    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(state().editing(), std::nullopt);
    EXPECT_EQ(find_element(root(), "pane-editor"), nullptr);
    EXPECT_EQ(window("main")->focusWidget(), view("pa3"));
}

// A press anywhere in the editor card (a colour, the no-colour button, the card's own padding)
// leaves the focus in its field, so Esc, sent as the window system sends keys, still closes it.
TEST_F(PanesWindowTest, APressInsideTheEditorKeepsTheFieldsFocus) {
    struct Case {
        const char* name;
        std::function<QPoint(QWidget* card)> at;
        std::optional<PaneColor> color;  // the pane's colour after the press
    };
    const std::vector<Case> cases = {
        {"a swatch", [this](QWidget*) { return at(el("swatch:4")); }, PaneColor::Orange},
        {"no color", [this](QWidget*) { return at(el("no-color")); }, std::nullopt},
        {"the card's padding", [this](QWidget* card) { return card->mapTo(window("main"), QPoint(4, 4)); },
         PaneColor::Rose},
    };
    for (const Case& c : cases) {
        state().set_pane_color("pa3", PaneColor::Rose);
        click(el("pane-title:2"));
        QWidget* card = find_element(root(), "pane-editor");
        ASSERT_NE(card, nullptr) << c.name;
        auto* name = qobject_cast<TextInput*>(find_element(root(), "pane-name-input"));
        ASSERT_EQ(window("main")->focusWidget(), name) << c.name;
        QTest::mouseClick(handle(), Qt::LeftButton, {}, c.at(card));
        settle();
        EXPECT_EQ(window("main")->focusWidget(), name) << c.name;
        EXPECT_NE(find_element(root(), "pane-editor"), nullptr) << c.name;
        EXPECT_EQ(state().find_workspace("wa")->panes[2].color, c.color) << c.name;
        QTest::keyClick(handle(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(state().editing(), std::nullopt) << c.name;
        EXPECT_EQ(find_element(root(), "pane-editor"), nullptr) << c.name;
        EXPECT_EQ(window("main")->focusWidget(), view("pa3")) << c.name;
    }
    // A press in the note field moves the focus there, and Esc closes from there as well.
    click(el("pane-title:2"));
    auto* note = qobject_cast<TextInput*>(find_element(root(), "pane-note-input"));
    ASSERT_NE(note, nullptr);
    click(note);
    EXPECT_EQ(window("main")->focusWidget(), note);
    QTest::keyClick(handle(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(find_element(root(), "pane-editor"), nullptr);
}

// Focus moving into a terminal makes its pane the active one and saves, also when it was the
// active one already; coming back to the window (its focus unchanged) is no news.
TEST_F(PanesWindowTest, FocusEnteringTheActiveTerminalSaves) {
    auto no_save_pending = [this] { return wait_until([this] { return !state().save_pending(); }, 5000); };
    ASSERT_EQ(window("main")->focusWidget(), view("pa1"));
    ASSERT_EQ(state().find_workspace("wa")->activePaneId, "pa1");
    view("pa1")->clearFocus();
    settle();
    ASSERT_TRUE(no_save_pending());
    view("pa1")->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(state().save_pending()) << "focus entered the active terminal";
    EXPECT_EQ(state().find_workspace("wa")->activePaneId, "pa1");

    // Another pane's terminal: it becomes the active pane.
    ASSERT_TRUE(no_save_pending());
    view("pa2")->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(state().save_pending());
    EXPECT_EQ(state().find_workspace("wa")->activePaneId, "pa2");

    // A second window takes the focus and gives it back: this window's focus never moved.
    ASSERT_TRUE(no_save_pending());
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &other);
    window("main")->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window("main")));
    ASSERT_EQ(QApplication::focusWidget(), view("pa2"));
    settle();
    EXPECT_FALSE(state().save_pending()) << "the window's focus did not change";
}

// A busy program reads a click (or Esc) and the keys typed right after it in one go, and handles
// them one after the other before any refresh runs. The keys still go where that input moved the
// focus, never to the field or terminal that had it before.
TEST_F(PanesWindowTest, KeysTypedRightAfterAnInputFollowWhereItMovedTheFocus) {
    struct Case {
        const char* name;
        std::function<void()> before;  // settled
        std::function<void()> input;   // not settled: the keys follow at once
        std::string pane;              // the terminal that gets the keys
    };
    auto press_at = [this](QPoint p) {
        const QPointF global = handle()->mapToGlobal(QPointF(p));
        qt_handleMouseEvent(handle(), QPointF(p), global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                            ++QTest::lastMouseTimestamp);
        qt_handleMouseEvent(handle(), QPointF(p), global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            ++QTest::lastMouseTimestamp);
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    };
    // 2 px into the header's left margin: the cell's own ground, not its title.
    auto header_ground = [this](int index) {
        QWidget* header = el(QString("pane-header:%1").arg(index));
        return header->mapTo(window("main"), QPoint(2, header->height() / 2));
    };
    const std::vector<Case> cases = {
        {"a click out of the editor", [this] { click(el("pane-title:0")); }, [&] { press_at(at(view("pa2"))); }, "pa1"},
        {"Esc in the editor", [this] { click(el("pane-title:2")); },
         [this] {
             qt_handleKeyEvent(handle(), QEvent::KeyPress, Qt::Key_Escape, {});
             qt_handleKeyEvent(handle(), QEvent::KeyRelease, Qt::Key_Escape, {});
         },
         "pa3"},
        {"a click on another pane's header", [this] { click(view("pa1")); }, [&] { press_at(header_ground(3)); },
         "pa4"},
    };
    for (const Case& c : cases) {
        c.before();
        typed_->clear();
        const auto names = [this] {
            std::vector<std::string> out;
            for (const Pane& p : state().find_workspace("wa")->panes) out.push_back(p.name);
            return out;
        }();
        c.input();
        for (const char* k : {"c", "d"}) {
            qt_handleKeyEvent(handle(), QEvent::KeyPress, k[0] - 'a' + Qt::Key_A, {}, QString::fromLatin1(k));
            qt_handleKeyEvent(handle(), QEvent::KeyRelease, k[0] - 'a' + Qt::Key_A, {}, QString::fromLatin1(k));
        }
        settle();
        EXPECT_EQ(*typed_, (std::map<std::string, std::string>{{c.pane, "cd"}})) << c.name;
        EXPECT_EQ(window("main")->focusWidget(), view(c.pane)) << c.name;
        EXPECT_EQ(state().editing(), std::nullopt) << c.name;
        std::vector<std::string> after;
        for (const Pane& p : state().find_workspace("wa")->panes) after.push_back(p.name);
        EXPECT_EQ(after, names) << c.name << ": no key renamed a pane";
    }
}

// A click outside the open editor closes it; a click on the layout button of an open picker
// closes the picker instead of opening it again.
TEST_F(PanesWindowTest, AClickOutsideClosesTheCards) {
    click(el("pane-title:0"));
    ASSERT_NE(find_element(root(), "pane-editor"), nullptr);
    click(el("pane:3"));
    EXPECT_EQ(state().editing(), std::nullopt);
    EXPECT_EQ(find_element(root(), "pane-editor"), nullptr);

    click(el("layout-button"));
    ASSERT_NE(find_element(root(), "layout-picker"), nullptr);
    click(el("layout-button"));
    EXPECT_FALSE(state().popover());
    EXPECT_EQ(find_element(root(), "layout-picker"), nullptr);
    click(el("layout-button"));
    click(el("layout:2"));
    EXPECT_EQ(state().find_workspace("wa")->layout, LayoutMode::Rows);
    EXPECT_EQ(find_element(root(), "layout-picker"), nullptr);
}

// The settings page is the body under a "Settings" header; closing it shows the same views again,
// unmoved.
TEST_F(PanesWindowTest, SettingsPageIsTheBodyAndTheTerminalsComeBackUnmoved) {
    const QRect before = view("pa1")->geometry();
    QWidget* cell = view("pa1")->parentWidget();
    state().set_current_window("main");
    state().toggle_settings_page();
    settle();
    ASSERT_TRUE(state().settings_open("main"));
    EXPECT_EQ(qobject_cast<Part*>(el("panes-title"))->text(), QStringLiteral("Settings"));
    EXPECT_NE(el("settings-page"), nullptr);
    EXPECT_EQ(el("pane:0"), nullptr);
    EXPECT_EQ(el("layout-button"), nullptr);
    state().close_settings_page();
    settle();
    EXPECT_EQ(view("pa1")->parentWidget(), cell);
    EXPECT_EQ(view("pa1")->geometry(), before);
    EXPECT_TRUE(view("pa1")->isVisible());
}

// A settings change reaches every live terminal in one configuration.
TEST_F(PanesWindowTest, SettingsReachTheLiveTerminalsInTheirConfiguration) {
    TerminalView* v = view("pa1");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->config().copy_on_select);
    state().set_copy_on_select(true);
    state().set_cursor_style(CursorStyle::Underline);
    state().font_size_up();
    EXPECT_TRUE(v->config().copy_on_select);
    EXPECT_EQ(v->config().cursor_style, CursorStyle::Underline);
    EXPECT_DOUBLE_EQ(v->config().font_size, 14.0);
    EXPECT_EQ(view("pb1")->config(), v->config());
}

// The folder button shows the pane's folder when it exists: its remembered one, else the
// workspace's project folder; with neither it does nothing.
TEST_F(PanesWindowTest, FolderButtonShowsAnExistingFolder) {
    const std::string project = data_path().string();
    click(el("pane-folder:0"));
    EXPECT_TRUE(revealed_->empty());
    state().set_workspace_folder("wa", project);
    settle();
    click(el("pane-folder:0"));
    EXPECT_EQ(*revealed_, (std::vector<std::string>{project}));
    // Text from the store is drawn as it is, never as markup.
    state().set_pane_name("pa1", "<b>bold</b>");
    settle();
    EXPECT_EQ(qobject_cast<Part*>(el("pane:0")->findChild<Part*>("pane-name"))->text(), QStringLiteral("<b>bold</b>"));
    EXPECT_TRUE(root()->panes()->findChildren<QLabel*>().isEmpty());
}

}  // namespace
}  // namespace korvix::uitest
