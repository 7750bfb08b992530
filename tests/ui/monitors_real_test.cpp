// The processes pop-out over the real /proc: a busy process shows the processor time the kernel
// gave it over the sampler's own window. Nothing here depends on how busy the machine is.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app_test_util.h"
#include "platform/linux_stats.h"
#include "ui/monitors/popouts.h"
#include "ui/monitors/processes_view.h"

namespace korvix::uitest {
namespace {

// utime + stime of a process in clock ticks, read straight from the kernel; nothing when it is gone.
std::optional<uint64_t> kernel_ticks(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return utime + stime;
}

// What the samplers read: the watched process's processor time at each read of the process table,
// paired with the clock reading its sampler takes right after that read. Filled on the sampling
// threads, read on the test's.
struct SamplerReads {
    struct Read {
        const void* source;
        uint64_t cpu_ns;
        int64_t at_ns;
    };
    std::mutex lock;
    uint32_t pid = 0;
    std::vector<Read> reads;
    std::vector<std::string> faults;
};

// Set by a read of the process table, taken by the clock reading that follows it on the same thread
// (the sampler reads its clock right after the table, under its lock).
thread_local std::optional<std::pair<const void*, uint64_t>> t_table_read;

// The real source, watched: each table read is bracketed by two reads of the kernel's own counter,
// which the source's figure must lie between, whatever the load.
class WatchedStats final : public SystemStats {
public:
    explicit WatchedStats(std::shared_ptr<SamplerReads> reads) : reads_(std::move(reads)) {}
    std::optional<CpuTimes> cpu_times() override { return real_.cpu_times(); }
    size_t cpu_count() override { return real_.cpu_count(); }
    std::optional<MemoryInfo> memory() override { return real_.memory(); }
    std::optional<std::vector<NamedCounters>> disks() override { return real_.disks(); }
    std::optional<std::vector<NamedCounters>> interfaces() override { return real_.interfaces(); }
    size_t logical_processors() override { return real_.logical_processors(); }
    std::optional<std::vector<ProcessInfo>> processes() override {
        t_table_read.reset();
        const uint32_t pid = [&] {
            std::lock_guard hold(reads_->lock);
            return reads_->pid;
        }();
        const auto before = kernel_ticks(pid);
        auto table = real_.processes();
        const auto after = kernel_ticks(pid);
        if (!table || !before || !after) return table;
        for (const ProcessInfo& p : *table) {
            if (p.pid != pid) continue;
            const uint64_t tick_ns = 1'000'000'000ULL / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
            if (p.cpu_time_ns < *before * tick_ns || p.cpu_time_ns > *after * tick_ns) {
                std::lock_guard hold(reads_->lock);
                reads_->faults.push_back(std::to_string(p.cpu_time_ns) + " ns outside the kernel's " +
                                         std::to_string(*before) + ".." + std::to_string(*after) + " ticks");
            }
            t_table_read.emplace(this, p.cpu_time_ns);
        }
        return table;
    }

private:
    platform::LinuxSystemStats real_;
    std::shared_ptr<SamplerReads> reads_;
};

TEST_F(ProgramTest, ProcessesViewShowsABusyProcess) {
    if (QStandardPaths::findExecutable("taskset").isEmpty()) GTEST_SKIP() << "taskset is not installed";
    QProcess busy;
    busy.setStandardOutputFile(QProcess::nullDevice());
    busy.start("taskset", {"-c", "0", "yes"});
    ASSERT_TRUE(busy.waitForStarted(5000));
    const auto pid = static_cast<uint32_t>(busy.processId());

    auto reads = std::make_shared<SamplerReads>();
    reads->pid = pid;
    ProgramOptions o = options();
    o.open_popout = nullptr;
    o.make_stats = [reads] { return std::make_unique<WatchedStats>(reads); };
    o.clock = [reads, steady = steady_clock_ns()] {
        const int64_t now = steady();
        if (t_table_read) {
            std::lock_guard hold(reads->lock);
            reads->reads.push_back({t_table_read->first, t_table_read->second, now});
            t_table_read.reset();
        }
        return now;
    };
    start(std::move(o));

    program->dispatch(Action::PopOutProcesses, "");
    auto* view = qobject_cast<ProcessesView*>(program->popout_windows()->window(MonitorKind::Processes)->view());
    ASSERT_NE(view, nullptr);
    view->toggle_group();  // one row per process, so other programs' "yes" do not add up

    auto row_cpu = [&]() -> std::optional<float> {
        for (const ProcessListRow& r : view->shown())
            if (r.id_text == std::to_string(pid) && r.name == "yes") return r.cpu;
        return std::nullopt;
    };
    // The figures the sampler could have shown: the kernel's count between two consecutive table
    // reads of one source, over the time its clock took between them.
    auto window_figures = [&] {
        std::vector<float> out;
        std::lock_guard hold(reads->lock);
        for (size_t i = 1; i < reads->reads.size(); ++i) {
            for (size_t j = i; j-- > 0;) {
                if (reads->reads[j].source != reads->reads[i].source) continue;
                const SamplerReads::Read& a = reads->reads[j];
                const SamplerReads::Read& b = reads->reads[i];
                const double busy_s = static_cast<double>(b.cpu_ns - a.cpu_ns) / 1e9;
                const double elapsed = std::max(static_cast<double>(b.at_ns - a.at_ns) / 1e9, 0.001);
                out.push_back(static_cast<float>(100.0 * busy_s / elapsed));
                break;
            }
        }
        return out;
    };

    std::optional<float> last;
    int compared = 0;
    QElapsedTimer deadline;
    deadline.start();
    while (compared < 2 && deadline.elapsed() < 60000) {
        QTest::qWait(10);
        const std::optional<float> now = row_cpu();
        if (!now || now == last) continue;
        last = now;
        // The first snapshot has no earlier one to count from. Later ones must show the kernel's
        // count over one of the sampler's windows, and some processor time: the process never stops.
        if (*now == 0.0f) continue;
        const std::vector<float> figures = window_figures();
        const bool matched = std::any_of(figures.begin(), figures.end(),
                                         [&](float f) { return std::fabs(f - *now) <= 1e-3f * std::max(1.0f, f); });
        std::ostringstream seen;
        for (float f : figures) seen << f << " ";
        EXPECT_TRUE(matched) << "view " << *now << "%, sampler windows: " << seen.str();
        ++compared;
    }
    busy.kill();
    busy.waitForFinished(5000);
    EXPECT_EQ(compared, 2) << "the view never showed yes (pid " << pid << ") with a figure";
    std::lock_guard hold(reads->lock);
    EXPECT_TRUE(reads->faults.empty()) << reads->faults.front();
}

}  // namespace
}  // namespace korvix::uitest
