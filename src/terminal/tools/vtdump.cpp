// korvix-vtdump [--cols N] [--rows N] [FILE]: feeds a byte stream to the terminal core in
// reads of at most 4096 bytes and prints the screen it leaves, then the cursor.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "terminal/terminal.h"
#include "terminal/vt/dump.h"

int main(int argc, char** argv) {
    size_t cols = 80, rows = 24;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument; only a whole decimal number in 1..65535 is accepted, and
        // trailing characters are rejected through end.
        auto number = [&](size_t& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || v < 1 || v > 65535) return false;
            out = static_cast<size_t>(v);
            return true;
        };
        if (a == "--cols") {
            if (!number(cols)) {
                std::fprintf(stderr, "--cols needs a number 1..65535\n");
                return 2;
            }
        } else if (a == "--rows") {
            if (!number(rows)) {
                std::fprintf(stderr, "--rows needs a number 1..65535\n");
                return 2;
            }
        } else if (a == "-h" || a == "--help") {
            std::printf("usage: korvix-vtdump [--cols N] [--rows N] [FILE]\n");
            return 0;
        } else if (!file && (a == "-" || a.empty() || a[0] != '-')) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    FILE* in = stdin;
    // "-" keeps reading from stdin.
    if (file && std::strcmp(file, "-") != 0) {
        in = std::fopen(file, "rb");
        if (!in) {
            std::fprintf(stderr, "cannot open %s: %s\n", file, std::strerror(errno));
            return 1;
        }
    }
    auto events = std::make_shared<korvix::TerminalEventQueue>();
    korvix::TerminalCore core(cols, rows, events, 10000, korvix::CursorStyle::Block, false);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        core.process_output(std::string_view(buf, n));
        // The queue is unbounded, so it is emptied after each read; the events are discarded.
        events->drain();
    }
    if (in != stdin) std::fclose(in);
    // Flushing first makes held synchronized output appear in the dump.
    core.flush_sync();
    // Direct use of term() requires the core's lock, which is held through the dump.
    std::lock_guard lock(core.mutex());
    std::cout << korvix::vt::dump_screen(core.term());
    return 0;
}
