// Editors, popovers, per-window view state and focus requests. None of it is saved.
#include <gtest/gtest.h>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

StoreData two_windows() {
    return store_with({workspace("wA", {pane("a1"), pane("a2")}), workspace("wC", {pane("c1")}, "w2")});
}

struct ViewCase {
    const char* name;
    std::function<void(AppState&)> call;
    std::function<void(const AppState&)> check;
    int redraws;
    int saves = 0;
};

class ViewOps : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewOps, Table) {
    Harness h;
    AppState& s = h.make(two_windows());
    s.take_focus_request("main");
    GetParam().call(s);
    GetParam().check(s);
    EXPECT_EQ(h.redraws, GetParam().redraws);
    EXPECT_EQ(h.saves_scheduled(), GetParam().saves);
}

const ViewCase kViewOps[] = {
    {"toggle_same_popover_closes",
     [](AppState& s) {
         s.toggle_popover(Popover::workspace_menu("wA"));
         s.toggle_popover(Popover::workspace_menu("wA"));
     },
     [](const AppState& s) { EXPECT_FALSE(s.popover()); }, 2},
    {"toggle_other_popover_replaces",
     [](AppState& s) {
         s.toggle_popover(Popover::workspace_menu("wA"));
         s.toggle_popover(Popover::workspace_menu("wC"));
     },
     [](const AppState& s) { EXPECT_EQ(s.popover(), Popover::workspace_menu("wC")); }, 2},
    {"toggle_popover_closes_editor",
     [](AppState& s) {
         s.open_editor(EditTarget::pane("a1"));
         s.toggle_popover(Popover::layout_picker());
     },
     [](const AppState& s) {
         EXPECT_FALSE(s.editing());
         EXPECT_EQ(s.popover(), Popover::layout_picker());
     },
     2},
    {"open_editor_closes_popover",
     [](AppState& s) {
         s.toggle_popover(Popover::layout_picker());
         s.set_current_window("w2");
         s.open_editor(EditTarget::workspace("wC"));
     },
     [](const AppState& s) {
         EXPECT_FALSE(s.popover());
         EXPECT_EQ(s.editing(), EditTarget::workspace("wC"));
         EXPECT_EQ(s.editor_window(), "w2");
     },
     2},
    {"open_popover_keeps_editor_and_replaces_menu",
     [](AppState& s) {
         s.toggle_popover(Popover::workspace_menu("wA"));
         s.open_editor(EditTarget::pane("a1"));
         s.open_popover(Popover::confirm_delete("wA"));
     },
     [](const AppState& s) {
         EXPECT_EQ(s.editing(), EditTarget::pane("a1"));
         EXPECT_EQ(s.popover(), Popover::confirm_delete("wA"));
     },
     3},
    {"popover_in_other_window_moves_there",
     [](AppState& s) {
         s.toggle_popover(Popover::workspace_menu("wA"));
         s.set_current_window("w2");
         s.toggle_popover(Popover::workspace_menu("wC"));
     },
     [](const AppState& s) {
         EXPECT_EQ(s.popover_window(), "w2");
         EXPECT_EQ(s.popover(), Popover::workspace_menu("wC"));
     },
     2},
    {"close_popover_redraws_only_when_open",
     [](AppState& s) {
         s.close_popover();
         s.open_popover(Popover::layout_picker());
         s.close_popover();
     },
     [](const AppState& s) { EXPECT_FALSE(s.popover()); }, 2},
    {"click_outside_closes_editor_and_refocuses",
     [](AppState& s) {
         s.open_editor(EditTarget::pane("a1"));
         s.close_popover();
         s.close_editor(true);
     },
     [](const AppState& s) {
         EXPECT_FALSE(s.editing());
         EXPECT_EQ(s.focus_request(), "a1");
         EXPECT_EQ(s.editor_window(), "main");  // keeps its last value
     },
     2},
    {"close_editor_without_refocus",
     [](AppState& s) {
         s.open_editor(EditTarget::pane("a1"));
         s.close_editor(false);
     },
     [](const AppState& s) { EXPECT_FALSE(s.focus_request()); }, 2},
    {"rename_submit_renames_and_refocuses",
     [](AppState& s) {
         s.open_editor(EditTarget::workspace("wA"));
         s.commit_rename(std::string(" New "), EditTarget::workspace("wA"), true);
     },
     [](const AppState& s) {
         EXPECT_EQ(s.find_workspace("wA")->name, "New");
         EXPECT_EQ(s.focus_request(), "a1");
         EXPECT_FALSE(s.editing());
     },
     3, 1},  // open, rename, close; the rename saves
    {"rename_cancel_keeps_name", [](AppState& s) { s.commit_rename(std::nullopt, EditTarget::workspace("wA"), true); },
     [](const AppState& s) { EXPECT_EQ(s.find_workspace("wA")->name, "WS wA"); }, 1},
    {"sidebar_per_window",
     [](AppState& s) {
         s.toggle_sidebar();
         s.set_current_window("w2");
         s.toggle_sidebar();
         s.toggle_sidebar();
     },
     [](const AppState& s) {
         EXPECT_TRUE(s.sidebar_hidden("main"));
         EXPECT_FALSE(s.sidebar_hidden("w2"));
     },
     3},
    {"settings_page_per_window_section_shared",
     [](AppState& s) {
         s.toggle_settings_page();
         s.set_settings_section(SettingsSection::Updates);
         s.set_current_window("w2");
         s.toggle_settings_page();
         s.close_settings_page();
     },
     [](const AppState& s) {
         EXPECT_TRUE(s.settings_open("main"));
         EXPECT_FALSE(s.settings_open("w2"));
         EXPECT_EQ(s.settings_section(), SettingsSection::Updates);
     },
     4},
    {"reset_confirm_and_parked_list",
     [](AppState& s) {
         s.show_reset_confirm();
         s.toggle_parked_list();
         s.toggle_parked_list();
         s.toggle_parked_list();
         s.hide_reset_confirm();
     },
     [](const AppState& s) {
         EXPECT_FALSE(s.reset_confirm());
         EXPECT_TRUE(s.parked_open());
     },
     5},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewOps, ::testing::ValuesIn(kViewOps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FocusRequest, TakenOnlyByTheWindowShowingThePane) {
    Harness h;
    AppState& s = h.make(two_windows());
    EXPECT_EQ(s.focus_request(), "a1");
    s.reveal_pane("c1");
    EXPECT_EQ(s.take_focus_request("main"), std::nullopt);
    EXPECT_EQ(s.focus_request(), "c1");
    EXPECT_EQ(s.take_focus_request("w2"), "c1");
    EXPECT_EQ(s.focus_request(), std::nullopt);
    EXPECT_EQ(s.take_focus_request("w2"), std::nullopt);
    // A request for a pane that is gone stays until another operation replaces it.
    s.reveal_pane("c1");
    s.remove_workspace("wC");
    EXPECT_EQ(s.take_focus_request("w2"), std::nullopt);
    EXPECT_EQ(s.take_focus_request("main"), std::nullopt);
    EXPECT_EQ(s.focus_request(), "c1");
    const int redraws = h.redraws;
    s.select_workspace("wA");
    EXPECT_EQ(s.take_focus_request("main"), "a1");
    EXPECT_EQ(h.redraws, redraws + 1);  // the select; taking requests no redraw
}

// A window that shows its settings page takes no request: the terminal behind the page waits for
// the page to close, whichever operation made the request and however the page then closes.
TEST(FocusRequest, WaitsWhileTheWindowShowsItsSettingsPage) {
    struct Case {
        const char* name;
        std::function<void(AppState&, Harness&)> request;  // runs with the page of "main" shown
        std::function<void(AppState&)> close_page;
        std::string expected;  // "" for a request that the closing replaced with its own
    };
    const std::vector<Case> cases = {
        {"a new terminal, the page toggled", [](AppState& s, Harness&) { s.add_terminal(); },
         [](AppState& s) { s.toggle_settings_page(); }, ""},
        {"the active terminal closed, the page's back button", [](AppState& s, Harness&) { s.close_pane("a1"); },
         [](AppState& s) { s.close_settings_page(); }, ""},
        {"a shell that ended, a workspace chosen", [](AppState&, Harness& h) { h.launcher.shell("a1")->on_exit(); },
         [](AppState& s) { s.select_workspace("wA"); }, "a2"},
        {"a new terminal, a terminal revealed", [](AppState& s, Harness&) { s.add_terminal(); },
         [](AppState& s) { s.reveal_pane("a1"); }, "a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        AppState& s = h.make(two_windows());
        s.take_focus_request("main");
        s.toggle_settings_page();
        c.request(s, h);
        ASSERT_TRUE(s.focus_request());
        const std::string requested = *s.focus_request();
        EXPECT_EQ(s.take_focus_request("main"), std::nullopt);
        EXPECT_EQ(s.take_focus_request("main", true), std::nullopt);
        EXPECT_EQ(s.focus_request(), requested);
        // The other window's page is none of its business.
        s.set_current_window("w2");
        s.toggle_settings_page();
        s.set_current_window("main");
        c.close_page(s);
        EXPECT_EQ(s.take_focus_request("main"), c.expected.empty() ? requested : c.expected);
    }
}

// A shell that ends by itself does not take the keyboard from a text field the user is typing
// in: its request is dropped, not kept for later. A request of the user's own is taken.
TEST(FocusRequest, AShellsEndGivesWayToAFieldInUse) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")})}));
    s.take_focus_request("main");
    h.launcher.shell("a1")->on_exit();
    EXPECT_EQ(s.focus_request(), "a3");
    EXPECT_EQ(s.take_focus_request("main", true), std::nullopt);
    EXPECT_EQ(s.focus_request(), std::nullopt);
    // Without a field in use it is taken as any other.
    h.launcher.shell("a2")->on_exit();
    EXPECT_EQ(s.take_focus_request("main"), "a3");
    // The user's own steps are taken from a field.
    s.close_pane("a3");
    s.add_terminal();
    const std::string added = *s.focus_request();
    EXPECT_EQ(s.take_focus_request("main", true), added);
    s.open_editor(EditTarget::pane(added));
    s.close_editor(true);
    EXPECT_EQ(s.take_focus_request("main", true), added);
    // A shell's end that finds no active pane leaves the earlier request as it was.
    s.add_terminal();
    const std::string second = *s.focus_request();
    s.set_current_window("w9");
    h.launcher.shell(added)->on_exit();
    s.set_current_window("main");
    EXPECT_EQ(s.take_focus_request("main", true), second);
}

// A request replaces the one before with its own cause: a pane editor closed by Enter or Escape
// after a shell's end is the user's step, and a shell's end after the user's step is a shell's end.
TEST(FocusRequest, TheLatestRequestCarriesItsOwnCause) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")})}));
    s.take_focus_request("main");
    h.launcher.shell("a1")->on_exit();
    s.open_editor(EditTarget::pane("a2"));
    s.close_editor(true);
    EXPECT_EQ(s.take_focus_request("main", true), "a3");

    s.add_terminal();
    h.launcher.shell("a2")->on_exit();
    EXPECT_NE(s.focus_request(), std::nullopt);
    EXPECT_EQ(s.take_focus_request("main", true), std::nullopt);
}

TEST(Observers, OneRemovedDuringANotificationIsNotCalled) {
    Harness h;
    AppState& s = h.make();
    int second_calls = 0;
    AppState::ObserverId second = 0;
    // The first observer drops the second, as a window closing inside a redraw would.
    s.observe([&] { s.unobserve(second); });
    second = s.observe([&] { ++second_calls; });
    s.toggle_sidebar();
    EXPECT_EQ(second_calls, 0);
    EXPECT_GT(h.redraws, 0);
}

}  // namespace
}  // namespace korvix::testing
