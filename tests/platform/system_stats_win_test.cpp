// The machine's statistics from the running Windows system: processors and their times, memory,
// disks, interfaces and the process table.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/system_stats.h"
#include "util/utf8.h"
#include "win_test_util.h"

namespace korvix::platform {
namespace {

TEST(WindowsStats, ProcessorsAndTheirTimes) {
    auto stats = make_system_stats();
    EXPECT_GE(stats->cpu_count(), 1u);
    EXPECT_GE(stats->logical_processors(), 1u);
    // The machine's processors: at least as many as this process may run on (its affinity may be
    // narrower, as under taskset or in a job), and no more than all processor groups hold.
    EXPECT_GE(stats->cpu_count(), std::thread::hardware_concurrency());
    EXPECT_LE(stats->cpu_count(), stats->logical_processors());

    const auto first = stats->cpu_times();
    ASSERT_TRUE(first);
    EXPECT_LE(first->busy, first->total);
    EXPECT_GT(first->total, 0u);
    // Some work, then the counters have not gone back.
    volatile uint64_t sink = 0;
    for (uint64_t i = 0; i < 50'000'000; ++i) sink = sink + i;
    const auto second = stats->cpu_times();
    ASSERT_TRUE(second);
    EXPECT_GE(second->total, first->total);
    EXPECT_GE(second->busy, first->busy);
    EXPECT_LE(second->busy, second->total);
}

TEST(WindowsStats, Memory) {
    auto stats = make_system_stats();
    const auto mem = stats->memory();
    ASSERT_TRUE(mem);
    EXPECT_GT(mem->total, 64ull << 20);
    EXPECT_GT(mem->available, 0u);
    EXPECT_LE(mem->available, mem->total);
}

TEST(WindowsStats, DisksAreFixedVolumesByLetter) {
    auto stats = make_system_stats();
    const auto disks = stats->disks();
    ASSERT_TRUE(disks);
    if (disks->empty() && testing::running_under_wine())
        GTEST_SKIP() << "Wine has no volume performance counters (IOCTL_DISK_PERFORMANCE)";
    ASSERT_FALSE(disks->empty());
    for (const auto& d : *disks) {
        ASSERT_EQ(d.name.size(), 2u) << d.name;
        EXPECT_TRUE(d.name[0] >= 'A' && d.name[0] <= 'Z') << d.name;
        EXPECT_EQ(d.name[1], ':');
    }
}

TEST(WindowsStats, Interfaces) {
    auto stats = make_system_stats();
    const auto interfaces = stats->interfaces();
    ASSERT_TRUE(interfaces);
    ASSERT_FALSE(interfaces->empty());
    for (const auto& i : *interfaces) {
        EXPECT_FALSE(i.name.empty());
        EXPECT_TRUE(utf8::valid(i.name)) << i.name;
    }
}

TEST(WindowsStats, TheProcessTableHoldsThisProcess) {
    auto stats = make_system_stats();
    const auto procs = stats->processes();
    ASSERT_TRUE(procs);
    EXPECT_EQ(std::count_if(procs->begin(), procs->end(), [](const ProcessInfo& p) { return p.pid == 0; }), 0);
    const auto self =
        std::find_if(procs->begin(), procs->end(), [](const ProcessInfo& p) { return p.pid == GetCurrentProcessId(); });
    ASSERT_NE(self, procs->end());
    EXPECT_EQ(self->name, "platform_tests.exe");
    EXPECT_GT(self->resident, 1u << 20);
    EXPECT_GT(self->start_id, 0u);
    for (const auto& p : *procs) EXPECT_TRUE(utf8::valid(p.name)) << p.pid;
}

}  // namespace
}  // namespace korvix::platform
