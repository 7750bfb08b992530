// The per-window record: which window sees which workspaces, editors and popovers, and what is
// copied for the sidebar and the panes area.
#include <gtest/gtest.h>

#include "state_fakes.h"
#include "viewmodel/window_view_model.h"

namespace korvix::testing {
namespace {

// main: wA (a1, a2), wP parked (p1, p2); w2: wC (c1). Both windows open, main first.
struct TwoWindows : ::testing::Test {
    void SetUp() override {
        StoreData d = store_with({workspace("wA", {pane("a1"), pane("a2")}), workspace("wC", {pane("c1")}, "w2"),
                                  workspace("wP", {pane("p1"), pane("p2")}, "main", true)});
        d.paneCwds["p1"] = "/gone";
        d.paneCwds["p2"] = "/work/p2";
        d.workspaces->workspaces[2].folder = "/proj";
        h.files.dirs = {"/work/p2", "/proj"};
        h.make(std::move(d));
        s().register_window("main");
        s().register_window("w2");
    }
    AppState& s() { return *h.state; }
    WindowViewModel vm(const std::string& window) { return build_window_view_model(s(), window, 700.0f); }
    Harness h;
};

TEST_F(TwoWindows, EachWindowSeesItsOwnWorkspacesInStoredOrder) {
    const WindowViewModel main = vm("main");
    ASSERT_EQ(main.workspaces.size(), 2u);
    EXPECT_EQ(main.workspaces[0].id, "wA");
    EXPECT_EQ(main.workspaces[1].id, "wP");
    EXPECT_EQ(main.active_workspace_id, "wA");
    ASSERT_TRUE(main.active_workspace);
    EXPECT_EQ(main.active_workspace->panes.size(), 2u);
    EXPECT_EQ(main.window_ids, (std::vector<std::string>{"main", "w2"}));
    EXPECT_EQ(main.window_height, 700.0f);
    EXPECT_TRUE(main.is_first_window);
    EXPECT_NE(main.workspace("wP"), nullptr);
    EXPECT_EQ(main.workspace("wC"), nullptr);

    const WindowViewModel w2 = vm("w2");
    ASSERT_EQ(w2.workspaces.size(), 1u);
    EXPECT_EQ(w2.active_workspace_id, "wC");
    EXPECT_FALSE(w2.is_first_window);

    // A window without workspaces has no active one.
    const WindowViewModel w9 = vm("w9");
    EXPECT_TRUE(w9.workspaces.empty());
    EXPECT_FALSE(w9.active_workspace_id);
    EXPECT_FALSE(w9.active_workspace);
}

TEST_F(TwoWindows, EditorsAndPopoversShowOnlyWhereTheyWereOpened) {
    struct Case {
        const char* name;
        std::string window;  // current window when opening
        std::function<void(AppState&)> open;
        // Expected in main and in w2.
        bool rename_main, rename_w2, editor_main, editor_w2, popover_main, popover_w2, layer_main;
    };
    const std::vector<Case> cases = {
        {"rename in main", "main", [](AppState& a) { a.open_editor(EditTarget::workspace("wA")); }, true, false, false,
         false, false, false, false},
        {"rename in w2", "w2", [](AppState& a) { a.open_editor(EditTarget::workspace("wA")); }, false, true, false,
         false, false, false, false},
        {"pane editor in main", "main", [](AppState& a) { a.open_editor(EditTarget::pane("a2")); }, false, false, true,
         false, false, false, true},
        {"pane editor of a pane that is gone", "main", [](AppState& a) { a.open_editor(EditTarget::pane("zz")); },
         false, false, false, false, false, false, false},
        {"menu in w2", "w2", [](AppState& a) { a.toggle_popover(Popover::workspace_menu("wC")); }, false, false, false,
         false, false, true, false},
        {"confirmation in main", "main", [](AppState& a) { a.open_popover(Popover::confirm_delete("wA")); }, false,
         false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s().close_popover();
        s().close_editor(false);
        s().set_current_window(c.window);
        c.open(s());
        const WindowViewModel main = vm("main"), w2 = vm("w2");
        EXPECT_EQ(main.rename.has_value(), c.rename_main);
        EXPECT_EQ(w2.rename.has_value(), c.rename_w2);
        EXPECT_EQ(main.pane_editor.has_value(), c.editor_main);
        EXPECT_EQ(w2.pane_editor.has_value(), c.editor_w2);
        EXPECT_EQ(main.popover.has_value(), c.popover_main);
        EXPECT_EQ(w2.popover.has_value(), c.popover_w2);
        // The rename field never lays the click-outside layer.
        EXPECT_EQ(main.shows_dismiss_layer(), c.layer_main);
    }
    s().set_current_window("main");
    s().open_editor(EditTarget::workspace("wA"));
    EXPECT_EQ(vm("main").rename, EditTarget::workspace("wA"));
}

TEST_F(TwoWindows, RememberedFoldersOnlyForAParkedActiveWorkspace) {
    EXPECT_TRUE(vm("main").remembered_folders.empty());
    s().set_current_window("main");
    s().select_workspace("wP");
    const WindowViewModel main = vm("main");
    ASSERT_EQ(main.active_workspace_id, "wP");
    // As remembered, whether or not they still exist: the parked view checks them in the background.
    EXPECT_EQ(main.remembered_folders, (std::map<std::string, std::string>{{"p1", "/gone"}, {"p2", "/work/p2"}}));
    EXPECT_TRUE(vm("w2").remembered_folders.empty());
}

TEST_F(TwoWindows, PerWindowFlagsAndCopiedState) {
    s().set_current_window("w2");
    s().toggle_sidebar();
    s().toggle_settings_page();
    s().toggle_parked_list();
    s().set_network_unit(NetworkUnit::Bits);
    s().set_update_status(UpdateStatus::Available{"1.2.3", "notes"});
    s().set_settings_section(SettingsSection::Terminal);
    s().show_reset_confirm();

    const WindowViewModel main = vm("main");
    const WindowViewModel w2 = build_window_view_model(s(), "w2", 300.0f, {"c1"});
    EXPECT_FALSE(main.sidebar_hidden);
    EXPECT_FALSE(main.settings_open);
    EXPECT_TRUE(w2.sidebar_hidden);
    EXPECT_TRUE(w2.settings_open);
    for (const WindowViewModel* m : {&main, &w2}) {
        EXPECT_TRUE(m->parked_list_open);
        EXPECT_EQ(m->network_unit, NetworkUnit::Bits);
        EXPECT_EQ(m->settings.resources.networkUnit, NetworkUnit::Bits);
        EXPECT_EQ(m->update_status, UpdateStatus(UpdateStatus::Available{"1.2.3", "notes"}));
        EXPECT_EQ(m->settings_section, SettingsSection::Terminal);
        EXPECT_TRUE(m->confirm_reset);
        // Every running terminal, whichever window shows it; the parked ones run nothing.
        EXPECT_EQ(m->running_panes, (std::set<std::string>{"a1", "a2", "c1"}));
    }
    EXPECT_TRUE(main.focused_panes.empty());
    EXPECT_EQ(w2.focused_panes, (std::set<std::string>{"c1"}));
}

TEST(WindowViewModel, FirstWindowWhenNoneIsListed) {
    Harness h;
    h.make(store_with({workspace("wA", {pane("a1")})}));
    EXPECT_TRUE(build_window_view_model(*h.state, "main", 0).is_first_window);
    EXPECT_TRUE(build_window_view_model(*h.state, "w5", 0).is_first_window);
}

TEST(WindowViewModel, ActiveWorkspaceFallsBackToTheWindowsFirst) {
    Harness h;
    // The recorded active workspace belongs to another window: the window's first one is active.
    h.make(store_with({workspace("w1", {}), workspace("w2", {}, "w2"), workspace("w3", {})}, {{"main", "w2"}}));
    const WindowViewModel vm = build_window_view_model(*h.state, "main", 0);
    EXPECT_EQ(vm.active_workspace_id, "w1");
    // Equal state gives an equal record, so a refresh can tell that nothing changed.
    EXPECT_EQ(vm, build_window_view_model(*h.state, "main", 0));
    h.state->rename_workspace("w3", "Renamed");
    EXPECT_NE(vm, build_window_view_model(*h.state, "main", 0));
}

}  // namespace
}  // namespace korvix::testing
