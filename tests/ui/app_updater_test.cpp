// The program with its real updater against a local server: a check, an install that starts the
// setup and quits with the store saved, a copy that may not update itself, and the one-check rule.
#include <stdlib.h>

#include "app_test_util.h"
#include "local_http_server.h"
#include "updater/install.h"
#include "updater_test_util.h"

namespace korvix::uitest {
namespace {

namespace fs = std::filesystem;
using korvix::testing::LocalHttpServer;
using korvix::testing::Route;
using updater::testing::read_file;
using updater::testing::sha512_base64;

class UpdaterProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_FALSE(scratch.path().empty());
        app = scratch.path() / "app";
        temp = scratch.path() / "tmp";
        marker = scratch.path() / "marker";
        fs::create_directories(app);
        script = updater::testing::recording_setup_script(marker);
        server.set("/u/setup.exe", Route{200, script});
        ::setenv("KORVIX_UPDATE_URL", server.url("/u").c_str(), 1);
        ::unsetenv("KORVIX_UPDATE_AUTOINSTALL");
    }
    void TearDown() override {
        ProgramTest::TearDown();
        ::unsetenv("KORVIX_UPDATE_URL");
    }

    void publish(const std::string& version) {
        server.set("/u/latest-win.json",
                   Route{200, R"({"version": ")" + version +
                                  R"(", "notes": "faster", "files": [{"url": "setup.exe", "sha512": ")" +
                                  sha512_base64(script) + R"(", "arch": "x64"}]})"});
    }

    ProgramOptions updater_options(bool installed) {
        if (installed) updater::testing::write_file(app / "Uninstall.exe", "");
        ProgramOptions o = options();
        o.updater.temp_folder = temp;
        o.updater.own_program = [this] { return Result<fs::path>(app / "korvix"); };
        o.open_url = [this](const std::string& url) { opened.push_back(url); };
        return o;
    }

    bool settled() const { return !state().update_status().is<UpdateStatus::Checking>(); }

    updater::testing::ScratchFolder scratch;
    LocalHttpServer server;
    fs::path app, temp, marker;
    std::string script;
    std::vector<std::string> opened;
};

TEST_F(UpdaterProgramTest, FoundUpdateRunsTheSetupThenQuitsWithTheStoreSaved) {
    publish("0.3.0");
    start(updater_options(true));
    state().start_update_check(true);
    ASSERT_TRUE(wait_until([&] { return settled(); }, 20000));
    ASSERT_EQ(state().update_status(), UpdateStatus(UpdateStatus::Available{"0.3.0", "faster"}));
    ASSERT_TRUE(state().available_update());
    EXPECT_EQ(state().available_update()->url, server.url("/u/setup.exe"));

    const std::string ws = state().store().workspaces->workspaces.front().id;
    state().rename_workspace(ws, "Before the update");
    state().install_update();
    EXPECT_EQ(state().update_status(), UpdateStatus(UpdateStatus::Downloading{0}));
    ASSERT_TRUE(wait_until([&] { return quit_requests > 0; }, 20000));
    EXPECT_EQ(quit_requests, 1);
    EXPECT_TRUE(state().quitting());
    EXPECT_TRUE(state().update_status().is<UpdateStatus::Downloading>());
    ASSERT_TRUE(updater::testing::wait_for_file(marker, std::chrono::seconds(20)));
    EXPECT_EQ(read_file(marker), "/S\n/UPDATE\n");

    // The platform's quit then closes the window and runs the quit hook.
    window("main")->close();
    program->run_quit_hook();
    EXPECT_EQ(shells->killed.size(), 1u);
    const StoreData saved = read_store();
    ASSERT_TRUE(saved.workspaces);
    EXPECT_EQ(saved.workspaces->workspaces.front().name, "Before the update");
    EXPECT_EQ(saved.workspaces->workspaces.front().windowId, "main");
    // The started setup's file stays where it was downloaded.
    ASSERT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
    EXPECT_EQ(read_file(fs::directory_iterator(temp)->path() / "update.exe"), script);
}

TEST_F(UpdaterProgramTest, CopyNotInstalledOpensThePageAndDownloadsNothing) {
    publish("1.0.0");
    start(updater_options(false));
    state().start_update_check(true);
    ASSERT_TRUE(wait_until([&] { return settled(); }, 20000));
    ASSERT_TRUE(state().update_status().is<UpdateStatus::Available>());
    state().install_update();
    EXPECT_EQ(opened, (std::vector<std::string>{std::string(updater::kDownloadPageUrl)}));
    EXPECT_TRUE(state().update_status().is<UpdateStatus::Available>());
    QTest::qWait(300);
    EXPECT_EQ(server.count("/u/setup.exe"), 0u);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(quit_requests, 0);
}

TEST_F(UpdaterProgramTest, CheckNowTwiceMakesOneRequest) {
    Route slow{200, R"({"version": "0.2.3", "files": []})"};
    slow.delay = std::chrono::milliseconds(3000);
    server.set("/u/latest-win.json", slow);
    start(updater_options(true));
    state().start_update_check(true);
    QTest::qWait(100);
    state().start_update_check(true);
    ASSERT_TRUE(wait_until([&] { return settled(); }, 20000));
    EXPECT_TRUE(state().update_status().is<UpdateStatus::UpToDate>());
    EXPECT_EQ(server.count("/u/latest-win.json"), 1u);
}

TEST_F(UpdaterProgramTest, UnreachableServerFailsLoudlyOnlyWhenAsked) {
    LocalHttpServer closed;
    const std::string base = closed.url("/u");
    closed.stop();
    ::setenv("KORVIX_UPDATE_URL", base.c_str(), 1);
    start(updater_options(true));
    state().start_update_check(false);
    EXPECT_TRUE(state().update_status().is<UpdateStatus::Checking>());
    ASSERT_TRUE(wait_until([&] { return settled(); }, 20000));
    EXPECT_TRUE(state().update_status().is<UpdateStatus::NotChecked>());

    state().start_update_check(true);
    ASSERT_TRUE(wait_until([&] { return settled(); }, 20000));
    const auto* failed = state().update_status().get_if<UpdateStatus::Failed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message.rfind("could not reach the update server: ", 0), 0u) << failed->message;
    EXPECT_FALSE(state().available_update().has_value());
    EXPECT_EQ(errors.lines, std::vector<std::string>{});
}

TEST_F(UpdaterProgramTest, QuittingDuringADownloadDoesNotWaitForTheServer) {
    publish("0.3.0");
    Route stall;
    stall.generated = 1000000;
    stall.stall_after = 1000;
    server.set("/u/setup.exe", stall);
    start(updater_options(true));
    state().start_update_check(true);
    ASSERT_TRUE(wait_until([&] { return settled(); }, 20000));
    state().install_update();
    ASSERT_TRUE(wait_until([&] { return server.count("/u/setup.exe") == 1; }, 20000));
    QTest::qWait(300);
    const auto before = std::chrono::steady_clock::now();
    program.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace korvix::uitest
