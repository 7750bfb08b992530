/*
 * Turns the cumulative counters from SystemStats into per-sample percentages and rates.
 * CounterTable, CpuLoad and ProcessCpuTracker each remember the previous reading and report
 * differences. The ResourceSampler constructor primes those baselines, so the first sample
 * measures from construction. It also fixes the has_ flags that decide which fields each sample
 * fills. Each sample() advances last_sample_ and divides counter differences by the elapsed
 * seconds. processes() measures on its own tracker's clock.
 */
#include "resources/sampler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "util/utf8.h"

namespace korvix {
namespace {

// A floor of 1 ms on elapsed time, so two readings at the same instant never divide by zero.
constexpr double kMinElapsedSeconds = 0.001;

// A counter that went backwards, such as after a reset, yields 0 instead of wrapping around.
uint64_t delta(uint64_t before, uint64_t now) { return now >= before ? now - before : 0; }

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

double seconds_between(int64_t before_ns, int64_t now_ns) {
    return now_ns > before_ns ? static_cast<double>(now_ns - before_ns) / 1e9 : 0.0;
}

}  // namespace

MonotonicClock steady_clock_ns() {
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// ---- Counters ----

std::vector<CounterTable::Delta> CounterTable::refresh(const std::vector<NamedCounters>& now) {
    std::vector<Delta> out;
    out.reserve(now.size());
    // Rebuilt from this reading alone, so names missing now are forgotten, and one that returns
    // later starts again from a zero difference.
    std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> next;
    for (const NamedCounters& c : now) {
        // A name seen for the first time reports 0 for both counters.
        Delta d{c.name, 0, 0};
        if (auto it = last_.find(c.name); it != last_.end()) {
            d.first = delta(it->second.first, c.first);
            d.second = delta(it->second.second, c.second);
        }
        next[c.name] = {c.first, c.second};
        out.push_back(std::move(d));
    }
    last_ = std::move(next);
    return out;
}

float CpuLoad::update(const CpuTimes& now) {
    float percent = 0.0f;
    if (last_) {
        const uint64_t total = delta(last_->total, now.total);
        const uint64_t busy = delta(last_->busy, now.busy);
        // Example: 400 ticks elapsed with 100 busy gives 25%.
        if (total > 0) percent = static_cast<float>(100.0 * static_cast<double>(busy) / static_cast<double>(total));
    }
    last_ = now;
    // The first call returns 0 because there is no baseline yet. NaN and negatives become 0, and
    // values clamp at 100.
    if (!(percent >= 0.0f)) return 0.0f;  // NaN too
    return std::min(percent, 100.0f);
}

std::vector<float> ProcessCpuTracker::update(const std::vector<ProcessInfo>& processes, int64_t now_ns) {
    std::vector<float> out(processes.size(), 0.0f);
    // Elapsed is 0 on the first call, which leaves every entry at 0; after that it is at least 1
    // ms.
    const double elapsed = last_ns_ ? std::max(seconds_between(*last_ns_, now_ns), kMinElapsedSeconds) : 0.0;
    std::map<std::pair<uint32_t, uint64_t>, uint64_t> next;
    for (size_t i = 0; i < processes.size(); ++i) {
        const ProcessInfo& p = processes[i];
        // Keyed by pid and start_id, so a reused pid is not credited with the old process's time.
        const auto key = std::make_pair(p.pid, p.start_id);
        if (auto it = last_.find(key); it != last_.end() && elapsed > 0.0) {
            const double busy = static_cast<double>(delta(it->second, p.cpu_time_ns)) / 1e9;
            // Example: 1.5 s of processor time over 1 s gives 150%, a percent of one processor.
            out[i] = static_cast<float>(100.0 * busy / elapsed);
        }
        next[key] = p.cpu_time_ns;
    }
    last_ = std::move(next);
    last_ns_ = now_ns;
    return out;
}

// ---- Interfaces ----

bool is_virtual_interface(std::string_view name) {
    static constexpr std::array<std::string_view, 18> kPrefixes = {
        "lo",    "utun",   "awdl", "llw",   "bridge", "ap1", "gif",       "stf",      "anpi",
        "vmnet", "docker", "veth", "virbr", "tun",    "tap", "vethernet", "loopback", "tailscale"};
    // Matched by prefix on the sanitized, lower-cased name: "Docker0" matches "docker".
    const std::string lowered = utf8::lower(utf8::sanitize(name));
    return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [&](std::string_view p) { return lowered.compare(0, p.size(), p) == 0; });
}

std::optional<size_t> busiest_interface(const std::vector<CounterTable::Delta>& interfaces) {
    std::optional<size_t> best;
    uint64_t best_total = 0;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        if (is_virtual_interface(interfaces[i].name)) continue;
        const uint64_t total = saturating_add(interfaces[i].first, interfaces[i].second);
        // The first non-virtual interface is taken even with no traffic, and a tie goes to the
        // later one. If every interface is virtual the result is absent.
        if (!best || total >= best_total) {
            best = i;
            best_total = total;
        }
    }
    return best;
}

// ---- Processes ----

std::vector<ProcessRow> collect_process_rows(const std::vector<ProcessInfo>& processes, const std::vector<float>& cpu) {
    std::vector<ProcessRow> rows;
    rows.reserve(processes.size());
    for (size_t i = 0; i < processes.size(); ++i) {
        const ProcessInfo& p = processes[i];
        // A process with no entry in cpu gets 0.
        rows.push_back(ProcessRow{p.name, p.resident, p.pid, i < cpu.size() ? cpu[i] : 0.0f});
    }
    return rows;
}

int32_t total_order_key(float value) {
    auto bits = std::bit_cast<int32_t>(value);
    // Negative values: flip every bit but the sign, so more negative sorts lower.
    bits ^= static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
    return bits;
}

void sort_process_rows(std::vector<ProcessRow>& rows, bool by_memory) {
    if (by_memory) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ProcessRow& a, const ProcessRow& b) { return a.memory > b.memory; });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [](const ProcessRow& a, const ProcessRow& b) {
            return total_order_key(a.cpu) > total_order_key(b.cpu);
        });
    }
}

// ---- Sampler ----

ResourceSampler::ResourceSampler(std::unique_ptr<SystemStats> stats, MonotonicClock clock)
    : stats_(std::move(stats)), clock_(std::move(clock)) {
    // A source is used only if its first reading succeeds; one that fails here is never read
    // again.
    if (stats_) {
        if (auto cpu = stats_->cpu_times()) {
            has_system_ = true;
            // Primes the baseline, so the first sample measures load since construction.
            cpu_.update(*cpu);
            (void)stats_->memory();
        }
        if (auto disks = stats_->disks()) {
            has_disks_ = true;
            disks_.refresh(*disks);
        }
        if (auto interfaces = stats_->interfaces()) {
            has_interfaces_ = true;
            interfaces_.refresh(*interfaces);
        }
    }
    // The start time for the first sample's elapsed seconds.
    last_sample_ = clock_();
}

ResourceSample ResourceSampler::sample() {
    const int64_t now = clock_();
    double elapsed = seconds_between(last_sample_, now);
    last_sample_ = now;

    ResourceSample s;
    if (has_system_) {
        // If the times cannot be read now, cpu stays 0 and the baseline is kept.
        if (auto cpu = stats_->cpu_times()) s.cpu = cpu_.update(*cpu);
        s.cpu_count = stats_->cpu_count();
        if (auto mem = stats_->memory()) {
            s.mem_total = mem->total;
            // Used memory is total minus available; an available value above total gives 0.
            s.mem_used = mem->available > mem->total ? 0 : mem->total - mem->available;
        }
    }
    // Applied only to the rates below; CPU and memory do not use elapsed time.
    elapsed = std::max(elapsed, kMinElapsedSeconds);

    if (has_disks_) {
        uint64_t read = 0, written = 0;
        // A list that cannot be read this time counts as no traffic; the baselines stay.
        if (auto disks = stats_->disks()) {
            for (const CounterTable::Delta& d : disks_.refresh(*disks)) {
                read = saturating_add(read, d.first);
                written = saturating_add(written, d.second);
            }
        }
        // Example: 3,000,000 bytes read over 2 s gives 1,500,000. Both disk fields are present
        // whenever disks were readable at construction.
        s.disk_read = static_cast<double>(read) / elapsed;
        s.disk_write = static_cast<double>(written) / elapsed;
    }
    if (has_interfaces_) {
        if (auto interfaces = stats_->interfaces()) {
            const std::vector<CounterTable::Delta> deltas = interfaces_.refresh(*interfaces);
            if (auto best = busiest_interface(deltas)) {
                // Both net fields stay absent when the list cannot be read or no non-virtual
                // interface exists.
                s.net_down = static_cast<double>(deltas[*best].first) / elapsed;
                s.net_up = static_cast<double>(deltas[*best].second) / elapsed;
            }
        }
    }
    return s;
}

std::vector<ProcessRow> ResourceSampler::processes(size_t limit, bool by_memory) {
    if (!has_system_) return {};
    auto table = stats_->processes();
    if (!table) return {};
    // The process table keeps its own time: a snapshot does not move the sample's baseline.
    const std::vector<float> cpu = processes_.update(*table, clock_());
    std::vector<ProcessRow> rows = collect_process_rows(*table, cpu);
    sort_process_rows(rows, by_memory);
    // Truncated after sorting, so the rows kept are the top ones by the chosen key.
    if (rows.size() > limit) rows.resize(limit);
    return rows;
}

// Never below 1, and 1 when there are no stats.
size_t ResourceSampler::logical_processors() { return stats_ ? std::max<size_t>(1, stats_->logical_processors()) : 1; }

}  // namespace korvix
