// Building the state from the loaded store: the first start and the store's edge cases.
#include <gtest/gtest.h>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

// A store shape that must be treated as a first start.
struct FirstStartCase {
    const char* name;
    StoreData data;
};

class FirstStart : public ::testing::TestWithParam<FirstStartCase> {};

// Every such store must give one default workspace on window "main", holding one running, focused
// cyan pane, with no write and no save scheduled.
TEST_P(FirstStart, YieldsOneWorkspaceWithOneCyanRunningTerminal) {
    Harness h;
    StoreData data = GetParam().data;
    data.settings.workspaces.autoColor = false;  // the first pane is cyan all the same
    AppState& s = h.make(data);

    ASSERT_TRUE(s.store().workspaces);
    const auto& pw = *s.store().workspaces;
    ASSERT_EQ(pw.workspaces.size(), 1u);
    const Workspace& ws = pw.workspaces[0];
    EXPECT_EQ(ws.name, "Workspace 1");
    EXPECT_EQ(ws.windowId, "main");
    EXPECT_FALSE(ws.parked);
    ASSERT_EQ(ws.panes.size(), 1u);
    const Pane& p = ws.panes[0];
    EXPECT_EQ(p.color, PaneColor::Cyan);
    EXPECT_TRUE(p.name.empty());
    EXPECT_TRUE(p.note.empty());
    // Only the first character of the generated pane id is fixed.
    EXPECT_EQ(p.id[0], 'p');
    EXPECT_EQ(ws.activePaneId, p.id);
    EXPECT_EQ(pw.activeByWindow, (std::map<std::string, std::string>{{"main", ws.id}}));
    EXPECT_TRUE(s.has_terminal(p.id));
    EXPECT_EQ(s.focus_request(), p.id);
    // Construction writes nothing and requests no save.
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_EQ(h.writer.attempts, 0);
}

// The three shapes are no stored workspaces, an empty list, and an empty list whose active entries
// name missing workspaces; those entries must be replaced by the single "main" entry. The lambda
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, FirstStart,
                         ::testing::Values(FirstStartCase{"absent", StoreData{}},
                                           FirstStartCase{"empty_list", store_with({})},
                                           FirstStartCase{"empty_list_with_active_entries",
                                                          store_with({}, {{"main", "wgone"}, {"w2", "wother"}})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StateConstruction, StoredWorkspacesAreTakenAsLoaded) {
    Harness h;
    // The fourth argument parks wb, so its pane gets no terminal while both of wa's panes do. The
    // list is kept as loaded, "wa" is active for "main", and its first pane asks for focus.
    StoreData data =
        store_with({workspace("wa", {pane("pa1"), pane("pa2")}), workspace("wb", {pane("pb1")}, "main", true)});
    data.settings.workspaces.restoreOnLaunch = false;  // has no effect
    AppState& s = h.make(data);

    EXPECT_EQ(s.store().workspaces->workspaces, data.workspaces->workspaces);
    EXPECT_TRUE(s.has_terminal("pa1"));
    EXPECT_TRUE(s.has_terminal("pa2"));
    EXPECT_FALSE(s.has_terminal("pb1"));  // parked
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("main"), "wa");
    EXPECT_EQ(s.focus_request(), "pa1");
}

// With every workspace parked, no terminal is launched and no default workspace is added.
TEST(StateConstruction, AllParkedStartsNothingAndAddsNothing) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wa", {pane("pa")}, "main", true)}));
    EXPECT_TRUE(h.launcher.started.empty());
    EXPECT_EQ(s.store().workspaces->workspaces.size(), 1u);
}

// The workspace keeps its window "w2" and becomes that window's active one. No focus is requested,
// and "w2" is the only window id known.
TEST(StateConstruction, WorkspacesOfAnotherWindowStayThereWithoutFocusRequest) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wa", {pane("pa")}, "w2")}));
    EXPECT_EQ(s.store().workspaces->workspaces[0].windowId, "w2");
    EXPECT_EQ(s.store().workspaces->activeByWindow.at("w2"), "wa");
    EXPECT_FALSE(s.focus_request());
    EXPECT_EQ(s.window_ids(), (std::vector<std::string>{"w2"}));
}

// A new state starts on window "main" with nothing open, edited or pending, and the resource feed
// takes its interval from the settings.
TEST(StateConstruction, InitialFieldsAndFeedInterval) {
    Harness h;
    StoreData data;
    data.settings.resources.intervalMs = 5000;
    AppState& s = h.make(data);
    EXPECT_EQ(s.current_window(), "main");
    EXPECT_TRUE(s.open_windows().empty());
    EXPECT_FALSE(s.editing());
    EXPECT_FALSE(s.popover());
    EXPECT_EQ(s.settings_section(), SettingsSection::Appearance);
    EXPECT_TRUE(s.update_status().is<UpdateStatus::NotChecked>());
    EXPECT_FALSE(s.quitting());
    EXPECT_EQ(h.feed->interval, 5000u);
    // The poll is waiting to run.
    EXPECT_EQ(h.clock.pending(5000), 1);
}

}  // namespace
}  // namespace korvix::testing
