// libFuzzer harness: random output, resizes, scrolling, selection and search against the
// emulator, checking the grid's invariants after every step.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "terminal/terminal.h"
#include "terminal/vt/dump.h"

namespace {

// Reads the emulator directly, so callers must hold core.mutex(); the first broken invariant is
// printed and the run aborts.
void check(const korvix::TerminalCore& core, const char* step) {
    const auto& t = core.term();
    if (auto bad = t.check_invariants()) {
        std::fprintf(stderr, "invariant broken after %s: %s\n", step, bad->c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // The first three bytes choose a grid of 1..40 columns by 1..20 rows and 1..64 lines of
    // scrollback.
    size_t cols = 1 + data[0] % 40, rows = 1 + data[1] % 20;
    auto events = std::make_shared<korvix::TerminalEventQueue>();
    korvix::TerminalCore core(cols, rows, events, 1 + data[2] % 64, korvix::CursorStyle::Block, false);
    std::string replies;
    core.set_reply_writer([&](std::string_view r) { replies += r; });
    // A second scanner gets the same bytes, only to verify that its buffer never exceeds
    // payload_max.
    korvix::OscScanner scanner_probe;  // checked for its payload bound
    size_t i = 3;
    while (i < size) {
        const uint8_t op = data[i++];
        if (op < 224) {
            // Opcodes below 224 feed 1..96 bytes of output, cut short at the end of the input.
            size_t n = std::min<size_t>(op % 96 + 1, size - i);
            std::string_view bytes(reinterpret_cast<const char*>(data + i), n);
            core.process_output(bytes);
            scanner_probe.feed(bytes);
            if (scanner_probe.buffered() > korvix::OscScanner::payload_max) std::abort();
            i += n;
            // The guard holds the lock until continue ends the iteration.
            std::lock_guard lock(core.mutex());
            check(core, "output");
            continue;
        }
        // Every other opcode takes two argument bytes, with 0 past the end of the input.
        const uint8_t a = i < size ? data[i++] : 0;
        const uint8_t b = i < size ? data[i++] : 0;
        std::lock_guard lock(core.mutex());
        auto& t = core.term();
        // Lines range over -24..23, so operations reach into history and past the screen.
        const int32_t line = static_cast<int32_t>(a % 48) - 24;
        switch (op % 8) {
            case 0: t.resize(1 + a % 40, 1 + b % 20); break;
            // The int8_t cast lets scrolls go both ways, from -128 to 127.
            case 1: t.scroll_display(static_cast<int8_t>(a)); break;
            case 2:
                t.start_selection(static_cast<korvix::vt::SelectionKind>(b % 3), {line, b},
                                  b & 1 ? korvix::vt::Side::Left : korvix::vt::Side::Right);
                break;
            case 3: t.update_selection({line, b}, a & 1 ? korvix::vt::Side::Left : korvix::vt::Side::Right); break;
            case 4:
                (void)t.selection_text();
                (void)t.selection_range();
                break;
            case 5:
                t.select_all();
                (void)t.selection_text();
                break;
            case 6: t.clear_history(); break;
            default: {
                // A single lowercase letter is searched; no match may end before it starts.
                auto m = korvix::vt::search_grid(t, std::string(1, static_cast<char>('a' + a % 26)));
                for (const auto& x : m)
                    if (x.end < x.start) std::abort();
                t.scroll_to_point({line, 0});
                (void)korvix::vt::dump_screen(t);
                break;
            }
        }
        check(core, "operation");
    }
    // Held synchronized output is flushed, then the grid is checked once more.
    core.flush_sync();
    std::lock_guard lock(core.mutex());
    check(core, "flush");
    return 0;
}
