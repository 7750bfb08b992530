#pragma once
// Linux statistics: pure parsers of the /proc file texts, and the source that reads them from a
// /proc and a /sys tree (the real ones, or small fixture trees in tests).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_stats.h"

namespace korvix::platform {

// /proc/stat: the first "cpu" line (busy and total ticks) and the number of "cpuN" lines.
struct ProcStat {
    CpuTimes times;
    size_t cpu_count = 0;
};
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// /proc/meminfo in bytes; without MemAvailable (old kernels) MemFree + Buffers + Cached.
std::optional<MemoryInfo> parse_meminfo(std::string_view text);

// /proc/diskstats: every line with at least 11 counters, sectors as the kernel counts them.
struct DiskLine {
    std::string name;
    uint64_t sectors_read = 0;
    uint64_t sectors_written = 0;
    bool operator==(const DiskLine&) const = default;
};
std::vector<DiskLine> parse_diskstats(std::string_view text);
inline constexpr uint64_t kSectorBytes = 512;

// /proc/net/dev: (name, bytes received, bytes sent) in the file's order; names made valid UTF-8.
std::vector<NamedCounters> parse_net_dev(std::string_view text);

// /proc/<pid>/stat. The name is the raw bytes between the first "(" and the last ")".
struct PidStat {
    uint32_t pid = 0;
    std::string comm;
    uint64_t cpu_ticks = 0;  // utime + stime
    uint64_t start_ticks = 0;
    uint64_t rss_pages = 0;      // lags the true resident size on some kernels: prefer statm's
    bool kernel_thread = false;  // no memory of its own: statm holds only zeros
    bool operator==(const PidStat&) const = default;
};
std::optional<PidStat> parse_pid_stat(std::string_view text);

// /proc/<pid>/statm: the resident pages (its second number).
std::optional<uint64_t> parse_statm_resident(std::string_view text);

// The program name of a process whose comm is cut at 15 bytes: the base name of the first
// argument of its command line, when that begins with comm; else comm.
std::string full_process_name(std::string_view comm, std::string_view cmdline);

class LinuxSystemStats final : public SystemStats {
public:
    LinuxSystemStats(std::filesystem::path proc_root = "/proc", std::filesystem::path sys_root = "/sys");

    std::optional<CpuTimes> cpu_times() override;
    size_t cpu_count() override { return cpu_count_; }
    std::optional<MemoryInfo> memory() override;
    std::optional<std::vector<NamedCounters>> disks() override;
    std::optional<std::vector<NamedCounters>> interfaces() override;
    std::optional<std::vector<ProcessInfo>> processes() override;
    size_t logical_processors() override;

private:
    bool whole_disk(const std::string& name);

    std::filesystem::path proc_;
    std::filesystem::path sys_;
    size_t cpu_count_ = 0;
    uint64_t tick_ns_ = 10'000'000;
    uint64_t page_bytes_ = 4096;
    std::map<std::string, bool, std::less<>> whole_disk_cache_;
};

}  // namespace korvix::platform
