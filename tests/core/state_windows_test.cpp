// The state's side of main windows: ids, closing, moving workspaces, remembered rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

// Window main holds wA and wB, while w2 holds wC and wP, the workspace the closing test treats as
// parked; the active workspaces are wB for main and wC for w2.
StoreData main_and_w2() {
    return store_with({workspace("wA", {pane("a1")}), workspace("wB", {pane("b1")}),
                       workspace("wC", {pane("c1")}, "w2"), workspace("wP", {pane("p1")}, "w2", true)},
                      {{"main", "wB"}, {"w2", "wC"}});
}

// Ids come from the workspaces' window ids without duplicates, with main first and the rest
// compared byte by byte, so "w10" sorts before "w2" because '1' is less than '2'.
TEST(WindowIds, StartUpOrderMainFirstThenBytes) {
    Harness h;
    AppState& s = h.make(store_with({workspace("x", {pane("x1")}, "w2"), workspace("y", {pane("y1")}, "w10"),
                                     workspace("z", {pane("z1")}, "main"), workspace("q", {pane("q1")}, "w2")}));
    EXPECT_EQ(s.window_ids(), (std::vector<std::string>{"main", "w10", "w2"}));
}

// The next id is the lowest number from 2 up not already open, and main takes no number: main and
// w3 open give w2, while w2, w3 and w4 give w5.
TEST(WindowIds, NextIdIsFirstFreeNumber) {
    Harness h;
    AppState& s = h.make();
    struct Case {
        std::vector<std::string> open;
        std::string next;
    };
    for (const Case& c : {Case{{}, "w2"}, Case{{"main"}, "w2"}, Case{{"main", "w2"}, "w3"}, Case{{"main", "w3"}, "w2"},
                          Case{{"w2", "w3", "w4"}, "w5"}}) {
        // The open list is copied because window_open_failed removes entries from it; this empties
        // it between cases.
        for (const auto& id : std::vector<std::string>(s.open_windows())) s.window_open_failed(id);
        for (const auto& id : c.open) s.register_window(id);
        EXPECT_EQ(s.next_window_id(), c.next);
    }
    // Registering the same id twice leaves a single entry.
    s.register_window("main");
    s.register_window("main");
    EXPECT_EQ(std::count(s.open_windows().begin(), s.open_windows().end(), "main"), 1);
}

TEST(WindowClosed, MovesWorkspacesToFirstRemainingWindow) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    s.register_window("main");
    s.register_window("w2");
    s.set_current_window("w2");
    // The sidebar and settings page are set on w2 so the test can show that closing w2 clears its
    // per-window view state.
    s.toggle_sidebar();
    s.toggle_settings_page();
    h.redraws = 0;
    // The call returns true here while another window stays open; later tests get false when the
    // closed window was the last one.
    EXPECT_TRUE(s.window_closed("w2"));
    const auto& list = s.store().workspaces->workspaces;
    for (const auto& w : list) EXPECT_EQ(w.windowId, "main") << w.id;  // parked ones too, places kept
    // wC keeps its place at index 2 rather than being appended after main's workspaces.
    EXPECT_EQ(list[2].id, "wC");
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wB");  // keeps its own active workspace
    EXPECT_FALSE(s.sidebar_hidden("w2"));
    EXPECT_FALSE(s.settings_open("w2"));
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"main"}));
    // The whole move costs one redraw and one save.
    EXPECT_EQ(h.redraws, 1);
    EXPECT_EQ(h.saves_scheduled(), 1);
}

// The id handed in may be the list's own element, which the call removes.
TEST(WindowClosed, IdTakenFromTheOpenWindowsList) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    s.register_window("main");
    s.register_window("w2");
    // With main removed, every workspace goes to w2, the only window left.
    EXPECT_TRUE(s.window_closed(s.open_windows().front()));
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"w2"}));
    for (const auto& w : s.store().workspaces->workspaces) EXPECT_EQ(w.windowId, "w2") << w.id;
    s.register_window("main");
    // window_open_failed is likewise handed the list's own last element.
    s.window_open_failed(s.open_windows().back());
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"w2"}));
}

// While quitting, closing moves, saves and redraws nothing; the first close returns true because
// w2 is still open, and the second false because w2 was the last.
TEST(WindowClosed, WhileQuittingNothingMoves) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    s.register_window("main");
    s.register_window("w2");
    s.set_quitting();
    EXPECT_TRUE(s.window_closed("main"));
    EXPECT_FALSE(s.window_closed("w2"));
    EXPECT_EQ(s.find_workspace("wA")->windowId, "main");
    EXPECT_EQ(s.find_workspace("wC")->windowId, "w2");
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_EQ(h.redraws, 0);
}

// Only w2 is registered, so closing it leaves no window to take its workspaces: wC stays on w2 and
// nothing is saved.
TEST(WindowClosed, LastWindowKeepsItsWorkspaces) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    s.register_window("w2");
    EXPECT_FALSE(s.window_closed("w2"));
    EXPECT_EQ(s.find_workspace("wC")->windowId, "w2");
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_TRUE(s.open_windows().empty());
}

TEST(Windows, AddWorkspaceInWindow) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    // w3 was never registered; the workspace is still created there and made its active one.
    s.add_workspace_in_window("w3");
    const Workspace& w = s.store().workspaces->workspaces.back();
    // Four workspaces already exist, so the new one is numbered 5.
    EXPECT_EQ(w.name, "Workspace 5");
    EXPECT_EQ(w.windowId, "w3");
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("w3"), w.id);
    EXPECT_TRUE(s.has_terminal(w.panes.at(0).id));
    EXPECT_EQ(h.redraws, 1);
    EXPECT_EQ(h.saves_scheduled(), 1);
}

// Moving main's active wB makes wA, main's first remaining workspace, the active one there; it
// also activates wB in w2, asks for focus on b1, closes the open popover and keeps the shell
// alive.
TEST(Windows, MoveActiveWorkspaceToAnotherWindow) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    s.open_popover(Popover::workspace_menu("wB"));
    h.redraws = 0;
    s.move_workspace_to_window("wB", "w2");
    EXPECT_EQ(s.find_workspace("wB")->windowId, "w2");
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wA");  // source: first remaining
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("w2"), "wB");
    EXPECT_EQ(s.focus_request(), "b1");
    EXPECT_FALSE(s.popover());
    EXPECT_TRUE(s.has_terminal("b1"));
    EXPECT_EQ(h.launcher.shell("b1")->kills, 0);
    EXPECT_EQ(h.redraws, 1);
    EXPECT_EQ(h.saves_scheduled(), 1);
    // Unknown workspace, or its own window: nothing.
    s.move_workspace_to_window("wX", "w2");
    // wB is already in w2 after the first move, so this call changes nothing.
    s.move_workspace_to_window("wB", "w2");
    EXPECT_EQ(h.redraws, 1);
    EXPECT_EQ(h.saves_scheduled(), 1);
}

TEST(Windows, MoveToNewWindow) {
    Harness h;
    AppState& s = h.make(main_and_w2());
    s.register_window("main");
    s.register_window("w2");
    // With main and w2 open, the next free id is w3; it is registered, receives wA and asks for
    // focus on a1.
    EXPECT_EQ(s.move_to_new_window("wA"), "w3");
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"main", "w2", "w3"}));
    EXPECT_EQ(s.find_workspace("wA")->windowId, "w3");
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("w3"), "wA");
    EXPECT_EQ(s.focus_request(), "a1");
}

// A false first argument writes window bounds and true writes widget bounds; the three saves are
// main's first rectangle, the Cpu widget and main's maximized change, while the repeat and the NaN
// and 40000-wide rectangles save nothing.
TEST(RememberBounds, SavesOnlyChangesAndPlausibleRectangles) {
    Harness h;
    AppState& s = h.make();
    const WindowBounds r{10, 20, 800, 600, false};
    s.remember_bounds(false, "main", r);
    s.remember_bounds(false, "main", r);  // same again: nothing
    s.remember_bounds(true, "Cpu", r);
    s.remember_bounds(false, "main", WindowBounds{10, 20, 800, 600, true});
    EXPECT_EQ(h.saves_scheduled(), 3);
    EXPECT_EQ(h.redraws, 0);
    EXPECT_EQ(s.store().windowBounds.at("main").maximized, true);
    EXPECT_EQ(s.store().widgetBounds.at("Cpu"), r);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.remember_bounds(false, "main", WindowBounds{nan, 0, 800, 600, false});
    s.remember_bounds(false, "main", WindowBounds{0, 0, 40000, 600, false});
    EXPECT_EQ(h.saves_scheduled(), 3);
}

// A loaded rectangle counts only when each value is finite and within plus or minus 32767, so
// -32768 or a width of 32768 fails; failing ones read as absent for windows and widgets alike.
TEST(SavedBounds, ImplausibleRectanglesReadAsAbsent) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        WindowBounds b;
        bool usable;
    };
    for (const Case& c : {Case{{0, 0, 800, 600, false}, true}, Case{{-32767, 32767, 800, 600, false}, true},
                          Case{{-32768, 0, 800, 600, false}, false}, Case{{0, 0, 32768, 600, false}, false},
                          Case{{0, inf, 800, 600, false}, false}, Case{{0, 0, std::nan(""), 600, false}, false}}) {
        StoreData data;
        data.windowBounds["main"] = c.b;
        data.widgetBounds["Ram"] = c.b;
        Harness h;
        AppState& s = h.make(data);
        EXPECT_EQ(s.saved_bounds(false, "main").has_value(), c.usable);
        EXPECT_EQ(s.saved_bounds(true, "Ram").has_value(), c.usable);
    }
}

// A saved rectangle is kept only if it is at least 200 by 120 and plausible, and overlaps one
// display by at least 120 horizontally and 60 vertically; for example x -680 with width 800 ends
// at 120, giving exactly 120, while -681 gives 119, and y 1020 overlaps 1080 - 1020 = 60 rows.
TEST(DisplayBounds, SizeAndOverlapRules) {
    const std::vector<Rect> displays{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const Rect fallback{320, 140, 1280, 800};
    struct Case {
        const char* name;
        WindowBounds saved;
        bool kept;
    };
    const Case cases[] = {
        {"normal", {100, 100, 800, 600, false}, true},
        {"too_narrow", {100, 100, 199, 800, false}, false},
        {"too_low", {100, 100, 800, 119, false}, false},
        {"smallest", {100, 100, 200, 120, false}, true},
        {"implausible_but_overlapping", {0, 0, 40000, 600, false}, false},
        {"not_finite", {0, 0, std::numeric_limits<double>::infinity(), 600, false}, false},
        {"overlap_120_h", {-680, 100, 800, 600, false}, true},
        {"overlap_119_h_left", {-681, 100, 800, 600, false}, false},
        {"overlap_60_v", {100, 1020, 800, 600, false}, true},
        {"overlap_59_v", {100, 1021, 800, 600, false}, false},
        {"on_second_display", {2000, 100, 800, 600, false}, true},
        {"beyond_all", {5000, 5000, 800, 600, false}, false},
    };
    for (const Case& c : cases) {
        const OpeningBounds got = display_bounds_for_window(c.saved, fallback, displays);
        if (c.kept)
            EXPECT_EQ(got.rect, (Rect{c.saved.x, c.saved.y, c.saved.width, c.saved.height})) << c.name;
        else
            EXPECT_EQ(got.rect, fallback) << c.name;
        // A saved rectangle that is not maximized never opens maximized, whether kept or replaced.
        EXPECT_FALSE(got.maximized) << c.name;
    }
    EXPECT_TRUE(display_bounds_for_window(WindowBounds{0, 0, 800, 600, true}, fallback, displays).maximized);
    EXPECT_EQ(display_bounds_for_window(std::nullopt, fallback, displays), (OpeningBounds{fallback, false}));
    // With no displays, even a maximized saved rectangle falls back and loses maximized.
    EXPECT_EQ(display_bounds_for_window(WindowBounds{0, 0, 800, 600, true}, fallback, {}),
              (OpeningBounds{fallback, false}));
}

// The default is 1280 by 800 centred on the primary display: (1920 - 1280) / 2 = 320 and (1080 -
// 800) / 2 = 140; on a 2560 by 1440 display at x 1920 it gives 1920 + 640 and 320, and without a
// display it sits at the origin.
TEST(DisplayBounds, DefaultRectangleIsCentredOnThePrimaryDisplay) {
    EXPECT_EQ(default_main_window_rect(Rect{0, 0, 1920, 1080}), (Rect{320, 140, 1280, 800}));
    EXPECT_EQ(default_main_window_rect(Rect{1920, 0, 2560, 1440}), (Rect{1920 + 640, 320, 1280, 800}));
    EXPECT_EQ(default_main_window_rect(std::nullopt), (Rect{0, 0, 1280, 800}));
}

// Recording a popout keeps only the latest number per kind, so 9 replaces 7, with no redraw or
// save.
TEST(Popouts, RecordedWithoutRedrawOrSave) {
    Harness h;
    AppState& s = h.make();
    s.record_popout(MonitorKind::Cpu, 7);
    s.record_popout(MonitorKind::Cpu, 9);
    EXPECT_EQ(s.popouts().at(MonitorKind::Cpu), 9u);
    EXPECT_EQ(h.redraws, 0);
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_EQ(monitor_kind_name(MonitorKind::CpuRam), "CpuRam");
    EXPECT_EQ(monitor_kind_from_name("Processes"), MonitorKind::Processes);
    // Name lookup is case sensitive, so "cpu" finds no kind.
    EXPECT_EQ(monitor_kind_from_name("cpu"), std::nullopt);
}

}  // namespace
}  // namespace korvix::testing
