// Workspace and pane operations: the state before, the call, the state after, and how many
// redraws and saves the call caused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

// Two windows: main holds A [a1 a2 a3] (active) and B [b1]; w2 holds C [c1]; P [p1] is parked.
StoreData two_windows() {
    Workspace a =
        workspace("wA", {pane("a1", PaneColor::Cyan), pane("a2", PaneColor::Blue), pane("a3", PaneColor::Amber)});
    Workspace b = workspace("wB", {pane("b1")});
    Workspace c = workspace("wC", {pane("c1")}, "w2");
    Workspace p = workspace("wP", {pane("p1")}, "main", true);
    return store_with({a, b, c, p}, {{"main", "wA"}, {"w2", "wC"}});
}

// The id must name an existing workspace, since the pointer from find_workspace is dereferenced
// without a check.
const Workspace& ws(const AppState& s, const std::string& id) { return *s.find_workspace(id); }

std::vector<std::string> pane_ids(const Workspace& w) {
    std::vector<std::string> ids;
    for (auto& p : w.panes) ids.push_back(p.id);
    return ids;
}

// One row of the table: the calls to make, the checks on the state afterwards, and how many
// redraws and saves all the calls together must cause.
struct OpCase {
    const char* name;
    std::function<void(AppState&)> call;
    std::function<void(const AppState&, Harness&)> check;
    int redraws;
    int saves;
};

class WorkspaceOps : public ::testing::TestWithParam<OpCase> {};

// Each case starts from a fresh harness holding two_windows(), so no case sees another's changes.
TEST_P(WorkspaceOps, Table) {
    Harness h;
    AppState& s = h.make(two_windows());
    // Takes the focus request left over from construction, so a case's focus check sees only what
    // its own calls asked for.
    s.take_focus_request("main");
    h.redraws = 0;
    // Redraws can be reset to zero, but saves are counted as the rise from this point, so saves
    // scheduled during construction are not counted.
    const int saves_before = h.saves_scheduled();
    GetParam().call(s);
    GetParam().check(s, h);
    EXPECT_EQ(h.redraws, GetParam().redraws);
    EXPECT_EQ(h.saves_scheduled() - saves_before, GetParam().saves);
}

// Each name becomes a test name through the generator passed to INSTANTIATE_TEST_SUITE_P, so names
// must be unique and made of letters, digits and underscores only.
const OpCase kOps[] = {
    // ---- add_terminal ----
    {"add_terminal_takes_next_free_colour", [](AppState& s) { s.add_terminal(); },
     [](const AppState& s, Harness& h) {
         const Workspace& a = ws(s, "wA");
         ASSERT_EQ(a.panes.size(), 4u);
         // wA already uses Cyan, Blue and Amber, so the first free colour in the order tested by
         // ColourRule is Green.
         EXPECT_EQ(a.panes[3].color, PaneColor::Green);
         EXPECT_EQ(a.activePaneId, a.panes[3].id);
         EXPECT_EQ(s.focus_request(), a.panes[3].id);
         EXPECT_TRUE(s.has_terminal(a.panes[3].id));
         // Six starts: construction started a1, a2, a3, b1 and c1 (p1 is parked), and add_terminal
         // started one more.
         EXPECT_EQ(h.launcher.started.size(), 6u);
     },
     1, 1},
    {"add_terminal_in_parked_workspace_does_nothing",
     [](AppState& s) {
         s.set_current_window("main");
         s.select_workspace("wP");
         // wP is parked, so only the select accounts for the one redraw and one save.
         s.add_terminal();
     },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wP").panes.size(), 1u); }, 1, 1},  // the select only
    {"add_terminal_in_window_without_workspace_does_nothing",
     [](AppState& s) {
         // No workspace belongs to w9, so nothing is created, no shell starts, and neither a
         // redraw nor a save happens.
         s.set_current_window("w9");
         s.add_terminal();
     },
     [](const AppState& s, Harness& h) {
         EXPECT_EQ(s.store().workspaces->workspaces.size(), 4u);
         EXPECT_EQ(h.launcher.started.size(), 5u);
     },
     0, 0},
    // ---- close_pane ----
    {"close_middle_pane_makes_last_active",
     [](AppState& s) {
         s.set_active_pane("a2");
         // a2 was at index 1. After it is removed, a3 fills that slot and becomes active. The two
         // redraws and saves come from the set and the close together.
         s.close_pane("a2");
     },
     [](const AppState& s, Harness& h) {
         EXPECT_EQ(pane_ids(ws(s, "wA")), (std::vector<std::string>{"a1", "a3"}));
         EXPECT_EQ(ws(s, "wA").activePaneId, "a3");
         EXPECT_EQ(s.focus_request(), "a3");
         EXPECT_FALSE(s.has_terminal("a2"));
         // The closed pane's shell is killed exactly once and then dropped by the launcher fake.
         EXPECT_EQ(h.launcher.shell("a2")->kills, 1);
         EXPECT_TRUE(h.launcher.shell("a2")->dropped);
     },
     2, 2},
    {"close_last_pane_of_list_makes_previous_active",
     [](AppState& s) {
         s.set_active_pane("a3");
         // a3 was last, so no pane takes its slot and the new last pane, a2, becomes active.
         s.close_pane("a3");
     },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").activePaneId, "a2"); }, 2, 2},
    {"close_inactive_pane_keeps_active", [](AppState& s) { s.close_pane("a2"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").activePaneId, "a1"); }, 1, 1},
    {"close_only_pane_leaves_empty_workspace", [](AppState& s) { s.close_pane("b1"); },
     [](const AppState& s, Harness&) {
         EXPECT_TRUE(ws(s, "wB").panes.empty());
         // activePaneId is optional and ends up empty when no pane remains.
         EXPECT_FALSE(ws(s, "wB").activePaneId);
     },
     1, 1},
    {"close_unknown_pane_still_focuses_redraws_and_saves", [](AppState& s) { s.close_pane("nope"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(s.focus_request(), "a1"); }, 1, 1},
    // ---- set_active_pane, reveal_pane ----
    {"set_active_pane_unknown_still_saves", [](AppState& s) { s.set_active_pane("nope"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").activePaneId, "a1"); }, 1, 1},
    {"reveal_pane_of_other_window_activates_there", [](AppState& s) { s.reveal_pane("c1"); },
     [](const AppState& s, Harness&) {
         // wC was already the active workspace of w2. Revealing c1 changes no window's choice, yet
         // it redraws and saves once and moves focus to c1.
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("w2"), "wC");
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wA");
         EXPECT_EQ(s.focus_request(), "c1");
     },
     1, 1},
    {"reveal_pane_closes_that_windows_settings_page",
     [](AppState& s) {
         // Opening the settings page redraws without saving, so two redraws come with only the one
         // save made by reveal_pane.
         s.toggle_settings_page();
         s.reveal_pane("b1");
     },
     [](const AppState& s, Harness&) {
         EXPECT_FALSE(s.settings_open("main"));
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wB");
     },
     2, 1},
    {"reveal_unknown_pane_does_nothing", [](AppState& s) { s.reveal_pane("nope"); }, [](const AppState&, Harness&) {},
     0, 0},
    // ---- swap_panes ----
    {"swap_panes_trades_places", [](AppState& s) { s.swap_panes("a1", "a3"); },
     [](const AppState& s, Harness&) {
         EXPECT_EQ(pane_ids(ws(s, "wA")), (std::vector<std::string>{"a3", "a2", "a1"}));
         // The active pane is tracked by id, not by position, so a1 stays active after moving to
         // the end.
         EXPECT_EQ(ws(s, "wA").activePaneId, "a1");
         // Colours belong to panes and move with them: a3's Amber now sits at index 0.
         EXPECT_EQ(ws(s, "wA").panes[0].color, PaneColor::Amber);
     },
     1, 1},
    {"swap_panes_of_two_workspaces_changes_nothing_but_saves", [](AppState& s) { s.swap_panes("a1", "b1"); },
     [](const AppState& s, Harness&) {
         // The panes lie in different workspaces, so their order stays the same, but the call
         // still saves once.
         EXPECT_EQ(pane_ids(ws(s, "wA")), (std::vector<std::string>{"a1", "a2", "a3"}));
     },
     1, 1},
    // ---- move_pane_to_workspace ----
    {"move_active_pane_keeps_its_shell", [](AppState& s) { s.move_pane_to_workspace("a1", "wB"); },
     [](const AppState& s, Harness& h) {
         EXPECT_EQ(pane_ids(ws(s, "wA")), (std::vector<std::string>{"a2", "a3"}));
         // Moving a1 out of wA leaves the first remaining pane active there.
         EXPECT_EQ(ws(s, "wA").activePaneId, "a2");
         // The moved pane is appended to the end of wB and becomes that workspace's active pane.
         EXPECT_EQ(pane_ids(ws(s, "wB")), (std::vector<std::string>{"b1", "a1"}));
         EXPECT_EQ(ws(s, "wB").activePaneId, "a1");
         EXPECT_TRUE(s.has_terminal("a1"));
         EXPECT_EQ(h.launcher.shell("a1")->kills, 0);
         // The shell survives the move: it is never killed and was started only once, at
         // construction.
         EXPECT_EQ(h.launcher.starts_of("a1"), 1);
     },
     1, 1},
    {"move_pane_to_own_workspace_does_nothing", [](AppState& s) { s.move_pane_to_workspace("a1", "wA"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").panes.size(), 3u); }, 0, 0},
    {"move_pane_to_parked_workspace_does_nothing", [](AppState& s) { s.move_pane_to_workspace("a1", "wP"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wP").panes.size(), 1u); }, 0, 0},
    {"move_pane_to_unknown_workspace_does_nothing", [](AppState& s) { s.move_pane_to_workspace("a1", "wX"); },
     [](const AppState&, Harness&) {}, 0, 0},
    // ---- names, notes, colours ----
    {"pane_name_trimmed_and_cut_to_60_characters",
     [](AppState& s) { s.set_pane_name("a1", "  " + std::string(70, 'x') + " "); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").panes[0].name, std::string(60, 'x')); }, 1, 1},
    {"pane_name_counts_characters_not_bytes",
     [](AppState& s) {
         // Sixty two-byte characters make 120 bytes. The trailing space character is trimmed, the
         // 60 characters fit the limit, and all 120 bytes stay.
         std::string name;
         for (int i = 0; i < 60; ++i) name += "\xC3\xA9";  // é
         s.set_pane_name("a1", name + "\xE2\x80\x83");     // em space trails
     },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").panes[0].name.size(), 120u); }, 1, 1},
    {"pane_name_of_spaces_is_stored_empty", [](AppState& s) { s.set_pane_name("a1", " \t\xC2\xA0 "); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").panes[0].name, ""); }, 1, 1},
    {"pane_name_invalid_utf8_is_made_valid", [](AppState& s) { s.set_pane_name("a1", "ab\xFF"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").panes[0].name, "ab\xEF\xBF\xBD"); }, 1, 1},
    {"pane_name_unknown_pane_does_nothing", [](AppState& s) { s.set_pane_name("nope", "x"); },
     [](const AppState&, Harness&) {}, 0, 0},
    {"pane_note_cut_to_2000_keeps_spaces",
     [](AppState& s) { s.set_pane_note("a1", "  \nline" + std::string(2500, 'n')); },
     [](const AppState& s, Harness&) {
         // The input is 7 + 2500 = 2507 bytes. Notes are cut to 2000 but not trimmed, so the
         // leading spaces and newline survive.
         const std::string& note = ws(s, "wA").panes[0].note;
         EXPECT_EQ(note.size(), 2000u);
         EXPECT_EQ(note.substr(0, 7), "  \nline");
     },
     1, 1},
    {"pane_colour_set_and_cleared",
     [](AppState& s) {
         s.set_pane_color("b1", PaneColor::Rose);
         // Each call redraws and saves once. Clearing leaves the optional colour empty rather than
         // setting a default.
         s.clear_pane_color("a1");
     },
     [](const AppState& s, Harness&) {
         EXPECT_EQ(ws(s, "wB").panes[0].color, PaneColor::Rose);
         EXPECT_FALSE(ws(s, "wA").panes[0].color);
     },
     2, 2},
    {"pane_colour_outside_the_eight_is_ignored",
     [](AppState& s) { s.set_pane_color("a1", static_cast<PaneColor>(kPaneColorCount)); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").panes[0].color, PaneColor::Cyan); }, 0, 0},
    // ---- workspaces ----
    {"add_workspace_counts_every_workspace", [](AppState& s) { s.add_workspace(); },
     [](const AppState& s, Harness&) {
         const auto& list = s.store().workspaces->workspaces;
         ASSERT_EQ(list.size(), 5u);
         const Workspace& w = list.back();
         // The number is the count of all workspaces plus one (4 + 1), counting parked ones and
         // those of other windows.
         EXPECT_EQ(w.name, "Workspace 5");
         EXPECT_EQ(w.windowId, "main");
         ASSERT_EQ(w.panes.size(), 1u);
         // The new workspace's only pane takes the first colour, because it has no sibling panes
         // to avoid.
         EXPECT_EQ(w.panes[0].color, PaneColor::Cyan);
         EXPECT_TRUE(s.has_terminal(w.panes[0].id));
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), w.id);
         EXPECT_EQ(s.focus_request(), w.panes[0].id);
     },
     1, 1},
    {"select_workspace_closes_settings_and_popover",
     [](AppState& s) {
         s.toggle_settings_page();
         s.toggle_popover(Popover::layout_picker());
         // Of these calls, only select_workspace saves. All five redraw, so five redraws come with
         // one save.
         s.open_editor(EditTarget::pane("a1"));  // closes the popover
         s.toggle_popover(Popover::workspace_menu("wB"));
         s.select_workspace("wB");
     },
     [](const AppState& s, Harness&) {
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wB");
         EXPECT_FALSE(s.settings_open("main"));
         EXPECT_FALSE(s.popover());
         EXPECT_EQ(s.focus_request(), "b1");
     },
     5, 1},
    {"select_unknown_workspace_is_stored_unchecked", [](AppState& s) { s.select_workspace("wX"); },
     [](const AppState& s, Harness&) {
         // The unknown id is written as given. The lookup then falls back to the window's first
         // workspace, and no focus is requested.
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wX");
         EXPECT_EQ(s.active_workspace_id("main"), "wA");  // falls back to the first
         EXPECT_FALSE(s.focus_request());
     },
     1, 1},
    {"rename_workspace_trims_and_cuts", [](AppState& s) { s.rename_workspace("wA", "  Build  "); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").name, "Build"); }, 1, 1},
    {"rename_workspace_to_blank_keeps_name", [](AppState& s) { s.rename_workspace("wA", "   "); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").name, "WS wA"); }, 0, 0},
    {"set_workspace_folder_keeps_text_as_given", [](AppState& s) { s.set_workspace_folder("wA", " /src "); },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").folder, " /src "); }, 1, 1},
    {"park_stops_terminals_and_keeps_panes", [](AppState& s) { s.set_parked("wA", true); },
     [](const AppState& s, Harness& h) {
         EXPECT_TRUE(ws(s, "wA").parked);
         // Parking keeps the pane list and the active pane, and kills each shell once.
         EXPECT_EQ(ws(s, "wA").panes.size(), 3u);
         EXPECT_EQ(ws(s, "wA").activePaneId, "a1");
         for (const char* id : {"a1", "a2", "a3"}) {
             EXPECT_FALSE(s.has_terminal(id));
             EXPECT_EQ(h.launcher.shell(id)->kills, 1);
         }
         // Shells of other workspaces keep running.
         EXPECT_TRUE(s.has_terminal("b1"));
     },
     1, 1},
    {"park_unknown_workspace_still_redraws_and_saves", [](AppState& s) { s.set_parked("wX", true); },
     [](const AppState& s, Harness&) { EXPECT_TRUE(s.has_terminal("a1")); }, 1, 1},
    {"launch_starts_missing_terminals_in_order", [](AppState& s) { s.set_parked("wP", false); },
     [](const AppState& s, Harness& h) {
         EXPECT_FALSE(ws(s, "wP").parked);
         EXPECT_TRUE(s.has_terminal("p1"));
         // Unparking starts the missing shell, and it is the most recent start.
         EXPECT_EQ(h.launcher.started.back()->pane_id, "p1");
     },
     1, 1},
    {"remove_active_workspace_activates_first_remaining", [](AppState& s) { s.remove_workspace("wA"); },
     [](const AppState& s, Harness& h) {
         EXPECT_FALSE(s.find_workspace("wA"));
         // wB is the first workspace of main left in the list, so it becomes active. wP comes
         // later and is parked.
         EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wB");
         EXPECT_EQ(h.launcher.shell("a2")->kills, 1);
         EXPECT_FALSE(s.has_terminal("a2"));
     },
     1, 1},
    {"remove_unknown_workspace_still_redraws_and_saves", [](AppState& s) { s.remove_workspace("wX"); },
     [](const AppState& s, Harness&) { EXPECT_EQ(s.store().workspaces->workspaces.size(), 4u); }, 1, 1},
    {"remove_last_workspace_of_window_leaves_it_empty", [](AppState& s) { s.remove_workspace("wC"); },
     [](const AppState& s, Harness&) {
         // Once w2 has no workspace, both the id lookup and the workspace lookup come back empty.
         EXPECT_FALSE(s.active_workspace_id("w2"));
         EXPECT_FALSE(s.active_workspace("w2"));
     },
     1, 1},
    // ---- layout ----
    {"set_layout_resets_split_and_closes_picker",
     [](AppState& s) {
         s.set_split_ratio("wA", 0.3);
         s.toggle_popover(Popover::layout_picker());
         s.set_layout("wA", LayoutMode::Grid);
     },
     [](const AppState& s, Harness&) {
         EXPECT_EQ(ws(s, "wA").layout, LayoutMode::Grid);
         // Changing the layout leaves split unset, dropping the 0.3 set above.
         EXPECT_FALSE(ws(s, "wA").split);
         EXPECT_FALSE(s.popover());
     },
     4, 2},  // ratio; toggle; close popover + layout
    {"split_ratio_clamped",
     [](AppState& s) {
         s.set_split_ratio("wA", 0.1);
         s.set_split_ratio("wB", 0.95);
     },
     [](const AppState& s, Harness&) {
         // The ratio is clamped to the range from 0.2 to 0.8: 0.1 rises to 0.2 and 0.95 falls to
         // 0.8.
         EXPECT_EQ(ws(s, "wA").split, 0.2);
         EXPECT_EQ(ws(s, "wB").split, 0.8);
     },
     2, 2},
    {"non_finite_split_ratio_is_ignored",
     [](AppState& s) {
         s.set_split_ratio("wA", 0.4);
         // Non-finite ratios are refused with no redraw or save, so only the first call counts and
         // 0.4 stays.
         s.set_split_ratio("wA", std::numeric_limits<double>::quiet_NaN());
         s.set_split_ratio("wA", std::numeric_limits<double>::infinity());
     },
     [](const AppState& s, Harness&) { EXPECT_EQ(ws(s, "wA").split, 0.4); }, 1, 1},
    {"reset_split", [](AppState& s) { s.reset_split("wC"); },
     [](const AppState& s, Harness&) { EXPECT_FALSE(ws(s, "wC").split); }, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, WorkspaceOps, ::testing::ValuesIn(kOps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewAutoPane, ColourRule) {
    auto colours = [](std::vector<std::optional<PaneColor>> cs) {
        std::vector<Pane> panes;
        // Every pane gets the same id "x"; only the colours matter to the rule.
        for (auto c : cs) panes.push_back(pane("x", c));
        return panes;
    };
    using C = PaneColor;
    EXPECT_EQ(new_auto_pane(true, {}).color, C::Cyan);
    EXPECT_EQ(new_auto_pane(true, colours({C::Cyan, C::Blue, C::Amber})).color, C::Green);
    // A pane with no colour blocks nothing, so Cyan is taken and Blue is the first free colour.
    EXPECT_EQ(new_auto_pane(true, colours({std::nullopt, C::Cyan})).color, C::Blue);
    auto all = colours({C::Cyan, C::Blue, C::Green, C::Amber, C::Orange, C::Rose, C::Violet, C::Graphite});
    // With all eight colours in use, the expected values follow the pane count: 8 panes give Cyan,
    // the first colour, and 9 give Blue, the second.
    EXPECT_EQ(new_auto_pane(true, all).color, C::Cyan);  // 8 existing
    all.push_back(pane("y", C::Cyan));
    EXPECT_EQ(new_auto_pane(true, all).color, C::Blue);  // 9 existing
    // When false is passed, the new pane gets no colour.
    EXPECT_FALSE(new_auto_pane(false, {}).color);
    const Pane p = new_auto_pane(true, {});
    EXPECT_EQ(p.id[0], 'p');
    EXPECT_TRUE(p.name.empty());
}

TEST(WorkspaceNames, NumberRepeatsAfterDeletion) {
    Harness h;
    AppState& s = h.make(store_with({workspace("w1", {pane("x1")}), workspace("w2", {pane("x2")})}));
    // One workspace remains, so the new one is numbered 2, a number already used before.
    s.remove_workspace("w1");
    s.add_workspace();
    EXPECT_EQ(s.store().workspaces->workspaces.back().name, "Workspace 2");
}

TEST(Parking, RemembersFoldersAndRelaunchesThere) {
    Harness h;
    // The files fake reports /proj/sub as an existing folder, which lets the remembered cwd be
    // used at relaunch.
    h.files.dirs = {"/proj/sub"};
    AppState& s = h.make(store_with({workspace("wA", {pane("a1")})}));
    h.launcher.shell("a1")->cwd = "/proj/sub";
    s.set_parked("wA", true);
    // Parking records each shell's current folder in paneCwds before the shell is stopped.
    EXPECT_EQ(s.store().paneCwds.at("a1"), "/proj/sub");
    s.set_parked("wA", false);
    EXPECT_EQ(h.launcher.shell("a1")->folder, "/proj/sub");
    // Two starts in all: one at construction and one on unparking, which happens in the remembered
    // folder.
    EXPECT_EQ(h.launcher.starts_of("a1"), 2);
}

TEST(Parking, ExitReportsOfStoppedShellsKeepThePanes) {
    // Parking and deleting kill shells; their late exit reports must not close the panes.
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2")}), workspace("wB", {pane("b1")})}));
    s.set_parked("wA", true);
    // wA is parked, so b1 stays in wB, and removing wB then kills b1's shell.
    s.move_pane_to_workspace("b1", "wA");  // refused: parked target
    s.remove_workspace("wB");
    const int saves = h.saves_scheduled();
    for (const char* id : {"a1", "a2", "b1"}) h.launcher.shell(id)->on_exit();
    EXPECT_EQ(pane_ids(ws(s, "wA")), (std::vector<std::string>{"a1", "a2"}));
    // The late exit reports neither close panes nor schedule saves.
    EXPECT_EQ(h.saves_scheduled(), saves);
}

TEST(Parking, ALateExitOfTheOldShellKeepsTheNewOne) {
    // The old shell's exit is reported after the workspace was parked and launched again.
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1")})}));
    auto old_shell = h.launcher.shell("a1");
    s.set_parked("wA", true);
    s.set_parked("wA", false);
    // Unparking starts a new shell, so the launcher now holds a different shell object for a1.
    ASSERT_NE(h.launcher.shell("a1"), old_shell);
    // The exit of the replaced shell is ignored: the pane keeps its new terminal.
    old_shell->on_exit();
    EXPECT_TRUE(s.has_terminal("a1"));
    EXPECT_EQ(pane_ids(ws(s, "wA")), (std::vector<std::string>{"a1"}));
    // The current shell's exit does remove the pane's terminal.
    h.launcher.shell("a1")->on_exit();
    EXPECT_FALSE(s.has_terminal("a1"));
}

TEST(ClosePane, ForgetsRememberedFolder) {
    StoreData data = store_with({workspace("wA", {pane("a1"), pane("a2")})});
    data.paneCwds = {{"a1", "/x"}, {"a2", "/y"}};
    Harness h;
    AppState& s = h.make(data);
    s.close_pane("a1");
    // Closing a pane drops only its own remembered folder from paneCwds.
    EXPECT_EQ(s.store().paneCwds, (std::map<std::string, std::string>{{"a2", "/y"}}));
}

TEST(ActiveWorkspace, LookupAndRepair) {
    // activeByWindow names a workspace of another window: the window's first workspace counts.
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1")}), workspace("wC", {pane("c1")}, "w2")},
                                    {{"main", "wC"}, {"gone", "wA"}}));
    // wC belongs to w2, so construction resets main's entry to main's first workspace.
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wA");  // repaired at construction
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("gone"), "wA");  // left as it was
    // Window gone owns no workspace, so the lookup comes back empty even though the stored entry
    // names wA.
    EXPECT_EQ(s.active_workspace_id("gone"), std::nullopt);
}

}  // namespace
}  // namespace korvix::testing
