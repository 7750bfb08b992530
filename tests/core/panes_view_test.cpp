// What the panes area shows, decided from plain state.
#include "viewmodel/panes_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace korvix;

namespace {

// Sets only the fields the tests vary; name and note default to empty and color to none.
Pane pane(std::string id, std::string name = {}, std::string note = {}, std::optional<PaneColor> color = {}) {
    Pane p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.note = std::move(note);
    p.color = color;
    return p;
}

// Every workspace here is named "Build" with id "w1"; assertions below rely on both, for example
// the title and workspace_menu("w1").
Workspace workspace(std::vector<Pane> panes, bool parked = false, std::string folder = {}) {
    Workspace ws = Workspace::make("Build", "main");
    ws.id = "w1";
    ws.panes = std::move(panes);
    ws.parked = parked;
    ws.folder = std::move(folder);
    return ws;
}

// Passing std::nullopt models a window with no workspaces.
WindowViewModel frame_with(std::optional<Workspace> ws, bool settings_open = false, bool sidebar_hidden = false) {
    WindowViewModel f;
    f.active_workspace = std::move(ws);
    f.settings_open = settings_open;
    f.sidebar_hidden = sidebar_hidden;
    return f;
}

// The body in its order of precedence, with the header that goes with it.
TEST(PanesView, BodyAndHeaderFollowPrecedence) {
    struct Case {
        const char* name;
        WindowViewModel frame;
        PanesBody body;
        std::string title;
        bool parked_badge;
        bool controls;
    };
    const Workspace one = workspace({pane("p1")});
    const Workspace parked = workspace({pane("p1")}, true);
    const Workspace empty = workspace({});
    // Precedence as the cases show: an open settings page wins over everything, then no workspace,
    // then parked (even without panes), then no panes, then the split; controls appear only for
    // the last two.
    const std::vector<Case> cases = {
        {"settings page over a parked workspace", frame_with(parked, true), PanesBody::SettingsPage, "Settings", false,
         false},
        {"settings page in a window without workspaces", frame_with(std::nullopt, true), PanesBody::SettingsPage,
         "Settings", false, false},
        {"no workspace: empty title, no controls", frame_with(std::nullopt), PanesBody::NoWorkspace, "", false, false},
        {"parked workspace: badge, no controls", frame_with(parked), PanesBody::Parked, "Build", true, false},
        {"parked without panes is still the parked view", frame_with(workspace({}, true)), PanesBody::Parked, "Build",
         true, false},
        {"workspace without panes", frame_with(empty), PanesBody::NoPanes, "Build", false, true},
        {"terminals", frame_with(one), PanesBody::Split, "Build", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_panes_body(c.frame), c.body) << c.name;
        const PanesHeaderModel h = build_panes_header(c.frame);
        EXPECT_EQ(h.title, c.title) << c.name;
        EXPECT_EQ(h.parked_badge, c.parked_badge) << c.name;
        EXPECT_EQ(h.workspace_controls, c.controls) << c.name;
    }
    // The fields in order: heading, text, action label, and whether the action adds a workspace.
    EXPECT_EQ(empty_state(PanesBody::NoWorkspace),
              (EmptyStateModel{"No workspaces in this window", "Create one to get started.", "New workspace", true}));
    EXPECT_EQ(empty_state(PanesBody::NoPanes).action, "New terminal");
    // With panes missing the action adds a terminal, not a workspace.
    EXPECT_FALSE(empty_state(PanesBody::NoPanes).adds_workspace);
}

TEST(PanesView, HeaderPaddingPickerAndLayoutLabel) {
    Workspace ws = workspace({pane("p1")});
    ws.layout = LayoutMode::MainRight;
    WindowViewModel f = frame_with(ws, false, true);
    // A hidden sidebar gives the header a sidebar button and 8 px of left padding; with the
    // sidebar shown the padding is 16.
    PanesHeaderModel h = build_panes_header(f);
    EXPECT_TRUE(h.show_sidebar_button);
    EXPECT_EQ(h.left_padding, 8);
    EXPECT_EQ(layout_label(h.layout), "Main on the right");
    EXPECT_FALSE(h.picker_open);

    f.sidebar_hidden = false;
    f.popover = Popover::layout_picker();
    h = build_panes_header(f);
    EXPECT_FALSE(h.show_sidebar_button);
    EXPECT_EQ(h.left_padding, 16);
    EXPECT_TRUE(h.picker_open);
    // Another window's workspace menu is not this picker; a parked workspace has no picker.
    f.popover = Popover::workspace_menu("w1");
    // picker_open needs the popover to be the layout picker and the workspace not parked.
    EXPECT_FALSE(build_panes_header(f).picker_open);
    f.popover = Popover::layout_picker();
    f.active_workspace->parked = true;
    EXPECT_FALSE(build_panes_header(f).picker_open);

    // An empty name gives an empty title.
    f = frame_with(workspace({pane("p1")}));
    // No fallback name is put in for an empty one.
    f.active_workspace->name.clear();
    EXPECT_EQ(build_panes_header(f).title, "");
}

// The picker's options and their previews: four panes each, two for quarters (two filled cells
// and two dashed slots).
TEST(PanesView, LayoutOptionsAndPreviews) {
    std::vector<std::string> labels;
    // The order of kLayoutOptions matters: index 1 is Columns, used below.
    for (const LayoutOption& o : kLayoutOptions) labels.emplace_back(o.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Auto", "Columns", "Rows", "Grid", "Quarters", "Main on the left",
                                                "Main on the right", "Main on top"}));
    for (const LayoutOption& o : kLayoutOptions) {
        const SplitGeometry g = layout_preview_geometry(o);
        const bool quarters = o.mode == LayoutMode::Quarters;
        // Each preview shows four panes, except Quarters, which has two leaves and two open slots.
        EXPECT_EQ(g.leaves.size(), quarters ? 2u : 4u) << o.label;
        EXPECT_EQ(g.open_slots.size(), quarters ? 2u : 0u) << o.label;
        for (const auto& [i, r] : g.leaves) {
            EXPECT_GT(r.width, 0) << o.label;
            EXPECT_LE(r.right(), kPreviewWidth) << o.label;
            EXPECT_LE(r.bottom(), kPreviewHeight) << o.label;
        }
    }
    // Columns: four equal strips with 1 px gaps across 44 px.
    const SplitGeometry cols = layout_preview_geometry(kLayoutOptions[1]);
    // The strips span the full height of 30, and the last ends at x = 34 + 10 = 44.
    EXPECT_EQ(cols.leaves[0].second, (PxRect{0, 0, 10, 30}));
    EXPECT_EQ(cols.leaves[3].second, (PxRect{34, 0, 10, 30}));
    // Each mode below kLayoutModeCount must have a label, so a new mode without one fails here.
    for (int m = 0; m < kLayoutModeCount; ++m) EXPECT_FALSE(layout_label(static_cast<LayoutMode>(m)).empty());
}

TEST(PanesView, PaneCellTexts) {
    struct Case {
        const char* name;
        Pane pane;
        size_t index;
        std::string shown;
        std::string line;
        bool placeholder;
        std::string tooltip;
    };
    // This hint is the tooltip whenever the note has no visible text.
    const std::string hint = "Edit name, note and color";
    for (const Case& c : std::vector<Case>{
             {"named pane with a note", pane("a", "api", "watch the logs"), 0, "api", "watch the logs", false,
              "watch the logs"},
             {"no name: its position", pane("a"), 2, "Terminal 3", "Add a note", true, hint},
             {"only spaces: its position", pane("a", "   "), 0, "Terminal 1", "Add a note", true, hint},
             {"a name with surrounding spaces keeps them", pane("a", "  db  "), 0, "  db  ", "Add a note", true, hint},
             {"two lines: the first one, the whole note as tooltip", pane("a", "x", "first\r\nsecond"), 0, "x", "first",
              false, "first\r\nsecond"},
             {"a note starting with a line feed shows the placeholder", pane("a", "x", "\nlater"), 0, "x", "Add a note",
              true, "\nlater"},
             {"a blank note is no note", pane("a", "x", " \t "), 0, "x", " \t ", false, hint},
         }) {
        // A blank name shows position + 1, so index 2 gives "Terminal 3"; a note shows its first
        // line, and a first line that is empty gives the placeholder.
        EXPECT_EQ(pane_display_name(c.pane, c.index), c.shown) << c.name;
        WindowViewModel f = frame_with(workspace({}));
        // Fillers put the case's pane at c.index so the position-based name goes through
        // build_pane_cells too; back() is that pane.
        for (size_t i = 0; i < c.index; ++i) f.active_workspace->panes.push_back(pane("filler" + std::to_string(i)));
        f.active_workspace->panes.push_back(c.pane);
        const PaneCellModel m = build_pane_cells(f).back();
        EXPECT_EQ(m.shown_name, c.shown) << c.name;
        EXPECT_EQ(m.note_line, c.line) << c.name;
        EXPECT_EQ(m.note_placeholder, c.placeholder) << c.name;
        EXPECT_EQ(m.tooltip, c.tooltip) << c.name;
    }
}

TEST(PanesView, PaneCellStateFromTheFrame) {
    WindowViewModel f = frame_with(workspace({pane("a"), pane("b", "", "", PaneColor::Rose), pane("c")}));
    // running_panes and focused_panes hold pane ids, and pane_editor holds the id of the pane
    // whose editor is open.
    f.running_panes = {"a", "b"};
    f.focused_panes = {"b"};
    f.pane_editor = "c";
    const auto cells = build_pane_cells(f);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(cells[0].running);
    EXPECT_FALSE(cells[0].focused);
    EXPECT_TRUE(cells[1].focused);
    EXPECT_EQ(cells[1].color, PaneColor::Rose);
    EXPECT_FALSE(cells[2].running);
    EXPECT_TRUE(cells[2].editor_here);
    EXPECT_FALSE(cells[1].editor_here);
    // index is the pane's position in the workspace.
    EXPECT_EQ(cells[2].index, 2u);
}

// Which folder each row of the parked view shows: the remembered one when it exists, else the
// project folder whether or not it exists, else none.
TEST(PanesView, ParkedViewRows) {
    // Unlike the cells, a parked row keeps the whole note with its line breaks, and a note of only
    // whitespace becomes std::nullopt.
    const Workspace ws =
        workspace({pane("a", "web", "line one\nline two"), pane("b", "  "), pane("c", "", "  \n "), pane("d", "db")},
                  true, "/proj");
    // Pane ids to remembered folders: "a" exists, "b" is missing, "c" has no entry and "d" has an
    // empty one, so b, c and d all fall back to "/proj".
    const std::map<std::string, std::string> remembered = {{"a", "/home/u/web"}, {"b", "/gone"}, {"d", ""}};
    const auto exists = [](const std::string& p) { return p == "/home/u/web"; };
    const ParkedViewModel m = build_parked_view(ws, remembered, exists);
    EXPECT_EQ(m.title, "Build");
    // The label counts the workspace's panes.
    EXPECT_EQ(m.launch_label, "Launch 4 terminals");
    EXPECT_TRUE(m.can_launch);
    ASSERT_EQ(m.rows.size(), 4u);
    EXPECT_EQ(m.rows[0], (ParkedRow{"web", "line one\nline two", "/home/u/web", std::nullopt}));
    EXPECT_EQ(m.rows[1], (ParkedRow{"Terminal 2", std::nullopt, "/proj", std::nullopt}));
    EXPECT_EQ(m.rows[2].note, std::nullopt);
    EXPECT_EQ(m.rows[3].folder, "/proj");

    // Without a project folder a missing remembered folder gives no folder line.
    Workspace no_project = ws;
    no_project.folder.clear();
    const ParkedViewModel n = build_parked_view(no_project, remembered, exists);
    EXPECT_EQ(n.rows[0].folder, "/home/u/web");
    // With no project folder to fall back on, the missing "/gone" leaves the row without a folder.
    EXPECT_EQ(n.rows[1].folder, std::nullopt);

    EXPECT_EQ(launch_label(1), "Launch 1 terminal");
    // Only a count of 1 takes the singular; 0 is plural.
    EXPECT_EQ(launch_label(0), "Launch 0 terminals");
    // A parked workspace without panes cannot be launched.
    EXPECT_FALSE(build_parked_view(workspace({}, true), {}, exists).can_launch);
}

// One check per folder in a round, however often the view asks; answers stay until the checks go.
TEST(PanesView, FolderChecksStartOncePerFolder) {
    FolderChecks checks;
    // begin is true only when the caller should start a check; a second call for the same folder
    // in the round is false.
    EXPECT_TRUE(checks.begin("/a"));
    EXPECT_FALSE(checks.begin("/a"));
    EXPECT_EQ(checks.known("/a"), std::nullopt);  // still running
    checks.finish("/a", true);
    EXPECT_EQ(checks.known("/a"), true);
    EXPECT_FALSE(checks.begin("/a"));
    EXPECT_TRUE(checks.begin("/b"));
    checks.finish("/b", false);
    EXPECT_EQ(checks.known("/b"), false);
    // Only begins that returned true are counted: "/a" and "/b".
    EXPECT_EQ(checks.started(), 2u);
}

// A new round checks every folder once more and keeps the last answer until the new one comes; a
// check still running from before is not joined by a second one.
TEST(PanesView, FolderChecksCheckAgainInANewRound) {
    FolderChecks checks;
    ASSERT_TRUE(checks.begin("/gone"));
    checks.finish("/gone", true);
    ASSERT_TRUE(checks.begin("/hangs"));
    checks.new_round();
    // A new round lets a finished folder be begun again, while "/hangs", still running, is not.
    EXPECT_TRUE(checks.begin("/gone"));
    EXPECT_FALSE(checks.begin("/gone"));
    EXPECT_EQ(checks.known("/gone"), true) << "the old answer until the new one";
    checks.finish("/gone", false);
    EXPECT_EQ(checks.known("/gone"), false);
    EXPECT_FALSE(checks.begin("/hangs")) << "still running";
    checks.finish("/hangs", true);
    // A check that finishes after a new round counts for that round, so another begin waits for
    // the next new_round.
    EXPECT_FALSE(checks.begin("/hangs")) << "that check counted for this round";
    checks.new_round();
    EXPECT_TRUE(checks.begin("/hangs"));
    // Four starts: "/gone" and "/hangs" in the first round, "/gone" in the second and "/hangs" in
    // the third.
    EXPECT_EQ(checks.started(), 4u);
}

TEST(PanesView, UpdateBannerByStatus) {
    using B = UpdateBannerModel::Buttons;
    struct Case {
        const char* name;
        UpdateStatus status;
        bool first;
        std::optional<UpdateBannerModel> banner;
    };
    for (const Case& c : std::vector<Case>{
             {"not checked", UpdateStatus::NotChecked{}, true, std::nullopt},
             {"checking", UpdateStatus::Checking{}, true, std::nullopt},
             {"up to date", UpdateStatus::UpToDate{}, true, std::nullopt},
             {"available", UpdateStatus::Available{"1.4.0", "notes"}, true,
              UpdateBannerModel{"korvix 1.4.0 is available.", B::DownloadLater}},
             {"available, second window", UpdateStatus::Available{"1.4.0", "notes"}, false, std::nullopt},
             {"downloading at 0", UpdateStatus::Downloading{0}, true,
              UpdateBannerModel{"Downloading the update: 0%", B::None}},
             {"downloading at 100", UpdateStatus::Downloading{100}, true,
              UpdateBannerModel{"Downloading the update: 100%", B::None}},
             {"failed", UpdateStatus::Failed{"digest mismatch"}, true,
              UpdateBannerModel{"The update did not work: digest mismatch", B::Dismiss}},
         }) {
        // No banner before an update is found; an available one shows its version with Download
        // and Later only when first is true, a download shows its percent without buttons, and a
        // failure shows its reason with Dismiss.
        EXPECT_EQ(build_update_banner(c.status, c.first), c.banner) << c.name;
    }
}

TEST(PanesView, DroppingAHeaderSwapsOnlyWithAnotherPane) {
    // A drop gives the two ids in argument order; the same pane or an empty first id gives no
    // swap.
    EXPECT_EQ(swap_for_drop("a", "b"), std::make_pair(std::string("a"), std::string("b")));
    EXPECT_EQ(swap_for_drop("a", "a"), std::nullopt);
    EXPECT_EQ(swap_for_drop("", "b"), std::nullopt);
}

}  // namespace
