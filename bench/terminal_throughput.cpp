// Throughput of TerminalCore::process_output in 4096-byte reads, history memory per cell,
// and search time over the history. Build in Release or RelWithDebInfo.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

#include "streams.h"
#include "terminal/terminal.h"

namespace {

using korvix::TerminalCore;
using korvix::TerminalEventQueue;
using korvix::bench::Stream;

// 32 MiB (33,554,432 bytes) per kind.
constexpr size_t stream_bytes = 32u << 20;

// Each kind is generated on its first request and kept for the process's lifetime, so generation
// stays outside every timed loop and all four feed benchmarks reuse the same bytes.
const std::string& stream(Stream s) {
    static std::string cache[4];
    auto& c = cache[static_cast<int>(s)];
    if (c.empty()) c = korvix::bench::generate_stream(s, stream_bytes);
    return c;
}

// One core serves every iteration, so after the first pass the history already holds earlier
// output; drain() is called on the event queue inside the timed loop, after each full pass.
void BM_Feed(benchmark::State& state, Stream s) {
    const std::string& data = stream(s);
    auto events = std::make_shared<TerminalEventQueue>();
    TerminalCore core(200, 50, events, 10000, korvix::CursorStyle::Block, false);
    for (auto _ : state) {
        for (size_t off = 0; off < data.size(); off += 4096) {
            core.process_output(std::string_view(data).substr(off, 4096));
        }
        events->drain();
    }
    // Reported throughput is iterations times the stream size: 3 iterations of 33,554,432 bytes
    // count as 100,663,296.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK_CAPTURE(BM_Feed, plain, Stream::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Feed, sgr, Stream::Sgr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Feed, unicode, Stream::Unicode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Feed, cursor, Stream::Cursor)->Unit(benchmark::kMillisecond);

// Full-width lines of text so that every history cell holds a character.
std::string full_lines(size_t lines, size_t cols) {
    std::string out;
    out.reserve(lines * (cols + 2));
    std::mt19937 rng(7);
    for (size_t i = 0; i < lines; ++i) {
        // Exactly `cols` letters per row, then CR LF, so no cell of a full-width line is left
        // blank.
        for (size_t c = 0; c < cols; ++c) out.push_back(static_cast<char>('a' + rng() % 26));
        out += "\r\n";
    }
    return out;
}

// Full-width lines where every 8-character word has its own 256-colour foreground.
std::string styled_lines(size_t lines, size_t cols) {
    std::string out;
    std::mt19937 rng(11);
    for (size_t i = 0; i < lines; ++i) {
        // With 200 columns this is 25 words, each behind its own colour escape; a width not
        // divisible by 8 leaves a shorter last word.
        for (size_t c = 0; c < cols; c += 8) {
            out += "\x1b[38;5;" + std::to_string(rng() % 256) + "m";
            for (size_t k = 0; k < 8 && c + k < cols; ++k) out.push_back(static_cast<char>('a' + rng() % 26));
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

// Heap bytes that 100,000 history lines of 200 filled columns take.
void BM_HistoryMemory(benchmark::State& state, bool styled) {
    const size_t lines = 100000, cols = 200;
    // 100 lines beyond `lines` are written, more than the 50 screen rows, so more lines scroll off
    // than the history is asked to keep.
    const std::string data = styled ? styled_lines(lines + 100, cols) : full_lines(lines + 100, cols);
    for (auto _ : state) {
        // Freed heap is trimmed first and uordblks counts bytes in use, so the difference covers
        // the queue, the core and whatever feeding left allocated.
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        auto events = std::make_shared<TerminalEventQueue>();
        auto core = std::make_unique<TerminalCore>(cols, 50, events, lines, korvix::CursorStyle::Block, false);
        for (size_t off = 0; off < data.size(); off += 4096)
            core->process_output(std::string_view(data).substr(off, 4096));
        const size_t after = mallinfo2().uordblks;
        const double bytes = static_cast<double>(after - before);
        state.counters["MB"] = bytes / 1e6;
        // For example, 30,000,000 bytes over 100,000 × 200 cells is 1.5 bytes per cell.
        state.counters["bytes_per_cell"] = bytes / static_cast<double>(lines * cols);
        state.counters["history_lines"] = static_cast<double>(core->term().history_size());
    }
}
// One iteration each: every iteration builds and fills a new 100,000-line terminal.
BENCHMARK_CAPTURE(BM_HistoryMemory, plain, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_HistoryMemory, styled, true)->Unit(benchmark::kMillisecond)->Iterations(1);

// One search over 10,000 history lines of 200 columns plus the screen.
void BM_Search(benchmark::State& state, const char* pattern) {
    const size_t lines = 10000, cols = 200;
    auto events = std::make_shared<TerminalEventQueue>();
    TerminalCore core(cols, 50, events, lines, korvix::CursorStyle::Block, false);
    // The extra 50 lines cover the screen rows, pushing at least `lines` lines into history; the
    // needle line is written last.
    std::string data = full_lines(lines + 50, cols);
    data += "needle in the haystack\r\n";
    core.process_output(data);
    size_t found = 0;
    for (auto _ : state) {
        // Only the last iteration's match count survives to the counter below.
        found = core.search_all(pattern).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.counters["history_lines"] = static_cast<double>(core.term().history_size());
}
BENCHMARK_CAPTURE(BM_Search, rare, "needle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, frequent, "qx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, absent, "zzzzzz")->Unit(benchmark::kMillisecond);

// `ls --hyperlink` of many files: every line is a link with an id of its own. The time per link
// must not grow with the number of links written or with the history that keeps them.
void BM_DistinctLinks(benchmark::State& state) {
    const auto scrollback = static_cast<uint32_t>(state.range(0));
    const auto links = static_cast<size_t>(state.range(1));
    std::string data;
    data.reserve(links * 90);
    for (size_t i = 0; i < links; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        data += "\x1b]8;;file://host/home/user/files/" + name + "\x1b\\" + name + "\x1b]8;;\x1b\\\r\n";
    }
    for (auto _ : state) {
        auto events = std::make_shared<TerminalEventQueue>();
        // A new core per iteration, so every run starts with no stored links and the timing covers
        // all `links` writes.
        TerminalCore core(200, 50, events, scrollback, korvix::CursorStyle::Block, false);
        for (size_t off = 0; off < data.size(); off += 4096)
            core.process_output(std::string_view(data).substr(off, 4096));
        benchmark::DoNotOptimize(core.term().hyperlink_count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(links));
    // kIsRate divides by the elapsed time and kInvert flips the result, giving seconds per link;
    // the 1e-9 factor turns that into nanoseconds: 200,000 links in 0.1 s give 500.
    state.counters["ns_per_link"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(links) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Both scrollback sizes with both link counts: four runs.
BENCHMARK(BM_DistinctLinks)
    ->ArgsProduct({{10000, 100000}, {20000, 200000}})
    ->ArgNames({"scrollback", "links"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
