// The program ignores SIGPIPE and catches SIGXFSZ so that its own writes fail instead of ending
// it. What it starts must not inherit that: `yes | head` in a shell, or a command writing past
// `ulimit -f`, would run on where it ends everywhere else.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/detached.h"
#include "platform/process.h"
#include "pty_harness.h"

namespace korvix::platform {
namespace {

using namespace pty_harness;
namespace fs = std::filesystem;

// A mask of signals in a /proc/<pid>/status text ("SigIgn", "SigCgt"); nothing when there is none.
std::optional<uint64_t> signal_mask(const std::string& status, const std::string& field) {
    const auto at = status.find(field + ":");
    if (at == std::string::npos) return std::nullopt;
    std::istringstream in(status.substr(at + field.size() + 1));
    uint64_t mask = 0;
    if (!(in >> std::hex >> mask)) return std::nullopt;
    return mask;
}
std::optional<uint64_t> ignored_signals(const std::string& status) { return signal_mask(status, "SigIgn"); }

bool ignores(uint64_t mask, int sig) { return (mask >> (sig - 1)) & 1; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ChildSignals, WriteFailureSignalsAreDefaultAgainInChildren) {
    ignore_write_failure_signals();
    const std::string self = read_file("/proc/self/status");
    const auto own = ignored_signals(self);
    const auto caught = signal_mask(self, "SigCgt");
    ASSERT_TRUE(own.has_value() && caught.has_value());
    ASSERT_TRUE(ignores(*own, SIGPIPE)) << std::hex << *own;
    ASSERT_TRUE(ignores(*caught, SIGXFSZ)) << std::hex << *caught;

    // A program started by code that resets no signal (popen, as a library or the toolkit may do):
    // a caught signal is back at its default after exec, where an ignored one would stay ignored.
    std::string by_others;
    if (FILE* p = ::popen("cat /proc/self/status", "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) by_others.append(buffer, n);
        ::pclose(p);
    }
    const auto plain = ignored_signals(by_others);
    ASSERT_TRUE(plain.has_value()) << by_others;
    EXPECT_FALSE(ignores(*plain, SIGXFSZ)) << std::hex << *plain;

    // A program in a console: cat reports its own dispositions.
    auto console = run(CommandSpec{"/bin/cat", {"/proc/self/status"}, {}, {}, {}});
    ASSERT_TRUE(console.ok()) << console.error().text();
    ASSERT_TRUE(console->wait_end());
    const auto in_console = ignored_signals(console->text);
    ASSERT_TRUE(in_console.has_value()) << console->text;
    EXPECT_FALSE(ignores(*in_console, SIGPIPE)) << std::hex << *in_console;
    EXPECT_FALSE(ignores(*in_console, SIGXFSZ)) << std::hex << *in_console;

    // A detached start (an update's setup): the status is written to a file, renamed in when whole.
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("korvix-child-signals-" + std::to_string(::getpid()));
        Folder() {
            fs::remove_all(path);
            fs::create_directories(path);
        }
        ~Folder() { fs::remove_all(path); }
    } dir;
    const fs::path report = dir.path / "status";
    ASSERT_TRUE(start_detached("/bin/sh",
                               {"-c", "cat /proc/$$/status > \"$0.part\" && mv \"$0.part\" \"$0\"", report.string()}));
    ASSERT_TRUE(eventually([&] { return fs::exists(report); })) << "the detached program did not report";
    const auto detached = ignored_signals(read_file(report));
    ASSERT_TRUE(detached.has_value());
    EXPECT_FALSE(ignores(*detached, SIGPIPE)) << std::hex << *detached;
    EXPECT_FALSE(ignores(*detached, SIGXFSZ)) << std::hex << *detached;
}

}  // namespace
}  // namespace korvix::platform
