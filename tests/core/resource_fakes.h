/*
 * Gives tests a Machine whose statistics, processor counts and clock they set directly, and a
 * FakeStats that answers every SystemStats call from it. FakeStats keeps a reference, so each call
 * reads the Machine's current fields, and a change made after the sampler is built shows in its
 * next read. sampler_for joins a FakeStats and the Machine's clock into a ResourceSampler, so the
 * Machine must outlive that sampler.
 */
#pragma once
// A machine whose counters the test sets, and a clock it moves.
#include <memory>
#include <optional>
#include <vector>

#include "platform/system_stats.h"
#include "resources/sampler.h"

namespace korvix::testing {

struct Machine {
    std::optional<CpuTimes> cpu = CpuTimes{0, 0};
    size_t cpus = 4;
    std::optional<MemoryInfo> memory = MemoryInfo{8'000'000'000, 6'000'000'000};
    std::optional<std::vector<NamedCounters>> disks = std::vector<NamedCounters>{};
    std::optional<std::vector<NamedCounters>> interfaces = std::vector<NamedCounters>{};
    std::optional<std::vector<ProcessInfo>> processes = std::vector<ProcessInfo>{};
    size_t online = 4;
    int64_t now_ns = 1'000'000'000;
    // Counts processes() calls, so a test can check how often the process table was read.
    int process_reads = 0;

    void advance_ms(int64_t ms) { now_ns += ms * 1'000'000; }
    MonotonicClock clock() {
        // Captures this, so the clock reads now_ns live and follows advance_ms.
        return [this] { return now_ns; };
    }
};

class FakeStats final : public SystemStats {
public:
    explicit FakeStats(Machine& m) : m_(m) {}
    std::optional<CpuTimes> cpu_times() override { return m_.cpu; }
    size_t cpu_count() override { return m_.cpus; }
    std::optional<MemoryInfo> memory() override { return m_.memory; }
    std::optional<std::vector<NamedCounters>> disks() override { return m_.disks; }
    std::optional<std::vector<NamedCounters>> interfaces() override { return m_.interfaces; }
    std::optional<std::vector<ProcessInfo>> processes() override {
        ++m_.process_reads;
        return m_.processes;
    }
    size_t logical_processors() override { return m_.online; }

private:
    Machine& m_;
};

inline std::unique_ptr<ResourceSampler> sampler_for(Machine& m) {
    return std::make_unique<ResourceSampler>(std::make_unique<FakeStats>(m), m.clock());
}

}  // namespace korvix::testing
