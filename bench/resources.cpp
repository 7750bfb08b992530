// The resource monitors' plain work: one sample of the real machine, a process snapshot of the
// real /proc and of a tree with 2,000 processes, and the displayed process list built from 2,000
// rows. Targets: a sample under 1 ms; a 2,000-process snapshot under 40 ms; the list under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <unistd.h>

#include "platform/linux_stats.h"
#include "resources/process_list.h"
#include "resources/sampler.h"

namespace korvix {
namespace {

namespace fs = std::filesystem;

void BM_Sample(benchmark::State& state) {
    ResourceSampler sampler(platform::make_system_stats());
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
}
BENCHMARK(BM_Sample)->Unit(benchmark::kMicrosecond);

void BM_ProcessSnapshot(benchmark::State& state) {
    ResourceSampler sampler(platform::make_system_stats());
    for (auto _ : state) benchmark::DoNotOptimize(sampler.processes(std::numeric_limits<size_t>::max(), false));
}
BENCHMARK(BM_ProcessSnapshot)->Unit(benchmark::kMillisecond);

// A /proc with 2,000 processes, written once under the temporary folder and removed at exit.
struct TempTree {
    fs::path dir;
    ~TempTree() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& proc_tree_2000() {
    static const TempTree tree{[] {
        const fs::path dir = fs::temp_directory_path() / ("korvix-bench-proc-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "stat") << "cpu 1 2 3 4 5 6 7 8 0 0\ncpu0 1 2 3 4\n";
        for (int pid = 1; pid <= 2000; ++pid) {
            fs::create_directories(dir / std::to_string(pid));
            std::ofstream(dir / std::to_string(pid) / "stat")
                << pid << " (worker-" << pid % 97 << ") S 1 1 1 0 -1 4194304 100 0 0 0 " << pid * 3 << " " << pid
                << " 0 0 20 0 1 0 " << 1000 + pid << " 10000000 " << 100 + pid << " 18446744073709551615 0 0 0\n";
            std::ofstream(dir / std::to_string(pid) / "statm") << 2000 + pid << " " << 110 + pid << " 50 5 0 90 0\n";
        }
        return dir;
    }()};
    return tree.dir;
}

void BM_ProcessSnapshot2000(benchmark::State& state) {
    ResourceSampler sampler(std::make_unique<platform::LinuxSystemStats>(proc_tree_2000(), "/nonexistent"));
    for (auto _ : state) {
        auto rows = sampler.processes(std::numeric_limits<size_t>::max(), false);
        if (rows.size() != 2000) state.SkipWithError("the tree did not give 2,000 processes");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ProcessSnapshot2000)->Unit(benchmark::kMillisecond);

// 2,000 rows under 300 names. Arguments: grouped, filtered.
void BM_BuildProcessList(benchmark::State& state) {
    std::vector<ProcessRow> rows;
    for (uint32_t i = 0; i < 2000; ++i)
        rows.push_back({"process-" + std::to_string(i % 300), 1000u * i, i, static_cast<float>(i % 97) * 0.7f});
    const bool grouped = state.range(0) != 0;
    const std::string filter = state.range(1) != 0 ? "  PROCESS-1 " : "";
    for (auto _ : state) benchmark::DoNotOptimize(build_process_list(rows, filter, grouped, false));
}
BENCHMARK(BM_BuildProcessList)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"grouped", "filtered"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvix

BENCHMARK_MAIN();
