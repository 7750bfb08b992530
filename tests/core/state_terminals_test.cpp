// Terminals in the state: where a shell starts, which panes get one, how shells end, and the
// folders remembered for the next start.
#include <gtest/gtest.h>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

struct FolderCase {
    const char* name;
    std::set<std::string> dirs;       // existing directories
    std::optional<std::string> home;  // profile folder
    std::string expected;
    std::optional<std::string> shown;     // pane_folder
    std::set<std::string> refused = {};   // existing folders this user may not enter
    std::vector<std::string> lines = {};  // standard error
};

class StartFolder : public ::testing::TestWithParam<FolderCase> {};

// The pane remembers "/cwd", its workspace names "/proj", the setting names "/start".
TEST_P(StartFolder, FirstQualifyingFolderWins) {
    Harness h;
    h.files.dirs = GetParam().dirs;
    h.files.home = GetParam().home;
    h.files.refused = GetParam().refused;
    StoreData data = store_with({workspace("wA", {pane("a1")})});
    data.workspaces->workspaces[0].folder = "/proj";
    data.settings.terminal.startDirectory = "/start";
    data.paneCwds["a1"] = "/cwd";
    AppState& s = h.make(data);
    EXPECT_EQ(h.launcher.shell("a1")->folder, GetParam().expected);
    EXPECT_EQ(s.pane_folder("a1"), GetParam().shown);
    EXPECT_EQ(s.new_terminal_folder(*s.find_workspace("wA"), "a1"), GetParam().expected);
    EXPECT_EQ(h.errors.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Order, StartFolder,
    ::testing::Values(FolderCase{"remembered", {"/cwd", "/proj", "/start"}, "/home/u", "/cwd", "/cwd"},
                      FolderCase{"remembered_gone_project", {"/proj", "/start"}, "/home/u", "/proj", "/proj"},
                      FolderCase{"setting", {"/start"}, "/home/u", "/start", std::nullopt},
                      FolderCase{"profile", {}, "/home/u", "/home/u", std::nullopt},
                      FolderCase{"dot_without_profile", {}, std::nullopt, ".", std::nullopt},
                      FolderCase{"dot_with_empty_profile", {}, std::string(), ".", std::nullopt},
                      // A folder that exists but refuses this user is passed over, and named.
                      FolderCase{"remembered_refused",
                                 {"/cwd", "/proj", "/start"},
                                 "/home/u",
                                 "/proj",
                                 "/cwd",
                                 {"/cwd"},
                                 {"cannot enter the folder /cwd; the shell for a1 starts in /proj instead"}},
                      FolderCase{"all_refused_but_profile",
                                 {"/cwd", "/proj", "/start"},
                                 "/home/u",
                                 "/home/u",
                                 "/cwd",
                                 {"/cwd", "/proj", "/start"},
                                 {"cannot enter the folder /cwd; the shell for a1 starts in /home/u instead",
                                  "cannot enter the folder /proj; the shell for a1 starts in /home/u instead",
                                  "cannot enter the folder /start; the shell for a1 starts in /home/u instead"}},
                      FolderCase{"profile_refused",
                                 {},
                                 "/home/u",
                                 ".",
                                 std::nullopt,
                                 {"/home/u"},
                                 {"cannot enter the folder /home/u; the shell for a1 starts in . instead"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartMissing, EmptyFolderTextNeverQualifies) {
    Harness h;
    h.files.dirs = {""};
    AppState& s = h.make(store_with({workspace("wA", {pane("a1")})}));
    EXPECT_EQ(h.launcher.shell("a1")->folder, "/home/u");
    EXPECT_EQ(s.pane_folder("a1"), std::nullopt);
    EXPECT_EQ(s.pane_folder("unknown"), std::nullopt);
}

TEST(PaneFolders, OnlyPanesWithAQualifyingFolder) {
    Harness h;
    h.files.dirs = {"/a", "/proj"};
    StoreData data = store_with({workspace("wA", {pane("a1"), pane("a2")}), workspace("wB", {pane("b1")})});
    data.workspaces->workspaces[1].folder = "/proj";
    data.paneCwds = {{"a1", "/a"}, {"a2", "/gone"}};
    AppState& s = h.make(data);
    EXPECT_EQ(s.collect_pane_folders(*s.find_workspace("wA")), (std::map<std::string, std::string>{{"a1", "/a"}}));
    EXPECT_EQ(s.collect_pane_folders(*s.find_workspace("wB")), (std::map<std::string, std::string>{{"b1", "/proj"}}));
}

// What happens before a queued shell's turn counts: a closed pane or a parked workspace gets no
// shell, and a terminal the user adds starts at once without pulling the queue along.
TEST(StartUp, ChangesBeforeATurnAreRespected) {
    Harness h;
    AppState& s = h.make_starting(
        store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")}), workspace("wB", {pane("b1"), pane("b2")})}));
    EXPECT_TRUE(h.launcher.started.empty());
    s.close_pane("a2");
    s.set_parked("wB", true);
    s.add_terminal();
    ASSERT_EQ(h.launcher.started.size(), 1u);
    const std::string added = h.launcher.started[0]->pane_id;
    EXPECT_EQ(s.find_workspace("wA")->panes.back().id, added);
    h.finish_startup();
    std::vector<std::string> started;
    for (const auto& shell : h.launcher.started) started.push_back(shell->pane_id);
    EXPECT_EQ(started, (std::vector<std::string>{added, "a1", "a3"}));
    EXPECT_EQ(s.terminal_ids().size(), 3u);
}

// The first frame takes the focus request before the active pane's shell exists; once the shell
// runs, the window is asked again.
TEST(StartUp, TheActivePaneIsFocusedOnceItsShellRuns) {
    Harness h;
    AppState& s = h.make_starting(store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")})}));
    EXPECT_EQ(s.take_focus_request("main"), std::optional<std::string>("a1"));
    h.finish_startup();
    EXPECT_EQ(s.take_focus_request("main"), std::optional<std::string>("a1"));
    EXPECT_EQ(s.take_focus_request("main"), std::nullopt);
}

TEST(StartMissing, SecondCallStartsNothing) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2")})}));
    ASSERT_EQ(h.launcher.started.size(), 2u);
    s.start_missing_terminals();
    EXPECT_EQ(h.launcher.started.size(), 2u);
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_EQ(h.redraws, 0);
}

TEST(StartMissing, DuplicatePaneIdStartsOneShell) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("dup"), pane("x")}), workspace("wB", {pane("dup")})}));
    EXPECT_EQ(h.launcher.starts_of("dup"), 1);
    EXPECT_TRUE(s.has_terminal("dup"));
    // Closing it removes every copy, so nothing restarts it.
    s.close_pane("dup");
    s.start_missing_terminals();
    EXPECT_EQ(h.launcher.starts_of("dup"), 1);
    EXPECT_EQ(h.launcher.shell("dup")->kills, 1);
}

TEST(StartMissing, FailuresAreReportedInPaneOrderAndRetried) {
    Harness h;
    h.launcher.failing = {"a1", "a3"};
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")})}));
    EXPECT_EQ(h.errors.lines, (std::vector<std::string>{"could not start a shell for a1: could not start sh: no pty",
                                                        "could not start a shell for a3: could not start sh: no pty"}));
    EXPECT_TRUE(s.has_terminal("a2"));
    EXPECT_FALSE(s.has_terminal("a1"));
    h.launcher.failing.clear();
    s.add_terminal();  // starts every missing terminal
    EXPECT_TRUE(s.has_terminal("a1"));
    EXPECT_TRUE(s.has_terminal("a3"));
    EXPECT_EQ(h.errors.lines.size(), 2u) << ::testing::PrintToString(h.errors.lines);
}

TEST(StartMissing, UsesThemeAndTerminalSettingsInForce) {
    Harness h;
    h.theme.installed = Theme::light();
    StoreData data = store_with({workspace("wA", {pane("a1")})});
    data.settings.terminal.fontSize = 20;
    h.make(data);
    EXPECT_FALSE(h.launcher.shell("a1")->dark);
    EXPECT_EQ(h.launcher.shell("a1")->settings.fontSize, 20);
}

TEST(ShellExit, ClosesItsPane) {
    Harness h;
    StoreData data = store_with({workspace("wA", {pane("a1"), pane("a2")})});
    data.paneCwds["a1"] = "/x";
    AppState& s = h.make(data);
    auto shell = h.launcher.shell("a1");
    shell->on_exit();
    EXPECT_EQ(s.find_workspace("wA")->panes.size(), 1u);
    EXPECT_FALSE(s.store().paneCwds.count("a1"));
    EXPECT_EQ(shell->kills, 1);
    EXPECT_EQ(h.redraws, 1);
    EXPECT_EQ(h.saves_scheduled(), 1);
    // A second report, or the report of a pane closed by hand, does nothing.
    shell->on_exit();
    s.close_pane("a2");
    h.launcher.shell("a2")->on_exit();
    EXPECT_EQ(h.redraws, 2);
    EXPECT_EQ(h.saves_scheduled(), 2);
}

TEST(ShellExit, AfterTheStateIsGoneDoesNothing) {
    Harness h;
    h.make(store_with({workspace("wA", {pane("a1")})}));
    auto shell = h.launcher.shell("a1");
    h.state.reset();
    EXPECT_EQ(shell->kills, 1);  // destroying the state ends its shells
    EXPECT_TRUE(shell->dropped);
    shell->on_exit();  // must not touch freed memory
}

TEST(ShellExit, AfterShutdownDoesNothing) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1")})}));
    s.shutdown();
    h.launcher.shell("a1")->on_exit();
    EXPECT_EQ(s.find_workspace("wA")->panes.size(), 1u);  // the pane reopens at the next start
}

// Quit walks the running terminals by their map keys. Ids longer than the small-string buffer
// keep their text on the heap, where a read after the entry is erased shows up under the
// sanitizers and under MALLOC_PERTURB_ (which the test runs set).
TEST(Shutdown, StopsEveryShellOnceAndSavesWhatTheyReported) {
    Harness h;
    std::vector<Pane> panes;
    for (int i = 0; i < 8; ++i) panes.push_back(pane("pane-id-longer-than-any-small-string-" + std::to_string(i)));
    AppState& s = h.make(store_with({workspace("wA", panes)}));
    for (const Pane& p : panes) h.launcher.shell(p.id)->cwd = "/work/" + p.id;
    s.shutdown();
    EXPECT_TRUE(s.terminal_ids().empty());
    std::map<std::string, std::string> expected;
    for (const Pane& p : panes) {
        const auto shell = h.launcher.shell(p.id);
        EXPECT_EQ(shell->kills, 1) << p.id;
        EXPECT_TRUE(shell->dropped) << p.id;
        expected[p.id] = "/work/" + p.id;
        shell->on_exit();  // a late report changes nothing
    }
    ASSERT_EQ(h.writer.writes, 1);
    EXPECT_EQ(h.writer.last->paneCwds, expected);
    EXPECT_EQ(s.find_workspace("wA")->panes.size(), panes.size());
}

// Operations that remove the record an id came from still act on the id they were given.
TEST(Terminals, IdsTakenFromTheRecordsAnOperationRemoves) {
    Harness h;
    const std::string a = "first-pane-with-a-long-id-0000000000", b = "second-pane-with-a-long-id-000000000",
                      c = "third-pane-with-a-long-id-0000000000";
    AppState& s = h.make(store_with({workspace("wA", {pane(a), pane(b), pane(c)}), workspace("wB", {pane("b1")})}));
    s.close_pane(s.find_workspace("wA")->panes.front().id);
    const Workspace* ws = s.find_workspace("wA");
    ASSERT_EQ(ws->panes.size(), 2u);
    EXPECT_EQ(ws->panes[0].id, b);
    EXPECT_EQ(ws->activePaneId, c);  // the active pane was closed: the last one takes over
    EXPECT_TRUE(s.has_terminal(b));
    EXPECT_EQ(h.launcher.shell(b)->kills, 0);

    s.move_pane_to_workspace(s.find_workspace("wA")->panes.front().id, "wB");
    EXPECT_EQ(s.find_workspace("wB")->panes.back().id, b);
    EXPECT_EQ(s.find_workspace("wB")->activePaneId, b);
    EXPECT_EQ(s.find_workspace("wA")->activePaneId, c);
}

TEST(Capture, CopiesReportedFoldersAndKeepsOthers) {
    Harness h;
    StoreData data = store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")})});
    data.paneCwds = {{"a2", "/old"}};
    AppState& s = h.make(data);
    h.launcher.shell("a1")->cwd = "/new\xFF";  // arbitrary bytes from the shell
    h.launcher.shell("a2")->pid.reset();       // nothing reported, no process id
    h.launcher.shell("a3")->pid = 77;          // nothing reported; the system knows
    h.files.process_cwds[77] = "/via/proc";
    s.capture_pane_cwds();
    EXPECT_EQ(s.store().paneCwds,
              (std::map<std::string, std::string>{{"a1", "/new\xEF\xBF\xBD"}, {"a2", "/old"}, {"a3", "/via/proc"}}));
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_EQ(h.redraws, 0);
}

TEST(Capture, ShellProcessesListOnlySilentShellsWithIds) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2"), pane("a3")})}));
    h.launcher.shell("a1")->cwd = "/x";
    h.launcher.shell("a2")->pid = 5;
    h.launcher.shell("a3")->pid.reset();
    EXPECT_EQ(s.collect_shell_processes(), (std::vector<ProcessItem>{{"a2", 5}}));
}

TEST(Terminals, ReplacingARunningEntryKillsTheOldShell) {
    // A launcher that runs queued events while starting can let a nested call start the same pane;
    // the outer start then replaces that entry, and the replaced shell must not live on.
    Harness h;
    AppState* state = nullptr;
    bool nested = false;
    h.launcher.during_start = [&] {
        if (state && !nested) {
            nested = true;
            state->start_missing_terminals();
        }
    };
    AppState& s = h.make(store_with({workspace("wA", {pane("a1")}, "main", true)}));
    state = &s;
    s.set_parked("wA", false);
    ASSERT_EQ(h.launcher.starts_of("a1"), 2);
    const auto& shells = h.launcher.started;
    int alive = 0;
    for (const auto& shell : shells) alive += shell->kills == 0 && !shell->dropped;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(s.terminal_ids(), (std::vector<std::string>{"a1"}));
}

}  // namespace
}  // namespace korvix::testing
