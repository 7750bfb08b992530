// Downloading, verifying and starting a setup, against a local server and with a setup that
// records its arguments (a shell script; on Windows a copy of this program).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <regex>
#include <thread>

#include "local_http_server.h"
#include "updater/install.h"
#include "updater_test_util.h"

namespace korvix::updater {
namespace {

namespace fs = std::filesystem;
using korvix::testing::LocalHttpServer;
using korvix::testing::Route;
using testing::read_file;
using testing::sha512_base64;
using testing::write_file;

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        temp = scratch.path() / "tmp";
        app = scratch.path() / "app";
        fs::create_directories(app);
        write_file(app / "Uninstall.exe", "");
        options.temp_folder = temp;
        options.own_program = [this] { return Result<fs::path>(app / "korvix"); };
        marker = scratch.path() / "marker";
        script = testing::recording_setup(marker);
        ASSERT_FALSE(script.empty());
    }
#ifdef _WIN32
    void TearDown() override { testing::set_environment(testing::kSetupMarkerVariable, nullptr); }
#endif

    // Every download folder made so far.
    std::vector<fs::path> download_folders() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(temp, ec)) out.push_back(e.path());
        return out;
    }

    UpdateInfo info_for(const std::string& path, const std::string& body) {
        return UpdateInfo{"0.3.0", "", server.url(path), sha512_base64(body)};
    }

    testing::ScratchFolder scratch;
    LocalHttpServer server;
    fs::path temp, app, marker;
    std::string script;
    InstallOptions options;
    ProgressCell progress{0};
};

TEST_F(InstallTest, GoodFileIsKeptPrivatelyAndStarted) {
    server.set("/files/setup-0.3.0.exe", Route{200, script});
    const UpdateInfo info = info_for("/files/setup-0.3.0.exe", script);
    ASSERT_TRUE(install_update(info, progress, options));
    EXPECT_EQ(progress.load(), 100);

    const auto folders = download_folders();
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = folders[0].filename().string();
    const std::string own_pid = std::to_string(platform::current_process_id());
    EXPECT_TRUE(std::regex_match(name, std::regex("korvix-update-" + own_pid + "-[0-9]{19,}"))) << name;
    const fs::path file = folders[0] / "update.exe";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read_file(file), script);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::lstat(folders[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif

    ASSERT_TRUE(testing::wait_for_file(marker, std::chrono::seconds(20)));
    EXPECT_EQ(read_file(marker), "/S\n/UPDATE\n");
#ifndef _WIN32
    // Its own session: the session id (field 6 of its stat line) is its process id.
    const std::string stat = read_file(marker.string() + ".stat");
    const std::string after_name = stat.substr(stat.rfind(')') + 2);
    std::istringstream fields(after_name);
    std::string state, ppid, pgrp, session;
    fields >> state >> ppid >> pgrp >> session;
    const std::string pid = stat.substr(0, stat.find(' '));
    EXPECT_EQ(session, pid);
    EXPECT_EQ(pgrp, pid);
#endif
    EXPECT_EQ(server.count("/files/setup-0.3.0.exe"), 1u);
}

#ifndef _WIN32
TEST_F(InstallTest, OpenFilesOfTheProgramStayBehind) {
    // A descriptor without close-on-exec, as a pseudo-terminal master of a shell might be.
    const fs::path canary = scratch.path() / "leak-canary";
    const int fd = ::open(canary.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 3);
    server.set("/setup.exe", Route{200, script});
    ASSERT_TRUE(install_update(info_for("/setup.exe", script), progress, options));
    ASSERT_TRUE(testing::wait_for_file(marker, std::chrono::seconds(20)));
    const std::string fds = read_file(marker.string() + ".fds");
    EXPECT_EQ(fds.find("leak-canary"), std::string::npos) << fds;
    ::close(fd);
}
#endif

TEST_F(InstallTest, WrongDigestDeletesTheFileAndStartsNothing) {
    server.set("/setup.exe", Route{200, script});
    const std::string right = sha512_base64(script);
    ASSERT_EQ(right.size(), 88u);
    struct Case {
        const char* name;
        std::string digest;
    };
    std::string unpadded = right;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    std::string lower = right;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Case cases[] = {
        {"another file's", sha512_base64("something else")},
        {"unpadded", unpadded},
        {"lower case", lower},
        {"with a line end", right + "\n"},
        {"hex",
         [&] {
             // The right digest as 128 hex digits, decoded from the base64 form.
             static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
             std::string bytes;
             unsigned acc = 0;
             int bits = 0;
             for (char c : right) {
                 if (c == '=') break;
                 acc = (acc << 6) | static_cast<unsigned>(alphabet.find(c));
                 bits += 6;
                 if (bits >= 8) {
                     bits -= 8;
                     bytes.push_back(static_cast<char>((acc >> bits) & 0xff));
                 }
             }
             std::string out;
             static const char* digits = "0123456789abcdef";
             for (unsigned char b : bytes) {
                 out.push_back(digits[b >> 4]);
                 out.push_back(digits[b & 15]);
             }
             EXPECT_EQ(out.size(), 128u);
             return out;
         }()},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        UpdateInfo info{"0.3.0", "", server.url("/setup.exe"), c.digest};
        Result<void> r = install_update(info, progress, options);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().text(), kChecksumMismatch) << c.name;
    }
    // Every folder stays, every file is gone, nothing ran.
    const auto folders = download_folders();
    EXPECT_EQ(folders.size(), std::size(cases));
    for (const fs::path& f : folders) EXPECT_TRUE(fs::is_empty(f)) << f;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(InstallTest, ProgressRisesWithALengthAndStaysAtZeroWithout) {
    const size_t size = 256 * 1024;
    Route slow;
    slow.generated = size;
    slow.chunk = 16 * 1024;
    slow.pause = std::chrono::milliseconds(40);
    server.set("/slow.exe", slow);
    slow.send_length = false;
    server.set("/slow-nolength.exe", slow);
    const std::string body = LocalHttpServer::generated_body(size);

    for (bool with_length : {true, false}) {
        progress = 0;
        const UpdateInfo info = info_for(with_length ? "/slow.exe" : "/slow-nolength.exe", body);
        std::atomic<bool> done = false;
        std::vector<int> seen;
        Result<fs::path> result = Error("not run");
        std::thread download([&] {
            result = download_update(info, progress, options);
            done = true;
        });
        while (!done) {
            const int p = progress.load();
            if (seen.empty() || seen.back() != p) seen.push_back(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        download.join();
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_EQ(read_file(*result), body);
        if (with_length) {
            EXPECT_EQ(progress.load(), 100);
            EXPECT_GE(seen.size(), 3u);  // went through values between 0 and 100
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        } else {
            EXPECT_EQ(progress.load(), 0);
            EXPECT_EQ(seen, std::vector<int>{0});
        }
    }
}

TEST_F(InstallTest, DownloadFailures) {
    server.set("/missing.exe", Route{404, "gone"});
    Route stall;
    stall.generated = 100000;
    stall.stall_after = 1000;
    server.set("/stall.exe", stall);
    server.set("/empty.bin", Route{200, ""});

    auto missing = download_update(info_for("/missing.exe", ""), progress, options);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "could not download the update: The requested URL returned error: 404");
    EXPECT_TRUE(download_folders().empty());  // nothing is made before an answer arrives

    auto refused = download_update(UpdateInfo{"0.3.0", "", "file:///bin/sh", ""}, progress, options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "could not download the update");

    // A server that stops sending ends the download instead of keeping it at "downloading".
    options.stall_limit = std::chrono::seconds(2);
    const auto started = std::chrono::steady_clock::now();
    auto stalled = download_update(info_for("/stall.exe", LocalHttpServer::generated_body(100000)), progress, options);
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().message(), "could not download the update");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(progress.load(), 1);
    auto folders = download_folders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folders[0]));  // the partial file is gone

    // An empty body is a file too, checked like any other.
    auto empty = download_update(info_for("/empty.bin", ""), progress, options);
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(empty->filename(), "update.bin");
    EXPECT_EQ(fs::file_size(*empty), 0u);
}

TEST_F(InstallTest, DownloadStopsAtItsSizeLimit) {
    const size_t limit = 64 * 1024;
    options.download_limit = limit;
    // Long enough for the test; a download that waited for bytes instead of refusing would fail
    // on this instead, with another message.
    options.stall_limit = std::chrono::seconds(2);
    Route route;
    route.chunk = 16 * 1024;
    route.send_length = false;
    route.generated = 16 * limit;
    server.set("/streaming.exe", route);  // no length, far past the limit
    route.generated = limit;
    server.set("/at-limit-nolength.exe", route);
    route.send_length = true;
    server.set("/at-limit.exe", route);
    Route declared;
    declared.generated = limit + 1;
    declared.stall_after = 1000;
    server.set("/declared.exe", declared);  // says it is too large, sends a little, then waits

    struct Case {
        const char* path;
        size_t body;
        bool ok;
        size_t new_folders;  // none when the answer is refused before its first byte
    };
    const Case cases[] = {
        {"/streaming.exe", 16 * limit, false, 1},
        {"/declared.exe", limit + 1, false, 0},
        {"/at-limit.exe", limit, true, 1},
        {"/at-limit-nolength.exe", limit, true, 1},
    };
    for (const Case& c : cases) {
        const size_t before = download_folders().size();
        auto r = download_update(info_for(c.path, LocalHttpServer::generated_body(c.body)), progress, options);
        EXPECT_EQ(download_folders().size(), before + c.new_folders) << c.path;
        if (c.ok) {
            ASSERT_TRUE(r) << c.path << ": " << r.error().text();
            EXPECT_EQ(fs::file_size(*r), limit) << c.path;
            continue;
        }
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error().text(), "could not download the update: the response is larger than 65536 bytes") << c.path;
    }
    // The partial file of the streamed answer is gone; its folder stays, as after other failures.
    size_t empty = 0, kept = 0;
    for (const fs::path& f : download_folders()) (fs::is_empty(f) ? empty : kept) += 1;
    EXPECT_EQ(empty, 1u);
    EXPECT_EQ(kept, 2u);
}

// A redirect's body is nobody's to read: however long it is, or if it never comes, the download
// goes on to the new address at once.
TEST_F(InstallTest, RedirectsAreFollowedWithoutReadingTheirBodies) {
    const size_t limit = 64 * 1024;
    options.download_limit = limit;
    options.stall_limit = std::chrono::seconds(20);
    const std::string file = "the setup";
    server.set("/setup.exe", Route{200, file});
    Route endless = Route::redirect(302, "/setup.exe");
    endless.endless = true;
    server.set("/endless", endless);
    Route declared = Route::redirect(302, "/setup.exe");
    declared.generated = 16 * limit;  // says it is far past the limit, then sends nothing
    declared.stall_after = 0;
    server.set("/declared", declared);
    Route silent = Route::redirect(301, "/setup.exe");
    silent.generated = 1000;
    silent.send_length = false;
    silent.stall_after = 10;
    server.set("/silent", silent);
    // A redirect without a new address is a failed exchange, with its body just as unread.
    Route nowhere(302, "");
    nowhere.endless = true;
    server.set("/nowhere", nowhere);

    // Ends a download that reads on instead of following, so that the test fails instead of
    // hanging.
    std::atomic<bool> cancelled = false;
    std::atomic<bool> finished = false;
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!finished && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancelled = true;
    });
    for (const char* path : {"/endless", "/declared", "/silent"}) {
        const auto started = std::chrono::steady_clock::now();
        auto r = download_update(info_for(path, file), progress, options, &cancelled);
        EXPECT_TRUE(r) << path << ": " << r.error().text();
        if (r) {
            EXPECT_EQ(read_file(*r), file) << path;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << path;
    }
    const auto started = std::chrono::steady_clock::now();
    auto nowhere_result = download_update(info_for("/nowhere", file), progress, options, &cancelled);
    finished = true;
    watchdog.join();
    ASSERT_FALSE(nowhere_result);
    EXPECT_EQ(nowhere_result.error().text(),
              "could not download the update: the server answered 302 without a new address");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(server.count("/setup.exe"), 3u);
}

TEST_F(InstallTest, CancellingEndsAStalledDownloadAtOnce) {
    Route stall;
    stall.generated = 100000;
    stall.stall_after = 1000;
    server.set("/stall.exe", stall);
    std::atomic<bool> cancelled = false;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = true;
    });
    const auto started = std::chrono::steady_clock::now();
    Result<void> r = install_update(info_for("/stall.exe", ""), progress, options, &cancelled);
    canceller.join();
    EXPECT_FALSE(r);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(InstallTest, SetupStartNeedsAnInstalledCopyAndAProgram) {
    const fs::path setup = scratch.path() / "setup.exe";
    write_file(setup, script);
    fs::permissions(setup, fs::perms::owner_all);

    const fs::path portable = scratch.path() / "portable";
    fs::create_directories(portable / "Uninstall.exe");  // a folder does not count
    auto not_installed = start_setup(setup, portable / "korvix");
    ASSERT_FALSE(not_installed);
    EXPECT_EQ(not_installed.error().text(), kNotInstalledBySetup);

    const fs::path garbage = scratch.path() / "garbage.exe";
    write_file(garbage, "\x01\x02 not a program");
    fs::permissions(garbage, fs::perms::owner_all);
    auto not_a_program = start_setup(garbage, app / "korvix");
    ASSERT_FALSE(not_a_program);
    auto missing = start_setup(scratch.path() / "nowhere.exe", app / "korvix");
    ASSERT_FALSE(missing);
#ifdef _WIN32
    // The system's wording varies between Windows versions (and Wine); the message leads.
    for (const Result<void>* r : {&not_a_program, &missing}) {
        EXPECT_EQ(r->error().message(), "could not start the setup");
        EXPECT_EQ(r->error().causes().size(), 1u);
    }
#else
    EXPECT_EQ(not_a_program.error().text(), "could not start the setup: Exec format error");
    EXPECT_EQ(missing.error().text(), "could not start the setup: No such file or directory");
#endif

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_TRUE(start_setup(setup, app / "korvix"));
    ASSERT_TRUE(testing::wait_for_file(marker, std::chrono::seconds(20)));
    EXPECT_EQ(read_file(marker), "/S\n/UPDATE\n");
}

TEST_F(InstallTest, UninstallerGoneAfterTheDownloadStartsNothing) {
    server.set("/setup.exe", Route{200, script});
    fs::remove(app / "Uninstall.exe");
    Result<void> r = install_update(info_for("/setup.exe", script), progress, options);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), kNotInstalledBySetup);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace korvix::updater
