// Real processes in real pseudo-terminals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pty.h"
#include "platform/pty_stream.h"
#include "pty_harness.h"

namespace korvix::platform {
namespace {

using namespace pty_harness;

CommandSpec sh(std::string script) { return CommandSpec{"/bin/sh", {"-c", std::move(script)}, {}, {}, {}}; }
CommandSpec interactive_bash() {
    CommandSpec c{"bash", {"--norc", "--noprofile", "-i"}, {}, {}, {}};
    c.set_env("PS1", "$ ");
    return c;
}

bool process_gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // A zombie waiting for a parent outside this test counts as gone.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(Pty, OutputArrivesInOrderThenExactlyOneEnd) {
    auto r = run(sh("i=0; while [ $i -lt 3000 ]; do echo line$i; i=$((i+1)); done"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_end());
    EXPECT_EQ(r->ends, 1);
    size_t at = 0;
    for (int i = 0; i < 3000; ++i) {
        at = r->text.find("line" + std::to_string(i) + "\r\n", at);
        ASSERT_NE(at, std::string::npos) << i;
    }
    EXPECT_FALSE(r->output->pop().has_value());
    EXPECT_FALSE(r->output->wait_pop(20ms).has_value());
    EXPECT_EQ(r->child->wait_for(5s), 0);
}

TEST(Pty, EndComesWhenTheShellExitsThoughABackgroundJobHoldsTheConsole) {
    auto r = run(sh("sleep 3 & echo started; exit 7"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(r->wait_end());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms);  // not held until the job ends
    EXPECT_NE(r->text.find("started"), std::string::npos);
    EXPECT_EQ(r->child->try_wait(), 7);  // already reaped by the reader
    EXPECT_EQ(::waitpid(static_cast<pid_t>(r->child->id()), nullptr, WNOHANG), -1);
}

TEST(Pty, StartProblemsAreReportedAsErrors) {
    auto missing = run(CommandSpec{"korvix-no-such-program", {}, {}, {}, {}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "could not start korvix-no-such-program: not found on the search path");

    auto folder = run(CommandSpec{"/bin/sh", {}, {}, {}, "/korvix/no/such/folder"});
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().text(),
              "could not start /bin/sh: cannot enter the folder /korvix/no/such/folder: No such file or directory");

    // Found, but exec fails in the child: the cause comes back through the report pipe.
    auto dir = std::filesystem::temp_directory_path() / ("korvix-pty-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = (dir / "not-a-program").string();
    std::ofstream(file) << "data\n";
    ::chmod(file.c_str(), 0644);
    auto noexec = run(CommandSpec{file, {}, {}, {}, {}});
    ASSERT_FALSE(noexec.ok());
    EXPECT_EQ(noexec.error().text(), "could not start " + file + ": Permission denied");
    std::filesystem::remove_all(dir);
}

TEST(Pty, ChildGetsArgumentsEnvironmentFolderAndNoInheritedDescriptors) {
    auto other = open_pty({24, 80});  // a second console open in this process
    ASSERT_TRUE(other.ok());
    setenv("KORVIX_TEST_REMOVED", "1", 1);
    setenv("KORVIX_TEST_REPLACED", "old", 1);
    CommandSpec cmd =
        sh("printf '<%s>' \"$0\" \"$1\" \"$KORVIX_TEST_REMOVED\" \"$KORVIX_TEST_REPLACED\" "
           "\"$KORVIX_TEST_NEW\" \"$(pwd)\" \"$(stty size)\"; echo; ls /proc/$$/fd | tr '\\n' ' '");
    cmd.args.push_back("arg with 'quotes' and $dollar");
    cmd.args.push_back("second");
    cmd.env_remove = {"KORVIX_TEST_REMOVED"};
    cmd.set_env("KORVIX_TEST_REPLACED", "new");
    cmd.set_env("KORVIX_TEST_NEW", "x y");
    cmd.cwd = "/tmp";
    auto r = run(cmd, {30, 99});
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_end());
    EXPECT_NE(r->text.find("<arg with 'quotes' and $dollar><second><><new><x y></tmp><30 99>"), std::string::npos)
        << r->text;
    // Only the standard descriptors (and the one ls opens for the listing) reach the child.
    auto listing = r->text.substr(r->text.find("\r\n") + 2);
    EXPECT_EQ(listing.rfind("0 1 2 ", 0), 0u) << listing;
    EXPECT_LE(listing.size(), std::string("0 1 2 255 ").size()) << listing;
    unsetenv("KORVIX_TEST_REMOVED");
    unsetenv("KORVIX_TEST_REPLACED");
}

TEST(Pty, ResizeShowsInSttySize) {
    auto r = run(interactive_bash());
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->master->resize({41, 133}).ok());
    r->input->write("stty size\n");
    EXPECT_TRUE(r->wait_for("41 133"));
    r->input->write("exit\n");
    EXPECT_TRUE(r->wait_end());
}

TEST(Pty, KillEndsAShellWithABackgroundJob) {
    auto r = run(interactive_bash());
    ASSERT_TRUE(r.ok()) << r.error().text();
    r->input->write("sleep 1000 & echo JOB\"\"=$!\n");  // the echoed command line does not match
    ASSERT_TRUE(r->wait_for("JOB="));
    ASSERT_TRUE(r->wait_for("\r\n", r->text.find("JOB=")));
    auto at = r->text.find("JOB=") + 4;
    pid_t job = static_cast<pid_t>(std::stol(r->text.substr(at)));
    ASSERT_GT(job, 0);
    // The shell prints the pid right after the fork; until the job has become sleep it still
    // runs the shell's signal handlers, which would swallow the hang-up.
    ASSERT_TRUE(eventually([&] {
        std::ifstream comm("/proc/" + std::to_string(job) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name == "sleep";
    }));
    pid_t shell = static_cast<pid_t>(r->child->id());
    r->child->kill();
    EXPECT_TRUE(r->child->wait_for(5s).has_value());
    EXPECT_TRUE(r->wait_end());
    EXPECT_TRUE(eventually([&] { return process_gone(job); })) << "the background job survived";
    // Reaped: no zombie is left behind.
    EXPECT_TRUE(eventually([&] { return ::waitpid(shell, nullptr, WNOHANG) == -1 && errno == ECHILD; }));
}

TEST(Pty, KillEndsAShellThatIgnoresHangUp) {
    auto r = run(sh("trap '' HUP; echo ready; while :; do sleep 1; done"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("ready"));
    r->child->kill();
    EXPECT_TRUE(r->child->wait_for(5s).has_value());
    EXPECT_TRUE(r->wait_end());
}

// The program may end right after it asked a shell to stop (quit): a shell that ignores the
// hang-up must not outlive it.
TEST(PtyDeathTest, AShellThatIgnoresHangUpDoesNotOutliveTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs this test from the start: it inherits the parent's file name.
    if (!std::getenv("KORVIX_TEST_SHELL_PID_FILE")) {
        const auto file = std::filesystem::temp_directory_path() / ("korvix-shell-pid-" + std::to_string(::getpid()));
        ::setenv("KORVIX_TEST_SHELL_PID_FILE", file.c_str(), 1);
    }
    const std::string pid_file = std::getenv("KORVIX_TEST_SHELL_PID_FILE");
    EXPECT_EXIT(
        {
            auto r = run(sh("trap '' HUP; echo ready; while :; do sleep 1; done"));
            if (!r.ok() || !r->wait_for("ready")) std::_Exit(2);
            std::ofstream(pid_file) << r->child->id() << '\n';
            r->child->kill();
            r->output.reset();
            r->input.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("KORVIX_TEST_SHELL_PID_FILE");
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    std::filesystem::remove(pid_file);
    ASSERT_GT(pid, 0);
    const bool gone = eventually([&] { return process_gone(pid); });
    if (!gone) ::kill(-pid, SIGKILL);
    EXPECT_TRUE(gone) << "the shell survived the program";
}

// `trap '' HUP; sleep 1000 &` in a shell's start-up file: the shell ignores the hang-up, and so does
// its job (an ignored signal is inherited), which runs in a process group of its own as job
// control makes it. The program asks the shell to stop and ends at once (quit): no process of the
// shell's session may be left.
TEST(PtyDeathTest, NoProcessOfTheSessionOutlivesTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::getenv("KORVIX_TEST_JOB_PID_FILE")) {
        const auto file = std::filesystem::temp_directory_path() / ("korvix-job-pid-" + std::to_string(::getpid()));
        ::setenv("KORVIX_TEST_JOB_PID_FILE", file.c_str(), 1);
    }
    const std::string pid_file = std::getenv("KORVIX_TEST_JOB_PID_FILE");
    EXPECT_EXIT(
        {
            auto r =
                run(sh("trap '' HUP; "
                       "perl -e 'setpgrp(0, 0); print \"JOB=$$\\n\"; exec \"sleep\", \"1000\"' & "
                       "while :; do sleep 1; done"));
            if (!r.ok() || !r->wait_for("JOB=") || !r->wait_for("\r\n", r->text.find("JOB="))) std::_Exit(2);
            std::ofstream(pid_file) << r->text.substr(r->text.find("JOB=") + 4) << '\n';
            r->child->kill();
            r->output.reset();
            r->input.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("KORVIX_TEST_JOB_PID_FILE");
    pid_t job = 0;
    std::ifstream(pid_file) >> job;
    std::filesystem::remove(pid_file);
    ASSERT_GT(job, 0);
    const bool gone = eventually([&] { return process_gone(job); });
    if (!gone) ::kill(job, SIGKILL);
    EXPECT_TRUE(gone) << "the job survived the program";
}

TEST(Pty, DroppingTheChildHandleKillsTheShell) {
    auto r = run(sh("echo ready; exec sleep 1000"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("ready"));
    pid_t pid = static_cast<pid_t>(r->child->id());
    r->child.reset();
    EXPECT_TRUE(r->wait_end());
    EXPECT_TRUE(eventually([&] { return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }));
}

TEST(Pty, AFloodOfOutputWaitsForTheConsumer) {
    constexpr size_t limit = 256 * 1024;
    auto r = run(sh("exec yes"), {24, 80}, limit);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(eventually([&] { return r->output->queued_bytes() >= limit; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(r->output->queued_bytes(), limit + PtyOutput::read_size);
    r->child->kill();
    EXPECT_TRUE(r->wait_end());  // what was queued, then the end
    EXPECT_GE(r->text.size(), limit);
}

TEST(Pty, WritingAMegabyteToAProgramThatDoesNotReadReturnsAtOnce) {
    auto r = run(sh("echo ready; exec sleep 1000"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("ready"));
    const std::string block(1 << 20, 'x');
    r->input->write(block);  // would block for good if it wrote on this thread
    r->input->write("more");
    EXPECT_GT(r->input->pending_bytes(), 0u);
    EXPECT_FALSE(r->input->failed());
    r->child->kill();
    EXPECT_TRUE(r->child->wait_for(5s).has_value());
    r->input.reset();  // the blocked writer thread must let go
}

}  // namespace
}  // namespace korvix::platform
