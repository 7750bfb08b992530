// The state's side of updates: checking, installing and dismissing as state transitions.
#include <gtest/gtest.h>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

// Shared update description; the tests compare it whole against what the fake updater received or
// what the state kept, so all four fields must match.
const UpdateInfo kInfo{"1.2.0", "notes", "https://example.invalid/setup.exe", "abc"};

// A check starts from any settled status but is refused while one is already checking or
// downloading; each case builds a fresh harness so counts never carry over between cases.
TEST(UpdateCheck, StartsOnlyWhenIdle) {
    struct Case {
        const char* name;
        UpdateStatus before;
        bool starts;
    };
    const Case cases[] = {
        {"not_checked", UpdateStatus::NotChecked{}, true},
        {"up_to_date", UpdateStatus::UpToDate{}, true},
        {"available", UpdateStatus::Available{"1.2.0", "n"}, true},
        {"failed", UpdateStatus::Failed{"boom"}, true},
        {"checking", UpdateStatus::Checking{}, false},
        {"downloading", UpdateStatus::Downloading{40}, false},
    };
    for (const Case& c : cases) {
        Harness h;
        AppState& s = h.make();
        s.set_update_status(c.before);
        // Redraws caused by setting up the status are cleared so only the check's own redraw is
        // counted.
        h.redraws = 0;
        s.start_update_check(true);
        EXPECT_EQ(h.updater.checks.size(), c.starts ? 1u : 0u) << c.name;
        EXPECT_EQ(h.redraws, c.starts ? 1 : 0) << c.name;
        // A started check moves the status to Checking, while a refused one leaves the earlier
        // status untouched.
        EXPECT_EQ(s.update_status(), c.starts ? UpdateStatus(UpdateStatus::Checking{}) : c.before) << c.name;
        // Update status is not saved, so neither a start nor a refusal schedules a save.
        EXPECT_EQ(h.saves_scheduled(), 0) << c.name;
    }
}

// Dismissing sends Available or Failed back to NotChecked with one redraw; every other status
// stays as it was, with no redraw.
TEST(DismissUpdate, OnlyAvailableOrFailedGoBack) {
    struct Case {
        UpdateStatus before;
        bool dismissed;
    };
    for (const Case& c : {Case{UpdateStatus::Available{"1.2.0", "n"}, true}, Case{UpdateStatus::Failed{"x"}, true},
                          Case{UpdateStatus::Downloading{10}, false}, Case{UpdateStatus::Checking{}, false},
                          Case{UpdateStatus::UpToDate{}, false}, Case{UpdateStatus::NotChecked{}, false}}) {
        Harness h;
        AppState& s = h.make();
        // The found update is set before the status so the test can show that dismissing keeps it.
        s.set_available_update(kInfo);
        s.set_update_status(c.before);
        h.redraws = 0;
        s.dismiss_update();
        EXPECT_EQ(s.update_status(), c.dismissed ? UpdateStatus(UpdateStatus::NotChecked{}) : c.before);
        EXPECT_EQ(h.redraws, c.dismissed ? 1 : 0);
        EXPECT_EQ(s.available_update(), kInfo);  // kept for installing
    }
}

// Installing does nothing until an update is found; once found, the exact info goes to the updater
// once, and a second call while downloading starts nothing more.
TEST(InstallUpdate, InstalledCopyDownloadsOnce) {
    Harness h;
    AppState& s = h.make();
    s.install_update();  // nothing found yet
    EXPECT_TRUE(h.updater.installs.empty());
    s.set_available_update(kInfo);
    s.set_update_status(UpdateStatus::Available{"1.2.0", "notes"});
    h.redraws = 0;
    s.install_update();
    s.install_update();  // a second click during the download
    ASSERT_EQ(h.updater.installs.size(), 1u);
    EXPECT_EQ(h.updater.installs[0], kInfo);
    EXPECT_EQ(s.update_status(), UpdateStatus(UpdateStatus::Downloading{0}));
    // The one redraw comes from the single change to Downloading at zero.
    EXPECT_EQ(h.redraws, 1);
}

// When the fake updater reports the copy as not installed, installing opens the web page instead
// of downloading, the status stays Available and nothing redraws.
TEST(InstallUpdate, CopyNotInstalledOpensTheWebPage) {
    Harness h;
    h.updater.installed = false;
    AppState& s = h.make();
    s.set_available_update(kInfo);
    s.set_update_status(UpdateStatus::Available{"1.2.0", "notes"});
    h.redraws = 0;
    s.install_update();
    EXPECT_EQ(h.updater.pages, 1);
    EXPECT_TRUE(h.updater.installs.empty());
    EXPECT_TRUE(s.update_status().is<UpdateStatus::Available>());
    EXPECT_EQ(h.redraws, 0);
}

// The first automatic check fires at exactly 10000 ms, then one every 21600 * 1000 ms, which is
// six hours; ticks while auto check is off are skipped without stopping the schedule, and shutdown
// stops it.
TEST(AutoUpdateCheck, AfterTenSecondsThenEverySixHoursWhileOn) {
    Harness h;
    AppState& s = h.make();
    s.start_auto_update_check();
    h.clock.advance(9999);
    EXPECT_TRUE(h.updater.checks.empty());
    h.clock.advance(1);
    // The automatic check is recorded with false, unlike the true passed by hand in
    // StartsOnlyWhenIdle.
    EXPECT_EQ(h.updater.checks, (std::vector<bool>{false}));
    // The status is settled first, since a status still Checking would refuse the next tick on its
    // own.
    s.set_update_status(UpdateStatus::UpToDate{});
    s.set_auto_check(false);
    h.clock.advance(21600 * 1000);
    EXPECT_EQ(h.updater.checks.size(), 1u);  // off: skipped, but the schedule goes on
    s.set_auto_check(true);
    h.clock.advance(21600 * 1000);
    EXPECT_EQ(h.updater.checks.size(), 2u);
    // After shutdown a whole further period passes with no check, so the schedule is stopped.
    s.shutdown();
    h.clock.advance(21600 * 1000);
    EXPECT_EQ(h.updater.checks.size(), 2u);
}

}  // namespace
}  // namespace korvix::testing
