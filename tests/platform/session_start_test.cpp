// Starting real shells the way a terminal pane does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/pty_stream.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "session/session.h"

namespace korvix::session {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A private HOME and runtime folder, and a few inherited variables the child must not see.
class SessionStart : public ::testing::Test {
protected:
    // The .bashrc sets a plain prompt and prints BASHRC-SOURCED, which tells the tests that bash
    // read its startup file from the private HOME.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvix-session-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "run");
        std::ofstream(root_ / "home" / ".bashrc") << "PS1='$ '\necho BASHRC-SOURCED\n";
        save("HOME", (root_ / "home").string());
        save("XDG_RUNTIME_DIR", (root_ / "run").string());
        // LINES and npm_config_cache get values the shell must not inherit, and PROMPT_COMMAND is
        // removed. The bash test counts LINES= and npm_ lines in the child's env and expects zero.
        save("LINES", "99");
        save("npm_config_cache", "/somewhere");
        save("PROMPT_COMMAND", std::nullopt);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(root_);
    }
    void save(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        // The previous value is recorded before the change, as nullopt when unset, so TearDown can
        // restore or unset each name.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Collects output until `needle` appears, against a generous deadline.
bool read_until(platform::PtyOutput& out, std::string& text, const std::string& needle) {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (text.find(needle) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        // wait_pop gives nothing after 50 ms without output, so the loop comes back to check the
        // ten-second deadline instead of blocking.
        auto item = out.wait_pop(50ms);
        // An end item means the console closed. Its chunk is not appended, and the answer is
        // whether the needle had already arrived.
        if (item && item->end) return text.find(needle) != std::string::npos;
        if (item) text.append(item->chunk.bytes.begin(), item->chunk.bytes.end());
    }
    return true;
}

TEST_F(SessionStart, BashReportsItsFolderAfterCd) {
    TerminalSettings settings;
    // The blanks around the name are expected to be trimmed, so the reported program is plain
    // bash.
    settings.shell = " bash ";
    auto start = start_terminal_session(settings, {}, root_.string());
    ASSERT_TRUE(start.ok()) << start.error().text();
    EXPECT_EQ(start->program, "bash");
    ASSERT_TRUE(start->child && start->reader && start->writer && start->resize);
    auto out = platform::PtyOutput::start(std::move(start->reader));
    auto in = platform::PtyInput::start(std::move(start->writer));
    ASSERT_TRUE(out.ok() && in.ok());
    std::string text;
    ASSERT_TRUE(read_until(**out, text, "BASHRC-SOURCED")) << text;
    // The first prompt already reports the start folder.
    ASSERT_TRUE(read_until(**out, text, "\x1b]7;file://")) << text;
    // Each report ends with ESC backslash, so matching the start folder followed by it checks the
    // whole path of the first report.
    ASSERT_TRUE(read_until(**out, text, root_.string() + "\x1b\\")) << text;
    auto last_report = [&] {
        auto at = text.rfind("\x1b]7;file://");
        auto end = text.find("\x1b\\", at);
        std::string url = text.substr(at + 11, end - at - 11);
        return url.substr(url.find('/'));  // after the host name
    };
    (*in)->write("cd /tmp\n");
    ASSERT_TRUE(read_until(**out, text, "/tmp\x1b\\")) << text;
    EXPECT_EQ(last_report(), "/tmp");
    // Blanks, percent signs, control characters and non-ASCII bytes arrive percent-encoded.
    fs::create_directories(root_ / "a b%\x1b\xc3\xa9");
    (*in)->write("cd " + root_.string() + "/a\\ b%$'\\e'\xc3\xa9\n");
    // The cd line escapes the blank with a backslash and makes the escape byte with bash's $'\e'
    // quoting. The name comes back as %20, %25, %1B and %C3%A9 for the blank, the percent sign,
    // the escape byte and the two non-ASCII bytes.
    ASSERT_TRUE(read_until(**out, text, "/a%20b%25%1B%C3%A9\x1b\\")) << text;
    EXPECT_EQ(last_report(), root_.string() + "/a%20b%25%1B%C3%A9");

    // The environment the shell got.
    (*in)->write(
        "printf '[%s]' \"$TERM\" \"$COLORTERM\" \"$TERM_PROGRAM\" \"$TERM_PROGRAM_VERSION\" \"$LANG\" "
        "\"$(env | grep -c -e ^LINES= -e ^npm_)\"; echo\n");
    const std::string lang = platform::locale_available("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
    const char* own_lang = std::getenv("LANG");
    const char* own_lc_all = std::getenv("LC_ALL");
    // The expected LANG is the test's own LANG when that is set. When only LC_ALL is set, the
    // shell should get no LANG, printed as []. Otherwise it is en_US.UTF-8 if that locale exists,
    // else C.UTF-8.
    const std::string expected_lang = own_lang ? own_lang : (own_lc_all ? "" : lang);
    EXPECT_TRUE(
        read_until(**out, text, "[xterm-256color][truecolor][korvix][" KORVIX_VERSION "][" + expected_lang + "][0]"))
        << text;

    // The resize hook reaches the console.
    start->resize(120, 40);
    (*in)->write("stty size\n");
    // resize takes columns then rows, while stty size prints rows then columns, so 120 by 40 reads
    // back as 40 120.
    EXPECT_TRUE(read_until(**out, text, "40 120")) << text;

    start->child->kill();
    // The kill is followed by a bounded wait, so the test fails instead of hanging if the shell
    // outlives it.
    EXPECT_TRUE(start->child->wait_for(5s).has_value());
}

TEST_F(SessionStart, TheHookFileIsPrivate) {
    TerminalSettings settings;
    settings.shell = "bash";
    auto start = start_terminal_session(settings, {}, root_.string());
    ASSERT_TRUE(start.ok()) << start.error().text();
    struct stat folder {
    }, file{};
    // Starting a bash session writes bash-init.sh into the korvix folder under the XDG_RUNTIME_DIR
    // set in SetUp.
    ASSERT_EQ(::stat((root_ / "run" / "korvix").c_str(), &folder), 0);
    ASSERT_EQ(::stat((root_ / "run" / "korvix" / "bash-init.sh").c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST_F(SessionStart, AMissingShellIsAStartError) {
    TerminalSettings settings;
    settings.shell = "korvix-no-such-shell";
    auto start = start_terminal_session(settings, {}, root_.string());
    ASSERT_FALSE(start.ok());
    // A bare name not found on the search path fails the start with this exact message, unlike the
    // absolute path in the next test.
    EXPECT_EQ(start.error().text(), "could not start korvix-no-such-shell: not found on the search path");
}

TEST_F(SessionStart, AShellPathThatDoesNotExistStartsTheDefaultShell) {
    TerminalSettings settings;
    settings.shell = "/korvix/no/such/folder/bash";
    auto start = start_terminal_session(settings, {}, root_.string());
    ASSERT_TRUE(start.ok()) << start.error().text();
    // An absolute shell path that does not exist is not an error: the session falls back to the
    // default shell.
    EXPECT_EQ(start->program, platform::default_shell());
}

TEST_F(SessionStart, TheViewBuilderTakesThePartsAndItsFailureStopsTheShell) {
    TerminalSettings settings;
    settings.shell = "/bin/sh";
    std::unique_ptr<platform::PtyReader> taken;
    int64_t pid = 0;
    // The builder receives the started parts with an 80-column config, moves the reader out and
    // then fails. The session start must return the builder's error and stop the shell.
    auto start = start_terminal_session(settings, {}, root_.string(), [&](ShellStart& s) -> Result<void> {
        EXPECT_EQ(s.config.columns, 80u);
        taken = std::move(s.reader);
        pid = s.child->id();
        return Error("no view");
    });
    ASSERT_FALSE(start.ok());
    EXPECT_EQ(start.error().text(), "no view");
    ASSERT_GT(pid, 0);
    // The shell goes away: its console reports the end.
    auto out = platform::PtyOutput::start(std::move(taken));
    ASSERT_TRUE(out.ok());
    auto until = std::chrono::steady_clock::now() + 10s;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until) {
        auto item = (*out)->wait_pop(50ms);
        ended = item && item->end;
    }
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace korvix::session
