// The sidebar of a real window, driven through the window system's path (hit-testing, the
// capture-phase press, double-click synthesis) and found by object name.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "app_test_util.h"
#include "find_element.h"
#include "ui/kit/drag.h"
#include "ui/kit/overlay.h"
#include "ui/kit/text_input.h"
#include "ui/root.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/workspace_menu.h"
#include "ui/sidebar/workspace_row.h"

namespace korvix::uitest {
namespace {

Part* part(QWidget* root, const QString& name) { return qobject_cast<Part*>(find_element(root, name)); }

struct Recorded {
    std::vector<std::string> revealed;
    int product_pages = 0;
    std::vector<QString> prompts;
    std::function<void(std::optional<std::string>)> pending_answer;
};

class SidebarTest : public ProgramTest {
public:
    // main: "Alpha" (pa1 named "server" with a note, pa2 unnamed), "Beta" (pb1), "Parked" (pp1,
    // parked); w2: "Gamma" (pc1).
    void SetUp() override {
        ProgramTest::SetUp();
        Pane server = pane("pa1");
        server.name = "server";
        server.note = "port 8080\r\nsecond line";
        Workspace parked = workspace("wp", "Parked", "main", {pane("pp1")});
        parked.parked = true;
        write_workspaces({workspace("wa", "Alpha", "main", {server, pane("pa2")}),
                          workspace("wb", "Beta", "main", {pane("pb1")}), parked,
                          workspace("wc", "Gamma", "w2", {pane("pc1")})});
        ProgramOptions o = options();
        auto rec = recorded;
        o.desktop.reveal_folder = [rec](const std::string& folder) {
            rec->revealed.push_back(folder);
            return true;
        };
        o.desktop.open_product_page = [rec] { ++rec->product_pages; };
        o.desktop.choose_folder = [rec](QWidget*, const QString& prompt,
                                        std::function<void(std::optional<std::string>)> answer) {
            rec->prompts.push_back(prompt);
            rec->pending_answer = std::move(answer);
        };
        start(std::move(o));
        ASSERT_TRUE(window("main") && window("w2"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window("main")));
        settle();
    }

    Root* root(const std::string& id = "main") const { return window(id)->root(); }
    QWidget* el(const QString& name, const std::string& win = "main") const { return find_element(root(win), name); }

    // A click (or double click) at the widget's centre through the window system's path.
    void click(QWidget* w, bool twice = false, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(w, nullptr);
        MainWindow* win = qobject_cast<MainWindow*>(w->window());
        ASSERT_NE(win, nullptr);
        const QPoint at = w->mapTo(win, w->rect().center());
        if (twice) {
            QTest::mouseDClick(win->windowHandle(), button, {}, at);
        } else {
            QTest::mouseClick(win->windowHandle(), button, {}, at);
        }
        settle();
    }
    void click_at(MainWindow* win, QPoint at) {
        QTest::mouseClick(win->windowHandle(), Qt::LeftButton, {}, at);
        settle();
    }

    std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();
};

TEST_F(SidebarTest, ListsRowsEntriesAndTheParkedBlock) {
    EXPECT_EQ(part(root(), "ws:0")->property("fullText").toString(), "Alpha");
    EXPECT_TRUE(part(root(), "ws:0")->property("active").toBool());
    EXPECT_EQ(part(root(), "ws:1")->property("fullText").toString(), "Beta");
    EXPECT_EQ(el("ws:2"), nullptr);
    // The other window's workspace is not here, and its own sidebar lists only it.
    EXPECT_EQ(part(root("w2"), "ws:0")->property("fullText").toString(), "Gamma");
    EXPECT_EQ(el("ws:1", "w2"), nullptr);

    auto* entry0 = qobject_cast<PaneEntry*>(el("pane-item:0"));
    auto* entry1 = qobject_cast<PaneEntry*>(el("pane-item:1"));
    ASSERT_TRUE(entry0 && entry1);
    EXPECT_EQ(entry0->name_line()->text(), "server");
    EXPECT_EQ(entry0->note_line()->text(), "port 8080");
    EXPECT_EQ(entry1->name_line()->text(), "Terminal 2");
    EXPECT_FALSE(entry1->note_line()->isVisible());
    EXPECT_TRUE(entry0->property("active").toBool());
    EXPECT_FALSE(entry1->property("active").toBool());
    // The entries follow the active row, before the next row.
    EXPECT_LT(el("ws:0")->mapTo(root(), QPoint()).y(), entry0->mapTo(root(), QPoint()).y());
    EXPECT_LT(entry1->mapTo(root(), QPoint()).y(), el("ws:1")->mapTo(root(), QPoint()).y());

    // Folded parked list with its count; unfolding shows the parked row.
    EXPECT_EQ(part(root(), "parked-toggle")->findChildren<Part*>().size(), 2);
    EXPECT_EQ(el("parked:0"), nullptr);
    click(el("parked-toggle"));
    EXPECT_TRUE(state().parked_open());
    ASSERT_NE(el("parked:0"), nullptr);
    EXPECT_EQ(part(root(), "parked:0")->property("fullText").toString(), "Parked");
    EXPECT_EQ(el("ws-menu:1000")->objectName(), "ws-menu:1000");
    // No label that could read a name as markup.
    EXPECT_TRUE(window("main")->findChildren<QLabel*>().isEmpty());
}

// An entry is padded 8 px left and right and 4 px above and below, once: the swatch and the two
// lines sit right inside that padding.
TEST_F(SidebarTest, TerminalEntriesArePaddedOnce) {
    for (const char* name : {"pane-item:0", "pane-item:1"}) {
        SCOPED_TRACE(name);
        auto* entry = qobject_cast<PaneEntry*>(el(name));
        ASSERT_NE(entry, nullptr);
        Part* name_line = entry->name_line();
        Part* note_line = entry->note_line();
        EXPECT_EQ(entry->swatch()->mapTo(entry, QPoint()), QPoint(8, 4 + 3));
        EXPECT_EQ(entry->swatch()->size(), QSize(10, 10));
        // After the swatch and the 8 px gap; up to 8 px before the right edge.
        EXPECT_EQ(name_line->mapTo(entry, QPoint()), QPoint(8 + 10 + 8, 4));
        EXPECT_EQ(name_line->mapTo(entry, QPoint(name_line->width(), 0)).x(), entry->width() - 8);
        const int lines = name_line->height() + (note_line->isVisible() ? note_line->height() : 0);
        EXPECT_EQ(entry->height(), 4 + lines + 4);
    }
    // Both kinds are here: one with a note line, one without.
    EXPECT_TRUE(qobject_cast<PaneEntry*>(el("pane-item:0"))->note_line()->isVisible());
    EXPECT_FALSE(qobject_cast<PaneEntry*>(el("pane-item:1"))->note_line()->isVisible());
}

TEST_F(SidebarTest, SelectByClickAndRevealATerminal) {
    state().set_current_window("w2");
    state().toggle_settings_page();
    state().set_current_window("w2");
    click(el("ws:1"));
    // The press made main current before the row selected in it.
    EXPECT_EQ(state().current_window(), "main");
    EXPECT_EQ(state().active_workspace("main")->id, "wb");
    EXPECT_TRUE(part(root(), "ws:1")->property("active").toBool());
    EXPECT_EQ(qobject_cast<PaneEntry*>(el("pane-item:0"))->model().pane_id, "pb1");
    EXPECT_EQ(el("pane-item:1"), nullptr);

    click(el("ws:0"));
    click(el("pane-item:1"));
    EXPECT_EQ(state().active_workspace("main")->activePaneId, "pa2");
    EXPECT_TRUE(el("pane-item:1")->property("active").toBool());
}

TEST_F(SidebarTest, DoubleClickSelectsThenOpensTheRename) {
    click(el("ws:1"), true);
    EXPECT_EQ(state().active_workspace("main")->id, "wb");
    EXPECT_EQ(state().editing(), EditTarget::workspace("wb"));
    EXPECT_EQ(state().editor_window(), "main");
    // The field sits in the row, focused, its whole text selected; the other window has none.
    auto* input = qobject_cast<TextInput*>(el("rename-input"));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(el("ws:1")->isAncestorOf(input));
    EXPECT_EQ(input->text(), "Beta");
    EXPECT_EQ(window("main")->focusWidget(), input);
    EXPECT_EQ(find_element(root("w2"), "rename-input"), nullptr);
    // Typing replaces the selection.
    QTest::keyClicks(input, "Web");
    EXPECT_EQ(input->text(), "Web");
}

// Opens the rename field of ws:1 ("Beta") and types over its name.
TextInput* rename_beta(SidebarTest& t, const QString& typed);

TEST_F(SidebarTest, RenameEndsWithEnterEscapeOrAClickOutside) {
    struct Case {
        const char* name;
        std::function<void(SidebarTest&, TextInput*)> end;
        std::string name_after;
    };
    const std::vector<Case> cases = {
        {"enter", [](SidebarTest&, TextInput* in) { QTest::keyClick(in, Qt::Key_Return); }, "Web"},
        {"escape", [](SidebarTest&, TextInput* in) { QTest::keyClick(in, Qt::Key_Escape); }, "Beta"},
        {"click on another row", [](SidebarTest& t, TextInput*) { t.click(t.el("ws:0")); }, "Web"},
        {"click on the empty panes area", [](SidebarTest& t, TextInput*) { t.click(t.el("panes")); }, "Web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().rename_workspace("wb", "Beta");
        TextInput* input = rename_beta(*this, "Web");
        ASSERT_NE(input, nullptr);
        QPointer<TextInput> alive = input;
        state().take_focus_request("main");
        c.end(*this, input);
        settle();
        EXPECT_EQ(state().find_workspace("wb")->name, c.name_after);
        EXPECT_FALSE(state().editing());
        EXPECT_EQ(el("rename-input"), nullptr);
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(part(root(), "ws:1")->property("fullText").toString(), QString::fromStdString(c.name_after));
    }
}

TEST_F(SidebarTest, RenameSurvivesAnotherWindowBecomingActive) {
    TextInput* input = rename_beta(*this, "Web");
    ASSERT_NE(input, nullptr);
    window("w2")->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window("w2")));
    settle();
    EXPECT_EQ(state().editing(), EditTarget::workspace("wb"));
    EXPECT_EQ(el("rename-input"), input);
    EXPECT_EQ(state().find_workspace("wb")->name, "Beta");
    window("main")->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window("main")));
    QTest::keyClick(input, Qt::Key_Return);
    settle();
    EXPECT_EQ(state().find_workspace("wb")->name, "Web");
}

TEST_F(SidebarTest, AHeldRenameFieldWhoseTargetWentAway) {
    // Its workspace deleted: the field goes, the editor closes, nothing else is renamed.
    rename_beta(*this, "Web");
    state().remove_workspace("wb");
    settle();
    EXPECT_EQ(el("rename-input"), nullptr);
    EXPECT_FALSE(state().editing());
    EXPECT_EQ(state().find_workspace("wa")->name, "Alpha");

    // Replaced by another workspace's rename: the typed text renames neither of them.
    state().add_workspace();
    settle();
    const std::string fresh = state().active_workspace("main")->id;
    const std::string fresh_name = state().find_workspace(fresh)->name;
    click(el("ws:0"), true);
    auto* first = qobject_cast<TextInput*>(el("rename-input"));
    ASSERT_NE(first, nullptr);
    QTest::keyClicks(first, "Typed");
    QPointer<TextInput> old = first;
    state().set_current_window("main");
    state().open_editor(EditTarget::workspace(fresh));
    settle();
    EXPECT_EQ(state().find_workspace("wa")->name, "Alpha");
    EXPECT_EQ(state().find_workspace(fresh)->name, fresh_name);
    auto* second = qobject_cast<TextInput*>(el("rename-input"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), fresh_name);
    EXPECT_TRUE(old.isNull());
    QTest::keyClick(second, Qt::Key_Escape);
    settle();

    // The rename closed behind its back (a menu opened): what was typed is kept, as a blur would.
    click(el("ws:0"), true);
    auto* third = qobject_cast<TextInput*>(el("rename-input"));
    ASSERT_NE(third, nullptr);
    QTest::keyClicks(third, "Kept");
    state().toggle_popover(Popover::layout_picker());
    settle();
    EXPECT_EQ(state().find_workspace("wa")->name, "Kept");
    EXPECT_EQ(el("rename-input"), nullptr);
}

TextInput* rename_beta(SidebarTest& t, const QString& typed) {
    t.click(t.el("ws:1"), true);
    auto* input = qobject_cast<TextInput*>(t.el("rename-input"));
    if (input) QTest::keyClicks(input, typed);
    return input;
}

TEST_F(SidebarTest, MenuOpensClosesAndIsNotReopenedByItsOwnButton) {
    QWidget* dots = el("ws-menu:1");
    ASSERT_NE(dots, nullptr);
    click(dots);
    // The menu opens without selecting the workspace.
    EXPECT_EQ(state().popover(), Popover::workspace_menu("wb"));
    EXPECT_EQ(state().active_workspace("main")->id, "wa");
    QWidget* card = el("workspace-menu");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(find_element(card, "m-rename"), nullptr);
    EXPECT_NE(el("dismiss-layer"), nullptr);
    // The dots stay visible while their menu is open.
    EXPECT_EQ(part(root(), "ws-menu:1")->current_opacity(), 1.0);
    EXPECT_EQ(part(root(), "ws-menu:0")->current_opacity(), 0.0);

    // A click on the button that opened it closes it, and the layer keeps it from reopening.
    click(dots);
    EXPECT_FALSE(state().popover());
    EXPECT_EQ(el("workspace-menu"), nullptr);
    EXPECT_EQ(el("dismiss-layer"), nullptr);

    // A click anywhere outside closes it too; a click inside reaches the card.
    click(dots);
    ASSERT_TRUE(state().popover());
    click(find_element(el("workspace-menu"), "folder-line"));
    EXPECT_TRUE(state().popover());
    click_at(window("main"), root()->mapTo(window("main"), QPoint(root()->width() - 20, root()->height() - 20)));
    EXPECT_FALSE(state().popover());
    // Only in the window where it was opened.
    click(dots);
    EXPECT_EQ(find_element(root("w2"), "workspace-menu"), nullptr);
}

TEST_F(SidebarTest, DeleteAsksFirst) {
    click(el("ws-menu:1"));
    click(el("m-delete"));
    EXPECT_EQ(state().popover(), Popover::confirm_delete("wb"));
    EXPECT_EQ(el("m-rename"), nullptr);
    EXPECT_EQ(part(root(), "confirm-text")->text(), "Delete \"Beta\"? Its 1 terminal will be stopped.");
    QWidget* card = el("workspace-menu");
    QWidget* cancel = el("cancel-delete");
    ASSERT_TRUE(card && cancel);
    EXPECT_TRUE(card->rect().contains(QRect(cancel->mapTo(card, QPoint()), cancel->size())))
        << card->height() << " " << cancel->mapTo(card, QPoint()).y();
    click(el("cancel-delete"));
    EXPECT_FALSE(state().popover());
    EXPECT_NE(state().find_workspace("wb"), nullptr);

    click(el("ws-menu:1"));
    click(el("m-delete"));
    click(el("confirm-delete"));
    EXPECT_FALSE(state().popover());
    EXPECT_EQ(state().find_workspace("wb"), nullptr);
    EXPECT_EQ(shells->killed, std::vector<std::string>{"pb1"});
    EXPECT_EQ(el("ws:1"), nullptr);
}

TEST_F(SidebarTest, MoveToAnotherWindowAndToANewOne) {
    click(el("ws-menu:1"));
    EXPECT_EQ(part(root(), "m-move:0")->text(), "Window 2");
    click(el("m-move:0"));
    EXPECT_EQ(state().find_workspace("wb")->windowId, "w2");
    EXPECT_EQ(state().active_workspace("w2")->id, "wb");
    EXPECT_EQ(el("ws:1"), nullptr);
    // Stored order: Beta comes before Gamma.
    EXPECT_EQ(part(root("w2"), "ws:0")->property("fullText").toString(), "Beta");

    click(el("ws-menu:0"));
    click(el("m-move-new"));
    EXPECT_EQ(state().find_workspace("wa")->windowId, "w3");
    ASSERT_NE(window("w3"), nullptr);
    EXPECT_TRUE(window("w3")->isVisible());
}

TEST_F(SidebarTest, ParkLaunchAndFolderItems) {
    click(el("ws-menu:1"));
    EXPECT_EQ(part(root(), "m-park")->text(), "Park (stop its terminals)");
    EXPECT_EQ(el("m-reveal"), nullptr);
    EXPECT_EQ(part(root(), "m-folder")->text(), "Choose folder\u2026");
    click(el("m-park"));
    EXPECT_TRUE(state().find_workspace("wb")->parked);
    EXPECT_FALSE(state().popover());

    // A parked row launches from its own button without being selected.
    click(el("parked-toggle"));
    auto* row = qobject_cast<WorkspaceRow*>(el("parked:0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->model().workspace_id, "wb");
    EXPECT_EQ(row->current_opacity(), 0.7);
    click(el("ws-launch:0"));
    EXPECT_FALSE(state().find_workspace("wb")->parked);
    EXPECT_EQ(state().active_workspace("main")->id, "wa");

    // Choosing a folder: the menu closes first, the answer arrives later for that workspace.
    click(el("ws-menu:1"));
    click(el("m-folder"));
    EXPECT_FALSE(state().popover());
    ASSERT_EQ(recorded->prompts, std::vector<QString>{"Choose the project folder"});
    click(el("ws:0"));
    recorded->pending_answer(std::string("/home/u/web"));
    settle();
    EXPECT_EQ(state().find_workspace("wb")->folder, "/home/u/web");
    EXPECT_EQ(state().find_workspace("wa")->folder, "");
    recorded->pending_answer(std::nullopt);  // a cancelled prompt changes nothing
    EXPECT_EQ(state().find_workspace("wb")->folder, "/home/u/web");

    click(el("ws-menu:1"));
    EXPECT_EQ(part(root(), "m-folder")->text(), "Change folder\u2026");
    EXPECT_EQ(part(root(), "folder-line")->text(), "/home/u/web");
    click(el("m-reveal"));
    EXPECT_EQ(recorded->revealed, std::vector<std::string>{"/home/u/web"});
    EXPECT_FALSE(state().popover());
    click(el("ws-menu:1"));
    click(el("m-clear-folder"));
    EXPECT_EQ(state().find_workspace("wb")->folder, "");
}

// Without a folder the menu says so in a sentence that wraps inside the card, which grows to hold
// it; a folder is one line cut with an ellipsis.
TEST_F(SidebarTest, MenuFolderLineWrapsTheSentenceAndCutsAFolder) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    const QFontMetricsF fm(font);
    auto check_card = [&](const char* what) -> Part* {
        QWidget* card = el("workspace-menu");
        Part* line = part(root(), "folder-line");
        EXPECT_TRUE(card && line) << what;
        if (!card || !line) return nullptr;
        // Every entry lies inside the card, one under the other.
        int bottom = 0;
        for (QWidget* w : card->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || w == qobject_cast<FloatingPart*>(card)->shadow_widget()) continue;
            EXPECT_TRUE(card->rect().contains(w->geometry())) << what << " " << w->objectName().toStdString();
            EXPECT_GE(w->y(), bottom) << what << " " << w->objectName().toStdString();
            bottom = w->geometry().bottom() + 1;
        }
        return line;
    };

    click(el("ws-menu:1"));
    Part* line = check_card("no folder");
    ASSERT_NE(line, nullptr);
    const QString sentence = QStringLiteral("Not set. New terminals start in your home folder.");
    EXPECT_EQ(line->text(), sentence);
    const qreal inner = line->width() - 16;
    ASSERT_GT(fm.horizontalAdvance(sentence), inner) << "the case needs a sentence wider than the card";
    // Two lines and the padding below, no more than the wrapped sentence needs.
    EXPECT_GE(line->height(), static_cast<int>(2 * fm.height()) + 4);
    EXPECT_EQ(line->height(), line->heightForWidth(line->width()));
    const int wrapped = line->height();
    click(el("ws-menu:1"));

    state().set_workspace_folder("wb", "/home/u/projects/a-folder-with-a-rather-long-name/and/deeper/still");
    settle();
    click(el("ws-menu:1"));
    line = check_card("folder");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->hasHeightForWidth());
    EXPECT_LT(line->height(), wrapped);
}

TEST_F(SidebarTest, HideTheSidebarAndFooterControls) {
    click(el("open-settings"));
    EXPECT_TRUE(state().settings_open("main"));
    // The panes area shows the settings page as its body, under its header titled "Settings".
    EXPECT_NE(el("settings-page"), nullptr);
    EXPECT_EQ(el("split-view"), nullptr);
    EXPECT_EQ(part(root(), "panes-title")->text(), "Settings");
    click(el("open-settings"));
    EXPECT_FALSE(state().settings_open("main"));

    click(el("brand"));
    EXPECT_EQ(recorded->product_pages, 1);
    EXPECT_EQ(part(root(), "version")->text(), "v" KORVIX_VERSION);

    const size_t before = state().store().workspaces->workspaces.size();
    click(el("new-workspace"));
    EXPECT_EQ(state().store().workspaces->workspaces.size(), before + 1);
    EXPECT_NE(el("ws:2"), nullptr);

    click(el("hide-sidebar"));
    EXPECT_TRUE(state().sidebar_hidden("main"));
    EXPECT_EQ(el("sidebar"), nullptr);
    EXPECT_NE(el("sidebar", "w2"), nullptr);
    QTest::keyClick(window("main"), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_NE(el("sidebar"), nullptr);
}

TEST_F(SidebarTest, MenuOpensAboveARowNearTheBottomOfAShortWindow) {
    MainWindow* w = window("main");
    for (int i = 0; i < 8; ++i) state().add_workspace();
    w->resize(900, 720);
    settle();
    auto card_below_row = [&](const QString& row_name) {
        QWidget* row = el(row_name);
        auto* list = root()->sidebar()->list();
        list->ensureWidgetVisible(row);
        settle();
        click(el(QString("ws-menu:") + row_name.mid(3)));
        QWidget* card = el("workspace-menu");
        EXPECT_NE(card, nullptr);
        const int row_top = row->mapTo(root(), QPoint()).y();
        const bool below = card && card->y() > row_top;
        // Right edge 4 px inside the row's unless that would cut the card off on the left.
        if (card) {
            EXPECT_GE(card->x(), 4);
        }
        click(el(QString("ws-menu:") + row_name.mid(3)));
        return below;
    };
    EXPECT_TRUE(card_below_row("ws:0"));
    EXPECT_FALSE(card_below_row("ws:9"));
}

TEST_F(SidebarTest, ASyncThatChangesNothingTouchesNothing) {
    Root* r = root();
    r->sync();
    const int changes = r->sync_changes();
    const int sidebar_changes = r->sidebar()->sync_changes();
    r->sync();
    r->sync();
    EXPECT_EQ(r->sync_changes(), changes);
    EXPECT_EQ(r->sidebar()->sync_changes(), sidebar_changes);
    // A change in another window's workspace does not change this window's record either.
    state().rename_workspace("wc", "Gamma 2");
    settle();
    EXPECT_EQ(r->sync_changes(), changes);
    state().rename_workspace("wa", "Alpha 2");
    settle();
    EXPECT_EQ(r->sync_changes(), changes + 1);
    EXPECT_EQ(part(r, "ws:0")->property("fullText").toString(), "Alpha 2");
}

// A drag source standing in for a pane header.
class FakeHeader final : public QWidget {
public:
    FakeHeader(std::string pane, QWidget* parent)
        : QWidget(parent), gesture_([pane] {
              return std::optional<PaneDrag>(PaneDrag{pane, "server", Hsla{0.5f, 0.6f, 0.5f, 1}});
          }) {}
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override { gesture_.press(this, *e); }
    void mouseMoveEvent(QMouseEvent* e) override { gesture_.move(this, *e); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!gesture_.release(this, *e)) ++clicks;
    }

private:
    DragGesture gesture_;
};

TEST_F(SidebarTest, DraggedTitleDropsOnAWorkspaceRow) {
    MainWindow* w = window("main");
    auto* header = new FakeHeader("pa2", root()->panes_slot());
    header->setGeometry(300, 100, 120, 24);
    header->show();
    settle();
    QWindow* handle = w->windowHandle();
    const QPoint start = header->mapTo(w, QPoint(10, 10));
    auto* row = qobject_cast<WorkspaceRow*>(el("ws:1"));
    ASSERT_NE(row, nullptr);
    const QPoint over_row = row->mapTo(w, row->rect().center());

    // A press and release without travel is a click, not a drag.
    QTest::mouseClick(handle, Qt::LeftButton, {}, start);
    EXPECT_EQ(header->clicks, 1);

    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(30, 0));
    DragController* drag = DragController::of(header);
    ASSERT_NE(drag, nullptr);
    ASSERT_TRUE(drag->active());
    ASSERT_NE(drag->ghost(), nullptr);
    EXPECT_EQ(drag->ghost()->label(), "server");
    QTest::mouseMove(handle, over_row);
    EXPECT_TRUE(row->drag_over());
    EXPECT_EQ(drag->target(), static_cast<DropTarget*>(row));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, over_row);
    settle();
    EXPECT_FALSE(drag->active());
    EXPECT_FALSE(row->drag_over());
    EXPECT_EQ(header->clicks, 1);
    EXPECT_EQ(state().workspace_of_pane("pa2")->id, "wb");

    // Escape cancels: nothing moves.
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(30, 0));
    QTest::mouseMove(handle, over_row);
    ASSERT_TRUE(drag->active());
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(drag->active());
    EXPECT_FALSE(row->drag_over());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, over_row);
    settle();
    EXPECT_EQ(state().workspace_of_pane("pa1")->id, "wa");
}

}  // namespace
}  // namespace korvix::uitest
