// The sampler's rules over a fake machine and clock: baselines, counters that go back, interfaces
// that come and go, the busiest interface, missing statistics, and each process's processor use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "resource_fakes.h"
#include "resources/sampler.h"
#include "util/utf8.h"

namespace korvix::testing {
namespace {

TEST(Sampler, FirstSampleMeasuresFromConstruction) {
    Machine m;
    m.cpu = CpuTimes{100, 1000};
    m.disks = {{{"sda", 1000, 2000}}};
    m.interfaces = {{{"eth0", 5000, 7000}}};
    auto sampler = sampler_for(m);
    m.advance_ms(2000);
    m.cpu = CpuTimes{400, 2000};                           // 300 busy of 1000
    m.disks = {{{"sda", 3000, 2000}, {"sdb", 900, 900}}};  // sdb is new: 0 this time
    m.interfaces = {{{"eth0", 9000, 7400}}};
    const ResourceSample s = sampler->sample();
    EXPECT_FLOAT_EQ(s.cpu, 30.0f);
    EXPECT_EQ(s.cpu_count, 4u);
    EXPECT_EQ(s.mem_total, 8'000'000'000u);
    EXPECT_EQ(s.mem_used, 2'000'000'000u);
    EXPECT_DOUBLE_EQ(*s.disk_read, 1000.0);
    EXPECT_DOUBLE_EQ(*s.disk_write, 0.0);
    EXPECT_DOUBLE_EQ(*s.net_down, 2000.0);
    EXPECT_DOUBLE_EQ(*s.net_up, 200.0);
}

TEST(Sampler, CountersThatGoBackAndFastSamples) {
    Machine m;
    m.cpu = CpuTimes{500, 1000};
    m.disks = {{{"sda", 10'000, 10'000}}};
    m.interfaces = {{{"eth0", 10'000, 10'000}}};
    auto sampler = sampler_for(m);
    m.advance_ms(1000);
    // Everything reset: never a negative or wrapped rate.
    m.cpu = CpuTimes{10, 20};
    m.disks = {{{"sda", 5, 5}}};
    m.interfaces = {{{"eth0", 1, 1}}};
    ResourceSample s = sampler->sample();
    EXPECT_EQ(s.cpu, 0.0f);
    EXPECT_EQ(*s.disk_read, 0.0);
    EXPECT_EQ(*s.net_up, 0.0);
    // Two samples less than a millisecond apart divide by 1 ms, never by zero.
    m.advance_ms(0);
    m.now_ns += 1000;
    m.disks = {{{"sda", 105, 5}}};
    s = sampler->sample();
    EXPECT_DOUBLE_EQ(*s.disk_read, 100'000.0);
    // A clock that went back counts as no time at all.
    m.now_ns -= 5'000'000;
    m.disks = {{{"sda", 205, 5}}};
    s = sampler->sample();
    EXPECT_DOUBLE_EQ(*s.disk_read, 100'000.0);
    EXPECT_TRUE(std::isfinite(*s.disk_read));
}

TEST(Sampler, InterfacesVirtualBusiestAndNew) {
    Machine m;
    m.interfaces = {{{"lo", 0, 0}, {"eth0", 0, 0}, {"wlan0", 0, 0}, {"docker0", 0, 0}}};
    auto sampler = sampler_for(m);
    m.advance_ms(1000);
    // Loopback and the container bridge carry the most, but do not count; eth0 and wlan0 tie and
    // the later one wins; a new interface counts 0.
    m.interfaces = {{{"lo", 1'000'000, 1'000'000},
                     {"eth0", 300, 100},
                     {"wlan0", 200, 200},
                     {"docker0", 900'000, 0},
                     {"eth1", 50'000, 50'000}}};
    ResourceSample s = sampler->sample();
    EXPECT_DOUBLE_EQ(*s.net_down, 200.0);
    EXPECT_DOUBLE_EQ(*s.net_up, 200.0);
    // Now eth1 has a baseline and is the busiest.
    m.advance_ms(1000);
    m.interfaces = {{{"eth0", 300, 100}, {"wlan0", 200, 200}, {"eth1", 60'000, 50'000}}};
    s = sampler->sample();
    EXPECT_DOUBLE_EQ(*s.net_down, 10'000.0);
    // Only virtual interfaces, or none at all: no network figures.
    m.interfaces = {{{"lo", 5, 5}, {"veth12", 5, 5}}};
    s = sampler->sample();
    EXPECT_FALSE(s.net_down || s.net_up);
    m.interfaces = std::vector<NamedCounters>{};
    s = sampler->sample();
    EXPECT_FALSE(s.net_down || s.net_up);
}

TEST(Sampler, MissingStatistics) {
    Machine m;
    m.cpu.reset();  // the processor-and-memory side cannot be read
    m.disks.reset();
    m.interfaces.reset();
    auto sampler = sampler_for(m);
    EXPECT_FALSE(sampler->has_system());
    m.cpu = CpuTimes{1, 2};  // it comes back later: the sampler never retries
    m.disks = std::vector<NamedCounters>{{"sda", 1, 1}};
    const ResourceSample s = sampler->sample();
    EXPECT_EQ(s, ResourceSample{});
    EXPECT_TRUE(sampler->processes(100, false).empty());

    // No disk at all: both rates present and 0. More memory available than exists: none used.
    Machine bare;
    bare.memory = MemoryInfo{1000, 2000};
    auto other = sampler_for(bare);
    const ResourceSample t = other->sample();
    EXPECT_EQ(t.disk_read, 0.0);
    EXPECT_EQ(t.disk_write, 0.0);
    EXPECT_EQ(t.mem_used, 0u);
    EXPECT_FALSE(t.net_down);
}

TEST(Sampler, ProcessorLoadIsClampedAndNeverNaN) {
    CpuLoad load;
    EXPECT_EQ(load.update({5, 10}), 0.0f);      // no previous reading
    EXPECT_EQ(load.update({5, 10}), 0.0f);      // no time passed: 0, not NaN
    EXPECT_EQ(load.update({500, 20}), 100.0f);  // busy grew more than total
}

TEST(VirtualInterfaces, ByPrefixAfterLowerCasing) {
    const std::pair<const char*, bool> cases[] = {
        {"lo", true},
        {"Loopback Pseudo-Interface 1", true},
        {"Local Area Connection* 2", true},
        {"vEthernet (WSL)", true},
        {"docker0", true},
        {"veth1a2b", true},
        {"virbr0", true},
        {"tun0", true},
        {"tap3", true},
        {"utun2", true},
        {"Tailscale", true},
        {"bridge100", true},
        {"Ethernet", false},
        {"Wi-Fi", false},
        {"eth0", false},
        {"wlan0", false},
        {"enp3s0", false},
        {"br-1234", false},
        {"wg0", false},
        {"\xff"
         "lo",
         false},
        {"\xc4\xb0tun", false},  // capital I with dot: "i̇tun" after full lower-casing
    };
    for (const auto& [name, virt] : cases) EXPECT_EQ(is_virtual_interface(name), virt) << name;
}

ProcessInfo proc(const char* name, uint32_t pid, uint64_t start, uint64_t cpu_ms, uint64_t rss) {
    return ProcessInfo{name, pid, start, cpu_ms * 1'000'000, rss};
}

TEST(Sampler, ProcessesKnownByIdAndStartTime) {
    Machine m;
    m.processes = {{proc("yes", 10, 1, 0, 100), proc("sleep", 11, 1, 0, 300), proc("old", 12, 1, 5000, 200)}};
    auto sampler = sampler_for(m);
    // First snapshot: nothing to compare with yet.
    auto rows = sampler->processes(SIZE_MAX, false);
    ASSERT_EQ(rows.size(), 3u);
    for (const ProcessRow& r : rows) EXPECT_EQ(r.cpu, 0.0f);
    // The first sample does not move the process table's baseline.
    m.advance_ms(1000);
    (void)sampler->sample();
    m.advance_ms(1000);
    // yes used 2 s of processor in 2 s; pid 12 is now another process (new start time) whose
    // large processor time must not count.
    m.processes = {{proc("yes", 10, 1, 2000, 100), proc("sleep", 11, 1, 0, 300), proc("new", 12, 9, 9000, 50)}};
    rows = sampler->processes(SIZE_MAX, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "yes");
    EXPECT_FLOAT_EQ(rows[0].cpu, 100.0f);
    EXPECT_EQ(rows[1].name, "sleep");
    EXPECT_EQ(rows[2].name, "new");
    EXPECT_EQ(rows[2].cpu, 0.0f);

    EXPECT_TRUE(sampler->processes(0, false).empty());
    const auto by_memory = sampler->processes(2, true);
    ASSERT_EQ(by_memory.size(), 2u);
    EXPECT_EQ(by_memory[0].name, "sleep");
    EXPECT_EQ(by_memory[1].name, "yes");
    EXPECT_EQ(sampler->logical_processors(), 4u);
}

TEST(ProcessSort, StableUnderTotalOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ProcessRow> rows = {{"a", 1, 1, 5.0f},  {"b", 2, 2, nan},  {"c", 3, 3, 5.0f},
                                    {"d", 4, 4, -0.0f}, {"e", 5, 5, 0.0f}, {"f", 6, 6, 7.0f}};
    sort_process_rows(rows, false);
    std::string order;
    for (const ProcessRow& r : rows) order += r.name;
    EXPECT_EQ(order, "bfaced");  // NaN above everything, equal values keep their order, +0 above -0
}

TEST(UnicodeLower, FullRules) {
    EXPECT_EQ(utf8::lower("ChRoMe"), "chrome");
    EXPECT_EQ(utf8::lower("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");                                // ÉTÉ
    EXPECT_EQ(utf8::lower("\xc4\xb0"), "i\xcc\x87");                                                 // İ
    EXPECT_EQ(utf8::lower("\xce\x9f\xce\x94\xce\x9f\xce\xa3"), "\xce\xbf\xce\xb4\xce\xbf\xcf\x82");  // ΟΔΟΣ
    EXPECT_EQ(utf8::lower("\xce\xa3"), "\xcf\x83");                                                  // a lone Σ
    EXPECT_EQ(utf8::trim_space("\xe3\x80\x80 x y\t"), "x y");
}

}  // namespace
}  // namespace korvix::testing
