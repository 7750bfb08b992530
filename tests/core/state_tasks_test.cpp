// The debounced save, the working-folder poll and shut-down, run on a fake clock.
#include <gtest/gtest.h>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

// One workspace holding two panes, so each test has two running shells.
StoreData one_workspace() { return store_with({workspace("wA", {pane("a1"), pane("a2")})}); }

// The pane name set at a clock time.
std::string name_at(int64_t ms) {
    std::string name = "n";
    name += std::to_string(ms);
    return name;
}

TEST(DebouncedSave, BurstWritesOnce400msAfterTheLastChange) {
    struct Case {
        std::vector<int64_t> gaps;  // ms before each change
        int64_t expected_write;     // clock time of the single write
    };
    // Changes at 0, 100 and 200 write at 600; changes at 0 and 399 write at 799, since the second
    // restarts the 400 ms wait just before it ends; a single change at 0 writes at 400.
    for (const Case& c : {Case{{0, 100, 100}, 600}, Case{{0, 399}, 799}, Case{{0}, 400}}) {
        Harness h;
        AppState& s = h.make(one_workspace());
        for (int64_t gap : c.gaps) {
            h.clock.advance(gap);
            s.set_pane_name("a1", name_at(h.clock.now));
        }
        // 399 ms after the last change nothing has been written yet.
        h.clock.advance(399);
        const int before = h.writer.writes;
        h.clock.advance(1000);
        EXPECT_EQ(before, 0);
        ASSERT_EQ(h.writer.writes, 1);
        EXPECT_EQ(h.writer.write_times[0], c.expected_write);
        // The write carries the name from the last change, made 400 ms before it.
        EXPECT_EQ(h.writer.last->workspaces->workspaces[0].panes[0].name, name_at(c.expected_write - 400));
        EXPECT_FALSE(s.save_pending());
    }
}

TEST(DebouncedSave, FailureIsReportedOnceAndNotRetried) {
    Harness h;
    AppState& s = h.make(one_workspace());
    h.writer.fail = true;
    // The failed write is reported with its full context chain.
    s.set_pane_note("a1", "x");
    h.clock.advance(400);
    EXPECT_EQ(h.errors.lines, (std::vector<std::string>{"could not save: could not write the store: disk full"}));
    // Ten more seconds bring no retry: still one attempt.
    h.clock.advance(10000);
    EXPECT_EQ(h.writer.attempts, 1);
    h.writer.fail = false;
    s.set_pane_note("a1", "y");  // the next change writes again
    h.clock.advance(400);
    EXPECT_EQ(h.writer.writes, 1);
}

TEST(DebouncedSave, BlockedSavesReportEveryAttempt) {
    Harness h;
    // Every save is refused from the start.
    AppState& s = h.make(one_workspace(), /*saves_blocked=*/true);
    s.set_pane_note("a1", "x");
    h.clock.advance(400);
    // An explicit save is also reported, so there are two identical lines.
    s.save_store();
    EXPECT_EQ(h.writer.writes, 0);
    EXPECT_EQ(h.errors.lines,
              (std::vector<std::string>(2, "could not save: the damaged store could not be set aside")));
}

TEST(DebouncedSave, ViewStateChangesNeverSave) {
    Harness h;
    AppState& s = h.make(one_workspace());
    // Six view-only changes give six redraws and never a scheduled save.
    s.toggle_sidebar();
    s.toggle_settings_page();
    s.open_editor(EditTarget::pane("a1"));
    s.toggle_popover(Popover::layout_picker());
    s.toggle_parked_list();
    s.set_settings_section(SettingsSection::About);
    h.clock.advance(1000);
    EXPECT_EQ(h.saves_scheduled(), 0);
    EXPECT_EQ(h.writer.attempts, 0);
    EXPECT_EQ(h.redraws, 6);
}

TEST(CwdPoll, ChangedFolderSavesOnceUnchangedNever) {
    Harness h;
    AppState& s = h.make(one_workspace());
    h.launcher.shell("a1")->cwd = "/work";
    // The poll runs every 5000 ms, so nothing is queued at 4999.
    h.clock.advance(4999);
    EXPECT_TRUE(h.jobs.queue.empty());
    h.clock.advance(1);
    ASSERT_EQ(h.jobs.queue.size(), 1u);
    // Runs the collection job and then its merge.
    h.jobs.run_all();
    EXPECT_EQ(s.store().paneCwds.at("a1"), "/work");
    EXPECT_EQ(h.redraws, 0);  // the merge requests no redraw
    h.clock.advance(400);
    EXPECT_EQ(h.writer.writes, 1);
    // The next rounds find nothing new: no write.
    for (int i = 0; i < 3; ++i) {
        h.clock.advance(5000);
        h.jobs.run_all();
    }
    h.clock.advance(400);
    EXPECT_EQ(h.writer.writes, 1);
}

TEST(CwdPoll, FollowsSilentShellsThroughTheProcessLookup) {
    Harness h;
    AppState& s = h.make(one_workspace());
    // a2 reports no folder, so its folder comes from the lookup by process id.
    h.files.process_cwds[h.launcher.shell("a2")->pid.value()] = "/proc/folder";
    h.clock.advance(5000);
    h.jobs.run_all();
    EXPECT_EQ(s.store().paneCwds.at("a2"), "/proc/folder");
}

TEST(CwdPoll, TerminalClosedBeforeTheMergeContributesNothing) {
    Harness h;
    StoreData data = one_workspace();
    data.paneCwds["a1"] = "/keep";
    AppState& s = h.make(data);
    h.files.process_cwds[h.launcher.shell("a2")->pid.value()] = "/late";
    h.clock.advance(5000);  // collection done, job queued
    s.close_pane("a2");     // forgets a2's folder
    h.jobs.run_all();
    EXPECT_FALSE(s.store().paneCwds.count("a2"));
    EXPECT_EQ(s.store().paneCwds.at("a1"), "/keep");  // never reported: kept
}

TEST(CwdPoll, JobResultAfterTheStateIsGoneIsDropped) {
    Harness h;
    h.make(one_workspace());
    h.clock.advance(5000);
    ASSERT_EQ(h.jobs.queue.size(), 1u);
    h.state.reset();
    h.jobs.run_all();  // must not touch the freed state
    SUCCEED();
}

TEST(Shutdown, RecordsFoldersKillsEachShellThenSavesOnce) {
    Harness h;
    std::vector<std::string> log;
    h.launcher.log = &log;
    h.writer.log = &log;
    AppState& s = h.make(one_workspace());
    // a1 reports a folder that shutdown must capture.
    h.launcher.shell("a1")->cwd = "/one";
    s.set_pane_name("a2", "pending");  // a debounced save is waiting
    // Start-up entries are cleared, so the log holds only shutdown's steps.
    log.clear();
    s.shutdown();
    // Each shell is killed and dropped before the one save.
    EXPECT_EQ(log, (std::vector<std::string>{"kill a1", "drop a1", "kill a2", "drop a2", "save"}));
    EXPECT_TRUE(s.quitting());
    EXPECT_TRUE(s.terminal_ids().empty());
    EXPECT_EQ(h.writer.last->paneCwds.at("a1"), "/one");
    EXPECT_EQ(h.writer.last->workspaces->workspaces[0].panes[1].name, "pending");
    EXPECT_FALSE(s.save_pending());
    // The cancelled save and the poll never write after the final write; a second run does nothing.
    h.clock.advance(60000);
    h.jobs.run_all();
    s.shutdown();
    s.set_pane_name("a1", "late");
    h.clock.advance(1000);
    // Exactly one attempt in total: shutdown's own save.
    EXPECT_EQ(h.writer.attempts, 1);
}

}  // namespace
}  // namespace korvix::testing
