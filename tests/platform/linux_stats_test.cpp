// The /proc parsers on small texts, and the Linux source over a fixture tree and the real /proc.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux_stats.h"

namespace korvix::platform {
namespace {

TEST(ProcParsers, Stat) {
    const auto s = parse_proc_stat("cpu  100 20 30 800 50 5 5 10 7 0\ncpu0 1 2 3 4\ncpu1 1 2 3 4\nintr 1 2\n");
    ASSERT_TRUE(s);
    // total: the first eight fields; idle: idle + iowait; guest is inside user already.
    EXPECT_EQ(s->times.total, 1020u);
    EXPECT_EQ(s->times.busy, 170u);
    EXPECT_EQ(s->cpu_count, 2u);
    // Old kernels give fewer fields; a line too short or not numeric gives nothing.
    const auto old = parse_proc_stat("cpu 10 0 10 80\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->times.total, 100u);
    EXPECT_EQ(old->cpu_count, 0u);
    EXPECT_FALSE(parse_proc_stat("cpu 1 2\n"));
    EXPECT_FALSE(parse_proc_stat("cpu 1 x 3 4\n"));
    EXPECT_FALSE(parse_proc_stat(""));
}

TEST(ProcParsers, Meminfo) {
    const auto m = parse_meminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 600 kB\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->total, 1'024'000u);
    EXPECT_EQ(m->available, 614'400u);
    // Without MemAvailable: free + buffers + cached.
    const auto old = parse_meminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 200 kB\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->available, 350u * 1024);
    EXPECT_FALSE(parse_meminfo("MemFree: 100 kB\n"));
}

TEST(ProcParsers, Diskstats) {
    const char* text =
        "   8       0 sda 100 0 2000 0 50 0 4000 0 0 0 0\n"              // 11 counters
        "   8       1 sda1 90 1800 40 3000\n"                            // an old partition line
        " 259       0 nvme0n1 5 0 10 0 6 0 20 0 0 0 0 0 0 0 0\n"         // 15
        " 253       0 dm-0 80 0 1600 0 40 0 3000 0 0 0 0 0 0 0 0 0 0\n"  // 17
        "   8      16 sdb 1 0 x 0 1 0 2 0 0 0 0\n";                      // not a number
    EXPECT_EQ(parse_diskstats(text),
              (std::vector<DiskLine>{{"sda", 2000, 4000}, {"nvme0n1", 10, 20}, {"dm-0", 1600, 3000}}));
}

TEST(ProcParsers, NetDev) {
    const char* text =
        "Inter-|   Receive |  Transmit\n"
        " face |bytes packets|bytes\n"
        "    lo: 5000 50 0 0 0 0 0 0 6000 50 0 0 0 0 0 0\n"
        "eth0:123 1 0 0 0 0 0 0 456 1 0 0 0 0 0 0\n"
        "  wl\xff: 1 1 0 0 0 0 0 0 2 1 0 0 0 0 0 0\n"
        "  short: 1 2 3\n";
    EXPECT_EQ(parse_net_dev(text),
              (std::vector<NamedCounters>{{"lo", 5000, 6000}, {"eth0", 123, 456}, {"wl\xef\xbf\xbd", 1, 2}}));
}

TEST(ProcParsers, PidStat) {
    struct Case {
        const char* text;
        std::optional<PidStat> want;
    };
    const Case cases[] = {
        {"42 (bash) S 1 2 3 4 5 6 7 8 9 10 300 40 0 0 20 0 1 0 777 100 5\n", PidStat{42, "bash", 340, 777, 5}},
        // The name runs to the last ")": it may hold spaces and parentheses.
        {"7 (weird) (name wi) R 1 2 3 4 5 6 7 8 9 10 1 2 0 0 20 0 1 0 9 100 3\n",
         PidStat{7, "weird) (name wi", 3, 9, 3}},
        {"8 (two\nlines) S 1 2 3 4 5 6 7 8 9 10 1 1 0 0 20 0 1 0 9 100 3", PidStat{8, "two\nlines", 2, 9, 3}},
        // Flags (field 9) with PF_KTHREAD: a kernel thread.
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 5 0 0 20 0 1 0 3 0 0\n", PidStat{2, "kthreadd", 5, 3, 0, true}},
        {"9 (short) S 1 2 3\n", std::nullopt},
        {"(nopid) S 1 2 3 4 5 6 7 8 9 10 1 1 0 0 20 0 1 0 9 100 3", std::nullopt},
        {"10 no parentheses", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_pid_stat(c.text), c.want) << c.text;
}

TEST(ProcParsers, StatmResident) {
    EXPECT_EQ(parse_statm_resident("730 453 425 5 0 89 0\n"), 453u);
    EXPECT_EQ(parse_statm_resident("0 0 0 0 0 0 0\n"), 0u);  // a kernel thread
    EXPECT_EQ(parse_statm_resident("730"), std::nullopt);
    EXPECT_EQ(parse_statm_resident("730 -1 0"), std::nullopt);
    EXPECT_EQ(parse_statm_resident(""), std::nullopt);
}

TEST(ProcParsers, FullNameFromTheCommandLine) {
    EXPECT_EQ(full_process_name("a-very-long-pro", std::string_view("/usr/bin/a-very-long-program\0-x", 32)),
              "a-very-long-program");
    EXPECT_EQ(full_process_name("a-very-long-pro", std::string_view("python3\0script", 14)), "a-very-long-pro");
    EXPECT_EQ(full_process_name("bad\xff", ""), "bad\xef\xbf\xbd");
}

class FixtureStats : public ::testing::Test {
protected:
    LinuxSystemStats stats{std::string(KORVIX_TEST_DATA) + "/stats/proc", std::string(KORVIX_TEST_DATA) + "/stats/sys"};
};

TEST_F(FixtureStats, ReadsTheTree) {
    const auto cpu = stats.cpu_times();
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->total, 1000u);
    EXPECT_EQ(cpu->busy, 150u);
    EXPECT_EQ(stats.cpu_count(), 2u);
    EXPECT_EQ(stats.memory()->available, 9'000'000ULL * 1024);
    // Whole disks only: no partition, loop or device-mapper device. Sectors of 512 bytes.
    EXPECT_EQ(*stats.disks(),
              (std::vector<NamedCounters>{{"sda", 2000 * 512, 4000 * 512}, {"nvme0n1", 10 * 512, 20 * 512}}));
    EXPECT_EQ(*stats.interfaces(), (std::vector<NamedCounters>{{"lo", 5000, 5000}, {"eth0", 123456789, 987654}}));

    auto procs = *stats.processes();
    std::sort(procs.begin(), procs.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    ASSERT_EQ(procs.size(), 4u);
    const uint64_t tick_ns = 1'000'000'000ULL / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // A kernel thread has no memory; its statm is not even read.
    EXPECT_EQ(procs[0], (ProcessInfo{"kthreadd", 2, 3, 5 * tick_ns, 0}));
    // Resident pages from statm (1100), not stat's lagging rss (1024).
    EXPECT_EQ(procs[1], (ProcessInfo{"bash", 123, 4242, 300 * tick_ns, 1100 * page}));
    EXPECT_EQ(procs[2].name, "weird) (name wi");
    EXPECT_EQ(procs[3].name, "a-very-long-program-name");
    // Without a readable statm (gone, or not numbers), stat's rss stands in.
    EXPECT_EQ(procs[2].resident, 2 * page);
    EXPECT_EQ(procs[3].resident, 3 * page);
}

TEST(MissingTree, GivesNothing) {
    LinuxSystemStats stats("/nonexistent/proc", "/nonexistent/sys");
    EXPECT_FALSE(stats.cpu_times());
    EXPECT_FALSE(stats.memory());
    EXPECT_FALSE(stats.disks());
    EXPECT_FALSE(stats.interfaces());
    EXPECT_FALSE(stats.processes());
    EXPECT_GE(stats.logical_processors(), 1u);
}

TEST(RealProc, SeesThisProcess) {
    LinuxSystemStats stats;
    ASSERT_TRUE(stats.cpu_times());
    EXPECT_GE(stats.cpu_count(), 1u);
    const auto mem = stats.memory();
    ASSERT_TRUE(mem);
    EXPECT_GT(mem->total, 0u);
    const auto procs = stats.processes();
    ASSERT_TRUE(procs);
    const auto self = std::find_if(procs->begin(), procs->end(),
                                   [](const ProcessInfo& p) { return p.pid == static_cast<uint32_t>(getpid()); });
    ASSERT_NE(self, procs->end());
    EXPECT_GT(self->resident, 0u);
    EXPECT_EQ(self->name.rfind("platform_tests", 0), 0u) << self->name;
}

// A sleeping process's memory does not move: the figure must be the kernel's exact resident size
// (VmRSS in status), not stat's rss, which trails it by several percent for a small process.
TEST(RealProc, ResidentSizeOfASleepingProcessIsExact) {
    pid_t pid = 0;
    char sleep_name[] = "sleep", seconds[] = "60";
    char* argv[] = {sleep_name, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    const std::string dir = "/proc/" + std::to_string(pid);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    // Wait until it runs sleep and sleeps (state S); no time limit of our own beyond the test's.
    for (;;) {
        const std::string stat = slurp(dir + "/stat");
        if (stat.find("(sleep) S") != std::string::npos) break;
        ASSERT_EQ(stat.find(") Z"), std::string::npos) << "sleep ended at once";
        ASSERT_FALSE(stat.empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string status = slurp(dir + "/status");
    const size_t at = status.find("VmRSS:");
    ASSERT_NE(at, std::string::npos);
    const uint64_t vm_rss_kib = std::stoull(status.substr(at + 6));

    LinuxSystemStats stats;
    const auto procs = stats.processes();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(procs);
    const auto it = std::find_if(procs->begin(), procs->end(),
                                 [&](const ProcessInfo& p) { return p.pid == static_cast<uint32_t>(pid); });
    ASSERT_NE(it, procs->end());
    EXPECT_EQ(it->resident, vm_rss_kib * 1024);
}

}  // namespace
}  // namespace korvix::platform
