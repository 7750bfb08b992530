#pragma once
// The resource sampler: turns the system's cumulative counters into one sample of rates and
// percentages, and the process table into rows with each process's processor use. Blocking; runs
// on the background pool under its owner's lock. Each owner has a sampler of its own, because every
// call moves the baselines.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_stats.h"
#include "resources/sample.h"

namespace korvix {

// Monotonic time in nanoseconds.
using MonotonicClock = std::function<int64_t()>;
MonotonicClock steady_clock_ns();

// Per-name counters between two refreshes. A name seen for the first time counts 0, a counter that
// went down counts 0 (a reset or a replaced device), names that are gone are forgotten.
class CounterTable {
public:
    struct Delta {
        std::string name;
        uint64_t first = 0;
        uint64_t second = 0;
        bool operator==(const Delta&) const = default;
    };
    // The deltas in the order of the new readings.
    std::vector<Delta> refresh(const std::vector<NamedCounters>& now);

private:
    std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> last_;
};

// The machine's processor load between two readings, in percent, 0 to 100.
class CpuLoad {
public:
    float update(const CpuTimes& now);

private:
    std::optional<CpuTimes> last_;
};

// Each process's processor use between two refreshes of the process table, in percent of one
// processor. A process is known by its id and start time, so a later process that reuses an id
// starts from nothing.
class ProcessCpuTracker {
public:
    // One figure per process, in the list's order; 0 for a process seen for the first time.
    std::vector<float> update(const std::vector<ProcessInfo>& processes, int64_t now_ns);

private:
    std::map<std::pair<uint32_t, uint64_t>, uint64_t> last_;
    std::optional<int64_t> last_ns_;
};

// Loopback, tunnel, bridge, container and virtual-machine interfaces, by name prefix after full
// lower-casing ("lo" also takes every name that merely begins with those letters).
bool is_virtual_interface(std::string_view name);

// The interface whose traffic a sample reports: the largest total of both directions among the
// interfaces that are not virtual; among equal totals the last one. Nothing when none qualifies.
std::optional<size_t> busiest_interface(const std::vector<CounterTable::Delta>& interfaces);

// The rows of a snapshot, in the table's order.
std::vector<ProcessRow> collect_process_rows(const std::vector<ProcessInfo>& processes, const std::vector<float>& cpu);

// Stable, highest first: by memory, or by processor use under IEEE 754 totalOrder.
void sort_process_rows(std::vector<ProcessRow>& rows, bool by_memory);

// Orders floats as IEEE 754 totalOrder does (-NaN < -inf < ... < -0 < +0 < ... < +inf < NaN).
int32_t total_order_key(float value);

class ResourceSampler {
public:
    // Reads the system once, so that the first sample has a baseline. A statistic the system does
    // not give now stays absent for the sampler's life.
    explicit ResourceSampler(std::unique_ptr<SystemStats> stats, MonotonicClock clock = steady_clock_ns());

    ResourceSample sample();
    // The process table, highest first, at most limit rows.
    std::vector<ProcessRow> processes(size_t limit, bool by_memory);
    // The number of processors the system runs on now (at least 1).
    size_t logical_processors();

    bool has_system() const { return has_system_; }

private:
    std::unique_ptr<SystemStats> stats_;
    MonotonicClock clock_;
    bool has_system_ = false;
    bool has_disks_ = false;
    bool has_interfaces_ = false;
    CpuLoad cpu_;
    CounterTable disks_;
    CounterTable interfaces_;
    ProcessCpuTracker processes_;
    int64_t last_sample_ = 0;
};

}  // namespace korvix
