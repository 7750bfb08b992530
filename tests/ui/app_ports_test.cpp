// The Qt ports: timers that can be dropped from their own callback, background results back on
// the UI thread, and the stand-ins for services that arrive later.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>

#include "app_test_util.h"
#include "ui/qt_ports.h"

namespace korvix::uitest {
namespace {

using namespace std::chrono_literals;

// The dropped handle is reset well inside its 5 ms delay, and the 30 ms wait after the kept timer
// fires gives both timers time to run again; only one run of the kept timer is allowed.
TEST(QtSchedulerTest, RunsOnceAndCancelsOnDrop) {
    QtScheduler scheduler;
    int fired = 0, dropped_fired = 0;
    auto kept = scheduler.schedule(5ms, [&] { ++fired; });
    auto dropped = scheduler.schedule(5ms, [&] { ++dropped_fired; });
    dropped.reset();
    ASSERT_TRUE(wait_until([&] { return fired == 1; }, 1000));
    QTest::qWait(30);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(dropped_fired, 0);
}

TEST(QtSchedulerTest, HandleMayBeDroppedOrReplacedInsideItsCallback) {
    QtScheduler scheduler;
    // The debounced save's shape: the callback replaces the handle that holds it.
    std::unique_ptr<TimerHandle> handle;
    int runs = 0;
    // Each run drops the handle that owns its own timer before scheduling the next, so three runs
    // chain through a fresh handle each time and the third schedules none.
    std::function<void()> again = [&] {
        ++runs;
        handle.reset();
        if (runs < 3) handle = scheduler.schedule(1ms, again);
    };
    handle = scheduler.schedule(1ms, again);
    ASSERT_TRUE(wait_until([&] { return runs == 3; }, 1000));
    // Pending deferred deletions are processed before the check; because the third run made no new
    // handle, handle must still be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(handle, nullptr);
}

TEST(QtSchedulerTest, EndingTheSchedulerCancelsPendingTimers) {
    int fired = 0;
    // Declared outside the block so the handle outlives its scheduler; the 20 ms wait covers the 1
    // ms delay, so fired stays 0 only if the scheduler's end cancelled the timer.
    std::unique_ptr<TimerHandle> outliving;
    {
        QtScheduler scheduler;
        outliving = scheduler.schedule(1ms, [&] { ++fired; });
    }
    QTest::qWait(20);
    outliving.reset();  // a handle outliving its scheduler is harmless
    EXPECT_EQ(fired, 0);
}

TEST(QtJobRunnerTest, ResultsRunOnTheUiThread) {
    QtJobRunner jobs;
    // Starts true, so the check below passes only if the job ran and found itself off the UI
    // thread.
    std::atomic<bool> job_on_ui{true};
    QThread* result_thread = nullptr;
    jobs.run([&] {
        job_on_ui = QThread::currentThread() == QCoreApplication::instance()->thread();
        return std::function<void()>([&] { result_thread = QThread::currentThread(); });
    });
    ASSERT_TRUE(wait_until([&] { return result_thread != nullptr; }, 2000));
    EXPECT_FALSE(job_on_ui.load());
    EXPECT_EQ(result_thread, QCoreApplication::instance()->thread());
}

TEST(QtJobRunnerTest, NoResultRunsAfterTheRunnerEnded) {
    bool ran = false;
    {
        QtJobRunner jobs;
        jobs.run([&] { return std::function<void()>([&] { ran = true; }); });
        jobs.wait_for_jobs();  // the result is posted, not run
    }
    // Any result still queued would run here; ran staying false shows the ended runner dropped it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(ProgramTest, SavesAreDebouncedThroughQtTimers) {
    start();
    QTest::qWait(500);  // the opening rectangle's save
    const auto store_file = data_path() / kStoreFileName;
    // With the first save's file removed, a file appearing later can only come from the debounced
    // save of the two added workspaces.
    std::filesystem::remove(store_file);
    state().add_workspace();
    state().add_workspace();
    EXPECT_TRUE(state().save_pending());
    // Nothing is written 100 ms after the changes, yet one later write holds all three workspaces,
    // the first plus both added.
    QTest::qWait(100);
    EXPECT_FALSE(std::filesystem::exists(store_file));
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(store_file); }, 2000));
    EXPECT_EQ(read_store().workspaces->workspaces.size(), 3u);
}

TEST(ThemeInstallerTest, AsksTheDesktopOnlyForTheSystemMode) {
    int asked = 0;
    // Counts each time the desktop is asked and always answers true.
    QtThemeInstaller installer([&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(installer.install(ThemeMode::Dark).is_dark);
    EXPECT_FALSE(installer.install(ThemeMode::Light).is_dark);
    EXPECT_EQ(asked, 0);
    // The desktop's true answer yields a light theme, so is_dark is false and the current theme is
    // Theme::light().
    EXPECT_FALSE(installer.install(ThemeMode::System).is_dark);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(installer.current(), Theme::light());
}

}  // namespace
}  // namespace korvix::uitest
