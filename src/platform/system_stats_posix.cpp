// Linux statistics from /proc and /sys: one bounded read per file, /proc/<pid>/stat and statm per
// process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/linux_stats.h"

namespace korvix::platform {
namespace {

// The start of a file, at most max_bytes; nothing when it cannot be opened or read.
std::optional<std::string> read_bounded(const std::string& path, size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    out.resize(std::min<size_t>(max_bytes, 4096));
    size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= max_bytes) break;
            out.resize(std::min(max_bytes, out.size() * 2));
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

constexpr size_t kSmallFile = 4096;
// /proc/stat grows with the processors and interrupt lines; the cpu lines come first.
constexpr size_t kStatFile = 256 * 1024;
constexpr size_t kTableFile = 1024 * 1024;

}  // namespace

LinuxSystemStats::LinuxSystemStats(std::filesystem::path proc_root, std::filesystem::path sys_root)
    : proc_(std::move(proc_root)), sys_(std::move(sys_root)) {
    if (const long hz = ::sysconf(_SC_CLK_TCK); hz > 0) tick_ns_ = 1'000'000'000ULL / static_cast<uint64_t>(hz);
    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0) page_bytes_ = static_cast<uint64_t>(page);
}

std::optional<CpuTimes> LinuxSystemStats::cpu_times() {
    const auto text = read_bounded((proc_ / "stat").string(), kStatFile);
    if (!text) return std::nullopt;
    const auto stat = parse_proc_stat(*text);
    if (!stat) return std::nullopt;
    cpu_count_ = stat->cpu_count;
    return stat->times;
}

std::optional<MemoryInfo> LinuxSystemStats::memory() {
    const auto text = read_bounded((proc_ / "meminfo").string(), kTableFile);
    if (!text) return std::nullopt;
    return parse_meminfo(*text);
}

bool LinuxSystemStats::whole_disk(const std::string& name) {
    if (auto it = whole_disk_cache_.find(name); it != whole_disk_cache_.end()) return it->second;
    // /sys/block names a disk's "/" as "!". Partitions have no entry there; loop, ram, dm and md
    // devices have no "device" (they stack on disks already counted).
    std::string sys_name = name;
    for (char& c : sys_name)
        if (c == '/') c = '!';
    const std::string block = (sys_ / "block" / sys_name).string();
    const bool whole = sys_name.find("..") == std::string::npos && exists(block) && exists(block + "/device");
    whole_disk_cache_[name] = whole;
    return whole;
}

std::optional<std::vector<NamedCounters>> LinuxSystemStats::disks() {
    const auto text = read_bounded((proc_ / "diskstats").string(), kTableFile);
    if (!text) return std::nullopt;
    std::vector<NamedCounters> out;
    for (const DiskLine& d : parse_diskstats(*text)) {
        if (!whole_disk(d.name)) continue;
        out.push_back(NamedCounters{d.name, d.sectors_read * kSectorBytes, d.sectors_written * kSectorBytes});
    }
    return out;
}

std::optional<std::vector<NamedCounters>> LinuxSystemStats::interfaces() {
    const auto text = read_bounded((proc_ / "net" / "dev").string(), kTableFile);
    if (!text) return std::nullopt;
    return parse_net_dev(*text);
}

std::optional<std::vector<ProcessInfo>> LinuxSystemStats::processes() {
    DIR* dir = ::opendir(proc_.c_str());
    if (!dir) return std::nullopt;
    std::vector<ProcessInfo> out;
    const std::string base = proc_.string() + "/";
    std::string path;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        uint32_t pid = 0;
        const auto r = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (r.ec != std::errc() || r.ptr != name.data() + name.size()) continue;
        path.assign(base).append(name).append("/stat");
        // A process that ended since the listing is simply not there.
        const auto text = read_bounded(path, kSmallFile);
        if (!text) continue;
        const auto stat = parse_pid_stat(*text);
        if (!stat) continue;
        ProcessInfo p;
        // comm is cut at 15 bytes; only then is the command line worth a second read.
        if (stat->comm.size() == 15) {
            path.assign(base).append(name).append("/cmdline");
            const auto cmdline = read_bounded(path, kSmallFile);
            p.name = full_process_name(stat->comm, cmdline.value_or(std::string()));
        } else {
            p.name = full_process_name(stat->comm, {});
        }
        p.pid = stat->pid;
        p.start_id = stat->start_ticks;
        p.cpu_time_ns = stat->cpu_ticks * tick_ns_;
        // stat's rss leaves out what the kernel still counts per processor (a small process reads
        // several percent low); statm gives the resident size that status and ps show. Kernel
        // threads (often half the list) have no memory to read.
        std::optional<uint64_t> resident;
        if (!stat->kernel_thread) {
            path.assign(base).append(name).append("/statm");
            const auto statm = read_bounded(path, kSmallFile);
            if (statm) resident = parse_statm_resident(*statm);
        }
        p.resident = resident.value_or(stat->rss_pages) * page_bytes_;
        out.push_back(std::move(p));
    }
    ::closedir(dir);
    return out;
}

size_t LinuxSystemStats::logical_processors() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<size_t>(n) : 1;
}

std::unique_ptr<SystemStats> make_system_stats() { return std::make_unique<LinuxSystemStats>(); }

}  // namespace korvix::platform
