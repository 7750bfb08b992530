// The panes area offscreen, driven through its controls by object name.
#include <QLineEdit>
#include <chrono>
#include <thread>

#include "panes_test_util.h"
#include "ui/panes/pane_cell.h"
#include "ui/panes/panes_header.h"
#include "ui/panes/panes_parts.h"
#include "ui/panes/split_view.h"

namespace korvix::uitest {
namespace {

using testing::pane;
using testing::store_with;
using testing::workspace;

// Builds a store holding the single workspace "w1" with panes p1 to p4 in the given layout mode.
// Auto is the default; tests that depend on where cells sit pass Rows, Columns and so on to fix
// the order.
StoreData four_panes(LayoutMode mode = LayoutMode::Auto) {
    Workspace ws = workspace("w1", {pane("p1"), pane("p2"), pane("p3"), pane("p4")});
    ws.layout = mode;
    return store_with({ws});
}

// Walks every entry of kLayoutOptions in turn, opening the picker through the header button each
// time. Each pass checks where the card sits, which option carries the selection mark, and that a
// pick stores its mode, drops any stored split ratio and closes the popover.
TEST_F(PanesTest, PickingEachLayoutSetsItAndClosesThePicker) {
    start(four_panes());
    for (size_t k = 0; k < kLayoutOptions.size(); ++k) {
        const LayoutOption& option = kLayoutOptions[k];
        // The click only changes the state's popover. The card is created later, by the sync that
        // rebuilds the area from the state, so the popover is checked first and the card only
        // after sync.
        click(find("layout-button"));
        ASSERT_EQ(state->popover(), Popover::layout_picker()) << option.label;
        sync();
        QWidget* card = area->picker_card();
        ASSERT_TRUE(card && card->isVisible()) << option.label;
        // The card hangs 32 px below the button's anchor, flush with its right edge.
        QWidget* anchor = area->header()->picker_anchor();
        // QRect::topRight is (x + width - 1, top), hence the anchor's width - 1 here. With a 100
        // px anchor whose left edge is at window x 500, the card's rightmost column is 599 and its
        // top row is 32 px below the anchor's top.
        EXPECT_EQ(card->geometry().topRight(), anchor->mapTo(window.get(), QPoint(anchor->width() - 1, 32)));
        EXPECT_EQ(card->width(), LayoutPicker::kWidth);
        // The current layout's option alone has the accent border.
        for (size_t j = 0; j < kLayoutOptions.size(); ++j)
            EXPECT_EQ(find(QString("layout:%1").arg(j))->property("selected").toBool(),
                      kLayoutOptions[j].mode == state->active_workspace("main")->layout)
                << option.label << " option " << j;
        // A ratio is stored just before each pick, so the check after the click shows that
        // choosing a layout clears it.
        state->set_split_ratio("w1", 0.3);
        click(find(QString("layout:%1").arg(k)));
        EXPECT_EQ(state->active_workspace("main")->layout, option.mode) << option.label;
        EXPECT_FALSE(state->active_workspace("main")->split) << option.label;
        EXPECT_FALSE(state->popover()) << option.label;
        sync();
        EXPECT_EQ(area->picker_card(), nullptr);
        // The label is compared as a std::string with the option's label, so the header must show
        // the label exactly, with nothing added.
        EXPECT_EQ(static_cast<Part*>(find("layout-label"))->text().toStdString(), option.label);
    }
    // Clicking the button of an open picker closes it.
    click(find("layout-button"));
    sync();
    // The first click and the sync open the picker. This second click on the same button must
    // close it again without any option being chosen.
    click(find("layout-button"));
    EXPECT_FALSE(state->popover());
}

// Cells follow the tree: rows make four stacked cells with 1 px gaps; every terminal view sits
// in its own cell's terminal area.
TEST_F(PanesTest, CellsTileTheBodyAndHoldTheirViews) {
    // Rows stacks the four panes top to bottom in pane order, so slot i is expected to hold p(i+1)
    // and to span the body's full width.
    start(four_panes(LayoutMode::Rows));
    QWidget* body = area->split_view();
    std::vector<QRect> cells;
    for (int i = 0; i < 4; ++i) {
        // Cells are looked up by slot name "pane:N", while pane_id says which pane fills that
        // slot. The two agree here only because nothing has been reordered yet.
        auto* cell = qobject_cast<PaneCell*>(find(QString("pane:%1").arg(i)));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->pane_id(), "p" + std::to_string(i + 1));
        EXPECT_EQ(view(cell->pane_id())->parentWidget(), cell);
        EXPECT_EQ(view(cell->pane_id())->geometry(), cell->terminal_rect());
        EXPECT_EQ(cell->width(), body->width());
        cells.push_back(cell->geometry());
    }
    // QRect::bottom is top + height - 1, so a one-pixel gap means each top is the previous bottom
    // plus 2. A cell covering rows 0 to 99 is followed by one that starts at row 101.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(cells[i].top(), cells[i - 1].bottom() + 2) << "1 px gap";
    // With the first cell starting at row 0 and the last ending on the body's final row, the cells
    // and their gaps together fill the body's whole height.
    EXPECT_EQ(cells.front().top(), 0);
    EXPECT_EQ(cells.back().bottom(), body->height() - 1);
    EXPECT_EQ(find("divider-w1"), nullptr) << "four rows have no divider";
    EXPECT_EQ(find("split-w1"), nullptr);
    // The header row of each cell: its title, folder and close buttons.
    EXPECT_NE(find("pane-title:3"), nullptr);
    EXPECT_NE(find("pane-folder:3"), nullptr);
    EXPECT_NE(find("close-pane:3"), nullptr);
}

TEST_F(PanesTest, DraggingTheDividerSetsTheRatioAndADoubleClickResetsIt) {
    // Two panes in the default layout sit side by side with no stored ratio, so the divider starts
    // halfway across the split.
    start(store_with({workspace("w1", {pane("p1"), pane("p2")})}));
    SplitView* split = area->split_view();
    QWidget* divider = find("divider-w1");
    ASSERT_NE(divider, nullptr);
    ASSERT_NE(find("split-w1"), nullptr);
    const int w = split->width();
    const QPoint origin = split->mapTo(window.get(), QPoint(0, 0));
    const int y = origin.y() + split->height() / 2;
    // QRect::center rounds down, so on an even-width divider it picks the left of the two middle
    // columns. The + 1 moves to the right one, which each check compares with the ratio times the
    // width.
    auto divider_centre = [&] { return divider->geometry().center().x() + 1; };
    EXPECT_NEAR(divider_centre(), w / 2, 1);

    // Press, moves and release all go to the window handle in window coordinates, so Qt routes
    // them itself. The moves then reach the divider that took the press, just as a real drag
    // would.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, center_in_window(divider));
    struct Move {
        double fraction;
        double stored;
    };
    // Each move names a pointer position as a fraction of the width and the ratio expected back.
    // 0.95 is held at 0.8 and 0.1 at 0.2, so the stored ratio stays within 0.2 to 0.8. In a 1000
    // px split, a move to x 950 stores 0.8 and the divider is then expected near x 800.
    for (const Move m : {Move{0.75, 0.75}, Move{0.95, 0.8}, Move{0.1, 0.2}, Move{0.4, 0.4}}) {
        QTest::mouseMove(window->windowHandle(), QPoint(origin.x() + static_cast<int>(std::lround(m.fraction * w)), y));
        ASSERT_TRUE(state->active_workspace("main")->split) << m.fraction;
        // The ratio is stored while the drag is still going on, before any sync, and must land
        // within 0.002 of the expected share.
        EXPECT_NEAR(*state->active_workspace("main")->split, m.stored, 0.002) << m.fraction;
        sync();
        // The divider follows onto the new boundary between the two cells.
        EXPECT_NEAR(divider_centre(), m.stored * w, 1.5) << m.fraction;
        // right + 1 equal to left - 1 means exactly one column lies between the two cells. That
        // column is where the divider is measured.
        EXPECT_EQ(find("pane:0")->geometry().right() + 1, find("pane:1")->geometry().left() - 1);
    }
    // The release point is not checked afterwards; the ratio from the last move, 0.4, stays in
    // place until the double click.
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(origin.x() + 2 * w / 5, y));

    // A double click clears the stored ratio rather than writing 0.5. Only after the next sync
    // does the divider return to the middle.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, center_in_window(divider));
    EXPECT_FALSE(state->active_workspace("main")->split);
    sync();
    EXPECT_NEAR(divider_centre(), w / 2, 1);
}

// Main on the right: the ratio is the main pane's share, measured from the far edge.
TEST_F(PanesTest, DividerOfAMainPaneOnTheRightCountsFromTheRight) {
    // With MainRight the first pane is the main one and is placed on the right, beside the other
    // two.
    Workspace ws = workspace("w1", {pane("p1"), pane("p2"), pane("p3")});
    ws.layout = LayoutMode::MainRight;
    start(store_with({ws}));
    SplitView* split = area->split_view();
    QWidget* divider = find("divider-w1");
    ASSERT_NE(divider, nullptr);
    const QPoint origin = split->mapTo(window.get(), QPoint(0, 0));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, center_in_window(divider));
    // The pointer goes to 30 % of the width measured from the left. The stored ratio is the main
    // pane's share, counted from the right edge: 1 - 0.3 = 0.7. In a 1000 px split the divider
    // then sits near x 300 and the main cell fills the rest.
    QTest::mouseMove(window->windowHandle(), origin + QPoint(static_cast<int>(0.3 * split->width()), 50));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {},
                        origin + QPoint(static_cast<int>(0.3 * split->width()), 50));
    ASSERT_TRUE(state->active_workspace("main")->split);
    EXPECT_NEAR(*state->active_workspace("main")->split, 0.7, 0.002);
    sync();
    EXPECT_NEAR(divider->geometry().center().x() + 1, 0.3 * split->width(), 1.5);
    // The main pane (the first) is the wide one on the right.
    EXPECT_GT(find("pane:0")->geometry().left(), divider->geometry().left());
}

// A sync that changes nothing moves nothing, so no terminal is resized.
TEST_F(PanesTest, IdleSyncsResizeNoTerminal) {
    // Each view's resize count is recorded, then five syncs run with no change of state. The
    // placement counter may rise, but no terminal view may be resized.
    start(four_panes());
    std::map<std::string, int> before;
    for (auto& [id, v] : views) before[id] = v->resizes;
    const int placements = area->split_view()->placements();
    for (int i = 0; i < 5; ++i) sync();
    for (auto& [id, v] : views) EXPECT_EQ(v->resizes, before[id]) << id;
    EXPECT_GE(area->split_view()->placements(), placements);
}

TEST_F(PanesTest, DraggingAHeaderOntoAnotherCellSwapsThePanesAndTheViewsStay) {
    // Columns places the four cells left to right in pane order, so slot 2 lies to the right of
    // slot 0.
    start(four_panes(LayoutMode::Columns));
    QWidget* p1_view = view("p1");
    QWidget* p3_view = view("p3");
    QWidget* p1_cell = find("pane:0");
    // p1's view takes the keyboard focus first, so the end of the test can check that the swap
    // leaves focus on the moved terminal.
    p1_view->setFocus();
    ASSERT_EQ(window->focusWidget(), p1_view);
    sync();

    QWidget* header = find("pane-header:0");
    QWidget* target = find("pane:2");
    // The press lands 60 px in from the header's right end, at half its height. A first 20 px move
    // gets the drag under way before the pointer jumps to the target cell's centre.
    const QPoint from = header->mapTo(window.get(), QPoint(header->width() - 60, header->height() / 2));
    const QPoint to = center_in_window(target);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window->windowHandle(), from + QPoint(20, 0));
    QTest::mouseMove(window->windowHandle(), to);
    // While dragging: the target's border turns accent and the ghost shows the pane's shown name.
    EXPECT_TRUE(target->property("dropTarget").toBool());
    auto* ghost = window->findChild<DragGhost*>();
    ASSERT_NE(ghost, nullptr);
    // The ghost shows the pane's shown name, "Terminal 1", not its id p1.
    EXPECT_EQ(ghost->label(), QStringLiteral("Terminal 1"));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, to);

    std::vector<std::string> order;
    for (const Pane& p : state->active_workspace("main")->panes) order.push_back(p.id);
    // Dropping p1 on slot 2 swaps those two panes and leaves the rest in place: p1 p2 p3 p4
    // becomes p3 p2 p1 p4.
    EXPECT_EQ(order, (std::vector<std::string>{"p3", "p2", "p1", "p4"}));
    EXPECT_FALSE(target->property("dropTarget").toBool());
    // The press started on the header that holds the title, so this checks that a drag is not
    // taken as a click and does not open the editor.
    EXPECT_EQ(state->editing(), std::nullopt) << "a drag is not a click on the title";
    sync();
    // Cells stay with their panes: p1's cell (and its view, never re-parented) moved to slot 2.
    EXPECT_EQ(find("pane:2"), p1_cell);
    EXPECT_EQ(p1_view->parentWidget(), p1_cell);
    EXPECT_EQ(p3_view->parentWidget(), find("pane:0"));
    EXPECT_GT(p1_cell->geometry().left(), find("pane:0")->geometry().left());
    EXPECT_EQ(window->focusWidget(), p1_view) << "the moved terminal keeps the keyboard focus";
    EXPECT_EQ(find("pane-title:2")->toolTip(), QStringLiteral("Edit name, note and color"));
    EXPECT_EQ(window->findChild<DragGhost*>(), nullptr);
}

TEST_F(PanesTest, DroppingAHeaderOnItsOwnCellOrOutsideDoesNothing) {
    start(four_panes(LayoutMode::Columns));
    auto order = [&] {
        std::vector<std::string> ids;
        for (const Pane& p : state->active_workspace("main")->panes) ids.push_back(p.id);
        return ids;
    };
    const auto before = order();
    QWidget* header = find("pane-header:1");
    const QPoint from = header->mapTo(window.get(), QPoint(header->width() - 60, 10));
    // From the same press point, two drops are tried: 60 px straight down inside the dragged
    // pane's own cell, and onto the area's header outside every cell. Neither may change the pane
    // order.
    for (const QPoint to : {from + QPoint(0, 60), area->header()->mapTo(window.get(), QPoint(100, 20))}) {
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window->windowHandle(), from + QPoint(0, 20));
        QTest::mouseMove(window->windowHandle(), to);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, to);
        EXPECT_EQ(order(), before);
    }
}

TEST_F(PanesTest, ClickingTheTitleOpensTheEditorWhoseColoursApplyAtOnce) {
    start(four_panes(LayoutMode::Columns));
    click(find("pane-title:3"));
    // Clicking pane 4's title sets the editing target to p4. The card itself appears only after
    // the next sync.
    ASSERT_EQ(state->editing(), EditTarget::pane("p4"));
    sync();
    QWidget* card = area->editor_card();
    ASSERT_TRUE(card && card->isVisible());
    QWidget* cell = find("pane:3");
    // 8 px from the rightmost cell's left edge, below its strip and header, 320 px wide, even where
    // that runs past the window's edge.
    EXPECT_EQ(card->pos(), cell->mapTo(window.get(), QPoint(1 + 8, 1 + 34)));
    EXPECT_EQ(card->width(), 320);

    // The window's two fields sit in the card while it shows, and go back when it closes.
    QLineEdit name, note;
    name.setParent(window.get());
    note.setParent(window.get());
    // name_field and note_field are fixture members that the sync places into the card. They point
    // at locals of this test, so they are cleared again at the end, before these fields are
    // destroyed.
    name_field = &name;
    note_field = &note;
    sync();
    EXPECT_TRUE(card->isAncestorOf(&name));
    EXPECT_TRUE(card->isAncestorOf(&note));
    EXPECT_LT(name.mapTo(card, QPoint()).y(), note.mapTo(card, QPoint()).y());

    EXPECT_TRUE(find("no-color")->property("selected").toBool());
    // A swatch click stores its colour at once, here Rose for swatch 5. After a sync the selection
    // mark moves from "no-color" to that swatch.
    click(find("swatch:5"));
    EXPECT_EQ(state->active_workspace("main")->panes[3].color, PaneColor::Rose);
    EXPECT_EQ(state->editing(), EditTarget::pane("p4")) << "a colour click keeps the editor open";
    sync();
    EXPECT_TRUE(find("swatch:5")->property("selected").toBool());
    EXPECT_FALSE(find("swatch:4")->property("selected").toBool());
    EXPECT_FALSE(find("no-color")->property("selected").toBool());
    // While the editor stays open the sync keeps the same card instead of building a new one.
    EXPECT_EQ(area->editor_card(), card);
    click(find("no-color"));
    EXPECT_EQ(state->active_workspace("main")->panes[3].color, std::nullopt);
    EXPECT_EQ(area->editor_card(), card);

    // Closing the editor removes the card at the next sync. The name field returns to the window
    // as its parent and stays hidden there.
    state->close_editor(true);
    sync();
    EXPECT_EQ(area->editor_card(), nullptr);
    EXPECT_EQ(name.parentWidget(), window.get());
    EXPECT_FALSE(name.isVisible());
    name_field = note_field = nullptr;
}

TEST_F(PanesTest, ClosingAPaneFromItsHeaderGivesItsViewBack) {
    start(four_panes(LayoutMode::Columns));
    // p2's view is kept here so it can be inspected after its pane is closed.
    FakeView* closed = view("p2");
    click(find("close-pane:1"));
    ASSERT_EQ(state->active_workspace("main")->panes.size(), 3u);
    // The session of a closed pane is gone; its view is no longer the area's to show.
    sync();
    // After the sync the closed pane's view has no parent and is hidden. The panes after it move
    // down a slot, so "pane:1" now holds p3 and no "pane:3" exists.
    EXPECT_EQ(closed->parentWidget(), nullptr);
    EXPECT_FALSE(closed->isVisible());
    EXPECT_EQ(find("pane:1"), find("pane:1"));
    EXPECT_EQ(qobject_cast<PaneCell*>(find("pane:1"))->pane_id(), "p3");
    EXPECT_EQ(find("pane:3"), nullptr);
}

TEST_F(PanesTest, APressAnywhereInACellMakesItsPaneActive) {
    start(four_panes(LayoutMode::Columns));
    // A click on a terminal view activates its pane. A click on another cell's header does the
    // same and also records a focus request for that pane.
    click(view("p3"));
    EXPECT_EQ(state->active_workspace("main")->activePaneId, "p3");
    click(find("pane-header:1"));
    EXPECT_EQ(state->active_workspace("main")->activePaneId, "p2");
    EXPECT_EQ(state->focus_request(), "p2");
}

TEST_F(PanesTest, QuartersShowNumberedOpenSlotsThatAddATerminal) {
    // Quarters with two panes leaves two empty slots, numbered 1 and 2 from left to right.
    Workspace ws = workspace("w1", {pane("p1"), pane("p2")});
    ws.layout = LayoutMode::Quarters;
    start(store_with({ws}));
    ASSERT_NE(find("open-slot:1"), nullptr);
    ASSERT_NE(find("open-slot:2"), nullptr);
    EXPECT_EQ(find("open-slot:3"), nullptr);
    EXPECT_LT(find("open-slot:1")->mapTo(window.get(), QPoint()).x(),
              find("open-slot:2")->mapTo(window.get(), QPoint()).x());
    // Clicking slot 2 adds a third pane, but the pane goes to the first empty cell, bottom left.
    // The remaining empty slot is then the only one, numbered 1.
    click(find("open-slot:2"));
    ASSERT_EQ(state->active_workspace("main")->panes.size(), 3u);
    sync();
    EXPECT_NE(find("pane:2"), nullptr);
    EXPECT_NE(find("open-slot:1"), nullptr);
    EXPECT_EQ(find("open-slot:2"), nullptr);
    // The new pane fills the first empty cell: bottom left.
    EXPECT_EQ(find("pane:2")->geometry().left(), 0);
    EXPECT_GT(find("pane:2")->geometry().top(), 0);
}

// Switching workspaces hands the views back and borrows them again: the same views, no restart.
TEST_F(PanesTest, SwitchingWorkspacesLendsTheSameViewsAgain) {
    // Two workspaces are set up for window "main", with w1 selected, so a1 and a2 are shown first.
    start(store_with({workspace("w1", {pane("a1"), pane("a2")}), workspace("w2", {pane("b1")})}, {{"main", "w1"}}));
    FakeView* a1 = view("a1");
    ASSERT_NE(a1, nullptr);
    // Selecting w2 detaches a1's view and shows b1's.
    state->select_workspace("w2");
    sync();
    EXPECT_EQ(a1->parentWidget(), nullptr);
    EXPECT_NE(view("b1")->parentWidget(), nullptr);
    state->select_workspace("w1");
    sync();
    // Coming back must give the very same view object, in slot 0 and visible. The launcher count
    // of one shows a1's terminal was not started again.
    EXPECT_EQ(view("a1"), a1);
    EXPECT_EQ(a1->parentWidget(), find("pane:0"));
    EXPECT_TRUE(a1->isVisible());
    EXPECT_EQ(h.launcher.starts_of("a1"), 1);
}

TEST_F(PanesTest, HeaderFollowsTheWindow) {
    // The workspace is parked (the last argument), so the header shows its title and the parked
    // badge but no layout, new-terminal or show-sidebar buttons.
    start(store_with({workspace("w1", {pane("p1")}, "main", true)}));
    EXPECT_EQ(static_cast<Part*>(find("panes-title"))->text(), QStringLiteral("WS w1"));
    EXPECT_NE(find("parked-badge"), nullptr);
    EXPECT_EQ(find("layout-button"), nullptr);
    EXPECT_EQ(find("new-terminal"), nullptr);
    EXPECT_EQ(find("show-sidebar"), nullptr);
    // With the sidebar hidden and the settings page open, the title reads "Settings" and the badge
    // goes. The show-sidebar button appears, and clicking it unhides the sidebar.
    state->toggle_sidebar();
    state->toggle_settings_page();
    sync();
    EXPECT_EQ(static_cast<Part*>(find("panes-title"))->text(), QStringLiteral("Settings"));
    EXPECT_EQ(find("parked-badge"), nullptr);
    ASSERT_NE(find("show-sidebar"), nullptr);
    EXPECT_EQ(find("show-sidebar")->toolTip(), QStringLiteral("Show sidebar (Ctrl+Shift+B)"));
    EXPECT_EQ(area->body(), PanesBody::SettingsPage);
    EXPECT_EQ(find("parked-view"), nullptr);
    click(find("show-sidebar"));
    EXPECT_FALSE(state->sidebar_hidden("main"));
}

TEST_F(PanesTest, EmptyStatesAddWhatIsMissing) {
    // An empty workspace offers "New terminal". Once the last workspace is removed, the same
    // action offers "New workspace" and creates one.
    start(store_with({workspace("w1", {})}));
    Part* action = static_cast<Part*>(find("empty-action"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("New terminal"));
    click(action);
    EXPECT_EQ(state->active_workspace("main")->panes.size(), 1u);
    state->remove_workspace("w1");
    sync();
    action = static_cast<Part*>(find("empty-action"));
    EXPECT_EQ(action->text(), QStringLiteral("New workspace"));
    click(action);
    EXPECT_NE(state->active_workspace("main"), nullptr);
}

TEST_F(PanesTest, ParkedViewListsFoldersAndLaunches) {
    Workspace ws = workspace("w1", {pane("p1"), pane("p2"), pane("p3")}, "main", true);
    ws.folder = "/proj";
    ws.panes[0].note = "tail the logs\nthen deploy";
    StoreData data = store_with({ws});
    // p1 remembers a folder that exists in the fake file system, p2 one that does not, and p3
    // none. Row 1 therefore shows the workspace folder /proj.
    data.paneCwds = {{"p1", "/home/u/api"}, {"p2", "/gone"}};
    h.files.dirs = {"/home/u/api"};
    start(data);
    ASSERT_NE(find("parked-view"), nullptr);
    // The remembered folders are checked in the background, once each.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return find("parked-folder:0") &&
                   area->parked_view()->model().rows[0].folder == std::optional<std::string>("/home/u/api");
        },
        2000));
    for (int i = 0; i < 3; ++i) sync();
    // Two probes in all, and no more after further syncs: each remembered folder is checked only
    // once.
    EXPECT_EQ(probes.load(), 2);
    const ParkedViewModel& m = area->parked_view()->model();
    EXPECT_EQ(m.launch_label, "Launch 3 terminals");
    EXPECT_EQ(m.rows[1].folder, "/proj");
    EXPECT_EQ(m.rows[0].note, "tail the logs\nthen deploy");
    // Clicking a folder row reveals that row's folder, which the fixture records in revealed.
    click(find("parked-folder:1"));
    EXPECT_EQ(revealed, (std::vector<std::string>{"/proj"}));
    // Launch unparks the workspace. After the sync the body turns into the split with a cell for
    // each of the three panes.
    click(find("launch"));
    EXPECT_FALSE(state->active_workspace("main")->parked);
    sync();
    EXPECT_EQ(area->body(), PanesBody::Split);
    EXPECT_NE(find("pane:2"), nullptr);
}

// A folder deleted (or made) while the parked view was not shown is checked again, in the
// background, when it shows again: after another body, and after another parked workspace.
TEST_F(PanesTest, ParkedViewChecksTheFoldersAgainWhenShownAgain) {
    Workspace parked = workspace("w1", {pane("p1")}, "main", true);
    Workspace other = workspace("w2", {pane("p2")}, "main", true);
    Workspace live = workspace("w3", {pane("p3")});
    StoreData data = store_with({parked, other, live}, {{"main", "w1"}});
    data.paneCwds = {{"p1", "/home/u/api"}};
    h.files.dirs = {"/home/u/api"};
    start(data);
    // The wait syncs on every poll, so a probe result from the background gets into the model. The
    // check covers both the model row and the folder widget.
    auto folder_shown = [&](bool shown) {
        return QTest::qWaitFor(
            [&] {
                sync();
                const auto& rows = area->parked_view()->model().rows;
                return !rows.empty() && rows[0].folder.has_value() == shown &&
                       (find("parked-folder:0") != nullptr) == shown;
            },
            5000);
    };
    ASSERT_TRUE(folder_shown(true));
    EXPECT_EQ(probes.load(), 1);

    struct Step {
        const char* away;  // what is shown meanwhile
        std::function<void()> go_away, come_back;
    };
    const std::vector<Step> steps = {
        {"a live workspace", [&] { state->select_workspace("w3"); }, [&] { state->select_workspace("w1"); }},
        {"another parked workspace", [&] { state->select_workspace("w2"); }, [&] { state->select_workspace("w1"); }},
        {"the settings page",
         [&] {
             state->set_current_window("main");
             state->toggle_settings_page();
         },
         [&] { state->close_settings_page(); }},
    };
    bool exists = true;
    for (const Step& step : steps) {
        step.go_away();
        sync();
        // The folder's existence flips on each detour: removed, added back, then removed again.
        // Each return must therefore show the opposite of the previous state.
        exists = !exists;
        if (exists)
            h.files.dirs.insert("/home/u/api");
        else
            h.files.dirs.erase("/home/u/api");
        // The count is read after the detour, so only the check triggered by the return is
        // measured.
        const int before = probes.load();
        step.come_back();
        sync();
        ASSERT_EQ(area->body(), PanesBody::Parked) << step.away;
        EXPECT_TRUE(folder_shown(exists)) << step.away;
        for (int i = 0; i < 3; ++i) sync();
        EXPECT_EQ(probes.load() - before, 1) << step.away << ": one check, and only when shown again";
    }
}

// A long note takes the height of its lines at the width it is drawn at, in a wide window and a
// narrow one, with no blank space under it.
TEST_F(PanesTest, ParkedNoteIsAsHighAsItsLines) {
    Workspace ws = workspace("w1", {pane("p1"), pane("p2")}, "main", true);
    std::string note;
    // Twelve copies of the sentence make the note wrap into several lines at both window sizes.
    for (int i = 0; i < 12; ++i) note += "Rebuilding the index after the schema change, then checking the replicas. ";
    ws.panes[0].note = note;
    start(store_with({ws}));
    for (const QSize size : {QSize(1000, 700), QSize(520, 400)}) {
        window->resize(size);
        for (int i = 0; i < 3; ++i) sync();
        QWidget* row = find("parked-row:0");
        ASSERT_NE(row, nullptr);
        auto* text = row->findChild<TextBlock*>(QStringLiteral("parked-note"));
        ASSERT_NE(text, nullptr);
        EXPECT_GT(text->heightForWidth(text->width()), 40) << "several lines at " << size.width();
        // The note's height must equal heightForWidth at its actual width, with no leftover space.
        EXPECT_EQ(text->height(), text->heightForWidth(text->width())) << size.width();
        // Below the note: the row's 12 px padding and nothing else.
        EXPECT_EQ(row->height() - text->mapTo(row, QPoint(0, text->height())).y(), 12) << size.width();
        // Nor under the list: what scrolls is as high as its content (or fills the view).
        QWidget* content = find("parked-content");
        auto* view = qobject_cast<QScrollArea*>(find("parked-view"));
        ASSERT_TRUE(content && view);
        EXPECT_EQ(content->height(), std::max(view->viewport()->height(), content->heightForWidth(content->width())))
            << size.width();
    }
}

// A folder check that hangs (an unreachable drive) holds neither the window nor a second check.
TEST_F(PanesTest, AHangingFolderCheckDoesNotHoldTheWindow) {
    Workspace ws = workspace("w1", {pane("p1")}, "main", true);
    StoreData data = store_with({ws});
    data.paneCwds = {{"p1", "//server/share"}};
    // The flag is held through a shared pointer, so the probe running on a pool thread keeps it
    // alive even if the test ends first. The probe waits at most 1000 × 10 ms = 10 s.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    probe = [gate](const std::string&) {
        // Gives up after a while so the pool thread never outlives the test by much.
        for (int i = 0; i < 1000 && !gate->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    };
    start(data);
    EXPECT_EQ(area->body(), PanesBody::Parked);
    // Five syncs complete while the probe is blocked, and none of them starts a second check. The
    // row shows no folder until the gate opens.
    for (int i = 0; i < 5; ++i) sync();
    EXPECT_EQ(probes.load(), 1);
    EXPECT_EQ(area->parked_view()->model().rows[0].folder, std::nullopt);
    gate->store(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->parked_view()->model().rows[0].folder.has_value(); }, 5000));
    EXPECT_NE(find("parked-folder:0"), nullptr);
}

TEST_F(PanesTest, UpdateBannerInEachStatus) {
    start(four_panes());
    struct Case {
        UpdateStatus status;
        bool shown;
        QString message;
        std::vector<const char*> buttons;
    };
    // Banners appear only for Available, Downloading and Failed, and only with the listed buttons.
    // The failure text is expected exactly as written, markup characters included.
    for (const Case& c : std::vector<Case>{
             {UpdateStatus::NotChecked{}, false, {}, {}},
             {UpdateStatus::Checking{}, false, {}, {}},
             {UpdateStatus::UpToDate{}, false, {}, {}},
             {UpdateStatus::Available{"2.0.1", "n"},
              true,
              "korvix 2.0.1 is available.",
              {"update-now", "update-later"}},
             {UpdateStatus::Downloading{0}, true, "Downloading the update: 0%", {}},
             {UpdateStatus::Failed{"<b>no</b> network"},
              true,
              "The update did not work: <b>no</b> network",
              {"update-dismiss"}},
         }) {
        state->set_update_status(c.status);
        sync();
        QWidget* banner = find("update-banner");
        ASSERT_EQ(banner != nullptr, c.shown) << c.message.toStdString();
        if (!banner) continue;
        EXPECT_EQ(banner->height(), 40);
        EXPECT_EQ(static_cast<Part*>(find("update-message"))->text(), c.message);
        for (const char* id : {"update-now", "update-later", "update-dismiss"}) {
            // The names are compared as std::string, because comparing const char* pointers would
            // compare addresses, not text.
            const bool want = std::find_if(c.buttons.begin(), c.buttons.end(),
                                           [&](const char* b) { return std::string(b) == id; }) != c.buttons.end();
            EXPECT_EQ(find(id) != nullptr, want) << id;
        }
    }
    state->set_update_status(UpdateStatus::Available{"2.0.1", "n"});
    // Clearing first_window hides the banner at the next sync, and setting it again brings the
    // banner back.
    first_window = false;
    sync();
    EXPECT_EQ(find("update-banner"), nullptr) << "only the first window shows it";
    first_window = true;
    sync();
    // "Later" resets the status to NotChecked, and the banner disappears.
    click(find("update-later"));
    EXPECT_TRUE(state->update_status().is<UpdateStatus::NotChecked>());
    sync();
    EXPECT_EQ(find("update-banner"), nullptr);
    state->set_available_update(UpdateInfo{"2.0.1", "n", "https://example.invalid/s.exe", "ab"});
    state->set_update_status(UpdateStatus::Available{"2.0.1", "n"});
    sync();
    // With an update set as available, "Update now" asks the updater for exactly one install.
    click(find("update-now"));
    EXPECT_EQ(h.updater.installs.size(), 1u);
}

}  // namespace
}  // namespace korvix::uitest
