#pragma once
// One reading of the machine's load, and one process of a process-table snapshot.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvix {

struct ResourceSample {
    // Bytes per second summed over the whole disks; absent together when disks cannot be read.
    std::optional<double> disk_read;
    std::optional<double> disk_write;
    // Bytes per second on the busiest interface; absent together when none qualifies.
    std::optional<double> net_down;
    std::optional<double> net_up;
    size_t cpu_count = 0;
    uint64_t mem_used = 0;
    uint64_t mem_total = 0;
    // Percent of the whole machine, 0 to 100.
    float cpu = 0.0f;

    bool operator==(const ResourceSample&) const = default;
};

struct ProcessRow {
    std::string name;     // valid UTF-8, as the system names the program
    uint64_t memory = 0;  // resident bytes
    uint32_t pid = 0;
    // Percent of one processor; above 100 when several are kept busy.
    float cpu = 0.0f;

    bool operator==(const ProcessRow&) const = default;
};

}  // namespace korvix
