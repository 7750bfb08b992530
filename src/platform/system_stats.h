#pragma once
// The machine's raw statistics: cumulative counters as the system keeps them. Deltas, rates and
// percentages are the resource sampler's. One source per sampler; not thread-safe.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvix {

struct CpuTimes {
    uint64_t busy = 0;  // any unit, the same for both
    uint64_t total = 0;
};

struct MemoryInfo {
    uint64_t total = 0;      // bytes
    uint64_t available = 0;  // bytes
};

// A disk (bytes read, bytes written) or an interface (bytes received, bytes sent).
struct NamedCounters {
    std::string name;
    uint64_t first = 0;
    uint64_t second = 0;
    bool operator==(const NamedCounters&) const = default;
};

struct ProcessInfo {
    std::string name;  // valid UTF-8
    uint32_t pid = 0;
    // Tells a process from a later one that got the same id (start time since boot).
    uint64_t start_id = 0;
    uint64_t cpu_time_ns = 0;  // user and system time of all its threads
    uint64_t resident = 0;     // bytes
    bool operator==(const ProcessInfo&) const = default;
};

class SystemStats {
public:
    virtual ~SystemStats() = default;
    // Each read gives nothing when the system would not tell.
    virtual std::optional<CpuTimes> cpu_times() = 0;
    virtual size_t cpu_count() = 0;
    virtual std::optional<MemoryInfo> memory() = 0;
    // Whole disks only, so that stacked devices are not counted twice.
    virtual std::optional<std::vector<NamedCounters>> disks() = 0;
    // In the system's own order.
    virtual std::optional<std::vector<NamedCounters>> interfaces() = 0;
    // Processes that end while they are read are left out.
    virtual std::optional<std::vector<ProcessInfo>> processes() = 0;
    // The number of processors the system runs on now, at least 1.
    virtual size_t logical_processors() = 0;
};

namespace platform {
// The running system's statistics.
std::unique_ptr<SystemStats> make_system_stats();
}  // namespace platform

}  // namespace korvix
