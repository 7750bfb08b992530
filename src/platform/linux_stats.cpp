// The /proc parsers: plain functions of the text, compiled on every platform.
#include "platform/linux_stats.h"

#include <algorithm>
#include <charconv>

#include "util/utf8.h"

namespace korvix::platform {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The white-space separated words of one line.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<uint64_t> number(std::string_view w) {
    uint64_t v = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return std::nullopt;
    return v;
}

// Calls fn for every line (without its line end).
template <class F>
void for_each_line(std::string_view text, F&& fn) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        fn(text.substr(start, end - start));
        start = end + 1;
    }
}

uint64_t saturating_mul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    std::optional<ProcStat> out;
    size_t count = 0;
    for_each_line(text, [&](std::string_view line) {
        if (line.substr(0, 3) != "cpu") return;
        const auto w = words(line);
        if (w.empty()) return;
        if (w[0] == "cpu") {
            // user nice system idle iowait irq softirq steal; guest time is already in user and nice.
            if (out || w.size() < 5) return;
            uint64_t values[8] = {};
            for (size_t k = 0; k < 8 && k + 1 < w.size(); ++k) {
                const auto v = number(w[k + 1]);
                if (!v) return;
                values[k] = *v;
            }
            uint64_t total = 0;
            for (uint64_t v : values) total += v;
            const uint64_t idle = values[3] + values[4];
            out = ProcStat{CpuTimes{total >= idle ? total - idle : 0, total}, 0};
        } else if (w[0].size() > 3 &&
                   std::all_of(w[0].begin() + 3, w[0].end(), [](char c) { return c >= '0' && c <= '9'; })) {
            ++count;
        }
    });
    if (out) out->cpu_count = count;
    return out;
}

std::optional<MemoryInfo> parse_meminfo(std::string_view text) {
    std::optional<uint64_t> total, available, free, buffers, cached;
    for_each_line(text, [&](std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view key = line.substr(0, colon);
        const auto w = words(line.substr(colon + 1));
        if (w.empty()) return;
        auto v = number(w[0]);
        if (!v) return;
        // Values are in kB (KiB) whenever a unit is given.
        const uint64_t bytes = w.size() >= 2 && w[1] == "kB" ? saturating_mul(*v, 1024) : *v;
        if (key == "MemTotal")
            total = bytes;
        else if (key == "MemAvailable")
            available = bytes;
        else if (key == "MemFree")
            free = bytes;
        else if (key == "Buffers")
            buffers = bytes;
        else if (key == "Cached")
            cached = bytes;
    });
    if (!total) return std::nullopt;
    if (!available) available = free.value_or(0) + buffers.value_or(0) + cached.value_or(0);
    return MemoryInfo{*total, *available};
}

std::vector<DiskLine> parse_diskstats(std::string_view text) {
    std::vector<DiskLine> out;
    for_each_line(text, [&](std::string_view line) {
        const auto w = words(line);
        // major minor name, then at least 11 counters (older partitions lines have only 4, with
        // other meanings).
        if (w.size() < 14) return;
        const auto read = number(w[5]), written = number(w[9]);
        if (!read || !written) return;
        out.push_back(DiskLine{std::string(w[2]), *read, *written});
    });
    return out;
}

std::vector<NamedCounters> parse_net_dev(std::string_view text) {
    std::vector<NamedCounters> out;
    int line_no = 0;
    for_each_line(text, [&](std::string_view line) {
        if (++line_no <= 2) return;  // two header lines
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = line.substr(0, colon);
        while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
        while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
        const auto w = words(line.substr(colon + 1));
        if (name.empty() || w.size() < 9) return;
        const auto rx = number(w[0]), tx = number(w[8]);
        if (!rx || !tx) return;
        out.push_back(NamedCounters{utf8::sanitize(name), *rx, *tx});
    });
    return out;
}

std::optional<PidStat> parse_pid_stat(std::string_view text) {
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view head = text.substr(0, open);
    while (!head.empty() && is_blank(head.back())) head.remove_suffix(1);
    const auto pid = number(head);
    if (!pid || *pid > UINT32_MAX) return std::nullopt;
    // After the name: state (field 3), ..., flags (9), ..., utime (14), stime (15), ..., starttime (22),
    // vsize, rss (24).
    const auto w = words(text.substr(close + 1));
    if (w.size() < 22) return std::nullopt;
    const auto utime = number(w[11]), stime = number(w[12]), start = number(w[19]), rss = number(w[21]);
    if (!utime || !stime || !start) return std::nullopt;
    PidStat s;
    s.pid = static_cast<uint32_t>(*pid);
    s.comm = std::string(text.substr(open + 1, close - open - 1));
    s.cpu_ticks = *utime + *stime;
    s.start_ticks = *start;
    s.rss_pages = rss.value_or(0);                      // a negative rss (never seen) counts as none
    constexpr uint64_t kKernelThreadFlag = 0x00200000;  // PF_KTHREAD
    s.kernel_thread = (number(w[6]).value_or(0) & kKernelThreadFlag) != 0;
    return s;
}

std::optional<uint64_t> parse_statm_resident(std::string_view text) {
    // size resident shared text lib data dt, in pages.
    const auto w = words(text);
    if (w.size() < 2) return std::nullopt;
    return number(w[1]);
}

std::string full_process_name(std::string_view comm, std::string_view cmdline) {
    std::string_view first = cmdline.substr(0, cmdline.find('\0'));
    if (const size_t slash = first.rfind('/'); slash != std::string_view::npos) first.remove_prefix(slash + 1);
    if (first.size() > comm.size() && first.substr(0, comm.size()) == comm) return utf8::sanitize(first);
    return utf8::sanitize(comm);
}

}  // namespace korvix::platform
