// The updater's status transitions with a fake clock, fake background jobs and a fake client:
// checks, automatic installs, progress, outcomes and the one-install rule.
#include <gtest/gtest.h>

#include "state_fakes.h"
#include "updater/service.h"

namespace korvix::testing {
namespace {

using updater::ProgressCell;
using updater::UpdaterHooks;
using updater::UpdaterService;

const UpdateInfo kInfo{"0.3.0", "notes", "https://h.example/setup.exe", "digest"};

// Background jobs run on request; their results are delivered separately, as a UI thread would.
class SteppedJobs final : public JobRunner {
public:
    void run(std::function<std::function<void()>()> job) override { queued.push_back(std::move(job)); }
    void run_background() {
        auto jobs = std::move(queued);
        queued.clear();
        for (auto& job : jobs) results.push_back(job());
    }
    void deliver() {
        auto done = std::move(results);
        results.clear();
        for (auto& fn : done) fn();
    }
    void run_all() {
        run_background();
        deliver();
    }
    std::vector<std::function<std::function<void()>()>> queued;
    std::vector<std::function<void()>> results;
};

// The fake client's answers and what it was asked.
struct Client {
    UpdateCheckResult next_check = std::optional<UpdateInfo>();
    Result<void> next_install;
    uint8_t progress_during_install = 0;
    bool installed = true;
    bool auto_install = false;
    int checks = 0;
    std::vector<UpdateInfo> installs;
    int pages = 0;
    int quits = 0;
    std::vector<bool> cancelled_at_start;
};

struct Fixture {
    Harness h;
    SteppedJobs jobs;
    Client client;
    std::unique_ptr<UpdaterService> service;
    AppState* state = nullptr;

    Fixture() {
        UpdaterHooks hooks;
        hooks.check = [this](const updater::CancelFlag& cancelled) {
            ++client.checks;
            client.cancelled_at_start.push_back(cancelled.load());
            return client.next_check;
        };
        hooks.install = [this](const UpdateInfo& info, ProgressCell& progress, const updater::CancelFlag& cancelled) {
            client.installs.push_back(info);
            client.cancelled_at_start.push_back(cancelled.load());
            progress.store(client.progress_during_install);
            return client.next_install;
        };
        hooks.installed_copy = [this] { return client.installed; };
        hooks.auto_install = [this] { return client.auto_install; };
        hooks.open_download_page = [this] { ++client.pages; };
        hooks.quit = [this] { ++client.quits; };
        service = std::make_unique<UpdaterService>(h.clock, jobs, std::move(hooks));
        AppPorts ports = h.ports();
        ports.jobs = &jobs;
        ports.updater = service.get();
        h.state = std::make_unique<AppState>(StoreData{}, false, ports);
        h.state->observe([this] { ++h.redraws; });
        state = h.state.get();
        service->bind(state);
        h.finish_startup();
    }
    ~Fixture() {
        service->bind(nullptr);
        h.state.reset();
    }
    // A check that finds the update, leaving it offered.
    void find_update() {
        client.next_check = std::optional<UpdateInfo>(kInfo);
        state->start_update_check(true);
        jobs.run_all();
    }
};

TEST(UpdaterService, CheckResultsBecomeTheStatus) {
    struct Case {
        const char* name;
        bool manual;
        UpdateCheckResult result;
        UpdateStatus after;
    };
    const Error unreachable = Error("Could not connect to server").context("could not reach the update server");
    const Case cases[] = {
        {"nothing newer", true, std::optional<UpdateInfo>(), UpdateStatus::UpToDate{}},
        {"nothing newer, automatic", false, std::optional<UpdateInfo>(), UpdateStatus::UpToDate{}},
        {"found", true, std::optional<UpdateInfo>(kInfo), UpdateStatus::Available{"0.3.0", "notes"}},
        {"found, automatic", false, std::optional<UpdateInfo>(kInfo), UpdateStatus::Available{"0.3.0", "notes"}},
        {"failed", true, unreachable,
         UpdateStatus::Failed{"could not reach the update server: Could not connect to server"}},
        {"failed, automatic", false, unreachable, UpdateStatus::NotChecked{}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.client.next_check = c.result;
        f.state->start_update_check(c.manual);
        EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Checking>()) << c.name;
        f.jobs.run_background();
        EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Checking>()) << c.name;
        f.h.redraws = 0;
        f.jobs.deliver();
        EXPECT_EQ(f.state->update_status(), c.after) << c.name;
        EXPECT_EQ(f.h.redraws, 1) << c.name;
        EXPECT_EQ(f.client.checks, 1) << c.name;
        EXPECT_EQ(f.h.errors.lines, std::vector<std::string>{}) << c.name;  // nothing goes to standard error
        EXPECT_TRUE(f.client.installs.empty()) << c.name;
    }
}

TEST(UpdaterService, CheckNowTwiceStartsOneRequest) {
    Fixture f;
    f.state->start_update_check(true);
    f.state->start_update_check(true);
    f.state->start_update_check(false);
    f.jobs.run_all();
    EXPECT_EQ(f.client.checks, 1);
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::UpToDate>());
}

TEST(UpdaterService, FailedAutomaticCheckKeepsTheFoundUpdate) {
    Fixture f;
    f.find_update();
    f.client.next_check = Error("boom");
    f.state->start_update_check(false);
    f.jobs.run_all();
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::NotChecked>());
    EXPECT_EQ(f.state->available_update(), kInfo);
    // Dismissed, and the next check finds it again.
    f.client.next_check = std::optional<UpdateInfo>(kInfo);
    f.state->start_update_check(true);
    f.jobs.run_all();
    f.state->dismiss_update();
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::NotChecked>());
    f.state->start_update_check(true);
    f.jobs.run_all();
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Available>());
}

TEST(UpdaterService, AutomaticScheduleFailsSilently) {
    Fixture f;
    f.client.next_check = Error("Could not resolve host").context("could not reach the update server");
    f.state->start_auto_update_check();
    f.h.clock.advance(9999);
    f.jobs.run_all();
    EXPECT_EQ(f.client.checks, 0);
    f.h.clock.advance(1);
    f.jobs.run_all();
    EXPECT_EQ(f.client.checks, 1);
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::NotChecked>());
    f.h.clock.advance(21600 * 1000);
    f.jobs.run_all();
    EXPECT_EQ(f.client.checks, 2);
    EXPECT_EQ(f.h.errors.lines, std::vector<std::string>{});
}

TEST(UpdaterService, AutoInstallStartsTheDownloadAtOnce) {
    for (bool auto_install : {false, true}) {
        Fixture f;
        f.client.auto_install = auto_install;
        for (bool manual : {false, true}) {
            f.client.next_check = std::optional<UpdateInfo>(kInfo);
            f.state->start_update_check(manual);
            f.jobs.run_all();
            if (!auto_install) {
                EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Available>());
                EXPECT_TRUE(f.jobs.queued.empty());
                continue;
            }
            EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Downloading{0}));
            EXPECT_EQ(f.jobs.queued.size(), 1u);
            f.client.next_install = Error("disk full");
            f.jobs.run_all();
            EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Failed{"disk full"}));
        }
        EXPECT_EQ(f.client.installs.size(), auto_install ? 2u : 0u);
    }
}

TEST(UpdaterService, ProgressIsPolledWhileTheDownloadRuns) {
    Fixture f;
    f.find_update();
    f.client.progress_during_install = 40;
    f.client.next_install = Error("Connection reset by peer");
    f.state->install_update();
    EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Downloading{0}));
    EXPECT_TRUE(f.service->install_running());
    f.h.redraws = 0;
    f.h.clock.advance(249);
    EXPECT_EQ(f.h.redraws, 0);
    f.h.clock.advance(1);
    EXPECT_EQ(f.h.redraws, 1);  // every tick redraws, changed or not
    f.jobs.run_background();    // the download moves the cell
    f.h.clock.advance(250);
    EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Downloading{40}));
    EXPECT_EQ(f.h.redraws, 2);
    f.jobs.deliver();
    EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Failed{"Connection reset by peer"}));
    EXPECT_FALSE(f.service->install_running());
    // No later tick overwrites the failure.
    f.h.clock.advance(1000);
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Failed>());
    EXPECT_EQ(f.h.clock.pending(250), 0);
    EXPECT_EQ(f.client.quits, 0);
    EXPECT_FALSE(f.state->quitting());
    EXPECT_EQ(f.state->available_update(), kInfo);
}

TEST(UpdaterService, StartedSetupQuitsTheNormalWay) {
    Fixture f;
    f.find_update();
    f.state->install_update();
    f.h.redraws = 0;
    f.jobs.run_all();
    EXPECT_TRUE(f.state->quitting());
    EXPECT_EQ(f.client.quits, 1);
    EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Downloading{0}));
    EXPECT_EQ(f.h.redraws, 0);
    // The quit hook then records, stops and saves as on any quit.
    f.state->shutdown();
    EXPECT_EQ(f.h.writer.writes, 1);
}

TEST(UpdaterService, NeverTwoInstallsAtOnce) {
    Fixture f;
    f.client.auto_install = true;
    f.client.next_check = std::optional<UpdateInfo>(kInfo);
    f.state->start_update_check(false);
    f.jobs.run_all();           // the automatic install has started
    f.state->install_update();  // a click on the banner
    f.state->install_update();  // and on the settings page, in the same frame
    EXPECT_EQ(f.jobs.queued.size(), 1u);
    // Even a caller that forces the status back cannot start a second one.
    f.state->set_update_status(UpdateStatus::Available{"0.3.0", "notes"});
    f.state->install_update();
    EXPECT_EQ(f.jobs.queued.size(), 1u);
    f.jobs.run_all();
    EXPECT_EQ(f.client.installs.size(), 1u);
    EXPECT_EQ(f.client.quits, 1);
}

TEST(UpdaterService, NoInstallWhileACheckRuns) {
    Fixture f;
    f.find_update();
    f.state->start_update_check(true);
    f.state->install_update();
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Checking>());
    f.jobs.run_all();
    EXPECT_TRUE(f.client.installs.empty());
}

TEST(UpdaterService, CopyNotInstalledOpensTheDownloadPage) {
    Fixture f;
    f.client.installed = false;
    f.find_update();
    f.h.redraws = 0;
    f.state->install_update();
    EXPECT_EQ(f.client.pages, 1);
    EXPECT_TRUE(f.jobs.queued.empty());
    EXPECT_TRUE(f.state->update_status().is<UpdateStatus::Available>());
    EXPECT_EQ(f.h.redraws, 0);
}

TEST(UpdaterService, UnbindingCancelsRunningJobs) {
    // The program's end waits for background jobs: a slow server must not hold it up.
    Fixture f;
    f.find_update();
    f.state->install_update();
    f.service->bind(nullptr);
    f.jobs.run_all();
    f.service->bind(f.state);
    f.state->set_update_status(UpdateStatus::NotChecked{});
    f.state->start_update_check(true);
    f.jobs.run_all();
    EXPECT_EQ(f.client.cancelled_at_start, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(f.client.quits, 0);
}

TEST(UpdaterService, LateOutcomesAreDropped) {
    for (bool unbind : {true, false}) {
        Fixture f;
        f.find_update();
        f.state->install_update();
        f.state->start_update_check(true);  // refused: downloading
        f.jobs.run_background();
        if (unbind)
            f.service->bind(nullptr);
        else
            f.service.reset();
        f.jobs.deliver();
        EXPECT_EQ(f.client.quits, 0);
        EXPECT_FALSE(f.state->quitting());
        f.h.clock.advance(1000);
        EXPECT_EQ(f.state->update_status(), UpdateStatus(UpdateStatus::Downloading{0}));
        if (!f.service) f.service = std::make_unique<UpdaterService>(f.h.clock, f.jobs, UpdaterHooks{});
    }
}

}  // namespace
}  // namespace korvix::testing
