// Start-up, window opening and closing, new windows and the quit path.
#include <gtest/gtest.h>

#include "state/launch.h"
#include "state_fakes.h"

namespace korvix::testing {
namespace {

class FakeWindows final : public WindowSystem {
public:
    std::vector<Rect> displays() const override { return screens; }
    std::optional<Rect> primary_display() const override {
        if (screens.empty()) return std::nullopt;
        return screens.front();
    }
    bool open_main_window(const std::string& id, const OpeningBounds& bounds) override {
        if (log) log->push_back("open " + id);
        if (failing.count(id)) return false;
        opened.emplace_back(id, bounds);
        return true;
    }
    void quit() override {
        ++quits;
        if (log) log->push_back("quit");
        if (on_quit) on_quit();
    }
    void activate() override {
        ++activations;
        if (log) log->push_back("activate");
    }
    std::vector<Rect> screens{{0, 0, 1920, 1080}};
    std::set<std::string> failing;
    std::vector<std::pair<std::string, OpeningBounds>> opened;
    int quits = 0;
    int activations = 0;
    std::function<void()> on_quit;  // the framework's quit sequence
    std::vector<std::string>* log = nullptr;
};

class FakeHost final : public LaunchHost {
public:
    Result<void> register_bundled_fonts() override {
        log.push_back("fonts");
        if (fonts_fail) return Error("bad font file");
        return {};
    }
    void install_key_bindings() override { log.push_back("keys"); }
    void install_action_handlers(AppState&) override { log.push_back("handlers"); }
    void install_menu_bar() override { log.push_back("menu"); }
    void register_quit_hook(std::function<void()> h) override {
        log.push_back("quit-hook");
        hook = std::move(h);
    }
    bool fonts_fail = false;
    std::function<void()> hook;
    std::vector<std::string> log;
};

struct Launch {
    Harness h;
    FakeHost host;
    FakeWindows windows;
    std::unique_ptr<AppState> state;

    Launch() {
        windows.log = &host.log;
        // The platform's quit runs the quit hook, as the framework's quit sequence does.
        windows.on_quit = [this] {
            if (host.hook) host.hook();
        };
    }
    // Start-up as the program runs it, including the shells that start from the event loop.
    AppState& run(StoreData data = {}, bool blocked = false) {
        AppState& s = launch(std::move(data), blocked);
        h.finish_startup();
        return s;
    }
    // The start-up routine alone: it returns before the event loop runs.
    AppState& launch(StoreData data = {}, bool blocked = false) {
        LoadedStore loaded;
        loaded.data = std::move(data);
        loaded.saves_blocked = blocked;
        state = launch_app(std::move(loaded), h.ports(), host, windows);
        return *state;
    }
};

TEST(LaunchApp, StepsInOrderAndThemeBeforeTerminals) {
    Launch l;
    StoreData data = store_with({workspace("wA", {pane("a1")}), workspace("wB", {pane("b1")}, "w2")});
    data.settings.appearance.theme = ThemeMode::Dark;
    AppState& s = l.run(data);
    EXPECT_EQ(l.host.log, (std::vector<std::string>{"fonts", "keys", "handlers", "menu", "quit-hook", "open main",
                                                    "open w2", "activate"}));
    EXPECT_TRUE(l.h.launcher.shell("a1")->dark);  // theme installed first
    EXPECT_EQ(l.h.clock.pending(10000), 1);       // the automatic update check is waiting
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"main", "w2"}));
    EXPECT_EQ(l.windows.quits, 0);
    EXPECT_EQ(l.h.errors.lines, std::vector<std::string>{});
}

// The load's note becomes a line only when the stored data was not used: a store set aside or one
// that is not a file. A normal load, an import or a first start say nothing.
TEST(LaunchApp, LoadNoteIsALineOnlyWhenTheStoreWasNotUsed) {
    const struct {
        LoadOutcome outcome;
        bool line;
    } cases[] = {{LoadOutcome::Loaded, false},
                 {LoadOutcome::Imported, false},
                 {LoadOutcome::Defaults, false},
                 {LoadOutcome::SetAside, true},
                 {LoadOutcome::Unreadable, true}};
    for (const auto& c : cases) {
        Launch l;
        LoadedStore loaded;
        loaded.outcome = c.outcome;
        loaded.note = "the note";
        l.state = launch_app(std::move(loaded), l.h.ports(), l.host, l.windows);
        EXPECT_EQ(l.h.errors.lines, c.line ? std::vector<std::string>{"the note"} : std::vector<std::string>{})
            << static_cast<int>(c.outcome);
    }
}

TEST(LaunchApp, FirstStartOpensMainCentred) {
    Launch l;
    l.h.theme.system_is_light = true;
    AppState& s = l.run();
    ASSERT_EQ(l.windows.opened.size(), 1u);
    EXPECT_EQ(l.windows.opened[0].first, "main");
    EXPECT_EQ(l.windows.opened[0].second, (OpeningBounds{Rect{320, 140, 1280, 800}, false}));
    EXPECT_EQ(l.h.theme.installed, Theme::light());
    EXPECT_EQ(s.store().workspaces->workspaces.at(0).name, "Workspace 1");
}

TEST(LaunchApp, SavedRectangleOpensMaximized) {
    Launch l;
    StoreData data;
    data.windowBounds["main"] = WindowBounds{100, 50, 900, 700, true};
    l.run(data);
    EXPECT_EQ(l.windows.opened.at(0).second, (OpeningBounds{Rect{100, 50, 900, 700}, true}));
}

TEST(LaunchApp, FontFailureIsReportedAndStartUpGoesOn) {
    Launch l;
    l.host.fonts_fail = true;
    l.run();
    EXPECT_EQ(l.h.errors.lines, (std::vector<std::string>{"could not load the bundled font: bad font file"}));
    EXPECT_EQ(l.windows.opened.size(), 1u);
}

TEST(LaunchApp, FailedWindowLeavesOpenWindowsAndOthersStillOpen) {
    Launch l;
    l.windows.failing = {"main"};
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")}), workspace("wB", {pane("b1")}, "w2")}));
    EXPECT_EQ(l.h.errors.lines, (std::vector<std::string>{"could not open the window main"}));
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"w2"}));
    EXPECT_EQ(l.windows.quits, 0);
    // Closing the only real window quits instead of waiting for the phantom one.
    on_main_window_should_close(&s, l.windows, "w2");
    EXPECT_EQ(l.windows.quits, 1);
}

TEST(LaunchApp, NoWindowAtAllQuitsTheNormalWay) {
    Launch l;
    l.windows.failing = {"main"};
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")})}));
    EXPECT_EQ(l.windows.quits, 1);
    EXPECT_TRUE(s.quitting());
    EXPECT_TRUE(s.is_shut_down());
    EXPECT_TRUE(l.h.launcher.started.empty());  // the quit came before the shells' turn
    EXPECT_EQ(l.h.writer.writes, 1);
    EXPECT_EQ(l.windows.activations, 0);
}

// Hundreds of stored panes: every window opens before the first shell starts; the shells then
// start from the event loop, a small batch per turn, in workspace and pane order, by the usual
// rules (none in parked workspaces, one per pane id).
TEST(LaunchApp, ShellsStartAfterTheWindowsInSmallBatches) {
    Launch l;
    l.h.launcher.log = &l.host.log;
    std::vector<Workspace> list;
    std::vector<std::string> expected;
    for (int w = 0; w < 30; ++w) {
        std::vector<Pane> panes;
        const bool parked = w % 7 == 3;
        for (int p = 0; p < 10; ++p) {
            panes.push_back(pane(numbered(numbered("p", w) + "x", p)));
            if (!parked) expected.push_back(panes.back().id);
        }
        list.push_back(workspace(numbered("w", w), panes, w % 2 ? "w2" : "main", parked));
    }
    list.push_back(workspace("wdup", {pane("p0x0")}));  // the same pane id again
    AppState& s = l.launch(store_with(list));
    EXPECT_TRUE(l.h.launcher.started.empty());
    EXPECT_TRUE(s.starting_up());
    EXPECT_EQ(l.host.log.back(), "activate");  // the windows are open and in front
    EXPECT_EQ(l.windows.opened.size(), 2u);

    int turns = 0;
    size_t before = 0;
    while (l.h.clock.fire_next()) {
        ++turns;
        EXPECT_LE(l.h.launcher.started.size() - before, AppState::kStartBatch);
        before = l.h.launcher.started.size();
    }
    EXPECT_FALSE(s.starting_up());
    std::vector<std::string> started;
    for (const auto& shell : l.h.launcher.started) started.push_back(shell->pane_id);
    EXPECT_EQ(started, expected);
    EXPECT_GE(turns, static_cast<int>(expected.size() / AppState::kStartBatch));
    EXPECT_EQ(l.h.errors.lines, std::vector<std::string>{});
}

// A quit during start-up is heard at once: the shells that did not start yet never start, and
// the store keeps every pane for the next start.
TEST(LaunchApp, QuitDuringStartUpStopsTheRest) {
    Launch l;
    std::vector<Pane> panes;
    for (int p = 0; p < 200; ++p) panes.push_back(pane(numbered("q", p)));
    AppState& s = l.launch(store_with({workspace("wA", panes)}));
    ASSERT_TRUE(l.h.clock.fire_next());
    ASSERT_TRUE(l.h.clock.fire_next());
    ASSERT_EQ(l.h.launcher.started.size(), 2 * AppState::kStartBatch);
    // Asked to quit, the platform closes the windows and runs the quit hook a little later: the
    // turns in between start nothing.
    l.windows.on_quit = nullptr;
    on_quit(s, l.windows);
    l.h.clock.fire_next();
    EXPECT_EQ(l.h.launcher.started.size(), 2 * AppState::kStartBatch);
    EXPECT_FALSE(s.starting_up());
    l.host.hook();
    EXPECT_TRUE(s.is_shut_down());
    EXPECT_FALSE(s.starting_up());
    l.h.clock.advance(60000);
    EXPECT_EQ(l.h.launcher.started.size(), 2 * AppState::kStartBatch);
    for (const auto& shell : l.h.launcher.started) EXPECT_EQ(shell->kills, 1) << shell->pane_id;
    ASSERT_EQ(l.h.writer.writes, 1);
    EXPECT_EQ(l.h.writer.last->workspaces->workspaces.at(0).panes.size(), panes.size());
}

TEST(QuitPaths, EachSetsQuittingFirstAndShutsDownOnce) {
    // on_quit while two windows are open: the framework then closes both windows (their close
    // hooks run) and runs the quit hook; nothing moves, and both windows reopen next time.
    Launch l;
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")}), workspace("wB", {pane("b1")}, "w2")}));
    l.windows.on_quit = [&] {
        on_main_window_should_close(&s, l.windows, "main");
        on_main_window_should_close(&s, l.windows, "w2");
        l.host.hook();
    };
    on_quit(s, l.windows);
    EXPECT_EQ(s.find_workspace("wA")->windowId, "main");
    EXPECT_EQ(s.find_workspace("wB")->windowId, "w2");
    EXPECT_EQ(l.h.writer.attempts, 1);
    EXPECT_EQ(s.window_ids(), (std::vector<std::string>{"main", "w2"}));
    l.host.hook();  // a second run of the hook changes nothing
    EXPECT_EQ(l.h.writer.attempts, 1);
}

TEST(QuitPaths, ClosingTheLastWindowQuits) {
    Launch l;
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")}), workspace("wB", {pane("b1")}, "w2")}));
    EXPECT_TRUE(on_main_window_should_close(&s, l.windows, "w2"));
    EXPECT_EQ(l.windows.quits, 0);
    EXPECT_EQ(s.find_workspace("wB")->windowId, "main");  // moved to the remaining window
    EXPECT_TRUE(on_main_window_should_close(&s, l.windows, "main"));
    EXPECT_EQ(l.windows.quits, 1);
    EXPECT_TRUE(s.quitting());
    EXPECT_TRUE(s.is_shut_down());
    EXPECT_TRUE(on_main_window_should_close(nullptr, l.windows, "main"));
}

TEST(NewWindow, TakesFirstFreeIdWithItsOwnWorkspace) {
    Launch l;
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")})}));
    EXPECT_EQ(on_new_window(s, l.windows, l.h.errors), "w2");
    EXPECT_EQ(on_new_window(s, l.windows, l.h.errors), "w3");
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"main", "w2", "w3"}));
    const Workspace& w = s.store().workspaces->workspaces.at(1);
    EXPECT_EQ(w.name, "Workspace 2");
    EXPECT_EQ(w.windowId, "w2");
    EXPECT_TRUE(s.has_terminal(w.panes.at(0).id));
    on_main_window_should_close(&s, l.windows, "w2");
    EXPECT_EQ(on_new_window(s, l.windows, l.h.errors), "w2");
}

TEST(NewWindow, FailedOpenIsNotKeptAsOpen) {
    Launch l;
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")})}));
    l.windows.failing = {"w2"};
    on_new_window(s, l.windows, l.h.errors);
    EXPECT_EQ(s.open_windows(), (std::vector<std::string>{"main"}));
    EXPECT_EQ(l.h.errors.lines.back(), "could not open the window w2");
}

TEST(MoveToNewWindow, OpensTheWindowAfterTheMove) {
    Launch l;
    AppState& s = l.run(store_with({workspace("wA", {pane("a1")}), workspace("wB", {pane("b1")})}));
    EXPECT_EQ(move_workspace_to_new_window(s, l.windows, l.h.errors, "wB"), "w2");
    EXPECT_EQ(l.windows.opened.back().first, "w2");
    EXPECT_EQ(s.find_workspace("wB")->windowId, "w2");
}

}  // namespace
}  // namespace korvix::testing
