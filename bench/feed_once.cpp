// Feeds one generated stream through TerminalCore::process_output once, in 4096-byte reads.
// For instruction-count profiling, where the benchmark's repetitions get in the way:
//   valgrind --tool=callgrind --toggle-collect='korvix::TerminalCore::process_output*'
//            bench_feed_once unicode 2000000
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "streams.h"
#include "terminal/terminal.h"

// Exits with 2 and a usage line for an unknown kind; otherwise prints the stream size and the
// history line count and exits with 0.
int main(int argc, char** argv) {
    using korvix::bench::Stream;
    const char* kind = argc > 1 ? argv[1] : "unicode";
    // strtoull gives 0 for a non-numeric count, and a zero count yields an empty stream, so
    // nothing is fed.
    const size_t bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2000000;
    Stream s = Stream::Unicode;
    // A name other than the four reaches the last branch; "unicode" fails that test and keeps the
    // default set above.
    if (!std::strcmp(kind, "plain"))
        s = Stream::Plain;
    else if (!std::strcmp(kind, "sgr"))
        s = Stream::Sgr;
    else if (!std::strcmp(kind, "cursor"))
        s = Stream::Cursor;
    else if (std::strcmp(kind, "unicode") != 0) {
        std::fprintf(stderr, "usage: %s plain|sgr|unicode|cursor [bytes]\n", argv[0]);
        return 2;
    }
    const std::string data = korvix::bench::generate_stream(s, bytes);
    auto events = std::make_shared<korvix::TerminalEventQueue>();
    korvix::TerminalCore core(200, 50, events, 10000, korvix::CursorStyle::Block, false);
    // substr clamps the final read, so a stream of 10,000 bytes goes in as 4096, 4096 and 1808.
    for (size_t off = 0; off < data.size(); off += 4096) core.process_output(std::string_view(data).substr(off, 4096));
    std::printf("%zu bytes, %zu history lines\n", data.size(), core.term().history_size());
    return 0;
}
