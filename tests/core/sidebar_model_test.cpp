// Sidebar decisions: rows, terminal entries, the parked block, the workspace menu, where it opens,
// row clicks and the fate of a held rename field.
#include <gtest/gtest.h>

#include "state_fakes.h"
#include "viewmodel/sidebar_model.h"

namespace korvix::testing {
namespace {

TEST(SidebarText, NamesAndNotes) {
    struct Case {
        std::string name, want;
    };
    const std::vector<Case> names = {
        {"", "Terminal 3"},
        {"   ", "Terminal 3"},
        {"\u00A0\u2003", "Terminal 3"},  // Unicode spaces count as blank
        {"  build  ", "  build  "},      // shown as stored, spaces included
        {"<b>x</b>", "<b>x</b>"},
    };
    for (const Case& c : names) {
        Pane p;
        p.name = c.name;
        EXPECT_EQ(pane_display_name(p, 2), c.want) << c.name;
    }
    const std::vector<Case> notes = {
        {"", ""},           {"one line", "one line"}, {"first\r\nsecond", "first"},
        {"\nsecond", ""},   {"a\rb\nc", "a\rb"},  // only a carriage return right before the line feed goes
        {"ends\r", "ends"},
    };
    for (const Case& c : notes) EXPECT_EQ(note_first_line(c.name), c.want) << c.name;
}

WindowViewModel vm_of(std::vector<Workspace> list, std::optional<std::string> active, bool parked_open = false) {
    WindowViewModel vm;
    vm.window_id = "main";
    vm.window_ids = {"main"};
    vm.workspaces = std::move(list);
    vm.active_workspace_id = std::move(active);
    vm.parked_list_open = parked_open;
    return vm;
}

std::vector<std::string> ids(const std::vector<WorkspaceRowModel>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(std::string(r.id_name()) + ":" + std::to_string(r.index) + "=" + r.workspace_id);
    return out;
}

TEST(SidebarModel, RowsEntriesAndParkedBlock) {
    Pane named = pane("b1");
    named.name = "server";
    named.note = "  \nport 8080";
    Pane blank = pane("b2", PaneColor::Amber);
    blank.note = "tail -f\r\nlog";
    Workspace b = workspace("b", {named, blank});
    b.activePaneId = "b2";
    const std::vector<Workspace> list = {workspace("a", {pane("a1")}), workspace("p", {pane("p1")}, "main", true), b,
                                         workspace("q", {}, "main", true), workspace("e", {})};

    struct Case {
        const char* name;
        std::optional<std::string> active;
        bool parked_open;
        std::vector<std::string> rows, parked;
        std::optional<size_t> entries_after;
        size_t entries;
    };
    const std::vector<Case> cases = {
        {"entries follow the active row", "b", false, {"ws:0=a", "ws:1=b", "ws:2=e"}, {}, 1, 2},
        {"an active workspace without panes lists none", "e", false, {"ws:0=a", "ws:1=b", "ws:2=e"}, {}, {}, 0},
        {"no active workspace", std::nullopt, false, {"ws:0=a", "ws:1=b", "ws:2=e"}, {}, {}, 0},
        {"unfolded by the user", "a", true, {"ws:0=a", "ws:1=b", "ws:2=e"}, {"parked:0=p", "parked:1=q"}, 0, 1},
        {"an active parked workspace unfolds the list",
         "q",
         false,
         {"ws:0=a", "ws:1=b", "ws:2=e"},
         {"parked:0=p", "parked:1=q"},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SidebarModel m = build_sidebar_model(vm_of(list, c.active, c.parked_open));
        EXPECT_EQ(ids(m.rows), c.rows);
        EXPECT_EQ(ids(m.parked_rows), c.parked);
        EXPECT_EQ(m.entries_after, c.entries_after);
        EXPECT_EQ(m.entries.size(), c.entries);
        EXPECT_EQ(m.parked_count, 2u);
        EXPECT_EQ(m.parked_label, "Parked  2");
        EXPECT_EQ(m.parked_unfolded, !c.parked.empty());
    }

    const SidebarModel m = build_sidebar_model(vm_of(list, "b"));
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].label, "server");
    EXPECT_EQ(m.entries[0].note_line, "  ");  // the first line, blank as it is
    EXPECT_FALSE(m.entries[0].active);
    EXPECT_EQ(m.entries[1].label, "Terminal 2");
    EXPECT_EQ(m.entries[1].note_line, "tail -f");
    EXPECT_EQ(m.entries[1].color, PaneColor::Amber);
    EXPECT_TRUE(m.entries[1].active);
    EXPECT_EQ(m.entries[1].index, 1u);
    EXPECT_TRUE(m.rows[1].active);
    EXPECT_EQ(m.rows[1].pane_count, 2u);
}

TEST(SidebarModel, EmptyAndParkedOnlyWindows) {
    const SidebarModel empty = build_sidebar_model(vm_of({}, std::nullopt));
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.parked_count, 0u);
    EXPECT_FALSE(empty.parked_unfolded);  // no parked block at all

    const std::vector<Workspace> parked = {workspace("p", {pane("p1"), pane("p2")}, "main", true),
                                           workspace("q", {}, "main", true)};
    const SidebarModel folded = build_sidebar_model(vm_of(parked, std::nullopt));
    EXPECT_TRUE(folded.rows.empty());
    EXPECT_EQ(folded.parked_label, "Parked  2");
    EXPECT_TRUE(folded.parked_rows.empty());
    const SidebarModel open = build_sidebar_model(vm_of(parked, std::nullopt, true));
    ASSERT_EQ(open.parked_rows.size(), 2u);
    // Parked rows are dimmed unless active; their menu ids are offset from the unparked rows'.
    EXPECT_TRUE(open.parked_rows[0].dimmed());
    EXPECT_EQ(open.parked_rows[1].menu_index(), 1001u);
    EXPECT_EQ(open.parked_rows[0].pane_count, 2u);
    const SidebarModel active = build_sidebar_model(vm_of(parked, "q"));
    EXPECT_FALSE(active.parked_rows[1].dimmed());
}

TEST(SidebarModel, RenamingAndMenuFlagsFollowTheWindowsRecord) {
    WindowViewModel vm = vm_of({workspace("a", {}), workspace("b", {})}, "a");
    vm.rename = EditTarget::workspace("b");
    vm.popover = Popover::confirm_delete("a");
    SidebarModel m = build_sidebar_model(vm);
    EXPECT_FALSE(m.rows[0].renaming);
    EXPECT_TRUE(m.rows[1].renaming);
    EXPECT_TRUE(m.rows[0].menu_open);
    EXPECT_TRUE(m.rows[0].confirming);
    EXPECT_FALSE(m.rows[1].menu_open);
    vm.popover = Popover::workspace_menu("b");
    m = build_sidebar_model(vm);
    EXPECT_TRUE(m.rows[1].menu_open);
    EXPECT_FALSE(m.rows[1].confirming);
    // The layout picker belongs to no row.
    vm.popover = Popover::layout_picker();
    m = build_sidebar_model(vm);
    EXPECT_FALSE(m.rows[0].menu_open || m.rows[1].menu_open);
}

TEST(WorkspaceMenu, OtherWindowsAndTheirLabels) {
    const std::vector<std::string> open = {"main", "w2", "w10"};
    auto labels = [&](const std::string& here) {
        std::vector<std::string> out;
        for (const std::string& id : other_windows(open, here)) out.push_back(window_label(id));
        return out;
    };
    EXPECT_EQ(labels("main"), (std::vector<std::string>{"Window 10", "Window 2"}));
    EXPECT_EQ(labels("w2"), (std::vector<std::string>{"Window 1", "Window 10"}));
    EXPECT_EQ(window_label("wwx"), "Window x");
    EXPECT_EQ(window_label("w"), "Window ");
}

TEST(WorkspaceMenu, ConfirmationText) {
    EXPECT_EQ(delete_confirmation_text("Web", 3), "Delete \"Web\"? Its 3 terminals will be stopped.");
    EXPECT_EQ(delete_confirmation_text("Web", 1), "Delete \"Web\"? Its 1 terminal will be stopped.");
    EXPECT_EQ(delete_confirmation_text("", 0), "Delete \"\"? Its 0 terminals will be stopped.");
}

std::vector<std::string> entry_ids(const WorkspaceMenuModel& m) {
    std::vector<std::string> out;
    for (const WorkspaceMenuEntry& e : m.entries) {
        switch (e.kind) {
            case WorkspaceMenuEntry::Kind::Item:
                out.push_back(e.index ? e.id + ":" + std::to_string(*e.index) : e.id);
                break;
            case WorkspaceMenuEntry::Kind::Section: out.push_back("# " + e.label); break;
            case WorkspaceMenuEntry::Kind::FolderLine: out.push_back("= " + e.label); break;
            case WorkspaceMenuEntry::Kind::Divider: out.push_back("--"); break;
        }
    }
    return out;
}

TEST(WorkspaceMenu, ItemsFollowTheFolderParkingAndWindows) {
    Workspace ws = workspace("a", {pane("a1"), pane("a2")});
    WorkspaceMenuModel m = build_workspace_menu(ws, false, {"main", "w2"}, "main");
    EXPECT_EQ(entry_ids(m),
              (std::vector<std::string>{
                  "m-rename", "# Project folder", "= Not set. New terminals start in your home folder.", "m-folder",
                  "# Workspace", "m-park", "# Move to", "m-move:0", "m-move-new", "--", "m-delete"}));
    EXPECT_EQ(m.entries[3].label, "Choose folder\u2026");
    EXPECT_EQ(m.entries[5].label, "Park (stop its terminals)");
    EXPECT_EQ(m.entries[7].label, "Window 2");
    EXPECT_EQ(m.entries[7].window, "w2");
    EXPECT_EQ(m.entries.back().label, "Delete\u2026");
    EXPECT_TRUE(m.entries.back().danger);
    EXPECT_EQ(std::count_if(m.entries.begin(), m.entries.end(), [](const WorkspaceMenuEntry& e) { return e.danger; }),
              1);

    ws.folder = "/home/u/projects/<web>";
    ws.parked = true;
    m = build_workspace_menu(ws, false, {"main"}, "main");
    EXPECT_EQ(entry_ids(m), (std::vector<std::string>{"m-rename", "# Project folder", "= /home/u/projects/<web>",
                                                      "m-folder", "m-reveal", "m-clear-folder", "# Workspace", "m-park",
                                                      "# Move to", "m-move-new", "--", "m-delete"}));
    EXPECT_EQ(m.entries[3].label, "Change folder\u2026");
    EXPECT_EQ(m.entries[4].label, "Show in Explorer");
    EXPECT_EQ(m.entries[7].label, "Launch terminals");

    m = build_workspace_menu(ws, true, {"main"}, "main");
    EXPECT_TRUE(m.entries.empty());
    EXPECT_EQ(m.confirm_text, "Delete \"WS a\"? Its 2 terminals will be stopped.");
}

TEST(WorkspaceMenu, OpensAboveOnlyWhenItMustAndCan) {
    EXPECT_EQ(menu_height_estimate(0, false), 300.0f);
    EXPECT_EQ(menu_height_estimate(2, true), 412.0f);
    struct Case {
        float row_top, window_height, estimate;
        bool above;
    };
    const std::vector<Case> cases = {
        {76, 800, 300, false},   // plenty of room below
        {460, 800, 300, false},  // 32 + 460 + 300 = 792 = 800 - 8: still fits
        {461, 800, 300, true},   // one pixel more: above, where it fits
        {500, 600, 300, true},   // near the bottom of a short window
        {76, 300, 300, false},   // near the top of a short window: below, even cut off
        {300, 500, 300, false},  // fits neither way: below
        {301, 500, 300, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu_opens_above(c.row_top, c.window_height, c.estimate), c.above)
            << c.row_top << " in " << c.window_height;
}

TEST(WorkspaceMenu, CardPosition) {
    // Below: 30 px under the row's top; above: its bottom 30 px over the row's bottom.
    EXPECT_EQ(menu_card_position(100, 600, 320, false), (CardPosition{340, 130}));
    EXPECT_EQ(menu_card_position(500, 600, 320, true), (CardPosition{340, 182}));
    // A row in the 240 px sidebar: the card would start left of the window; it stays inside.
    EXPECT_EQ(menu_card_position(100, 232, 320, false), (CardPosition{4, 130}));
}

TEST(RowClicks, SelectOrRename) {
    EXPECT_EQ(row_click_action(1, false), RowClick::Select);
    EXPECT_EQ(row_click_action(0, false), RowClick::Select);
    EXPECT_EQ(row_click_action(2, false), RowClick::Rename);
    EXPECT_EQ(row_click_action(3, false), RowClick::Rename);
    EXPECT_EQ(row_click_action(2, true), RowClick::Select);
}

TEST(HeldRename, WhatBecomesOfTheField) {
    const EditTarget held = EditTarget::workspace("a");
    struct Case {
        const char* name;
        std::optional<EditTarget> editing;
        std::string editor_window;
        bool workspace_here;
        HeldRename want;
    };
    const std::vector<Case> cases = {
        {"still renaming here", held, "main", true, HeldRename::Keep},
        {"the workspace was deleted or moved away", held, "main", false, HeldRename::Commit},
        {"the rename was closed elsewhere", std::nullopt, "main", true, HeldRename::Commit},
        {"a pane editor replaced it", EditTarget::pane("p1"), "main", true, HeldRename::RenameOnly},
        {"another workspace's rename replaced it", EditTarget::workspace("b"), "main", true, HeldRename::Drop},
        {"the same workspace is renamed in another window", held, "w2", true, HeldRename::Drop},
    };
    for (const Case& c : cases) {
        WindowViewModel vm;
        vm.window_id = "main";
        if (c.workspace_here) vm.workspaces.push_back(workspace("a", {}));
        vm.workspaces.push_back(workspace("b", {}));
        if (c.editing && c.editing->kind == EditTarget::Kind::Workspace && c.editor_window == "main")
            vm.rename = c.editing;
        EXPECT_EQ(held_rename_fate(held, vm, c.editing), c.want) << c.name;
    }
}

}  // namespace
}  // namespace korvix::testing
